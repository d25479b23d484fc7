// Client pages in a real browser: headless Chromium opens a rendered page from a loopback test
// server. A script appended by the test presses one button, and the request the browser sends
// must carry exactly the page's fields; a hostile answer's page must show its markup as text and
// run none of it. Chromium is a dependency of the tests (scripts/install-deps): without it these
// tests fail.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "client/html_form_renderer.h"
#include "client_test_support.h"
#include "support/headless_browser.h"
#include "support/loopback_http_server.h"

using namespace kovra;
using kovra::testing::Fill;
using kovra::testing::HeadlessBrowser;
using kovra::testing::LoopbackHttpServer;
using kovra::testing::Pairs;
using kovra::testing::LoopbackRequest;

namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

// Upper limit of the wait for one matching request, which includes the start of the browser.
constexpr auto kBrowserTimeout = std::chrono::seconds(60);

// Turns answer parameters into the page as UTF-8 text. The tests append their own script to the
// end of this text, and the browser's HTML parser still runs a script placed there.
std::string RenderPage(Pairs pairs) {
  AnswerValues values;
  Fill(values, pairs);
  THtmlFormRenderer renderer;
  renderer.FolderPrefix = kovra::testing::kProgramFolder;
  return AStrToUtf8(renderer.RenderPage(values));
}

// Serves the page, opens it in the browser and waits for the request that matches.
std::optional<LoopbackRequest> OpenAndWait(const std::string& page,
                                           const std::function<bool(const LoopbackRequest&)>& match,
                                           LoopbackHttpServer& server) {
  // The page must be in place before the browser starts, since the browser asks for it at once.
  server.ServePage("/page.html", page);
  HeadlessBrowser browser(server.Url("/page.html"));
  // ADD_FAILURE with an empty result is used because the ASSERT macros of GoogleTest return
  // without a value and do not compile here. The callers stop on the empty result.
  if (!browser.Started()) {
    ADD_FAILURE() << browser.Error();
    return std::nullopt;
  }
  auto request = server.WaitFor(match, kBrowserTimeout, [&] { return browser.Running(); });
  // Whether the browser still runs tells a browser that ended early from a page that never sent
  // the request.
  if (!request) ADD_FAILURE() << "the browser sent no such request (browser running: " << browser.Running() << ")";
  return request;
}

// A test of its own, so that a missing browser is reported by name beside the page tests that fail
// because of it.
TEST(BrowserPages, ChromiumIsInstalled) {
  EXPECT_NE(HeadlessBrowser::FindChromium(), "") << "chromium is not installed (scripts/install-deps installs it)";
}

