// The History page over records of the record writer: what an administrator and one login see,
// the login filter, the period, the reading of records, the links and texts shown safely, the
// clearing, and the period chosen through the period chooser.
#include "pages/history_page.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <thread>

#include "pages_test_support.h"
#include "runtime/builtins_dates.h"
#include "runtime/date_text.h"
#include "runtime/table_file.h"
#include "runtime/text_helpers.h"
#include "users/store_names.h"
#include "web/history_records.h"
#include "web/page_helpers.h"
#include "web/session_tab_store.h"

using namespace kovra;
using kovra::testing::PagesTest;
using kovra::testing::Params;

namespace {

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
    return std::string(std::istreambuf_iterator<char>(in), {});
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

}  // namespace
