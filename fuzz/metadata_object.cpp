// Fuzz target: the reader of one XML file of a configuration dump into a row of the analyser's
// configuration tree. The first byte chooses the kind the loader would ask for (a catalog, a
// form, a role's rights, a template, a subsystem ...); the rest is the file. The file is written
// into a folder of its own, read with the template and form switches on, and the row is freed:
// nothing may crash, leak or read outside the folder's own files.
#include <string>

#include "analyser/analyser_init.h"
#include "analyser/class_rmt.h"
#include "analyser/metadata_object.h"
#include "runtime/objects.h"
#include "runtime/paths.h"
#include "runtime/value_tree.h"
#include "support/fuzz_support.h"
#include "support/kept_analyser.h"

using namespace kovra;

namespace {

constexpr const char16_t* kKinds[] = {u"Catalog",  u"Document", u"Configuration",      u"Form", u"",
                                      u"Rights",   u"Template", u"Subsystem",          u"Role", u"Enum",
                                      u"AccumulationRegister", u"InformationRegister", u"CommonModule"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartRun();
  ClassRMT& analyser = fuzz::KeptReadingAnalyser();
  if (size == 0) return 0;
  const AStrView kind = kKinds[data[0] % (sizeof(kKinds) / sizeof(kKinds[0]))];
  const std::string_view bytes = fuzz::Bytes(data + 1, size - 1);
  const std::string file = PathToNative(fuzz::KeptTempFolder()) + "/Object.xml";
  if (!fuzz::WriteWholeFile(file, bytes)) fuzz::Fail("the file can be written");

  ValueTreeRow* tree =
      NewValueTree(u"Type,Name,Presentation,Text,TextWords,CleanCode,MPS,IdName,StructureProperties");
  ValueTreeRow* row = analyser.FindOrAddObjectRow(tree, kind.empty() ? AStrView(u"Form") : kind, u"Object", false);
  FactoryXDTOGetFirstNode(analyser, row, Utf8ToAStr(file), kind);
  analyser.FreeRowWordArrays(tree);
  DeleteObject1C(tree);
  fuzz::EndRun();
  return 0;
}
