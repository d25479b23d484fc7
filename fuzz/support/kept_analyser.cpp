// The analyser the dump readers' fuzz targets share.
#include "support/kept_analyser.h"

#include "analyser/analyser_init.h"
#include "support/fuzz_support.h"

namespace kovra::fuzz {

namespace {

ClassRMT* NewAnalyser() {
  auto* analyser = new ClassRMT;
  InitAnalyser(*analyser, false);
  // Fills the dictionary only when InitAnalyser left it empty, so words already there are not
  // added again.
  if (analyser->WordCount() == 0) analyser->InitPredefinedWords();
  return analyser;
}

}  // namespace

ClassRMT* NewCheckingAnalyser(const std::function<void(ClassRMT&)>& configure) {
  ClassRMT* analyser = NewAnalyser();
  // Runs after InitAnalyser, which therefore cannot overwrite the choices made here.
  configure(*analyser);
  analyser->PrepareAnalyserTable(u"TableCheckModules", true);
  return analyser;
}

ClassRMT& KeptReadingAnalyser() {
  // The lambda's unique type gives this KeptState call its own static pointer, separate from other
  // kept objects.
  return KeptState([] {
    ClassRMT* analyser = NewAnalyser();
    analyser->ReadTemplates = 1;
    analyser->ReadFormModules = 1;
    return analyser;
  });
}

}  // namespace kovra::fuzz
