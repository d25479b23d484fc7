// The server's passes over the shared folder: logins accepted and refused, questions answered
// once per marker, receipts, sessions the server does not know, sessions whose folders are gone,
// names that are no session ids, a folder path too short to serve, and files of clients that are
// links, devices or FIFOs.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <ctime>
#include <fstream>
#include <functional>
#include <string>

#include "datasource/key_files.h"
#include "datasource/login_question.h"
#include "runtime/password_digest.h"
#include "runtime/paths.h"
#include "runtime/unique_strings.h"
#include "users/accessible_objects.h"
#include "users/settings_store.h"
#include "web/session_tab_store.h"
#include "runtime/text_files.h"
#include "server/shared_folder_pass.h"
#include "server_fixture.h"
#include "web/web_context.h"

using namespace kovra;
using namespace kovra::testing;

namespace {

// The UTF-8 byte order mark. It opens each text file laid through FileOf, and on its own it is the
// whole content of the marker and receipt files (.qe, .ar). The server's .ae marker is expected to
// hold exactly these three bytes too.
const std::string kMark = "\xEF\xBB\xBF";

// Every line is closed with CRLF, the last one included: {u"q", u"Menu"} becomes the mark, then
// "q\r\nMenu\r\n". An empty list gives the mark alone.
std::string FileOf(const StringList& lines) {
  std::string bytes = kMark;
  for (const AStr& line : lines) bytes += AStrToUtf8(line) + "\r\n";
  return bytes;
}

// The tests play the client by hand: they lay files in folder_, run SharedFolderPass and look at
// what is left on disk, in the log and in the form. S.idq is a login and S.ida its answer. Inside
// folder S, N.qb is a question with marker N.qe, N.ab the answer with marker N.ae, and N.ar the
// client's receipt.
class SharedFolderPassTest : public ServerWindowTest {
 protected:
  // The base class must be set up first, because AddLogin writes through CurrentWebContext. The
  // HasFailure check ends the set-up if an earlier step failed, and googletest then skips the test
  // body. Carol has Deflate set and Bob has not; the refusal test depends on that difference.
  void SetUp() override {
    ServerWindowTest::SetUp();
    base_ = ServeSharedFolder(Make(), folder_);
    ASSERT_FALSE(HasFailure());
    AddLogin(u"Carol", u"carol", u"1");
    AddLogin(u"Bob", u"bob", u"");
  }
  // The row holds PasswordDigest(password), not the password. LayLogin digests the client's
  // password with the same function, so a login is accepted only when both sides digest the same
  // text.
  void AddLogin(AStrView name, AStrView password, AStrView deflate) {
    ValueTreeRow* row = AppendTableRow(CurrentWebContext->TableLogins);
    SetCellByName(row, u"Description", name);
    SetCellByName(row, u"Password", PasswordDigest(password));
    SetCellByName(row, u"Includ", u"1");
    SetCellByName(row, u"Deflate", deflate);
    SetCellByName(row, u"Rights", u"Administrator");
  }
  // The login question of a client for the session, as its S.idq holds it.
  void LayLogin(const std::string& s, AStrView login, AStrView password) {
    StringList lines;
    // An empty result means the question was built. A fatal assertion leaves only this helper, not
    // the calling test, so on failure no .idq is written and the caller's own check of the pass
    // has to stop the test.
    ASSERT_EQ(BuildLoginQuestion(*base_, lines, login, PasswordDigest(password), Utf8ToAStr(s)), u"");
    folder_.Write("shared/" + s + ".idq", FileOf(lines));
  }
  // A scrambled question of the session, as N.qb and N.qe.
  void LayQuestion(const std::string& s, const std::string& n, const StringList& question) {
    StringList lines = {u"cryptcrc", u""};
    // EncryptStrings works on the list that lines[1] belongs to. The right side of an assignment
    // is evaluated first, so its result goes into the second line of the list as the call left it.
    // Decoded hands that line back to DecryptStrings as the check value.
    lines[1] = base_->EncryptStrings(question, lines, Utf8ToAStr(s));
    folder_.Write("shared/" + s + "/" + n + ".qb", FileOf(lines));
    // The marker tells the server that the question is complete; a .qb without its .qe is passed
    // over.
    folder_.Write("shared/" + s + "/" + n + ".qe", kMark);
  }
  StringList Read(const std::string& relative) {
    EncodedStringList list;
    list.defaultEncoding = TextEncoding::Utf8;
    LoadStringsFromFile(list, folder_.Path(relative));
    return list.lines;
  }
  // The plain answer of a scrambled answer file.
  StringList Decoded(const std::string& relative, const std::string& s) {
    const StringList lines = Read(relative);
    StringList plain;
    if (lines.size() < 2 || lines[0] != u"cryptcrc") return {u"<not scrambled>"};
    if (!base_->DecryptStrings(lines, plain, Utf8ToAStr(s), lines[1])) return {u"<not decoded>"};
    return plain;
  }
  static std::string Pair(const StringList& lines, const std::u16string& name) {
    for (size_t i = 0; i + 1 < lines.size(); i += 2) {
      if (lines[i] == name) return AStrToUtf8(lines[i + 1]);
    }
    return "<none>";
  }
  // Asks the form's own list and not the disk: a session folder can exist without the session
  // being known.
  bool Known(const std::string& s) { return StringListIndexOf(form().KnownSessions.lines, Utf8ToAStr(s)) >= 0; }

