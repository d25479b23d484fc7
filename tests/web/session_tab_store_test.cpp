// The session and tab property store: tab numbering, session-, login- and tab-wide properties,
// the row lookups, and the saved form of a login's sessions table.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "runtime/passing_strings.h"
#include "runtime/unique_strings.h"
#include "web/dispatcher.h"
#include "web/page_helpers.h"
#include "web/session_bounds.h"
#include "web/session_tab_store.h"
#include "web_test_support.h"

using namespace kovra;
using kovra::testing::LoadedContext;

namespace {

using SessionTabStore = LoadedContext;

// MaxTab is a counter, not the highest id in use: two openings take it to 2, the explicit 7 leaves
// it there, and the forced opening therefore gets 3, not 8.
TEST_F(SessionTabStore, TabsAreNumberedPerSession) {
  EXPECT_EQ(Ask(u"S1"), u"1");
  EXPECT_EQ(context_->GetAnswerParameterNumber(u"idps"), 1);
  EXPECT_EQ(Ask(u"S1"), u"2");
  EXPECT_EQ(Ask(u"S2"), u"1");  // another session counts on its own
  EXPECT_EQ(Ask(u"S1", u"7"), u"7");  // a tab id from the question is kept...
  EXPECT_EQ(context_->GetSessionWideProperty(u"MaxTab"), u"2");  // ...and MaxTab is unchanged
  EXPECT_EQ(Ask(u"S1", u"7", true), u"3");  // forced: a new tab all the same
  // A forced opening overrides the 7 that came with the question: the question parameter and
  // CurrentTab must both name the tab really opened, or the rest of the answer would work with the
  // wrong id.
  EXPECT_EQ(context_->GetQuestionParameter(u"idps"), u"3");
  EXPECT_EQ(context_->CurrentTab, u"3");
  AStr type;
  // An empty tab id addresses the session-wide row, which is where MaxTab is kept, stored with the
  // type Number.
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
  // The caller owns the returned array and releases it with FreeArray, even when it holds no rows.
  Array* rows = context_->FindSessionTabRows(u"Bob", u"S1", u"1");
  EXPECT_EQ(rows->values.count, 1);
  FreeArray(rows);
  rows = context_->FindSessionTabRows(u"Bob", u"S1", u"9");
  EXPECT_EQ(rows->values.count, 0);
  FreeArray(rows);
}

// The cases fix the order of the sources: a stored row first, even with an empty value, then the
// general table if asked for and the login is not empty, then the caller's default.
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
  // A login-wide property lives in the row of the login's table whose session and tab are both
  // empty, so the general getter reaches it with two empty ids.
  EXPECT_EQ(context_->GetSessionTabProperty(u"Bob", u"", u"", u"Rows"), u"50");

  // Only an empty found value takes the default, which is stored and returned trimmed.
  context_->SetLoginWideProperty(u"Blank", u"", u" ");
  // A single blank counts as a value: it comes back untrimmed and the default "x" is not used.
  EXPECT_EQ(context_->DefineLoginWideProperty(u"Bob", u"Blank", u"x", false), u" ");
  context_->SetLoginWideProperty(u"Empty", u"", u"");
  // Trimming applies to the returned text only. The default " d " is stored with its blanks, as
  // the next read shows, while the call itself returns "d".
  EXPECT_EQ(context_->DefineLoginWideProperty(u"Bob", u"Empty", u" d ", false), u"d");
  EXPECT_EQ(context_->GetLoginWideProperty(u"Empty"), u" d ");
  EXPECT_EQ(context_->DefineLoginWideProperty(u"Bob", u"Absent", u"d", false), u"d");
}

// Session, tab and property are equal in both writes, so only the login separates them: it selects
// the table, and neither value may replace the other.
TEST_F(SessionTabStore, OtherLoginsUseTheirOwnTables) {
  context_->SetSessionTabProperty(u"Ann", u"S1", u"1", u"p", u"ann", u"");
  context_->SetSessionTabProperty(u"Bob", u"S1", u"1", u"p", u"bob", u"");
  EXPECT_EQ(context_->GetSessionTabProperty(u"Ann", u"S1", u"1", u"p"), u"ann");
  EXPECT_EQ(context_->GetSessionTabProperty(u"Bob", u"S1", u"1", u"p"), u"bob");
}

