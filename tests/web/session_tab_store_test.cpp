// The session and tab property store: tab numbering, session-, login- and tab-wide properties,
// the row lookups, and the saved form of a login's sessions table.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "runtime/unique_strings.h"
#include "web/session_tab_store.h"
#include "web_test_support.h"

using namespace kovra;
using kovra::testing::LoadedContext;

namespace {

using SessionTabStore = LoadedContext;

TEST_F(SessionTabStore, TabsAreNumberedPerSession) {
  EXPECT_EQ(Ask(u"S1"), u"1");
  EXPECT_EQ(context_->GetAnswerParameterNumber(u"idps"), 1);
  EXPECT_EQ(Ask(u"S1"), u"2");
  EXPECT_EQ(Ask(u"S2"), u"1");  // another session counts on its own
  EXPECT_EQ(Ask(u"S1", u"7"), u"7");  // a tab id from the question is kept...
  EXPECT_EQ(context_->GetSessionWideProperty(u"MaxTab"), u"2");  // ...and MaxTab is unchanged
  EXPECT_EQ(Ask(u"S1", u"7", true), u"3");  // forced: a new tab all the same
  EXPECT_EQ(context_->GetQuestionParameter(u"idps"), u"3");
  EXPECT_EQ(context_->CurrentTab, u"3");
  AStr type;
  EXPECT_EQ(context_->GetSessionTabPropertyAndType(u"Bob", u"S1", u"", u"MaxTab", type), u"3");
  EXPECT_EQ(type, u"Number");
}

TEST_F(SessionTabStore, ATabAlreadyKnownIsMarkedDefined) {
  Ask(u"S1");
  EXPECT_EQ(context_->ParametersTabsAlreadyDefined, 0);  // the row was made after DefineTab
  Ask(u"S1", u"1");
  EXPECT_EQ(context_->ParametersTabsAlreadyDefined, 1);
}

TEST_F(SessionTabStore, OneRowPerSessionAndTab) {
  Ask(u"S1");
  Ask(u"S1", u"1");
  context_->SetSessionTabProperty(u"Bob", u"S1", u"1", u"p", u"v", u"");
  Array* rows = context_->FindSessionTabRows(u"Bob", u"S1", u"1");
  EXPECT_EQ(rows->values.count, 1);
  FreeArray(rows);
  rows = context_->FindSessionTabRows(u"Bob", u"S1", u"9");
  EXPECT_EQ(rows->values.count, 0);
  FreeArray(rows);
}

TEST_F(SessionTabStore, PropertyOrDefault) {
  context_->SetSessionTabProperty(u"Bob", u"S1", u"1", u"empty", u"", u"");
  context_->TableGeneralParameters->AddRow()->SetS(names::Property, u"G");
  context_->TableGeneralParameters->rows->back()->SetS(names::Value, u"general");
  struct Case {
    const char16_t* login;
    const char16_t* property;
    bool useGeneral;
    const char16_t* expected;
  } cases[] = {
      {u"Bob", u"empty", true, u""},        // an existing empty value is no default
      {u"Bob", u"missing", false, u"def"},
      {u"Bob", u"G", false, u"def"},
      {u"Bob", u"G", true, u"general"},
      {u"", u"G", true, u"def"},            // an empty login never consults the general table
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(AStrToUtf8(c.property));
    EXPECT_EQ(context_->GetSessionTabPropertyOrDefault(c.login, u"S1", u"1", c.property, u"def",
                                                       c.useGeneral),
              c.expected);
  }
}

TEST_F(SessionTabStore, LoginWideProperties) {
  context_->SetLoginWideProperty(u"Rows", u"Number", u"50");
  EXPECT_EQ(context_->GetLoginWideProperty(u"Rows"), u"50");
  EXPECT_EQ(context_->GetSessionTabProperty(u"Bob", u"", u"", u"Rows"), u"50");

  // Only an empty found value takes the default, which is stored and returned trimmed.
  context_->SetLoginWideProperty(u"Blank", u"", u" ");
  EXPECT_EQ(context_->DefineLoginWideProperty(u"Bob", u"Blank", u"x", false), u" ");
  context_->SetLoginWideProperty(u"Empty", u"", u"");
  EXPECT_EQ(context_->DefineLoginWideProperty(u"Bob", u"Empty", u" d ", false), u"d");
  EXPECT_EQ(context_->GetLoginWideProperty(u"Empty"), u" d ");
  EXPECT_EQ(context_->DefineLoginWideProperty(u"Bob", u"Absent", u"d", false), u"d");
}

TEST_F(SessionTabStore, OtherLoginsUseTheirOwnTables) {
  context_->SetSessionTabProperty(u"Ann", u"S1", u"1", u"p", u"ann", u"");
  context_->SetSessionTabProperty(u"Bob", u"S1", u"1", u"p", u"bob", u"");
  EXPECT_EQ(context_->GetSessionTabProperty(u"Ann", u"S1", u"1", u"p"), u"ann");
  EXPECT_EQ(context_->GetSessionTabProperty(u"Bob", u"S1", u"1", u"p"), u"bob");
}

TEST_F(SessionTabStore, PropertyAndUiRowsLiveSideBySide) {
  Ask(u"S1");
  ValueTable* tab = context_->CurrentTabProperties;
  SetTabProperty(tab, u"Goods", u"1", u"k1", u"", u"");
  SetTabProperty(tab, u"Goods", u"1", u"k2", u"", u"");
  SetTabProperty(tab, u"Goods", u"5", u"", u"Number", u"");
  EXPECT_EQ(tab->RowCount(), 3);
  EXPECT_EQ(GetTabProperty(tab, u"Goods", u"k2"), u"1");
  EXPECT_EQ(GetTabProperty(tab, u"Goods", u""), u"5");
  EXPECT_EQ(GetTabProperty(tab, u"Goods", u"k3"), u"");
  EXPECT_TRUE(HasPropertyRow(tab, u"Goods"));
  EXPECT_FALSE(HasPropertyRow(tab, u"goods"));

  ValueTreeRow* row = SetTabPropertyRow(tab, u"Goods", u"v", u"u", u"T", u"N", u"A,B");
  EXPECT_EQ(row->index, 0);  // the first row named Goods, whatever its UI
  EXPECT_EQ(CellText(row, names::TypesForChoose), u"A,B");

  ValueTreeRow* link = context_->AddTabLink(u"filter_Owner", u"Catalog", u"Goods", u"uuid");
  EXPECT_EQ(CellText(link, names::Value), u"-");
  EXPECT_EQ(CellText(link, names::UI), u"uuid");
}

TEST_F(SessionTabStore, TabRowsByNumber) {
  Ask(u"S1");
  SetTabProperty(context_->CurrentTabProperties, u"a", u"1", u"", u"", u"");
  SetTabProperty(context_->CurrentTabProperties, u"b", u"2", u"", u"", u"");
  EXPECT_EQ(CellText(context_->GetTabRow(u"S1", u"1", 1), names::Property), u"b");
  EXPECT_EQ(context_->GetTabRow(u"S1", u"1", 2), nullptr);
  EXPECT_EQ(context_->GetTabRow(u"S1", u"9", 0), nullptr);
}

TEST_F(SessionTabStore, CountingAndNumberingTabsWithAProperty) {
  Ask(u"S1");
  SetTabProperty(context_->CurrentTabProperties, u"Script", u"x", u"", u"", u"");
  Ask(u"S1");
  SetTabProperty(context_->CurrentTabProperties, u"Script", u"y", u"", u"", u"");
  Ask(u"S2");
  SetTabProperty(context_->CurrentTabProperties, u"Script", u"z", u"", u"", u"");
  context_->CurrentSession = u"S1";
  EXPECT_EQ(context_->CountSessionTabsWithProperty(u"S1", u"Script"), 2);
  context_->SetSessionWideProperty(u"Script", u"w", u"");
  EXPECT_EQ(context_->CountSessionTabsWithProperty(u"S1", u"Script"), 3);  // session row counts
  EXPECT_EQ(context_->NextTabNumberForProperty(u"Script"), u"4");
}

TEST_F(SessionTabStore, FindingTheTabOfAPropertyValue) {
  // Tabs 3 and 5 of S1 hold q = Catalog.Goods; tab 4 of S2 too.
  for (const char16_t* tab : {u"3", u"5"}) {
    Ask(u"S1", tab);
    SetTabProperty(context_->CurrentTabProperties, u"q", u"Catalog.Goods", u"", u"", u"");
  }
  Ask(u"S2", u"4");
  SetTabProperty(context_->CurrentTabProperties, u"q", u"Catalog.Only", u"", u"", u"");
  Ask(u"S1", u"6");
  EXPECT_EQ(context_->FindSessionTabByProperty(u"q", u"Catalog.Goods", true), u"3");
  EXPECT_EQ(context_->FindSessionTabByProperty(u"q", u"Catalog.Goods", false), u"5");
  EXPECT_EQ(context_->FindSessionTabByProperty(u"q", u"Catalog.Only", true), u"");
  // A tab opened by another tab's action walks to the last candidate.
  SetTabProperty(context_->CurrentTabProperties, u"ActionTabOwner", u"1", u"", u"", u"");
  EXPECT_EQ(context_->FindSessionTabByProperty(u"q", u"Catalog.Goods", true), u"5");
}

TEST_F(SessionTabStore, WithoutACurrentLoginTableTheAdministratorsIsUsed) {
  context_->LoginSessionsTable = nullptr;
  ValueTable* table = context_->GetTabPropertiesTable(u"S1", u"1");
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(context_->LoginSessionsTable, GetLoginSessionsTable(*context_, u"Administrator"));
}

// ---- The saved form ----

TEST_F(SessionTabStore, SavedAndLoadedBackIdenticallyWithLineBreaksInValues) {
  Ask(u"S1");
  const AStr tricky[] = {u"line one\r\nline two", u"lone\nfeed", u"lone\rreturn",
                         u"\x1B" u"escape-led", u"back\\slash\\n", u"2024-13-45 99:99:99",
                         u"zzzzzzzz-zzzz-zzzz-zzzz-zzzzzzzzzzzz", u"2024-01-02 03:04:05",
                         u"", u"\r\n"};
  for (size_t i = 0; i < std::size(tricky); ++i) {
    SetTabProperty(context_->CurrentTabProperties, u"p:" + IntToAStr(static_cast<int64_t>(i)),
                   tricky[i], u"ui\n" + IntToAStr(static_cast<int64_t>(i)), u"String", u"");
  }
  context_->SetLoginWideProperty(u"Remembered", u"", u"a\r\nb");
  ASSERT_TRUE(SaveSettingsTables(*context_));
  ASSERT_TRUE(std::filesystem::exists(folder_ / "Logins" / "Bob" / "TableParametersSessions.sft"));

  TWebContext* reloaded = NewLoadedContext();
  ValueTable* sessions = GetLoginSessionsTable(*reloaded, u"Bob");
  EXPECT_EQ(sessions->RowCount(), 3);  // the session-wide, the tab and the login-wide rows
  for (size_t i = 0; i < std::size(tricky); ++i) {
    SCOPED_TRACE(i);
    const AStr property = u"p:" + IntToAStr(static_cast<int64_t>(i));
    EXPECT_EQ(reloaded->GetSessionTabProperty(u"Bob", u"S1", u"1", property), tricky[i]);
    const Array* rows = reloaded->FindSessionTabRows(u"Bob", u"S1", u"1");
    const auto* row = static_cast<const ValueTreeRow*>(Type64ToObject(rows->values.GetL(0)));
    EXPECT_EQ(GetTabProperty(RowPropertiesTable(row), property,
                             u"ui\n" + IntToAStr(static_cast<int64_t>(i))),
              tricky[i]);
    FreeArray(const_cast<Array*>(rows));
  }
  EXPECT_EQ(reloaded->GetLoginWideProperty(u"Remembered"), u"a\r\nb");
  EXPECT_EQ(reloaded->GetSessionWideProperty(u"MaxTab"), u"");  // no current session
  EXPECT_EQ(reloaded->GetSessionTabProperty(u"Bob", u"S1", u"", u"MaxTab"), u"1");
  CloseAndFree(reloaded);
}

TEST_F(SessionTabStore, OldTabRowsAreDroppedButSessionAndLoginRowsStay) {
  Ask(u"S1");
  SetTabProperty(context_->CurrentTabProperties, u"old", u"1", u"", u"", u"");
  Ask(u"S1");
  SetTabProperty(context_->CurrentTabProperties, u"fresh", u"1", u"", u"", u"");
  context_->SetSessionTabProperty(u"Bob", u"S1", u"9", u"unstamped", u"1", u"");  // no MomentChange
  context_->SetLoginWideProperty(u"login", u"", u"1");
  // Age every stamped row by eight days, then refresh tab 2.
  ValueTable* sessions = context_->LoginSessionsTable;
  const Type64 eightDaysAgo = MomentValue(MomentSeconds(CurrentMoment()) - 8 * 86400);
  for (ValueTreeRow* row : *sessions->rows) {
    if (CellValue(row, names::MomentChange) != 0) row->SetL(names::MomentChange, eightDaysAgo);
  }
  context_->GetTabPropertiesTable(u"S1", u"2");
  ASSERT_TRUE(SaveSettingsTables(*context_));

  TWebContext* reloaded = NewLoadedContext();
  EXPECT_EQ(reloaded->GetSessionTabProperty(u"Bob", u"S1", u"1", u"old"), u"");
  EXPECT_EQ(reloaded->GetSessionTabProperty(u"Bob", u"S1", u"2", u"fresh"), u"1");
  EXPECT_EQ(reloaded->GetSessionTabProperty(u"Bob", u"S1", u"9", u"unstamped"), u"1");
  EXPECT_EQ(reloaded->GetSessionTabProperty(u"Bob", u"S1", u"", u"MaxTab"), u"2");
  EXPECT_EQ(reloaded->GetSessionTabProperty(u"Bob", u"", u"", u"login"), u"1");
  CloseAndFree(reloaded);
}

TEST_F(SessionTabStore, AStoreWithoutLinesDeletesItsFile) {
  Ask(u"S1");
  ASSERT_TRUE(SaveSettingsTables(*context_));
  const auto file = folder_ / "Logins" / "Bob" / "TableParametersSessions.sft";
  ASSERT_TRUE(std::filesystem::exists(file));
  context_->LoginSessionsTable->DeleteAllRows();
  ASSERT_TRUE(SaveSettingsTables(*context_));
  EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(SessionTabStore, ALoginThatCannotNameAFolderStaysInMemory) {
  for (const char16_t* login : {u"../evil", u"a/b", u"..", u""}) {
    SCOPED_TRACE(AStrToUtf8(login));
    context_->SetSessionTabProperty(login, u"S1", u"", u"p", u"v", u"");
    EXPECT_EQ(context_->GetSessionTabProperty(login, u"S1", u"", u"p"), u"v");
  }
  ASSERT_TRUE(SaveSettingsTables(*context_));
  EXPECT_FALSE(std::filesystem::exists(folder_ / "evil"));
  EXPECT_FALSE(std::filesystem::exists(folder_ / "Logins" / "a"));
}

TEST_F(SessionTabStore, AFailedWriteEndsTheSaveWithFailure) {
  Ask(u"S1");
  // A plain file where the login's folder should be makes the write fail.
  std::filesystem::create_directories(folder_ / "Logins");
  { std::ofstream(folder_ / "Logins" / "Bob") << "x"; }
  EXPECT_FALSE(SaveSettingsTables(*context_));
}

}  // namespace