TEST(BrowserPages, PressingAButtonPostsExactlyThePagesFields) {
  LoopbackHttpServer server;
  ASSERT_TRUE(server.Listening());
  // The names are index paths, and the ":c" entries hold counts that must be kept in step: g:c is
  // 3 for g:0 to g:2, and g:0:c is 5 for g:0:0 to g:0:4. The list g:0:1 counts 3 but gives only
  // entries 1 and 2, so a gap is covered too.
  std::string page = RenderPage({
      {"q", "Catalog.Goods"},
      {"view", "List"},
      {"idps", "7"},
      {"page", "Main"},
      {"b:0", "Refresh"},
      {"b:0:v", "Update"},
      {"b:c", "1"},
      {"g:t", "g"},
      {"g:c", "3"},
      {"g:0:t", "gt"},
      {"g:0:c", "5"},
      {"g:0:0", "Name"},
      {"g:0:0:t", "s"},
      {"g:0:0:n", "p:Name"},
      {"g:0:0:v", "A & B \"quoted\" &amp; <b>"},
      {"g:0:0:ch", "1"},
      {"g:0:1", "Kind"},
      {"g:0:1:t", "e"},
      {"g:0:1:n", "p:Kind"},
      {"g:0:1:v", "v2"},
      {"g:0:1:c", "3"},
      {"g:0:1:1", "First"},
      {"g:0:1:1:v", "v1"},
      {"g:0:1:2", "Second"},
      {"g:0:1:2:v", "v2"},
      {"g:0:2", "Comment"},
      {"g:0:2:t", "ta"},
      {"g:0:2:n", "p:Comment"},
      {"g:0:2:v", "Привет<CRLF>& \"мир\" </textarea>"},
      {"g:0:3", "Active"},
      {"g:0:3:t", "ch"},
      {"g:0:3:n", "p:Active"},
      {"g:0:3:v", "1"},
      {"g:0:4", "Archived"},
      {"g:0:4:t", "ch"},
      {"g:0:4:n", "p:Archived"},
      {"g:1:t", "t"},
      {"g:1", "Goods"},
      {"g:1:b", "1"},
      {"g:1:c", "2"},
      {"g:1:0:t", "th"},
      {"g:1:0:c", "2"},
      {"g:1:0:0", "Name"},
      {"g:1:0:1", "Price"},
      {"g:1:1:t", "tr"},
      {"g:1:1:c", "2"},
      {"g:1:1:0", "Bolt"},
      {"g:1:1:0:co", "Goods:123"},
      {"g:1:1:1", "5"},
      {"g:2:t", "b"},
      {"g:2", "Save"},
      {"g:2:v", "Write"},
  });
  // The button is found by its value "Write", not by its caption "Save", and only after loading,
  // when the whole form exists.
  page += "<script>window.addEventListener('load', function () {"
          "document.querySelector('button[value=\"Write\"]').click();});</script>";
  // The form is sent back to the address of the page itself, so the first request for the page
  // matches the path too. Only the non-empty query tells the two apart.
  const auto request = OpenAndWait(
      page, [](const LoopbackRequest& r) { return r.path == "/page.html" && !r.query.empty(); }, server);
  ASSERT_TRUE(request.has_value());
  // The list is ordered, so a missing, extra, doubled or moved field fails. p:Archived is absent
  // because a browser sends nothing for an unchecked box, and "Refresh" because only the pressed
  // button is sent. The "&amp;" in p:Name must arrive as typed; unescaped in the page, it would
  // come back as a plain "&". The <CRLF> marker of the answer arrives as a real line break.
  const Fields expected = {
      {"q", "Catalog.Goods"},
      {"view", "List"},
      {"idps", "7"},
      {"page", "Main"},
      {"ch:p:Name", "1"},
      {"p:Name", "A & B \"quoted\" &amp; <b>"},
      {"p:Kind", "v2"},
      {"p:Comment", "Привет\r\n& \"мир\" </textarea>"},
      {"p:Active", "1"},
      {"ch:Goods:123", "1"},
      {"action", "Write"},
  };
  EXPECT_EQ(request->method, "GET");
  EXPECT_EQ(kovra::testing::DecodeFormFields(request->query), expected) << request->query;
}

