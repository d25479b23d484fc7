// The analyser the dump readers' fuzz targets share.
#include "support/kept_analyser.h"

#include "analyser/analyser_init.h"
#include "support/fuzz_support.h"

namespace kovra::fuzz {

ClassRMT& KeptReadingAnalyser() {
  return KeptState([] {
    auto* analyser = new ClassRMT;
    InitAnalyser(*analyser, 0);
    if (analyser->WordCount() == 0) analyser->InitPredefinedWords();
    analyser->ReadTemplates = 1;
    analyser->ReadFormModules = 1;
    return analyser;
  });
}

}  // namespace kovra::fuzz
