// Stand-ins for the run steps that a later change brings: the deviation check of
// same-named functions, the common-function checks, unloading part of a configuration and
// merging common modules. Each is called where a run calls it and does nothing yet.
#pragma once
#include "runtime/astr.h"
#include "runtime/value_array.h"

namespace kovra {

class ClassRMT;

// Stand-in: compares nothing.
void CheckFunctionDeviations(ClassRMT& analyser);
// Stand-in: checks nothing.
void CheckCommonFunctions(ClassRMT& analyser, bool checkCalls, bool checkUse, const Array* modules);
// Stand-in: writes nothing.
void UnloadConfigurationPart(ClassRMT& analyser, AStrView folder, AStrView filter, AStrView leaveCommonModules,
                             AStrView commentCommonModules, AStrView replaceCommonModules);
// Stand-in: merges nothing.
void MergeCommonModules(ClassRMT& analyser);

}  // namespace kovra
