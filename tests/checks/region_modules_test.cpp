// The dump under tests/fixtures/dump_regions: a common module written with Russian keywords inside
// "#Область" regions (the parser cuts no routines out of it), an English module with "#Region"
// and code after its last routine, and a module calling both. The string search finds every line
// that holds the searched text, wherever the module's rows put it, and names the row it stands
// in; a second check run over the unchanged dump gives the error table of the first.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <fstream>
#include <string>
#include <vector>

#include "analyser/analyser_init.h"
#include "analyser/class_rmt.h"
#include "analyser/dump_loader.h"
#include "analyser/module_access.h"
#include "checks/analyser_run.h"
#include "checks/string_search.h"
#include "configuration_rows.h"
#include "found_rows.h"
#include "runtime/unique_strings.h"
#include "runtime/value_tree.h"
#include "support/check_fixture.h"
#include "support/temp_folder.h"
#include "words/quick_search.h"

namespace kovra {
namespace {

using testing::FoundRowTexts;
using Strings = std::vector<std::string>;

const std::string kDump = std::string(KOVRA_FIXTURES) + "/dump_regions";
const char* const kModules[] = {"ОбщегоНазначения", "Tools", "Callers"};

// The lines of the three module files that hold the text, as "grep -c" counts them.
int64_t GrepCount(const std::string& text) {
  int64_t count = 0;
  for (const char* module : kModules) {
    std::ifstream file(kDump + "/CommonModules/" + module + "/Ext/Module.bsl", std::ios::binary);
    for (std::string line; std::getline(file, line);) count += line.find(text) != std::string::npos;
  }
  return count;
}

class RegionModules : public ::testing::Test {
 protected:
  void SetUp() override {
    InitAnalyser(a, false);
    a.InitPredefinedWords();
    a.CatalgModulesConfiguration = Utf8ToAStr(kDump);
    a.ReadFormModules = 1;
    ReadConfigurationDump(a);
  }

  int64_t Search(AStrView text) {
    a.SearchString = AStr(text);
    a.SearchHitLimit = 0;
    RunStringSearch(a, u"", false, false, false, false, u"");
    return FindSearchRow(a, text)->GetLByName(u"FoundLines");
  }

  // Type|Name of every row of the module's group.
  Strings ModuleRows(AStrView module) {
    Strings out;
    const ValueTreeRow* group = GetModule(a, u"CommonModule", AStr(module) + u".Functions");
    for (int64_t i = 0; group != nullptr && i < group->RowCount(); ++i) {
      const ValueTreeRow* row = (*group->rows)[static_cast<size_t>(i)];
      out.push_back(AStrToUtf8(row->GetS(names::Type) + u"|" + row->GetS(names::Name)));
    }
    return out;
  }

