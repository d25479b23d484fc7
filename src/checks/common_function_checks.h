// The checks of exported common-module functions from their callers' side: the table of export
// functions (TableCommonFunctions), the calls found in modules with their argument counts,
// calls of functions a common module does not export, call counts, the methods named by
// scheduled jobs, and export functions called rarely or never. Findings go to the error table.
#pragma once
#include <cstdint>

#include "runtime/array_strings.h"

namespace kovra {

class ClassRMT;
struct ValueTreeRow;

// How CheckCommonFunctions counts.
enum CommonFunctionUse : int {
  kNoCounting = 0,   // argument counts and "not found" only (with checkCalls)
  kCountCalls = 1,   // count calls, check scheduled jobs, report rarely called functions
  kCountingMode = 2  // count calls, other occurrences and repeated definitions; report none
};

// Empties TableCommonFunctions and fills it with one row per export function of the common
// modules (only those named in moduleNames, when given), through AddExportFunctionsOfModule.
void FillTableCommonFunctions(ClassRMT& analyser, const ArrayStrings* moduleNames);

// Appends the rows of one common module's export functions, unless the common-module filter
// (CommonModulesForCallChecks: a comma list, or "!" and the modules to leave out) skips it.
void AddExportFunctionsOfModule(ClassRMT& analyser, const ValueTreeRow* moduleObjectRow);

// The whole check over the module rows of the run (ModuleRows). With checkCalls, calls with
// too many or too few arguments and calls of functions a common module does not export are
// reported. useMode is a CommonFunctionUse. In counting mode without checkCalls and with a list
// of module names, ModuleRows is first replaced by every module row of the configuration.
void CheckCommonFunctions(ClassRMT& analyser, bool checkCalls, int useMode, const ArrayStrings* moduleNames);

}  // namespace kovra
