// The call-scheme views, the C++ module table, the comparison of same-named handlers and the
// marking of the search text, called as the object and function pages call them, on the context
// of a question answered over the fixture dump, with the answer parameters read back.
#include <gtest/gtest.h>

#include <filesystem>

#include "runtime/objects.h"
#include "sac_page_support.h"
#include "web/session_tab_store.h"

using namespace kovra;
using namespace kovra::testing;

namespace {

QuestionParts Parts(const std::u16string& q) {
  QuestionParts parts;
  size_t start = 0;
  for (;;) {
    const size_t dot = q.find(u'.', start);
    parts.emplace_back(q.substr(start, dot == std::u16string::npos ? std::u16string::npos : dot - start));
    if (dot == std::u16string::npos) return parts;
    start = dot + 1;
  }
}

class SacSchemePages : public SacPageTest {
 protected:
  void SetUp() override {
    SacPageTest::SetUp();
    WriteVariant("VS1");
    // A question of the variant opens its analyser and gives the login a tab.
    Answer(As(u"Administrator", {{u"q", u"SAC.VS1"}}));
    ASSERT_EQ(Text(), "VS1");
  }
  ValueTreeRow* Row(const std::u16string& kind, const std::u16string& path) {
    ValueTreeRow* row = GetModule(Analyser(), kind, path);
    EXPECT_NE(row, nullptr) << AStrToUtf8(path);
    return row;
  }
  // The call-scheme page of the question's module or function row, as the given user.
  void Scheme(const std::u16string& q, const std::u16string& view, const std::u16string& action = u"",
              int administrator = 1, int readOnly = 0) {
    const QuestionParts parts = Parts(q);
    std::u16string path;
    for (size_t i = 3; i < parts.size(); ++i) path += (i == 3 ? u"" : u".") + parts[i];
    ValueTreeRow* row = Row(parts[2], path);
    RunPage(q, view, parts.size() > 4 ? parts[4] : u"", action,
            [&](TSearchByFilesConfigurationsModule& module) {
              context().ThisAdministrator = administrator;
              context().ReadOnly = readOnly;
              AStr text;
              return module.CallSchemePage(text, parts, row);
            });
  }
  // The scheme rows as "level name calls export description", one a line, names as read.
  std::string SchemeRows(const std::string& table) const {
    const auto rows = AnswerTable(table);
    std::string out;
    for (size_t r = 1; r < rows.size(); ++r) {
      for (size_t c = 0; c < rows[r].size(); ++c) out += (c == 0 ? "" : "|") + Plain(rows[r][c]);
      out += "\n";
    }
    return out;
  }
  std::string Folder() const { return folder_.Native("unloaded"); }
};

TEST_F(SacSchemePages, ModuleSchemeShowsEachFunctionOnceWithCallsAndRecursionMarks) {
  Scheme(u"SAC.VS1.Catalog.HandlerA.Functions", u"CallScheme");
  EXPECT_EQ(Text(), "SAC - VS1 - Catalog - HandlerA - Functions - Call scheme");
  EXPECT_EQ(Value("title"), "Functions - Call scheme");
  EXPECT_EQ(Header("CallScheme"), "Name,Number calls,Export,Description") << Dump();
  // CheckFilled is called twice by Recalculate and expanded there only; Depth calls itself,
  // Again calls itself and its caller Depth, Back only Depth.
  EXPECT_EQ(SchemeRows("CallScheme"),
            "BeforeWrite|||\n"
            "Recalculate||1|\n"
            "CheckFilled|2||\n"
            "Depth|1||Recursion\n"
            "Again|1||Recursion and recursion is hidden\n"
            "Back|1||Recursion is hidden\n")
      << Dump();
  // Each name links to its function page; the depth indents the row.
  EXPECT_TRUE(AnswerMentions("href=\"rb-form.php?q=SAC.VS1.Catalog.HandlerA.Functions.CheckFilled\">CheckFilled</a>"))
      << Dump();
  EXPECT_EQ(Links(),
            "Calling scheme with common functions -> "
            "q=SAC.VS1.Catalog.HandlerA.Functions&view=SchemeCallsWithCommonFunctions\n"
            "Unloading Dependent Shared Modules -> "
            "q=SAC.VS1.Catalog.HandlerA.Functions&view=UnloadingDependentCommonModules\n");
}

TEST_F(SacSchemePages, SchemeWithCommonFunctionsLinksThemToTheirCommonModule) {
  Scheme(u"SAC.VS1.Catalog.HandlerA.Functions", u"SchemeCallsWithCommonFunctions");
  EXPECT_EQ(Value("title"), "Functions - Scheme calls with common functions");
  EXPECT_EQ(Header("SchemeCallsWithCommonFunctions"), "Module,Name,Number calls,Export,Description");
  EXPECT_EQ(SchemeRows("SchemeCallsWithCommonFunctions"),
            "|BeforeWrite|||\n"
            "|Recalculate||1|\n"
            "|CheckFilled|2||\n"
            "SalesServer|PriceOf|||\n"
            "|Depth|1||Recursion\n"
            "|Again|1||Recursion and recursion is hidden\n"
            "|Back|1||Recursion is hidden\n")
      << Dump();
  EXPECT_TRUE(AnswerMentions("href=\"rb-form.php?q=SAC.VS1.CommonModule.SalesServer.Functions.PriceOf\">PriceOf</a>"))
      << Dump();
  EXPECT_EQ(Links(), "") << "links belong to the plain scheme only";
}

TEST_F(SacSchemePages, SchemeOfOneFunctionLinksCalleesToTheirModule) {
  Scheme(u"SAC.VS1.Catalog.HandlerA.Functions.Depth", u"CallScheme");
  EXPECT_EQ(Text(), "SAC - VS1 - Catalog - HandlerA - Functions - Depth - Call scheme");
  EXPECT_EQ(SchemeRows("CallScheme"),
            "Depth|||Recursion\n"
            "Again|1||Recursion and recursion is hidden\n"
            "Back|1||Recursion is hidden\n");
  EXPECT_TRUE(AnswerMentions("href=\"rb-form.php?q=SAC.VS1.Catalog.HandlerA.Functions.Again\">Again</a>")) << Dump();
  EXPECT_FALSE(AnswerMentions("Functions.Depth.Again")) << Dump();
}

}  // namespace
