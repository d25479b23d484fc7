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

// ---- Refusing the checks of a login after too many failures ----

class PasswordRefusalTest : public PasswordTest {
 protected:
  // Failures of the login, a minute apart from 12:00 on.
  void Failures(AStrView login, int count) {
    for (int i = 0; i < count; ++i) ASSERT_EQ(Check(store_, login, u"x", i), 0);
  }
  int Check(TWebContext& store, AStrView login, AStrView typed, int minute) {
    store.CurrrentLogin = AStr(login);
    store.QuestionMoment = DateYMDHMS(2024, 3, 10, 12 + minute / 60, minute % 60, 0);
    return CheckPassword(store, PasswordDigest(u"pw"), typed);
  }
};

TEST_F(PasswordRefusalTest, ALoginIsRefusedAfterItsOwnFailuresPassTheLimitAndNoOtherIs) {
  Failures(u"Mallory", 50);
  EXPECT_EQ(Check(store_, u"Mallory", u"pw", 50), 1) << "fifty failures refuse nobody";
  EXPECT_EQ(Check(store_, u"Mallory", u"guess", 51), 0);
  EXPECT_EQ(store_.FailedPasswordCount, 51);
  EXPECT_TRUE(LogHas(u"Error! max errors pwd - the password of 'Mallory' is not checked for an hour"));

  // Mallory's checks are refused, even with the right password, and count no further failure.
  EXPECT_EQ(Check(store_, u"Mallory", u"pw", 52), kPasswordCheckRefused);
  EXPECT_EQ(Check(store_, u"Mallory", u"guess", 53), kPasswordCheckRefused);
  EXPECT_EQ(Log().size(), 51u);
  // Another login's mistake and right password behave as on a fresh start.
  EXPECT_EQ(Check(store_, u"Ivan", u"typo", 54), 0);
  EXPECT_EQ(Check(store_, u"Ivan", u"pw", 55), 1);
  EXPECT_EQ(Check(store_, u"Ivan", u"typo", 56), 0);
  EXPECT_EQ(Check(store_, u"Olga", u"pw", 57), 1);
  EXPECT_EQ(store_.FailedPasswordCount, 53) << "the log still holds every failure";
}

TEST_F(PasswordRefusalTest, TheRefusalEndsAnHourAfterTheLoginsLastFailureAndOutlivesAReopening) {
  Failures(u"Mallory", 50);
  ASSERT_EQ(Check(store_, u"Mallory", u"guess", 51), 0);  // newest failure at 12:51
  ASSERT_EQ(Check(store_, u"Ivan", u"typo", 52), 0);

  TWebContext reopened;
  Load(reopened);
  EXPECT_EQ(Check(reopened, u"Mallory", u"pw", 60 + 51), kPasswordCheckRefused) << "13:51 is within the hour";
  EXPECT_EQ(Check(reopened, u"Ivan", u"pw", 60 + 51), 1);
  reopened.CurrrentLogin = u"Mallory";
  reopened.QuestionMoment = DateYMDHMS(2024, 3, 10, 13, 51, 1);
  EXPECT_EQ(CheckPassword(reopened, PasswordDigest(u"pw"), u"pw"), 1);
}

TEST_F(PasswordRefusalTest, TheRefusalTextNamesTheLogin) {
  EXPECT_EQ(PasswordChecksRefusedText(u"Mallory"),
            u"Too many failed passwords: the password of 'Mallory' is not checked until one hour after the "
            u"last failed password");
}
