// The parameter rows of an analyser's TableParameters, as the parameter operations of ClassRMT
// (declared in class_rmt.h, defined in analyser_parameters.cpp) and the settings text read them.
#pragma once
#include "runtime/astr.h"
#include "runtime/value_tree.h"

namespace kovra {

// The template table of the default parameters.
inline constexpr char16_t kDefaultParametersTemplate[] = u"ClassRMT.TableParametersByDefault";

// True when the row is a parameter row whose Mark is 1 (a row that counts); false for a null row
// and for any other mark.
bool IsMarkedParameterRow(const ValueTreeRow* row);

// Stores the text in the row's cell as the text itself (an interned string, never turned into a
// moment or a UUID), so that a parameter value reads back exactly as it was given.
void SetParameterCellText(ValueTreeRow* row, Type64 key, AStrView text);

}  // namespace kovra
