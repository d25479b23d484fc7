// How answer texts enter a client page: the content filter keeps exactly the server's own
// markup, addresses are judged as the browser reads them, and attribute, text-area, unquoted
// and script texts are escaped so that nothing in them ends their place.
#include <gtest/gtest.h>

#include "client/page_markup.h"
#include "web/markup_escape.h"

using namespace kovra;

namespace {

// Takes and returns UTF-8 so that the tables below can be written as narrow literals; the filter
// itself works on AStr, hence a conversion on each side.
std::string Filter(const char* text) { return AStrToUtf8(FilterServerMarkup(Utf8ToAStr(text))); }

// A tag that is kept is written anew in one fixed form, not copied: "<BR/>" and "<br />" both
// become "<br>", a font size loses its quotes, a class gains them, and target goes before href
// whatever the order was. An address is decoded and then escaped again, so a bare "&" becomes
// "&amp;" while "&quot;" comes out unchanged rather than doubled. Text between tags, with its
// character references, passes through untouched, even "&nbsp" without a semicolon.
TEST(ContentFilter, KeepsTheServersMarkup) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"plain text, no tags", "plain text, no tags"},
      {"a<br>b<BR/>c<br />d", "a<br>b<br>c<br>d"},
      {"<b>bold</b> <pre>x</pre>", "<b>bold</b> <pre>x</pre>"},
      {"<font size=4>big</font>", "<font size=4>big</font>"},
      {"<font size=\"+1\">", "<font size=+1>"},
      {"<span class=\"cd1cy\">w</span><span class=findstr>f</span>",
       "<span class=\"cd1cy\">w</span><span class=\"findstr\">f</span>"},
      {"<span class=\"cd1c\"><span class=\"cd1cr\">k</span></span>",
       "<span class=\"cd1c\"><span class=\"cd1cr\">k</span></span>"},
      {"<cd1cb>Proc</span> <cd1cy>hit</span>", "<cd1cb>Proc</span> <cd1cy>hit</span>"},
      {"<a target=\"_blank\" href=\"rb-form.php?q=Catalog.Goods&idps=3\">Goods</a>",
       "<a target=\"_blank\" href=\"rb-form.php?q=Catalog.Goods&amp;idps=3\">Goods</a>"},
      {"<a href=\"rb-form.php?q=A\">A</a>", "<a href=\"rb-form.php?q=A\">A</a>"},
      {"<a href=\"https://example.org/x\" target=\"_blank\">w</a>",
       "<a target=\"_blank\" href=\"https://example.org/x\">w</a>"},
      {"<a target=\"_blank\" href=\"file:///srv/lib/a.txt\">f</a>",
       "<a target=\"_blank\" href=\"file:///srv/lib/a.txt\">f</a>"},
      {"<a href=\"rb-form.php?q=a&quot;b\">q</a>", "<a href=\"rb-form.php?q=a&quot;b\">q</a>"},
      {"<img src=\"/opt/kovra/images/e.jpg\">", "<img src=\"/opt/kovra/images/e.jpg\">"},
      {"<img src=\"pic.png\"/>", "<img src=\"pic.png\">"},
      {"a &amp; b &lt;c&gt; &nbsp&nbsp &#1071;", "a &amp; b &lt;c&gt; &nbsp&nbsp &#1071;"},
      {"x > y", "x > y"},
  };
  for (const Case& c : cases) EXPECT_EQ(Filter(c.in), c.out) << c.in;
}