  TDataBaseServer* base_ = nullptr;
};

TEST_F(SharedFolderPassTest, AnAcceptedLoginOpensTheSessionWithTheScrambledMenu) {
  LayLogin("4711", u"Carol", u"carol");
  // The pass returns how many logins and questions it answered, refusals included. Dropping
  // received or orphaned answers does not count.
  EXPECT_EQ(form().SharedFolderPass(), 1);
  EXPECT_TRUE(folder_.Exists("shared/4711")) << "the session folder";
  EXPECT_TRUE(Known("4711"));
  // rfind with position 0 tests only the start of the text. The raw bytes are compared here
  // because Read returns lines without the mark.
  EXPECT_EQ(folder_.Read("shared/4711.ida").rfind(kMark + "cryptcrc\r\n", 0), 0u);
  const StringList menu = Decoded("shared/4711.ida", "4711");
  EXPECT_NE(Pair(menu, u"a"), "<none>");
  EXPECT_NE(Pair(menu, u"g:t"), "<none>") << "a whole page";
  EXPECT_TRUE(folder_.Exists("shared/4711.idq")) << "the client's file stays for the client";
  // Answered once: the next pass leaves the login alone.
  EXPECT_EQ(form().SharedFolderPass(), 0);
}

TEST_F(SharedFolderPassTest, ARefusedLoginGetsTheClientsRefusalAndNoSession) {
  struct Case {
    std::string session;
    std::string idq;
    std::string answer;
    std::string logged;
  };
  StringList wrong;
  ASSERT_EQ(BuildLoginQuestion(*base_, wrong, u"Carol", PasswordDigest(u"guess"), u"5"), u"");
  StringList plain;
  ASSERT_EQ(BuildLoginQuestion(*base_, plain, u"Bob", PasswordDigest(u"bob"), u"6"), u"");
  // 505 has a wrong password. 506 has the right one, but Bob's row has an empty Deflate. 508
  // carries the checksum 1234, which differs from the server's. An empty last field means that no
  // whole log line is compared.
  const Case cases[] = {
      {"505", FileOf(wrong), "Error! pwd error for login: Carol", "Error! pwd error for login: Carol, Session: 505"},
      {"506", FileOf(plain), "Error! login compression not required: Bob", ""},
      // A plain client's first question, not a login question.
      {"507", FileOf({u"q", u"Menu"}), "Error! file no idq", "Error! CheckFirstSessionQuery - file no idq, Session: 507"},
      {"508", FileOf({u"Carol", u"1234", u"00000000"}), "Error! file compression other, see on server", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.session);
    folder_.Write("shared/" + c.session + ".idq", c.idq);
    // The .idq files of the earlier cases are still in the folder, so a result of 1 each time also
    // shows that a refused login is not answered again.
    EXPECT_EQ(form().SharedFolderPass(), 1);
    EXPECT_EQ(Read("shared/" + c.session + ".ida"), StringList{Utf8ToAStr(c.answer)});
    EXPECT_FALSE(folder_.Exists("shared/" + c.session));
    EXPECT_FALSE(Known(c.session));
    if (!c.logged.empty()) {
      EXPECT_TRUE(LoggedLine(c.logged));
    }
  }
  // The operator's text (which names the key file) never reaches the client.
  for (const Case& c : cases) {
    EXPECT_EQ(folder_.Read("shared/" + c.session + ".ida").find("CheckFirstSessionQuery"), std::string::npos);
  }
  // Only the start of this line is compared, up to the point where the server's own value follows.
  EXPECT_TRUE(LoggedPart("Error! CheckFirstSessionQuery - file compression other, 1234(client) <> ***("));
}

TEST_F(SharedFolderPassTest, AQuestionIsAnsweredOncePerMarkerAndItsAnswerDroppedAfterTheReceipt) {
  LayLogin("4711", u"Carol", u"carol");
  ASSERT_EQ(form().SharedFolderPass(), 1);
  LayQuestion("4711", "2", {u"q", u"Menu", u"idps", u"t1"});
  EXPECT_EQ(form().SharedFolderPass(), 1);
  const StringList answer = Decoded("shared/4711/2.ab", "4711");
  EXPECT_NE(Pair(answer, u"a"), "<none>");
  EXPECT_EQ(folder_.Read("shared/4711/2.ae"), kMark);

  // Answered and not yet received: nothing more happens, even when the answer is changed.
  folder_.Write("shared/4711/2.ab", "kept");
  // "kept" would be overwritten if the server answered the question a second time.
  EXPECT_EQ(form().SharedFolderPass(), 0);
  EXPECT_EQ(folder_.Read("shared/4711/2.ab"), "kept");

  // The receipt drops the server's files, also before the client has dropped its own.
  folder_.Write("shared/4711/2.ar", kMark);
  // The question and its marker are still there while the answer goes, and the receipt keeps the
  // question from being answered anew.
  EXPECT_EQ(form().SharedFolderPass(), 0);
  EXPECT_FALSE(folder_.Exists("shared/4711/2.ab"));
  EXPECT_FALSE(folder_.Exists("shared/4711/2.ae"));
  EXPECT_TRUE(folder_.Exists("shared/4711/2.qb"));
  EXPECT_EQ(form().SharedFolderPass(), 0) << "no error when they are gone already";
}

TEST_F(SharedFolderPassTest, IncompleteQuestionsAndForeignNamesArePassedOver) {
  LayLogin("4711", u"Carol", u"carol");
  ASSERT_EQ(form().SharedFolderPass(), 1);
  folder_.Write("shared/4711/7.qe", kMark);          // no question file
  folder_.Write("shared/4711/8.qb", FileOf({u"q", u"Menu"}));  // no marker yet
  folder_.Write("shared/4711/x1.qe", kMark);         // no request number
  folder_.Write("shared/4711/x1.qb", FileOf({u"q", u"Menu"}));
  folder_.Write("shared/notanid.idq", FileOf({u"Carol", u"1", u"2"}));
  folder_.Write("shared/1234567.idq", FileOf({u"Carol", u"1", u"2"}));  // a relay-sized id
  // Each entry lacks just one thing the server needs, so a count of 0 covers them all. The
  // sessions served elsewhere in these tests have three or four digits; 1234567 has seven.
  EXPECT_EQ(form().SharedFolderPass(), 0);
  for (const char* name : {"4711/7.ab", "4711/8.ab", "4711/x1.ab", "notanid.ida", "1234567.ida"}) {
    EXPECT_FALSE(folder_.Exists(std::string("shared/") + name)) << name;
  }
}

// An old answer and a folder on disk do not make a session known; only a login accepted by this
// server does.
TEST_F(SharedFolderPassTest, SessionsTheServerDidNotOpenAreNotServed) {
  folder_.Write("shared/4800.ida", kMark + "old\r\n");
  folder_.MakeFolder("shared/4800");
  LayQuestion("4800", "2", {u"q", u"Menu"});
  EXPECT_EQ(form().SharedFolderPass(), 0);
  EXPECT_FALSE(folder_.Exists("shared/4800/2.ab"));
  // The direct call skips the check for known sessions. Its result of 1 shows that the question
  // was sound, so the 0 before it came from the unknown session alone.
  EXPECT_EQ(SessionFolderPass(form(), u"4800"), 1) << "the session pass itself answers whatever it is given";
}

TEST_F(SharedFolderPassTest, AQuestionThatCannotBeReadOrRunGetsAnAnswerWithItsError) {
  LayLogin("4711", u"Carol", u"carol");
  ASSERT_EQ(form().SharedFolderPass(), 1);
  // Scrambled with another session's key: it cannot be unscrambled.
  StringList foreign = {u"cryptcrc", u""};
  // The key is the session number as text. This question is encrypted for 999 but laid in the
  // folder of 4711.
  foreign[1] = base_->EncryptStrings({u"q", u"Menu"}, foreign, u"999");
  folder_.Write("shared/4711/2.qb", FileOf(foreign));
  folder_.Write("shared/4711/2.qe", kMark);
  // A question file over its limit is refused by its size, never read.
  folder_.Write("shared/4711/3.qb", "");
  // truncate extends the empty file to one byte over the limit, the smallest size that must be
  // refused, without writing the data.
  ASSERT_EQ(truncate(folder_.Native("shared/4711/3.qb").c_str(), kSharedQuestionLimit + 1), 0);
  folder_.Write("shared/4711/3.qe", kMark);
  EXPECT_EQ(form().SharedFolderPass(), 2);
  for (const char* n : {"2", "3"}) {
    const StringList answer = Read(std::string("shared/4711/") + n + ".ab");
    // Error answers are plain: the name "a" and then the text. That is why they are read with Read
    // and not with Decoded.
    ASSERT_EQ(answer.size(), 2u) << n;
    EXPECT_EQ(answer[0], u"a") << n;
    EXPECT_TRUE(answer[1].starts_with(u"Error")) << n << ": " << AStrToUtf8(answer[1]);
    EXPECT_TRUE(folder_.Exists(std::string("shared/4711/") + n + ".ae")) << n;
  }
  EXPECT_EQ(Read("shared/4711/3.ab")[1], kQuestionTooLargeText);
}

TEST_F(SharedFolderPassTest, AnOversizedLoginIsRefusedByItsSizeAndAForeignLoginIsQuotedShort) {
  folder_.Write("shared/4713.idq", "");
  ASSERT_EQ(truncate(folder_.Native("shared/4713.idq").c_str(), kSharedLoginLimit + 1), 0);
  // A login file whose checksum line is 1023 characters of the client's choosing.
  folder_.Write("shared/4714.idq", FileOf({u"Carol", AStr(1023, u'7'), u"00000000"}));
  EXPECT_EQ(form().SharedFolderPass(), 2);
  EXPECT_EQ(Read("shared/4713.ida"), StringList{kQuestionTooLargeText});
  EXPECT_FALSE(folder_.Exists("shared/4713"));
  form().FlushMessages(0);
  for (const AStr& line : form().Get<Memo>(u"MemoInform").Lines()) {
    // With the check for 140 sevens below, this bounds the quotation from both sides: enough of
    // the client's text to recognise, but never all 1023 characters.
    EXPECT_LT(line.size(), 300u) << AStrToUtf8(line.substr(0, 80));
  }
  EXPECT_TRUE(LoggedPart(std::string(200 - 60, '7'))) << "the start of the text is quoted";
}

TEST_F(SharedFolderPassTest, AnswersWhoseQuestionsAreGoneAreRemovedAfterTheWaitingTime) {
  LayLogin("4711", u"Carol", u"carol");
  ASSERT_EQ(form().SharedFolderPass(), 1);
  for (const char* n : {"5", "6"}) {
    folder_.Write(std::string("shared/4711/") + n + ".ab", kMark + "a\r\nold\r\n");
    folder_.Write(std::string("shared/4711/") + n + ".ae", kMark);
  }
  // Five seconds past the limit, so that the age is clearly over it when the pass looks.
  const time_t old = time(nullptr) - kOrphanAnswerSeconds - 5;
  const timeval times[2] = {{old, 0}, {old, 0}};
  // Only the marker of answer 5 is made old. Its .ab keeps a fresh time and still goes, so the age
  // of the .ae decides for both files.
  ASSERT_EQ(utimes(folder_.Native("shared/4711/5.ae").c_str(), times), 0);
  EXPECT_EQ(form().SharedFolderPass(), 0);
  EXPECT_FALSE(folder_.Exists("shared/4711/5.ab"));
  EXPECT_FALSE(folder_.Exists("shared/4711/5.ae"));
  EXPECT_TRUE(folder_.Exists("shared/4711/6.ab")) << "a fresh answer waits for its client";
  EXPECT_TRUE(folder_.Exists("shared/4711/6.ae"));
}

TEST_F(SharedFolderPassTest, AShortFolderPathIsNotServed) {
  LayLogin("4711", u"Carol", u"carol");
  base_->SharedFolder = u"/tm";
  EXPECT_EQ(form().SharedFolderPass(), 0);
  base_->SharedFolder = folder_.Path("shared");
  // The same login is answered once the full path is back, so the pass over the short path left it
  // untouched.
  EXPECT_EQ(form().SharedFolderPass(), 1);
}

// The resident size of the process in kilobytes.
int64_t ResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // "VmRSS:" is six characters long, hence substr(6). stoll skips the blanks before the number
    // and stops at the unit after it.
    if (line.rfind("VmRSS:", 0) == 0) return std::stoll(line.substr(6));
  }
  return -1;
}

