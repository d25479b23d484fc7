// History records: the file of a record, its lines in order, what is never written, line breaks
// inside values that cannot start a line of their own, and the lines of a file read in pieces.
#include "web/history_records.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "dispatch_test_support.h"
#include "runtime/builtins_dates.h"
#include "runtime/message_log.h"
#include "web/history_lines.h"

using namespace kovra;
using kovra::testing::DispatchTest;

namespace {

// Shared setup for the record tests: one question by Bob with its answer, held in context(). Tests
// alter single parts of it, call WriteHistoryRecord and read the result back through Written. The
// base SetUp runs first because folder_ and context() come from the base class.
class HistoryRecords : public DispatchTest {
 protected:
  void SetUp() override {
    DispatchTest::SetUp();
    // A fixed moment makes names and headings predictable: the day file is qa-2024-03-05.ini and
    // the heading [2024-03-05-13-04-05].
    start_ = DateYMDHMS(2024, 3, 5, 13, 4, 5);
    history_ = Utf8ToAStr((folder_ / "Logins" / "Bob" / "History").string());
    ValueList* question = context().QuestionParameters;
    // Add takes the value first and the name second, so this becomes idq=S1. The order matters
    // twice: records list the parameters in it, and the row link test replaces q by its index, 3.
    question->Add(u"S1", u"idq");
    question->Add(u"Bob", u"login");
    question->Add(u"secret", u"pwd");
    question->Add(u"Catalog.Goods", u"q");
    question->Add(u"List", u"view");
    context().AnswerText = u"Goods";
    context().AnswerParameters->Add(u"Catalog.Goods", u"q");
    context().AnswerParameters->Add(u"7", u"idps");
    // The same name is added twice on purpose; both values must reach the record, in this order.
    context().AnswerParameters->Add(u"x", u"g:1");
    context().AnswerParameters->Add(u"y", u"g:1");
  }
  std::string Written(const std::string& name) {
    return ReadFile(folder_ / "Logins" / "Bob" / "History" / name);
  }

