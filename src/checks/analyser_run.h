// One run of a settings variant's analyser: read what its settings name, check the modules that
// need it, record a one-line summary, then the file-producing steps. The only place that decides
// the order of these steps.
#pragma once
#include <cstdint>

#include "runtime/value_array.h"

namespace kovra {

class ClassRMT;
struct ValueTreeRow;

// One run. clear starts the tables and the word dictionary afresh. The configuration's modules are
// checked again only when a reader met a file newer than before; external modules every time.
// TableCheckModules keeps the rows of earlier runs. A failure raised by a reader or a check ends
// the run at that step and reaches the caller.
void RunAnalyser(ClassRMT& analyser, bool clear);
// ModuleRows emptied, then filled with the module rows of every configuration kind (all), or of
// the "ExternalModule" kind only.
void CollectModuleRows(ClassRMT& analyser, bool all);
// True when LastChangedModules is filled.
bool HasLastChangeMoment(const ClassRMT& analyser);
// The module-fixing step: has no behaviour.
void FixModulesByProcessing(ClassRMT& analyser);
// Loads the settings text, initialises the analyser, checks its external modules too and runs it;
// out receives a copy of TableCheckModules (the caller frees it). 1 when it has no rows, else
// minus its row count.
int64_t CheckVariantOnce(ClassRMT& analyser, ValueTreeRow*& out);

}  // namespace kovra
