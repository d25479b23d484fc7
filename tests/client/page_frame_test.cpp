// The frame of a client page: hidden fields, action buttons, links, answer text, errors, the
// filters and form trees, the head with its style sheets, and the tables taken from HTML files
// with their style blocks.
#include <gtest/gtest.h>

#include <string>

#include "client/html_form_renderer.h"
#include "client_test_support.h"
#include "runtime/message_log.h"
#include "support/temp_folder.h"

using namespace kovra;
using kovra::testing::Crlf;
using kovra::testing::Fill;
using kovra::testing::Pairs;
using kovra::testing::TempFolder;

namespace {

// A renderer over a program folder and a temporary folder of the test's own.
class PageFrame : public ::testing::Test {
 protected:
  // A failed assertion here keeps the test body from running, so no test works on a folder that
  // could not be made. The log is reached through free functions and outlives a fixture, so it is
  // emptied before each test; the tests that compare LogCount() with an exact number depend on
  // that.
  void SetUp() override {
    ASSERT_TRUE(folder_.ok());
    folder_.MakeFolder("program");
    folder_.MakeFolder("temp");
    // Both prefixes end in a slash because file names are put straight after them: the log test
    // below expects the prefix followed directly by "css/rdbs.css".
    renderer_.FolderPrefix = folder_.Path("program/");
    renderer_.TempFolder = folder_.Path("temp/");
    LogClear();
  }
  void TearDown() override { LogClear(); }

  // Fills the fixture's own values_ rather than a local, so a test can look at what rendering did
  // to them. Tests that call this several times rely on Fill dropping the pairs of the call
  // before.
  std::string Page(Pairs pairs) {
    Fill(values_, pairs);
    return AStrToUtf8(renderer_.RenderPage(values_));
  }
  // The body of the page: after the head, before the closing line end.
  std::string Body(Pairs pairs) {
    // The checks are EXPECT and not ASSERT because gtest's fatal assertions return without a
    // value, which a function returning a string cannot do.
    const std::string page = Page(pairs);
    const std::string open = "</head><body>\r\n";
    const size_t start = page.find(open);
    const std::string close = "\r\n</body></html>";
    EXPECT_NE(start, std::string::npos);
    EXPECT_EQ(page.substr(page.size() - close.size()), close);
    // The length is the whole page less the closing text, the part before the marker and the
    // marker itself, so neither marker is in the result.
    return page.substr(start + open.size(), page.size() - close.size() - start - open.size());
  }
  std::string Head(Pairs pairs) {
    const std::string page = Page(pairs);
    // 15 is the length of the marker: 7 for "</head>", 6 for "<body>" and 2 for CR LF. Unlike
    // Body, the result keeps the marker, so expected heads end with it.
    return page.substr(0, page.find("</head><body>\r\n") + 15);
  }
  // Gives the prefix as the renderer holds it, merely turned into UTF-8; no address form is made
  // of it. That suits the log line, which names the file by this path.
  std::string ProgramUrl() const { return AStrToUtf8(renderer_.FolderPrefix); }

