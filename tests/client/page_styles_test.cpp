// The style sheet of the client page against the classes the pages write: every class that the
// renderer writes, for each kind of element, and that the server's own markup carries (coloured
// module text, search marks) has a rule in the screen style sheet the program carries. In a real
// browser the active page button is set apart from the others, and a file's plain text reads
// as plain text, not in the colour of a string literal.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "client/html_form_renderer.h"
#include "client_test_support.h"
#include "runtime/resources.h"
#include "support/headless_browser.h"
#include "support/loopback_http_server.h"
#include "support/temp_folder.h"

using namespace kovra;
using kovra::testing::Fill;
using kovra::testing::HeadlessBrowser;
using kovra::testing::LoopbackHttpServer;
using kovra::testing::LoopbackRequest;
using kovra::testing::Pairs;
using kovra::testing::TempFolder;

namespace {

// A helper that returns a value cannot use ASSERT, so a missing sheet is recorded as a failure and
// the test goes on with the bytes it got.
std::string StyleSheet(const char* name) {
  bool found = false;
  const std::string_view bytes = FindEmbeddedResource(name, &found);
  EXPECT_TRUE(found) << name;
  return std::string(bytes);
}

// The classes of the class attributes of the markup.
std::set<std::string> ClassesIn(const std::string& markup) {
  std::set<std::string> classes;
  // Compiled once for all calls. It matches only the double-quoted, lower-case form of the
  // attribute; a class written in another way would not be seen here.
  static const std::regex kAttribute("class=\"([^\"]*)\"");
  for (std::sregex_iterator it(markup.begin(), markup.end(), kAttribute), end; it != end; ++it) {
    const std::string list = (*it)[1];
    size_t from = 0;
    // Splits the list at blanks. For "cd1c cd1cr" the first blank is at 4, which gives "cd1c";
    // from 5 no blank is left, so the size, 10, ends "cd1cr" and from becomes 11, past the end.
    // Two blanks in a row give an empty piece, which is skipped.
    while (from < list.size()) {
      size_t blank = list.find(' ', from);
      if (blank == std::string::npos) blank = list.size();
      if (blank > from) classes.insert(list.substr(from, blank - from));
      from = blank + 1;
    }
  }
  return classes;
}

// True when a selector of the sheet names the class (".name" not followed by more of a name),
// outside comments.
bool HasRuleFor(const std::string& sheet, const std::string& name) {
  std::string rules;
  for (size_t at = 0; at < sheet.size();) {
    const size_t comment = sheet.find("/*", at);
    rules += sheet.substr(at, comment == std::string::npos ? std::string::npos : comment - at);
    if (comment == std::string::npos) break;
    const size_t close = sheet.find("*/", comment + 2);
    at = close == std::string::npos ? sheet.size() : close + 2;
  }
  // The lookahead stops "button_page" from matching ".button_page_act", and the rest demands an
  // opening brace before any other brace, so text inside a declaration block does not count as a
  // selector. The name goes into the pattern as it is and must therefore hold no characters
  // special to a regular expression.
  const std::regex selector("\\." + name + "(?![A-Za-z0-9_-])[^{}]*\\{");
  return std::regex_search(rules, selector);
}

// One element to render from its answer pairs, whose keys all start at the root "g". The listed
// classes are a minimum: the markup may carry others, but each of those needs a rule too.
struct ElementCase {
  const char* what;
  Pairs pairs;
  std::vector<std::string> classes;  // written for it
};

TEST(PageStyles, EveryClassThePagesWriteHasARule) {
  TempFolder folder;
  ASSERT_TRUE(folder.ok());
  // The case with "tf" names this file without a folder; the renderer is given the folder through
  // TempFolder in the loop below.
  folder.Write("temp/report.html",
               "<html><head>\n<STYLE type=\"text/css\">\n.R1 { font-weight: bold; }\n</STYLE>\n</head><body>\n"
               "<TABLE cellspacing=0>\n<TR><TD>Total</TD></TR>\n</TABLE>\n</body></html>\n");
  const ElementCase cases[] = {
      {"a page switch, its second page active",
       {{"g:t", "ps"}, {"g:b", "2"}, {"g:a", "1"}, {"g:0:t", "g"}},
       {"button_page", "button_page_act"}},
      {"a table with its row buttons",
       {{"g:t", "t"}, {"g", "Goods"}, {"g:b", "1"}, {"g:c", "2"}, {"g:0:t", "th"}, {"g:0:c", "1"}, {"g:0:0", "Name"},
        {"g:1:t", "tr"}, {"g:1:c", "1"}, {"g:1:0", "<span class=\"cd1cy\">Bolt</span>"}},
       {"bft", "table_list", "cd1cy"}},
      {"the fields of an object",
       {{"g:t", "gt"}, {"g:c", "1"}, {"g:0:t", "s"}, {"g:0", "Name"}, {"g:0:v", "Bolt"}},
       {"table_object"}},
      {"a table taken from an HTML file", {{"g:t", "tf"}, {"g:v", "report.html"}}, {"table_tf"}},
      {"coloured module text with every colour and the search marks",
       {{"g:t", "tc"},
        {"g:v",
         "<cd1cr>Procedure</span> <cd1cb>\"text\"</span> <cd1cg>// note</span> <cd1cd>#Region</span> "
         "<cd1ci>Message</span> <cd1cy>Word</span> <span class=\"findstr\">Hit</span>"}},
       {"cd1c", "cd1cr", "cd1cb", "cd1cg", "cd1cd", "cd1ci", "cd1cy", "findstr"}},
      {"a button and a field's choice button",
       {{"g:t", "g"}, {"g:c", "2"}, {"g:0:t", "b"}, {"g:0", "Save"}, {"g:1:t", "s"}, {"g:1", "Kind"},
        {"g:1:b", "1"}, {"g:1:b:0", "..."}},
       {"button1c", "button_select"}},
  };
  const std::string sheet = StyleSheet("css/rdbs.css");
  for (const ElementCase& c : cases) {
    SCOPED_TRACE(c.what);
    AnswerValues values;
    Fill(values, c.pairs);
    // A new renderer for each case, so nothing set or collected for one element can reach the
    // next.
    THtmlFormRenderer renderer;
    kovra::testing::PrepareRenderer(renderer);
    renderer.TempFolder = folder.Path("temp");
    AStr page;
    renderer.RenderElement(values, page, u"g");
    const std::string markup = AStrToUtf8(page);
    const std::set<std::string> written = ClassesIn(markup);
    // The listed classes are checked first because the second loop alone would pass on markup with
    // no classes at all.
    for (const std::string& name : c.classes) EXPECT_TRUE(written.count(name)) << name << " not written:\n" << markup;
    for (const std::string& name : written) EXPECT_TRUE(HasRuleFor(sheet, name)) << "no rule for the class " << name;
  }
}

// Tries HasRuleFor itself: if it accepted too much, the test above would pass without proving
// anything. A selector list and a pseudo-class must match; a rule inside a comment and a longer
// name must not.
TEST(PageStyles, ARuleInACommentDoesNotCount) {
  EXPECT_TRUE(HasRuleFor(".a, .bft:hover { color: red; }", "bft"));
  EXPECT_FALSE(HasRuleFor("/* .bft { color: red; } */ .bft_x { color: red; }", "bft"));
  EXPECT_FALSE(HasRuleFor(".button_page_act { color: red; }", "button_page"));
}

// Has to cover the start of the browser, the loading of the page and the posting of the report.
constexpr auto kBrowserTimeout = std::chrono::seconds(60);

// A page of a page switch, a table with row buttons, a file's text and module text, opened
// in the browser with the program's style sheets: the computed styles come back in a report.
TEST(PageStyles, ActivePageButtonStandsOutAndFileTextIsPlain) {
  TempFolder folder;
  ASSERT_TRUE(folder.ok());
  // The sheets the program carries are laid in the folder that FolderPrefix names below, before
  // the page is rendered and opened.
  folder.Write("program/css/rdbs.css", StyleSheet("css/rdbs.css"));
  folder.Write("program/css/rdbsp.css", StyleSheet("css/rdbsp.css"));
  AnswerValues values;
  // Captions are numbered from 0 and "g:0:a" is "1", so "Content" is the active button. The file's
  // text sits in a pre inside the same "cd1cb" mark that colours the string literal of the second
  // element; this nesting is what the colour checks are about.
  Fill(values, {{"g:t", "g"},
                {"g:c", "3"},
                {"g:0:t", "ps"},
                {"g:0:b", "2"},
                {"g:0:a", "1"},
                {"g:0:b:0", "Properties"},
                {"g:0:b:1", "Content"},
                {"g:0:0:t", "tc"},
                {"g:0:0:v", "<br><cd1cb><pre>Plain text of a file<CRLF>its second line</pre></span>"},
                {"g:1:t", "tc"},
                {"g:1:v", "Text <cd1cr>=</span> <cd1cb>\"a string\"</span>;"},
                {"g:2:t", "t"},
                {"g:2", "Goods"},
                {"g:2:b", "1"},
                {"g:2:c", "1"},
                {"g:2:0:t", "tr"},
                {"g:2:0:c", "1"},
                {"g:2:0:0", "Bolt"}});
  THtmlFormRenderer renderer;
  renderer.FolderPrefix = folder.Path("program") + u"/";
  std::string page = AStrToUtf8(renderer.RenderPage(values));
  // The script follows the complete page and waits for the load event, which comes after the style
  // sheets have been loaded; styles computed earlier could lack their rules. The checks run here,
  // not in the browser, so the script only posts what it found.
  page += R"(<script>
window.addEventListener('load', function () {
  function style(selector) { return getComputedStyle(document.querySelector(selector)); }
  var report = new URLSearchParams();
  var idle = style('.button_page'), active = style('.button_page_act');
  report.set('idleBackground', idle.backgroundColor);
  report.set('activeBackground', active.backgroundColor);
  report.set('idleWeight', idle.fontWeight);
  report.set('activeWeight', active.fontWeight);
  report.set('activeCaption', document.querySelector('.button_page_act').textContent);
  report.set('fileColour', style('.cd1c pre').color);
  report.set('literalColour', style('.cd1c > .cd1cb').color);
  report.set('bodyColour', style('body').color);
  report.set('listBorder', style('.table_list').borderTopStyle);
  report.set('rowButtonBorder', style('.bft').borderTopStyle);
  fetch('/report', {method: 'POST', body: report});
});
</script>)";
  LoopbackHttpServer server;
  ASSERT_TRUE(server.Listening());
  // The page is registered before the browser gets its address, otherwise the first request could
  // come too early.
  server.ServePage("/page.html", page);
  HeadlessBrowser browser(server.Url("/page.html"));
  ASSERT_TRUE(browser.Started()) << browser.Error();
  // The wait ends with the first request to "/report" or at the time limit; it is also given a way
  // to ask whether the browser still runs.
  const std::optional<LoopbackRequest> report = server.WaitFor(
      [](const LoopbackRequest& r) { return r.path == "/report"; }, kBrowserTimeout, [&] { return browser.Running(); });
  ASSERT_TRUE(report.has_value()) << "no report from the browser";
  std::map<std::string, std::string> style;
  // A name missing from the report reads as empty text in the checks below, not as an error.
  for (const auto& [name, value] : kovra::testing::DecodeFormFields(report->body)) style[name] = value;
  SCOPED_TRACE(report->body);
  EXPECT_EQ(style["activeCaption"], "Content");
  EXPECT_NE(style["activeBackground"], style["idleBackground"]) << "the active page button is set apart";
  EXPECT_NE(style["activeWeight"], style["idleWeight"]);
  EXPECT_EQ(style["fileColour"], style["bodyColour"]) << "a file's text in the colour of plain text";
  EXPECT_NE(style["fileColour"], style["literalColour"]) << "not in the colour of a string literal";
  // An exact colour, in the form getComputedStyle returns, shows that the comparison above was
  // made with a coloured literal and not with a page that had no styles.
  EXPECT_EQ(style["literalColour"], "rgb(163, 21, 21)");
  // The initial border style in CSS is "none", so "solid" shows that a rule was applied.
  EXPECT_EQ(style["listBorder"], "solid");
  EXPECT_EQ(style["rowButtonBorder"], "solid");
}

}  // namespace
