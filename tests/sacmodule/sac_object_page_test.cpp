// The object page answering questions in process over the fixture dump: which page a path of
// four to eight parts reaches, the reference search patterns by kind, the catalog's pages with
// their tables, titles by kind, data texts shown as written, and the actions that may change the
// analyser (only an administrator's check) or must not (saving content, comparing). The dump's
// files are compared with a checksum after every question.
#include <gtest/gtest.h>

#include "analyser/analyser_init.h"
#include "analyser/class_rmt.h"
#include "checks/analyser_run.h"
#include "analyser/module_access.h"
#include "runtime/objects.h"
#include "runtime/unique_strings.h"
#include "sac_object_support.h"
#include "sacmodule/sac_module.h"
#include "sacmodule/sac_reference_patterns.h"
#include "web/markup_escape.h"
#include "web/session_tab_store.h"
#include "words/word_texts.h"

using namespace kovra;
using namespace kovra::testing;

namespace {

class SacObjectPage : public SacObjectTest {
 protected:
  ClassRMT& Analyser() { return *registry_.GetVariantAnalyser(u"VS1", u""); }
};

TEST_F(SacObjectPage, PathsReachThePageTheyAddress) {
  const struct {
    const char16_t* q;
    const char* text;   // the answer text
    bool objectPage;    // the object's own page was built (it offers the reference search)
    bool routed = false;  // answered by the function or template page
  } cases[] = {
      // Five parts of a common module address its function; of any other kind, the object.
      {u"SAC.VS1.CommonModule.GlobalTools.Greeting", "SAC - VS1 - CommonModule - GlobalTools - Functions - Greeting", false, true},
      {u"SAC.VS1.Catalog.Employees.ShortName", "SAC - VS1 - Catalog - Employees - ShortName", true},
      // Six parts: a function of the object or manager module, or a template.
      {u"SAC.VS1.Catalog.Employees.Functions.ShortName", "SAC - VS1 - Catalog - Employees - Functions - ShortName", false, true},
      {u"SAC.VS1.Catalog.Goods.Manager.ChoiceDataGetProcessing", "SAC - VS1 - Catalog - Goods - Manager - ChoiceDataGetProcessing", false, true},
      {u"SAC.VS1.Catalog.Goods.Templates.Label", "SAC - VS1 - Catalog - Goods - Templates - Label (TextDocument)", false, true},
      // Six parts naming a form, command or subsystem: that item read as an object of its own.
      {u"SAC.VS1.Catalog.Employees.Forms.ItemForm", "SAC - VS1 - Catalog - Employees - Forms - ItemForm", true},
      {u"SAC.VS1.Catalog.Goods.Commands.PrintLabel", "SAC - VS1 - Catalog - Goods - Commands - PrintLabel", true},
      {u"SAC.VS1.Subsystem.Sales.Subsystems.Retail", "SAC - VS1 - Subsystem - Sales - Subsystems - Retail", true},
      {u"SAC.VS1.Catalog.Employees.Files.Nothing", "SAC - VS1 - Catalog - Employees - Files - Nothing", false},
      // Seven parts: the object itself.
      {u"SAC.VS1.Catalog.Goods.Forms.ItemForm.Functions",
       "SAC - VS1 - Catalog - Goods - Forms - ItemForm - Functions", true},
      // Eight parts: a function of a form's or a command's module.
      {u"SAC.VS1.Catalog.Employees.Forms.ItemForm.Functions.OnOpen", "SAC - VS1 - Catalog - Employees - Forms - ItemForm - Functions - OnOpen", false, true},
      {u"SAC.VS1.Catalog.Goods.Commands.PrintLabel.Functions.CommandProcessing", "SAC - VS1 - Catalog - Goods - Commands - PrintLabel - Functions - CommandProcessing", false, true},
      // An object the dump does not hold: the path alone.
      {u"SAC.VS1.Catalog.Missing", "SAC - VS1 - Catalog - Missing", false},
      {u"SAC.VS1.Nowhere.Employees", "SAC - VS1 - Nowhere - Employees", false},
  };
  for (const auto& c : cases) {
    Ask(u"Administrator", {{u"q", c.q}});
    const std::string q = AStrToUtf8(c.q);
    EXPECT_EQ(Text(), c.text) << q << "\n" << Dump();
    EXPECT_EQ(LinkRef("Search for object references") != "<absent>", c.objectPage) << q << "\n" << Dump();
    if (!c.objectPage && !c.routed) {
      EXPECT_EQ(Value("g:0:t"), "<absent>") << "a missing object builds no form: " << q;
    }
  }
}

TEST_F(SacObjectPage, ItemsReadAsObjectsTitleTheirModulePage) {
  const struct {
    const char16_t* q;
    const char* title;
  } cases[] = {
      {u"SAC.VS1.Catalog.Employees", "Module object (6)"},
      {u"SAC.VS1.Catalog.Employees.Forms.ItemForm", "Module form (1)"},
      {u"SAC.VS1.Catalog.Goods.Commands.PrintLabel", "Module command (1)"},
      {u"SAC.VS1.CommonModule.ClientTools", "Module object (2)"},
  };
  for (const auto& c : cases) {
    Ask(u"Administrator", {{u"q", c.q}});
    EXPECT_EQ(PageTitleOf("Functions"), c.title) << AStrToUtf8(c.q) << "\n" << Dump();
  }
  // The manager module has a page of its own.
  Ask(u"Administrator", {{u"q", u"SAC.VS1.Catalog.Goods"}});
  EXPECT_EQ(PageTitleOf("Manager"), "Module manager (1)") << Dump();
}

TEST(SacReferencePatterns, PatternByKind) {
  TSearchByFilesConfigurationsModule module;
  const ReferencePatternSets sets{module.PatternTrimKinds, module.ModuleKinds, module.ServiceKinds};
  const struct {
    const char16_t* kind;
    const char16_t* name;
    const char* pattern;
  } cases[] = {
      {u"Constant", u"Rate", "Constan*.Rate"},
      {u"Enum", u"Units", "Enu*.Units"},
      {u"Catalog", u"Goods", "Catalog*.Goods"},
      {u"Document", u"Sale", "Document*.Sale"},
      {u"CommonModule", u"Common", "Common"},
      {u"SettingsStorage", u"Store", "Store"},
      {u"ChartOfAccounts", u"Main", "Chart*OfAccounts.Main"},
      {u"InformationRegister", u"Prices", "Information*Register.Prices"},
      {u"EventSubscription", u"OnWrite", "EventSubscriptions.OnWrite"},
      {u"CommonPicture", u"Logo", "Comm*Pictur*.Logo"},
      {u"BusinessProcess", u"Approval", "BusinessProcess*.Approval"},
      {u"HTTPService", u"Api", "HTTPService*.Api"},
      // Words after the third are left out.
      {u"ChartOfCalculationTypes", u"Pay", "Chart*Of.Pay"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AStrToUtf8(ReferenceSearchPattern(c.kind, c.name, sets)), c.pattern) << AStrToUtf8(c.kind);
  }
}

TEST_F(SacObjectPage, CatalogShowsEachOfItsPages) {
  Ask(u"Administrator", {{u"q", u"SAC.VS1.Catalog.Employees"}});
  EXPECT_EQ(Text(), "SAC - VS1 - Catalog - Employees");
  EXPECT_EQ(Value("title"), "Employees");
  EXPECT_EQ(PageNames(), "Functions|Properties|Attributs|Skills|Forms|Templates|Validation|") << Dump();
  EXPECT_EQ(PageTitleOf("Attributs"), "Attributes (9)");
  EXPECT_EQ(PageTitleOf("Skills"), "Skills (2)");
  EXPECT_EQ(PageTitleOf("Forms"), "Forms (1)");
  EXPECT_EQ(PageTitleOf("Validation"), "Check (errors 2)");
  EXPECT_EQ(LinkRef("Search for object references"), "q=SAC.VS1&findstr=Catalog*.Employees");

  // Without a page the module opens, with its view links and the module download.
  EXPECT_EQ(CurrentPageShown(), "Functions");
  const std::string views = ValuesUnder("g:0:0:0:");
  for (const char* view : {"CallScheme\">Call scheme", "ModuleDirectives\">Directives",
                           "ModuleCompletely\">Module completely", "ModuleEditor\">Design"}) {
    EXPECT_NE(views.find("q=SAC.VS1.Catalog.Employees&page=Functions&view=" + std::string(view)),
              std::string::npos)
        << view << "\n" << Dump();
  }
  EXPECT_EQ(LinkRef("Download module"), "q=SAC.VS1.Catalog.Employees&view=LoadModule");

  // A read-only user gets no designer link.
  Ask(u"Rita", {{u"q", u"SAC.VS1.Catalog.Employees"}, {u"page", u"Functions"}});
  EXPECT_EQ(ValuesUnder("g:0:0:0:").find("ModuleEditor"), std::string::npos) << Dump();

  // The attributes without the attribute-kind column; a reference type links to its object.
  Ask(u"Administrator", {{u"q", u"SAC.VS1.Catalog.Employees"}, {u"page", u"Attributs"}});
  EXPECT_EQ(CurrentPageShown(), "Attributs");
  EXPECT_EQ(Value("g:0:0:0:n"), "Attributs") << Dump();
  EXPECT_FALSE(AnswerMentions("sort=AttributeType")) << Dump();
  EXPECT_TRUE(AnswerMentions("sort=Type")) << Dump();
  EXPECT_TRUE(AnswerMentions("href=\"rb-form.php?q=SAC.VS1.Catalog.Suppliers\">Catalog.Suppliers</a>")) << Dump();
  EXPECT_TRUE(AnswerMentions("HireDate")) << Dump();

  // A tabular section's attributes.
  Ask(u"Administrator", {{u"q", u"SAC.VS1.Catalog.Employees"}, {u"page", u"Skills"}});
  EXPECT_EQ(Value("g:0:0:0:n"), "Skills") << Dump();
  EXPECT_EQ(Value("g:0:0:0:1:1"), "Skill") << Dump();
  EXPECT_EQ(Value("g:0:0:0:2:1"), "Level") << Dump();

  // The forms as links to each form, with the totals of functions and rows.
  Ask(u"Administrator", {{u"q", u"SAC.VS1.Catalog.Employees"}, {u"page", u"Forms"}});
  EXPECT_EQ(Value("g:0:0:0:n"), "Forms") << Dump();
  EXPECT_EQ(Value("g:0:0:0:1:0"),
            "<a target=\"_blank\" href=\"rb-form.php?q=SAC.VS1.Catalog.Employees.Forms.ItemForm\">ItemForm</a>")
      << Dump();
  EXPECT_TRUE(AnswerMentions("sort=CountFunctions\">Functions</a> (1)")) << Dump();
  EXPECT_TRUE(AnswerMentions("sort=LineCount\">Rows</a> (4)")) << Dump();
  EXPECT_TRUE(AnswerMentions("OnOpen")) << Dump();

  // The errors found in the object, linked to their functions.
  Ask(u"Administrator", {{u"q", u"SAC.VS1.Catalog.Employees"}, {u"page", u"Validation"}});
  EXPECT_EQ(Value("g:0:0:0:n"), "Validation") << Dump();
  EXPECT_FALSE(AnswerMentions("sort=CountErrors")) << Dump();
  EXPECT_TRUE(AnswerMentions("href=\"rb-form.php?q=SAC.VS1.Catalog.Employees.Functions.Initials&findstr=Separator&page=Metadata\"")) << Dump();
  EXPECT_EQ(Commands(), "Update|CheckModule|") << Dump();

  // The properties page shows the property table, a page of no rows no table; an unknown page
  // opens the first.
  for (const char16_t* page : {u"Properties", u"Templates"}) {
    Ask(u"Administrator", {{u"q", u"SAC.VS1.Catalog.Employees"}, {u"page", page}});
    EXPECT_EQ(CurrentPageShown(), AStrToUtf8(page));
    EXPECT_EQ(Value("g:0:0:0:t"), AStr(page) == u"Properties" ? "t" : "<absent>") << Dump();
  }
  Ask(u"Administrator", {{u"q", u"SAC.VS1.Catalog.Employees"}, {u"page", u"Nowhere"}});
  EXPECT_EQ(CurrentPageShown(), "Functions") << Dump();
}

TEST_F(SacObjectPage, AttributesPageTitledByKind) {
  const struct {
    const char16_t* q;
    const char* pages;
    const char* title;
  } cases[] = {
      {u"SAC.VS1.Catalog.Suppliers", "Properties|Attributs|Forms|Templates|Validation|", "Attributes (6)"},
      {u"SAC.VS1.Enum.Units", "Properties|Attributs|Validation|", "Values (2)"},
      {u"SAC.VS1.InformationRegister.Prices", "Properties|Attributs|Forms|Templates|Validation|", "Attributs (4)"},
      // A common module shows no attributes.
      {u"SAC.VS1.CommonModule.GlobalTools", "Functions|Properties|Validation|", "<no page>"},
  };
  for (const auto& c : cases) {
    Ask(u"Administrator", {{u"q", c.q}});
    EXPECT_EQ(PageNames(), c.pages) << AStrToUtf8(c.q) << "\n" << Dump();
    EXPECT_EQ(PageTitleOf("Attributs"), c.title) << AStrToUtf8(c.q);
  }
  // The attribute kind and the type columns are left out by kind.
  const struct {
    const char16_t* q;
    bool attributeType;
    bool type;
  } columns[] = {
      {u"SAC.VS1.Catalog.Suppliers", false, true},
      {u"SAC.VS1.Enum.Units", false, false},
      {u"SAC.VS1.InformationRegister.Prices", true, true},
  };
  for (const auto& c : columns) {
    Ask(u"Administrator", {{u"q", c.q}, {u"page", u"Attributs"}});
    EXPECT_EQ(AnswerMentions("sort=AttributeType\""), c.attributeType) << AStrToUtf8(c.q) << "\n" << Dump();
    EXPECT_EQ(AnswerMentions("sort=Type\""), c.type) << AStrToUtf8(c.q) << "\n" << Dump();
  }
  // An object without modules opens on its properties.
  Ask(u"Administrator", {{u"q", u"SAC.VS1.Catalog.Suppliers"}});
  EXPECT_EQ(CurrentPageShown(), "Properties");
}

TEST_F(SacObjectPage, DataTextsShowAsWrittenAndTheSearchIsMarkedInThem) {
  Ask(u"Bob", {{u"q", u"SAC.VS1.Catalog.Employees"}, {u"page", u"Attributs"}});
  EXPECT_TRUE(AnswerMentions("&lt;b&gt;surname&lt;/b&gt; &amp; name")) << Dump();
  EXPECT_FALSE(AnswerMentions("<b>surname")) << Dump();

  // The search text is marked where it stands in the shown text, itself shown as written.
  const std::u16string tab = Utf8ToAStr(Value("idps"));
  for (const char16_t* search : {u"<b>", u"&"}) {
    Ask(u"Bob", {{u"q", u"SAC.VS1.Catalog.Employees"}, {u"idps", tab}, {u"page", u"Attributs"}, {u"p:findstr", search}});
    const std::string marked = "<span class=\"cd1cy\">" + AStrToUtf8(EscapeMarkupText(search)) + "</span>";
    EXPECT_TRUE(AnswerMentions(marked)) << AStrToUtf8(search) << "\n" << Dump();
    EXPECT_FALSE(AnswerMentions("<span class=\"cd1cy\"><b>")) << Dump();
  }
  // Cells of several lines are marked line by line and keep their lines.
  Ask(u"Bob", {{u"q", u"SAC.VS1.Catalog.Employees"}, {u"idps", tab}, {u"page", u"Attributs"}, {u"p:findstr", u"String"}});
  EXPECT_EQ(Value("g:0:0:0:7:1"), "<span class=\"cd1cy\">String</span>.150") << Dump();
  EXPECT_FALSE(AnswerMentions("Array")) << Dump();
  // A search text inside link targets alone leaves the link whole.
  Ask(u"Bob", {{u"q", u"SAC.VS1.Catalog.Employees"}, {u"idps", tab}, {u"page", u"Forms"}, {u"p:findstr", u"Employees"}});
  EXPECT_TRUE(AnswerMentions("href=\"rb-form.php?q=SAC.VS1.Catalog.Employees.Forms.ItemForm\">ItemForm</a>")) << Dump();
}

TEST_F(SacObjectPage, OnlyAnAdministratorChecksTheObjectAgain) {
  Ask(u"Administrator", {{u"q", u"SAC.VS1.Catalog.Employees"}});
  ClassRMT& analyser = Analyser();
  // A row the checks never report tells whether the object's errors were checked again.
  auto addMarker = [&analyser] {
    ValueTreeRow* marker = AppendTableRow(analyser.TableCheckModules);
    marker->SetSByName(u"Type", u"Catalog");
    marker->SetSByName(u"Name", u"Employees");
    marker->SetSByName(u"Error", u"Marker");
  };
  auto hasMarker = [&analyser] {
    return analyser.TableCheckModules->FindRowByS(u"Marker", StrToType64(u"Error")) != nullptr;
  };
  addMarker();
  for (const char16_t* login : {u"Bob", u"Rita"}) {
    Ask(login, {{u"q", u"SAC.VS1.Catalog.Employees"}, {u"action", u"CheckModule"}});
    EXPECT_TRUE(hasMarker()) << AStrToUtf8(login);
    EXPECT_EQ(CurrentPageShown(), "Functions") << AStrToUtf8(login);
    EXPECT_EQ(Commands().find("CheckModule"), std::string::npos) << AStrToUtf8(login);
  }
  // Nor does a user who is no administrator get the command on the check page.
  Ask(u"Bob", {{u"q", u"SAC.VS1.Catalog.Employees"}, {u"page", u"Validation"}});
  EXPECT_EQ(Commands().find("CheckModule"), std::string::npos) << Dump();
  EXPECT_EQ(PageTitleOf("Validation"), "Check (errors 3)");

  analyser.AddMessage(u"Reread note", u"");
  Ask(u"Administrator", {{u"q", u"SAC.VS1.Catalog.Employees"}, {u"action", u"CheckModule"}});
  EXPECT_FALSE(hasMarker());
  EXPECT_EQ(CurrentPageShown(), "Validation");
  EXPECT_EQ(PageTitleOf("Validation"), "Check (errors 2)") << Dump();
  EXPECT_TRUE(AnswerMentions("Reread note")) << Dump();
  EXPECT_EQ(Text(), "SAC - VS1 - Catalog - Employees");
}

TEST_F(SacObjectPage, ContentActionsStoreNothing) {
  Ask(u"Administrator", {{u"q", u"SAC.VS1.Catalog.Employees"}});
  ValueTreeRow* function = GetModule(Analyser(), u"Catalog", u"Employees.Functions.ShortName");
  ASSERT_NE(function, nullptr);
  const AStr before = WordsToString(Analyser(), static_cast<const Array*>(function->GetV(names::TextWords)));

  for (const char16_t* login : {u"Administrator", u"Bob", u"Rita"}) {
    Ask(login, {{u"q", u"SAC.VS1.Catalog.Employees"},
                {u"action", u"SaveContent"},
                {u"p:ContentFileToEdit", u"Function ShortName() Export\r\n\tReturn 1;\r\nEndFunction"}});
    EXPECT_EQ(Text(), "SAC - VS1 - Catalog - Employees") << Dump();
    // "Content" names no page of an object: the first page opens.
    EXPECT_EQ(CurrentPageShown(), "Functions") << AStrToUtf8(login);
  }
  function = GetModule(Analyser(), u"Catalog", u"Employees.Functions.ShortName");
  ASSERT_NE(function, nullptr);
  EXPECT_EQ(WordsToString(Analyser(), static_cast<const Array*>(function->GetV(names::TextWords))), before);

  Ask(u"Administrator", {{u"q", u"SAC.VS1.Catalog.Employees"}, {u"action", u"CompareContent"}});
  EXPECT_EQ(Text(), "In development");
  EXPECT_EQ(Value("g:0:t"), "<absent>") << Dump();
}

TEST_F(SacObjectPage, CallSchemeViewsNeedAModuleOfThePage) {
  Ask(u"Bob", {{u"q", u"SAC.VS1.Catalog.Employees"}, {u"view", u"CallScheme"}});
  EXPECT_EQ(Text(), "SAC - VS1 - Catalog - Employees - Functions - Call scheme") << Dump();
  Ask(u"Bob", {{u"q", u"SAC.VS1.Catalog.Goods"}, {u"view", u"SchemeCallsWithCommonFunctions"}, {u"page", u"Manager"}});
  EXPECT_EQ(Text(), "SAC - VS1 - Catalog - Goods - Manager - Scheme calls with common functions") << Dump();
  // A page that names no child of the object: the view is dropped and the object's page is shown.
  Ask(u"Bob", {{u"q", u"SAC.VS1.Catalog.Employees"}, {u"view", u"CallScheme"}, {u"page", u"Attributs"}});
  EXPECT_EQ(Text(), "SAC - VS1 - Catalog - Employees") << Dump();
  EXPECT_EQ(CurrentPageShown(), "Attributs");
}

TEST_F(SacObjectPage, MainConfigurationLinksTheObjectsData) {
  ClassRMT& main = *registry_.GetMainAnalyser();
  main.CatalgModulesConfiguration = Utf8ToAStr(std::string(KOVRA_FIXTURES) + "/dump");
  InitAnalyser(main, false);
  RunAnalyser(main, false);
  ASSERT_GT(main.TableConfiguration->RowCount(), 0);

  Ask(u"Administrator", {{u"q", u"Cf.Catalog.Employees"}});
  EXPECT_EQ(Text(), "SAC - Cf - Catalog - Employees") << Dump();
  EXPECT_EQ(LinkRef("Data"), "q=Catalog.Employees");
  EXPECT_EQ(LinkRef("Search for object references"), "q=SAC.Cf&findstr=Catalog*.Employees");
  // The default page "Attributes" names no page of the object: the first one opens.
  EXPECT_EQ(CurrentPageShown(), "Functions");
  EXPECT_NE(ValuesUnder("g:0:0:0:").find("view=ModuleEditor"), std::string::npos) << Dump();
}

TEST_F(SacObjectPage, GlobalAndOtherCommonModules) {
  for (const char16_t* module : {u"GlobalTools", u"ClientTools"}) {
    const AStr q = u"SAC.VS1.CommonModule." + AStr(module);
    Ask(u"Bob", {{u"q", q}});
    // A common module is referred to by its name alone.
    EXPECT_EQ(LinkRef("Search for object references"), "q=SAC.VS1&findstr=" + AStrToUtf8(module)) << Dump();
    EXPECT_EQ(CurrentPageShown(), "Functions");
  }
  // Their functions answer as functions, by the short path as by the full one.
  for (const char16_t* q : {u"SAC.VS1.CommonModule.GlobalTools.Greeting", u"SAC.VS1.CommonModule.ClientTools.Notify",
                            u"SAC.VS1.CommonModule.ClientTools.Functions.Notify"}) {
    Ask(u"Bob", {{u"q", q}});
    const AStr module = AStr(q).substr(0, AStr(q).rfind(u'.')).substr(AStr(u"SAC.VS1.CommonModule.").size());
    const AStr name = AStr(q).substr(AStr(q).rfind(u'.') + 1);
    EXPECT_EQ(Text(), "SAC - VS1 - CommonModule - " +
                          AStrToUtf8(module.substr(0, module.find(u'.'))) + " - Functions - " + AStrToUtf8(name))
        << AStrToUtf8(q);
  }
}

}  // namespace