TEST_F(SessionTabStore, PropertyAndUiRowsLiveSideBySide) {
  Ask(u"S1");
  ValueTable* tab = context_->CurrentTabProperties;
  // SetTabProperty identifies a row by property and UI together, so three calls with the same name
  // and the UIs k1, k2 and "" leave three rows.
  SetTabProperty(tab, u"Goods", u"1", u"k1", u"", u"");
  SetTabProperty(tab, u"Goods", u"1", u"k2", u"", u"");
  SetTabProperty(tab, u"Goods", u"5", u"", u"Number", u"");
  EXPECT_EQ(tab->RowCount(), 3);
  EXPECT_EQ(GetTabProperty(tab, u"Goods", u"k2"), u"1");
  // An empty UI is a key of its own and not a wildcard: the answer is "5" from the third row, not
  // "1" from the first row named Goods.
  EXPECT_EQ(GetTabProperty(tab, u"Goods", u""), u"5");
  EXPECT_EQ(GetTabProperty(tab, u"Goods", u"k3"), u"");
  EXPECT_TRUE(HasPropertyRow(tab, u"Goods"));
  EXPECT_FALSE(HasPropertyRow(tab, u"goods"));

  // This call matches on the name alone, unlike SetTabProperty. With the UI "u", which no row has,
  // it still returns the row that held k1.
  ValueTreeRow* row = SetTabPropertyRow(tab, u"Goods", u"v", u"u", u"T", u"N", u"A,B");
  EXPECT_EQ(row->index, 0);  // the first row named Goods, whatever its UI
  EXPECT_EQ(CellText(row, names::TypesForChoose), u"A,B");

  // A link row keeps the identifier in its UI cell and only "-" as its value, so code that needs
  // the linked object has to read UI.
  ValueTreeRow* link = context_->AddTabLink(u"filter_Owner", u"Catalog", u"Goods", u"uuid");
  EXPECT_EQ(CellText(link, names::Value), u"-");
  EXPECT_EQ(CellText(link, names::UI), u"uuid");
}

TEST_F(SessionTabStore, TabRowsByNumber) {
  Ask(u"S1");
  SetTabProperty(context_->CurrentTabProperties, u"a", u"1", u"", u"", u"");
  SetTabProperty(context_->CurrentTabProperties, u"b", u"2", u"", u"", u"");
  // Row numbers start at 0, so 1 is the second row. A number past the end and an unknown tab both
  // give a null pointer, which callers must check for.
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
  // The last question was for S2, while the calls below that take no session id work on the
  // current session, so S1 is set by hand.
  context_->CurrentSession = u"S1";
  EXPECT_EQ(context_->CountSessionTabsWithProperty(u"S1", u"Script"), 2);
  context_->SetSessionWideProperty(u"Script", u"w", u"");
  EXPECT_EQ(context_->CountSessionTabsWithProperty(u"S1", u"Script"), 3);  // session row counts
  // The next number is the count plus one: two tabs of S1 and its session-wide row make 3, hence
  // "4". The Script row of S2 does not count.
  EXPECT_EQ(context_->NextTabNumberForProperty(u"Script"), u"4");
}

