// The deviation check of same-named functions: for each name of interest the text of the first
// function of that name met in the run's modules is kept, and every later function of the same
// name whose text differs from it is reported.
#pragma once
#include "runtime/value_array.h"

namespace kovra {

class ClassRMT;

// Runs the check over ModuleRows. The names come from CheckDeviationsInSameFunctions: a list
// separated by "," or ";", or, when the value is empty or begins with "!", the names defined more
// than once (CollectRepeatedFunctionNames) without those listed after the "!".
void CheckFunctionDeviations(ClassRMT& analyser);

// A new Array (the caller frees it) of the ids of the function names defined more than once in
// the modules of ModuleRows, in the order of their first repeat, without the excluded ids (null:
// none). A definition whose clean code holds "Failure", "Item" or "StdProcessing" is no repeat.
// With MaxRepetitionsFunctionDefinitionsForCheckingDeviations above 0, names defined more often
// than that are left out.
Array* CollectRepeatedFunctionNames(ClassRMT& analyser, const Array* excluded);

}  // namespace kovra
