// The login question of a scrambled session: the client's lines accepted by the server's checks,
// every refusal with its client and log texts, the proof, a key file changed on disk, and a
// session opened this way answered end to end through the question processing.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

#include "datasource/login_question.h"
#include "datasource/scrambling.h"
#include "key_files.h"
#include "runtime/exception.h"
#include "served_base_fixture.h"

using namespace kovra;
using kovra::testing::KeyFiles;
using kovra::testing::ServedBaseTest;

namespace {

constexpr char16_t kTestKeyChecksum[] = u"274950986766";
constexpr char16_t kSession[] = u"1234567";

StringList Lines(std::initializer_list<AStr> lines) { return StringList(lines); }

// The proof of a digest as the login question defines it: the 32-bit sum of its units and CR LF.
AStr ExpectedProof(AStrView digest) {
  uint32_t sum = 13 + 10;
  for (const char16_t unit : digest) sum += unit;
  return ScrambledSumText(sum);
}

class LoginQuestion : public ServedBaseTest {
 protected:
  void SetUp() override {
    ServedBaseTest::SetUp();
    base_.SetCompressionFile(KeyFiles::Get().Full());
    ASSERT_EQ(base_.KeyChecksum, kTestKeyChecksum);
    Open();
  }
  // The login question a client with the test key sends for the login and password.
  StringList ClientLines(AStrView login, AStrView password, AStrView session = kSession) {
    StringList lines;
    EXPECT_EQ(BuildLoginQuestion(base_, lines, login, PasswordDigest(password), session), u"");
    return lines;
  }
};

TEST_F(LoginQuestion, TheClientsLinesOpenTheSessionForTheLogin) {
  const StringList lines = ClientLines(u"Carol", u"carol");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], u"Carol");
  EXPECT_EQ(lines[1], kTestKeyChecksum);
  EXPECT_EQ(lines[2], ExpectedProof(PasswordDigest(u"carol")));

  base_.LogErrorText = u"old";
  base_.AnswerErrorText = u"old";
  EXPECT_TRUE(base_.CheckFirstSessionQuery(lines, 0, kSession));
  EXPECT_EQ(base_.LogErrorText, u"");
  EXPECT_EQ(base_.AnswerErrorText, u"");
  EXPECT_EQ(base_.SessionLogins[kSession], u"Carol");
  // The digest never stays in the served base's scratch lists.
  EXPECT_TRUE(base_.InternalQuestionLines.lines.empty());
  EXPECT_TRUE(base_.InternalAnswerLines.lines.empty());

  // The relay's group of five lines: the count and the session line come first.
  StringList group = Lines({u"5", u"7654321-1"});
  group.insert(group.end(), lines.begin(), lines.end());
  EXPECT_TRUE(base_.CheckFirstSessionQuery(group, 2, u"7654321"));
  EXPECT_EQ(base_.SessionLogins[u"7654321"], u"Carol");
}

