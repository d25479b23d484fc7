// Readers of relay replies: the question groups (good and bad), the question scan, the session
// states of "rb-cc.php", the reply of a "rb-cr.php" post, and the answer header.
#include <gtest/gtest.h>

#include "datasource/relay_replies.h"
#include "runtime/message_log.h"
#include "support/logged_texts.h"

using namespace kovra;
using kovra::testing::LoggedTexts;

namespace {

std::string Utf8(AStrView text) { return AStrToUtf8(text); }

// One group as a short text: kind, idq line, scan results of a Lines group, and its lines.
std::string Describe(const RelayGroup& group) {
  // The result is compared as one string, so a failing case prints whole groups side by side
  // instead of naming a single field.
  std::string text;
  switch (group.kind) {
    case RelayGroupKind::Login: text = "Login "; break;
    case RelayGroupKind::Fetch: text = "Fetch "; break;
    case RelayGroupKind::Lines: text = "Lines "; break;
  }
  text += Utf8(group.idq);
  if (!group.num.empty()) text += "-" + Utf8(group.num);
  text += " @" + std::to_string(group.firstLine);
  // The scan results are shown for Lines groups alone; the expected texts of Login and Fetch
  // groups therefore say nothing about q or login.
  if (group.kind == RelayGroupKind::Lines) {
    text += group.scrambled ? " crypt" : "";
    text += " q=" + Utf8(group.q) + " login=" + Utf8(group.login);
  }
  text += " [";
  // The lines exclude the count line and the header line: a group with count 4 shows two entries
  // here, one with count 2 shows "[]".
  for (size_t i = 0; i < group.lines.size(); ++i) text += (i ? "|" : "") + Utf8(group.lines[i]);
  return text + "]";
}

StringList Lines(std::initializer_list<const char16_t*> lines) {
  StringList list;
  for (const char16_t* line : lines) list.emplace_back(line);
  return list;
}

struct GroupCase {
  // This becomes the suffix of the test's name through the lambda at the end of the suite, so it
  // has to be unique and made of letters, digits or underscores.
  const char* name;
  StringList reply;
  // Expected groups in reply order, each written the way Describe writes it.
  std::vector<std::string> groups;
  // Expected messages in order. The first one doubles as the text the second run must hand back
  // through its pointer.
  std::vector<std::string> log;
};

class RelayGroupsTest : public ::testing::TestWithParam<GroupCase> {
 protected:
  // The message log outlives a single test, so entries left by an earlier one would be compared
  // with this case's list. It is emptied on both sides of each case.
  void SetUp() override { LogClear(); }
  void TearDown() override { LogClear(); }
};

}  // namespace

// Parses the same reply twice: once with the defaults, where every run of skipped lines is logged,
// and once with logging off and a place for the first message. Both runs must report the same
// first problem.
TEST_P(RelayGroupsTest, ReadsGoodGroupsAndSkipsBadOnes) {
  const GroupCase& c = GetParam();
  std::vector<RelayGroup> groups;
  const int count = ParseRelayGroups(c.reply, groups);
  std::vector<std::string> described;
  for (const RelayGroup& group : groups) described.push_back(Describe(group));
  EXPECT_EQ(count, static_cast<int>(groups.size()));
  EXPECT_EQ(described, c.groups);
  EXPECT_EQ(LoggedTexts(), c.log);
  // A caller that logs once per change is handed the first run's text instead.
  LogClear();
  AStr first;
  ParseRelayGroups(c.reply, groups, 0, false, &first);
  // With the fourth argument false the parser must stay silent, even for a reply full of bad
  // lines.
  EXPECT_EQ(LogCount(), 0);
  EXPECT_EQ(Utf8(first), c.log.empty() ? std::string() : c.log[0]);
}

