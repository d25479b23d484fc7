// Analysers of the fuzz targets, initialised as the module registry initialises one (its
// predefined words and translation tables). A target keeps the one it makes inside KeptState().
#pragma once
#include <functional>

#include "analyser/class_rmt.h"

namespace kovra::fuzz {

// The analyser the dump readers' fuzz targets share, with template and form module reading on,
// made once for all runs.
ClassRMT& KeptReadingAnalyser();

// A new analyser whose checks `configure` chooses, with its table of check results prepared
// after them.
ClassRMT* NewCheckingAnalyser(const std::function<void(ClassRMT&)>& configure);

}  // namespace kovra::fuzz
