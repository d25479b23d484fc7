// The client side of a question: roads from addresses, session ids, passwords, the status line,
// merging posted values, the refusals of roads that send nothing, the login question's errors,
// answers that cannot be unscrambled, and the files an answer names.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>

#include "datasource/data_base_client.h"
#include "datasource/key_files.h"
#include "datasource/scrambling.h"
#include "runtime/password_digest.h"
#include "runtime/builtins_dates.h"
#include "runtime/values.h"
#include "served_base_fixture.h"
#include "support/test_relay.h"

using namespace kovra;
using namespace kovra::testing;

namespace {

constexpr int64_t kNow = 1765000123;  // a Unix time: mod 1000000 gives 123

// Puts a client beside the served base of the parent fixture. Its clock stands still at kNow, so
// session ids can be foretold, and its pauses are only added up, so a test that makes the client
// wait takes no real time.
class DataBaseClientTest : public ServedBaseTest {
 protected:
  void SetUp() override {
    ServedBaseTest::SetUp();
    client_.UnixTime = [] { return kNow; };
    client_.Sleep = [this](int ms) { slept_ += ms; };
  }
  // A scrambled client of the shared folder with the test key.
  void Scrambled(AStrView address) {
    // Has to be set before the address, because SetAddress reads it: the same relay address gives
    // kRoadRelay with 1 and kRoadRelayPlain with 0.
    client_.Scrambled = 1;
    client_.KeyFilePath = KeyFiles::Get().Full();
    client_.SetAddress(address);
  }
  // A new client on the test's clock and pauses.
  void Reset() {
    // Assigning a new client also replaces the clock and the pause function, so both are set
    // again. The pauses counted in slept_ so far are kept.
    client_ = TDataBaseClient();
    client_.UnixTime = [] { return kNow; };
    client_.Sleep = [this](int ms) { slept_ += ms; };
  }
  TDataBaseClient client_;
  int slept_ = 0;
};

// Empty text gives false, so a session id that was never made does not pass as a number.
bool AllDigits(const AStr& text) {
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return false;
  }
  return !text.empty();
}

// ---- Roads ----