// A group's count includes its own line: "4" covers itself, the header and two more lines. Five
// lines with number 1 make a Login; the same length with number 2 is a Lines group. A bad count
// moves the reader on by one line, while a bad header skips the whole group, so "6, abc-2, ..."
// resumes at index 6. Neighbouring lines skipped for the same reason share one message. The count
// 4294967300 is 2^32 + 4 and would pass for 4 if it wrapped to 32 bits.
INSTANTIATE_TEST_SUITE_P(
    Cases, RelayGroupsTest,
    ::testing::Values(
        GroupCase{"Empty", {}, {}, {}},
        GroupCase{"LoginGroup",
                  Lines({u"5", u"1234567-1", u"Admin", u"8421", u"0A1B2C3D"}),
                  {"Login 1234567-1 @0 [Admin|8421|0A1B2C3D]"},
                  {}},
        GroupCase{"FetchGroup", Lines({u"2", u"1234567-3"}), {"Fetch 1234567-3 @0 []"}, {}},
        GroupCase{"InlineQuestionWithNumber",
                  Lines({u"4", u"1234567-2", u"q", u"Menu"}),
                  {"Lines 1234567-2 @0 q=Menu login=0 [q|Menu]"},
                  {}},
        GroupCase{"ScrambledQuestion",
                  Lines({u"5", u"1234567-2", u"cryptcrc", u"0000ABCD", u"00410042"}),
                  {"Lines 1234567-2 @0 crypt q= login=0 [cryptcrc|0000ABCD|00410042]"},
                  {}},
        GroupCase{"FiveLinesWithAnotherNumberIsInline",
                  Lines({u"5", u"1234567-2", u"login", u"Ann", u"x"}),
                  {"Lines 1234567-2 @0 q= login=Ann [login|Ann|x]"},
                  {}},
        GroupCase{"BrowserQuestionWithoutNumber",
                  Lines({u"8", u"55555", u"login", u"Ann", u"pwd", u"secret", u"q", u"Menu"}),
                  {"Lines 55555 @0 q=Menu login=Ann [login|Ann|pwd|secret|q|Menu]"},
                  {}},
        GroupCase{"NoQIsNotedAsEmpty",
                  Lines({u"4", u"55555", u"view", u"list"}),
                  {"Lines 55555 @0 q= login=0 [view|list]"},
                  {}},
        GroupCase{"NameOnTheLastLineReadsNothingBeyondTheGroup",
                  Lines({u"3", u"77-2", u"q", u"4", u"78", u"q", u"Menu"}),
                  {"Lines 77-2 @0 q= login=0 [q]", "Lines 78 @3 q=Menu login=0 [q|Menu]"},
                  {}},
        GroupCase{"SeveralGroupsInARow",
                  Lines({u"2", u"10-4", u"4", u"11", u"q", u"Menu", u"5", u"12-1", u"L", u"1", u"P"}),
                  {"Fetch 10-4 @0 []", "Lines 11 @2 q=Menu login=0 [q|Menu]", "Login 12-1 @6 [L|1|P]"},
                  {}},
        GroupCase{"AGroupOfferedTwiceIsTakenOnce",
                  Lines({u"2", u"10-4", u"4", u"11", u"q", u"Menu", u"2", u"10-4", u"4", u"11", u"q", u"Menu", u"2",
                         u"10-5"}),
                  {"Fetch 10-4 @0 []", "Lines 11 @2 q=Menu login=0 [q|Menu]", "Fetch 10-5 @12 []"},
                  {"Relay reply: lines 7 to 12 skipped, the question was offered before"}},
        GroupCase{"CountNotANumberSkipsOneLine",
                  Lines({u"x", u"2", u"10-4"}),
                  {"Fetch 10-4 @1 []"},
                  {"Relay reply: line 1 skipped, not a group count"}},
        GroupCase{"CountsThatAreNoPlainNumbers",
                  Lines({u" 4", u"+4", u"-4", u"4294967300", u"", u"2", u"10"}),
                  {"Fetch 10 @5 []"},
                  {"Relay reply: lines 1 to 5 skipped, not a group count"}},
        GroupCase{"CountBelowTwo",
                  Lines({u"1", u"0", u"2", u"10-4"}),
                  {"Fetch 10-4 @2 []"},
                  {"Relay reply: lines 1 to 2 skipped, group count below 2"}},
        GroupCase{"GroupLongerThanTheReply",
                  Lines({u"9", u"10-2", u"q", u"Menu"}),
                  {},
                  {"Relay reply: lines 1 to 4 skipped, group longer than the reply"}},
        GroupCase{"SessionIdNotANumberSkipsTheWholeGroup",
                  Lines({u"6", u"abc-2", u"pwd", u"secret", u"q", u"Menu", u"2", u"10-4"}),
                  {"Fetch 10-4 @6 []"},
                  {"Relay reply: lines 1 to 6 skipped, session id or request number not a number"}},
        GroupCase{"RequestNumberNotANumber",
                  Lines({u"4", u"10-2&x=1", u"q", u"Menu"}),
                  {},
                  {"Relay reply: lines 1 to 4 skipped, session id or request number not a number"}},
        GroupCase{"DashWithNothingBehindKeepsTheWholeHeader",
                  Lines({u"4", u"10-", u"q", u"Menu"}),
                  {},
                  {"Relay reply: lines 1 to 4 skipped, session id or request number not a number"}},
        GroupCase{"EmptySessionId",
                  Lines({u"2", u"", u"2", u"-3"}),
                  {},
                  {"Relay reply: lines 1 to 4 skipped, session id or request number not a number"}},
        GroupCase{"SeparateRunsGiveSeparateLines",
                  Lines({u"x", u"2", u"10", u"y", u"z"}),
                  {"Fetch 10 @1 []"},
                  {"Relay reply: line 1 skipped, not a group count",
                   "Relay reply: lines 4 to 5 skipped, not a group count"}}),
    [](const ::testing::TestParamInfo<GroupCase>& info) { return std::string(info.param.name); });

