// The analyser the dump readers' fuzz targets share: initialised as the module registry
// initialises one (its predefined words and translation tables), with template and form module
// reading on, made once for all runs.
#pragma once
#include "analyser/class_rmt.h"

namespace kovra::fuzz {

ClassRMT& KeptReadingAnalyser();

}  // namespace kovra::fuzz