TEST_F(DataBaseClientTest, TheAddressChoosesTheRoadAndTheSession) {
  const AStr folder = folder_.Path("shared");
  struct Case {
    AStr address;
    int scrambled;
    int road;
    const char* session;  // "shared", "relay" or the exact text
  };
  const Case cases[] = {
      {u"", 0, kRoadInProcess, "1"},
      {u"q=Menu", 1, kRoadInProcess, "1"},
      {folder, 1, kRoadSharedFolder, "shared"},
      {folder + u"/", 0, kRoadSharedFolder, "shared"},
      {u"http://relay.example/rdbs/AB-CD", 1, kRoadRelay, "relay"},
      {u"http://relay.example/rdbs/AB-CD", 0, kRoadRelayPlain, ""},
      // "/rdbs/" before character 16: no relay address.
      {u"http://a.examp/rdbs/AB-CD", 1, kRoadOtherWeb, "1"},
      {u"http://a.exampl/rdbs/AB-CD", 1, kRoadRelay, "relay"},
      {u"https://site.example/page", 1, kRoadOtherWeb, "1"},
      {u"http", 1, kRoadNone, "1"},
      {folder + u"/report.txt", 1, kRoadFilePath, "1"},
      {u"somewhere", 1, kRoadNone, "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(AStrToUtf8(c.address));
    TDataBaseClient client;
    client.UnixTime = [] { return kNow; };
    client.Scrambled = c.scrambled;
    // Uses up a request number and sets an earlier address, so that the case shows a change of
    // address with its counter going back to 0, not the first setting of a new client.
    client.NextRequestNumber();
    client.Address = u"previous";
    client.SetAddress(c.address);
    EXPECT_EQ(client.ModeConnection, c.road);
    EXPECT_EQ(client.RequestCounter, 0) << "a new session starts with request 1";
    const std::string kind = c.session;
    if (kind == "shared") {
      EXPECT_EQ(client.SessionId, u"123");
    } else if (kind == "relay") {
      ASSERT_GT(client.SessionId.size(), 6u) << "relay sessions are longer than shared-folder ones";
      EXPECT_TRUE(AllDigits(client.SessionId));
      // A relay id begins with the seconds since kRelaySessionEpoch, nine digits at this clock;
      // the digits after them tell apart clients started in the same second.
      EXPECT_EQ(client.SessionId.substr(0, 9), IntToAStr(kNow - kRelaySessionEpoch));
    } else {
      EXPECT_EQ(AStrToUtf8(client.SessionId), kind);
    }
  }
  TDataBaseClient empty;
  empty.SetAddress(u"x");
  // Clearing an address that was set does not leave it empty: it becomes the text of the menu
  // question.
  empty.SetAddress(u"");
  EXPECT_EQ(empty.Address, u"q=Menu");
}

TEST_F(DataBaseClientTest, RelayClientsStartingInTheSameSecondGetTheirOwnSessions) {
  std::set<AStr> sessions;
  for (int i = 0; i < 5; ++i) {
    TDataBaseClient client;
    // The clock gives the same second to all five, so the ids can differ only in what follows the
    // seconds. The set drops duplicates, so a size of 5 means that no two were equal.
    client.UnixTime = [] { return kNow; };
    client.Scrambled = 1;
    client.SetAddress(u"http://relay.example/rdbs/AB-CD");
    sessions.insert(client.SessionId);
  }
  EXPECT_EQ(sessions.size(), 5u);
}

TEST_F(DataBaseClientTest, SharedSessionsSkipIdsInUseAndOneDigitIds) {
  // The search starts at 123, from the clock. An answer file, a question file and a session folder
  // each take one id, and any one of these traces is enough to pass the id over, which leaves 126.
  folder_.Write("shared/123.ida", "\xEF\xBB\xBF");
  folder_.Write("shared/124.idq", "x\r\n");
  folder_.MakeFolder("shared/125");
  Scrambled(folder_.Path("shared"));
  EXPECT_EQ(client_.SessionId, u"126");

  TDataBaseClient early;
  // The next ids, 5 to 9, would be free as well, but the search goes straight to the first one
  // with two digits.
  early.UnixTime = [] { return int64_t{3000004}; };  // 4 modulo 1000000
  early.SetAddress(folder_.Path("shared"));
  EXPECT_EQ(early.SessionId, u"10") << "one-digit sessions would get no answer files";
}

// ---- Passwords and the status line ----

TEST_F(DataBaseClientTest, PasswordsOfScrambledBasesAreDigestsAndNeverShown) {
  TDataBaseClient plain;
  plain.SetPassword(u"secret");
  EXPECT_EQ(plain.Password, u"secret");
  EXPECT_EQ(plain.GetPassword(), u"secret");
  // Three asterisks are what GetPassword shows for a scrambled base. A form that sends them back
  // unchanged means "keep the password", so they must not replace the stored one; the plain client
  // follows the same rule.
  plain.SetPassword(u"***");
  EXPECT_EQ(plain.Password, u"secret");
  plain.SetPassword(u"");
  EXPECT_EQ(plain.GetPassword(), u"");

  TDataBaseClient scrambled;
  // Set before the password, since it decides whether the text or its digest is stored. From then
  // on the typed text cannot be read back from the client.
  scrambled.Scrambled = 1;
  scrambled.SetPassword(u"secret");
  EXPECT_EQ(scrambled.Password, PasswordDigest(u"secret"));
  EXPECT_EQ(scrambled.GetPassword(), u"***");
  scrambled.SetPassword(u"***");
  EXPECT_EQ(scrambled.Password, PasswordDigest(u"secret"));
}

TEST_F(DataBaseClientTest, TheStatusLineNamesTheBaseSessionAndTheTabsFigures) {
  client_.Name = u"Main";
  client_.Login = u"Bob";
  TClientTab tab;
  tab.Elapsed = 4;
  tab.Bytes = 120;
  // A tab not asked yet has a StartMoment of 0, which leaves the end of the line blank instead of
  // showing a date. The session is "1" because no address was set.
  EXPECT_EQ(client_.StatusLine(tab), u"Main, Login: Bob, session: 1, waiting: 4, byte: 120, moment update: ");
  tab.StartMoment = DateYMDHMS(2024, 5, 6, 7, 8, 9);
  EXPECT_EQ(client_.StatusLine(tab),
            u"Main, Login: Bob, session: 1, waiting: 4, byte: 120, moment update: 2024-05-06 07:08:09");
}

// ---- Posted values ----

TEST_F(DataBaseClientTest, MergingPostedValuesResetsTicksAndFillsTheBlankedAction) {
  StringList tab = {u"q", u"Catalog.Goods", u"ch:list:7", u"1", u"p:Flag", u"1", u"action", u"Save",
                    u"p:Name", u"Old", u"ch:list:8", u"0"};
  const StringList posted = {u"p:Name", u"New", u"view", u"", u"action", u"Refresh", u"page", u"2"};
  // With 1 as the last argument the ticks go to "0" and the action pair is emptied before the
  // posted values are merged. Then "p:Name" is found and set; "view" has no value and is dropped;
  // "action" no longer exists by name, so it takes the emptied pair, here its own old place;
  // "page" finds neither and is appended. The returned query holds the posted pairs without
  // "view".
  const AStr query = MergeTabParameters(client_, tab, posted, 1);
  EXPECT_EQ(query, u"p:Name=New&action=Refresh&page=2");
  const StringList expected = {u"q",      u"Catalog.Goods", u"ch:list:7", u"0",   u"p:Flag", u"0",
                               u"action", u"Refresh",       u"p:Name",    u"New", u"ch:list:8", u"0",
                               u"page",   u"2"};
  EXPECT_EQ(tab, expected);

  StringList kept = {u"action", u"Save", u"ch:list:7", u"1"};
  EXPECT_EQ(MergeTabParameters(client_, kept, {}, 0), u"");
  EXPECT_EQ(kept, (StringList{u"action", u"Save", u"ch:list:7", u"1"})) << "without the reset nothing changes";

  // With nothing posted to fill it, the emptied action stays as two empty strings, so the pairs
  // behind it do not move.
  StringList blanked = {u"action", u"Save", u"q", u"Menu"};
  MergeTabParameters(client_, blanked, {}, 1);
  EXPECT_EQ(blanked, (StringList{u"", u"", u"q", u"Menu"})) << "the emptied pair keeps its place";
}

// The merge as the rule says it, pair by pair: the first pair of the name, else the first blanked
// pair (which takes the name), else a new pair.
void MergeByTheRule(StringList& tab, const StringList& posted) {
  // Lists hold names at even places and values at odd ones. Asking for p + 1 to be in range leaves
  // out a last name that has no value.
  for (size_t p = 0; p + 1 < posted.size(); p += 2) {
    if (posted[p] == u"view" && posted[p + 1].empty()) continue;
    // The size of the tab stands for "not found" and, in the loop conditions, stops each search at
    // its first hit. A posted empty name equals a blanked pair's name, so the first loop already
    // finds it.
    size_t target = tab.size();
    for (size_t i = 0; i + 1 < tab.size() && target == tab.size(); i += 2) {
      if (tab[i] == posted[p]) target = i;
    }
    for (size_t i = 0; i + 1 < tab.size() && target == tab.size(); i += 2) {
      // Only the name is taken over here; the value is written below, as for a pair found by name.
      if (tab[i].empty()) {
        target = i;
        tab[i] = posted[p];
      }
    }
    if (target == tab.size()) {
      tab.push_back(posted[p]);
      tab.push_back(posted[p + 1]);
    } else {
      tab[target + 1] = posted[p + 1];
    }
  }
}

TEST_F(DataBaseClientTest, MergingFollowsTheRuleForRepeatedEmptyAndBlankedNames) {
  // In the second case the two action pairs are blanked: "c" takes the first, "d" the second, the
  // repeated "c" is now found by its name and becomes "3", and "e" is appended. The result is c=3,
  // q=M, d=2, e=4.
  const struct {
    const char* what;
    StringList tab;
    StringList posted;
  } cases[] = {
      {"a name posted twice", {u"a", u"1"}, {u"b", u"1", u"b", u"2", u"a", u"3"}},
      {"blanks filled in order, then found by name", {u"action", u"x", u"q", u"M", u"action", u"y"},
       {u"c", u"1", u"d", u"2", u"c", u"3", u"e", u"4"}},
      {"an empty name sets the first blank", {u"action", u"x", u"q", u"M"}, {u"", u"v", u"f", u"1", u"", u"w"}},
      {"an empty name appended becomes a blank", {u"q", u"M"}, {u"", u"v", u"g", u"1", u"h", u"2"}},
      {"a name that shares a prefix", {u"ch:a:1", u"1"}, {u"ch:a:10", u"1", u"ch:a:1", u"1"}},
  };
  for (const auto& c : cases) {
    StringList expected = c.tab;
    StringList merged = c.tab;
    // Blanks the actions by hand, because MergeByTheRule does only the merge. Ticks need no such
    // step: the one case that has a tick in its tab posts it again as "1".
    for (size_t i = 0; i + 1 < expected.size(); i += 2) {
      if (expected[i] == u"action") {
        expected[i].clear();
        expected[i + 1].clear();
      }
    }
    MergeByTheRule(expected, c.posted);
    MergeTabParameters(client_, merged, c.posted, 1);
    EXPECT_EQ(merged, expected) << c.what;
  }
  // A tab that holds thousands of earlier ticks: every one sent back as "0", the new ones added.
  StringList tab;
  StringList posted;
  // The posted names start at 5000 and never meet the old ones, so each posted pair has to be
  // looked up in vain and then appended, the slowest way through the merge.
  for (int i = 0; i < 5000; ++i) {
    tab.push_back(u"ch:T:" + IntToAStr(i));
    tab.push_back(u"1");
    posted.push_back(u"ch:T:" + IntToAStr(5000 + i));
    posted.push_back(u"1");
  }
  MergeTabParameters(client_, tab, posted, 1);
  // 5000 old and 5000 new pairs make 20,000 strings. Places 0 to 9999 hold the old ticks, now "0",
  // and 10000 is the first new name.
  ASSERT_EQ(tab.size(), 20000u);
  EXPECT_EQ(tab[1], u"0");
  EXPECT_EQ(tab[9999], u"0");
  EXPECT_EQ(tab[10000], u"ch:T:5000");
  EXPECT_EQ(tab[19999], u"1");
}

TEST_F(DataBaseClientTest, SetParameterOnTicksTheFirstPairOrAppendsOne) {
  // The name "a" stands twice to show that the second pair keeps its "0"; the missing "c" is added
  // at the end with "1".
  StringList pairs = {u"a", u"0", u"b", u"0", u"a", u"0"};
  SetParameterOn(pairs, u"a");
  SetParameterOn(pairs, u"c");
  EXPECT_EQ(pairs, (StringList{u"a", u"1", u"b", u"0", u"a", u"0", u"c", u"1"}));
}

// ---- Roads that send nothing, errors before sending ----

TEST_F(DataBaseClientTest, RoadsWithoutATransportAnswerWithTheirErrorLines) {
  struct Case {
    AStr address;
    int scrambled;
    StringList answer;
  };
  // The two refused web roads give one error line each, while a file path and an unknown address
  // leave the answer empty. The last case goes by the in-process road and fails because this
  // client has opened no base.
  const Case cases[] = {
      {u"http://relay.example/rdbs/AB-CD", 0, {kRoad3Refused}},
      {u"https://site.example/page", 0, {kRoad4Refused}},
      {folder_.Path("shared") + u"/page.htm", 0, {}},
      {u"nothing", 0, {}},
      {u"", 0, {kBaseNotOpen}},  // the base is not open
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(AStrToUtf8(c.address));
    TDataBaseClient client;
    client.Name = u"Base";
    client.SetAddress(c.address);
    TClientTab tab;
    tab.QuestionLines = {u"q", u"Menu"};
    tab.RequestNumber = client.NextRequestNumber();
    // The name of the base comes back even when nothing was sent; the outcome is read from the
    // tab. The start moment is set in these cases too, so the status line has a time to show.
    EXPECT_EQ(client.ClientQuery(tab), u"Base");
    EXPECT_EQ(tab.AnswerLines, c.answer);
    EXPECT_NE(tab.StartMoment, 0);
  }
}

TEST_F(DataBaseClientTest, AScrambledBaseWithoutItsKeyFileSendsNothing) {
  struct Case {
    AStr keyFile;
    AStr answer;
  };
  const AStr missing = folder_.Path("nokey.cry");
  const Case cases[] = {
      {u"", u"Error! Compression file not specified"},
      {missing, u"Error! Compression file not found - " + missing},
  };
  // The key is checked before the question is written: no ".idq" file may appear in the shared
  // folder, and the pauses, added up over both cases, must stay 0 because there is no answer to
  // wait for.
  for (const Case& c : cases) {
    TDataBaseClient client;
    client.Sleep = [this](int ms) { slept_ += ms; };
    client.Scrambled = 1;
    client.KeyFilePath = c.keyFile;
    client.SetAddress(folder_.Path("shared"));
    TClientTab tab;
    tab.RequestNumber = client.NextRequestNumber();
    client.ClientQuery(tab);
    EXPECT_EQ(tab.AnswerLines, StringList{c.answer});
    EXPECT_FALSE(folder_.Exists("shared/" + AStrToUtf8(client.SessionId) + ".idq"));
  }
  EXPECT_EQ(slept_, 0);
}

// A key file that gives no key data, and a server that asks a plain base for compression: the
// error keeps its text and says which file or setting is at fault.
TEST_F(DataBaseClientTest, KeyFileAndCompressionErrorsNameTheFileAndTheReason) {
  // 4096 bytes against the 8 MiB, or 8,388,608 bytes, that a key file must have at least.
  folder_.Write("short.cry", std::string(4096, 'k'));
  const AStr shortKey = folder_.Path("short.cry");
  folder_.MakeFolder("keys.cry");
  const AStr folderKey = folder_.Path("keys.cry");
  const AStr pipeKey = folder_.Path("pipe.cry");
  // Opening a named pipe for reading normally blocks until someone writes to it, and /dev/zero
  // never ends. The client has to find out what kind of file it has before reading, or this test
  // would hang.
  ASSERT_EQ(mkfifo(AStrToUtf8(pipeKey).c_str(), 0600), 0);
  struct Case {
    AStr keyFile;  // "" for a base without compression
    AStr answer;
  };
  const Case cases[] = {
      {u"/dev/zero", u"Error! DefineDataForCrypt - the key file /dev/zero is a device, not a file"},
      {folderKey, u"Error! DefineDataForCrypt - the key file " + folderKey + u" is a folder, not a file"},
      {pipeKey, u"Error! DefineDataForCrypt - the key file " + pipeKey + u" is a named pipe (FIFO), not a file"},
      {shortKey, u"Error! DefineDataForCrypt - the key file " + shortKey + u" is shorter than 8 MiB"},
      {u"", AStr(u"Error! file no idq") + kServerAsksForCompression},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(AStrToUtf8(c.answer));
    Reset();
    // The empty key file marks the plain client. It gets as far as sending its login question; the
    // scrambled ones stop at their key, so the answer laid below matters only to the last case.
    client_.Scrambled = c.keyFile.empty() ? 0 : 1;
    client_.KeyFilePath = c.keyFile;
    client_.SetAddress(folder_.Path("shared"));
    // The server refuses a plain login question while the client waits for its answer.
    client_.Sleep = [this](int) {
      // ClientQuery holds the test until it returns, so its own pause is the moment when the test
      // can act as the server. The file bears the session's name because this is request 1, the
      // login question.
      folder_.Write("shared/" + AStrToUtf8(client_.SessionId) + ".ida", "Error! file no idq\r\n");
    };
    TClientTab tab;
    tab.QuestionLines = {u"q", u"Menu"};
    tab.RequestNumber = client_.NextRequestNumber();
    client_.ClientQuery(tab);
    EXPECT_EQ(tab.AnswerLines, StringList{c.answer});
  }
}

// An answer of the shared folder, laid by the test as the server would: the session folder
// exists and request 2's answer is there.
class ClientAnswerTest : public DataBaseClientTest {
 protected:
  // Brings the client to the point after its login: request 1 is used up without being sent, and
  // the tab gets number 2, the name of the answer files. SetAddress has to come first, since it
  // chooses the session and sets the counter back to 0; otherwise the folder and the numbers would
  // not fit.
  void Lay(const std::string& abBytes) {
    Scrambled(folder_.Path("shared"));
    client_.NextRequestNumber();
    session_ = AStrToUtf8(client_.SessionId);
    folder_.MakeFolder("shared/" + session_);
    folder_.Write("shared/" + session_ + "/2.ab", abBytes);
    folder_.Write("shared/" + session_ + "/2.ae", "\xEF\xBB\xBF");
    tab_.QuestionLines = {u"q", u"Menu"};
    tab_.RequestNumber = client_.NextRequestNumber();
  }
  std::string session_;
  TClientTab tab_;
};

TEST_F(ClientAnswerTest, AnswersThatCannotBeUnscrambledAreReportedNotRaised) {
  struct Case {
    const char* name;
    std::string ab;
    std::string starts;
  };
  // The first answer lacks the "cryptcrc" line altogether. The second has it with a sum that does
  // not fit the data, and the message counts all three lines of the file. The third has data that
  // cannot be read as hexadecimal digits.
  const Case cases[] = {
      {"plain", "a\r\nMenu\r\nb\r\nx\r\n", "not found string cryptcrc"},
      {"wrong sum", "cryptcrc\r\n00000001\r\n00410042\r\n", "error cryptdata - error decrypt data, SsIn->Count = 3"},
      {"not hexadecimal", "cryptcrc\r\n00000001\r\nZZZZ\r\n", "error cryptdata - "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The folders of earlier cases stay in place, so each new client finds the previous id in use
    // and takes the next free one.
    Reset();
    Lay(c.ab);
    EXPECT_NO_THROW(client_.ClientQuery(tab_));
    ASSERT_EQ(tab_.AnswerLines.size(), 1u);
    // rfind with position 0 asks whether the text starts this way; what follows in the message is
    // left open.
    EXPECT_EQ(AStrToUtf8(tab_.AnswerLines[0]).rfind(c.starts, 0), 0u) << AStrToUtf8(tab_.AnswerLines[0]);
  }
}

TEST_F(ClientAnswerTest, AScrambledAnswerIsUnscrambledIntoTheTab) {
  base_.SetCompressionFile(KeyFiles::Get().Full());
  Scrambled(folder_.Path("shared"));
  const StringList plain = {u"a", u"Главная", u"title", u"Menu"};
  // The second line is kept free for the check sum. EncryptStrings adds the scrambled lines behind
  // it and returns the sum. Since C++17 the right side of an assignment is evaluated first, so
  // scrambled[1] is looked up only after the list has grown and may have moved in memory.
  StringList scrambled = {u"cryptcrc", u""};
  scrambled[1] = base_.EncryptStrings(plain, scrambled, client_.SessionId);
  std::string bytes = "\xEF\xBB\xBF";
  for (const AStr& line : scrambled) bytes += AStrToUtf8(line) + "\r\n";
  // The lines were scrambled with the session id of the client at that time. The new client gets
  // the same id, because the clock stands still and no folder of that session has been made yet;
  // with a different id the answer would not belong to the session that reads it.
  Reset();
  Lay(bytes);
  client_.ClientQuery(tab_);
  EXPECT_EQ(tab_.AnswerLines, plain);
  // The tab counts 112 bytes for each line of the answer file, the two leading lines included, not
  // the real length of the file.
  EXPECT_EQ(tab_.Bytes, static_cast<int64_t>(scrambled.size()) * 112);
  EXPECT_EQ(tab_.Waiting, 0);
}

// ---- Files named by an answer ----

TEST_F(DataBaseClientTest, FileItemsTakeTheirSizeByTheFirstKey) {
  client_.AddFileItem(u"pic", u"fs/a.png");
  client_.AddFileItem(u"pic", u"fs/b.png");
  client_.SetFileItemValue(u"pic", u"12");
  client_.SetFileItemValue(u"none", u"5");
  // Items lie flat in threes: key, file name, size. A key may repeat, but only its first item gets
  // the size, the second keeps an empty one, and a size for an unknown key is dropped.
  EXPECT_EQ(client_.FileItems.lines, (StringList{u"pic", u"fs/a.png", u"12", u"pic", u"fs/b.png", u""}));
  client_.ClearFileItems();
  EXPECT_TRUE(client_.FileItems.lines.empty());
}

TEST_F(DataBaseClientTest, SharedFolderFilesComeFromTheirCrFolderAndStayInsideTemp) {
  Scrambled(folder_.Path("shared"));
  // The base plays the server here: it scrambles the picture with the same key file that the
  // client uses to read it.
  base_.SetCompressionFile(KeyFiles::Get().Full());
  ASSERT_FALSE(base_.KeyData.empty());
  const std::string picture = "\x89PNG picture bytes";
  std::string stored;
  base_.ScrambleStream(picture, stored);
  // The item says "fs\pic.png", yet the scrambled copy is read from "crfs"; the result is written
  // unscrambled under "fs" in the Temp folder, with the backslash taken as a folder separator.
  folder_.Write("shared/crfs/pic.png", stored);
  folder_.Write("shared/fs/plain.png", "wrong place");
  folder_.Write("outside.png", "secret");

  client_.AddFileItem(u"img", u"fs\\pic.png");
  // The size is that of the unscrambled picture, not of the stored file.
  client_.SetFileItemValue(u"img", IntToAStr(static_cast<int64_t>(picture.size())));
  client_.AddFileItem(u"nosize", u"fs/plain.png");
  EXPECT_EQ(client_.LoadAnswerFiles(), u"");
  EXPECT_EQ(folder_.Read("settings/Temp/fs/pic.png"), picture);
  EXPECT_FALSE(folder_.Exists("settings/Temp/fs/plain.png")) << "an item without a size is not fetched";

  // Three ways out of the Temp folder: a leading "..", an absolute path, and a ".." after a proper
  // folder name. Each has to end in an error line.
  for (const char16_t* name : {u"../outside.png", u"/etc/passwd", u"fs/../../outside.png"}) {
    SCOPED_TRACE(AStrToUtf8(name));
    client_.ClearFileItems();
    client_.AddFileItem(u"x", name);
    // "secret" is 6 bytes long, so the size given for outside.png is right and the refusal has to
    // come from the path.
    client_.SetFileItemValue(u"x", u"6");
    EXPECT_EQ(AStrToUtf8(client_.LoadAnswerFiles()).rfind("Error! load file ", 0), 0u);
  }
  EXPECT_FALSE(folder_.Exists("settings/outside.png"));
  EXPECT_FALSE(folder_.Exists("settings/Temp/outside.png"));
}

// ---- The relay road ----

class RelayRoadTest : public DataBaseClientTest {
 protected:
  // The steps have an order: the scrambled mode and the key are set before the address, which then
  // gives kRoadRelay, and only after that are request numbers taken, because setting the address
  // starts them anew. The tab therefore asks as request 2, past the login.
  void SetUp() override {
    DataBaseClientTest::SetUp();
    ASSERT_TRUE(relay_.Running());
    base_.SetCompressionFile(KeyFiles::Get().Full());
    client_.Scrambled = 1;
    client_.KeyFilePath = KeyFiles::Get().Full();
    client_.SetAddress(Utf8ToAStr(relay_.Base()));
    ASSERT_EQ(client_.ModeConnection, kRoadRelay);
    client_.NextRequestNumber();  // the login is done
    tab_.QuestionLines = {u"q", u"Menu"};
    tab_.RequestNumber = client_.NextRequestNumber();
    name_ = AStrToUtf8(client_.SessionId) + "-2";
  }
  TestRelay relay_;
  TClientTab tab_;
  std::string name_;
};

TEST_F(RelayRoadTest, RepliesOfTheRelayReachTheTab) {
  struct Case {
    const char* name;
    ClientReplyMode mode;
    std::string answer;
    StringList tab;
    int waiting;
  };
  // The answer file of the second case has no "cryptcrc" line, so the error in the tab proves that
  // it was fetched and that unscrambling was tried. In the third the client stops waiting, leaves
  // a message in the tab and marks it as waiting.
  const Case cases[] = {
      // Two lines that are not "WaitingAnswer" end the wait and are taken as they stand.
      {"two lines", ClientReplyMode::Inline, "e:0\r\nrefused\r\n", {u"e:0", u"refused"}, 0},
      {"answer file", ClientReplyMode::Echo, "a\r\nx\r\ny\r\n", {u"not found string cryptcrc"}, 0},
      {"waiting", ClientReplyMode::Waiting, "a\r\nx\r\ny\r\n", {u"Waiting for server response (3 s.)"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    relay_.SetClientReplyMode(c.mode);
    relay_.SetAnswer(AStrToUtf8(client_.SessionId), "2", c.answer);
    // The cases share one tab, and a tab marked as waiting would poll for its old answer instead
    // of posting the question, so the marks of the previous case are taken off.
    tab_.Waiting = 0;
    tab_.StartMoment = 0;
    tab_.Elapsed = 0;
    client_.ClientQuery(tab_);
    EXPECT_EQ(tab_.AnswerLines, c.tab);
    EXPECT_EQ(tab_.Waiting, c.waiting);
  }
  // The re-ask of a waiting tab polls for the answer and posts nothing.
  const size_t posts = relay_.RequestsTo("rb-cr.php").size();
  // The last case left the tab waiting and its answer with the relay. This call therefore fetches
  // the answer with a single GET that names the session, and the waiting mark goes off.
  client_.ClientQuery(tab_);
  const std::vector<RecordedRequest> asks = relay_.RequestsTo("rb-cr.php");
  // An ASSERT, because back() below needs at least one recorded request.
  ASSERT_EQ(asks.size(), posts + 1);
  EXPECT_EQ(asks.back().method, "GET");
  EXPECT_EQ(asks.back().Query("idq"), AStrToUtf8(client_.SessionId));
  EXPECT_EQ(tab_.Waiting, 0);
  EXPECT_EQ(tab_.AnswerLines, StringList{u"not found string cryptcrc"});
}

TEST_F(RelayRoadTest, AQuestionThatCannotBePostedIsReported) {
  // Done after the set-up, so the client has a valid relay address and a session, but nobody takes
  // the connection.
  relay_.StopListening();
  client_.ClientQuery(tab_);
  ASSERT_EQ(tab_.AnswerLines.size(), 1u);
  // The message goes on with a negative error number, of which only the sign is checked. The tab
  // must not be left waiting, since no question went out that could be answered.
  EXPECT_EQ(AStrToUtf8(tab_.AnswerLines[0]).rfind("Error! send data in http = -", 0), 0u) << AStrToUtf8(tab_.AnswerLines[0]);
  EXPECT_EQ(tab_.Waiting, 0);
}

TEST_F(RelayRoadTest, AFileOfTheWrongSizeStopsTheFetching) {
  std::string first;
  base_.ScrambleStream("0123456789", first);
  relay_.PutFile("crfs/a.png", first);
  relay_.PutFile("crfs/b.png", first);
  std::vector<int> pauses;
  // Keeps each pause on its own instead of a sum, so the check below can tell one pause before the
  // first file from a second one before the next.
  client_.Sleep = [&](int ms) { pauses.push_back(ms); };
  client_.AddFileItem(u"a", u"fs/a.png");
  client_.SetFileItemValue(u"a", u"2500");  // not the 10 bytes that come
  client_.AddFileItem(u"b", u"fs/b.png");
  client_.SetFileItemValue(u"b", u"10");
  const AStr local = folder_.Path("settings/Temp/fs/a.png");
  // The message names the local target and the ten bytes that came. The 2500 asked for also sets
  // the pause: 2500 / 1000 in whole numbers is 2.
  EXPECT_EQ(client_.LoadAnswerFiles(), u"Error! load file " + local + u", byte = 10");
  EXPECT_EQ(pauses, std::vector<int>{2}) << "size / 1000 ms before the file, none for the next";
  EXPECT_FALSE(folder_.Exists("settings/Temp/fs/b.png"));

  // The failed call left the list of items in place, so correcting the one size is enough to try
  // both files again.
  client_.SetFileItemValue(u"a", u"10");
  // Removes what the first attempt may have written, so that the second has to fetch the file
  // anew; remove does not fail when there is nothing to remove.
  std::filesystem::remove(folder_.Native("settings/Temp/fs/a.png"));
  EXPECT_EQ(client_.LoadAnswerFiles(), u"");
  // The second file arrives only now, which shows that the fetching goes on past the first item
  // once its size is right.
  EXPECT_EQ(folder_.Read("settings/Temp/fs/b.png"), "0123456789") << "unscrambled";
}

}  // namespace