TEST_F(SessionTabStore, FindingTheTabOfAPropertyValue) {
  // Tabs 3 and 5 of S1 hold q = Catalog.Goods; tab 4 of S2 too.
  for (const char16_t* tab : {u"3", u"5"}) {
    // The tab ids come with the question, so S1 has tabs 3 and 5 without ever having had 1 or 2.
    Ask(u"S1", tab);
    SetTabProperty(context_->CurrentTabProperties, u"q", u"Catalog.Goods", u"", u"", u"");
  }
  Ask(u"S2", u"4");
  // This value exists in S2 only. The search for it below runs from S1 and must find nothing,
  // which shows that it stays within the current session.
  SetTabProperty(context_->CurrentTabProperties, u"q", u"Catalog.Only", u"", u"", u"");
  // Tab 6 becomes the current tab and holds no q, so neither search below can be answered by the
  // current tab itself.
  Ask(u"S1", u"6");
  // With true the walk stops at the first match in table order, tab 3; with false it goes on to
  // the last one, tab 5.
  EXPECT_EQ(context_->FindSessionTabByProperty(u"q", u"Catalog.Goods", true), u"3");
  EXPECT_EQ(context_->FindSessionTabByProperty(u"q", u"Catalog.Goods", false), u"5");
  EXPECT_EQ(context_->FindSessionTabByProperty(u"q", u"Catalog.Only", true), u"");
  // A tab opened by another tab's action walks to the last candidate.
  SetTabProperty(context_->CurrentTabProperties, u"ActionTabOwner", u"1", u"", u"", u"");
  // The same call gave "3" before: an ActionTabOwner in the current tab overrides the flag that
  // asks for the first match.
  EXPECT_EQ(context_->FindSessionTabByProperty(u"q", u"Catalog.Goods", true), u"5");
}

TEST_F(SessionTabStore, WithoutACurrentLoginTableTheAdministratorsIsUsed) {
  // With no login table set, GetTabPropertiesTable falls back to the Administrator's and also
  // stores it in the context, so later calls go on using that table.
  context_->LoginSessionsTable = nullptr;
  ValueTable* table = context_->GetTabPropertiesTable(u"S1", u"1");
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(context_->LoginSessionsTable, GetLoginSessionsTable(*context_, u"Administrator"));
}

// ---- Keyed lookups ----

// The (session, tab) rows a walk over the login table finds, compared by text.
std::vector<const ValueTreeRow*> WalkSessionRows(const ValueTable* sessions, AStrView session,
                                                 AStrView tab) {
  // Matches are collected in table order, because the first one is the row a property lookup has
  // to answer from. The walk uses no index, which makes it the yardstick for the keyed lookups.
  std::vector<const ValueTreeRow*> found;
  for (const ValueTreeRow* row : *sessions->rows) {
    if (CellText(row, names::Session) == session && CellText(row, names::Tab) == tab) {
      found.push_back(row);
    }
  }
  return found;
}

