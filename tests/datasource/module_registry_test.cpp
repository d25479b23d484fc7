// The module registry: the kinds and objects of the configuration tree, the questions of the
// pages, the variant analysers and error counts, the texts of words and modules, and the
// built-in module runner.
#include "datasource/module_registry.h"

#include <gtest/gtest.h>

#include "analyser/class_rmt.h"
#include "datasource/module_runner.h"
#include "runtime/unique_strings.h"
#include "script/service_tables.h"
#include "served_base_fixture.h"
#include "words/predefined_words.h"

using namespace kovra;
using kovra::testing::ServedBaseTest;

namespace {

// Gives each test its own registry, published through the global ModuleRegistry, so both the
// methods and the free functions work on the same configuration tree.
class Registry : public ::testing::Test {
 protected:
  void SetUp() override {
    // Free functions such as FindObjectRow take no registry argument and reach this one through
    // the global.
    ModuleRegistry = &registry_;
    registry_.ReloadModules();
  }
  // The registry is a member of the fixture and dies with it, so the global must not keep pointing
  // at it. RegistryAbsent below also relies on finding it null.
  void TearDown() override { ModuleRegistry = nullptr; }

  // A kind of n objects named Name1..Namen, counted as a reading counts them.
  ValueTable* AddKind(AStrView kind, AStrView collection, int n) {
    ValueTreeRow* row = registry_.GetKindRow(StrToType64(kind), collection);
    // The objects of a kind are a nested table held in the VT cell of the kind's row. The pointer
    // returned from here is that table itself, not a copy.
    auto* objects = static_cast<ValueTable*>(row->GetVByName(u"VT"));
    for (int i = 1; i <= n; ++i) {
      objects->AddRow()->SetSByName(u"Name", u"Name" + IntToAStr(i));
    }
    // Count is a separate cell that does not follow the nested table by itself. The lists of kinds
    // and their counts depend on it being set.
    row->SetLByName(u"Count", objects->RowCount());
    return objects;
  }
  // Turns the array into texts and frees it, so a call's result can be passed straight in and must
  // not be used afterwards.
  std::vector<AStr> Texts(Array* array) {
    std::vector<AStr> texts;
    for (int64_t i = 0; i < array->values.count; ++i) texts.push_back(Type64ToStr(array->values.items[i]));
    FreeArray(array);
    return texts;
  }