  ClassRMT a;
};

TEST_F(RegionModules, RegionOpensAsAreaAndRussianKeywordsMakeNoRoutines) {
  EXPECT_EQ(ModuleRows(u"Tools"), Strings({"Procedure|BeginModule", "Area|Public", "Function|Twice", "Function|Unused",
                                           "EndRegion|", "Area|Private", "Procedure|Log", "EndRegion|",
                                           "Procedure|EndModule"}));
  for (const std::string& row : ModuleRows(u"ОбщегоНазначения")) {
    EXPECT_TRUE(row.rfind("Function|", 0) != 0 && (row.rfind("Procedure|", 0) != 0 || row.find("Module") != std::string::npos))
        << row;
  }
}

// Each search text, the text grep counts in the module files, and the rows found as
// "Type.Name|Location|LineNumber|Page", in walk order. A hit in a routine, or in the module's
// begin row, is numbered by its line in that row, whose page shows it; any other hit outside
// routines by its line in the whole module (the line of the module file), whose page shows it.
struct SearchCase {
  const char16_t* text;
  const char* grep;
  Strings found;
};

TEST_F(RegionModules, SearchFindsEveryLineOfEveryRow) {
  const SearchCase cases[] = {
      // Inside routines.
      {u"Message(", "Message(", {"CommonModule.Tools|Functions.Unused|2|", "CommonModule.Tools|Functions.Log|2|"}},
      // Between regions the lines stand in the row of the region line that follows them, yet in
      // no region: they are located by the module alone.
      {u"BetweenMarker", "BetweenMarker", {"CommonModule.Tools|Functions|16|"}},
      {u"МаркерМеждуОбластями", "МаркерМеждуОбластями", {"CommonModule.ОбщегоНазначения|Functions|18|"}},
      // After the last routine, inside a region, and after a nested region.
      {u"TrailingMarker", "TrailingMarker", {"CommonModule.Tools|Functions.Private|24|"}},
      // Before an "#Если" line and inside its block: the row of the "#Если" line (named by its
      // text) and of the "#КонецЕсли" line hold them, the region around them locates them.
      {u"ВложенныйМаркер", "ВложенныйМаркер", {"CommonModule.ОбщегоНазначения|Functions.СлужебныеПроцедурыИФункции|33|"}},
      {u"МаркерВнутриЕсли", "МаркерВнутриЕсли", {"CommonModule.ОбщегоНазначения|Functions.СлужебныеПроцедурыИФункции|36|"}},
      // The region's own line and its closing line stand in the region.
      {u"#Region Private", "#Region Private", {"CommonModule.Tools|Functions.Private|18|"}},
      {u"#КонецОбласти",
       "#КонецОбласти",
       {"CommonModule.ОбщегоНазначения|Functions.ПрограммныйИнтерфейс|16|",
        "CommonModule.ОбщегоНазначения|Functions.Реквизиты|31|",
        "CommonModule.ОбщегоНазначения|Functions.СлужебныеПроцедурыИФункции|39|"}},
      // In the Russian module, whose routines are region text.
      {u"Сообщение.Текст", "Сообщение.Текст", {"CommonModule.ОбщегоНазначения|Functions.ПрограммныйИнтерфейс|12|"}},
      // With and without the dot: the module's begin holds the name without one, and so does the
      // module's own name among its properties.
      {u"ОбщегоНазначения.",
       "ОбщегоНазначения.",
       {"CommonModule.Callers|Functions.Run|3|", "CommonModule.Tools|Functions.Private|25|",
        "CommonModule.ОбщегоНазначения|Functions.ПрограммныйИнтерфейс|5|",
        "CommonModule.ОбщегоНазначения|Functions.ПрограммныйИнтерфейс|7|",
        "CommonModule.ОбщегоНазначения|Functions|18|", "CommonModule.ОбщегоНазначения|Functions.Реквизиты|26|"}},
      {u"ОбщегоНазначения",
       "ОбщегоНазначения",
       {"CommonModule.ОбщегоНазначения|Name||Properties", "CommonModule.Callers|Functions.Run|3|",
        "CommonModule.Tools|Functions.Private|25|", "CommonModule.ОбщегоНазначения|Functions.BeginModule|1|",
        "CommonModule.ОбщегоНазначения|Functions.ПрограммныйИнтерфейс|5|",
        "CommonModule.ОбщегоНазначения|Functions.ПрограммныйИнтерфейс|7|",
        "CommonModule.ОбщегоНазначения|Functions|18|", "CommonModule.ОбщегоНазначения|Functions.Реквизиты|26|"}},
      // Lower case finds the words in any case.
      {u"общегоназначения.сообщитьпользователю", "ОбщегоНазначения.СообщитьПользователю",
       {"CommonModule.Callers|Functions.Run|3|", "CommonModule.Tools|Functions.Private|25|",
        "CommonModule.ОбщегоНазначения|Functions.Реквизиты|26|"}},
  };
  for (const SearchCase& c : cases) {
    SCOPED_TRACE(AStrToUtf8(c.text));
    Search(c.text);
    const Strings found = FoundRowTexts(a, c.text, {u"Location", u"LineNumber", u"Page"});
    EXPECT_EQ(found, c.found);
    // Every line of the module files that holds the text, and no other: the hits in module text
    // are those without a page.
    const auto inModules = std::count_if(found.begin(), found.end(), [](const std::string& row) { return row.back() == '|'; });
    EXPECT_EQ(inModules, GrepCount(c.grep));
  }
}

// A module of routines written with Russian keywords (the parser does not cut them), nested
// "#Region" regions, closing lines, lines outside every region and a marker on many lines. Each
// hit is named by the innermost region open on its line (the region's own line and its closing
// line stand in it) and numbered by its line in the module; a hit outside every region is named
// by the module (by its line in the module) or by the module's begin or end row it stands in.
// Read against a plain line-by-line reading of the same text.
TEST(UncutRegionModule, EveryHitIsNamedByItsRegionAndLine) {
  for (const unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    std::vector<std::string> lines = {"Перем Кэш;"};
    std::vector<std::string> open;  // the regions open, innermost last
    struct Hit {
      std::string region;  // "" outside every region
      int line;
    };
    std::vector<Hit> expected;
    int regionsMade = 0;
    auto add = [&](const std::string& text) {
      for (size_t from = 0;;) {
        const size_t end = text.find('\n', from);
        lines.push_back(text.substr(from, end == std::string::npos ? std::string::npos : end - from));
        if (end == std::string::npos) break;
        from = end + 1;
      }
    };
    auto hit = [&](const std::string& text) {
      add(text);
      expected.push_back({open.empty() ? std::string() : open.back(), static_cast<int>(lines.size())});
    };
    for (int step = 0; step < 400; ++step) {
      switch (random() % 8) {
        case 0:
          // A region is named by the rest of its line.
          open.push_back("R" + std::to_string(++regionsMade));
          if (random() % 4 == 0) {
            open.back() += " // Маркер";
            hit("#Region " + open.back());
          } else {
            add("#Region " + open.back());
          }
          break;
        case 1:
          if (open.empty()) break;
          if (random() % 4 == 0) {
            hit("#EndRegion // Маркер");
          } else {
            add("#EndRegion");
          }
          open.pop_back();
          break;
        case 2:
          add("#If Server Then");
          break;
        case 3:
          hit("  Маркер = Маркер + 1;");
          break;
        default:
          add("Процедура П" + std::to_string(step) + "()\n\tА = 1;\nКонецПроцедуры");
          break;
      }
    }
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    ClassRMT a;
    InitAnalyser(a, false);
    a.InitPredefinedWords();
    testing::ConfigurationRows rows(a);
    ValueTreeRow* object = rows.Object(rows.Kind(u"CommonModule", u"CommonModules", u"CommonModules"),
                                       u"CommonModule", u"Uncut");
    ASSERT_NE(rows.Module(object, u"Functions", Utf8ToAStr(text)), nullptr);
    UpdateWordsForQuickSearch(a, object);
    a.SearchString = u"Маркер";
    a.SearchHitLimit = 0;
    RunStringSearch(a, u"", false, false, false, false, u"");
    const Strings found = FoundRowTexts(a, u"Маркер", {u"Location", u"LineNumber"});
    ASSERT_EQ(found.size(), expected.size());
    for (size_t i = 0; i < found.size(); ++i) {
      SCOPED_TRACE(lines[static_cast<size_t>(expected[i].line - 1)]);
      const std::string& row = found[i];
      const std::string location = row.substr(row.find('|') + 1, row.rfind('|') - row.find('|') - 1);
      const std::string line = row.substr(row.rfind('|') + 1);
      if (!expected[i].region.empty()) {
        EXPECT_EQ(location + "|" + line, "Functions." + expected[i].region + "|" + std::to_string(expected[i].line));
      } else if (location == "Functions") {
        EXPECT_EQ(line, std::to_string(expected[i].line));
      } else {
        EXPECT_TRUE(location == "Functions.BeginModule" || location == "Functions.EndModule") << location;
      }
    }
  }
}

class RegionModulesRun : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::copy(kDump, folder.Native("dump"), std::filesystem::copy_options::recursive);
    ASSERT_TRUE(testing::LoadCheckVariant(
        a, folder, {{"CatalgModulesConfiguration", folder.Native("dump")}},
        {"ReadFormModules", "CheckConfigurationModules", "CheckUnusedVariables", "CheckFunctionParameters",
         "CheckUnusedFunctions", "CheckCallsCommonFunctions", "CheckUseCommonFunctions"}));
  }