TEST_F(LoginQuestion, RefusalsTellTheClientAndTheOperatorWithoutSecrets) {
  const AStr carolProof = ExpectedProof(PasswordDigest(u"carol"));
  const AStr bobProof = ExpectedProof(PasswordDigest(u"bob"));
  const AStr key = KeyFiles::Get().Full();
  struct Case {
    StringList lines;
    int64_t b;
    AStr answer;
    AStr log;
  };
  const AStr s = u", Session: 1234567";
  const Case cases[] = {
      {Lines({u"Carol", kTestKeyChecksum}), 0, u"Error! file no idq",
       u"Error! CheckFirstSessionQuery - file no idq" + s},
      {Lines({u"5", u"1234567-1", u"Carol", kTestKeyChecksum}), 2, u"Error! file no idq",
       u"Error! CheckFirstSessionQuery - file no idq" + s},
      {Lines({u"Carol", kTestKeyChecksum, carolProof}), -1, u"Error! file no idq",
       u"Error! CheckFirstSessionQuery - file no idq" + s},
      {Lines({u"Carol", kTestKeyChecksum, carolProof}), INT64_MAX, u"Error! file no idq",
       u"Error! CheckFirstSessionQuery - file no idq" + s},
      {Lines({u"Carol", u"12345", carolProof}), 0, u"Error! file compression other, see on server",
       u"Error! CheckFirstSessionQuery - file compression other, 12345(client) <> ***(" + key + u")" + s},
      {Lines({u"Carol", u"0" + AStr(kTestKeyChecksum), carolProof}), 0,
       u"Error! file compression other, see on server",
       u"Error! CheckFirstSessionQuery - file compression other, 0" + AStr(kTestKeyChecksum) +
           u"(client) <> ***(" + key + u")" + s},
      {Lines({u"Carol", u" " + AStr(kTestKeyChecksum), carolProof}), 0,
       u"Error! file compression other, see on server",
       u"Error! CheckFirstSessionQuery - file compression other,  " + AStr(kTestKeyChecksum) +
           u"(client) <> ***(" + key + u")" + s},
      {Lines({u"Nobody", kTestKeyChecksum, carolProof}), 0, u"Error! login not found: Nobody",
       u"Error! login not found: Nobody" + s},
      {Lines({u"carol", kTestKeyChecksum, carolProof}), 0, u"Error! login not found: carol",
       u"Error! login not found: carol" + s},
      {Lines({u"Dave", kTestKeyChecksum, ExpectedProof(PasswordDigest(u"dave"))}), 0,
       u"Error! login disable:Dave", u"Error! login disable:Dave" + s},
      // Without scrambling set for the login the right proof does not help.
      {Lines({u"Bob", kTestKeyChecksum, bobProof}), 0, u"Error! login compression not required: Bob",
       u"Error! login compression not required: Bob" + s},
      {Lines({u"Carol", kTestKeyChecksum, bobProof}), 0, u"Error! pwd error for login: Carol",
       u"Error! pwd error for login: Carol" + s},
      {Lines({u"Carol", kTestKeyChecksum, u"0" + carolProof}), 0,
       u"Error! pwd error for login: Carol", u"Error! pwd error for login: Carol" + s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(AStrToUtf8(c.log));
    EXPECT_FALSE(base_.CheckFirstSessionQuery(c.lines, c.b, kSession));
    EXPECT_EQ(base_.AnswerErrorText, c.answer);
    EXPECT_EQ(base_.LogErrorText, c.log);
    EXPECT_TRUE(base_.SessionLogins.empty());
    // The log never holds the password digest, the proof the server expects, or the server's
    // key checksum (beyond what the client itself sent).
    EXPECT_EQ(base_.LogErrorText.find(PasswordDigest(u"carol")), AStr::npos);
    EXPECT_EQ(base_.LogErrorText.find(carolProof), AStr::npos);
    const size_t client = base_.LogErrorText.find(u"(client) <> ");
    const AStr serverSide = client == AStr::npos ? base_.LogErrorText : base_.LogErrorText.substr(client);
    EXPECT_EQ(serverSide.find(kTestKeyChecksum), AStr::npos);
  }
}

TEST_F(LoginQuestion, TheProofDependsOnTheDigestAloneButNeedsTheKey) {
  StringList first;
  StringList second;
  ASSERT_EQ(BuildLoginQuestion(base_, first, u"Carol", u"ab", u"1"), u"");
  ASSERT_EQ(BuildLoginQuestion(base_, second, u"Carol", u"ba", u"9999999"), u"");
  EXPECT_EQ(first[2], u"000000DA");  // a, b, CR, LF
  EXPECT_EQ(second[2], first[2]);    // another session, another digest of the same sum

  // A session id that is no number raises, on both sides.
  StringList lines;
  EXPECT_THROW(BuildLoginQuestion(base_, lines, u"Carol", u"ab", u"1x"), ConversionError);
  EXPECT_THROW(base_.CheckFirstSessionQuery(ClientLines(u"Carol", u"carol"), 0, u"1x"),
               ConversionError);
  EXPECT_TRUE(base_.InternalQuestionLines.lines.empty());

  // Without key data on the server: the client keeps the login and checksum and gets the error;
  // the server refuses the login question with it.
  const StringList good = ClientLines(u"Carol", u"carol");
  base_.KeyFilePath = KeyFiles::Get().Short();
  base_.DefineDataForCrypt();
  ASSERT_TRUE(base_.KeyData.empty());
  ASSERT_EQ(base_.KeyChecksum, kTestKeyChecksum);  // the old text stays
  EXPECT_EQ(BuildLoginQuestion(base_, lines, u"Carol", PasswordDigest(u"carol"), kSession),
            u"Error! DefineDataForCrypt");
  EXPECT_EQ(lines, Lines({u"Carol", kTestKeyChecksum}));
  EXPECT_FALSE(base_.CheckFirstSessionQuery(good, 0, kSession));
  EXPECT_EQ(base_.AnswerErrorText, u"Error! DefineDataForCrypt");
  EXPECT_EQ(base_.LogErrorText, u"Error! DefineDataForCrypt, Session: 1234567");

  // No base open: no login is known.
  base_.Connect(0);
  EXPECT_EQ(base_.CheckLogin(u"Carol", kSession, first[2]), u"Error! login not found: Carol");
}

TEST_F(LoginQuestion, AKeyFilePutInPlaceLaterIsTheOneCompared) {
  // The key file is missing when it is set, then copied in: the first login question loads it.
  const AStr late = folder_.Path("settings/late.cry");
  base_.SetCompressionFile(u"late.cry");
  ASSERT_EQ(base_.KeyFilePath, late);
  ASSERT_TRUE(base_.KeyData.empty());
  std::filesystem::copy_file(AStrToUtf8(KeyFiles::Get().Full()), AStrToUtf8(late));
  TDataBaseServer client;
  client.SetCompressionFile(KeyFiles::Get().Full());
  StringList lines;
  ASSERT_EQ(BuildLoginQuestion(client, lines, u"Carol", PasswordDigest(u"carol"), kSession), u"");
  EXPECT_TRUE(base_.CheckFirstSessionQuery(lines, 0, kSession)) << AStrToUtf8(base_.LogErrorText);

  // A new key file made on the server: clients with the old file are refused at once, a client
  // with the new file is let in.
  ASSERT_EQ(base_.CreateCompressionFile(), 1);
  EXPECT_FALSE(base_.CheckFirstSessionQuery(lines, 0, kSession));
  EXPECT_EQ(base_.AnswerErrorText, u"Error! file compression other, see on server");
  client.SetCompressionFile(late);
  ASSERT_EQ(BuildLoginQuestion(client, lines, u"Carol", PasswordDigest(u"carol"), kSession), u"");
  EXPECT_TRUE(base_.CheckFirstSessionQuery(lines, 0, kSession));
}

// ---- A scrambled session end to end ----

TEST_F(LoginQuestion, AScrambledQuestionOfTheSessionIsAnsweredScrambledForItsLogin) {
  TDataBaseServer client;
  client.SetCompressionFile(KeyFiles::Get().Full());
  StringList login;
  ASSERT_EQ(BuildLoginQuestion(client, login, u"Carol", PasswordDigest(u"carol"), kSession), u"");
  ASSERT_TRUE(base_.CheckFirstSessionQuery(login, 0, kSession));

  // The client scrambles its question; its own "login" pair is not the one answered for.
  const StringList plain = Lines({u"login", u"Bob", u"idq", kSession, u"q", u"Menu", u"note",
                                  u"Привет<CRLF>мир", u"", u"skipped"});
  StringList question = Lines({u"cryptcrc", u""});
  question[1] = client.EncryptStrings(plain, question, kSession);
  StringList answer;
  // The home page answers with the base kind and the program title.
  const AStr homeTitle = u"SAC - " + base_.ProgramTitleWithVersion();
  EXPECT_EQ(base_.ProcessQuestion(question, answer, kSession), homeTitle + u", Session=1234567");
  EXPECT_EQ(context().CurrrentLogin, u"Carol");
  EXPECT_EQ(context().GetQuestionParameter(u"note"), u"Привет\r\nмир");
  EXPECT_EQ(context().GetQuestionParameter(u"q"), u"Menu");
  EXPECT_EQ(StringListIndexOf(context().QuestionParameters->values, u"skipped"), -1);
  EXPECT_EQ(base_.QuestionCompressed, 1);

  // The answer comes back scrambled and decodes for the client.
  ASSERT_GE(answer.size(), 3u);
  EXPECT_EQ(answer[0], u"cryptcrc");
  StringList decoded;
  ASSERT_TRUE(client.DecryptStrings(answer, decoded, kSession, answer[1]));
  EXPECT_EQ(PairValue(decoded, u"a"), AStrToUtf8(homeTitle));
  EXPECT_EQ(PairValue(decoded, u"q"), "Menu");

  // The same question in another session that never sent its login question.
  StringList stranger = Lines({u"cryptcrc", u""});
  stranger[1] = client.EncryptStrings(plain, stranger, u"7777777");
  EXPECT_EQ(base_.ProcessQuestion(stranger, answer, u"7777777"), u"Error! login empty");
  EXPECT_TRUE(answer.empty());
  // Lines scrambled for another session do not decode.
  EXPECT_EQ(base_.ProcessQuestion(question, answer, u"7777777"), u"Error! DecryptStrings");

  // "MenuCry" now ends with the checksum of no scrambled text.
  StringList menuCry = Lines({u"login", u"Carol", u"pwd", u"carol", u"q", u"MenuCry"});
  base_.ProcessQuestion(menuCry, answer, kSession);
  ASSERT_GE(answer.size(), 2u);
  EXPECT_EQ(answer[answer.size() - 2], u"cryptcrc");
  EXPECT_EQ(answer.back(), u"00000000");
}

}  // namespace