// A refused tag loses only its "<", which becomes "&lt;"; its quotes, its ">" and the original
// spelling of its address stay as they came. One unexpected attribute refuses the whole tag:
// width="5" turns an otherwise good img into text. Tags are judged one by one, so the "</b>" after
// a refused "<b onclick>" is still kept, and in "<scr<script>ipt>" the inner "<" is escaped on its
// own account.
TEST(ContentFilter, ShowsEverythingElseAsText) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"<script>alert(1)</script>", "&lt;script>alert(1)&lt;/script>"},
      {"<b onclick=\"x()\">b</b>", "&lt;b onclick=\"x()\">b</b>"},
      {"<img src=\"x\" onerror=\"alert(1)\">", "&lt;img src=\"x\" onerror=\"alert(1)\">"},
      {"<img src=x onerror=alert(1)>", "&lt;img src=x onerror=alert(1)>"},
      {"<img src=\"a.png\" width=\"5\">", "&lt;img src=\"a.png\" width=\"5\">"},
      {"<a href=\"javascript:alert(1)\">x</a>", "&lt;a href=\"javascript:alert(1)\">x</a>"},
      {"<a href=\"JaVaScRiPt:alert(1)\">x</a>", "&lt;a href=\"JaVaScRiPt:alert(1)\">x</a>"},
      {"<a href=\" \tjava\nscript:alert(1)\">x</a>", "&lt;a href=\" \tjava\nscript:alert(1)\">x</a>"},
      {"<a href=\"jav&#x61;script:alert(1)\">x</a>", "&lt;a href=\"jav&#x61;script:alert(1)\">x</a>"},
      {"<a href=\"javascript&#58;alert(1)\">x</a>", "&lt;a href=\"javascript&#58;alert(1)\">x</a>"},
      {"<a href=\"data:text/html,x\">x</a>", "&lt;a href=\"data:text/html,x\">x</a>"},
      {"<img src=\"vbscript:x\">", "&lt;img src=\"vbscript:x\">"},
      {"<a href=x>u</a>", "&lt;a href=x>u</a>"},
      {"<a href=\"a\" href=\"b\">d</a>", "&lt;a href=\"a\" href=\"b\">d</a>"},
      {"<a target=\"_self\" href=\"a\">t</a>", "&lt;a target=\"_self\" href=\"a\">t</a>"},
      {"<a target=\"_blank\">n</a>", "&lt;a target=\"_blank\">n</a>"},
      {"<a href=\"a\" onmouseover=\"x\">o</a>", "&lt;a href=\"a\" onmouseover=\"x\">o</a>"},
      {"<span class=\"evil\">s</span>", "&lt;span class=\"evil\">s</span>"},
      {"<span class=\"cd1cy\" style=\"x\">s</span>", "&lt;span class=\"cd1cy\" style=\"x\">s</span>"},
      {"<font size=4 color=red>f</font>", "&lt;font size=4 color=red>f</font>"},
      {"<font size=\"4;x\">f</font>", "&lt;font size=\"4;x\">f</font>"},
      {"<b", "&lt;b"},
      {"<a href=\"unclosed", "&lt;a href=\"unclosed"},
      {"text < more", "text &lt; more"},
      {"<!-- c -->", "&lt;!-- c -->"},
      {"<scr<script>ipt>", "&lt;scr&lt;script>ipt>"},
      {"</textarea><script>x</script>", "&lt;/textarea>&lt;script>x&lt;/script>"},
      {"<br onload=x>", "&lt;br onload=x>"},
      {"<b/>", "&lt;b/>"},
      {"</b x>", "&lt;/b x>"},
      {"<svg onload=alert(1)>", "&lt;svg onload=alert(1)>"},
      {"<iframe src=\"a\"></iframe>", "&lt;iframe src=\"a\">&lt;/iframe>"},
  };
  for (const Case& c : cases) EXPECT_EQ(Filter(c.in), c.out) << c.in;
}

TEST(ContentFilter, UnclosedQuotesAreReadOnce) {
  // Every tag opens a quote that the next one closes: each is read once, not to the text's end.
  std::string hostile;
  std::string expected;
  // Nine characters a round make 900,000 in all. No time limit is set here, so a filter that
  // searched to the end of the text from each tag would show up as a very long run, not as a
  // failed comparison.
  for (int i = 0; i < 100000; ++i) {
    hostile += "<a href=\"";
    expected += "&lt;a href=\"";
  }
  EXPECT_EQ(Filter(hostile.c_str()), expected);
}

