// The password check and the failed-password log with its one-hour window.
#include "users/password_check.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "runtime/builtins_dates.h"
#include "runtime/password_digest.h"
#include "store_fixture.h"

using namespace kovra;
using kovra::testing::LogHas;
using kovra::testing::StoreTest;

class PasswordTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    Load(store_);
    store_.QuestionMoment = DateYMDHMS(2024, 3, 10, 12, 0, 0);
    store_.CurrrentLogin = u"Ivan";
  }
  std::vector<AStr> Log() const {
    return ReadRows(u"TableLoginsErrorPwd.sft", u"Description,TimeEntry");
  }
  TWebContext store_;
};

TEST_F(PasswordTest, ARightPasswordTouchesNothing) {
  EXPECT_EQ(CheckPassword(store_, PasswordDigest(u"pw"), u"pw"), 1);
  EXPECT_EQ(CheckPassword(store_, u"", u""), 1);
  EXPECT_FALSE(Exists(u"TableLoginsErrorPwd.sft"));
  EXPECT_EQ(store_.FailedPasswordCount, 0);
}

TEST_F(PasswordTest, AWrongPasswordIsLoggedNewestFirst) {
  EXPECT_EQ(CheckPassword(store_, PasswordDigest(u"pw"), u"PW"), 0);
  EXPECT_EQ(store_.FailedPasswordCount, 1);
  EXPECT_EQ(Log(), (std::vector<AStr>{u"Ivan|2024-03-10 12:00:00"}));

  // An empty stored password accepts only the empty password.
  store_.CurrrentLogin = u"Guest";
  store_.QuestionMoment = DateYMDHMS(2024, 3, 10, 12, 10, 0);
  EXPECT_EQ(CheckPassword(store_, u"", u"x"), 0);
  EXPECT_EQ(store_.FailedPasswordCount, 2);
  EXPECT_EQ(Log(), (std::vector<AStr>{u"Guest|2024-03-10 12:10:00", u"Ivan|2024-03-10 12:00:00"}));
}