  // Declared first and so destroyed last: the folder is still there while the renderer that points
  // into it goes away.
  TempFolder folder_;
  // One renderer serves all pages of a test, so anything it keeps from one page, such as
  // TableStyles, would show up in the next.
  THtmlFormRenderer renderer_;
  AnswerValues values_;
};

// Keys are paths: "b:c" is the number of buttons, "b:1" the caption of the second, "b:1:v" its
// value and "b:1:ht" its title. So "b:0" alone posts "Refresh", while "b:1" shows "Save" and posts
// "Write". Hidden fields follow the renderer's order and not that of the pairs: "page" is given
// first and written last.
TEST_F(PageFrame, BodyCases) {
  struct Case {
    const char* what;
    Pairs params;
    const char* body;  // "\n" stands for CR LF
  } cases[] = {
      {"no parameters the frame knows: an empty form and a root without a code",
       {},
       "<form id=\"data\">\n</form>\n<td></td>"},
      {"hidden fields in their order, empty ones left out, values escaped",
       {{"page", "Main"}, {"idps", "7"}, {"view", "List"}, {"q", "Catalog.Goods&x=\"1\""}, {"pdc", ""},
        {"itc", "<b>"}, {"g", "x"}},
       "<form id=\"data\">\n<input type=\"hidden\" name=\"q\" value=\"Catalog.Goods&amp;x=&quot;1&quot;\">\n"
       "<input type=\"hidden\" name=\"view\" value=\"List\">\n"
       "<input type=\"hidden\" name=\"itc\" value=\"&lt;b&gt;\">\n"
       "<input type=\"hidden\" name=\"idps\" value=\"7\">\n"
       "<input type=\"hidden\" name=\"page\" value=\"Main\">\n</form>\n<td></td>"},
      {"action buttons post their captions unless a value is given",
       {{"b:c", "2"}, {"b:0", "Refresh"}, {"b:1", "Save"}, {"b:1:v", "Write"}, {"b:1:ht", "Save \"it\""}},
       "<form id=\"data\">\n<button name=\"action\" value=\"Refresh\">Refresh</button>\n"
       "<button name=\"action\" value=\"Write\" title=\"Save &quot;it&quot;\">Save</button>\n</form>\n<td></td>"},
      {"links: a link without a query opens its caption",
       {{"c:c", "2"}, {"c:0", "All functions"}, {"c:0:r", "q=AllFunctions&idps=2"}, {"c:0:ht", "h"},
        {"c:1", "MainMenu"}},
       "<form id=\"data\">\n</form>\n<font size=1>"
       "<a target=\"_blank\" href=\"rb-form.php?q=AllFunctions&amp;idps=2\" title=\"h\">All functions</a>"
       "&nbsp&nbsp&nbsp&nbsp<a target=\"_blank\" href=\"rb-form.php?MainMenu\">MainMenu</a>&nbsp&nbsp&nbsp&nbsp"
       "</font><br><br>\n<td></td>"},
      {"answer text in bold with its markup filtered",
       {{"a", "Done<br><script>x</script>"}},
       "<form id=\"data\">\n</form>\n<font size=2><b>Done<br>&lt;script>x&lt;/script></b></font><br><br>\n"
       "<td></td>"},
      {"errors",
       {{"e:c", "2"}, {"e:0", "First"}, {"e:1", "<i>second</i>"}},
       "<form id=\"data\">\n</form>\n<font size=2 color=red>Errors:\n<br>First\n<br>&lt;i>second&lt;/i>\n"
       "</font><br><br>\n<td></td>"},
      {"an error count of 0 writes no errors",
       {{"e:c", "0"}, {"e:0", "First"}},
       "<form id=\"data\">\n</form>\n<td></td>"},
      {"an error count that is no number writes no errors",
       {{"e:c", "many"}, {"e:0", "First"}},
       "<form id=\"data\">\n</form>\n<td></td>"},
      {"without g:t the root caption is emptied",
       {{"g", "Caption"}},
       "<form id=\"data\">\n</form>\n<td></td>"},
      {"with g:t the root keeps its caption",
       {{"g", "Caption"}, {"g:t", "gt"}},
       "<form id=\"data\">\n</form>\n<td valign=top>\nCaption:<table class=\"table_object\"><tbody>\n"
       "</tbody></table>\n</td>\n"},
      {"the root filters before the form tree",
       {{"f:c", "1"}, {"f:t", "gg"}, {"f:0", "F"}, {"g:t", "g"}},
       "<form id=\"data\">\n</form>\n<td valign=top>\n<table><tbody>\n<tr>\n<td>\n<td>F</td></td>\n</tr>\n"
       "</tbody></table>\n</td>\n<table><tbody>\n</tbody></table>\n"},
      {"a root filters count of 0 writes no filters",
       {{"f:c", "0"}, {"f:t", "gg"}, {"f:0", "F"}, {"g:t", "g"}},
       "<form id=\"data\">\n</form>\n<table><tbody>\n</tbody></table>\n"},
  };
  // The cases share renderer_ and values_, so a case also fails if something of an earlier one
  // leaks into its page. A mismatch does not stop the loop; the trace names the case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Body(c.params), Crlf(c.body));
  }
}

