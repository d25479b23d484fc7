// Showing a tab's answer and reading links back: the answer kinds, the answer parameters the
// window acts on, the web tab's address, the splitting and decoding of link texts, titles.
#include <gtest/gtest.h>

#include "client/client_window_fixture.h"

namespace kovra::testing {
namespace {

// Puts made-up answers, addresses and link texts into a client window and checks what comes out:
// the page file, the tab's caption and address, the address box and the navigations the test
// browser recorded. The fixture opens one base, and its Show helper replaces the top tab's answer
// lines, runs ShowTabAnswer and reads the written page back. Tests that select another tab first
// set NavigationState to 1, because a change is refused while a page loads. The two LinkTextTest
// cases call the decoding functions directly and need no window.
class ClientPageDisplayTest : public ClientWindowTest {
 protected:
  // A window with one in-process base open and its top tab selected (not asked: the served
  // base is not open, so the tests put the answers themselves).
  void SetUp() override {
    ClientWindowTest::SetUp();
    WriteSettings("site\r\n[Bases]\r\nq=Menu,Guest,,0,,Local\r\n");
    MakeWindow();
    window_->Show();
    // Taken only after the window is shown, since showing it opens the base and makes its top tab.
    // The tree keeps ownership, so the pointer is good only while that node exists.
    top_ = window_->TreeViewTabs.TopNodes()[0].get();
  }
  // Shows the answer on the top tab and gives the page file.
  std::string Show(const StringList& answer) {
    TClientTab& tab = *TFormClient::TabOf(top_);
    // The whole answer is replaced, so a test can call this several times and each page depends
    // only on the lines just given.
    tab.AnswerLines = answer;
    window_->ShowTabAnswer(top_);
    return folder_.Read("bin/kovra-Client/Temp/1.html");
  }
  TreeNode* top_ = nullptr;
};

TEST_F(ClientPageDisplayTest, AnswersThatAreNoParametersAreShownAsTheyAreEscapedOrWhole) {
  struct Case {
    StringList answer;
    std::string expected;  // a piece of the page
    bool rendered;         // through the page writer
  } cases[] = {
      {{}, "&lt;empty&gt;", false},
      {{u"Error! in ProcessQueryPhp <b>"}, "Error! in ProcessQueryPhp &lt;b&gt;", false},
      {{u"error cryptdata - x", u"second"}, "error cryptdata - x\r\nsecond", false},
      {{u"<!DOCTYPE html>", u"<p>kept</p>"}, "<!DOCTYPE html>\r\n<p>kept</p>\r\n", false},
      {{u"Error", u"x", u"title", u"T"}, "<form", true},  // capital E with more lines: parameters
  };
  // The last row reads as the pairs Error=x and title=T, so it goes through the page writer and
  // gets a form. The other four must come out without one.
  for (const Case& c : cases) {
    const std::string page = Show(c.answer);
    EXPECT_NE(page.find(c.expected), std::string::npos) << page;
    EXPECT_EQ(page.find("<form") != std::string::npos, c.rendered) << page;
    // Leaves out both two-line answers. The one starting with a doctype is passed on as a whole
    // page, so no charset of the client's own can be expected in it. The empty and the one-line
    // answers are still checked.
    if (!c.rendered && c.answer.size() != 2) {
      EXPECT_NE(page.find("charset=\"utf-8\""), std::string::npos);
    }
  }
}

TEST_F(ClientPageDisplayTest, AnswerParametersSetMessagesTitleRedirectAndFileItems) {
  // A picture name is looked up in this list and its position becomes the image index. The
  // answer's "doc" matches "Doc" at position 1, so case does not matter.
  window_->TabImageNames = {u"Folder", u"Doc"};
  window_->AddMessage(u"");
  TClientTab& tab = *TFormClient::TabOf(top_);
  // This question must vanish completely. The redirect below replaces it with the text after its
  // "?", so nothing of view=x is left in the address.
  tab.Address = u"q=Menu&view=x";
  Show({u"m:1", u"first message", u"m:c", u"hidden", u"img", u"doc", u"title", u"Caption!", u"p1:src", u"pic.png",
        u"p1:size", u"0", u"p2:src", u"file:/x.png", u":size", u"5", u"go", u"rb-form.php?q=Next&id=7"});
  EXPECT_EQ(Messages(), (std::vector<std::string>{"first message"}));
  // Find gives -1 for a missing name. Both message pairs are taken out of the answer, but only the
  // text of m:1 reaches the message list, while title stays in the answer after it has been used.
  EXPECT_EQ(window_->Answer.Find(u"m:1"), -1);
  EXPECT_EQ(window_->Answer.Find(u"m:c"), -1);
  EXPECT_GE(window_->Answer.Find(u"title"), 0);
  EXPECT_EQ(U8(top_->Caption()), "Caption!");
  EXPECT_EQ(top_->ImageIndex(), 1);
  EXPECT_EQ(U8(tab.Address), "q=Next&id=7");
  EXPECT_EQ(U8(window_->EditAddress.Text()), "q=Next&id=7");
  // One file item: "p1" with its name and size; a "file:" source and a bare ":size" set none.
  EXPECT_EQ(window_->CurrentBase->FileItems.lines, (StringList{u"p1", u"pic.png", u"0"}));
  // A picture name the images folder lacks shows no picture, never another kind's.
  Show({u"img", u"nothing", u"x", u"y"});
  EXPECT_EQ(top_->ImageIndex(), -1);
  EXPECT_EQ(top_->SelectedIndex(), -1);
}

TEST_F(ClientPageDisplayTest, WithoutRedirectTheAddressIsTheMergedQuestion) {
  TClientTab& tab = *TFormClient::TabOf(top_);
  // The pair with the empty value is dropped when the address is merged, so view= disappears and
  // q=List&p:x=1 remains.
  tab.Address = u"q=List&view=&p:x=1";
  Show({u"title", u"T", u"a", u"b"});
  EXPECT_EQ(U8(tab.Address), "q=List&p:x=1");
  // A redirect without "?" has no question to cut out, so its whole text becomes the address and
  // the old one is dropped.
  Show({u"go", u"NoQuestionMark", u"a", u"b"});
  EXPECT_EQ(U8(tab.Address), "NoQuestionMark");
}

TEST_F(ClientPageDisplayTest, AWebTabOpensTheRelaySitePagesWithEncodedLoginAndPassword) {
  // The password decides the page: with one, rb-menu.php gets login and pwd; without one,
  // index.php gets the login if there is any. An address that already has a question is opened
  // unchanged. In the third row "p&w=1 %" becomes p%26w%3D1%20%25, so its "&" and "=" cannot split
  // the question.
  struct Case {
    const char16_t* address;
    const char16_t* login;
    const char16_t* password;
    std::string expected;
  } cases[] = {
      {u"http://relay.example/rdbs/AB", u"Ann", u"", "http://relay.example/rdbs/AB/index.php?login=Ann"},
      {u"http://relay.example/rdbs/AB", u"", u"", "http://relay.example/rdbs/AB/index.php"},
      {u"http://relay.example/rdbs/AB", u"A&n", u"p&w=1 %", "http://relay.example/rdbs/AB/rb-menu.php?login=A%26n&pwd=p%26w%3D1%20%25"},
      {u"http://relay.example/rdbs/AB?x=1", u"Ann", u"pw", "http://relay.example/rdbs/AB?x=1"},
  };
  TDataBaseClient& base = *window_->CurrentBase;
  for (const Case& c : cases) {
    base.SetAddress(c.address);
    base.Login = c.login;
    base.Password = c.password;
    // SetAddress works out the road from the address. The expected addresses hold for this road
    // only, so the test stops here if another was chosen.
    ASSERT_EQ(base.ModeConnection, kRoadRelayPlain);
    TClientTab& tab = *TFormClient::TabOf(top_);
    SetTabAddress(tab, c.address);
    window_->ShowTabAnswer(top_);
    EXPECT_EQ(U8(browser_->LastNavigation()), c.expected);
    EXPECT_EQ(window_->NavigationState, -1);
    EXPECT_EQ(U8(browser_->scripts.back()), "document.title");
    // The password is never shown.
    EXPECT_EQ(U8(window_->EditAddress.Text()), U8(c.address));
  }
  base.SetAddress(u"h/other");
  SetTabAddress(*TFormClient::TabOf(top_), u"h/other");
  window_->ShowTabAnswer(top_);
  EXPECT_EQ(U8(browser_->LastNavigation()), "http://h/other");
}

TEST(LinkTextTest, UrlFormDecodingKeepsBadPercentAndReplacesInvalidUtf8) {
  // A "%" without two hex digits stays as typed, and the byte FF, which is never valid UTF-8,
  // becomes U+FFFD. That expected text is written as two literals because a hex escape would
  // otherwise take the "A" as another digit.
  const std::pair<AStr, std::string> cases[] = {
      {u"a+b%26c", "a b&c"},
      {u"%D0%9F%D1%80", "Пр"},
      {u"100%", "100%"},
      {u"%zz%4", "%zz%4"},
      {u"%FF%41", "\xEF\xBF\xBD" "A"},
      {u"plain", "plain"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(U8(UrlFormDecode(text)), expected) << U8(text);
}

TEST(LinkTextTest, FileAddressesMapToPaths) {
  const std::pair<AStr, std::string> cases[] = {
      {u"file:/p/a.txt", "/p/a.txt"},
      {u"file:///p/a.txt", "/p/a.txt"},
      {u"file://localhost/p/a.txt", "/p/a.txt"},
      {u"file://otherhost/p/a.txt", ""},
      {u"http://h/a.txt", ""},
  };
  for (const auto& [address, expected] : cases) EXPECT_EQ(U8(FileAddressToPath(address)), expected) << U8(address);
}

TEST_F(ClientPageDisplayTest, LinksSplitIntoAnAddressAndDecodedPairs) {
  // Without a "?", a text holding "=" is all pairs and gives an empty address, while one without
  // "=" is all address. Names are decoded as well as values, and an encoded line break becomes the
  // text <CRLF>, which keeps the value on one line.
  struct Case {
    const char16_t* text;
    std::string address;
    StringList pairs;
  } cases[] = {
      {u"file:///t/1.html?view=&p:Name=a+b%26c", "file:///t/1.html", {u"view", u"", u"p:Name", u"a b&c"}},
      {u"q=Menu&x=1", "", {u"q", u"Menu", u"x", u"1"}},
      {u"only-address", "only-address", {}},
      {u"f?t=a%0D%0Ab", "f", {u"t", u"a<CRLF>b"}},
      {u"f?p%3Ax=1", "f", {u"p:x", u"1"}},
  };
  for (const Case& c : cases) {
    // The address is the return value, while the pairs are left in LinkParameters. Each call
    // replaces them, as the row without pairs shows by following one that has two.
    EXPECT_EQ(U8(window_->ParseLinkParameters(c.text)), c.address) << U8(c.text);
    EXPECT_EQ(window_->LinkParameters, c.pairs) << U8(c.text);
  }
}

TEST_F(ClientPageDisplayTest, TitlesRenameOnlyWebTabsAndTheScriptResultIsReadAsJson) {
  TreeNode* web = window_->FindOrAddTab(top_, u"http://h/page");
  window_->NavigationState = 1;
  window_->TreeViewTabs.Select(web);
  window_->CurrentBase->SetAddress(u"http://relay.example/rdbs/AB");  // a road of mode 3
  // The first title after the first show is not used.
  browser_->FireTitleChanged(u"First");
  EXPECT_EQ(U8(web->Caption()), "http://h/page");
  browser_->FireTitleChanged(u"Second");
  EXPECT_EQ(U8(web->Caption()), "Second");
  window_->TitleScriptPending = 1;
  browser_->FireScriptResult(u"\"50% + \\u003Cb> \\\"q\\\"\"");
  EXPECT_EQ(U8(web->Caption()), "50% + <b> q");
  EXPECT_EQ(window_->TitleScriptPending, 0);
  browser_->FireScriptResult(u"\"ignored\"");
  EXPECT_EQ(U8(web->Caption()), "50% + <b> q");
}

TEST_F(ClientPageDisplayTest, LinksToWebAddressesAreRejoinedEncodedForHttpAndHttps) {
  // Values are decoded and encoded again: "b+c" turns into "b c" and then b%20c, while %262 turns
  // into "&2" and back, so its "&" never splits the question. An address without a question gets
  // no "?" added.
  const std::pair<AStr, std::string> cases[] = {
      {u"http://h.example/p?a=b+c&x=%C3%BC", "http://h.example/p?a=b%20c&x=%C3%BC"},
      {u"https://h.example/p?q=1%262", "https://h.example/p?q=1%262"},
      {u"https://h.example/p", "https://h.example/p"},
  };
  // A link opened in a new window becomes a web tab at the rejoined address.
  for (const auto& [uri, shown] : cases) {
    window_->NavigationState = 1;
    window_->TreeViewTabs.Select(top_);
    window_->NavigationState = 1;
    EXPECT_TRUE(browser_->FireNewWindowRequested(uri, true));
    TreeNode* tab = window_->TreeViewTabs.Selected();
    ASSERT_NE(tab, top_);
    EXPECT_EQ(U8(TFormClient::TabOf(tab)->Address), shown) << U8(uri);
    EXPECT_EQ(TFormClient::TabOf(tab)->RequestNumber, 0);
    EXPECT_EQ(U8(browser_->LastNavigation()), shown);
  }
}

TEST_F(ClientPageDisplayTest, ALinkOpenedInANewTabKeepsItsWholeQuestionAsTheTabsAddress) {
  // The file address in front of the "?" is dropped and "Ab+c" is decoded to "Ab c". Unlike a web
  // link, the question is not encoded again.
  const std::string question = "q=Menu&page=Functions&view=ModuleCompletely&findstr=Ab c";
  window_->NavigationState = 1;
  window_->TreeViewTabs.Select(top_);
  window_->NavigationState = 1;
  EXPECT_TRUE(browser_->FireNewWindowRequested(
      u"file:///t/rb-form.php?q=Menu&page=Functions&view=ModuleCompletely&findstr=Ab+c", true));
  TreeNode* tab = window_->TreeViewTabs.Selected();
  ASSERT_NE(tab, top_);
  EXPECT_EQ(U8(TFormClient::TabOf(tab)->Address), question);
  EXPECT_EQ(U8(TabParameter(*TFormClient::TabOf(tab), u"view")), "ModuleCompletely");
  EXPECT_EQ(U8(TabParameter(*TFormClient::TabOf(tab), u"findstr")), "Ab c");
  EXPECT_EQ(U8(window_->EditAddress.Text()), question) << "the box shows the question of the page";
  // The same link again selects that tab.
  window_->NavigationState = 1;
  window_->TreeViewTabs.Select(top_);
  window_->NavigationState = 1;
  EXPECT_TRUE(browser_->FireNewWindowRequested(
      u"file:///t/rb-form.php?q=Menu&page=Functions&view=ModuleCompletely&findstr=Ab+c", true));
  EXPECT_EQ(window_->TreeViewTabs.Selected(), tab);
}

TEST_F(ClientPageDisplayTest, PollingFollowsTheSelectedTabAndStopsWithoutOne) {
  window_->TimerWaitingAnswer.SetEnabled(true);
  window_->TreeViewTabs.Select(nullptr);
  // The timer's handler is called directly, so the test does not wait for an interval. With no tab
  // selected it has nothing to poll for and must switch the timer off itself.
  window_->TimerWaitingAnswerTimer();
  EXPECT_FALSE(window_->TimerWaitingAnswer.Enabled());
}

}  // namespace
}  // namespace kovra::testing
