// Whole client pages compared byte for byte (CR LF included) with the pages kept in
// tests/fixtures/client: a menu-like page, a table page, one field of every code, and an answer
// made by the project's own form-tree writer. The program folder of the pages is the fixture
// folder "program" (its style sheets go into the head); its address is shown as "{program}/".
// Run with KOVRA_UPDATE_GOLDEN=1 to write the pages anew after a deliberate change, and read
// the difference before committing it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "client/html_form_renderer.h"
#include "client/page_markup.h"
#include "client_test_support.h"
#include "runtime/message_log.h"
#include "web/answer_test_support.h"
#include "web/form_tree.h"
#include "web/form_writer.h"

using namespace kovra;
using kovra::testing::Fill;
using kovra::testing::Pairs;

namespace {

// Ends in a slash, so file and folder names are simply appended.
const std::string kFixtures = std::string(KOVRA_FIXTURES) + "/client/";

// Binary mode keeps CR LF as stored, which a byte for byte comparison needs. A file that cannot be
// opened gives an empty string and no error; ExpectGolden relies on that to notice a missing page.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The search goes on behind the inserted text, so a replacement that itself contains the searched
// text is not replaced again. The searched text must not be empty, since an empty one is found at
// every position and the loop would not end.
std::string ReplaceEvery(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// The page of the answer, its program folder shown as "{program}/".
std::string RenderWithFixtures(AnswerValues& values) {
  // A new renderer for each page, so no golden page depends on which tests ran before it. The
  // values are taken by non-const reference because rendering may change them, as it does with the
  // root caption "g".
  THtmlFormRenderer renderer;
  renderer.FolderPrefix = Utf8ToAStr(kFixtures + "program/");
  renderer.TempFolder = Utf8ToAStr(kFixtures + "temp/");
  const std::string page = AStrToUtf8(renderer.RenderPage(values));
  // The page holds the program folder in its address form, so the prefix goes through the same
  // conversion before it is searched for. Without the replacement the golden pages would hold the
  // path of one machine's source folder and differ on the next.
  return ReplaceEvery(page, AStrToUtf8(FolderToUrlPath(renderer.FolderPrefix)), "{program}/");
}

// In an update run the page is written first and then read back and compared, so such a run passes
// whatever the page holds, provided it is not empty and can be written. Read the difference
// afterwards, as the test itself cannot object.
void ExpectGolden(const std::string& page, const std::string& name) {
  const std::string path = kFixtures + name;
  const char* update = std::getenv("KOVRA_UPDATE_GOLDEN");
  // A variable that is set but empty counts as not set.
  if (update != nullptr && *update != '\0') {
    // The stream is a temporary, closed at the end of this statement; that puts all bytes in the
    // file before ReadFile opens it below.
    std::ofstream(path, std::ios::binary) << page;
  }
  const std::string golden = ReadFile(path);
  // An empty golden file is treated like a missing one. The fatal check leaves this function only,
  // so the caller's later checks still run.
  ASSERT_FALSE(golden.empty()) << "missing golden page " << path;
  EXPECT_EQ(page, golden) << "page differs from " << path;
}

std::string RenderPairs(Pairs pairs) {
  AnswerValues values;
  Fill(values, pairs);
  return RenderWithFixtures(values);
}

// The counts "b:c", "c:c" and "e:c" stand after the items they count, while the table page gives
// its counts first. The answer text and the first error carry markup, so the golden page also
// fixes what becomes of it in each place.
TEST(GoldenPages, MenuPage) {
  // The log is shared by the whole test program; lines left by another test would spoil the count
  // at the end.
  LogClear();
  const std::string page = RenderPairs({
      {"q", "MainMenu"},
      {"title", "Main menu"},
      {"idps", "4"},
      {"img", "Cf"},
      {"view", "Main"},
      {"b:0", "Refresh"},
      {"b:0:v", "Update"},
      {"b:1", "Favourites"},
      {"b:1:v", "Favorites"},
      {"b:1:ht", "Pages you keep \"close\""},
      {"b:c", "2"},
      {"c:0", "All functions"},
      {"c:0:r", "q=AllFunctions"},
      {"c:0:ht", "Every object of the base"},
      {"c:1", "History"},
      {"c:c", "2"},
      {"a", "Welcome, <b>Bob</b> & friends"},
      {"e:0", "Cannot open Catalog.Goods: <img src=x onerror=alert(1)>"},
      {"e:1", "Try again later"},
      {"e:c", "2"},
      {"g:t", "g"},
      {"g:c", "3"},
      {"g:0", "<font size=4>Catalogs</font>"},
      {"g:1:t", "gg"},
      {"g:1:c", "2"},
      {"g:1:0", "<a target=\"_blank\" href=\"rb-form.php?q=Catalog.Goods\">Goods</a>"},
      {"g:1:1", "<a target=\"_blank\" href=\"rb-form.php?q=Catalog.Partners\">Partners &amp; clients</a>"},
      {"g:2:t", "b"},
      {"g:2", "Exit"},
      {"g:2:v", "quit"},
      {"g:2:i", "exit"},
  });
  ExpectGolden(page, "menu_page.html");
  EXPECT_EQ(LogCount(), 0);  // both style sheets read
}

// Each number in a key goes one level down: "g:0:0:1:1" is the root's child 0 (code "ps"), its
// child 0 (the table "t"), row 1 and cell 1, the one with "Bolt". Row 0 has the code "th", rows 1
// and 2 "tr". Cell "g:0:0:2:2" has both a text and a child field of its own, "g:0:0:2:2:0". The
// count "b:c" is 0, so the page asks for no action buttons.
TEST(GoldenPages, TablePage) {
  const std::string page = RenderPairs({
      {"q", "Catalog.Goods"},
      {"view", "List"},
      {"idps", "5"},
      {"b:c", "0"},
      {"g:t", "g"},
      {"g:c", "1"},
      {"g:0:t", "ps"},
      {"g:0:b", "3"},
      {"g:0:b:n", "pdn:Goods"},
      {"g:0:a", "1"},
      {"g:0:b:0", "1...2"},
      {"g:0:b:0:v", "0"},
      {"g:0:b:1", "3...4"},
      {"g:0:b:1:v", "1"},
      {"g:0:b:2", "5...Х"},
      {"g:0:b:2:v", "2"},
      {"g:0:0:t", "t"},
      {"g:0:0", "Goods"},
      {"g:0:0:n", "Goods"},
      {"g:0:0:b", "1"},
      {"g:0:0:w", "100%"},
      {"g:0:0:c", "3"},
      {"g:0:0:0:t", "th"},
      {"g:0:0:0:c", "3"},
      {"g:0:0:0:0:co", "Goods:all"},
      {"g:0:0:0:0:ht", "Mark every row"},
      {"g:0:0:0:1", "<a href=\"rb-form.php?q=Catalog.Goods&sort=Name\">Name</a> &darr;"},
      {"g:0:0:0:1:w", "200"},
      {"g:0:0:0:2", "Price"},
      {"g:0:0:0:2:al", "right"},
      {"g:0:0:1:t", "tr"},
      {"g:0:0:1:c", "3"},
      {"g:0:0:1:0:ch", "Goods:3"},
      {"g:0:0:1:0:i", "e"},
      {"g:0:0:1:1", "<a target=\"_blank\" href=\"rb-form.php?q=Catalog.Goods.3\">Bolt <span class=\"findstr\">M8</span></a>"},
      {"g:0:0:1:1:li", "2"},
      {"g:0:0:1:2", "12.50"},
      {"g:0:0:1:2:al", "r"},
      {"g:0:0:2:t", "tr"},
      {"g:0:0:2:c", "3"},
      {"g:0:0:2:0:co", "Goods:4"},
      {"g:0:0:2:0:i", "e_del"},
      {"g:0:0:2:1", "<img src=\"/../../images/g.png\">Nuts <b onclick=\"steal()\">&</b> bolts"},
      {"g:0:0:2:2", "7.00"},
      {"g:0:0:2:2:c", "1"},
      {"g:0:0:2:2:0:t", "cs"},
      {"g:0:0:2:2:0:n", "p:Price:4"},
      {"g:0:0:2:2:0:v", "7.00"},
      {"g:0:0:2:2:0:w", "6"},
  });
  ExpectGolden(page, "table_page.html");
}

// "g:c" must be one more than the last child number: 17 for "g:0" to "g:16". Raise it when adding
// a field, or the new one lies outside the count. The lists mark their choice in different ways:
// "g:2:v" is the text of entry 2, "g:3:v" the ":v" of entry 1 and "g:5:v" the number of entry 2.
// "g:2" and "g:5" count three entries but give no entry 0, so a gap is covered too. "g:13" needs
// report.html in the fixture folder "temp".
TEST(GoldenPages, OneFieldOfEachCode) {
  const std::string page = RenderPairs({
      {"q", "Document.Order.7"},
      {"idps", "6"},
      {"page", "Main"},
      {"f:t", "gg"},
      {"f:c", "1"},
      {"f:0", "String search"},
      {"f:0:t", "s"},
      {"f:0:n", "p:findstr"},
      {"f:0:w", "50"},
      {"g:t", "gt"},
      {"g:c", "17"},
      {"g:0", "Number"},
      {"g:0:t", "s"},
      {"g:0:n", "p:Number"},
      {"g:0:v", "A-7 \"urgent\" & <new>"},
      {"g:0:w", "20"},
      {"g:0:ch", "1"},
      {"g:0:ht", "Order number"},
      {"g:1:t", "cs"},
      {"g:1:n", "p:Note"},
      {"g:1:v", "cell"},
      {"g:2", "Status"},
      {"g:2:t", "e"},
      {"g:2:n", "p:Status"},
      {"g:2:v", "Closed"},
      {"g:2:c", "3"},
      {"g:2:1", "Open"},
      {"g:2:2", "Closed"},
      {"g:3:t", "ce"},
      {"g:3:n", "p:Kind"},
      {"g:3:v", "b"},
      {"g:3:c", "2"},
      {"g:3:0", "Kind A"},
      {"g:3:0:v", "a"},
      {"g:3:1", "Kind B"},
      {"g:3:1:v", "b"},
      {"g:4", "Posted"},
      {"g:4:t", "ch"},
      {"g:4:n", "p:Posted"},
      {"g:4:v", "1"},
      {"g:5", "Partner"},
      {"g:5:t", "r"},
      {"g:5:n", "p:Partner"},
      {"g:5:v", "2"},
      {"g:5:c", "3"},
      {"g:5:1", "Alpha"},
      {"g:5:1:v", "Catalog.Partners.Alpha"},
      {"g:5:2", "Beta"},
      {"g:5:2:v", "Catalog.Partners.Beta"},
      {"g:5:b", "2"},
      {"g:5:b:0", "..."},
      {"g:5:b:0:v", "sel:p:Partner"},
      {"g:5:b:1:v", "view:p:Partner"},
      {"g:5:b:1:i", "view"},
      {"g:5:b:1:hr", "rb-form.php?q=Catalog.Partners.Beta"},
      {"g:6", "Owner"},
      {"g:6:t", "r"},
      {"g:6:n", "p:Owner"},
      {"g:6:v", "Bob"},
      {"g:7", "Comment"},
      {"g:7:t", "ta"},
      {"g:7:n", "p:Comment"},
      {"g:7:w", "60"},
      {"g:7:v", "Привет<CRLF>& \"мир\" </textarea><script>alert(1)</script>"},
      {"g:8:t", "tc"},
      {"g:8:v", "<cd1cb>Procedure</span> Run()\r\n\t<cd1cg>// done</span>"},
      {"g:9", "Send"},
      {"g:9:t", "b"},
      {"g:9:v", "SendOrder"},
      {"g:9:d", "1"},
      {"g:10", "logo"},
      {"g:10:t", "i"},
      {"g:11:t", "img"},
      {"g:11:src", "scan 1.png"},
      {"g:12:t", "audio"},
      {"g:12:src", "note.ogg"},
      {"g:12:next", "rb-form.php?q=Audio.Next&n=2"},
      {"g:13", "Report"},
      {"g:13:t", "tf"},
      {"g:13:v", "report.html"},
      {"g:14:t", "v"},
      {"g:14", "hidden value"},
      {"g:15:t", "dt"},
      {"g:16:t", "tm"},
  });
  ExpectGolden(page, "fields_page.html");
}

using FormWriterAnswer = kovra::testing::FormPageTest;

// The answer parameters of a page the form-tree writer wrote, as the client receives them.
void CopyAnswer(const TWebContext& context, AnswerValues& values) {
  // The answer list keeps the key in presentations and the text in values, under the same index,
  // so the two are passed to Add in that order. Earlier contents are dropped first, so nothing
  // from a previous answer mixes in.
  values.Clear();
  // Borrowed from the context, which must have its answer list by now; the pointer is used without
  // a check.
  const ValueList* answer = context.AnswerParameters;
  for (int64_t i = 0; i < answer->Count(); ++i) {
    values.Add(answer->presentations[static_cast<size_t>(i)], answer->values[static_cast<size_t>(i)]);
  }
}

// Runs the server's writer and the client's renderer against each other, so a change of keys on
// one side shows here even when the tests of each side alone still pass. The calls keep an order:
// begin the page, add elements, finish it, and then copy the answer.
TEST_F(FormWriterAnswer, PageOfTheFormWritersAnswer) {
  BeginFormPage(context(), u"Title=Demo page");
  // The returned row is the parent for the elements added under it, as with the group below, so it
  // has to be kept until its children are added.
  ValueTreeRow* filters = AddFormElement(context(), Root(), u"Filters", u"", u"Grouping=Horizontal");
  AddFormElement(context(), filters, u"Field", u"findstr", u"DataType=String;Title=String search;WidthColumn=50");
  ValueTreeRow* person = AddFormElement(context(), Root(), u"Group", u"Person", u"Title=Person;WidthColumn=300");
  // The same report.html as in the page of all codes, read from the fixture folder "temp";
  // changing that file alters both golden pages.
  AddFormElement(context(), person, u"Field", u"Report", u"Kind=File;Title=Report;Value=report.html");
  AddFormElement(context(), person, u"Field", u"Active", u"Kind=Check;Value=1;Title=Active");
  AddFormElement(context(), person, u"Button", u"Send", u"Title=Send;Action=SendReport;ToolTip=Send the report");
  AddFormElement(context(), Root(), u"Decoration", u"Note",
                 u"Altitude=4;Title=See <a[Catalog.Goods]>goods</a> <script>alert(1)</script>");
  FinishFormPage(context(), u"Demo", u"Module", u"Demo");

  AnswerValues values;
  CopyAnswer(context(), values);
  // The filters sit beside the form's first child, where the client must find them.
  ASSERT_EQ(ParamText(values, u"g:0:f:c"), u"1");
  const std::string page = RenderWithFixtures(values);
  ExpectGolden(page, "form_writer_page.html");
  // Looks redundant beside the golden comparison, but it still tests something in an update run,
  // when the golden file has just been overwritten with this very page.
  EXPECT_NE(page.find("name=\"p:findstr\""), std::string::npos);
}

}  // namespace