TEST_F(SessionTabStore, KeyedLookupsFindWhatAWalkFinds) {
  // Forty sessions of two tabs each, so the login table is indexed.
  for (int s = 0; s < 40; ++s) {
    for (const char16_t* tab : {u"1", u"2"}) {
      const AStr session = u"S" + IntToAStr(s);
      // Each value spells out its own key, such as "S5/1", so an answer taken from the wrong row
      // shows at once.
      context_->SetSessionTabProperty(u"Bob", session, tab, u"p", session + u"/" + tab, u"");
    }
  }
  ValueTable* sessions = context_->LoginSessionsTable;
  // A second row of (S5, 1) at the end, and one put in front of the first (S7, 2).
  ValueTreeRow* late = AppendTableRow(sessions);
  // The key cells are filled in after the row has joined the table, so a lookup by key has to
  // notice later cell writes and not just added rows.
  SetCellText(late, names::Session, u"S5");
  SetCellText(late, names::Tab, u"1");
  late->SetO(names::TablePropertiesTab, NewTabPropertiesTable());
  SetTabProperty(RowPropertiesTable(late), u"p", u"late", u"", u"", u"");
  // Position 3 lies ahead of the rows of S7, so this row becomes the first (S7, 2) although it is
  // added last. Every row behind it moves on by one.
  ValueTreeRow* early = sessions->AddRow(3);
  early->kind = KindValueTableRow;
  early->SetO(names::TablePropertiesTab, NewTabPropertiesTable());
  SetTabProperty(RowPropertiesTable(early), u"p", u"early", u"", u"", u"");
  // Tab is written before Session here, the reverse of the row above: the keyed lookup must come
  // out right whichever key cell is completed last.
  SetCellText(early, names::Tab, u"2");
  SetCellText(early, names::Session, u"S7");

  // Compares 42 sessions by 3 tab ids, 126 keys, with the walk. S40, S41 and the empty tab have no
  // rows at first, so misses are checked too. The table must be Bob's in the given context.
  const auto expectAgreement = [&](TWebContext* context, ValueTable* table) {
    for (int s = 0; s < 42; ++s) {
      for (const char16_t* tab : {u"", u"1", u"2"}) {
        const AStr session = u"S" + IntToAStr(s);
        SCOPED_TRACE(AStrToUtf8(session + u"/" + tab));
        const auto walked = WalkSessionRows(table, session, tab);
        Array* rows = context->FindSessionTabRows(u"Bob", session, tab);
        // The counts must agree before the rows are compared by position. A failed ASSERT leaves
        // only this lambda, so the test itself goes on.
        ASSERT_EQ(rows->values.count, static_cast<int64_t>(walked.size()));
        for (size_t i = 0; i < walked.size(); ++i) {
          // Pointers are compared, so the lookup has to return the very same rows in the same
          // order, not just rows with equal texts.
          EXPECT_EQ(Type64ToObject(rows->values.GetL(static_cast<int64_t>(i))), walked[i]);
        }
        FreeArray(rows);
        EXPECT_EQ(context->GetSessionTabProperty(u"Bob", session, tab, u"p"),
                  walked.empty() ? AStr() : GetTabProperty(RowPropertiesTable(walked[0]), u"p", u""));
      }
    }
  };
  expectAgreement(context_, sessions);
  // Where a key occurs twice, the position in the table decides and not the time of adding: the
  // late (S5, 1) loses to the original, while the early (S7, 2) wins.
  EXPECT_EQ(context_->GetSessionTabProperty(u"Bob", u"S5", u"1", u"p"), u"S5/1");
  EXPECT_EQ(context_->GetSessionTabProperty(u"Bob", u"S7", u"2", u"p"), u"early");

  // Rows deleted: the first (S5, 1) goes, and the later one answers.
  sessions->DeleteRow(WalkSessionRows(sessions, u"S5", u"1")[0]->index);
  DeleteRowsByValue(sessions, u"Session", u"S9");
  expectAgreement(context_, sessions);
  EXPECT_EQ(context_->GetSessionTabProperty(u"Bob", u"S5", u"1", u"p"), u"late");

  // Saved and loaded again, then rows added in between.
  ASSERT_TRUE(SaveSettingsTables(*context_));
  TWebContext* reloaded = NewLoadedContext();
  ValueTable* loaded = GetLoginSessionsTable(*reloaded, u"Bob");
  // The walk runs over the loaded table itself, so this checks that lookups agree with the rows as
  // loaded, in their loaded order.
  expectAgreement(reloaded, loaded);
  // S40 was looked up without success just before, so this also checks that an earlier miss is not
  // remembered once the row exists.
  reloaded->SetSessionTabProperty(u"Bob", u"S40", u"1", u"p", u"new", u"");
  ValueTreeRow* between = loaded->AddRow(0);
  between->kind = KindValueTableRow;
  // Only a session is set, with no tab and no properties table. Inserted at 0, the row also shifts
  // all the others, so positions remembered from the previous round would be wrong.
  SetCellText(between, names::Session, u"S41");
  expectAgreement(reloaded, loaded);
  CloseAndFree(reloaded);
}

