// The History page over records of the record writer: what an administrator and one login see,
// the login filter, the period, the reading of records, the links and texts shown safely, the
// clearing, the period chosen through the period chooser, the pieces of a long history counted
// newest first, and a login's history kept within its bound while a page holds only its piece.
#include "pages/history_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>
#include <vector>

#include "pages_test_support.h"
#include "runtime/builtins_dates.h"
#include "runtime/date_text.h"
#include "runtime/str_to_number.h"
#include "runtime/table_file.h"
#include "runtime/text_helpers.h"
#include "support/peak_memory.h"
#include "users/settings_store.h"
#include "users/store_names.h"
#include "web/history_bound.h"
#include "web/history_records.h"
#include "web/page_helpers.h"
#include "web/session_tab_store.h"

using namespace kovra;
using kovra::testing::PagesTest;
using kovra::testing::Params;

namespace {

constexpr int64_t kMB = 1000000;
constexpr int64_t kMiB = int64_t(1) << 20;

// One record as the record writer lays it out, of about the bytes: the question, "-", the answer
// and lines of answer parameters; n marks it.
std::string GeneratedRecord(const std::string& moment, int64_t n, size_t bytes) {
  static std::string lines;
  if (lines.size() < bytes + 100) {
    lines.clear();
    for (int line = 0; lines.size() < bytes + 100; ++line) {
      lines += "g:1:r:" + std::to_string(line) + ":c:2=Goods and services of the line " + std::to_string(line) + "\r\n";
    }
  }
  const std::string head = "[" + moment + "]\r\nie=1\r\nq=Document.Sale\r\nn=" + std::to_string(n) +
                           "\r\n-\r\na=Sale " + std::to_string(n) + "\r\nq=Document.Sale\r\ntitle=Sale\r\n";
  // Whole lines, at least the bytes.
  const size_t want = bytes > head.size() ? bytes - head.size() : 0;
  return head + lines.substr(0, want == 0 ? 0 : lines.find("\r\n", want) + 2);
}

class HistoryPage : public PagesTest {
 protected:
  // The data table of a table element of the page last answered; null when there is none.
  const ValueTable* PageTable(AStrView name) {
    const ValueTreeRow* row = FindPropertyRow(context().FormDataTable, name);
    return row == nullptr ? nullptr : static_cast<const ValueTable*>(row->GetV(names::Value));
  }
  // The cells of a column of the page's "List", one per line.
  std::string Column(const char16_t* column) {
    std::string out;
    const ValueTable* table = PageTable(u"List");
    for (int64_t i = 0; table != nullptr && i < table->RowCount(); ++i) {
      out += AStrToUtf8((*table->rows)[static_cast<size_t>(i)]->GetSByName(column)) + "\n";
    }
    return out;
  }
  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes;
    bytes.resize(std::filesystem::exists(path) ? std::filesystem::file_size(path) : 0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
  }
  std::filesystem::path HistoryFolder(const std::string& login) {
    return std::filesystem::path(AStrToUtf8(folder_.Path("settings"))) / "Logins" / login /
           "History";
  }
  void WriteFile(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  // A record written by the record writer for the login at the moment, with the question and
  // answer the pairs give.
  void Record(AStrView login, Type64 moment, Params question, AStrView answer,
              std::initializer_list<std::pair<const char16_t*, const char16_t*>> answerPairs,
              AStrView error = u"") {
    TWebContext& c = context();
    c.QuestionParameters->Clear();
    for (const auto& [name, value] : question) c.QuestionParameters->Add(value, name);
    c.AnswerParameters->Clear();
    for (const auto& [name, value] : answerPairs) c.AnswerParameters->Add(value, name);
    c.AnswerText = AStr(answer);
    c.ErrorsTable->DeleteAllRows();
    if (!error.empty()) {
      // As the answer driver writes them: the errors table names the file, "e:" lines the record.
      c.AddErrorRow(error, u"");
      c.AnswerParameters->Add(AStr(error), u"e:0");
      c.AnswerParameters->Add(u"1", u"e:c");
    }
    WriteHistoryRecord(c, moment, LoginFolderPath(c, login) + u"/History", kHistoryDayLength, u"");
    c.ErrorsTable->DeleteAllRows();
  }
  // A day file of generated records of about 12 KB, all of the day's first second, of at least
  // the bytes; the number of records.
  int64_t WriteDayFile(const std::string& login, const std::string& name, const std::string& day, int64_t bytes) {
    std::filesystem::create_directories(HistoryFolder(login));
    std::ofstream out(HistoryFolder(login) / name, std::ios::binary);
    out << "\xEF\xBB\xBF";
    int64_t written = 3;
    int64_t n = 0;
    for (; written < bytes; ++n) {
      const std::string record = GeneratedRecord(day + "-00-00-00", n, 12000);
      out << record;
      written += static_cast<int64_t>(record.size());
    }
    return n;
  }
  // The bytes of the day files of the login's history folder.
  int64_t FolderBytes(const std::string& login) {
    return HistoryFolderBytes(Utf8ToAStr(HistoryFolder(login).string()));
  }
  // The growth of the process's resident high-water mark while the question is answered.
  int64_t PeakGrowth(const Params& question) {
    return kovra::testing::PeakGrowthOf([&] { Answer(question); });
  }
  int LoggedCount(const std::string& part) {
    int count = 0;
    for (int64_t i = 0; i < LogCount(); ++i) count += AStrToUtf8(LogLine(i)).find(part) != std::string::npos;
    return count;
  }
};

// Records carry whole seconds: waiting for the next one gives each record its own moment, so
// the newest-first order does not depend on how fast the machine answers.
void WaitForTheNextSecond() {
  const std::time_t now = std::time(nullptr);
  while (std::time(nullptr) == now) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

TEST_F(HistoryPage, RecordsOfTheWriterSeenByAnAdministratorAndByOneLogin) {
  Answer(As(u"Bob", {{u"q", u"Catalog.Goods"}}));
  WaitForTheNextSecond();
  Answer(As(u"Sam", {{u"q", u"Subsystem.Stock"}}));
  WaitForTheNextSecond();
  Answer(As(u"Administrator", {{u"q", u"Subsystem.Sales"}}));

  Answer(As(u"Administrator", {{u"q", u"History"}}));
  EXPECT_EQ(Text(), "History of questions and answers");
  // Newest first; every login; the link asks the question again, captioned by its answer.
  EXPECT_EQ(Column(u"Login"), "Administrator\nSam\nBob\n");
  EXPECT_EQ(Column(u"Question"), "Subsystem.Sales\nSubsystem.Stock\nCatalog.Goods\n");
  EXPECT_EQ(Column(u"Answer"), "Sales\nStock\nCatalog -\n");
  EXPECT_EQ(Column(u"Query"),
            "<a[Subsystem.Sales]>Sales</a>\n<a[Subsystem.Stock]>Stock</a>\n"
            "<a[Catalog.Goods]>Catalog -</a>\n");
  EXPECT_TRUE(AnswerMentions("href=\"rb-form.php?q=Subsystem.Sales\">Sales</a>"));
  EXPECT_NE(Value("b:0:v"), "<absent>");
  EXPECT_TRUE(Lines("b:").find("=ClearHistory\n") != std::string::npos);

  // One login sees its own records only, without the columns of the administrator's view.
  Answer(As(u"Sam", {{u"q", u"History"}}));
  EXPECT_EQ(Text(), "History of questions and answers - Sam");
  EXPECT_EQ(Column(u"Query"), "<a[Subsystem.Stock]>Stock</a>\n");
  const ValueTable* table = PageTable(u"List");
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->ColumnByNameText(u"Login"), nullptr);
  EXPECT_EQ(table->ColumnByNameText(u"Answer"), nullptr);
  EXPECT_NE(table->ColumnByNameText(u"Error"), nullptr);
  EXPECT_TRUE(Lines("b:").find("=ClearHistory\n") == std::string::npos);
  // The filter of another login is not consulted.
  Answer(As(u"Sam", {{u"q", u"History"}, {u"p:FilterByLogin", u"Bob"}}));
  EXPECT_EQ(Column(u"Query"), "<a[Subsystem.Stock]>Stock</a>\n");
}

TEST_F(HistoryPage, ReadingOfRecords) {
  // Written by hand: both "a" and "title" (the later non-empty one counts), "ie" 0 shown empty,
  // errors e:0 and e:1 (the last counts, "e:c" is none), a value holding ":", and a record of
  // another day skipped with all its lines.
  const std::filesystem::path file = HistoryFolder("Bob") / "qa-2024-05-17.ini";
  WriteFile(file,
            "\xEF\xBB\xBF[2024-05-17-10-00-00]\r\nie=0\r\nq=Catalog.Goods\r\n-\r\n"
            "a=Goods\r\nq=Catalog.Goods\r\ntitle=Goods: all\r\ntitle=\r\ne:0=old\r\n"
            "e:1=last: error\r\ne:c=2\r\n"
            "[2024-05-18-09-00-00]\r\nie=5\r\nq=Other.Day\r\n"
            "[2024-05-17-11-00-00]\r\nie=7\r\nq=Document.Sale\r\n");
  Answer(As(u"Administrator", {{u"q", u"History"}, {u"p:PeriodReport", u"2024-05-17"}}));
  EXPECT_EQ(Column(u"Moment"), "2024-05-17 11:00:00\n2024-05-17 10:00:00\n");
  EXPECT_EQ(Column(u"Login"), "Bob\nBob\n");
  EXPECT_EQ(Column(u"Answer"), "\nGoods: all\n");
  EXPECT_EQ(Column(u"Error"), "\nlast: error\n");
  EXPECT_EQ(Column(u"IntervalExecution"), "7\n\n");
  EXPECT_EQ(Column(u"LinesInAnswer"), "2\n10\n");
  EXPECT_EQ(Column(u"Query"), "<a[Document.Sale]>Document.Sale</a>\n<a[Catalog.Goods]>Goods: all</a>\n");

  // The record writer's line-break escapes are undone.
  Record(u"Carol", DateYMDHMS(2024, 5, 17, 10, 0, 0), {{u"q", u"Catalog.Goods"}},
         u"Goods\r\nlist", {}, u"broken\nline");
  const std::string failed = (HistoryFolder("Carol") / "er-2024-05-17.ini").string();
  EXPECT_NE(ReadFile(failed).find("a=Goods<CRLF>list\r\n"), std::string::npos);
  Answer(As(u"Administrator", {{u"q", u"History"}, {u"p:PeriodReport", u"2024"}, {u"p:FilterByLogin", u"Carol"}}));
  const ValueTable* table = PageTable(u"List");
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->RowCount(), 1);
  EXPECT_EQ(AStrToUtf8((*table->rows)[0]->GetSByName(u"Query")), "<a[Catalog.Goods]>Goods\r\nlist</a>");
  EXPECT_EQ(Column(u"Error"), "broken\nline\n");
}

TEST_F(HistoryPage, PeriodAndLoginFilter) {
  Record(u"Bob", DateYMDHMS(2024, 5, 2, 9, 0, 0), {{u"q", u"Catalog.A"}}, u"A", {});
  Record(u"Bob", DateYMDHMS(2024, 5, 20, 9, 0, 0), {{u"q", u"Catalog.B"}}, u"B", {});
  Record(u"Carol", DateYMDHMS(2024, 5, 21, 9, 0, 0), {{u"q", u"Catalog.C"}}, u"C", {});
  Record(u"Sam", DateYMDHMS(2024, 6, 1, 9, 0, 0), {{u"q", u"Catalog.D"}}, u"D", {});
  const struct {
    const char16_t* period;
    const char16_t* filter;
    const char* questions;
  } cases[] = {
      {u"2024-05-20", u"", "Catalog.B\n"},
      {u"2024-05", u"", "Catalog.C\nCatalog.B\nCatalog.A\n"},
      {u"2024", u"", "Catalog.D\nCatalog.C\nCatalog.B\nCatalog.A\n"},
      // A quarter or half-year matches no file name.
      {u"2024-2", u"", ""},
      {u"2024-I", u"", ""},
      // Lower case matches in any case; a capital letter only with the same capitals.
      {u"2024", u"ca", "Catalog.C\n"},
      {u"2024", u"Ca", "Catalog.C\n"},
      {u"2024", u"CA", ""},
      {u"2024", u"o", "Catalog.C\nCatalog.B\nCatalog.A\n"},
  };
  for (const auto& c : cases) {
    Answer(As(u"Administrator",
              {{u"q", u"History"}, {u"p:PeriodReport", c.period}, {u"p:FilterByLogin", c.filter}}));
    // With a filter the Question column is gone: the links tell the questions.
    std::string questions;
    const ValueTable* table = PageTable(u"List");
    ASSERT_NE(table, nullptr);
    for (int64_t i = 0; i < table->RowCount(); ++i) {
      const AStr query = (*table->rows)[static_cast<size_t>(i)]->GetSByName(u"Query");
      questions += AStrToUtf8(TextBetween(query, u"<a[", u"]>")) + "\n";
    }
    EXPECT_EQ(questions, c.questions) << AStrToUtf8(c.period) << " " << AStrToUtf8(c.filter);
  }
}

TEST_F(HistoryPage, OtherLoginsTextsAreShownAsTextAndOnlyPlainQuestionsAreLinked) {
  const Type64 now = CurrentMoment();
  Record(u"Bob", now, {{u"q", u"Catalog.Goods&action=MarkDel"}}, u"<b>Bold</b> [x]", {});
  Record(u"Bob", MomentValue(MomentSeconds(now) + 1), {{u"q", u"Catalog.A\"B"}},
         u"<a[Catalog.Goods&action=MarkDel]>click</a>", {}, u"<a[Menu]>error#&x</a>");
  Record(u"Bob", MomentValue(MomentSeconds(now) + 2), {{u"q", u"Catalog.[A]"}}, u"", {});
  Answer(As(u"Administrator", {{u"q", u"History"}}));
  EXPECT_EQ(Column(u"Query"),
            "Catalog.&#91;A&#93;\n"
            "&lt;a&#91;Catalog.Goods&amp;action=MarkDel&#93;&gt;click&lt;/a&gt;\n"
            "&lt;b&gt;Bold&lt;/b&gt; &#91;x&#93;\n");
  EXPECT_EQ(Column(u"Error"), "\n&lt;a&#91;Menu&#93;&gt;error&#35;&amp;x&lt;/a&gt;\n\n");
  EXPECT_EQ(Column(u"Question"),
            "Catalog.&#91;A&#93;\nCatalog.A\"B\nCatalog.Goods&amp;action=MarkDel\n");
  // No answer value holds a link to a question with an action of its own.
  EXPECT_FALSE(AnswerMentions("q=Catalog.Goods&action"));
  EXPECT_FALSE(AnswerMentions("rb-form.php?q=Menu"));
}

TEST_F(HistoryPage, FoldersOfUnsafeLoginNamesAreNotRead) {
  // A login row whose name would lead out of the logins folder, to a folder with a record.
  AddLogin(u"../Administrator", u"x", u"1", u"Browse", u"");
  const auto outside =
      std::filesystem::path(AStrToUtf8(folder_.Path("settings"))) / "Administrator" / "History";
  WriteFile(outside / ("qa-" + AStrToUtf8(TodayText()) + ".ini"),
            "[" + AStrToUtf8(FormatMomentAs(CurrentMoment(), kFormYMDHMSDashed)) +
                "]\r\nq=Secret.Leak\r\n");
  Answer(As(u"Administrator", {{u"q", u"History"}}));
  EXPECT_EQ(Text(), "History of questions and answers");
  EXPECT_EQ(Column(u"Question").find("Secret"), std::string::npos);
}

TEST_F(HistoryPage, ClearingDeletesTheDayFilesOfThePeriodForAnAdministratorOnly) {
  Record(u"Bob", DateYMDHMS(2024, 5, 2, 9, 0, 0), {{u"q", u"Catalog.A"}}, u"A", {});
  Record(u"Bob", DateYMDHMS(2024, 5, 3, 9, 0, 0), {{u"q", u"Catalog.A"}}, u"A", {}, u"failed");
  Record(u"Sam", DateYMDHMS(2024, 6, 1, 9, 0, 0), {{u"q", u"Catalog.D"}}, u"D", {});
  WriteFile(HistoryFolder("Bob") / "notes-2024-05.ini", "kept");

  Answer(As(u"Bob", {{u"q", u"History"}, {u"p:PeriodReport", u"2024-05"}, {u"action", u"ClearHistory"}}));
  EXPECT_EQ(Text(), "This action is possible only under the administrator");
  EXPECT_TRUE(std::filesystem::exists(HistoryFolder("Bob") / "qa-2024-05-02.ini"));

  Answer(As(u"Administrator",
            {{u"q", u"History"}, {u"p:PeriodReport", u"2024-05"}, {u"action", u"ClearHistory"}}));
  EXPECT_FALSE(std::filesystem::exists(HistoryFolder("Bob") / "qa-2024-05-02.ini"));
  EXPECT_FALSE(std::filesystem::exists(HistoryFolder("Bob") / "er-2024-05-03.ini"));
  EXPECT_TRUE(std::filesystem::exists(HistoryFolder("Bob") / "notes-2024-05.ini"));
  EXPECT_TRUE(std::filesystem::exists(HistoryFolder("Sam") / "qa-2024-06-01.ini"));
  EXPECT_NE(Lines("m:").find("Deleted files - 2\n"), std::string::npos);
  EXPECT_NE(Lines("m:").find("Deleted file - "), std::string::npos);
}

TEST_F(HistoryPage, PeriodChosenInTheChooserIsThePeriodOfThePage) {
  Record(u"Administrator", DateYMDHMS(2024, 5, 17, 10, 0, 0), {{u"q", u"Catalog.Goods"}},
         u"Goods of May", {});
  Record(u"Administrator", DateYMDHMS(2024, 6, 1, 10, 0, 0), {{u"q", u"Catalog.Goods"}},
         u"Goods of June", {});

  Answer(As(u"Administrator", {{u"q", u"History"}}));
  const std::string owner = Value("idps");
  Answer(As(u"Administrator", {{u"idps", Utf8ToAStr(owner)}, {u"action", u"select:PeriodReport"}}));
  EXPECT_EQ(Text(), "Period selection");
  const std::string chooser = Value("idps");
  EXPECT_NE(chooser, owner);
  EXPECT_EQ(Value("g:1"), "Select standard period:");

  Answer(As(u"Administrator", {{u"idps", Utf8ToAStr(chooser)},
                               {u"action", u"SelectMonth"},
                               {u"p:Year", u"2024"},
                               {u"p:Month", u"May"}}));
  EXPECT_EQ(Value("idps"), owner);
  EXPECT_EQ(Text(), "History of questions and answers");
  EXPECT_EQ(Column(u"Answer"), "Goods of May\n");
  EXPECT_EQ(AStrToUtf8(context().GetSessionTabProperty(u"Administrator", kSession,
                                                       Utf8ToAStr(owner), u"PeriodReport")),
            "2024-05");

  // The same field's chooser again: the same chooser tab, which shows the chosen month.
  Answer(As(u"Administrator", {{u"idps", Utf8ToAStr(owner)}, {u"action", u"select:PeriodReport"}}));
  EXPECT_EQ(Value("idps"), chooser);
  EXPECT_TRUE(AnswerMentions("Current period: 01.05.2024 - 31.05.2024"));
}

// A login's history past its bound loses its oldest records first: the day files before today
// whole, oldest first, then the oldest records of today's file, the folder ending within the
// bound; every question just asked stays, and the log says so once. One History page over what
// is left raises the peak memory by at most 32 MB, and shows the newest records first.
TEST_F(HistoryPage, ALoginsHistoryStaysWithinItsBoundAndAPageHoldsOnlyThePieceItShows) {
  const std::string today = AStrToUtf8(TodayText());
  const struct {
    const char* what;
    const char16_t* bound;         // MaxHistoryBytesPerLogin; "" for the default
    std::vector<int64_t> oldDays;  // bytes of the day files before today, oldest first
    int64_t todayBytes;
    int keptOldDays;               // the newest of them that stay
    bool todayCut;                 // today's file loses its oldest records
  } cases[] = {
      {"four old days and today, 160 MB", u"", {32 * kMB, 32 * kMB, 32 * kMB, 32 * kMB}, 32 * kMB, 1, false},
      {"today's file alone, 100 MB", u"", {}, 100 * kMB, 0, true},
      {"old days and today past a bound set lower", u"8388608", {4 * kMB, 4 * kMB}, 12 * kMB, 0, true},
      {"a history within its bound", u"", {kMB, kMB}, kMB, 2, false},
  };
  int number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string login = "Reader" + std::to_string(++number);
    AddLogin(Utf8ToAStr(login), u"pw", u"1", u"Browse", u"");
    SetGeneralParameter(context(), kHistoryBytesSetting, c.bound, u"Number.12", u"1");
    const int64_t bound = *c.bound == 0 ? kDefaultHistoryBytes : 8388608;
    std::vector<std::string> oldNames;
    for (size_t i = 0; i < c.oldDays.size(); ++i) {
      const std::string day = "2024-01-0" + std::to_string(i + 1);
      oldNames.push_back("qa-" + day + ".ini");
      WriteDayFile(login, oldNames.back(), day, c.oldDays[i]);
    }
    const int64_t generated = WriteDayFile(login, "qa-" + today + ".ini", today, c.todayBytes);
    LogClear();

    for (int i = 0; i < 20; ++i) Answer(As(Utf8ToAStr(login), {{u"q", u"Catalog.Goods"}}));
    EXPECT_LE(FolderBytes(login), bound + kMiB);
    for (size_t i = 0; i < oldNames.size(); ++i) {
      const bool kept = i + c.keptOldDays >= oldNames.size();
      EXPECT_EQ(std::filesystem::exists(HistoryFolder(login) / oldNames[i]), kept) << oldNames[i];
    }
    std::string todays;
    for (const char* prefix : {"qa-", "er-"}) {
      const std::filesystem::path file = HistoryFolder(login) / (prefix + today + ".ini");
      if (!std::filesystem::exists(file)) continue;
      const std::string text = ReadFile(file.string());
      EXPECT_TRUE(text.starts_with("\xEF\xBB\xBF[")) << prefix;
      todays += text;
    }
    // The question of a record as the answer driver writes it: the session, q, the tab.
    const std::string question = "\r\nidq=101\r\nq=Catalog.Goods\r\nidps=";
    int asked = 0;
    for (size_t at = todays.find(question); at != std::string::npos; at = todays.find(question, at + 1)) ++asked;
    EXPECT_EQ(asked, 20) << "every question asked is kept";
    EXPECT_NE(todays.find("\r\nn=" + std::to_string(generated - 1) + "\r\n"), std::string::npos);
    EXPECT_EQ(todays.find("\r\nn=0\r\n") == std::string::npos, c.todayCut) << "the oldest records go first";
    const bool removed = c.todayCut || c.keptOldDays < static_cast<int>(c.oldDays.size());
    EXPECT_EQ(LoggedCount("The history passed its bound of " + std::to_string(bound) + " bytes: its oldest records "
                          "were removed - "),
              removed ? 1 : 0);

    // The page: warmed up once on a period without records, then measured over today's records.
    Answer(As(Utf8ToAStr(login), {{u"q", u"History"}, {u"p:PeriodReport", u"1999"}}));
    const int64_t growth =
        PeakGrowth(As(Utf8ToAStr(login), {{u"q", u"History"}, {u"p:PeriodReport", Utf8ToAStr(today)}}));
    EXPECT_LE(growth, 32 * kMB) << growth / kMiB << " MiB";
    const std::string queries = Column(u"Query");
    std::string newest;
    for (int i = 0; i < 20; ++i) newest += "<a[Catalog.Goods]>";
    std::string shown;
    for (size_t at = 0, line = 0; line < 21 && at < queries.size(); ++line) {
      const size_t end = queries.find('\n', at);
      shown += queries.substr(at, queries.find(']', at) + 2 - at);
      at = end + 1;
    }
    EXPECT_EQ(shown, newest + "<a[Document.Sale]>") << "the questions just asked come first";
  }
}

