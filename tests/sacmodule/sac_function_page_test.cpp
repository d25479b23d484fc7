// The function page over the fixture dump: its pages (coloured text, variables, check errors,
// editor), the links it offers, a function of a form module, edits that change memory only and
// are undone by the reread, what a read-only login and a non-administrator may do, missing
// functions, and the function table the object page and the module views share.
#include <gtest/gtest.h>

#include "runtime/builtins_strings.h"
#include "runtime/text_helpers.h"
#include "sac_page_call_support.h"
#include "words/word_texts.h"

using namespace kovra;
using namespace kovra::testing;

namespace {

constexpr char16_t kBeforeWrite[] = u"SAC.VS1.Catalog.Projects.Functions.BeforeWrite";
constexpr char16_t kCostOf[] = u"SAC.VS1.Catalog.Projects.Functions.CostOf";

class SacFunctionPage : public SacPageCall {
 protected:
  void SetUp() override {
    SacPageCall::SetUp();
    WriteVariant("VS1");
  }
  void Function(const std::u16string& login, const std::u16string& q, Params more = {}) {
    Call(login, q, std::move(more), FunctionBuilder);
  }
  // The function's text in the analyser's memory.
  std::string MemoryText(const std::u16string& variant, AStrView path) {
    ClassRMT& a = Analyser(variant);
    const ValueTreeRow* row = GetModule(a, u"Catalog", path);
    if (row == nullptr) return "<none>";
    return AStrToUtf8(WordsToString(a, static_cast<const Array*>(row->GetVByName(u"TextWords"))));
  }
  static bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
  }
};

TEST_F(SacFunctionPage, ContentShowsTheColouredTextWithLinksAndTheModuleLineAsWritten) {
  Function(u"Administrator", kCostOf);
  EXPECT_EQ(Text(), "SAC - VS1 - Catalog - Projects - Functions - CostOf") << Dump();
  EXPECT_EQ(Value("title"), "CostOf");
  EXPECT_TRUE(HasLink("Call scheme -> q=SAC.VS1.Catalog.Projects.Functions.CostOf&view=CallScheme")) << Dump();
  EXPECT_TRUE(HasLink("Compare with others -> "
                      "q=SAC.VS1.Catalog.Projects.Functions.CostOf&view=CompareWithOthersOfSameType"))
      << Dump();
  EXPECT_TRUE(HasLink("Catalog.Projects -> q=SAC.VS1.Catalog.Projects")) << Dump();
  // No search: no link to the module's search, and a catalog function has no call search.
  EXPECT_FALSE(AnswerMentions("Search for calls")) << Dump();
  EXPECT_EQ(Links().size(), 3u) << Dump();

  // The line holding "<" and "&" reads as written: only the colouring is markup.
  const std::string coloured = TabText(u"TextFunction");
  ASSERT_TRUE(coloured.rfind("<br>", 0) == 0) << coloured;
  EXPECT_TRUE(Has(coloured, "R&amp;D &lt;draft&gt;")) << coloured;
  EXPECT_TRUE(Has(coloured, "&lt;")) << coloured;
  EXPECT_FALSE(Has(coloured, "<draft>")) << coloured;
  EXPECT_FALSE(Has(coloured, "R&D")) << coloured;
  EXPECT_TRUE(AnswerMentions("TextFunction")) << Dump();
  EXPECT_TRUE(AnswerMentions("p:findstr")) << Dump();

  // A call of another function of the module links to that function's page.
  NewTab();
  Function(u"Administrator", kBeforeWrite);
  EXPECT_TRUE(Has(TabText(u"TextFunction"),
                  "<a[--SAC.VS1.Catalog.Projects.Functions.CostOf--]>CostOf</a>"))
      << TabText(u"TextFunction");
}

