// Merging common modules: the functions of a typical configuration's dump brought into the
// modules of the analysed configuration, the merged modules written to a folder of their own.
#pragma once
#include "runtime/astr.h"

namespace kovra {

class ClassRMT;

// For every module row of the configuration whose object passes the filter and has a typical
// file (typical folder/D/object name/Ext/Module.bsl, D the dump folder of the object's kind, or
// "CommonModules"), each function that exists in both and differs in its clean code takes the
// typical text unless the local one holds a skip word. A merged text that differs is written to
// the same place below the output folder ("The module was formed by merging" with its path in
// TableMessages); otherwise an output file left from an earlier run is deleted ("No merge
// changes in the module" with the object name). Names from the configuration must be plain path
// elements; a module failing this is skipped with a message-log line. ModuleRows afterwards holds
// every module row of the configuration.
//
// Settings read: CatalogModulesConfigurationTypicalForMerging, CatalogForFixedModules (both
// absolute), FilterByNameForConfigurationModules (the raw value: "*" removed, lower-cased, items
// at ","; an item with "!" selects objects whose lower-cased name lacks it, another item those
// whose name holds it) and WordsForSkipFunctionsOnMerge. Raises what writing or deleting raises.
void MergeCommonModules(ClassRMT& analyser);

}  // namespace kovra