// The pieces of a long history are counted newest first over every file of the period: records
// of several days and files, many of one second, some out of order in their file, and one whose
// bracket text is no moment (the oldest). Of two records of one second the one read later is the
// newer. Each piece holds exactly the records of its ranks, oldest first for "Moment".
TEST_F(HistoryPage, PiecesOfALongHistoryAreCountedNewestFirst) {
  struct Written {
    int64_t key;
    int64_t order;  // its place in the reading: files by name, records in file order
    std::string question;
  };
  std::vector<Written> records;
  std::mt19937 random(91);
  // More records in a day and in an hour than are counted second by second at once: the pieces
  // are found through hours and minutes as well.
  const struct {
    const char* name;
    int day;
    int count;
  } files[] = {{"er-2024-05-01.ini", 1, 3000}, {"qa-2024-05-01.ini", 1, 40000}, {"qa-2024-05-02.ini", 2, 2000}};
  for (const auto& f : files) {
    std::string text = "\xEF\xBB\xBF";
    for (int i = 0; i < f.count; ++i) {
      // Mostly rising, ten records a second, one in fifty out of order.
      int64_t second = i / 10 + (random() % 50 == 0 ? -static_cast<int64_t>(random() % 3600) : 0);
      second = std::clamp<int64_t>(second, 0, 86399);
      const Type64 moment = DateYMDHMS(2024, 5, f.day, static_cast<int>(second / 3600),
                                       static_cast<int>(second / 60 % 60), static_cast<int>(second % 60));
      const std::string question = "Catalog.R" + std::to_string(records.size());
      const bool noMoment = records.size() == 4242;
      text += "[" + (noMoment ? std::string("2024-05-bad") : AStrToUtf8(FormatMomentAs(moment, kFormYMDHMSDashed))) +
              "]\r\nie=0\r\nq=" + question + "\r\n-\r\na=R\r\n";
      records.push_back({noMoment ? 0 : MomentSeconds(moment), static_cast<int64_t>(records.size()), question});
      // A record of another month in the file is no record of the period.
      if (i == 100) text += "[2024-06-01-00-00-00]\r\nq=Catalog.June\r\n";
    }
    WriteFile(HistoryFolder("Bob") / f.name, text);
  }
  std::sort(records.begin(), records.end(), [](const Written& a, const Written& b) {
    return a.key != b.key ? a.key > b.key : a.order > b.order;
  });
  const int64_t total = static_cast<int64_t>(records.size());

  Answer(As(u"Administrator", {{u"q", u"History"}, {u"p:PeriodReport", u"2024-05"}}));
  const std::string tab = Value("idps");
  const struct {
    const char16_t* size;
    int64_t piece;
    const char16_t* sort;
  } cases[] = {{u"100", 0, u"Moment-"}, {u"100", 1, u"Moment-"}, {u"100", 226, u"Moment-"},
               {u"100", 449, u"Moment-"}, {u"37", 1000, u"Moment-"}, {u"100", 449, u"Moment"},
               {u"100", 3, u"Moment"}};
  AStr sort = u"Moment-";
  for (const auto& c : cases) {
    // A changed sort starts again at the first piece: it is asked for first.
    if (sort != c.sort) Answer(As(u"Administrator", {{u"idps", Utf8ToAStr(tab)}, {u"sort", c.sort}}));
    sort = c.sort;
    Answer(As(u"Administrator", {{u"idps", Utf8ToAStr(tab)}, {u"pds:List", c.size}, {u"sort", c.sort},
                                 {u"pdn:List", IntToAStr(c.piece)}}));
    const int64_t size = StrToNumber(c.size);
    const bool oldestFirst = AStrView(c.sort) == u"Moment";
    std::string expected;
    for (int64_t rank = c.piece * size; rank < std::min(total, (c.piece + 1) * size); ++rank) {
      expected += records[static_cast<size_t>(oldestFirst ? total - 1 - rank : rank)].question + "\n";
    }
    EXPECT_EQ(Column(u"Question"), expected) << AStrToUtf8(c.size) << " " << c.piece << " " << AStrToUtf8(c.sort);
  }
}

}  // namespace
