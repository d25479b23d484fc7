// Stand-ins for the run steps that a later change brings: the deviation check of
// same-named functions and the common-function checks. Each is called where a run calls it and
// does nothing yet.
#pragma once
#include "runtime/astr.h"
#include "runtime/value_array.h"

namespace kovra {

class ClassRMT;

// Stand-in: compares nothing.
void CheckFunctionDeviations(ClassRMT& analyser);
// Stand-in: checks nothing.
void CheckCommonFunctions(ClassRMT& analyser, bool checkCalls, bool checkUse, const Array* modules);

}  // namespace kovra