// RenderPage changes the values it is given. With "g" but no "g:t" the caption is overwritten with
// empty text; with neither, an empty "g" is added, so the single pair "x" becomes two.
TEST_F(PageFrame, RootCaptionIsEmptiedInTheAnswerValues) {
  Fill(values_, {{"g", "Caption"}});
  renderer_.RenderPage(values_);
  EXPECT_EQ(ParamText(values_, u"g"), u"");
  Fill(values_, {{"x", "1"}});
  renderer_.RenderPage(values_);
  EXPECT_EQ(values_.Count(), 2);  // "g" appended
}

// The two sheets differ on purpose: the first has CR LF and no final line end, the second a byte
// order mark, a bare LF and a final line end. Both must come out with CR LF and one blank line
// before "</style>", and the mark must not reach the page.
TEST_F(PageFrame, HeadWithBothStyleSheets) {
  folder_.Write("program/css/rdbs.css", "body { color: black; }\r\ntd { padding: 1px; }");
  folder_.Write("program/css/rdbsp.css", "\xEF\xBB\xBF.noprint { display: none; }\n");
  EXPECT_EQ(Head({}), Crlf("<html><head>\n<meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\"/>\n"
                           "<style>\nbody { color: black; }\ntd { padding: 1px; }\n\n</style>\n"
                           "<style media=\"print\">\n.noprint { display: none; }\n\n</style>\n</head><body>\n"));
  EXPECT_EQ(LogCount(), 0);
}

// A missing sheet must not stop the page: its style block stays, empty, and the other sheet is
// still written.
TEST_F(PageFrame, MissingStyleSheetGivesAnEmptyBlockAndALogLine) {
  folder_.Write("program/css/rdbsp.css", "p { margin: 0; }");
  EXPECT_EQ(Head({}), Crlf("<html><head>\n<meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\"/>\n"
                           "<style>\n\n</style>\n<style media=\"print\">\np { margin: 0; }\n\n</style>\n"
                           "</head><body>\n"));
  // Fatal, because the next line reads entry 0, which has to exist.
  ASSERT_EQ(LogCount(), 1);
  const std::string line = AStrToUtf8(LogLine(0));
  // Parts of the line are searched for instead of comparing it whole, which leaves the text around
  // them open.
  EXPECT_NE(line.find(" - Error "), std::string::npos) << line;
  EXPECT_NE(line.find(" in SL->LoadFromFile " + ProgramUrl() + "css/rdbs.css"), std::string::npos) << line;
}

TEST_F(PageFrame, StyleSheetInCodePage1251) {
  // These bytes are not valid UTF-8 and carry no byte order mark, yet the page must show the word
  // in UTF-8. The space after \xF2 ends the escape; a hex digit there would be taken into it.
  folder_.Write("program/css/rdbs.css", "/* \xCF\xF0\xE8\xE2\xE5\xF2 */");  // "Привет" in 1251
  EXPECT_NE(Head({}).find("<style>\r\n/* Привет */\r\n\r\n</style>"), std::string::npos);
}

// A table file as the server leaves it in the temporary folder.
constexpr char kReportFile[] =
    "<HTML><HEAD>\r\n"
    "<STYLE type=\"text/css\">\r\n"
    "td { border: 1px solid; }\r\n"
    ".R1 { font-weight: bold; }\r\n"
    "</STYLE>\r\n"
    "</HEAD><BODY>\r\n"
    "<TABLE width=100%>\r\n"
    "<TR><TD class=\"R1\">Total</TD></TR>\r\n"
    "</TABLE>\r\n"
    "<P>after</P>\r\n"
    "</BODY></HTML>\r\n";