TEST_F(SessionTabStore, LookingUpTextsNoTableHoldsInternsNothing) {
  Ask(u"S1");
  SetTabProperty(context_->CurrentTabProperties, u"Goods", u"1", u"k1", u"", u"");
  SweepPassingStrings();  // so that no sweep falls due within the count
  const int64_t before = InternedLiveCount();
  // The lookups cover an unknown session, property, UI and value in turn. Each must miss without
  // storing the text asked for, or mere questions would make the string table grow.
  EXPECT_EQ(context_->GetSessionTabProperty(u"Bob", u"never-session", u"7", u"never-property"), u"");
  EXPECT_EQ(context_->GetSessionTabProperty(u"Bob", u"S1", u"1", u"never-property"), u"");
  EXPECT_EQ(GetTabProperty(context_->CurrentTabProperties, u"Goods", u"never-ui"), u"");
  EXPECT_FALSE(HasPropertyRow(context_->CurrentTabProperties, u"never-property"));
  EXPECT_EQ(context_->FindSessionTabByProperty(u"q", u"never-value", true), u"");
  EXPECT_EQ(context_->CountSessionTabsWithProperty(u"never-session", u"Goods"), 0);
  Array* rows = context_->FindSessionTabRows(u"Bob", u"never-session", u"1");
  EXPECT_EQ(rows->values.count, 0);
  FreeArray(rows);
  EXPECT_FALSE(CellEquals(FindPropertyRow(context_->CurrentTabProperties, u"Goods"), names::UI,
                          u"never-ui"));
  EXPECT_EQ(InternedLiveCount(), before);
  // Storing a text interns it as before.
  context_->SetSessionWideProperty(u"now-kept", u"kept-value", u"");
  // The two new texts are the property name and its value; the session-wide row of S1 already
  // exists and adds none.
  EXPECT_EQ(InternedLiveCount(), before + 2);
  EXPECT_EQ(context_->GetSessionTabProperty(u"Bob", u"S1", u"", u"now-kept"), u"kept-value");
}

// ---- The tab limit of a session ----

class TabLimit : public LoadedContext {
 protected:
  void SetLimit(AStrView limit) {
    ValueTreeRow* row = FindOrAddPropertyRow(context_->TableGeneralParameters, kTabLimitSetting);
    SetCellText(row, names::Value, limit);
  }
  // The tab ids of a session's rows in table order ("" for the session-wide row).
  std::vector<AStr> Tabs(AStrView session) {
    // Table order is the order in which rows were added, and the tests below rely on it: a tab
    // that is dropped and reopened shows up at the end.
    std::vector<AStr> tabs;
    for (const ValueTreeRow* row : *context_->LoginSessionsTable->rows) {
      if (CellText(row, names::Session) == session) tabs.push_back(CellText(row, names::Tab));
    }
    return tabs;
  }
};

TEST_F(TabLimit, TheSettingAndItsDefault) {
  EXPECT_EQ(context_->MaxTabsPerSession(), 200);
  // Blanks around a number are ignored and 1 is raised to 2, which leaves room for the current tab
  // and a new one. Zero, negative, non-numeric and empty settings all give 200.
  const struct {
    const char16_t* setting;
    int64_t limit;
  } cases[] = {{u"5", 5}, {u" 12 ", 12}, {u"1", 2}, {u"0", 200}, {u"-3", 200}, {u"many", 200},
               {u"", 200}};
  for (const auto& c : cases) {
    SetLimit(c.setting);
    EXPECT_EQ(context_->MaxTabsPerSession(), c.limit) << AStrToUtf8(c.setting);
  }
}

TEST_F(TabLimit, ThePostedBytesSettingAndItsDefault) {
  EXPECT_EQ(context_->MaxPostedBytesPerSession(), 16777216);
  // The default is 16 * 1024 * 1024 bytes. Unlike the tab limit, a small positive setting is taken
  // as it is: 3 stays 3.
  const struct {
    const char16_t* setting;
    int64_t limit;
  } cases[] = {{u"40000", 40000}, {u" 3 ", 3}, {u"0", 16777216}, {u"-3", 16777216},
               {u"many", 16777216}, {u"", 16777216}};
  for (const auto& c : cases) {
    SetCellText(FindOrAddPropertyRow(context_->TableGeneralParameters, kPostedBytesSetting),
                names::Value, c.setting);
    EXPECT_EQ(context_->MaxPostedBytesPerSession(), c.limit) << AStrToUtf8(c.setting);
  }
}