TEST(RelayGroups, SkippedLinesNeverReachTheLogWithTheirContent) {
  LogClear();
  std::vector<RelayGroup> groups;
  // Two reasons for skipping meet here. The count 6 covers everything up to "Ann", and that group
  // falls because its header is not a number. The seventh line, "hunter2", is then read as a count
  // and skipped too. Neither message may quote what it skipped.
  ParseRelayGroups(Lines({u"6", u"s3cr3t", u"pwd", u"hunter2", u"login", u"Ann", u"hunter2"}), groups);
  EXPECT_TRUE(groups.empty());
  for (const std::string& line : LoggedTexts()) {
    EXPECT_EQ(line.find("hunter2"), std::string::npos) << line;
    EXPECT_EQ(line.find("s3cr3t"), std::string::npos) << line;
  }
  LogClear();
}

// The scan ends once a q has been noted and the login is not empty. The login starts as "0", which
// counts as not empty, so a q at the front ends the scan at once, while an explicit empty login
// keeps it open.
TEST(RelayGroups, ScanStopsAsTheServerDoes) {
  struct ScanCase {
    StringList lines;
    bool scrambled;
    const char16_t* q;
    const char16_t* login;
  };
  // In the scrambled case the expected q is empty although a "q" line follows "cryptcrc". In the
  // last case the login stays empty because no second login line follows.
  const ScanCase cases[] = {
      // q is found and the login is still "0": the scan ends before the login line.
      {Lines({u"q", u"Menu", u"login", u"Ann"}), false, u"Menu", u"0"},
      // A login line first, then q: both noted.
      {Lines({u"login", u"Ann", u"q", u"Menu"}), false, u"Menu", u"Ann"},
      // An empty login keeps the scan going past q, to a later login line.
      {Lines({u"login", u"", u"q", u"Menu", u"login", u"Bob"}), false, u"Menu", u"Bob"},
      // "cryptcrc" anywhere before the scan ends marks the question scrambled.
      {Lines({u"view", u"x", u"cryptcrc", u"q", u"Menu"}), true, u"", u"0"},
      // After q has ended the scan, a later "cryptcrc" is not seen.
      {Lines({u"q", u"Menu", u"cryptcrc"}), false, u"Menu", u"0"},
      // Only the first q counts.
      {Lines({u"login", u"", u"q", u"A", u"q", u"B"}), false, u"A", u""},
  };
  for (const ScanCase& c : cases) {
    // The outputs start with wrong values on purpose: a scan that sets them only on a match would
    // leave true and "stale" behind. The login starts empty, so the expected "0" must come from
    // the scan itself.
    bool scrambled = true;
    AStr q = u"stale";
    AStr login;
    ScanQuestionLines(c.lines, scrambled, q, login);
    EXPECT_EQ(scrambled, c.scrambled);
    EXPECT_EQ(q, c.q);
    EXPECT_EQ(login, c.login);
  }
}

