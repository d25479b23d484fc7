// File links by the kind of session and the names they may take, and the console's run of a
// text: what reaches the data side by login and text, the texts a read-only login may not run,
// and what comes back.
#include "pages/file_links.h"

#include <gtest/gtest.h>

#include "data_pages_support.h"
#include "support/test_values.h"

using namespace kovra;
using namespace kovra::testing;

namespace {

class FileLinks : public DataPagesTest {};

TEST_F(FileLinks, LinkBySessionKind) {
  const struct {
    const char16_t* session;
    int64_t item;
    int64_t group;
    const char16_t* base;
    const char16_t* path;
    const char* link;
  } cases[] = {
      // The in-process client opens the file itself.
      {u"1", 0, 0, u"a", u"/srv/out/a.pdf", "file:///srv/out/a.pdf"},
      {u"1", 12, 3, u"a", u"C:\\Out\\a.pdf", "file:///C:/Out/a.pdf"},
      // A shared-folder session: a network path stays a file link, any other gets a site name.
      {u"123456", 0, 0, u"a", u"\\\\srv\\share\\a.pdf", "file:////srv/share/a.pdf"},
      {u"123456", 0, 0, u"a", u"//srv/share/a.pdf", "file:////srv/share/a.pdf"},
      {u"123456", 12, 3, u"a", u"/srv/out/a.pdf", "fs/3-12.pdf"},
      {u"123456", 0, 0, u"report", u"C:\\Out\\a.pdf", "fs/report.pdf"},
      // The relay always gets a site name, one element of the site's folder.
      {u"1234567", 12, 3, u"a", u"//srv/share/a.pdf", "fs/3-12.pdf"},
      {u"1234567", 0, 0, u"../../rb-qa", u"/srv/out/a.pdf", "fs/____rb-qa.pdf"},
      {u"1234567", 0, 0, u"a\\..\\b", u"/srv/out/a.pdf", "fs/a___b.pdf"},
  };
  Prepare(u"Wes", u"Document", u"Sale", u"1");
  for (const auto& c : cases) {
    context().CurrentSession = c.session;
    context().AnswerFiles->Clear();
    const AStr link = MakeFileLink(context(), c.item, c.group, c.base, u"pdf", c.path);
    EXPECT_EQ(AStrToUtf8(link), c.link) << AStrToUtf8(c.session) << " " << AStrToUtf8(c.path);
    ASSERT_EQ(context().AnswerFiles->Count(), 1);
    EXPECT_EQ(context().AnswerFiles->values[0], AStr(c.path));
    EXPECT_EQ(context().AnswerFiles->presentations[0], link);
  }
}

TEST_F(FileLinks, ConsoleRequestByLoginAndText) {
  TableHolder parameters(NewValueTable(u"Name,Value"));
  for (const auto& [name, value] : {std::pair{u"Limit", u"10"}, std::pair{u"Owner", u"Bob"},
                                    std::pair{u"Limit", u"20"}}) {
    ValueTreeRow* row = AppendTableRow(parameters);
    row->SetSByName(u"Name", name);
    row->SetSByName(u"Value", value);
  }
  const std::string head = "CountRowsPerOnePieceData=100;CurrentTab=1;TextScript=";
  const struct {
    const char16_t* login;
    const char16_t* text;
    const char* request;  // "<none>" when nothing is run
    const char* errors;
  } cases[] = {
      {u"Wes", u"SELECT Ref FROM Catalog.Goods", "SELECT Ref FROM Catalog.Goods;"
       "ColumnNameForMarked=UIForMarked;Limit=20;Owner=Bob;", ""},
      {u"Wes", u"select Ref FROM Catalog.Goods", "select Ref FROM Catalog.Goods;", ""},
      {u"Wes", u"Message(1)", "Message(1);", ""},
      {u"Rita", u"SELECT Ref FROM Catalog.Goods", "SELECT Ref FROM Catalog.Goods;", ""},
      {u"Rita", u"select Ref FROM Catalog.Goods", "<none>",
       "A read-only login may run only query texts beginning with SELECT\n"},
      {u"Rita", u"DeleteFiles(\"/\")", "<none>",
       "A read-only login may run only query texts beginning with SELECT\n"},
  };
  for (const auto& c : cases) {
    const std::string what = AStrToUtf8(c.login) + " " + AStrToUtf8(c.text);
    Prepare(c.login, u"Module", u"Script", u"1");
    fakeData.calls.clear();
    fakeData.resultExecution = u"done";
    TableHolder result(NewValueTable(u"Old"));
    AppendTableRow(result);
    const AStr text = RunConsoleQuery(context(), c.text, result, parameters);
    EXPECT_EQ(ErrorRows(), c.errors) << what;
    if (std::string(c.request) == "<none>") {
      EXPECT_TRUE(fakeData.calls.empty()) << what;
      EXPECT_EQ(AStrToUtf8(text), "") << what;
      EXPECT_EQ(result->ColumnCount(), 0) << what;
      continue;
    }
    ASSERT_EQ(fakeData.calls.size(), 1u) << what;
    EXPECT_EQ(fakeData.calls[0].kind, ".") << what;
    EXPECT_EQ(fakeData.calls[0].request, head + c.request) << what;
    EXPECT_EQ(AStrToUtf8(text), "done") << what;
    // The old columns and rows are gone before the data side fills the table.
    EXPECT_EQ(result->ColumnByNameText(u"Old"), nullptr) << what;
  }

  // The administrator runs any text, also on a read-only page; a query's notice and an error
  // of the data side come back together.
  Prepare(u"Administrator", u"Module", u"Script", u"1", [](TWebContext& c) { c.ReadOnly = 1; });
  fakeData.calls.clear();
  fakeData.resultExecution = u"running queries in development";
  fakeData.error = u"Line 1: unknown word";
  TableHolder result(NewValueTable(u""));
  EXPECT_EQ(AStrToUtf8(RunConsoleQuery(context(), u"Message(1)", result, nullptr)),
            "running queries in development");
  EXPECT_EQ(fakeData.calls.size(), 1u);
  EXPECT_EQ(ErrorRows(), "Line 1: unknown word\n");
}

}  // namespace