TEST_F(TabLimit, OpeningOneMoreDropsTheTabUsedLongestAgo) {
  SetLimit(u"3");
  Ask(u"S1");
  Ask(u"S1");
  Ask(u"S1");
  Ask(u"S2");
  Ask(u"S1", u"1");  // tab 1 is used again: tab 2 is now the one used longest ago
  // Three tabs fit a limit of 3 because the session-wide row, listed with the empty id, is not
  // counted.
  EXPECT_EQ(Tabs(u"S1"), (std::vector<AStr>{u"", u"1", u"2", u"3"}));
  EXPECT_EQ(Ask(u"S1"), u"4");
  EXPECT_EQ(Tabs(u"S1"), (std::vector<AStr>{u"", u"1", u"3", u"4"}));
  EXPECT_EQ(Tabs(u"S2"), (std::vector<AStr>{u"", u"1"}));  // other sessions keep theirs
  // Dropping a tab does not lower MaxTab, so the number of a dropped tab is not handed out again
  // to a new one.
  EXPECT_EQ(context_->GetSessionWideProperty(u"MaxTab"), u"4");
  // The order of last use is now 3, 1, 4, so tab 3 goes although tab 1 has the lower number and
  // the earlier row.
  EXPECT_EQ(Ask(u"S1"), u"5");
  EXPECT_EQ(Tabs(u"S1"), (std::vector<AStr>{u"", u"1", u"4", u"5"}));

  // A dropped tab asked for again opens as a new, empty tab, and counts as opened.
  Ask(u"S1", u"4");
  EXPECT_EQ(Ask(u"S1", u"2"), u"2");
  EXPECT_EQ(context_->ParametersTabsAlreadyDefined, 0);
  EXPECT_EQ(context_->CurrentTabProperties->RowCount(), 0);
  EXPECT_EQ(Tabs(u"S1"), (std::vector<AStr>{u"", u"4", u"5", u"2"}));
}

TEST_F(TabLimit, TheCurrentTabStaysEvenWhenUsedLongestAgo) {
  SetLimit(u"2");
  Ask(u"S1");
  Ask(u"S1");
  // The question works in tab 1 without having fetched it again.
  Array* rows = context_->FindSessionTabRows(u"Bob", u"S1", u"1");
  // Setting the pointer directly leaves the tab's moment of last use as it was, which fetching the
  // tab through GetTabPropertiesTable would renew. Tab 1 is thus both the oldest and the one in
  // use.
  context_->CurrentTabProperties =
      RowPropertiesTable(static_cast<const ValueTreeRow*>(Type64ToObject(rows->values.GetL(0))));
  FreeArray(rows);
  // Opening tab 3 exceeds the limit of 2. Tab 2 has to go instead of the older tab 1, whose
  // properties the question is still working with.
  context_->GetTabPropertiesTable(u"S1", u"3");
  EXPECT_EQ(Tabs(u"S1"), (std::vector<AStr>{u"", u"1", u"3"}));
}

TEST_F(TabLimit, TabsLoadedFromTheFileGoBeforeTabsUsedSince) {
  SetLimit(u"3");
  for (int i = 0; i < 3; ++i) {
    Ask(u"S1");
    SetTabProperty(context_->CurrentTabProperties, u"q", u"Menu", u"", u"", u"");
  }
  // This makes tab 1 the most recently used, but that order does not survive the file: after
  // loading, tab 1 is the first to be dropped.
  Ask(u"S1", u"1");
  ASSERT_TRUE(SaveSettingsTables(*context_));
  CloseAndFree(context_);
  context_ = NewLoadedContext();
  SetLimit(u"3");
  // Loaded rows all carry the loading moment: the walk order decides among them.
  Ask(u"S1", u"2");
  // Tab 2 has been used since loading, while tabs 1 and 3 share the loading moment. The tie goes
  // to the earlier row, so tab 1 is dropped now and tab 3 at the next opening.
  EXPECT_EQ(Ask(u"S1"), u"4");
  EXPECT_EQ(Tabs(u"S1"), (std::vector<AStr>{u"", u"2", u"3", u"4"}));
  EXPECT_EQ(Ask(u"S1"), u"5");
  EXPECT_EQ(Tabs(u"S1"), (std::vector<AStr>{u"", u"2", u"4", u"5"}));
}

