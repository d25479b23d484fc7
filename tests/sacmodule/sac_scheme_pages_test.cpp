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

// Splits on every dot and keeps empty pieces, so the result has at least one part and an empty
// question gives one empty part. "SAC.VS1.Catalog.HandlerA.Functions" gives five: index 2 is the
// kind, and the row's path starts at index 3.
QuestionParts Parts(const std::u16string& q) {
  QuestionParts parts;
  size_t start = 0;
  for (;;) {
    const size_t dot = q.find(u'.', start);
    // With no further dot the count is npos, which takes the rest of the string; otherwise dot
    // minus start leaves the dot itself out.
    parts.emplace_back(q.substr(start, dot == std::u16string::npos ? std::u16string::npos : dot - start));
    if (dot == std::u16string::npos) return parts;
    start = dot + 1;
  }
}

// Fixture for the tests that call page methods directly. SetUp answers a real question first, so
// the analyser and the tab those methods work on exist before a test body runs.
class SacSchemePages : public SacPageTest {
 protected:
  void SetUp() override {
    SacPageTest::SetUp();
    WriteVariant("VS1");
    // A question of the variant opens its analyser and gives the login a tab.
    Answer(As(u"Administrator", {{u"q", u"SAC.VS1"}}));
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without an
    // opened variant.
    ASSERT_EQ(Text(), "VS1");
  }
  // Looks the row up in the current analyser. The check is an EXPECT because gtest's ASSERT macros
  // work only in functions returning void; a missing row is recorded with its path and null still
  // goes back to the caller.
  ValueTreeRow* Row(const std::u16string& kind, const std::u16string& path) {
    ValueTreeRow* row = GetModule(Analyser(), kind, path);
    EXPECT_NE(row, nullptr) << AStrToUtf8(path);
    return row;
  }
  // The call-scheme page of the question's module or function row, as the given user.
  void Scheme(const std::u16string& q, const std::u16string& view, const std::u16string& action = u"",
              int administrator = 1, int readOnly = 0) {
    // The question needs at least three parts, since the kind is read from index 2 without a
    // check. For "SAC.VS1.Catalog.HandlerA.Functions.Depth" the kind is "Catalog" and the loop
    // joins the rest into "HandlerA.Functions.Depth".
    const QuestionParts parts = Parts(q);
    std::u16string path;
    for (size_t i = 3; i < parts.size(); ++i) path += (i == 3 ? u"" : u".") + parts[i];
    ValueTreeRow* row = Row(parts[2], path);
    // The third argument is the group inside the object, such as "Functions" or "Manager", and is
    // empty for a question that stops at the object. The rights are set inside the callback, so
    // they are in place when CallSchemePage runs.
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
    // Row 0 holds the column headers, so the text starts at row 1. A table absent from the answer
    // gives an empty string rather than a failure, which is why some tests check the header or
    // AnswerTable as well.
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

// Covers the plain scheme of a whole module. Number calls belongs to the call from the caller's
// row, so functions at the top leave it blank. "Recursion" marks a function that calls itself;
// "recursion is hidden" marks a call back to a function further up the chain, which gets no second
// row.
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
  // Compares the full list of links, so an extra one fails too. The unloading link is there
  // because Scheme defaults to an administrator on a writable page.
  EXPECT_EQ(Links(),
            "Calling scheme with common functions -> "
            "q=SAC.VS1.Catalog.HandlerA.Functions&view=SchemeCallsWithCommonFunctions\n"
            "Unloading Dependent Shared Modules -> "
            "q=SAC.VS1.Catalog.HandlerA.Functions&view=UnloadingDependentCommonModules\n");
}

// The same module as in the plain scheme, with calls into common modules added. The local rows
// keep their order, counts and marks.
TEST_F(SacSchemePages, SchemeWithCommonFunctionsLinksThemToTheirCommonModule) {
  Scheme(u"SAC.VS1.Catalog.HandlerA.Functions", u"SchemeCallsWithCommonFunctions");
  EXPECT_EQ(Value("title"), "Functions - Scheme calls with common functions");
  EXPECT_EQ(Header("SchemeCallsWithCommonFunctions"), "Module,Name,Number calls,Export,Description");
  // The Module column is filled only for a function of another module: PriceOf shows SalesServer,
  // while the module's own functions leave it blank.
  EXPECT_EQ(SchemeRows("SchemeCallsWithCommonFunctions"),
            "|BeforeWrite|||\n"
            "|Recalculate||1|\n"
            "|CheckFilled|2||\n"
            "SalesServer|PriceOf|||\n"
            "|Depth|1||Recursion\n"
            "|Again|1||Recursion and recursion is hidden\n"
            "|Back|1||Recursion is hidden\n")
      << Dump();
  // The link names the common module as its own object, with kind CommonModule, instead of
  // extending the path of the catalog in the question.
  EXPECT_TRUE(AnswerMentions("href=\"rb-form.php?q=SAC.VS1.CommonModule.SalesServer.Functions.PriceOf\">PriceOf</a>"))
      << Dump();
  EXPECT_EQ(Links(), "") << "links belong to the plain scheme only";
}

// Here the question names a function, so the row passed to the page is Depth itself and the scheme
// starts there. As the starting row it has no caller and its call count is blank, where the
// module's scheme shows 1.
TEST_F(SacSchemePages, SchemeOfOneFunctionLinksCalleesToTheirModule) {
  Scheme(u"SAC.VS1.Catalog.HandlerA.Functions.Depth", u"CallScheme");
  EXPECT_EQ(Text(), "SAC - VS1 - Catalog - HandlerA - Functions - Depth - Call scheme");
  EXPECT_EQ(SchemeRows("CallScheme"),
            "Depth|||Recursion\n"
            "Again|1||Recursion and recursion is hidden\n"
            "Back|1||Recursion is hidden\n");
  EXPECT_TRUE(AnswerMentions("href=\"rb-form.php?q=SAC.VS1.Catalog.HandlerA.Functions.Again\">Again</a>")) << Dump();
  // Callee links must be built from the module's path. Appending the name to the question would
  // give a path below Depth, where no function row stands.
  EXPECT_FALSE(AnswerMentions("Functions.Depth.Again")) << Dump();
}

TEST_F(SacSchemePages, AdministratorsUnloadingWritesTheDependentCommonFunctions) {
  // Points the unloading at the test's own folder before the first page runs; a tab without this
  // property gets a default path from the form.
  context().SetTabPropertyValue(u"PathForUnloadingDependentSharedModules", u"String", Utf8ToAStr(Folder()));
  // Without the action: the form only.
  Scheme(u"SAC.VS1.Catalog.HandlerA.Functions", u"UnloadingDependentCommonModules");
  EXPECT_EQ(Value("title"), "Functions - Unloading dependent common modules") << Dump();
  EXPECT_TRUE(AnswerMentions("Path for unloading dependent shared modules:")) << Dump();
  EXPECT_TRUE(AnswerMentions("p:UnloadingDependentCommonModulesForAllObject")) << Dump();
  EXPECT_TRUE(AnswerMentions("UnloadDependentCommonModules")) << Dump();
  // Opening the form must neither list unloaded functions nor create the folder; both happen only
  // when the action is sent.
  EXPECT_TRUE(AnswerTable("UnloadingDependentCommonModules").empty()) << Dump();
  EXPECT_FALSE(std::filesystem::exists(Folder()));

  const std::string module = Folder() + "/CommonModules/SalesServer/Ext/Module.bsl";
  // The order of the runs matters. The first finds no file and reports Added; the second finds the
  // file left by the first, with equal content, and reports Same. Clearing the folder between them
  // would make both report Added.
  const struct {
    const char* status;
  } runs[] = {{"Added"}, {"Same"}};
  for (const auto& run : runs) {
    Scheme(u"SAC.VS1.Catalog.HandlerA.Functions", u"UnloadingDependentCommonModules",
           u"UnloadDependentCommonModules");
    EXPECT_TRUE(AnswerMentions("Unloaded common functions 1:")) << Dump();
    EXPECT_EQ(SchemeRows("UnloadingDependentCommonModules"), std::string("SalesServer|PriceOf|1|") + run.status + "\n")
        << Dump();
    // Reads the written module back: PriceOf, which the handler depends on, must be in it, and
    // Post must not, so the common module is not copied whole.
    const std::string text = folder_.ReadNative(module);
    EXPECT_NE(text.find("Function PriceOf(Item) Export"), std::string::npos) << text;
    EXPECT_EQ(text.find("Procedure Post"), std::string::npos) << text;
  }
}

TEST_F(SacSchemePages, UnloadingRefusedToAnyoneButAnAdministratorOfAWritablePage) {
  // Sets the same folder as the successful unloading, so the check that it does not exist looks at
  // the place where a permitted run would write.
  context().SetTabPropertyValue(u"PathForUnloadingDependentSharedModules", u"String", Utf8ToAStr(Folder()));
  // Only administrator 1 with readOnly 0 may unload. The rows cover a non-administrator on both
  // kinds of page, an administrator on a read-only page, and the value 2, which shows that the
  // flag must equal 1 and not merely be nonzero.
  const struct {
    int administrator;
    int readOnly;
  } users[] = {{0, 0}, {0, 1}, {1, 1}, {2, 0}};
  for (const auto& user : users) {
    Scheme(u"SAC.VS1.Catalog.HandlerA.Functions", u"UnloadingDependentCommonModules",
           u"UnloadDependentCommonModules", user.administrator, user.readOnly);
    // The scheme page instead, without the offer to unload.
    EXPECT_EQ(Value("title"), "Functions - Call scheme") << user.administrator << user.readOnly;
    // A refused request still gets an answer: the plain scheme, with neither the form nor the
    // unloading link that an administrator sees there.
    EXPECT_FALSE(AnswerTable("CallScheme").empty()) << Dump();
    EXPECT_FALSE(AnswerMentions("Path for unloading")) << Dump();
    EXPECT_EQ(Links().find("Unloading"), std::string::npos) << Links();
    EXPECT_FALSE(std::filesystem::exists(Folder())) << "nothing may be written";
  }
}

TEST_F(SacSchemePages, WholeObjectCheckBoxOnlyForTheObjectsOwnModule) {
  Scheme(u"SAC.VS1.Catalog.Goods.Manager", u"UnloadingDependentCommonModules");
  EXPECT_TRUE(AnswerMentions("Path for unloading dependent shared modules:")) << Dump();
  // The row here is the manager module. The same view opened on HandlerA's Functions group does
  // show this check box.
  EXPECT_FALSE(AnswerMentions("p:UnloadingDependentCommonModulesForAllObject")) << Dump();
  // The folder a user has not typed yet is the one the form offers.
  EXPECT_EQ(AStrToUtf8(GetTabProperty(context().CurrentTabProperties, u"PathForUnloadingDependentSharedModules", u"")),
            "C:\\Cms\\DependentCommonModules1");
}

// Calls IncludeSchemeTable directly and reads the table it returns, once for each of its two
// views.
TEST_F(SacSchemePages, CppModuleTableAndIncludeTable) {
  WriteVariant("VS1", false,
               "CatalogExternalModules=" + std::string(KOVRA_FIXTURES) + "/analyser/widget.cpp\r\n");
  // The analyser opened in SetUp read the variant before the external module was added. It has to
  // be freed after the file is rewritten and before the next question, so that the question opens
  // a new one that knows widget.
  registry_.FreeVariantAnalysers();
  Answer(As(u"Administrator", {{u"q", u"SAC.VS1"}}));
  ValueTreeRow* widget = Row(u"ExternalModule", u"widget");
  // Row reports a missing row without stopping the test, so this check stops it before the row is
  // used.
  ASSERT_NE(widget, nullptr);
  // One method serves both views: with an empty view it returns the functions of the file, with
  // SchemeCallsInclude the included headers.
  for (const char16_t* view : {u"", u"SchemeCallsInclude"}) {
    // Declared outside the callback because RunPage takes only a text back; the callback stores
    // the table here and returns an empty text.
    ValueTable* table = nullptr;
    RunPage(u"SAC.VS1.ExternalModule.widget", view, u"Functions", u"",
            [&](TSearchByFilesConfigurationsModule& module) {
              table = module.IncludeSchemeTable(widget, context().Question);
              return AStr();
            });
    ASSERT_NE(table, nullptr);
    std::string rows;
    // Reads the cells by each column's key, in column order. There is no header row to skip,
    // unlike in the tables read back from an answer. A parameters cell holds line breaks of its
    // own, so one table row can span several lines of this text.
    for (int64_t i = 0; i < table->RowCount(); ++i) {
      const ValueTreeRow* row = (*table->rows)[static_cast<size_t>(i)];
      for (int64_t k = 0; k < table->ColumnCount(); ++k) {
        rows += (k == 0 ? "" : "|") + AStrToUtf8(row->GetS((*table->Cols)[static_cast<size_t>(k)]->nameKey));
      }
      rows += "\n";
    }
    // The table belongs to the caller and is freed here, once its cells have been copied into the
    // text.
    DeleteObject1C(table);
    // Wrapping the pointer in a string compares the content of the view's name, not its address.
    if (AStr(view).empty()) {
      // Class, the function linked under its group, its parameters one a line, its line.
      EXPECT_EQ(rows,
                "|<a[SAC.VS1.ExternalModule.widget.Functions.BeginModule]>BeginModule</a>||1\n"
                "|<a[SAC.VS1.ExternalModule.widget.Functions.Twice]>Twice</a>|value\n|7\n"
                "Widget|<a[SAC.VS1.ExternalModule.widget.Functions.Draw]>Draw</a>|canvas\ndepth\n|11\n"
                "|<a[SAC.VS1.ExternalModule.widget.Functions.EndModule]>EndModule</a>||19\n"
                "Widget|<a[SAC.VS1.ExternalModule.widget.Functions.Count]>Count</a>||24\n");
      EXPECT_EQ(Links(), "Scheme calls include -> q=SAC.VS1.ExternalModule.widget&view=SchemeCallsInclude\n");
    } else {
      // The local header keeps its quotes as text.
      EXPECT_EQ(rows, "widget|\"widget.h\"||Widget\n");
      EXPECT_EQ(Value("title"), "SchemeCallsInclude");
    }
  }
}

// The comparison page of the function row named by the path, with each table's rows as
// "name link|synonym|comment".
class SacComparePage : public SacSchemePages {
 protected:
  // Takes the path without its kind, which is fixed to Catalog: "HandlerA.Functions.BeforeWrite"
  // becomes the question "SAC.VS1.Catalog.HandlerA.Functions.BeforeWrite".
  void Compare(const std::u16string& path) {
    ValueTreeRow* function = Row(u"Catalog", path);
    RunPage(u"SAC.VS1.Catalog." + path, u"CompareWithOthersOfSameType", u"", u"",
            [&](TSearchByFilesConfigurationsModule& module) {
              AStr text;
              return module.CompareWithSameTypePage(text, function);
            });
  }
  // Unlike SchemeRows, keeps the cells as the answer holds them, so the links and the escaping of
  // synonyms and comments are compared too.
  std::string Rows(const std::string& table) const {
    const auto rows = AnswerTable(table);
    std::string out;
    for (size_t r = 1; r < rows.size(); ++r) {
      for (size_t c = 0; c < rows[r].size(); ++c) out += (c == 0 ? "" : "|") + rows[r][c];
      out += "\n";
    }
    return out;
  }
  // The titles of the tables in page order, "name=title" joined by ",".
  std::string Tables() const {
    std::string out;
    for (const auto& [key, value] : Pairs()) {
      // A table takes two pairs with a common key prefix: the one ending in ":t" has the value "t"
      // and the one ending in ":n" has the name. Only the names are joined, as in "TV0". The
      // length test also keeps size minus 2 from wrapping around on short keys.
      if (key.size() > 2 && key.compare(key.size() - 2, 2, ":n") == 0 && Value(key.substr(0, key.size() - 2) + ":t") == "t") {
        out += (out.empty() ? "" : ",") + value;
      }
    }
    return out;
  }
  // A name link as the first column of a table shows it (opening a new browser tab).
  static std::string Link(const std::string& target, const std::string& name) {
    return "<a target=\"_blank\" href=\"rb-form.php?q=" + target + "\">" + name + "</a>";
  }
};

// The path names one object's handler, but the page sorts the catalogs by their version of it:
// numbered tables for versions that several objects share, one table for versions found once, and
// TV0 for objects without the handler.
TEST_F(SacComparePage, SharedVariantUniqueVariantsAndObjectsWithoutTheHandler) {
  Compare(u"HandlerA.Functions.BeforeWrite");
  EXPECT_EQ(Text(), "Variants Function Catalog - \u0425 - Functions - BeforeWrite");
  EXPECT_EQ(Value("title"), "Variants of a function within a type");
  EXPECT_EQ(Tables(), "\u0422\u0417\u04121,\u0422\u0417\u04122,\u0422\u0417\u0423,TV0") << Dump();
  EXPECT_TRUE(AnswerMentions("Variant 1")) << Dump();
  EXPECT_TRUE(AnswerMentions("Unique variants")) << Dump();
  EXPECT_TRUE(AnswerMentions("No this function")) << Dump();
  // HandlerB differs from HandlerA in comments and blanks only.
  EXPECT_EQ(Rows("\u0422\u0417\u04121"),
            Link("SAC.VS1.Catalog.HandlerA.Functions.BeforeWrite", "HandlerA") + "|Handler &lt;A&gt; &amp; Co|first &#91;of&#93; four\n" +
                Link("SAC.VS1.Catalog.HandlerB.Functions.BeforeWrite", "HandlerB") + "|Handler B|\n")
      << Dump();
  // Employees took the handler of Goods as it stands.
  EXPECT_EQ(Rows("\u0422\u0417\u04122"),
            Link("SAC.VS1.Catalog.Employees.Functions.BeforeWrite", "Employees") +
                "|Сотрудники|Staff &lt;b&gt;R&amp;D&lt;/b&gt;\n" +
                Link("SAC.VS1.Catalog.Goods.Functions.BeforeWrite", "Goods") + "|Товары|\n")
      << Dump();
  // Versions found once share a single table, although HandlerC and Projects differ from each
  // other as well.
  EXPECT_EQ(Rows("\u0422\u0417\u0423"),
            Link("SAC.VS1.Catalog.HandlerC.Functions.BeforeWrite", "HandlerC") + "|Handler C|\n" +
                Link("SAC.VS1.Catalog.Projects.Functions.BeforeWrite", "Projects") + "|Проекты|\n")
      << Dump();
  // Objects without the handler link to their module.
  EXPECT_EQ(Rows("TV0"), Link("SAC.VS1.Catalog.HandlerD.Functions", "HandlerD") + "|Handler D|\n" +
                             Link("SAC.VS1.Catalog.Suppliers.Functions", "Suppliers") + "|Поставщики|\n")
      << Dump();
}

TEST_F(SacComparePage, TheGivenObjectComesFirstAndAFormHandlerKeepsItsForm) {
  Compare(u"HandlerC.Functions.BeforeWrite");
  EXPECT_EQ(Tables(), "\u0422\u0417\u04121,\u0422\u0417\u04122,\u0422\u0417\u0423,TV0") << Dump();
  // Searching backwards from position 0 can match only at the start, so this tests that the table
  // begins with HandlerC's link.
  EXPECT_EQ(Rows("\u0422\u0417\u0423").rfind(Link("SAC.VS1.Catalog.HandlerC.Functions.BeforeWrite", "HandlerC"), 0), 0u)
      << Dump();

  // Only Goods has the form: one unique variant and the others without it.
  Compare(u"Goods.Forms.ItemForm.Functions.OnCreateAtServer");
  // All of the path between the object and the function stays in the heading, here the form and
  // its Functions group.
  EXPECT_EQ(Text(), "Variants Function Catalog - \u0425 - Forms.ItemForm.Functions - OnCreateAtServer");
  EXPECT_EQ(Tables(), "\u0422\u0417\u0423,TV0") << Dump();
  EXPECT_EQ(Rows("\u0422\u0417\u0423"),
            Link("SAC.VS1.Catalog.Goods.Forms.ItemForm.Functions.OnCreateAtServer", "Goods") + "|Товары|\n");
  // HandlerA has no such form, yet its link keeps the form's path and drops only the function
  // name.
  EXPECT_TRUE(AnswerMentions(Link("SAC.VS1.Catalog.HandlerA.Forms.ItemForm.Functions", "HandlerA"))) << Dump();
}

TEST_F(SacComparePage, AHandlerAllObjectsShareGivesOneVariantTable) {
  // The manager module handler of Goods is the only one of its name: nothing shares it, and no
  // other catalog has a manager module.
  Compare(u"Goods.Manager.ChoiceDataGetProcessing");
  // A numbered variant table needs a version that at least two objects have, so a handler of a
  // single object leaves just the unique table and TV0.
  EXPECT_EQ(Tables(), "\u0422\u0417\u0423,TV0") << Dump();
  EXPECT_EQ(Text(), "Variants Function Catalog - \u0425 - Manager - ChoiceDataGetProcessing");
}

TEST_F(SacSchemePages, SearchTextMarkedWhereItStandsInTheShownText) {
  ValueTable* table = NewValueTable(u"A,B");
  const struct {
    const char16_t* a;
    const char16_t* b;
  } cells[] = {
      {u"x &lt;b&gt; &amp; y", u"no match"},
      {u"<a[SAC.VS1.Catalog.&lt;b&gt;]>&lt;b&gt; and &lt;b&gt;</a>", u"&amp;lt;b"},
  };
  for (const auto& cell : cells) {
    ValueTreeRow* row = AppendTableRow(table);
    row->SetSByName(u"A", cell.a);
    row->SetSByName(u"B", cell.b);
  }
  // The module is used outside a page, so the test supplies the two things set here, the context
  // and the search text, before the call.
  TSearchByFilesConfigurationsModule module;
  module.Context = &context();
  // The search text is given unescaped, while the cells hold escaped text. An occurrence is found
  // by what the cell reads as, and the mark goes around its escaped form.
  module.FindString = u"<b>";
  module.HighlightSearchTextInTable(table);
  const ValueTreeRow* first = (*table->rows)[0];
  const ValueTreeRow* second = (*table->rows)[1];
  EXPECT_EQ(AStrToUtf8(first->GetSByName(u"A")), "x <cd1cy>&lt;b&gt;</span> &amp; y");
  EXPECT_EQ(AStrToUtf8(first->GetSByName(u"B")), "no match");
  // Both occurrences of the caption; the link's target stays as it is.
  EXPECT_EQ(AStrToUtf8(second->GetSByName(u"A")),
            "<a[SAC.VS1.Catalog.&lt;b&gt;]><cd1cy>&lt;b&gt;</span> and <cd1cy>&lt;b&gt;</span></a>");
  // Text that only looks like the search text once a reference is read is no occurrence.
  module.FindString = u"lt;b";
  // Runs over the same table again, with the marks of the first pass still in it. The second row's
  // B reads as an ampersand followed by "lt;b", so the mark starts after the escaped ampersand.
  module.HighlightSearchTextInTable(table);
  EXPECT_EQ(AStrToUtf8(second->GetSByName(u"B")), "&amp;<cd1cy>lt;b</span>");
  // Here "lt;b" is only part of the escape of an angle bracket, so the cell must keep exactly what
  // the first pass left in it.
  EXPECT_EQ(AStrToUtf8(first->GetSByName(u"A")), "x <cd1cy>&lt;b&gt;</span> &amp; y");
  // Freed last, because first and second point into the table's rows.
  DeleteObject1C(table);
}

// A module whose functions call each other in one long chain: its scheme is as deep as the chain.
class SacDeepScheme : public SacPageTest {};

TEST_F(SacDeepScheme, ALongCallChainIsShownWhole) {
  // Each function is one level deeper than its caller, so a walk that recursed once per level
  // would need 20000 nested frames.
  constexpr int kChain = 20000;
  std::string module;
  for (int i = 0; i < kChain; ++i) {
    // Step0 calls Step1 and so on. Step19999 calls Step20000, which is never defined, so the chain
    // ends there without a cycle.
    module += "Function Step" + std::to_string(i) + "() Export\n\tReturn Step" + std::to_string(i + 1) + "();\nEndFunction\n";
  }
  // The dump is built by hand: the configuration lists the common module Chain, the second file
  // describes it and the third holds its code.
  folder_.Write("chain/Configuration.xml",
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<MetaDataObject><Configuration><Properties><Name>Chain</Name>"
                "</Properties><ChildObjects><CommonModule>Chain</CommonModule></ChildObjects></Configuration>"
                "</MetaDataObject>\n");
  folder_.Write("chain/CommonModules/Chain.xml",
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<MetaDataObject><CommonModule><Properties><Name>Chain</Name>"
                "<Server>true</Server></Properties></CommonModule></MetaDataObject>\n");
  folder_.Write("chain/CommonModules/Chain/Ext/Module.bsl", module);
  // This fixture writes no variant in its setup, so the file must point to the dump before the
  // question opens VS1.
  WriteFile(VariantFile("VS1"), "[ParametersCheckingModules]\r\nCatalgModulesConfiguration=" + folder_.Native("chain") + "\r\n");
  Answer(As(u"Administrator", {{u"q", u"SAC.VS1"}}));
  ValueTreeRow* group = GetModule(Analyser(), u"CommonModule", u"Chain.Functions");
  ASSERT_NE(group, nullptr) << Dump();
  // Confirms that all functions were read, so that a shorter scheme further down is the page's
  // doing and not the parser's.
  ASSERT_EQ(group->RowCount(), kChain);
  RunPage(u"SAC.VS1.CommonModule.Chain.Functions", u"CallScheme", u"Functions", u"",
          [&](TSearchByFilesConfigurationsModule& page) {
            AStr text;
            return page.CallSchemePage(text, Parts(u"SAC.VS1.CommonModule.Chain.Functions"), group);
          });
  const ValueTreeRow* bound = nullptr;
  // The scheme is taken from the form data, where the page binds it under the property named
  // CallScheme, and not from the answer text. If nothing is bound, the pointer stays null and the
  // next check stops the test.
  const ValueTable* data = context().FormDataTable;
  for (int64_t i = 0; i < data->RowCount(); ++i) {
    const ValueTreeRow* row = (*data->rows)[static_cast<size_t>(i)];
    if (row->GetSByName(u"Property") == u"CallScheme") bound = static_cast<const ValueTreeRow*>(row->GetVByName(u"Value"));
  }
  ASSERT_NE(bound, nullptr);
  ASSERT_EQ(bound->RowCount(), kChain);
  const ValueTreeRow* last = (*bound->rows)[kChain - 1];
  // Levels count from 0 at Step0, so the last of the 20000 rows stands at level 19999 and names
  // Step19999.
  EXPECT_EQ(last->GetLByName(u"LevelString"), kChain - 1);
  EXPECT_EQ(last->GetSByName(u"Name"),
            u"<a[SAC.VS1.CommonModule.Chain.Functions.Step" + IntToAStr(kChain - 1) + u"]>Step" + IntToAStr(kChain - 1) + u"</a>");
}

}  // namespace
