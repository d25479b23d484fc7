// Fuzz target: search texts as web users type them, through the wanted list and the walk of a
// small configuration (a module, a form module, multi-line properties). One analyser is built
// once; each run frees the search rows it adds.
//
// Every search ends; FoundLines counts the result rows; every result row has its words and
// occurrence; the dictionary gains no word from a search.
//
// Input: the search text (UTF-8); the input's length chooses the flags (without comments,
// without metadata, the class word).
#include <string>

#include "analyser/analyser_init.h"
#include "analyser/class_rmt.h"
#include "analyser/module_access.h"
#include "analyser/module_parser.h"
#include "checks/string_search.h"
#include "runtime/objects.h"
#include "runtime/unique_strings.h"
#include "runtime/value_tree.h"
#include "support/fuzz_support.h"
#include "words/quick_search.h"

using namespace kovra;

namespace {

void AddModule(ClassRMT& a, ValueTreeRow* owner, AStrView text) {
  int64_t last = 0;
  ParseModuleText(a, owner, fuzz::Utf8Lines(AStrToUtf8(text)), 1, last, 0, u"Functions");
}

ClassRMT& Analyser() {
  return fuzz::KeptState([] {
    auto* a = new ClassRMT;
    InitAnalyser(*a, false);
    if (a->WordCount() == 0) a->InitPredefinedWords();
    ValueTreeRow* kind = a->TableConfiguration->AddRow(-1);
    kind->kind = KindValueTableRow;
    kind->SetS(names::Name, u"Catalog");
    kind->SetLByName(u"IdType", a->GetWordId(u"Catalog"));
    kind->SetOByName(u"VT", NewValueTree(kConfigurationItemColumns));
    auto* tree = static_cast<ValueTreeRow*>(kind->GetV(names::VT));
    ValueTreeRow* goods = a->FindOrAddObjectRow(tree, u"Catalog", u"Goods", false);
    AddModule(*a, goods,
              u"Procedure Fill(Cancel) Export\r\n\tCatalogs.Goods.FindByCode(1); // Goods note\r\n"
              u"\tQuery = New Query(\"SELECT * FROM Catalog.Goods\");\r\n\tx = a + b * c;\r\nEndProcedure");
    a->SetPropertyText(goods, u"Synonym", u"Goods list\r\nsecond line");
    ValueTreeRow* forms = a->FindOrAddObjectRow(goods, u"Forms", u"Forms", false);
    ValueTreeRow* form = a->FindOrAddObjectRow(forms, u"Form", u"Main", false);
    AddModule(*a, form, u"&AtClient\r\nProcedure Go()\r\n\tCatalogs.Goods.Empty();\r\nEndProcedure");
    UpdateWordsForQuickSearch(*a, goods);
    return a;
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartRun();
  ClassRMT& a = Analyser();
  const AStr search = fuzz::Utf8Text(fuzz::Bytes(data, size));
  a.SearchString = search;
  a.SearchHitLimit = 20;
  const int64_t words = a.WordCount();

  RunStringSearch(a, u"", false, (size & 1) != 0, (size & 2) != 0, false, (size & 4) != 0 ? u"Catalog" : u"");

  fuzz::Check(a.WordCount() == words, "a search adds no word to the dictionary");
  const ValueTreeRow* row = FindSearchRow(a, search);
  fuzz::Check(row != nullptr, "every search has its row");
  const auto* table = static_cast<const ValueTreeRow*>(row->GetVByName(u"TV"));
  fuzz::Check(row->GetLByName(u"FoundLines") == table->RowCount(), "FoundLines counts the result rows");
  for (int64_t i = 0; i < table->RowCount(); ++i) {
    const ValueTreeRow* hit = (*table->rows)[static_cast<size_t>(i)];
    const auto* lineWords = static_cast<const Array*>(hit->GetVByName(u"TextWords"));
    fuzz::Check(lineWords != nullptr && lineWords->values.count > 0, "every result row has its words");
    fuzz::Check(!hit->GetSByName(u"Occurrence").empty(), "every result row has its occurrence");
  }
  a.SearchTree->DeleteAllRows();
  fuzz::EndRun();
  return 0;
}
