// What a long-running server keeps of its sessions: the texts of dropped tabs and sessions are
// freed, "ClearSessions" removes the listed sessions' rows and texts, and the saved sessions file
// is written as before.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "runtime/passing_strings.h"
#include "runtime/unique_strings.h"
#include "web/answer_driver.h"
#include "web/session_bounds.h"
#include "web/session_tab_store.h"
#include "answer_test_support.h"
#include "web_test_support.h"

using namespace kovra;
using namespace kovra::testing;

namespace {

class SessionMemory : public LoadedContext {
 protected:
  void SetGeneral(AStrView property, AStrView value) {
    ValueTreeRow* row = FindOrAddPropertyRow(context_->TableGeneralParameters, property);
    SetCellText(row, names::Value, value);
  }
  // The sessions of the current login table, without the login-wide "" one.
  std::set<AStr> Sessions() {
    std::set<AStr> sessions;
    for (const ValueTreeRow* row : *context_->LoginSessionsTable->rows) {
      const AStr session = CellText(row, names::Session);
      if (!session.empty()) sessions.insert(session);
    }
    return sessions;
  }
  void Post(AStrView property, AStrView value) {
    SetTabProperty(context_->CurrentTabProperties, property, value, u"", u"", u"");
  }
  // The texts held after a sweep.
  static int64_t HeldAfterSweep() {
    SweepPassingStrings();
    return InternedLiveCount();
  }
  // "ClearSessions" as the server asks it, for the listed sessions.
  void ClearSessions(const std::vector<AStr>& sessions) {
    ValueList* question = context_->QuestionParameters;
    question->Clear();
    for (const AStr& id : sessions) question->Add(u"delete", id);
    question->Add(u"ClearSessions", u"q");
    context_->Question = u"ClearSessions";
    context_->ThisAdministrator = 2;
    AnswerQuestion(*context_);
    context_->LoginSessionsTable = GetLoginSessionsTable(*context_, u"Bob");
  }
};

TEST_F(SessionMemory, TheTextsOfATabDroppedByTheLimitAreNoLongerHeld) {
  SetGeneral(kTabLimitSetting, u"2");
  Ask(u"S1");
  Post(u"p:Note", u"tab 1 note 0c1d");
  Post(u"findstr", u"tab 1 search 0c1d");
  Post(u"p:Shared", u"posted into two tabs 0c1d");
  Ask(u"S1");
  const int64_t before = HeldAfterSweep();
  Post(u"p:Note", u"posted only into tab 2 0c1d");
  Post(u"findstr", u"searched only in tab 2 0c1d");
  Post(u"p:Shared", u"posted into two tabs 0c1d");
  EXPECT_EQ(InternedLiveCount(), before + 2);
  const int64_t highest = InternedCount();

  Ask(u"S1", u"1");  // tab 2 is now the one used longest ago
  EXPECT_EQ(Ask(u"S1"), u"3");
  EXPECT_EQ(HeldAfterSweep(), before);
  EXPECT_EQ(FindInternedNumber(u"posted only into tab 2 0c1d"), 0);
  EXPECT_EQ(FindInternedNumber(u"searched only in tab 2 0c1d"), 0);
  // Tab 1 still holds the text posted into both.
  EXPECT_EQ(context_->GetSessionTabProperty(u"Bob", u"S1", u"1", u"p:Shared"),
            u"posted into two tabs 0c1d");

  // The freed numbers are given to the next new texts: the table does not grow.
  Ask(u"S1", u"3");
  Post(u"p:Note", u"a later text 0c1d");
  Post(u"findstr", u"a later search 0c1d");
  EXPECT_EQ(InternedCount(), highest);
  EXPECT_EQ(context_->GetSessionTabProperty(u"Bob", u"S1", u"3", u"findstr"), u"a later search 0c1d");
}

TEST_F(SessionMemory, AValueOverwrittenInATabIsFreedAndTheNewOneKept) {
  Ask(u"S1");
  Post(u"findstr", u"first search 7e2a");
  const int64_t before = HeldAfterSweep();
  Post(u"findstr", u"second search 7e2a");
  EXPECT_EQ(HeldAfterSweep(), before);
  EXPECT_EQ(FindInternedNumber(u"first search 7e2a"), 0);
  EXPECT_EQ(GetTabProperty(context_->CurrentTabProperties, u"findstr", u""), u"second search 7e2a");
}

TEST_F(SessionMemory, ATextAlsoKeptElsewhereStaysWhenItsTabGoes) {
  Ask(u"S1");
  Post(u"p:Note", u"kept by a name 5b3f");
  const Type64 kept = StrToType64(u"kept by a name 5b3f");  // a caller keeps the value
  context_->SetSessionWideProperty(u"p:Other", u"other 5b3f", u"");
  DeleteSessionRows(context_->LoginSessionsTable, {u"S1"});
  SweepPassingStrings();
  EXPECT_EQ(Type64ToStr(kept), u"kept by a name 5b3f");
  EXPECT_EQ(FindInternedNumber(u"other 5b3f"), 0);
}

TEST_F(SessionMemory, TheSessionBoundSettingAndItsDefault) {
  EXPECT_EQ(MaxSessionsPerLogin(*context_), 1000);
  const struct {
    const char16_t* setting;
    int64_t bound;
  } cases[] = {{u"5", 5}, {u" 12 ", 12}, {u"1", 1}, {u"0", 1000}, {u"-3", 1000}, {u"many", 1000}};
  for (const auto& c : cases) {
    SetGeneral(kSessionLimitSetting, c.setting);
    EXPECT_EQ(MaxSessionsPerLogin(*context_), c.bound) << AStrToUtf8(c.setting);
  }
}

TEST_F(SessionMemory, ClearSessionsRemovesTheListedSessionsAndTheirTexts) {
  std::vector<AStr> cleared;
  for (int i = 0; i < 40; ++i) {
    const AStr session = u"C" + IntToAStr(i);
    Ask(session);
    Post(u"findstr", u"search of " + session + u" 44d0");
    if (i % 2 == 0) cleared.push_back(session);
  }
  context_->SetLoginWideProperty(u"Remembered", u"", u"login-wide 44d0");
  cleared.push_back(u"never seen 44d0");
  ClearSessions(cleared);
  EXPECT_EQ(context_->AnswerText, u"1");
  const std::set<AStr> left = Sessions();
  EXPECT_EQ(left.size(), 20u);
  for (int i = 1; i < 40; i += 2) EXPECT_TRUE(left.contains(u"C" + IntToAStr(i))) << i;
  EXPECT_EQ(FindInternedNumber(u"search of C0 44d0"), 0);
  EXPECT_EQ(FindInternedNumber(u"search of C38 44d0"), 0);
  EXPECT_NE(FindInternedNumber(u"search of C39 44d0"), 0);
  EXPECT_EQ(context_->GetSessionTabProperty(u"Bob", u"C39", u"1", u"findstr"), u"search of C39 44d0");
  EXPECT_EQ(context_->GetLoginWideProperty(u"Remembered"), u"login-wide 44d0");
}

TEST_F(SessionMemory, ClearSessionsHoldsNothingForIdsItDoesNotKnow) {
  Ask(u"Known");
  Post(u"findstr", u"search of Known 5e21");
  context_->CurrentTabProperties = nullptr;
  const int64_t held = HeldAfterSweep();
  std::vector<AStr> ids;
  for (int i = 0; i < 200000; ++i) ids.push_back(u"unknown " + IntToAStr(i));
  ids.push_back(u"Known");
  ClearSessions(ids);
  EXPECT_EQ(context_->AnswerText, u"1");
  EXPECT_TRUE(Sessions().empty());
  // One message row, for the one session removed; no text of an unknown id is kept.
  ASSERT_EQ(context_->MessagesTable->RowCount(), 1);
  EXPECT_EQ(CellText((*context_->MessagesTable->rows)[0], names::Message),
            u"Deleting session data Known");
  EXPECT_EQ(FindInternedNumber(u"unknown 17"), 0);
  EXPECT_LE(HeldAfterSweep(), held + 2);  // the message and its moment
}

TEST_F(SessionMemory, ARefusedLoginStoresNoSession) {
  ValueList* question = context_->QuestionParameters;
  question->Clear();
  question->Add(u"Analyst", u"login");
  question->Add(u"wrong", u"pwd");
  question->Add(u"R1", u"idq");
  question->Add(u"History", u"q");
  context_->Question = u"History";
  context_->ThisAdministrator = 0;
  AnswerQuestion(*context_);
  EXPECT_EQ(context_->AnswerText, u"Invalid password");
  const ValueTable* sessions = GetLoginSessionsTable(*context_, u"Analyst");
  EXPECT_FALSE(HasSessionRows(sessions, u"R1"));
}

}  // namespace