TEST_F(SharedFolderPassTest, LinksDevicesAndFifosAreRefusedOnceWhileAnotherSessionIsAnswered) {
  LayLogin("4711", u"Carol", u"carol");
  LayLogin("4712", u"Carol", u"carol");
  ASSERT_EQ(form().SharedFolderPass(), 2);
  folder_.Write("outside/secret.txt", FileOf({u"q", u"Menu", u"outside-secret"}));
  const std::string outside = folder_.Native("outside/secret.txt");
  struct Kind {
    const char* what;
    std::function<bool(const std::string&)> make;  // makes the file at the native path
  };
  // Reading /dev/zero never ends, and an ordinary open of a FIFO for reading waits for a writer. A
  // pass that treated these as normal files would grow without limit or hang.
  const Kind kinds[] = {
      {"a link to /dev/zero", [](const std::string& path) { return symlink("/dev/zero", path.c_str()) == 0; }},
      {"a link to an outside file", [&](const std::string& path) { return symlink(outside.c_str(), path.c_str()) == 0; }},
      {"a FIFO", [](const std::string& path) { return mkfifo(path.c_str(), 0600) == 0; }},
  };
  StringList plain = {u"cryptcrc", u""};
  // A properly encrypted question for 4711. It is laid beside the odd markers, so that the marker
  // is the only reason for getting no answer.
  plain[1] = base_->EncryptStrings({u"q", u"Menu"}, plain, u"4711");
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(kinds[i].what);
    // Each kind is used in three roles: questions 10 to 12, markers 20 to 22 and logins 4800 to
    // 4802.
    const std::string qb = std::to_string(10 + i);  // the question is the odd file
    ASSERT_TRUE(kinds[i].make(folder_.Native("shared/4711/" + qb + ".qb")));
    folder_.Write("shared/4711/" + qb + ".qe", kMark);
    const std::string qe = std::to_string(20 + i);  // the marker is
    folder_.Write("shared/4711/" + qe + ".qb", FileOf(plain));
    ASSERT_TRUE(kinds[i].make(folder_.Native("shared/4711/" + qe + ".qe")));
    ASSERT_TRUE(kinds[i].make(folder_.Native("shared/" + std::to_string(4800 + i) + ".idq")));  // the login is
  }
  LayQuestion("4712", "2", {u"q", u"Menu"});

  const int64_t before = ResidentKb();
  const auto started = std::chrono::steady_clock::now();
  form().SharedFolderPass();
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_LT(took, std::chrono::seconds(1));
  EXPECT_NE(Pair(Decoded("shared/4712/2.ab", "4712"), u"a"), "<none>") << "the other session is answered meanwhile";
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(kinds[i].what);
    // The extra parentheses are needed because the macro would otherwise split its arguments at
    // the comma inside the braces.
    EXPECT_EQ(Read("shared/4711/" + std::to_string(10 + i) + ".ab"), (StringList{u"a", kUnreadableQuestionText}));
    EXPECT_FALSE(folder_.Exists("shared/4711/" + std::to_string(20 + i) + ".ab")) << "a refused marker asks nothing";
    EXPECT_EQ(Read("shared/" + std::to_string(4800 + i) + ".ida"), StringList{kUnreadableQuestionText});
    EXPECT_FALSE(folder_.Exists("shared/" + std::to_string(4800 + i)));
  }
  // Besides counting, each call checks that no log line shows text from the file outside the
  // folder.
  auto refusals = [this] {
    int count = 0;
    for (const std::string& line : Logged()) {
      count += line.find("Error! a file of the shared folder is refused - ") != std::string::npos ? 1 : 0;
      EXPECT_EQ(line.find("outside-secret"), std::string::npos) << line;
    }
    return count;
  };
  // Three kinds in three roles make nine refused files.
  EXPECT_EQ(refusals(), 9);
  form().SharedFolderPass();
  form().SharedFolderPass();
  EXPECT_EQ(refusals(), 9) << "each file is logged once";
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  // The limit is 64 MB in kilobytes. Sanitizer builds are left out because their own bookkeeping
  // and delayed freeing raise the resident size.
  EXPECT_LT(ResidentKb() - before, 64 * 1024) << "kB";