TEST_F(PasswordTest, TheLogStartsAfreshOnlyAfterAQuietHour) {
  struct Case {
    int seconds;      // after the newest logged failure
    size_t expected;  // rows afterwards
  } cases[] = {{3600, 3}, {3601, 1}, {0, 3}, {-60, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    WriteTable(u"TableLoginsErrorPwd.sft", u"Description,TimeEntry",
               {{u"Olga", u"2024-03-10 11:00:00"}, {u"Petr", u"2024-03-10 10:30:00"}});
    store_.QuestionMoment =
        MomentValue(MomentSeconds(DateYMDHMS(2024, 3, 10, 11, 0, 0)) + c.seconds);
    store_.PasswordLock = {};  // the log's window, not the pauses of Ivan's run, is looked at here
    EXPECT_EQ(CheckPassword(store_, u"", u"wrong"), 0);
    EXPECT_EQ(store_.FailedPasswordCount, static_cast<int64_t>(c.expected));
    const std::vector<AStr> log = Log();
    ASSERT_EQ(log.size(), c.expected);
    EXPECT_EQ(log[0].substr(0, 5), u"Ivan|");
  }
}

TEST_F(PasswordTest, FailuresOfAllLoginsAddUpAcrossReloads) {
  for (int i = 0; i < 51; ++i) {
    store_.CurrrentLogin = u"L" + IntToString(i);
    store_.QuestionMoment = DateYMDHMS(2024, 3, 10, 12, i, 0);
    CheckPassword(store_, u"", u"x");
  }
  EXPECT_EQ(store_.FailedPasswordCount, 51);

  TWebContext reopened;
  Load(reopened);
  EXPECT_EQ(reopened.FailedPasswordCount, 0);
  reopened.CurrrentLogin = u"Ivan";
  reopened.QuestionMoment = DateYMDHMS(2024, 3, 10, 13, 0, 0);
  CheckPassword(reopened, u"", u"x");
  EXPECT_EQ(reopened.FailedPasswordCount, 52);
}

TEST_F(PasswordTest, AnUnreadableEntryKeepsCounting) {
  WriteTable(u"TableLoginsErrorPwd.sft", u"Description,TimeEntry", {{u"Olga", u"garbage"}});
  EXPECT_EQ(CheckPassword(store_, u"", u"x"), 0);
  EXPECT_EQ(store_.FailedPasswordCount, 2);
}

TEST_F(PasswordTest, ALoginShapedLikeAMomentIsLoggedAsText) {
  store_.CurrrentLogin = u"2024-99-99 99:99:99";
  EXPECT_EQ(CheckPassword(store_, u"", u"x"), 0);
  EXPECT_EQ(Log(), (std::vector<AStr>{u"2024-99-99 99:99:99|2024-03-10 12:00:00"}));
}

TEST_F(PasswordTest, AFailedWriteIsLogged) {
  std::filesystem::create_directories(dir_ + "/TableLoginsErrorPwd.sft/x");
  EXPECT_EQ(CheckPassword(store_, u"", u"x"), 0);
  EXPECT_EQ(store_.FailedPasswordCount, 1);
  EXPECT_TRUE(LogHas(u"Can not write a file - " + PathOf(u"TableLoginsErrorPwd.sft")));
}

// ---- Pauses of a login's checks after failures in a row ----

class PasswordPauseTest : public PasswordTest {
 protected:
  // The check of the login at that second after 12:00.
  int Check(TWebContext& store, AStrView login, AStrView typed, int second) {
    store.CurrrentLogin = AStr(login);
    store.QuestionMoment = MomentValue(MomentSeconds(DateYMDHMS(2024, 3, 10, 12, 0, 0)) + second);
    return CheckPassword(store, PasswordDigest(u"pw"), typed);
  }
};

TEST_F(PasswordPauseTest, AGuesserGetsAboutOneTryAMinuteAndTheOwnerGetsInAMinuteAfter) {
  // Three failures in a row are taken as they come; then the pauses begin at 1 s.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Check(store_, u"Mallory", u"guess", 0), 0) << i;
  EXPECT_TRUE(LogHas(u"Error! max errors pwd - the checks of 'Mallory' pause after every further failure, up to 60 s"));
  EXPECT_EQ(Check(store_, u"Mallory", u"pw", 0), kPasswordCheckRefused) << "not even the right password";
  EXPECT_EQ(PasswordPauseLeft(store_, u"Mallory"), 1);

  // A guess every second for ten minutes: the pauses double (1, 2, 4 ... 60 s); what comes
  // during a pause is refused and neither compared nor counted.
  int counted = 3;
  int refused = 0;
  int64_t longest = 0;
  for (int second = 1; second <= 600; ++second) {
    const int result = Check(store_, u"Mallory", u"guess", second);
    if (result == 0) {
      ++counted;
      longest = std::max(longest, PasswordPauseLeft(store_, u"Mallory"));
    } else {
      EXPECT_EQ(result, kPasswordCheckRefused);
      ++refused;
    }
  }
  EXPECT_EQ(longest, kLongestPasswordPause);
  EXPECT_LE(counted, 3 + 7 + 10) << "seven doublings, then one try a minute";
  EXPECT_EQ(Log().size(), static_cast<size_t>(counted)) << "only the tries taken are logged";
  EXPECT_EQ(store_.FailedPasswordCount, counted);

  // Another login is checked as on a fresh start meanwhile.
  EXPECT_EQ(Check(store_, u"Ivan", u"typo", 600), 0);
  EXPECT_EQ(Check(store_, u"Ivan", u"pw", 600), 1);

  // The guessing stops: within a minute the owner's right password is taken and ends the run.
  const int64_t left = PasswordPauseLeft(store_, u"Mallory");
  EXPECT_GT(left, 0);
  EXPECT_LE(left, kLongestPasswordPause);
  EXPECT_EQ(Check(store_, u"Mallory", u"pw", 600 + static_cast<int>(left)), 1);
  EXPECT_EQ(Check(store_, u"Mallory", u"typo", 661), 0);
  EXPECT_EQ(Check(store_, u"Mallory", u"pw", 661), 1) << "a fresh run begins with free failures";
}

TEST_F(PasswordPauseTest, ARunOutlivesAReopeningOfTheBase) {
  for (int i = 0; i < 5; ++i) ASSERT_EQ(Check(store_, u"Mallory", u"guess", i * 10), 0) << i;  // last at 12:00:40

  TWebContext reopened;
  Load(reopened);
  EXPECT_EQ(Check(reopened, u"Mallory", u"pw", 41), kPasswordCheckRefused) << "the pause of five failures is 4 s";
  EXPECT_EQ(PasswordPauseLeft(reopened, u"Mallory"), 3);
  EXPECT_EQ(Check(reopened, u"Ivan", u"pw", 41), 1);
  EXPECT_EQ(Check(reopened, u"Mallory", u"pw", 44), 1);
}

TEST_F(PasswordPauseTest, TheRefusalSaysWhenToTryAgain) {
  EXPECT_EQ(PasswordChecksRefusedText(u"Mallory", 8), u"Too many failed passwords for 'Mallory': try again in 8 s");
  EXPECT_EQ(PasswordChecksRefusedText(u"Mallory", 0), u"Too many failed passwords for 'Mallory': try again in 1 s");
}