namespace {

std::string FileBytes(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace

// The same questions of session S1, posting texts either kept (as the store held every text
// before it had passing texts) or passing, with another session taking and freeing passing
// texts in between so that later texts are given freed numbers.
class SavedSessions : public SessionMemory {
 protected:
  std::string SaveAfterQuestions(bool kept) {
    const AStr texts[] = {u"first note b8e1", u"line one\r\nline two b8e1",
                          u"2024-01-02 03:04:05", u"search b8e1", u"Capt", u""};
    const auto text = [kept](const AStr& value) {
      if (kept) InternString(value);
      return value;
    };
    for (int tab = 0; tab < 3; ++tab) {
      Ask(text(u"S1 b8e1"));
      for (size_t i = 0; i < std::size(texts); ++i) {
        const AStr n = IntToAStr(static_cast<int64_t>(i));
        SetTabProperty(context_->CurrentTabProperties, text(u"p:F" + n + u" b8e1"),
                       text(texts[i] + IntToAStr(tab)), text(u"ui " + n + u" b8e1"), u"String", u"");
      }
      if (!kept) {
        Ask(u"Churn b8e1");
        Post(u"p:X", u"churn b8e1 " + IntToAStr(tab));
        DeleteSessionRows(context_->LoginSessionsTable, {u"Churn b8e1"});
        SweepPassingStrings();
      }
    }
    EXPECT_TRUE(SaveSettingsTables(*context_));
    return FileBytes(folder_ / "Logins" / "Bob" / "TableParametersSessions.sft");
  }
};

TEST_F(SavedSessions, TheFileIsTheSameWithPassingOrKeptTexts) {
  const std::string passing = SaveAfterQuestions(false);
  ASSERT_NE(passing.find("first note b8e1"), std::string::npos);
  CloseAndFree(context_);
  std::filesystem::remove_all(folder_);
  std::filesystem::create_directory(folder_);
  context_ = NewLoadedContext();
  SweepPassingStrings();  // the texts of the first run are passing ones no table holds now
  EXPECT_EQ(SaveAfterQuestions(true), passing);
}