TEST_F(SacFunctionPage, EachPageShowsItsTable) {
  // The variables of the function; listing them leaves the error table as the checks left it.
  const auto errorRows = [this] {
    std::string out;
    const ValueTreeRow* table = Analyser().TableCheckModules;
    for (int64_t i = 0; i < table->RowCount(); ++i) {
      const ValueTreeRow* row = (*table->rows)[static_cast<size_t>(i)];
      for (const char16_t* column : {u"Type", u"Name", u"Location", u"Variable", u"Error"}) {
        out += AStrToUtf8(row->GetSByName(column)) + "|";
      }
      out += "\n";
    }
    return out;
  };
  Function(u"Administrator", kBeforeWrite);
  const std::string before = errorRows();
  NewTab();
  Function(u"Administrator", kBeforeWrite, {{u"page", u"VarsFunction"}});
  EXPECT_TRUE(AnswerMentions(">Budget</a>")) << Dump();
  EXPECT_EQ(errorRows(), before);
  const struct {
    const char16_t* page;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  } cases[] = {
      {u"Content", {"TextFunction"}, {"ContentFileToEdit", "TableCheckModules"}},
      {u"VarsFunction",
       {"TextFunction", "Occurrences",
        "href=\"rb-form.php?q=SAC.VS1.Catalog.Projects.Functions.BeforeWrite&findstr=Unused\">Unused</a>"},
       {"ContentFileToEdit"}},
      {u"Validation", {"TextFunction", "TableCheckModules", "Unused"}, {"ContentFileToEdit"}},
      {u"Design", {"ContentFileToEdit", "TableCheckModules"}, {"TextFunction"}},
      // A page the function page does not have: the first page.
      {u"Nowhere", {"TextFunction"}, {"ContentFileToEdit", "Occurrences"}},
  };
  for (const auto& c : cases) {
    NewTab();
    Function(u"Administrator", kBeforeWrite, {{u"page", c.page}});
    for (const auto& text : c.present) EXPECT_TRUE(AnswerMentions(text)) << AStrToUtf8(c.page) << " " << text << "\n" << Dump();
    for (const auto& text : c.absent) EXPECT_FALSE(AnswerMentions(text)) << AStrToUtf8(c.page) << " " << text << "\n" << Dump();
  }
  // The check errors of the function are counted in the title of the page.
  const ValueTreeRow* errors = Analyser().TableCheckModules;
  int64_t own = 0;
  for (int64_t i = 0; i < errors->RowCount(); ++i) {
    const ValueTreeRow* row = (*errors->rows)[static_cast<size_t>(i)];
    if (row->GetSByName(u"Name") == u"Projects" && row->GetSByName(u"Location") == u"Functions.BeforeWrite") ++own;
  }
  ASSERT_GT(own, 0);
  EXPECT_TRUE(AnswerMentions("Check (errors " + std::to_string(own) + ")")) << Dump();
}

TEST_F(SacFunctionPage, SearchTextMarksTheTextAndLinksTheModuleSearch) {
  Function(u"Administrator", kCostOf, {{u"p:findstr", u"Rate"}});
  EXPECT_EQ(Value("title"), "CostOf (search Rate)") << Dump();
  EXPECT_TRUE(HasLink("Module -> q=SAC.VS1.Catalog.Projects&page=Functions&findstr=Rate")) << Dump();
  EXPECT_TRUE(Has(TabText(u"TextFunction"), "<cd1cy>Rate</span>")) << TabText(u"TextFunction");
}

TEST_F(SacFunctionPage, FormFunctionOfEightParts) {
  Function(u"Administrator", u"SAC.VS1.Catalog.Projects.Forms.ItemForm.Functions.OnOpen",
           {{u"p:findstr", u"ShowTotal"}});
  EXPECT_EQ(Text(), "SAC - VS1 - Catalog - Projects - Forms - ItemForm - Functions - OnOpen") << Dump();
  EXPECT_EQ(Value("title"), "OnOpen (search ShowTotal)");
  EXPECT_TRUE(HasLink("Catalog.Projects -> q=SAC.VS1.Catalog.Projects")) << Dump();
  EXPECT_TRUE(HasLink("Module -> q=SAC.VS1.Catalog.Projects.Forms.ItemForm&page=Functions&findstr=ShowTotal"))
      << Dump();
  // Calls of the form's other functions link to their own eight-part pages.
  EXPECT_TRUE(Has(TabText(u"TextFunction"),
                  "<a[--SAC.VS1.Catalog.Projects.Forms.ItemForm.Functions.ShowTotal--]>"))
      << TabText(u"TextFunction");
}