TEST(RelaySessionStates, PairsAndCounts) {
  std::vector<RelaySessionState> pairs;
  int active = -1;
  int deleted = -1;
  // Lines are read two at a time as session id and state. "103 odd" is kept as a pair but adds to
  // neither counter, and "104" has no state behind it and is dropped, which leaves three pairs.
  ParseSessionStates(Lines({u"101", u"active", u"102", u"delete", u"103", u"odd", u"104"}), pairs, active, deleted);
  ASSERT_EQ(pairs.size(), 3u);
  EXPECT_EQ(pairs[1].idq, u"102");
  EXPECT_EQ(pairs[1].state, u"delete");
  EXPECT_EQ(active, 1);
  EXPECT_EQ(deleted, 1);
  // The same vector and counters are used again, so leftovers from the first call would show: a
  // lone id must empty the list and set both counts back from 1 to 0.
  ParseSessionStates(Lines({u"101"}), pairs, active, deleted);
  EXPECT_TRUE(pairs.empty());
  EXPECT_EQ(active + deleted, 0);
}

TEST(CrReply, EachKindOfReply) {
  struct CrCase {
    const char16_t* reply;
    const char16_t* extension;
    CrReplyKind kind;
    StringList result;
  };
  // A reply equal to the posted name means AnswerFile only for ".q"; the same text for ".a" is
  // Done and comes back as a line. Other replies are split into lines, with no empty entry for the
  // final line break: "a\r\nx\r\n" gives two. Nothing still hands over a text, either the single
  // line received or, for an empty reply, an error line.
  const CrCase cases[] = {
      {u"900-2", u".q", CrReplyKind::AnswerFile, {}},
      {u"900-2", u".a", CrReplyKind::Done, Lines({u"900-2"})},
      {u"WaitingAnswer", u".q", CrReplyKind::Done, Lines({u"WaitingAnswer"})},
      {u"a\r\nx\r\n", u".q", CrReplyKind::Done, Lines({u"a", u"x"})},
      {u"one line\r\n", u".q", CrReplyKind::Nothing, Lines({u"one line"})},
      {u"", u".q", CrReplyKind::Nothing, Lines({u"Error! SendDataToCR, SsResult->Count==0, getting size byte=0"})},
      // An echo with a line break behind it is no echo.
      {u"900-2\r\n", u".q", CrReplyKind::Nothing, Lines({u"900-2"})},
  };
  for (const CrCase& c : cases) {
    // The old content must be replaced in every case, including AnswerFile, where the list has to
    // come back empty.
    StringList result = Lines({u"stale"});
    EXPECT_EQ(InterpretCrReply(c.reply, u"900-2", c.extension, result), c.kind) << Utf8(c.reply);
    EXPECT_EQ(result, c.result) << Utf8(c.reply);
  }
}

TEST(AnswerHeader, ResultTextLineBreaksBecomeBreakTags) {
  StringList answer = Lines({u"title", u"Menu"});
  // "\r\n" becomes one tag, not two, a lone "\n" becomes one as well, and a lone "\r" stays. The
  // text thus fills a single list entry, and the header adds exactly two lines ahead of the old
  // ones.
  InsertAnswerHeader(answer, u"a\r\nb\nc\rd");
  EXPECT_EQ(answer, Lines({u"answer", u"a<br>b<br>c\rd", u"title", u"Menu"}));
}