// A colon names a scheme only when no slash or question mark comes before it: "../x:y" and
// "?q=a:b" pass as relative addresses, while "C:/Data/a.jpg" is refused because "C" reads as a
// scheme other than http, https and file. Letter case is ignored. Leading blanks and control
// characters, and tabs or line breaks inside the scheme, are dropped before the comparison, as
// browsers drop them.
TEST(ContentFilter, AddressesAreJudgedAsTheBrowserReadsThem) {
  struct Case {
    const char16_t* address;
    bool safe;
  } cases[] = {
      {u"", true},
      {u"rb-form.php?q=Catalog.Goods", true},
      {u"/opt/kovra/images/a.jpg", true},
      {u"pic.png", true},
      {u"../x:y", true},
      {u"?q=a:b", true},
      {u"#top", true},
      {u"http://h/x", true},
      {u"HTTPS://h/x", true},
      {u"file:///tmp/a", true},
      {u"javascript:alert(1)", false},
      {u"  javascript:x", false},
      {u"java\tscript:x", false},
      {u"java\r\nscript:x", false},
      {u"\x01javascript:x", false},
      {u"data:text/html,<script>", false},
      {u"vbscript:x", false},
      {u"mailto:a@b", false},
      {u"C:/Data/a.jpg", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsSafeAddress(c.address), c.safe) << AStrToUtf8(c.address);
}

// A numeric reference may end without a semicolon: "&#106x" gives "jx". Zero, a surrogate and a
// number beyond Unicode's range each give U+FFFD, and U+1F600 becomes two char16_t units. A name
// outside the known ones stays as typed, which keeps "&idps=3" in an address a parameter. "&#;"
// and "&#x;" have no digits and stay too.
TEST(ContentFilter, CharacterReferencesDecode) {
  struct Case {
    const char16_t* in;
    const char16_t* out;
  } cases[] = {
      {u"a&amp;b", u"a&b"},
      {u"&lt;&gt;&quot;&apos;&nbsp;", u"<>\"'\u00A0"},
      {u"&#106;&#x61;&#X41;", u"jaA"},
      {u"&#106x", u"jx"},
      {u"&#0;&#xD800;&#99999999;", u"\uFFFD\uFFFD\uFFFD"},
      {u"&#x1F600;", u"\U0001F600"},
      {u"&colon;&idps=3&", u"&colon;&idps=3&"},
      {u"&#;&#x;", u"&#;&#x;"},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeCharacterReferences(c.in), c.out) << AStrToUtf8(c.in);
}

TEST(PageEscapes, AttributeAndTextAreaTexts) {
  // Existing references are escaped again, so "&amp;" shows on the page as those five characters.
  // The apostrophe is left alone, which means the result belongs between double quotes.
  EXPECT_EQ(EscapeAttributeText(u"a&amp;\"q\"<b>'"), u"a&amp;amp;&quot;q&quot;&lt;b&gt;'");
  // Between tags neither kind of quote ends anything, so both stay; escaping "<" is what keeps a
  // "</textarea>" in the text from closing the field.
  EXPECT_EQ(EscapeContentText(u"</textarea>&\"'"), u"&lt;/textarea&gt;&amp;\"'");
  EXPECT_EQ(EscapeAttributeText(u"Привет"), u"Привет");
}

// With no quotes around the value, a blank or ">" would end it, so such characters become decimal
// references. "1 onmouseover=x" turns into "1&#32;onmouseover&#61;x", which the browser reads back
// as one value and not as a second attribute.
TEST(PageEscapes, UnquotedAttributeValues) {
  struct Case {
    const char16_t* in;
    const char16_t* out;
  } cases[] = {
      {u"300", u"300"},
      {u"100%", u"100%"},
      {u"left", u"left"},
      {u"", u""},
      {u"1 onmouseover=x", u"1&#32;onmouseover&#61;x"},
      {u"5><script>", u"5&#62;&#60;script&#62;"},
      {u"\"x\"", u"&#34;x&#34;"},
      {u"50px", u"50px"},
      {u"1.5", u"1.5"},  // "." ends nothing: passed through the escape unchanged
  };
  for (const Case& c : cases) EXPECT_EQ(UnquotedAttributeValue(c.in), c.out) << AStrToUtf8(c.in);
}

TEST(PageEscapes, JavaScriptLiteralsEscapeEveryOtherCharacter) {
  EXPECT_EQ(JavaScriptStringLiteral(u"rb-form.php?q=A1"),
            u"\"rb\\u002dform\\u002ephp\\u003fq\\u003dA1\"");
  // The HTML parser ends a script at "</script>" even inside a string literal, so "<" has to be
  // escaped as well as the quote.
  EXPECT_EQ(JavaScriptStringLiteral(u"\");</script><script>x"),
            u"\"\\u0022\\u0029\\u003b\\u003c\\u002fscript\\u003e\\u003cscript\\u003ex\"");
  EXPECT_EQ(JavaScriptStringLiteral(u"Я"), u"\"\\u042f\"");
  // Empty text still gives a pair of quotes, so the script around it remains valid.
  EXPECT_EQ(JavaScriptStringLiteral(u""), u"\"\"");
}

// Outer blanks are trimmed, backslashes become slashes and the path ends in one slash, added only
// if it is not there; empty text therefore gives "/". Characters that would end or change an
// address are percent-encoded, "%" among them: "100%#1?x" becomes "100%25%231%3Fx", so decoding
// gives the folder's name back. Cyrillic letters and the colon after a drive letter stay as they
// are.
TEST(PageEscapes, FolderToUrlPath) {
  struct Case {
    const char16_t* in;
    const char16_t* out;
  } cases[] = {
      {u"C:\\Data\\Client", u"C:/Data/Client/"},
      {u"C:\\Data\\Client\\", u"C:/Data/Client/"},
      {u"  /opt/kovra/  ", u"/opt/kovra/"},
      {u"/opt/kovra", u"/opt/kovra/"},
      {u"/home/a b/100%#1?x/", u"/home/a%20b/100%25%231%3Fx/"},
      {u"/q\"u'o<t>e&s/", u"/q%22u%27o%3Ct%3Ee%26s/"},
      {u"/Программа/", u"/Программа/"},
      {u"", u"/"},
  };
  for (const Case& c : cases) EXPECT_EQ(FolderToUrlPath(c.in), c.out) << AStrToUtf8(c.in);
}

}  // namespace
