// The list-form settings module answered in process: the marks of a page reach the file when
// the next question names a page, the order of items moves with Up, Down and Swap, "List" and
// "GenerateByDefault" answer the list, and only an administrator decides what is accessible.
#include <gtest/gtest.h>

#include "admin_module_fixture.h"
#include "pages/form_settings.h"
#include "users/setting_forms.h"

using namespace kovra;
using kovra::testing::AdminModuleTest;
using kovra::testing::Params;

namespace {

class SettingForms : public AdminModuleTest {
 protected:
  void SetUp() override {
    AdminModuleTest::SetUp();
    // Items A to D; D is visible but not accessible.
    WriteSettings("Administrator", {{u"1", u"A", u"1"}, {u"", u"B", u"1"}, {u"1", u"C", u"1"},
                                    {u"1", u"D", u""}});
  }
  // The login's settings file of Catalog.Goods from rows (Visible, Name, Accessibility).
  void WriteSettings(const std::string& login, const std::vector<std::vector<AStr>>& rows) {
    ValueTable* table = NewValueTable(kFormSettingsColumns);
    for (const auto& cells : rows) {
      ValueTreeRow* row = AppendTableRow(table);
      row->SetSByName(u"Visible", cells[0]);
      row->SetSByName(u"Name", cells[1]);
      row->SetSByName(u"Accessibility", cells[2]);
    }
    std::filesystem::create_directories(folder_ / "Logins" / login / "Forms");
    ASSERT_EQ(SaveTableToFile(table, Utf8ToAStr(File(login))), 1);
    DeleteObject1C(table);
  }
  std::string File(const std::string& login) {
    return (folder_ / "Logins" / login / "Forms" / "Catalog.Goods.FormList.sft").string();
  }
  // Name|Visible|Accessibility of every row of the administrator's file.
  std::string Stored(const std::string& login = "Administrator") {
    return FileRows("Logins/" + login + "/Forms/Catalog.Goods.FormList.sft",
                    u"Name,Visible,Accessibility");
  }
  void Forms(Params more) {
    more.insert(more.begin(), {u"q", u"Catalog.Goods"});
    Admin(more);
  }
};

TEST_F(SettingForms, VisiblePlacementAndUp) {
  const std::string first = Stored();
  Forms({{u"view", u"Forms"}});
  EXPECT_EQ(Text(), "Setting up the list form Catalog.Goods for login Administrator");
  EXPECT_EQ(Calls(), "");
  EXPECT_EQ(Column(u"FormListVisible", u"Name"), "A,B,C");  // D is not accessible
  EXPECT_EQ(TabValue(u"FormListVisible", u"A"), "1");
  EXPECT_EQ(TabValue(u"FormListVisible", u"B"), "");
  EXPECT_EQ(Stored(), first);  // nothing saved on arrival
  EXPECT_NE(Element(u"Accessibility"), nullptr);

  // Switching to Placement writes the Visible marks; a forged mark of D changes nothing.
  Forms({{u"page", u"Placement"},
         {u"ch:FormListVisible:A", u"1"},
         {u"ch:FormListVisible:B", u"1"},
         {u"ch:FormListVisible:D", u"1"}});
  EXPECT_EQ(Stored(), "A|1|1;B|1|1;C||1;D||");
  EXPECT_EQ(Column(u"FormListPlacement", u"Name"), "A,B");
  EXPECT_EQ(TabValue(u"FormListPlacement", u"A"), "");
  EXPECT_NE(Element(u"Up"), nullptr);

  // Up moves the marked item each time and saves; at the top it stops.
  for (int i = 0; i < 3; ++i) {
    Forms({{u"page", u"Placement"}, {u"ch:FormListPlacement:C", u"1"}, {u"action", u"Up"}});
  }
  EXPECT_EQ(Stored(), "C||1;A|1|1;B|1|1;D||");
  EXPECT_EQ(Errors(), "");
  Forms({{u"page", u"Placement"},
         {u"ch:FormListPlacement:A", u"1"},
         {u"ch:FormListPlacement:D", u"1"},
         {u"action", u"Swap"}});
  EXPECT_EQ(Stored(), "C||1;D||;B|1|1;A|1|1");
  // Swap does not keep the marks of Placement.
  EXPECT_EQ(TabValue(u"FormListPlacement", u"A"), "");
}

TEST_F(SettingForms, AllMarkAndListCommand) {
  Forms({{u"view", u"Forms"}});
  Forms({{u"page", u"Visible"}, {u"ch:FormListVisible:all", u"1"}});
  EXPECT_EQ(Stored(), "A|1|1;B|1|1;C|1|1;D||");

  // "List" takes the marks of the page being shown, then the list is answered.
  Forms({{u"ch:FormListVisible:B", u"1"}, {u"action", u"List"}});
  EXPECT_EQ(Stored(), "A||1;B|1|1;C||1;D||");
  EXPECT_EQ(Calls(), "BuildListFormPage(Catalog)");
  EXPECT_TRUE(context().CurrrentView.empty());
}

TEST_F(SettingForms, GenerateByDefaultAnswersTheList) {
  Forms({{u"view", u"Forms"}});
  Forms({{u"action", u"GenerateByDefault"}});
  EXPECT_EQ(Calls(), "BuildListFormPage(Catalog)");
  EXPECT_EQ(Stored(), "");  // no data side: the default form has no items
}

TEST_F(SettingForms, AccessibilityOnlyForAnAdministrator) {
  Forms({{u"view", u"Forms"}, {u"page", u"Accessibility"}});
  EXPECT_EQ(AStrToUtf8(context().CurrentPage), "Accessibility");
  EXPECT_EQ(Column(u"FormListAccessibility", u"Name"), "A,B,C,D");
  Forms({{u"page", u"Visible"}, {u"ch:FormListAccessibility:D", u"1"}});
  EXPECT_EQ(Stored(), "A|1|;B||;C|1|;D|1|1");

  Allow(u"Browse", u"Catalog", u"");
  WriteSettings("Bob", {{u"1", u"A", u"1"}, {u"", u"X", u""}});
  Bob({{u"q", u"Catalog.Goods"}, {u"view", u"Forms"}, {u"page", u"Accessibility"}});
  EXPECT_EQ(AStrToUtf8(context().CurrentPage), "Visible");
  EXPECT_EQ(Element(u"Accessibility"), nullptr);
  // A stored page forged by posting it twice: the marks reach no file.
  Bob({{u"q", u"Catalog.Goods"},
       {u"page", u"Accessibility"},
       {u"page", u"Visible"},
       {u"ch:FormListAccessibility:X", u"1"},
       {u"ch:FormListAccessibility:A", u"1"}});
  EXPECT_EQ(Stored("Bob"), "A|1|1;X||");
  Bob({{u"q", u"Catalog.Goods"}, {u"page", u"Placement"}, {u"ch:FormListVisible:X", u"1"}});
  EXPECT_EQ(Stored("Bob"), "A||1;X||");
}

TEST_F(SettingForms, ObjectFormAndUnknownLogin) {
  Forms({{u"view", u"Forms.ElementForm"}});
  EXPECT_EQ(Calls(), "BuildListFormPage(Catalog)");
  context().CurrrentLogin = u"Nobody";
  context().CurrrentView = u"Forms.ListForm";
  TSettingForms module;
  AStr result;
  EXPECT_EQ(module.HandleQuestion(result, context()), u"Login not found");
}

}  // namespace