// The table starts in the body but its styles belong in the head, so the body's styles must be
// known before the head is complete.
TEST_F(PageFrame, TableFileWithItsStyleBlock) {
  folder_.Write("temp/report.html", kReportFile);
  const std::string page = Page({{"g:t", "g"}, {"g:c", "1"}, {"g:0:t", "tf"}, {"g:0:v", "report.html"}});
  EXPECT_NE(page.find(Crlf("<tr>\n<td><TABLE class=\"table_tf\" width=100%><TR><TD class=\"R1\">Total</TD></TR>"
                           "</TABLE></td>\n</tr>\n")),
            std::string::npos)
      << page;
  // The file's text after "</TABLE>" must not be copied.
  EXPECT_EQ(page.find("after"), std::string::npos);
  // The style block goes into this page's head, its rules scoped to the table.
  EXPECT_NE(page.find(Crlf("</style>\n\n<STYLE type=\"text/css\">\n.table_tf td { border: 1px solid; }\n"
                           ".table_tf .R1 { font-weight: bold; }\n</STYLE>\n</head><body>")),
            std::string::npos)
      << page;
  EXPECT_EQ(AStrToUtf8(renderer_.TableStyles),
            Crlf("\n<STYLE type=\"text/css\">\n.table_tf td { border: 1px solid; }\n"
                 ".table_tf .R1 { font-weight: bold; }\n</STYLE>\n"));

  // The next page carries only its own table styles.
  const std::string next = Page({{"g:t", "g"}});
  // Same renderer, new page: without a reset of TableStyles the rules of the report would be
  // repeated in each later head.
  EXPECT_EQ(next.find("table_tf"), std::string::npos);
  EXPECT_EQ(renderer_.TableStyles, u"");
}

// Calls WriteTableFile directly, under the key "k". A missing file still gives an empty cell and
// true; a refused or empty name gives no output and false.
TEST_F(PageFrame, TableFileCases) {
  struct Case {
    const char* what;
    const char* file;     // written as temp/t.html unless null
    const char* name;     // g:v
    const char* cell;     // what the element writes
    const char* styles;   // what it adds to the table styles
  } cases[] = {
      {"no style block: no table", "<TABLE>\r\n<TR></TR>\r\n</TABLE>\r\n", "t.html", "<td></td>\n", "\n"},
      {"an unended style block: no table, no style",
       "<STYLE>\r\np { x: 1; }\r\n<TABLE>\r\n</TABLE>\r\n", "t.html", "<td></td>\n", "\n"},
      {"a style block and no table", "<STYLE>\r\n</STYLE>\r\n", "t.html", "<td></td>\n",
       "\n<STYLE>\n</STYLE>\n"},
      {"a table without its end is written to the file's end",
       "<STYLE>\r\n</STYLE>\r\n<TABLE>\r\n<TR>\r\n", "t.html", "<td><TABLE class=\"table_tf\"><TR></td>\n",
       "\n<STYLE>\n</STYLE>\n"},
      {"a missing file: an empty cell", nullptr, "missing.html", "<td></td>\n", "\n"},
      {"a name leaving the folder counts as absent", nullptr, "../program/x.html", "", ""},
      {"an absolute name counts as absent", nullptr, "/etc/passwd", "", ""},
      {"no name: nothing", nullptr, "", "", ""},
  };
  // This file really exists where "../program/x.html" leads, so the empty result of that case
  // comes from the name and not from a missing file.
  folder_.Write("program/x.html", "<STYLE>\r\n</STYLE>\r\n<TABLE>\r\n</TABLE>\r\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Cases without content name other files, so the t.html left by an earlier case does not
    // matter to them.
    if (c.file != nullptr) folder_.Write("temp/t.html", c.file);
    Fill(values_, {{"k:t", "tf"}, {"k:v", c.name}});
    // WriteTableFile adds to TableStyles, and no RenderPage runs here to start it afresh, so it is
    // emptied by hand to see one case's share.
    renderer_.TableStyles.clear();
    AStr page;
    const bool written = renderer_.WriteTableFile(values_, page, u"k");
    // The expected cell doubles as the expected result: "" means false, while "<td></td>\n" means
    // true, even though that cell is empty.
    EXPECT_EQ(written, *c.cell != '\0');
    EXPECT_EQ(AStrToUtf8(page), Crlf(c.cell));
    EXPECT_EQ(AStrToUtf8(renderer_.TableStyles), Crlf(c.styles));
  }
}

TEST_F(PageFrame, MissingTableFileLeavesALogLine) {
  // No "k:t" is given: the direct call has already chosen the kind of element.
  Fill(values_, {{"k:v", "missing.html"}});
  AStr page;
  renderer_.WriteTableFile(values_, page, u"k");
  ASSERT_EQ(LogCount(), 1);
  EXPECT_NE(AStrToUtf8(LogLine(0)).find("in SL->LoadFromFile " + AStrToUtf8(folder_.Path("temp/missing.html"))),
            std::string::npos);
}

}  // namespace