#else
  (void)before;
#endif
}

TEST_F(SharedFolderPassTest, AnIdleSessionIsReadAgainOnlyWhenItsFolderChanges) {
  LayLogin("4711", u"Carol", u"carol");
  ASSERT_EQ(form().SharedFolderPass(), 1);
  // The folder's time, settled long ago, is seen once.
  const time_t old = time(nullptr) - 30;
  const timeval times[2] = {{old, 0}, {old, 0}};
  ASSERT_EQ(utimes(folder_.Native("shared/4711").c_str(), times), 0);
  EXPECT_EQ(form().SharedFolderPass(), 0);
  // A question whose files leave the folder's time as it was is not looked for ...
  LayQuestion("4711", "2", {u"q", u"Menu"});
  // Laying the files has just changed the folder's time, so it is set back to the value the last
  // pass saw.
  ASSERT_EQ(utimes(folder_.Native("shared/4711").c_str(), times), 0);
  EXPECT_EQ(form().SharedFolderPass(), 0);
  EXPECT_FALSE(folder_.Exists("shared/4711/2.ab"));
  // ... until the folder's time changes, as every file laid or removed changes it.
  ASSERT_EQ(utimes(folder_.Native("shared/4711").c_str(), nullptr), 0);
  // utimes with a null pointer has set the folder's time to now, and the question that was already
  // there is found.
  EXPECT_EQ(form().SharedFolderPass(), 1);
  EXPECT_TRUE(folder_.Exists("shared/4711/2.ae"));
}

}  // namespace


