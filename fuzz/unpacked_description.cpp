// Fuzz target: the bytes of a description file of an unpacked external module walked as each of
// the four file kinds, with templates and forms switched on. Whatever the file holds, the walk
// ends at its start row, every row it made hangs below that row, and nothing outside the kept
// folder is opened (ids that are not plain names count as missing files).
#include <memory>

#include "analyser/analyser_init.h"
#include "analyser/class_rmt.h"
#include "analyser/unpacked_container.h"
#include "runtime/objects.h"
#include "runtime/paths.h"
#include "runtime/unique_strings.h"
#include "runtime/value_tree.h"
#include "support/fuzz_support.h"
#include "support/kept_analyser.h"

using namespace kovra;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartRun();
  ClassRMT& analyser = fuzz::KeptReadingAnalyser();
  static const AStr folder = fuzz::KeptTempFolder();
  fuzz::Check(fuzz::WriteWholeFile(PathToNative(JoinPath(folder, u"walked")), fuzz::Bytes(data, size)),
              "the input file is written");

  for (int kind = kMainDescription; kind <= kManagedForm; ++kind) {
    ValueTreeRow* modules = NewValueTree(u"Type,Name,Presentation,Text,TextWords,CleanCode,MPS,IdName,StructureProperties");
    ValueTreeRow* moduleRow = modules->AddRow(-1);
    analyser.PrepareAnalyserTable(u"UnpackingTree", true);
    analyser.PrepareAnalyserTable(u"TableMessages", true);
    ValueTreeRow* start = analyser.UnpackingTree->AddRow(-1);
    start->SetLByName(u"Level", 0);
    ValueTreeRow* current = start;
    int64_t functions = 0;
    const int64_t lines = WalkUnpackedFile(analyser, current, folder, u"walked", kind, moduleRow, functions,
                                           kind == kManagedForm ? 1 : 0);
    fuzz::Check(current == start, "the walk ends at its start row");
    fuzz::Check(lines >= 0 && functions >= 0, "counts are not negative");
    fuzz::Check(analyser.UnpackingTree->RowCount() == 1, "every row hangs below the start row");
    analyser.UnpackingTree->DeleteAllRows();
    analyser.FreeRowWordArrays(modules);
    DeleteObject1C(modules);
  }
  analyser.PrepareAnalyserTable(u"TableMessages", true);
  fuzz::EndRun();
  return 0;
}
