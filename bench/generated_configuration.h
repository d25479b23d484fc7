// The seeded configuration that the check-run and search benchmarks generate in memory: 40 common
// modules calling each other, then catalogs and documents with object, manager and form modules
// (functions with locals, calls to common functions and to their own helpers, a query, now and
// then a seeded fault) until the module text reaches the size asked, in MB. Every module is
// parsed as the loader parses it and every item gets its quick-search word set. A hook sees each
// module's text with a file name, for benchmarks that also want the texts as files.
#pragma once
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "analyser/analyser_init.h"
#include "analyser/class_rmt.h"
#include "analyser/module_access.h"
#include "analyser/module_parser.h"
#include "runtime/string_list.h"
#include "runtime/unique_strings.h"
#include "runtime/value_tree.h"
#include "words/quick_search.h"

namespace kovra::bench {

// One module's text of the given number of functions.
inline AStr GeneratedModuleText(std::mt19937& random, int commons, int functions) {
  AStr text = u"Var ModuleCache;\n";
  for (int f = 0; f < functions; ++f) {
    const AStr name = u"Proc" + IntToAStr(f);
    const bool exported = f % 3 == 0;
    text += u"Function " + name + u"(Param1, Val Param2 = 0)" + (exported ? u" Export\n" : u"\n");
    text += u"  Result = 0;\n  Total = Param1 + Param2;\n";
    text += u"  Query = New Query(\"SELECT Ref AS Ref, Code AS Code FROM Catalog.Item" +
            IntToAStr(random() % 50) + u" WHERE Code > 0\");\n";
    text += u"  Table = Query.Execute().Unload();\n  Table.Sort(\"Code\");\n";
    text += u"  For Each Row In Table Do\n    Total = Total + Row.Code;\n  EndDo;\n";
    text += u"  If Total > 10 Then\n    Result = Common" + IntToAStr(random() % commons) + u".Shared" +
            IntToAStr(random() % 8) + u"(Total, Param1);\n  ElsIf Total < 0 Then\n    Result = -1;\n  EndIf;\n";
    if (f > 0) text += u"  Proc" + IntToAStr(random() % f) + u"(Result, 1);\n";
    text += u"  X = Catalogs.Item" + IntToAStr(random() % 60) + u".EmptyRef();\n";
    switch (random() % 8) {
      case 0: text += u"  Unused = 5;\n"; break;
      case 1: text += u"  Total = Total;\n"; break;
      case 2: text += u"  If Total = 1 Then\n  EndIf;\n"; break;
      default: break;
    }
    for (int k = 0; k < 6; ++k) {
      text += u"  // Keep the running total within bounds of the register.\n  Total = Total + " +
              IntToAStr(random() % 100) + u" * Param2;\n";
    }
    text += u"  Return Result + X;\nEndFunction\n\n";
  }
  return text;
}

struct GeneratedConfiguration {
  using ModuleHook = std::function<void(const AStr& text, const std::string& file)>;

  std::unique_ptr<ClassRMT> analyser = std::make_unique<ClassRMT>();
  int64_t bytes = 0;    // module text parsed
  int64_t modules = 0;  // modules parsed

  // Generates at least the given MB of module text; the last item's object module also holds
  // the procedure "Last" with the one use of the word "RareMarker".
  explicit GeneratedConfiguration(int64_t megabytes, const ModuleHook& hook = nullptr) : hook_(hook) {
    InitAnalyser(*analyser, false);
    analyser->InitPredefinedWords();
    std::mt19937 random(7);
    const int64_t target = megabytes << 20;
    const int commons = 40;
    for (int c = 0; c < commons; ++c) {
      ValueTreeRow* item = Item(u"CommonModule", u"Common" + IntToAStr(c));
      AStr text;
      for (int s = 0; s < 8; ++s) {
        text += u"Function Shared" + IntToAStr(s) + u"(A, B) Export\n  Return Common" +
                IntToAStr((c + 1) % commons) + u".Shared" + IntToAStr((s + 1) % 8) + u"(A, B);\nEndFunction\n";
      }
      Parse(item, text, u"Functions", "Common" + std::to_string(c) + ".bsl");
      UpdateWordsForQuickSearch(*analyser, item);
    }
    for (int n = 0; bytes < target; ++n) {
      const std::string base = "Item" + std::to_string(n);
      ValueTreeRow* item = Item(n % 2 == 0 ? u"Catalog" : u"Document", u"Item" + IntToAStr(n));
      AStr objectText = GeneratedModuleText(random, commons, 12);
      if (bytes + 40000 >= target) objectText += u"Procedure Last()\n  RareMarker = 1;\nEndProcedure\n";
      Parse(item, objectText, u"Functions", base + ".Object.bsl");
      Parse(item, GeneratedModuleText(random, commons, 4), u"Manager", base + ".Manager.bsl");
      ValueTreeRow* forms = analyser->FindOrAddObjectRow(item, u"Forms", u"Forms", false);
      ValueTreeRow* form = analyser->FindOrAddObjectRow(forms, u"Form", u"ItemForm", false);
      analyser->SetPropertyText(form, u"FormEnents", u"OnOpen\r\nProc1");
      Parse(form,
            u"Procedure OnOpen(Cancel)\n  Cancel = False;\nEndProcedure\n" + GeneratedModuleText(random, commons, 6),
            u"Functions", base + ".Form.bsl");
      UpdateWordsForQuickSearch(*analyser, item);
    }
  }

  double MB() const { return static_cast<double>(bytes) / (1 << 20); }

 private:
  ValueTreeRow* Item(AStrView kind, AStrView name) {
    ValueTreeRow* kindRow = analyser->TableConfiguration->FindRowByS(kind, names::Name);
    if (kindRow == nullptr) {
      kindRow = analyser->TableConfiguration->AddRow(-1);
      kindRow->kind = KindValueTableRow;
      kindRow->SetS(names::Name, kind);
      kindRow->SetSByName(u"Catalogue", AStr(kind) + u"s");
      kindRow->SetLByName(u"IdType", analyser->GetWordId(kind));
      kindRow->SetOByName(u"VT", NewValueTree(kConfigurationItemColumns));
    }
    return analyser->FindOrAddObjectRow(static_cast<ValueTreeRow*>(kindRow->GetV(names::VT)), kind, name, false);
  }

  void Parse(ValueTreeRow* owner, const AStr& text, AStrView group, const std::string& file) {
    bytes += static_cast<int64_t>(text.size());
    StringList lines;
    size_t from = 0;
    for (size_t at = text.find(u'\n'); at != AStr::npos; at = text.find(u'\n', from)) {
      lines.emplace_back(text.substr(from, at - from));
      from = at + 1;
    }
    int64_t last = 0;
    ParseModuleText(*analyser, owner, lines, 1, last, 0, group);
    ++modules;
    if (hook_) hook_(text, file);
  }

  ModuleHook hook_;
};

}  // namespace kovra::bench