TEST_F(SacFunctionPage, SearchForCallsOfACommonModuleFunction) {
  const struct {
    const char16_t* q;
    bool global;
    const char* link;
  } cases[] = {
      // The five-part path the object page reads as six parts.
      {u"SAC.VS1.CommonModule.SalesServer.PriceOf", false, "q=SAC.VS1&findstr=SalesServer.PriceOf"},
      {u"SAC.VS1.CommonModule.SalesServer.Functions.PriceOf", false, "q=SAC.VS1&findstr=SalesServer.PriceOf"},
      // Not exported: the name alone.
      {u"SAC.VS1.CommonModule.SalesServer.Total", false, "q=SAC.VS1&findstr=Total"},
      // A global module's functions are called by their names.
      {u"SAC.VS1.CommonModule.SalesServer.PriceOf", true, "q=SAC.VS1&findstr=PriceOf"},
  };
  for (const auto& c : cases) {
    NewTab();
    Answer(As(u"Administrator", {{u"q", u"SAC.VS1"}}));
    ValueTreeRow* module = GetModule(Analyser(), u"CommonModule", u"SalesServer");
    ASSERT_NE(module, nullptr);
    module->SetPropertyNumber(u"Global", c.global ? 1 : 0);
    Function(u"Administrator", c.q);
    EXPECT_TRUE(HasLink(std::string("Search for calls -> ") + c.link)) << AStrToUtf8(c.q) << "\n" << Dump();
  }
}

TEST_F(SacFunctionPage, SavedTextLivesInMemoryUntilTheRereadBringsBackTheFile) {
  // Without checks the saved text stays in memory; the file keeps its own.
  WriteVariant("VS2", false);
  const std::u16string q = u"SAC.VS2.Catalog.Projects.Functions.CostOf";
  Function(u"Administrator", kCostOf);
  const std::string original = MemoryText(u"VS1", u"Projects.Functions.CostOf");
  ASSERT_TRUE(Has(original, "Return Cost;")) << original;
  NewTab();
  Function(u"Administrator", q, {{u"page", u"Design"}});
  ASSERT_TRUE(Has(EditText(), "Return Cost;")) << EditText();
  EXPECT_FALSE(HasCommand("CheckFunction")) << Dump();
  const std::string edited = "Function CostOf(Hours) Export\r\n\tReturn Hours * 2;\r\nEndFunction\r\n";
  Function(u"Administrator", q, {{u"action", u"SaveContent"}, {u"p:ContentFileToEdit", Utf8ToAStr(edited)}});
  EXPECT_TRUE(Has(MemoryText(u"VS2", u"Projects.Functions.CostOf"), "Return Hours * 2;"))
      << MemoryText(u"VS2", u"Projects.Functions.CostOf");
  EXPECT_TRUE(Has(EditText(), "Return Hours * 2;")) << EditText();
  // The other variant's analyser is untouched.
  EXPECT_EQ(MemoryText(u"VS1", u"Projects.Functions.CostOf"), original);

  // With a check on, the administrator's save rereads the object: the file's text is back and
  // the editor opens with the errors found under it.
  NewTab();
  Function(u"Administrator", kBeforeWrite, {{u"page", u"Design"}});
  ASSERT_TRUE(HasCommand("CheckFunction")) << Dump();
  Function(u"Administrator", kBeforeWrite,
           {{u"action", u"SaveContent"},
            {u"p:ContentFileToEdit", u"Procedure BeforeWrite(Cancel)\r\n\tCancel = True;\r\nEndProcedure\r\n"}});
  EXPECT_EQ(context().CurrentPage, u"Design");
  EXPECT_TRUE(Has(EditText(), "Unused = 0;")) << EditText();
  EXPECT_FALSE(Has(EditText(), "Cancel = True;")) << EditText();
  EXPECT_TRUE(Has(MemoryText(u"VS1", u"Projects.Functions.BeforeWrite"), "Unused = 0;"));
  EXPECT_TRUE(AnswerMentions("TableCheckModules")) << Dump();
  EXPECT_TRUE(AnswerMentions("Check (errors ")) << Dump();

  // "CancelContent" returns to the coloured text.
  Function(u"Administrator", kBeforeWrite, {{u"action", u"CancelContent"}});
  EXPECT_EQ(context().CurrentPage, u"Content");
  EXPECT_TRUE(AnswerMentions("TextFunction")) << Dump();
}