  TModuleRegistry registry_;
};

TEST_F(Registry, ModulesKindListsTheFourBuiltInModulesOnce) {
  // SetUp has already loaded the modules once. This second load must replace them, or the count
  // would be 8.
  registry_.ReloadModules();
  const ValueTable* modules = registry_.GetKindTable(u"Modules");
  ASSERT_EQ(modules->RowCount(), 4);
  EXPECT_EQ((*modules->rows)[0]->GetSByName(u"Name"), u"SettingLogins");
  EXPECT_EQ((*modules->rows)[2]->GetSByName(u"Name"), u"ConsoleRequest");
  EXPECT_EQ((*modules->rows)[3]->GetSByName(u"Presentation"), u"Search by files configurations");
  const ValueTreeRow* kind =
      registry_.GetMainAnalyser()->TableConfiguration->FindRowByName(names::Module);
  EXPECT_EQ(kind->GetLByName(u"Count"), 4);
  EXPECT_EQ(kind->GetSByName(u"NameMetadata"), u"Modules");
}

TEST_F(Registry, KindsWithObjects) {
  AddKind(u"Subsystem", u"Subsystems", 2);
  AddKind(u"Catalog", u"Catalogs", 1);
  // A kind without objects: it must be missing from both lists and from the properties below.
  AddKind(u"Enum", u"Enums", 0);
  AddKind(u"Document", u"Documents", 3);
  // With 0 the list leaves out Module and Subsystem; with 1 it names them too. Enum is absent from
  // both because its count is 0.
  EXPECT_EQ(Texts(GetKindsWithObjects(0)), (std::vector<AStr>{u"Catalog", u"Document"}));
  EXPECT_EQ(Texts(GetKindsWithObjects(1)),
            (std::vector<AStr>{u"Module", u"Subsystem", u"Catalog", u"Document"}));

  ValueTable* properties = NewValueTable(u"Property,Value");
  registry_.GetMainAnalyser()->SetPropertyText(registry_.GetMainAnalyser()->ConfigurationRow,
                                               u"Synonym", u"Trade management");
  FillConfigurationProperties(properties);
  std::vector<AStr> rows;
  for (int64_t i = 0; i < properties->RowCount(); ++i) {
    const ValueTreeRow* row = (*properties->rows)[static_cast<size_t>(i)];
    rows.push_back(row->GetSByName(u"Property") + u"=" + row->GetSByName(u"Value"));
  }
  // Five properties of the configuration come first and are listed even when empty. The kinds with
  // objects follow with their counts, in the same order as the list asked with 1; Module=4 stands
  // for the built-in modules.
  EXPECT_EQ(rows, (std::vector<AStr>{u"Name=", u"Synonym=Trade management", u"Comment=",
                                     u"Version=", u"Vendor=", u"Module=4", u"Subsystem=2",
                                     u"Catalog=1", u"Document=3"}));
  DeleteObject1C(properties);
  EXPECT_EQ(registry_.GetConfigurationSynonym(), u"Trade management");
}

// The three catalogs differ in where their presentation comes from: Name1 has only a name, Name2
// has a synonym, and Name3 has a presentation of its own.
TEST_F(Registry, ObjectsByCollectionAndTheirProperties) {
  ValueTable* catalogs = AddKind(u"Catalog", u"Catalogs", 3);
  ClassRMT& analyser = *registry_.GetMainAnalyser();
  ValueTreeRow* named = (*catalogs->rows)[0];
  ValueTreeRow* synonym = (*catalogs->rows)[1];
  ValueTreeRow* presented = (*catalogs->rows)[2];
  analyser.SetPropertyText(synonym, u"Synonym", u"Goods and services");
  presented->SetSByName(u"Presentation", u"Shown");
  synonym->SetPropertyNumber(u"Size", 42);
  synonym->SetPropertyWord(u"Word", wid::Function);

  // The same pointer comes back, so changes made through the returned table are changes to the
  // registry.
  EXPECT_EQ(registry_.GetKindTable(u"Catalogs"), catalogs);
  EXPECT_EQ(FindObjectRow(u"Catalogs", u"Name2"), synonym);
  EXPECT_EQ(FindObjectRow(u"Catalogs", u"Missing"), nullptr);
  // Presentation is never empty here: with no presentation of its own a row shows its synonym, and
  // with no synonym its name. Asking for Synonym has no such fallback and gives empty text.
  EXPECT_EQ(GetObjectPropertyText(named, u"Presentation"), u"Name1");
  EXPECT_EQ(GetObjectPropertyText(synonym, u"Presentation"), u"Goods and services");
  EXPECT_EQ(GetObjectPropertyText(presented, u"Presentation"), u"Shown");
  EXPECT_EQ(GetObjectPropertyText(synonym, u"Synonym"), u"Goods and services");
  EXPECT_EQ(GetObjectPropertyText(named, u"Synonym"), u"");
  EXPECT_EQ(GetObjectPropertyValue(synonym, u"Size"), 42);
  EXPECT_EQ(GetObjectPropertyValue(synonym, u"Word"), wid::Function);
  // A number property that was never set reads as 0, so it cannot be told from a stored 0.
  EXPECT_EQ(GetObjectPropertyValue(named, u"Size"), 0);

  // An unknown collection is made, empty; its objects are none.
  const int64_t kinds = analyser.TableConfiguration->RowCount();
  ValueTable* reports = registry_.GetKindTable(u"Reports");
  EXPECT_EQ(reports->RowCount(), 0);
  // Asking for a table is not a pure reading: it adds a row for the new kind. The object search
  // after it finds that row and adds no second one.
  EXPECT_EQ(analyser.TableConfiguration->RowCount(), kinds + 1);
  EXPECT_EQ(FindObjectRow(u"Reports", u"Sales"), nullptr);
  EXPECT_EQ(analyser.TableConfiguration->RowCount(), kinds + 1);

  // The dump folder of a kind.
  registry_.GetKindRow(StrToType64(u"Catalog"), u"Catalogs")->SetSByName(u"Catalogue", u"Catalogs");
  EXPECT_EQ(GetKindCatalogue(u"Catalog"), u"Catalogs");
  EXPECT_EQ(GetKindCatalogue(u"Nothing"), u"");
}

// Three rows named Sub, Other and Sub get one child each, so a search for Sub must match twice and
// step over the middle row.
TEST_F(Registry, RowsByNameAndTheirChildren) {
  ValueTable* table = NewValueTable(u"Name");
  for (const char16_t* name : {u"Sub", u"Other", u"Sub"}) {
    ValueTreeRow* row = table->AddRow();
    row->SetSByName(u"Name", name);
    row->AddRow()->SetSByName(u"Name", AStr(name) + u".child");
  }
  EXPECT_EQ(CountRowsWithName(table, u"Sub"), 2);
  EXPECT_EQ(CountRowsWithName(table, u"None"), 0);
  Array* children = ChildRowsOfName(table, u"Sub");
  ASSERT_EQ(children->values.count, 2);
  // The second child found belongs to the third row. The pointers are equal, so the array refers
  // to the table's rows and does not copy them.
  EXPECT_EQ(static_cast<ValueTreeRow*>(Type64ToObject(children->values.items[1])),
            (*(*table->rows)[2]->rows)[0]);
  // Freeing the array leaves the rows in place, because they belong to the table that is deleted
  // next.
  FreeArray(children);
  DeleteObject1C(table);
}

// Analysers are kept by name. The path counts only when the analyser is first made, so the second
// request for VS1 returns the same object with its old path.
TEST_F(Registry, VariantAnalysersAndErrorCounts) {
  ClassRMT* first = GetVariantAnalyser(u"VS1", u"/settings/VS1.ini");
  EXPECT_EQ(GetVariantAnalyser(u"VS1", u"/elsewhere.ini"), first);
  EXPECT_EQ(first->SettingsFilePath, u"/settings/VS1.ini");
  ClassRMT* second = GetVariantAnalyser(u"Films", u"/settings/Films.ini");
  EXPECT_NE(second, first);
  EXPECT_EQ(registry_.VariantCount(), 2);

  // The check table has to be prepared before rows can be added to it.
  registry_.GetMainAnalyser()->PrepareAnalyserTable(u"TableCheckModules", true);
  first->PrepareAnalyserTable(u"TableCheckModules", true);
  registry_.GetMainAnalyser()->TableCheckModules->AddRow();
  first->TableCheckModules->AddRow();
  first->TableCheckModules->AddRow();
  first->ErrorCount = 1;
  second->ErrorCount = 4;
  // With 0 the rows of the check tables are added up, one in the main analyser and two in VS1,
  // which makes 3. With 1 the ErrorCount fields are added up, 1 and 4, which makes 5.
  EXPECT_EQ(registry_.CountErrors(0), 3);
  EXPECT_EQ(registry_.CountErrors(1), 5);

  // The pointers first and second are dead after this and must not be used again.
  registry_.FreeVariantAnalysers();
  EXPECT_EQ(registry_.VariantCount(), 0);
  // The registry stays usable after its data was freed.
  EXPECT_NE(registry_.GetKindTable(u"Catalogs"), nullptr);
}

// A word id is either a text packed into the 64-bit word or the number of a predefined word. Zero
// and an unused number both give empty text.
TEST_F(Registry, TextsOfWordsAndModules) {
  EXPECT_EQ(WordIdToText(0), u"");
  EXPECT_EQ(WordIdToText(StrToType64(u"Catalog")), u"Catalog");
  EXPECT_EQ(WordIdToText(wid::Function), PredefinedWordText(wid::Function));
  EXPECT_EQ(WordIdToText(1000000), u"");  // no such word
  // The text comes coloured; module text never becomes markup of its own.
  EXPECT_EQ(ModuleTextToHtml(u"If a < b Then\r\nx = 1;"),
            u"<br><cd1cr>If</span> a <cd1cr>&lt;</span> b <cd1cr>Then</span>\r\nx <cd1cr>=</span> 1<cd1cr>;</span>");
  // The line puts a tag inside a string, a [-- mark beside it and another tag inside a comment.
  // None of the three may come out in its raw form.
  const AStr html = ModuleTextToHtml(u"s = \"<script>[--x--]\"; // <b>");
  EXPECT_EQ(html.find(u"<script>"), AStr::npos);
  EXPECT_EQ(html.find(u"<b>"), AStr::npos);
  EXPECT_EQ(html.find(u"[--"), AStr::npos);

  StringList example;
  registry_.GetDefaultParametersText(example);
  ASSERT_EQ(example.size(), 38u);
  EXPECT_EQ(example[0], u"//CatalgModulesConfiguration=. // can use a relative path or (\".\"=ProgramDirectory() "
                        u"without the last slash)");
}

TEST_F(Registry, ReloadingReadsTheSettingsLinesIntoTheMainAnalyser) {
  registry_.ConfigurationPath = u"/srv/dump";
  // The lines show the three forms: a section heading, a key alone, which switches its option on,
  // and a key with a value.
  registry_.SettingsLines = {u"[ParametersCheckingModules]", u"CheckRequests", u"CatalgModulesConfiguration=/other"};
  // The lines are read only during a reload. The one in SetUp ran before they were set, so a
  // second is needed.
  registry_.ReloadModules();
  const ClassRMT* analyser = registry_.GetMainAnalyser();
  // Two settings were given, yet the table has 38 rows, as many as the default text has lines.
  EXPECT_EQ(analyser->TableParameters->RowCount(), 38);
  EXPECT_EQ(analyser->CheckRequests, 1);
  EXPECT_EQ(analyser->CatalgModulesConfiguration, u"/srv/dump");  // the configuration path wins
}

// A plain test without the fixture, so no registry is published. The assertion guards against one
// left behind by an earlier test.
TEST(RegistryAbsent, QuestionsWithoutARegistryFindNothing) {
  ASSERT_EQ(ModuleRegistry, nullptr);
  EXPECT_EQ(RegistryGetKindTable(u"Catalogs"), nullptr);
  EXPECT_EQ(FindObjectRow(u"Catalogs", u"Goods"), nullptr);
  EXPECT_EQ(GetKindCatalogue(u"Catalog"), u"");
  // Even without a registry the result is a real, empty array and not null, and the caller still
  // has to free it.
  Array* kinds = GetKindsWithObjects(1);
  EXPECT_EQ(kinds->values.count, 0);
  FreeArray(kinds);
  EXPECT_EQ(WordIdToText(5), u"");
  SetAdministratorOff(1);  // no base open: nothing to change
}

// ---- The runner ----

using ModuleRunner = ServedBaseTest;

// The module name picks the page, and the login, view and question name in the context decide what
// that page answers. The context is changed step by step, so the order of the calls matters.
TEST_F(ModuleRunner, BuiltInModulesByExactName) {
  Open();
  EXPECT_EQ(RunBuiltInModule(context(), u"Reports"), u"External module not found Reports");
  EXPECT_EQ(context().AnswerText, u"Reports");
  // The same name as the next one but for its case: the comparison is exact.
  EXPECT_EQ(RunBuiltInModule(context(), u"settinglogins"),
            u"External module not found settinglogins");
  // Searching backwards from position 0 can only match at the start, so this checks the beginning
  // of the answer and leaves the rest open.
  EXPECT_EQ(RunBuiltInModule(context(), u"SettingLogins").rfind(u"Setting up rights and logins : ", 0),
            0u);
  context().CurrrentLogin = u"Administrator";
  context().CurrrentView = u"Forms.ElementForm";
  EXPECT_EQ(RunBuiltInModule(context(), u"SettingForms"), u"");
  context().CurrrentLogin = u"Nobody";
  // The only change from the call before is the login, which has no row in the logins table.
  EXPECT_EQ(RunBuiltInModule(context(), u"SettingForms"), u"Login not found");
  // The "Script" module: a console answers with its page alone, the code conversion page with
  // its caption and the tab's description.
  context().QuestionName = u"ConsoleRequest";
  EXPECT_EQ(RunBuiltInModule(context(), u"Script"), u"");
  context().QuestionName = u"CodeConversion";
  EXPECT_EQ(RunBuiltInModule(context(), u"Script").rfind(u"Code conversion - ", 0), 0u);
  EXPECT_FALSE(RunBuiltInModule(context(), u"SearchByFilesConfigurations").empty());
}

// The row found here is watched through one pointer, which shows that the switch changes the
// loaded table in place.
TEST_F(ModuleRunner, AdministratorSwitchedOffAndOnInMemory) {
  Open();
  const ValueTreeRow* admin = FindRowByText(context().TableLogins, u"Description", u"Administrator");
  ASSERT_NE(admin, nullptr);
  SetAdministratorOff(1);
  // The two flags are opposite: switching off with 1 writes 0 to Includ.
  EXPECT_EQ(admin->GetSByName(u"Includ"), u"0");
  // The question is a flat list in which each name is followed by its value: login, pwd and q.
  StringList question = {u"login", u"Administrator", u"pwd", u"admin", u"q", u"Menu"};
  StringList answer;
  EXPECT_EQ(AStrToUtf8(base_.ProcessQuestion(question, answer, u"1234567")),
            "Error! login disable");
  SetAdministratorOff(0);
  EXPECT_EQ(admin->GetSByName(u"Includ"), u"1");
}

TEST_F(ModuleRunner, DataRequestsGoToTheServedBasesInterpreter) {
  Open();
  // Static, so the lambda below can count without capturing anything.
  static int calls = 0;
  ServiceTableHook = [](ValueTable*, ValueTable*, AStrView, AStrView, Array*, Structure*,
                        ValueTable*) { ++calls; };
  CallServiceTable(nullptr, nullptr, u"Catalog", u"Goods", nullptr, nullptr, nullptr);
  // Without a served base the second call must return before it reaches the hook, so the count
  // stays at 1.
  ServedBase = nullptr;
  CallServiceTable(nullptr, nullptr, u"Catalog", u"Goods", nullptr, nullptr, nullptr);
  // Put back before GetScriptInterpreter is asked and before the fixture is taken down.
  ServedBase = &base_;
  // The hook is global and would otherwise stay in place for the tests that follow.
  ServiceTableHook = nullptr;
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(GetScriptInterpreter(), base_.GetScriptInterpreter());
}

}  // namespace