TEST_F(TabLimit, ADroppedTabTakesItsLongTextsAndChooserRecords) {
  SetLimit(u"2");
  context_->CurrentSession = u"S1";
  Ask(u"S1");
  context_->DefineTabProperty(u"Memo", u"Text", u"the text of tab 1", false, false);
  // These records stand in the session-wide row under a prefix plus the tab number, so they do not
  // vanish with the tab's own row and have to be cleared separately.
  context_->SetSessionWideProperty(kGrantedTabOwnerPrefix + AStr(u"1"), u"9", u"");
  context_->SetSessionWideProperty(kGrantedChoicePrefix + AStr(u"1"), u"Catalog.Goods", u"");
  Ask(u"S1");
  context_->DefineTabProperty(u"Memo", u"Text", u"the text of tab 2", false, false);
  context_->SetSessionWideProperty(kGrantedTabOwnerPrefix + AStr(u"2"), u"1", u"");
  ValueList* texts = context_->LongTextStore;
  const int64_t count = texts->Count();
  // Position 1 holds the text of tab 1 and position 2 that of tab 2; the checks below use these
  // positions.
  ASSERT_EQ(count, 3);

  Ask(u"S1");  // tab 1 goes
  // The text is emptied in place. Removing the entry would move the text of tab 2 from position 2
  // to 1, and whatever refers to it by position would miss it.
  EXPECT_EQ(texts->Count(), count);  // positions stay valid
  EXPECT_EQ(texts->values[1], u"");
  EXPECT_EQ(texts->values[2], u"the text of tab 2");
  EXPECT_EQ(context_->GetSessionWideProperty(kGrantedTabOwnerPrefix + AStr(u"1")), u"");
  EXPECT_EQ(context_->GetSessionWideProperty(kGrantedChoicePrefix + AStr(u"1")), u"");
  // The record belongs to tab 2 by its key; that its value names the dropped tab 1 is no reason to
  // clear it.
  EXPECT_EQ(context_->GetSessionWideProperty(kGrantedTabOwnerPrefix + AStr(u"2")), u"1");
  EXPECT_EQ(context_->GetSessionWideProperty(u"MaxTab"), u"3");
}

// ---- The saved form ----