  Type64 start_ = 0;
  AStr history_;
};

TEST_F(HistoryRecords, RecordLinesInOrderWithoutLoginPasswordOrTab) {
  WriteHistoryRecord(context(), start_, history_, kHistoryDayLength, u"");
  const std::string text = Written("qa-2024-03-05.ini");
  const std::string head = "\xEF\xBB\xBF[2024-03-05-13-04-05]\r\nie=";
  // An assertion that stops the test, since the offsets below make sense only if the text starts
  // with this head.
  ASSERT_EQ(text.substr(0, head.size()), head);
  // The value after ie= is not compared: the search starts behind the head, finds the end of that
  // line, and 2 more skips its CR LF.
  const std::string rest = text.substr(text.find("\r\n", head.size()) + 2);
  // Comparing the whole rest also proves what is left out: login and pwd from the question, and
  // idps=7 from the answer. The line with a single dash parts question from answer.
  EXPECT_EQ(rest,
            "idq=S1\r\nq=Catalog.Goods\r\nview=List\r\n-\r\na=Goods\r\n"
            "q=Catalog.Goods\r\ng:1=x\r\ng:1=y\r\n");
  // These searches cover the whole text, including the ie= line that the comparison above passes
  // over.
  EXPECT_EQ(text.find("secret"), std::string::npos);
  EXPECT_EQ(text.find("login"), std::string::npos);
}

TEST_F(HistoryRecords, ErrorsGoToTheErFileAndRecordsAreAppended) {
  WriteHistoryRecord(context(), start_, history_, kHistoryDayLength, u"");
  WriteHistoryRecord(context(), start_, history_, kHistoryDayLength, u"");
  // From here on the context holds an error, so the third record goes to the er- file while the
  // first two stay in the qa- file.
  context().AddErrorRow(u"Broken", u"");
  WriteHistoryRecord(context(), start_, history_, kHistoryDayLength, u"");
  const std::string answered = Written("qa-2024-03-05.ini");
  EXPECT_EQ(answered.rfind("\xEF\xBB\xBF", 0), 0u);
  EXPECT_EQ(answered.find("\xEF\xBB\xBF", 1), std::string::npos);  // one mark only
  size_t records = 0;
  // Each record has one heading that starts with its year, so counting "[2024" counts records.
  for (size_t at = answered.find("[2024"); at != std::string::npos;
       at = answered.find("[2024", at + 1)) {
    ++records;
  }
  EXPECT_EQ(records, 2u);
  EXPECT_NE(Written("er-2024-03-05.ini").find("a=Goods"), std::string::npos);
}

TEST_F(HistoryRecords, RowLinkIsRecordedAsTheObjectItOpened) {
  // Index 3 is the q parameter from SetUp. Its row link must be replaced in the record by kind,
  // name and identifier joined with dots.
  StringListSet(context().QuestionParameters->values, 3, u"rt.7.3");
  context().QuestionKind = u"Catalog";
  context().QuestionName = u"Goods";
  context().CurrentUniqueIdentifier = u"0f0e0d0c-0000-0000-0000-000000000001";
  WriteHistoryRecord(context(), start_, history_, kHistoryDayLength, u"");
  EXPECT_NE(Written("qa-2024-03-05.ini")
                .find("\r\nq=Catalog.Goods.0f0e0d0c-0000-0000-0000-000000000001\r\n"),
            std::string::npos);
}

TEST_F(HistoryRecords, LineBreaksInValuesCannotForgeLines) {
  context().AnswerText = u"first\r\nsecond";
  // Holds a lone LF, a CR LF pair and a lone CR, which must come out as <LF>, <CRLF> and <CR>.
  // Unescaped, the value would start a false heading and a false pwd line.
  context().QuestionParameters->Add(u"x\n[2024-01-01-00-00-00]\r\npwd=stolen\r", u"findstr");
  WriteHistoryRecord(context(), start_, history_, kHistoryDayLength, u"");
  const std::string text = Written("qa-2024-03-05.ini");
  EXPECT_NE(text.find("\r\na=first<CRLF>second\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\nfindstr=x<LF>[2024-01-01-00-00-00]<CRLF>pwd=stolen<CR>\r\n"),
            std::string::npos);
  EXPECT_EQ(text.find("\r\n[2024-01-01"), std::string::npos);
  EXPECT_EQ(text.find("\r\npwd="), std::string::npos);
}

TEST(HistoryText, EscapeAndUnescapeAreInverse) {
  // The third text needs pairs told apart from single breaks: LF, CR, then CR LF. The fourth has
  // angle brackets that are not break marks and must survive the round trip.
  for (const AStr& text :
       {AStr(u"plain"), AStr(u"a\r\nb"), AStr(u"\n\r\r\n"), AStr(u"<b>x</b>\r"), AStr(u"")}) {
    const AStr escaped = EscapeHistoryText(text);
    EXPECT_EQ(escaped.find_first_of(u"\r\n"), AStr::npos);
    EXPECT_EQ(UnescapeHistoryText(escaped), text);
  }
}

TEST_F(HistoryRecords, FileNamesStayInTheirFolder) {
  // Both kinds of slash become underscores while dots stay, so ..\x turns into .._x. With an empty
  // name the file is named after the moment, here at its full 19 characters.
  EXPECT_EQ(AStrToUtf8(HistoryFileName(context(), start_, 19, u"q=Dir./etc/passwd&view=..\\x")),
            "q=Dir._etc_passwd&view=.._x.ini");
  EXPECT_EQ(AStrToUtf8(HistoryFileName(context(), start_, 19, u"")), "qa-2024-03-05-13-04-05.ini");
}

TEST_F(HistoryRecords, FolderThatCannotBeMadeIsLoggedOnly) {
  // A plain file where a folder is needed makes creating History below it fail. The temporary
  // stream closes at the end of this statement, so the file exists before the call.
  std::ofstream(folder_ / "blocker") << "file";
  const int64_t before = LogCount();
  WriteHistoryRecord(context(), start_, Utf8ToAStr((folder_ / "blocker" / "History").string()),
                     kHistoryDayLength, u"");
  EXPECT_GT(LogCount(), before);
  EXPECT_FALSE(std::filesystem::exists(folder_ / "blocker" / "History"));
}

// The lines of a file read in pieces are the lines the record reader splits a whole text into:
// CR LF, CR and LF end a line (also where a piece ends between CR and LF), the byte order mark
// is no part of the first line, blanks around a line go, and a long line keeps its first bytes.
TEST_F(HistoryRecords, LinesAreReadInPiecesAsAWholeTextIsSplit) {
  // Lines of 100 bytes up to the bytes given: what follows begins there.
  const auto filler = [](size_t bytes) {
    // Each full line takes 102 bytes with its break, and the last one fills the remainder. For 300
    // bytes: one full line, then 196 letters and CR LF. The count must be at least 2, or the
    // subtraction would wrap.
    std::string text;
    while (text.size() + 204 <= bytes) text += std::string(100, 'f') + "\r\n";
    return text + std::string(bytes - text.size() - 2, 'f') + "\r\n";
  };
  const int64_t edge = static_cast<int64_t>(kHistoryPieceBytes) - 3;  // "ab\r" ends the first piece
  // 100 bytes over the limit, so the line is cut, yet the next offset must still count all its
  // bytes.
  const std::string longLine(kHistoryLineBytes + 100, 'y');
  const struct {
    const char* what;
    std::string before;  // lines not looked at
    std::string bytes;
    std::vector<std::string> lines;
    // Offsets count bytes from the start of the file, mark included, and point at the line before
    // blanks are trimmed. In the first case [a] starts at 3 behind the mark, and " b " at 8, its
    // blank, not at 9.
    std::vector<int64_t> offsets;
  } cases[] = {
      {"marked, every kind of break", "", "\xEF\xBB\xBF[a]\r\n b \rc\n\r\nd", {"[a]", "b", "c", "", "d"},
       {3, 8, 12, 14, 16}},
      {"a last line break", "", "a\r\n", {"a"}, {0}},
      {"CR LF across two pieces", filler(edge), "ab\r\nnext\r\n", {"ab", "next"}, {edge, edge + 4}},
      {"a line across two pieces", filler(edge), "abcdef\r\n[z]", {"abcdef", "[z]"}, {edge, edge + 8}},
      {"a long line across pieces", filler(edge), longLine + "\nz", {longLine.substr(0, kHistoryLineBytes), "z"},
       {edge, edge + static_cast<int64_t>(longLine.size()) + 1}},
      {"nothing but the mark", "", "\xEF\xBB\xBF", {}, {}},
  };
  for (const auto& c : cases) {
    // Binary mode keeps the breaks as written, and truncation removes the bytes of the previous
    // case.
    std::ofstream(folder_ / "lines.ini", std::ios::binary | std::ios::trunc) << c.before << c.bytes;
    const int fd = open((folder_ / "lines.ini").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    HistoryLineReader reader;
    reader.Open(fd);
    std::vector<std::string> lines;
    std::vector<int64_t> offsets;
    HistoryLine line;
    while (reader.Next(line)) {
      EXPECT_EQ(line.cut, line.text.size() == kHistoryLineBytes) << c.what;
      // Drops the filler lines by offset; they have already passed the cut check above.
      if (line.offset < static_cast<int64_t>(c.before.size())) continue;
      // Copies the text, because the same line object is filled again by the next call.
      lines.emplace_back(line.text);
      offsets.push_back(line.offset);
    }
    close(fd);
    // The loop ends when Next returns false; this makes sure that a failed read was not the
    // reason.
    EXPECT_FALSE(reader.Failed());
    EXPECT_EQ(lines, c.lines) << c.what;
    EXPECT_EQ(offsets, c.offsets) << c.what;
  }
  // A line cut inside a character keeps the whole characters before it.
  EXPECT_EQ(HistoryLineText("ab\xD0\x9F\xD0", true), u"abП");
  // CF opens a two-byte UTF-8 character but F0 cannot continue it, so the bytes are not UTF-8 and
  // are read as single-byte characters.
  EXPECT_EQ(HistoryLineText("\xCF\xF0", false), u"Пр");  // code page 1251
}

}  // namespace