  // Type|Name|Location|Variable|Error of every row, in table order.
  Strings Rows() const {
    Strings out;
    const ValueTreeRow* table = a.TableCheckModules;
    for (int64_t i = 0; i < table->RowCount(); ++i) {
      const ValueTreeRow* r = (*table->rows)[static_cast<size_t>(i)];
      out.push_back(AStrToUtf8(r->GetS(names::Type) + u"|" + r->GetS(names::Name) + u"|" + r->GetS(names::Location) +
                               u"|" + r->GetS(names::Variable) + u"|" + r->GetS(names::Error)));
    }
    return out;
  }

  testing::TempFolder folder;
  ClassRMT a;
};

TEST_F(RegionModulesRun, SecondRunOverUnchangedDumpGivesTheSameErrors) {
  RunAnalyser(a, false);
  const Strings first = Rows();
  auto has = [&](const std::string& text) {
    return std::find(first.begin(), first.end(), text) != first.end();
  };
  EXPECT_TRUE(has("CommonModule|Tools|Functions.Unused||General function is not called from other modules"));
  EXPECT_TRUE(has("CommonModule|Callers|Functions.Run||General function is not called from other modules"));
  EXPECT_FALSE(has("CommonModule|Tools|Functions.Twice||General function is not called from other modules"));
  const AStr summary = a.CheckResult.substr(0, a.CheckResult.find(u" - "));

  RunAnalyser(a, false);
  EXPECT_EQ(Rows(), first);
  EXPECT_EQ(a.CheckResult.substr(0, a.CheckResult.find(u" - ")), summary);
}

}  // namespace
}  // namespace kovra