TEST(BrowserPages, HostileAnswerShowsItsMarkupAndRunsNone) {
  // The query after /ran-script names the place the text was put in, such as ?hint or ?option, so
  // a failure shows which part of the page let it run.
  LoopbackHttpServer server;
  ASSERT_TRUE(server.Listening());
  // Every attempt, if it ran, would ask the server for /ran-script.
  std::string page = RenderPage({
      {"q", "x\"><script>fetch('/ran-script?q')</script>"},
      {"view", "x\" onfocus=\"fetch('/ran-script?view')\" autofocus=\""},
      {"b:0", "<img src=x onerror=\"fetch('/ran-script?button')\">"},
      {"b:0:v", "\"><script>fetch('/ran-script?value')</script>"},
      {"b:0:ht", "\" onmouseover=\"fetch('/ran-script?hint')"},
      {"b:c", "1"},
      {"c:0", "<svg onload=\"fetch('/ran-script?svg')\">"},
      {"c:0:r", "\"><script>fetch('/ran-script?link')</script>"},
      {"c:c", "1"},
      {"a", "<iframe src=\"javascript:fetch('/ran-script?iframe')\"></iframe>"},
      {"e:0", "<script>fetch('/ran-script?error')</script>"},
      {"e:c", "1"},
      {"g:t", "gt"},
      {"g:w", "1 onmouseover=fetch('/ran-script?width') autofocus onfocus=fetch('/ran-script?focus')"},
      {"g:c", "8"},
      {"g:0:t", "tr"},
      {"g:0:c", "1"},
      {"g:0:0", "<a href=\"javascript:fetch('/ran-script?href')\">cell</a><b onclick=x>b</b>"},
      {"g:0:0:ch", "\"><script>fetch('/ran-script?mark')</script>"},
      {"g:0:0:al", "left onmouseover=fetch('/ran-script?align')"},
      {"g:0:0:i", "<img src=\"a.png\" onerror=\"fetch('/ran-script?picture')\">"},
      {"g:1:t", "ta"},
      {"g:1:n", "p:T"},
      {"g:1:v", "</textarea><script>fetch('/ran-script?textarea')</script>"},
      {"g:2:t", "tc"},
      {"g:2:v", "<cd1cr>k</span><img src=x onerror=fetch('/ran-script?tc')>"},
      {"g:3:t", "e"},
      {"g:3", "Kind"},
      {"g:3:c", "1"},
      {"g:3:0", "<script>fetch('/ran-script?option')</script>"},
      {"g:3:0:v", "\"><script>fetch('/ran-script?optionvalue')</script>"},
      {"g:4:t", "audio"},
      {"g:4:src", "javascript:fetch('/ran-script?audio')"},
      {"g:4:next", "javascript:fetch('/ran-script?next')"},
      {"g:5:t", "img"},
      {"g:5:src", "x\" onerror=\"fetch('/ran-script?img')"},
      {"g:6:t", "b"},
      {"g:6", "Go"},
      {"g:6:d", " onfocus=fetch('/ran-script?disabled') autofocus"},
      {"g:7:t", "s"},
      {"g:7", "Name"},
      {"g:7:v", "\"><script>fetch('/ran-script?field')</script>"},
      {"g:7:w", "5 onfocus=fetch('/ran-script?size') autofocus"},
      {"g:7:b", "1"},
      {"g:7:b:0", "open"},
      {"g:7:b:0:hr", "javascript:fetch('/ran-script?fieldlink')"},
  });
  // The half second leaves time for load, error and focus handlers to fire before the report is
  // sent. Counting the attributes that begin with "on" and the "javascript:" addresses also finds
  // those that need a mouse or a click and would never fire here.
  page += R"(<script>
window.addEventListener('load', function () {
  setTimeout(function () {
    var handlers = 0, scriptAddresses = 0;
    document.querySelectorAll('*').forEach(function (e) {
      for (var i = 0; i < e.attributes.length; ++i) {
        var a = e.attributes[i];
        if (a.name.toLowerCase().indexOf('on') === 0) ++handlers;
        if (/^\s*javascript:/i.test(a.value)) ++scriptAddresses;
      }
    });
    var report = new URLSearchParams();
    report.set('scripts', String(document.scripts.length));
    report.set('handlers', String(handlers));
    report.set('addresses', String(scriptAddresses));
    report.set('text', document.body.innerText);
    report.set('textarea', document.querySelector('textarea').value);
    fetch('/report', {method: 'POST', body: report});
  }, 500);
});
</script>)";
  // The report leaves the page after the delay, so the requests made by anything that ran at
  // loading come before it.
  const auto report = OpenAndWait(
      page, [](const LoopbackRequest& r) { return r.path == "/report"; }, server);
  ASSERT_TRUE(report.has_value());
  std::map<std::string, std::string> fields;
  // A field missing from the report reads as empty text from the map and so fails the checks
  // below.
  for (const auto& [name, value] : kovra::testing::DecodeFormFields(report->body)) fields[name] = value;
  EXPECT_EQ(fields["scripts"], "1");  // the test's own
  EXPECT_EQ(fields["handlers"], "0");
  EXPECT_EQ(fields["addresses"], "0");
  // innerText holds what the page displays, so finding the tags there means they were shown as
  // characters and not parsed as elements.
  EXPECT_NE(fields["text"].find("<script>fetch('/ran-script?error')</script>"), std::string::npos) << fields["text"];
  EXPECT_NE(fields["text"].find("<iframe src=\"javascript:"), std::string::npos) << fields["text"];
  // The value still begins with "</textarea>", so that text did not close the element early.
  EXPECT_EQ(fields["textarea"], "</textarea><script>fetch('/ran-script?textarea')</script>");
  // The request log is checked besides the page itself, because a script could run and leave no
  // trace in the elements. Only the path counts: other requests, such as those for the pictures,
  // are allowed.
  for (const LoopbackRequest& request : server.Requests()) {
    EXPECT_NE(request.path, "/ran-script") << "ran: " << request.query;
  }
}

}  // namespace
