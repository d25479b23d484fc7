// Texts between the models (UTF-16) and wxWidgets.
#pragma once
#include <wx/string.h>

#include "runtime/astr.h"

namespace kovra {

inline wxString ToWx(AStrView text) { return wxString::FromUTF8(AStrToUtf8(text)); }
inline AStr FromWx(const wxString& text) { return Utf8ToAStr(text.utf8_string()); }

}  // namespace kovra