TEST_F(SessionTabStore, SavedAndLoadedBackIdenticallyWithLineBreaksInValues) {
  Ask(u"S1");
  // The values mix line breaks, an escape character and backslashes with texts that only resemble
  // a moment or an identifier, one well-formed moment and an empty text. Each must come back
  // character for character.
  const AStr tricky[] = {u"line one\r\nline two", u"lone\nfeed", u"lone\rreturn",
                         u"\x1B" u"escape-led", u"back\\slash\\n", u"2024-13-45 99:99:99",
                         u"zzzzzzzz-zzzz-zzzz-zzzz-zzzzzzzzzzzz", u"2024-01-02 03:04:05",
                         u"", u"\r\n"};
  for (size_t i = 0; i < std::size(tricky); ++i) {
    // The UI text contains a line break as well, so the saved form has to protect this cell and
    // not only the value.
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
    // This getter takes no UI and finds the row by its name alone; the lookup further down also
    // needs the UI to have survived unchanged.
    EXPECT_EQ(reloaded->GetSessionTabProperty(u"Bob", u"S1", u"1", property), tricky[i]);
    const Array* rows = reloaded->FindSessionTabRows(u"Bob", u"S1", u"1");
    const auto* row = static_cast<const ValueTreeRow*>(Type64ToObject(rows->values.GetL(0)));
    EXPECT_EQ(GetTabProperty(RowPropertiesTable(row), property,
                             u"ui\n" + IntToAStr(static_cast<int64_t>(i))),
              tricky[i]);
    FreeArray(const_cast<Array*>(rows));
  }
  EXPECT_EQ(reloaded->GetLoginWideProperty(u"Remembered"), u"a\r\nb");
  // No question has been asked in the new context, so the session-wide getter has no session to
  // read from. Naming S1 explicitly on the next line shows that the row was loaded.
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
    // Rows without a stamp are left without one, since the test needs an unstamped row that the
    // age check on saving or loading must not drop.
    if (CellValue(row, names::MomentChange) != 0) row->SetL(names::MomentChange, eightDaysAgo);
  }
  // Fetching the tab stamps it with the present moment, which is what saves tab 2 while the
  // equally old tab 1 is lost.
  context_->GetTabPropertiesTable(u"S1", u"2");
  ASSERT_TRUE(SaveSettingsTables(*context_));

  TWebContext* reloaded = NewLoadedContext();
  EXPECT_EQ(reloaded->GetSessionTabProperty(u"Bob", u"S1", u"1", u"old"), u"");
  EXPECT_EQ(reloaded->GetSessionTabProperty(u"Bob", u"S1", u"2", u"fresh"), u"1");
  EXPECT_EQ(reloaded->GetSessionTabProperty(u"Bob", u"S1", u"9", u"unstamped"), u"1");
  // The session-wide row must outlive its old tabs: without MaxTab, numbering would start at 1
  // again and soon reach tab 2, which still exists.
  EXPECT_EQ(reloaded->GetSessionTabProperty(u"Bob", u"S1", u"", u"MaxTab"), u"2");
  EXPECT_EQ(reloaded->GetSessionTabProperty(u"Bob", u"", u"", u"login"), u"1");
  CloseAndFree(reloaded);
}

TEST_F(SessionTabStore, AStoreWithoutLinesDeletesItsFile) {
  Ask(u"S1");
  ASSERT_TRUE(SaveSettingsTables(*context_));
  const auto file = folder_ / "Logins" / "Bob" / "TableParametersSessions.sft";
  ASSERT_TRUE(std::filesystem::exists(file));
  // With no rows left, the save has to remove the file written before; a file left in place would
  // bring the old rows back at the next load.
  context_->LoginSessionsTable->DeleteAllRows();
  ASSERT_TRUE(SaveSettingsTables(*context_));
  EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(SessionTabStore, ALoginThatCannotNameAFolderStaysInMemory) {
  // Used as folder names, "../evil" would lead out of Logins and "a/b" would create a nested
  // folder. Such logins still store and read properties in memory.
  for (const char16_t* login : {u"../evil", u"a/b", u"..", u""}) {
    SCOPED_TRACE(AStrToUtf8(login));
    context_->SetSessionTabProperty(login, u"S1", u"", u"p", u"v", u"");
    EXPECT_EQ(context_->GetSessionTabProperty(login, u"S1", u"", u"p"), u"v");
  }
  // The save reports success: logins that cannot name a folder are passed over and do not count as
  // a failed write.
  ASSERT_TRUE(SaveSettingsTables(*context_));
  EXPECT_FALSE(std::filesystem::exists(folder_ / "evil"));
  EXPECT_FALSE(std::filesystem::exists(folder_ / "Logins" / "a"));
}

TEST_F(SessionTabStore, AFailedWriteEndsTheSaveWithFailure) {
  // The question gives Bob's table rows to write; an empty table would have no lines to save, and
  // the write that is meant to fail might not be tried.
  Ask(u"S1");
  // A plain file where the login's folder should be makes the write fail.
  std::filesystem::create_directories(folder_ / "Logins");
  { std::ofstream(folder_ / "Logins" / "Bob") << "x"; }
  EXPECT_FALSE(SaveSettingsTables(*context_));
}

}  // namespace