namespace {

// A session whose client took its folder away ends at the next pass: the server forgets it, and
// its rows, texts, login and files go; the other sessions are served as before.
TEST_F(SharedFolderPassTest, ASessionWhoseFolderIsRemovedEndsAtTheNextPassWithItsRows) {
  LayLogin("4711", u"Carol", u"carol");
  LayLogin("4712", u"Carol", u"carol");
  ASSERT_EQ(form().SharedFolderPass(), 2);
  // The search text is unique to this session, so its later absence from the interned strings can
  // only come from the session's end.
  LayQuestion("4711", "2", {u"q", u"Menu", u"findstr", u"searched in 4711 only 8c0d"});
  ASSERT_EQ(form().SharedFolderPass(), 1);
  // The table belongs to the login Carol, which both sessions share. The pointer is used again
  // after 4711 has ended, when only that session's rows may be gone.
  const ValueTable* sessions = GetLoginSessionsTable(*CurrentWebContext, u"Carol");
  // Without this check the later test for missing rows would also pass if none had ever been
  // written.
  ASSERT_TRUE(HasSessionRows(sessions, u"4711"));

  std::filesystem::remove_all(folder_.Native("shared/4711"));
  LayQuestion("4712", "2", {u"q", u"Menu"});
  // The count is for the question of 4712 only; ending a session adds nothing to it.
  EXPECT_EQ(form().SharedFolderPass(), 1) << "the other session is answered";
  EXPECT_FALSE(Known("4711"));
  EXPECT_TRUE(Known("4712"));
  EXPECT_FALSE(folder_.Exists("shared/4711.ida")) << "the session leaves the folder whole";
  EXPECT_FALSE(folder_.Exists("shared/4711.idq"));
  EXPECT_FALSE(HasSessionRows(sessions, u"4711"));
  EXPECT_TRUE(HasSessionRows(sessions, u"4712"));
  EXPECT_FALSE(base_->SessionLogins.contains(u"4711"));
  EXPECT_TRUE(base_->SessionLogins.contains(u"4712"));
  EXPECT_EQ(FindInternedNumber(u"searched in 4711 only 8c0d"), 0);
  EXPECT_TRUE(LoggedLine("Sessions ended, their folders in the shared folder are gone: 1 (4711)"));
  // Ended once: later passes have nothing more of it.
  folder_.Write("shared/4713.idq", "");
  form().SharedFolderPass();
  int ended = 0;
  // The comparison adds 1 for each matching line, over the log of all passes so far.
  for (const std::string& line : Logged()) ended += line.find("Sessions ended") != std::string::npos;
  EXPECT_EQ(ended, 1);
}

}  // namespace