TEST_F(SacFunctionPage, ReadOnlyLoginAndNonAdministratorChangeNothing) {
  Function(u"Administrator", kBeforeWrite);
  ClassRMT& a = Analyser();
  const std::string text = MemoryText(u"VS1", u"Projects.Functions.BeforeWrite");

  // A read-only login has no editor, and its save stores nothing.
  NewTab();
  Function(u"Rita", kBeforeWrite, {{u"page", u"Design"}});
  EXPECT_FALSE(AnswerMentions("ContentFileToEdit")) << Dump();
  EXPECT_FALSE(HasCommand("CheckFunction")) << Dump();
  Function(u"Rita", kBeforeWrite,
           {{u"action", u"SaveContent"}, {u"p:ContentFileToEdit", u"Procedure BeforeWrite()\r\nEndProcedure\r\n"}});
  EXPECT_EQ(MemoryText(u"VS1", u"Projects.Functions.BeforeWrite"), text);

  // A marker row of the object: a check of the object would remove it.
  ValueTreeRow* marker = a.TableCheckModules->AddRow(-1);
  marker->kind = KindValueTableRow;
  marker->SetSByName(u"Type", u"Catalog");
  marker->SetSByName(u"Name", u"Projects");
  marker->SetSByName(u"Location", u"Functions.BeforeWrite");
  marker->SetSByName(u"Error", u"Marker");
  const int64_t rows = a.TableCheckModules->RowCount();
  for (const char16_t* login : {u"Bob", u"Rita"}) {
    NewTab();
    Function(login, kBeforeWrite, {{u"action", u"CheckFunction"}, {u"page", u"Validation"}});
    EXPECT_FALSE(HasCommand("CheckFunction")) << AStrToUtf8(login) << Dump();
    EXPECT_EQ(a.TableCheckModules->RowCount(), rows) << AStrToUtf8(login);
    EXPECT_TRUE(AnswerMentions("Marker")) << AStrToUtf8(login) << Dump();
  }
  // The administrator's check rereads the object and checks it again.
  NewTab();
  Function(u"Administrator", kBeforeWrite, {{u"action", u"CheckFunction"}, {u"page", u"Validation"}});
  EXPECT_FALSE(AnswerMentions("Marker")) << Dump();
  EXPECT_TRUE(AnswerMentions("Unused")) << Dump();
}

TEST_F(SacFunctionPage, MissingFunctionsGiveTheAnswerTextAlone) {
  const struct {
    const char16_t* q;
    const char* text;
  } cases[] = {
      {u"SAC.VS1.Catalog.Projects.Functions.Nothing", "SAC - VS1 - Catalog - Projects - Functions - Nothing"},
      {u"SAC.VS1.Catalog.Nobody.Functions.CostOf", "SAC - VS1 - Catalog - Nobody - Functions - CostOf"},
      {u"SAC.VS1.Nokind.Projects.Functions.CostOf", "SAC - VS1 - Nokind - Projects - Functions - CostOf"},
      {u"SAC.VS1.Catalog.Projects.Functions", "SAC - VS1 - Catalog - Projects - Functions"},
      // A form or a template is no function.
      {u"SAC.VS1.Catalog.Projects.Templates.Letter", "SAC - VS1 - Catalog - Projects - Templates - Letter"},
      {u"SAC.VS1.Catalog.Projects.Forms.ItemForm.Functions.Nothing",
       "SAC - VS1 - Catalog - Projects - Forms - ItemForm - Functions - Nothing"},
  };
  for (const auto& c : cases) {
    NewTab();
    Function(u"Administrator", c.q, {{u"action", u"SaveContent"}, {u"p:ContentFileToEdit", u"x"}});
    EXPECT_EQ(Text(), c.text) << Dump();
    EXPECT_TRUE(Links().empty()) << Dump();
    EXPECT_FALSE(AnswerMentions("TextFunction")) << Dump();
  }

  // A function that exists only in memory is gone after the reread of the check.
  Function(u"Administrator", kCostOf);
  ValueTreeRow* group = GetModule(Analyser(), u"Catalog", u"Projects.Functions");
  ASSERT_NE(group, nullptr);
  ValueTreeRow* ghost = group->AddRow(-1);
  ghost->SetSByName(u"Type", u"Function");
  ghost->SetSByName(u"Name", u"Ghost");
  ghost->SetSByName(u"Presentation", u"Ghost");
  ReplaceTextWords(Analyser(), ghost, u"Function Ghost()\r\nEndFunction\r\n");
  NewTab();
  Function(u"Administrator", u"SAC.VS1.Catalog.Projects.Functions.Ghost", {{u"action", u"CheckFunction"}});
  EXPECT_EQ(Text(), "SAC - VS1 - Catalog - Projects - Functions - Ghost") << Dump();
  EXPECT_FALSE(AnswerMentions("TextFunction")) << Dump();
  EXPECT_EQ(GetModule(Analyser(), u"Catalog", u"Projects.Functions.Ghost"), nullptr);
}

