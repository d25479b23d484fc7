// The field element writer: works out a Field's caption, the tab property it is bound to, its
// value and display text, its type, choice lists and widget code, and hands them to the field
// widget writer; a field of Kind "File" it writes itself.
#pragma once
#include "runtime/astr.h"
#include "runtime/collections.h"

namespace kovra {

class TWebContext;

// Writes the field under the key. The element's Type and Name are read; the properties are its
// parsed Properties. A field with no FormDataTable row in a question with a tab declares its tab
// property; its "Value=", when it has one, is the value shown and stored in place of one posted
// earlier (without a tab it is only shown). Returns 1. A Text or HTML field whose stored position names no entry of the
// long-text store raises the list's index error.
int WriteFieldElement(TWebContext& context, const ValueTreeRow* element, AStrView key,
                      const Structure* properties);

}  // namespace kovra
