// Same-named handlers: one function of one object compared with the function of the same name,
// in the same module (and form), of every other object of its kind; the objects are grouped by
// identical clean code, and the objects lacking the function are listed apart.
#pragma once
#include "runtime/value_tree.h"

namespace kovra {

class ClassRMT;

// A new table "Type,Location,ArrayNames,Count" (the caller owns it and the name Arrays its rows
// hold): one row per variant, the given object's first and then each further variant at its
// first object in table order; when some objects lack the function, a last row with Count 0
// listing them in sorted order. A function without clean code is logged and its variant left
// out.
ValueTreeRow* FindSameNamedHandlers(ClassRMT& analyser, ValueTreeRow* function);

}  // namespace kovra
