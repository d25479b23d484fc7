// Fuzz target: the text a web user posts from the function editor ("ContentFileToEdit"), stored
// as the function's text in memory (ReplaceTextWords) and then shown as the function page shows
// it: the editor's plain text, the coloured text with links and the variables table.
//
// The editor's text saved again unchanged changes nothing; the coloured text holds no markup but
// its own (colour tags, line breaks, the module's links) and every other "<", "[", "]" and "&"
// of the text comes out as a character reference. Each run frees the rows and the error rows it
// made.
//
// Input: the posted text (UTF-8).
#include <string>

#include "analyser/class_rmt.h"
#include "analyser/module_access.h"
#include "checks/coloured_text.h"
#include "checks/module_checks.h"
#include "runtime/objects.h"
#include "runtime/unique_strings.h"
#include "runtime/value_tree.h"
#include "support/fuzz_support.h"
#include "support/kept_analyser.h"
#include "words/row_cells.h"
#include "words/word_texts.h"

using namespace kovra;

namespace {

ClassRMT& Analyser() {
  return fuzz::KeptState([] {
    return fuzz::NewCheckingAnalyser([](ClassRMT& a) {
      a.CheckUnusedVariables = a.CheckFunctionParameters = 1;
    });
  });
}

// The length of the markup the coloured text may hold at the position; 0 when none starts there.
size_t OwnMarkupAt(const AStr& text, size_t at) {
  static const AStrView kTags[] = {u"<cd1cb>", u"<cd1cg>", u"<cd1cd>", u"<cd1cr>", u"<cd1ci>",
                                   u"<cd1cy>", u"</span>", u"</a>",    u"<br>",    u"&amp;",
                                   u"&lt;",    u"&gt;",    u"&#91;",   u"&#93;",   u"&#35;",
                                   u"<span class=\"findstr\">"};
  const AStrView rest = AStrView(text).substr(at);
  for (const AStrView tag : kTags) {
    if (rest.starts_with(tag)) return tag.size();
  }
  // A link of the module: "<a[--" target "--]>".
  if (rest.starts_with(u"<a[--")) {
    const size_t end = rest.find(u"--]>");
    if (end != AStrView::npos) return end + 4;
  }
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartRun();
  ClassRMT& a = Analyser();
  const AStr posted = fuzz::Utf8Text(fuzz::Bytes(data, size));

  ValueTreeRow* items = NewValueTree(kConfigurationItemColumns);
  ValueTreeRow* object = items->AddRow(-1);
  object->SetS(names::Name, u"Projects");
  ValueTreeRow* group = object->AddRow(-1);
  group->SetS(names::Name, u"Functions");
  group->SetS(names::Type, u"Functions");
  ValueTreeRow* other = group->AddRow(-1);
  other->SetS(names::Type, u"Function");
  other->SetS(names::Name, u"CostOf");
  other->SetL(names::IdName, a.GetWordId(u"CostOf"));
  ValueTreeRow* function = group->AddRow(-1);
  function->SetS(names::Type, u"Procedure");
  function->SetS(names::Name, u"BeforeWrite");
  function->SetL(names::IdName, a.GetWordId(u"BeforeWrite"));

  ReplaceTextWords(a, function, posted);
  const Array* words = ArrayInCell(function, names::TextWords);
  const AStr shown = WordsToString(a, words);
  fuzz::Check(!ReplaceTextWords(a, function, shown), "the editor's text saved again changes nothing", shown);

  Array* own = NewArray();
  own->FindOrAdd(a.GetWordId(u"CostOf"));
  // Searched for a word of the text, with the hit's line taken from the input, as a hit's link
  // gives it.
  const AStr coloured = ColourModuleText(a, ArrayInCell(function, names::TextWords), own, u"SAC.VS1.",
                                         u"Catalog.Projects.Functions", u"Cost", static_cast<int64_t>(size % 7));
  FreeArray(own);
  for (size_t at = 0; at < coloured.size();) {
    const size_t markup = OwnMarkupAt(coloured, at);
    if (markup > 0) {
      at += markup;
      continue;
    }
    const char16_t unit = coloured[at];
    fuzz::Check(unit != u'<' && unit != u'[' && unit != u']' && unit != u'&' && unit != u'>',
                "the coloured text holds no markup but its own", coloured.substr(at, 40));
    ++at;
  }

  DeleteObject1C(BuildVariablesTable(a, function));

  a.TableCheckModules->DeleteAllRows();
  a.FreeRowWordArrays(object);
  DeleteObject1C(items);
  fuzz::EndRun();
  return 0;
}
