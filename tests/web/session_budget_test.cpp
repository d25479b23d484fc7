// The budget of a session's posted names and values, answered as the served base hands questions
// over: a question that would pass it is refused whole and changes nothing, the session gets room
// back when its tabs go, and the texts only the dropped rows held are freed by the questions
// themselves.
#include <gtest/gtest.h>

#include <string>

#include "runtime/message_log.h"
#include "runtime/passing_strings.h"
#include "runtime/unique_strings.h"
#include "web/dispatch_test_support.h"
#include "web/session_bounds.h"
#include "web/session_tab_store.h"

using namespace kovra;
using kovra::testing::DispatchTest;
using kovra::testing::Params;

namespace {

class SessionBudget : public DispatchTest {
 protected:
  void SetGeneral(AStrView property, AStrView value) {
    SetCellText(FindOrAddPropertyRow(context_->TableGeneralParameters, property), names::Value, value);
  }
  // A question of the administrator in session S1; tab empty: the question names no tab.
  void Ask(AStrView tab, const Params& posted, AStrView q = u"Catalog.Goods") {
    Params params = {{u"idq", u"S1"}, {u"login", u"Administrator"}, {u"pwd", u"adm"}};
    if (!tab.empty()) params.emplace_back(u"idps", AStr(tab));
    params.emplace_back(u"q", AStr(q));
    params.insert(params.end(), posted.begin(), posted.end());
    Answer(params);
  }
  // count names new to the process (prefix + number), each with a value.
  static Params Names(const std::u16string& prefix, int count, const std::u16string& value) {
    Params names;
    for (int i = 0; i < count; ++i) names.emplace_back(prefix + IntToAStr(i), value);
    return names;
  }
  // Every row of the login's sessions table with its moment and every property row, as text.
  std::string Dump() {
    std::string out;
    for (const ValueTreeRow* row : *context_->LoginSessionsTable->rows) {
      out += AStrToUtf8(CellText(row, names::Session) + u"/" + CellText(row, names::Tab) + u"@" +
                        CellText(row, names::MomentChange)) + ":";
      const ValueTable* properties = RowPropertiesTable(row);
      for (const ValueTreeRow* p : *properties->rows) {
        for (const char16_t* column : {u"Property", u"Value", u"Type", u"Name", u"UI", u"TypesForChoose"}) {
          out += AStrToUtf8(p->GetSByName(column)) + "|";
        }
        out += ";";
      }
      out += "\n";
    }
    return out + "long texts " + std::to_string(context_->LongTextStore->Count());
  }
  int LogLinesWith(AStrView text) {
    int n = 0;
    for (int64_t i = 0; i < LogCount(); ++i) n += LogLine(i).find(text) != AStr::npos;
    return n;
  }
  std::string TabValue(AStrView property, AStrView ui = u"") {
    return AStrToUtf8(GetTabProperty(context_->CurrentTabProperties, property, ui));
  }
};

TEST_F(SessionBudget, AQuestionPastTheBudgetIsRefusedAndChangesNothing) {
  SetGeneral(kPostedBytesSetting, u"100000");
  Ask(u"", {{u"p:Note", u"first"}, {u"ch:Goods:a", u"1"}, {u"sort", u"Name"}});
  const AStr tab = context_->CurrentTab;
  Ask(tab, {{u"p:Note", u"second"}});
  ASSERT_EQ(Text(), "BuildListFormPage");
  const std::string before = Dump();

  // 400 new names with long values: far more than the budget.
  const Params big = Names(u"big name ", 400, std::u16string(100, u'v'));
  const struct {
    const char* what;
    AStr tab;
    const char16_t* q;
    Params more;
  } cases[] = {
      {"the same tab", tab, u"Catalog.Goods", {}},
      {"a new tab", u"", u"Catalog.Goods", {}},
      {"the menu's new tab", tab, u"Menu", {}},
      {"a choice page's action", tab, u"Catalog.Goods", {{u"action", u"Select"}}},
      {"a change of a held value too", tab, u"Catalog.Goods", {{u"p:Note", u"third"}, {u"ch:Goods:b", u"1"}}},
  };
  for (const auto& c : cases) {
    Params posted = c.more;
    posted.insert(posted.end(), big.begin(), big.end());
    Ask(c.tab, posted, c.q);
    EXPECT_EQ(Text().rfind("Error! the question is too large: its session would hold more than 100000 bytes", 0), 0u)
        << c.what << ": " << Text();
    EXPECT_EQ(Value("a"), Text()) << c.what;
    EXPECT_EQ(Dump(), before) << c.what;
  }
  EXPECT_EQ(LogLinesWith(u"Error! a question of the session S1 of the login Administrator is refused"), 1)
      << "one line while the session's questions are refused";

  // A question that fits is taken again.
  Ask(tab, {{u"p:Note", u"third"}, {u"ch:Goods:b", u"1"}});
  EXPECT_EQ(Text(), "BuildListFormPage");
  EXPECT_EQ(TabValue(u"Note"), "third");
  EXPECT_EQ(TabValue(u"Goods", u"b"), "1");
  EXPECT_EQ(TabValue(u"sort"), "Name");
  Ask(tab, big);
  EXPECT_EQ(LogLinesWith(u"Error! a question of the session S1 of the login Administrator is refused"), 2);
}

TEST_F(SessionBudget, PostingAgainCostsNothingAndDroppedTabsGiveRoomBack) {
  SetGeneral(kPostedBytesSetting, u"100000");
  SetGeneral(kTabLimitSetting, u"2");
  const Params first = Names(u"first tab's name ", 60, u"a value of the first tab");
  Ask(u"", first);
  const AStr tabA = context_->CurrentTab;
  ASSERT_EQ(TabValue(u"first tab's name 59"), "a value of the first tab");
  // Everything posted again as it is (the client program does so): nothing grows.
  for (int i = 0; i < 3; ++i) {
    Ask(tabA, first);
    EXPECT_EQ(Text(), "BuildListFormPage") << i;
  }
  Ask(u"", Names(u"second tab's name ", 60, u"a value of the second tab"));
  EXPECT_EQ(Text(), "BuildListFormPage");
  const Params third = Names(u"third tab's name ", 60, u"a value of the third tab");
  Ask(u"", third);
  EXPECT_EQ(Text().rfind("Error! the question is too large", 0), 0u);

  // A new tab that posts nothing is opened and the first tab, used longest ago, goes: its room
  // is the third tab's.
  Ask(u"", {});
  const AStr tabC = context_->CurrentTab;
  EXPECT_EQ(SessionTabTable(context_->LoginSessionsTable, u"S1", tabA), nullptr);
  Ask(tabC, third);
  EXPECT_EQ(Text(), "BuildListFormPage");
  EXPECT_EQ(TabValue(u"third tab's name 0"), "a value of the third tab");
  EXPECT_LE(SessionHeldBytes(*context_, context_->LoginSessionsTable, u"S1"), 100000);
}

TEST_F(SessionBudget, TheTextsOfDroppedTabsGoWithTheQuestionThatDropsThem) {
  SetGeneral(kTabLimitSetting, u"2");
  Ask(u"", {});
  SweepPassingStrings();
  const int64_t before = InternedLiveCount();
  Ask(u"", Names(u"a name only this tab holds ", 5000, u"1"));
  ASSERT_EQ(TabValue(u"a name only this tab holds 4999"), "1");
  EXPECT_GE(InternedLiveCount(), before + 5000);
  Ask(u"", {});
  Ask(u"", {});  // the tab of the 5 000 names goes
  EXPECT_EQ(FindInternedNumber(u"a name only this tab holds 0"), 0);
  EXPECT_EQ(FindInternedNumber(u"a name only this tab holds 4999"), 0);
  EXPECT_LE(InternedLiveCount(), before + 100);
}

}  // namespace