// Refused stands for a verdict on this one request, LinkFailed for trouble that is not tied to it.
// The results are built by copying and changing one another, so each differs from its source only
// in the fields that decide its case.
TEST(RelayReplyJudgement, TakenRefusedForItselfOrFailedForTheLink) {
  // Builds a result for an HTTP status other than success; the error field repeats the status.
  auto status = [](long code) {
    HttpResult result;
    result.code = kTransportUrlNotOpened;
    result.status = code;
    result.error = static_cast<int>(code);
    return result;
  };
  HttpResult done;
  done.code = kTransportDone;
  done.status = 200;
  // Status 0 because no HTTP answer arrived at all; the error number is what the reason is then
  // made from.
  HttpResult refused = status(0);
  refused.error = 7;  // the library's "could not connect"
  refused.code = kTransportConnectFailed;
  // Keeps status 200 from the good reply, so only the transport code and the cut flag can turn it
  // into a refusal.
  HttpResult cut = done;
  cut.code = kTransportUrlNotOpened;
  cut.cut = true;
  // Still carries the connect error, and yet the expected reason is "stopped": cancelling takes
  // precedence over the library's error.
  HttpResult stopped = refused;
  stopped.cancelled = true;
  HttpResult moved = status(302);
  moved.redirectHost = "moved.example.org";
  struct Case {
    const char* what;
    HttpResult result;
    std::string bytes;
    RelayOutcome outcome;
    std::string reason;
  };
  // A reply counts as a refusal only when it starts with "error" after an optional byte order mark
  // and blanks, so "ok, no error" is taken. Statuses 413 and 404 refuse the request, while 503 and
  // a redirect fail the link, as does a refused access key. Control characters appear escaped in
  // the reason. The "\x01" literal is split from "bad" because those letters are hex digits and
  // would be read as part of the escape.
  const Case cases[] = {
      {"a reply", done, "7700001-2", RelayOutcome::Taken, ""},
      {"an empty reply", done, "", RelayOutcome::Taken, ""},
      {"an error named inside", done, "ok, no error", RelayOutcome::Taken, ""},
      {"the key refused", done, "error key access: relay-key-4711", RelayOutcome::LinkFailed,
       "the relay refused the access key (\"error key access\")"},
      {"a refusal behind a mark and blanks", done, "\xEF\xBB\xBF \r\nerror file name\r\nmore", RelayOutcome::Refused,
       "the relay refused it (\"error file name\")"},
      {"a refusal of control characters", done, "error \x01" "bad\tone", RelayOutcome::Refused,
       "the relay refused it (\"error \\x01bad\\tone\")"},
      {"a client error", status(413), "", RelayOutcome::Refused, "HTTP status 413"},
      {"not found", status(404), "", RelayOutcome::Refused, "HTTP status 404"},
      {"a server error", status(503), "", RelayOutcome::LinkFailed, "HTTP status 503"},
      {"a redirect", moved, "", RelayOutcome::LinkFailed, "HTTP status 302 to \"moved.example.org\""},
      {"no connection", refused, "", RelayOutcome::LinkFailed, "Couldn't connect to server"},
      {"a stop", stopped, "", RelayOutcome::LinkFailed, "stopped"},
      {"over the limit", cut, "", RelayOutcome::Refused, "the reply is longer than the limit"},
  };
  for (const Case& c : cases) {
    const RelayVerdict verdict = JudgeRelayReply(c.result, c.bytes);
    EXPECT_EQ(verdict.outcome, c.outcome) << c.what;
    EXPECT_EQ(Utf8(verdict.reason), c.reason) << c.what;
  }
  // A refusal is cut short: what the site wrote after a ":" never reaches the log, nor a long tail.
  EXPECT_EQ(Utf8(RelayRefusalText("error " + std::string(300, 'x'))).size(), 60u);
  // The text ends before the colon, so a key echoed by the relay is dropped.
  EXPECT_EQ(Utf8(RelayRefusalText("error key access: hunter2")), "error key access");
  // Only the start of the reply is judged; an "error" on the second line gives no refusal text.
  EXPECT_EQ(Utf8(RelayRefusalText("5\r\nerror")), "");
}

TEST(RelayGroups, QuestionsLeftOutAreNotCountedAndKnownByTheirLines) {
  // Four groups: browser questions 501, 502 and 504 without a request number, and the fetch 503-2
  // between them.
  const StringList reply = Lines({u"4", u"501", u"q", u"Menu", u"4", u"502", u"q", u"Menu", u"2", u"503-2",
                                  u"4", u"504", u"q", u"Menu"});
  std::vector<RelayGroup> all;
  // ASSERT rather than EXPECT, since all[0] and all[2] are indexed below and must exist.
  ASSERT_EQ(ParseRelayGroups(reply, all), 4);
  // A browser session's next question has the same "S" line and other lines: another key.
  EXPECT_NE(RelayGroupKey(all[0]), RelayGroupKey(u"501", Lines({u"q", u"Cf"}).data(), 2));
  // With a request number the header line alone is the key; without one the question's lines have
  // to take part, as the check above shows.
  EXPECT_EQ(RelayGroupKey(all[2]), "503-2");
  RelayGroupsLeft left;
  left.keys = {RelayGroupKey(all[0]), RelayGroupKey(all[2])};
  std::vector<RelayGroup> groups;
  // The bound is 2 and two groups are left out. 501 is passed over, 502 taken, 503-2 passed over,
  // 504 taken. If skipped groups used up the bound, reading would end after 502.
  ASSERT_EQ(ParseRelayGroups(reply, groups, 2, false, nullptr, &left), 2);
  EXPECT_EQ(Utf8(groups[0].idq), "502");
  EXPECT_EQ(Utf8(groups[1].idq), "504") << "the groups left out do not use up the bound";
  // Counts the groups in the reply that matched a key in the list, here 501 and 503-2.
  EXPECT_EQ(left.met, 2u);
}