TEST_F(SacFunctionPage, EditTextPostedIntoAFreshTabIsReadAsPosted) {
  // A tab that never showed the editor: the posted text is the text, never a position of a
  // text another session keeps.
  WriteVariant("VS2", false);
  ValueList* store = context().LongTextStore;
  store->Add(u"Procedure Secret()\r\nEndProcedure\r\n", u"999");
  const AStr position = IntToAStr(store->Count() - 1);
  Function(u"Administrator", u"SAC.VS2.Catalog.Projects.Functions.CostOf",
           {{u"action", u"SaveContent"}, {u"p:ContentFileToEdit", position}});
  const std::string text = MemoryText(u"VS2", u"Projects.Functions.CostOf");
  EXPECT_FALSE(Has(text, "Secret")) << text;
  EXPECT_EQ(text, AStrToUtf8(position) + "\r\n");
}

TEST_F(SacFunctionPage, FunctionTableWithAndWithoutFunctionsOnly) {
  Function(u"Administrator", kCostOf);
  ClassRMT& a = Analyser();
  ValueTreeRow* object = GetModule(a, u"Catalog", u"Projects");
  ValueTreeRow* group = GetModule(a, u"Catalog", u"Projects.Functions");
  ASSERT_NE(group, nullptr);
  ValueTreeRow* region = group->AddRow(1);
  region->SetSByName(u"Type", u"Region");
  region->SetSByName(u"Name", u"Costs");
  group->AddRow(-1)->SetSByName(u"Type", u"EndModule");

  auto table = [&](AStrView page, bool functionsOnly) {
    context().CurrentPage = page;
    ValueTable* t = module_->FunctionListTable(object, u"SAC.VS1.Catalog.Projects", functionsOnly);
    std::string out;
    for (int64_t i = 0; i < t->RowCount(); ++i) {
      const ValueTreeRow* row = (*t->rows)[static_cast<size_t>(i)];
      out += AStrToUtf8(row->GetSByName(u"Name")) + "|" +
             AStrToUtf8(ReplaceAll(row->GetSByName(u"ParametersFunction"), u"\n", u",")) + "|" +
             AStrToUtf8(row->GetSByName(u"Export")) + "|" + AStrToUtf8(row->GetSByName(u"LineNumber")) + "\n";
    }
    DeleteObject1C(t);
    return out;
  };
  EXPECT_EQ(table(u"Functions", true),
            "<a[SAC.VS1.Catalog.Projects.Functions.CostOf]>CostOf</a>| Hours, Rate = 1|1|1\n"
            "<a[SAC.VS1.Catalog.Projects.Functions.BeforeWrite]>BeforeWrite</a>|Cancel,||7\n");
  EXPECT_EQ(table(u"Functions", false),
            "<a[SAC.VS1.Catalog.Projects.Functions.CostOf]>CostOf</a>| Hours, Rate = 1|1|1\n"
            "#Region Costs|||\n"
            "<a[SAC.VS1.Catalog.Projects.Functions.BeforeWrite]>BeforeWrite</a>|Cancel,||7\n"
            "#EndModule|||\n");
  // A page naming no module group: a table without rows.
  EXPECT_EQ(table(u"Manager", false), "");
}

}  // namespace
