// The element tree of a client page, element by element: the answer parameters of one element
// and the markup it writes, across the element codes; the filters the form writer puts beside
// a child; and the limits that keep a hostile answer's page small.
#include <gtest/gtest.h>

#include <string>

#include "client/html_form_renderer.h"
#include "client_test_support.h"

using namespace kovra;
using kovra::testing::Crlf;
using kovra::testing::Pairs;
using kovra::testing::RenderKey;

namespace {

// One table row: an answer as name and value pairs, the element to start from and the exact markup
// it must give. The pairs are the whole answer, so their number matters as well as their content:
// the renderer cuts a count down to it, and a row that claims four children needs at least four
// pairs.
struct ElementCase {
  // Handed to SCOPED_TRACE so that a failure names its row; the comparison is one line shared by
  // the whole table and would not tell the rows apart.
  const char* what;
  // A name left out reads as empty or takes a default: a group without a count has no children,
  // and an option with neither caption nor value is written blank.
  Pairs params;
  // Children are found by adding a colon and an index, as in "k:0". The starting key changes the
  // result: a "gg" under "g" is the root and has no cell round it, while under "k" it is wrapped
  // in one.
  const char* key;
  const char* expected;  // "\n" stands for CR LF
};

// Compares the complete markup of each row, so a changed space, attribute order or line end in the
// renderer fails it. EXPECT_EQ is used so that one failing row does not hide the results of the
// rows after it.
void CheckCases(std::initializer_list<ElementCase> cases) {
  for (const ElementCase& c : cases) {
    // The trace lasts until the end of the loop body, so it covers this row and is gone before the
    // next one.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(RenderKey(c.params, c.key), Crlf(c.expected));
  }
}

// The container code decides how children are set out: "g" and "gt" give each child its own table
// row, "gg" puts the children side by side in one row with a cell round each, "gr" writes one row
// and adds no cells. A text child brings its own cell, which is why a cell inside a cell is
// expected under "gg".
TEST(ElementRenderer, Containers) {
  // Widths are written without quotes, so a space or an equals sign in the value has to become a
  // character reference; otherwise the text after "1" in the long width would be read as a second
  // attribute. For "ps", ":b" is the number of page buttons and ":a" the index of the active one.
  // Without ":b:n" the buttons post as "page", and a button without caption or value uses its
  // index for both.
  CheckCases({
      {"root g with two text children",
       {{"g:t", "g"}, {"g:c", "2"}, {"g:0", "A"}, {"g:1", "B"}},
       "g",
       "<table><tbody>\n<tr>\n<td>A</td></tr>\n<tr>\n<td>B</td></tr>\n</tbody></table>\n"},
      {"gt with caption and width",
       {{"k:t", "gt"}, {"k", "Main"}, {"k:w", "300"}, {"k:c", "1"}, {"k:0", "x"}},
       "k",
       "<td valign=top>\nMain:<table class=\"table_object\" width=300><tbody>\n<tr>\n<td>x</td></tr>\n"
       "</tbody></table>\n</td>\n"},
      {"gt with a hostile width",
       {{"k:t", "gt"}, {"k:w", "1 onmouseover=alert(1)"}},
       "k",
       "<td valign=top>\n<table class=\"table_object\" width=1&#32;onmouseover&#61;alert(1)><tbody>\n"
       "</tbody></table>\n</td>\n"},
      {"p writes no caption",
       {{"k:t", "p"}, {"k", "Page one"}},
       "k",
       "<td valign=top>\n<table><tbody>\n</tbody></table>\n</td>\n"},
      {"g under another key writes no cell, its caption before its table",
       {{"k:t", "g"}, {"k", "Cap"}},
       "k",
       "Cap:<table><tbody>\n</tbody></table>\n"},
      {"group with empty caption writes no colon",
       {{"k:t", "gt"}, {"k", ""}},
       "k",
       "<td valign=top>\n<table class=\"table_object\"><tbody>\n</tbody></table>\n</td>\n"},
      {"gg at the root writes no cell of its own",
       {{"g:t", "gg"}, {"g:c", "2"}, {"g:0", "A"}, {"g:1", "B"}},
       "g",
       "<table><tbody>\n<tr>\n<td>\n<td>A</td></td>\n<td>\n<td>B</td></td>\n</tr>\n</tbody></table>\n"},
      {"gg under another key",
       {{"k:t", "gg"}, {"k", "H"}, {"k:c", "1"}, {"k:0", "A"}},
       "k",
       "<td valign=top>\nH:<table><tbody>\n<tr>\n<td>\n<td>A</td></td>\n</tr>\n</tbody></table>\n</td>\n"},
      {"gr at the root",
       {{"g:t", "gr"}, {"g:c", "2"}, {"g:0", "A"}, {"g:1", "B"}},
       "g",
       "<tr>\n<td>A</td><td>B</td></tr>\n"},
      {"gr under another key",
       {{"k:t", "gr"}, {"k", "L"}, {"k:c", "1"}, {"k:0", "A"}},
       "k",
       "<td valign=top>\nL:<tr>\n<td>A</td></tr>\n</td>\n"},
      {"ps with three buttons and no values, captions or name",
       {{"k:t", "ps"}, {"k:b", "3"}, {"k:a", "1"}, {"k:0", "content"}},
       "k",
       "<td>\n<button class=\"button_page\" form=\"data\" name=\"page\" value=\"0\">0</button>\n"
       "<button class=\"button_page_act\" form=\"data\" name=\"page\" value=\"1\">1</button>\n"
       "<button class=\"button_page\" form=\"data\" name=\"page\" value=\"2\">2</button>\n"
       "</td>\n<tr>\n<td>content</td></tr>\n"},
      {"ps of table pieces",
       {{"k:t", "ps"}, {"k:b", "2"}, {"k:b:n", "pdn:Goods"}, {"k:a", "0"},
        {"k:b:0", "1...100"}, {"k:b:0:v", "0"}, {"k:b:1", "101...Х"}, {"k:b:1:v", "1"}},
       "k",
       "<td>\n<button class=\"button_page_act\" form=\"data\" name=\"pdn:Goods\" value=\"0\">1...100</button>\n"
       "<button class=\"button_page\" form=\"data\" name=\"pdn:Goods\" value=\"1\">101...Х</button>\n"
       "</td>\n<tr>\n<td></td></tr>\n"},
      {"codes that write nothing",
       {{"g:t", "g"}, {"g:c", "4"}, {"g:0:t", "v"}, {"g:1:t", "d"}, {"g:2:t", "dt"}, {"g:3:t", "tm"},
        {"g:0", "x"}},
       "g",
       "<table><tbody>\n<tr>\n</tr>\n<tr>\n</tr>\n<tr>\n</tr>\n<tr>\n</tr>\n</tbody></table>\n"},
      {"unknown code is a text cell with its markup filtered",
       {{"k:t", "G"}, {"k", "<b>x</b><script>y</script>"}},
       "k",
       "<td><b>x</b>&lt;script>y&lt;/script></td>"},
  });
}

// A "t" adds no row round its children, since "th" and "tr" write their own; a plain text child
// therefore lands straight in the table body. Inside a "tr" cell the order is fixed: indent, text,
// check box, picture. The indent is one space entity per level, so ":li" 3 gives three.
TEST(ElementRenderer, Tables) {
  // "view" belongs to the whole answer and has no element key before it. With "Checked" a column
  // marked ":co" shows its caption instead of a box, and row boxes come ticked; with another view
  // the ":co" column has a ticked box and the row boxes are unticked. Cell text is filtered rather
  // than escaped: a plain link passes, while a picture tag with an event attribute loses its
  // opening bracket to an entity and shows as text.
  CheckCases({
      {"t with row buttons named by its caption",
       {{"k:t", "t"}, {"k", "Goods"}, {"k:b", "1"}, {"k:w", "100%"}},
       "k",
       "<td>Goods:<br>\n"
       "<button class=\"bft\" form=\"data\" name=\"action\" value=\"StrAdd:Goods\" title=\"Add\">"
       "<img src=\"/opt/kovra/images/add.jpg\"></button>\n"
       "<button class=\"bft\" form=\"data\" name=\"action\" value=\"StrAddAs:Goods\" title=\"Add as\">"
       "<img src=\"/opt/kovra/images/addas.jpg\"></button>\n"
       "<button class=\"bft\" form=\"data\" name=\"action\" value=\"StrChange:Goods\" title=\"Change\">"
       "<img src=\"/opt/kovra/images/change.jpg\"></button>\n"
       "<button class=\"bft\" form=\"data\" name=\"action\" value=\"StrDel:Goods\" title=\"Delete\">"
       "<img src=\"/opt/kovra/images/delete.jpg\"></button>\n"
       "<button class=\"bft\" form=\"data\" name=\"action\" value=\"StrUp:Goods\" title=\"Up\">"
       "<img src=\"/opt/kovra/images/move_up.jpg\"></button>\n"
       "<button class=\"bft\" form=\"data\" name=\"action\" value=\"StrDown:Goods\" title=\"Down\">"
       "<img src=\"/opt/kovra/images/move_down.jpg\"></button>\n"
       "<table class=\"table_list\" width=100%><tbody>\n</tbody></table></td>\n"},
      {"t without caption or buttons, name escaped in no button",
       {{"k:t", "t"}, {"k:n", "T\"x"}, {"k:c", "1"}, {"k:0", "c"}},
       "k",
       "<td><table class=\"table_list\"><tbody>\n<td>c</td></tbody></table></td>\n"},
      {"th under view Checked: no box for a marked column",
       {{"view", "Checked"}, {"k:t", "th"}, {"k:c", "2"}, {"k:0", "Mark"}, {"k:0:co", "X"}, {"k:1", "Name"},
        {"k:1:w", "120"}, {"k:1:al", "r"}},
       "k",
       "<tr>\n<th >Mark</th>\n<th  width=120 align=right>Name</th>\n</tr>\n"},
      {"th under another view: a ticked box for :co, an unticked one for :ch",
       {{"view", "List"}, {"k:t", "th"}, {"k:c", "2"}, {"k:0:co", "X"}, {"k:0:ht", "All \"rows\""},
        {"k:1:ch", "Y"}},
       "k",
       "<tr>\n<th ><input type=\"checkbox\" form=\"data\" name=\"ch:X\" checked value=\"1\" "
       "title=\"All &quot;rows&quot;\"></th>\n"
       "<th ><input type=\"checkbox\" form=\"data\" name=\"ch:Y\" value=\"1\"></th>\n</tr>\n"},
      {"tr under view Checked ticks every row box",
       {{"view", "Checked"}, {"k:t", "tr"}, {"k:c", "1"}, {"k:0", "Bolt"}, {"k:0:ch", "Goods:1"}},
       "k",
       "<tr>\n<td >Bolt<input type=\"checkbox\" form=\"data\" name=\"ch:Goods:1\" checked value=\"1\"></td>\n"
       "</tr>\n"},
      {"tr under another view: indent, picture, alignment, unticked box",
       {{"k:t", "tr"}, {"k:c", "1"}, {"k:0", "Nut"}, {"k:0:ch", "Goods:2"}, {"k:0:li", "3"}, {"k:0:i", "e"},
        {"k:0:al", "l"}},
       "k",
       "<tr>\n<td  align=left>&nbsp&nbsp&nbspNut<input type=\"checkbox\" form=\"data\" name=\"ch:Goods:2\" "
       "value=\"1\"><img src=\"/opt/kovra/images/e.jpg\"></td>\n</tr>\n"},
      {"tr cell: site pictures point at the program folder, nested elements follow",
       {{"k:t", "tr"}, {"k:c", "1"}, {"k:0", "<img src=\"/../../images/d_np.png\">Doc"}, {"k:0:c", "1"},
        {"k:0:0:t", "b"}, {"k:0:0", "Go"}},
       "k",
       "<tr>\n<td ><img src=\"/opt/kovra/images/d_np.png\">Doc<td><button class=\"button1c\" form=\"data\" "
       "name=\"action\" value=\"Go\">Go</button></td>\n</td>\n</tr>\n"},
      {"tr cell text with a link and hostile markup",
       {{"k:t", "tr"}, {"k:c", "1"},
        {"k:0", "<a target=\"_blank\" href=\"rb-form.php?q=Catalog.Goods.1\">Bolt</a><img src=x onerror=alert(1)>"}},
       "k",
       "<tr>\n<td ><a target=\"_blank\" href=\"rb-form.php?q=Catalog.Goods.1\">Bolt</a>"
       "&lt;img src=x onerror=alert(1)></td>\n</tr>\n"},
      {"tr: level 0 and an alignment that is no word",
       {{"k:t", "tr"}, {"k:c", "1"}, {"k:0", "x"}, {"k:0:li", "0"}, {"k:0:al", "x y"}},
       "k",
       "<tr>\n<td  align=x&#32;y>x</td>\n</tr>\n"},
  });
}

// The name a control posts under is not chosen alike for the codes. Without ":n", "s", "e", "ce"
// and "r" fall back on the caption, while "cs" and "ch" post an empty name. A caption of "_" is
// left out, "=" is written without the colon, and an empty one still leaves the colon.
TEST(ElementRenderer, FieldsAndControls) {
  CheckCases({
      {"s: caption, name from :n, size, value, read-only, hint, ticked box",
       {{"k:t", "s"}, {"k", "Name"}, {"k:n", "p:Name"}, {"k:w", "30"}, {"k:v", "A&amp;B \"q\""}, {"k:ro", "1"},
        {"k:ht", "<hint>"}, {"k:ch", "1"}},
       "k",
       "<td><input type=\"checkbox\" form=\"data\" name=\"ch:p:Name\" checked value=\"1\"/>Name: </td>"
       "<td> <input type=\"text\" form=\"data\" name=\"p:Name\" size=30 value=\"A&amp;amp;B &quot;q&quot;\" "
       "readonly=1 title=\"&lt;hint&gt;\"/></td>\n"},
      {"s without :n posts under its caption; :ch other than 1 is unticked",
       {{"k:t", "s"}, {"k", "Code"}, {"k:ch", "0"}},
       "k",
       "<td><input type=\"checkbox\" form=\"data\" name=\"ch:Code\" value=\"1\"/>Code: </td>"
       "<td> <input type=\"text\" form=\"data\" name=\"Code\" value=\"\"/></td>\n"},
      {"s with caption _ and no box writes only its input cell",
       {{"k:t", "s"}, {"k", "_"}, {"k:n", "p:X"}},
       "k",
       "<td> <input type=\"text\" form=\"data\" name=\"p:X\" value=\"\"/></td>\n"},
      {"s with an empty caption",
       {{"k:t", "s"}, {"k:n", "p:X"}},
       "k",
       "<td>: </td><td> <input type=\"text\" form=\"data\" name=\"p:X\" value=\"\"/></td>\n"},
      {"s with the caption =",
       {{"k:t", "s"}, {"k", "="}, {"k:n", "p:X"}},
       "k",
       "<td>=</td><td> <input type=\"text\" form=\"data\" name=\"p:X\" value=\"\"/></td>\n"},
      {"cs without :n has an empty name, no cell, caption, box or read-only",
       {{"k:t", "cs"}, {"k", "Cap"}, {"k:v", "7"}, {"k:w", "5"}, {"k:ro", "1"}, {"k:ch", "1"}},
       "k",
       "<input type=\"text\" form=\"data\" name=\"\" size=5 value=\"7\"/>"},
      {"e: option value defaults to caption; the matching one is selected",
       {{"k:t", "e"}, {"k", "Kind"}, {"k:n", "p:Kind"}, {"k:v", "Two"}, {"k:w", "40"}, {"k:c", "3"},
        {"k:1", "One"}, {"k:1:v", "1"}, {"k:2", "Two"}},
       "k",
       "<td width=40>Kind: </td><td> <select form=\"data\" name=\"p:Kind\" width=1/>"
       "<option value=\"\"></option>\n<option value=\"1\">One</option>\n"
       "<option selected value=\"Two\">Two</option>\n</select>\n</td>\n"},
      {"e: no option equals the value",
       {{"k:t", "e"}, {"k", "_"}, {"k:n", "p:K"}, {"k:v", "zz"}, {"k:c", "1"}, {"k:0", "A"}},
       "k",
       "<td></td><td> <select form=\"data\" name=\"p:K\" width=1/><option value=\"A\">A</option>\n"
       "</select>\n</td>\n"},
      {"ce begins with its select",
       {{"k:t", "ce"}, {"k", "Kind"}, {"k:ch", "1"}, {"k:c", "1"}, {"k:0", "A"}, {"k:0:v", "a\"b"}},
       "k",
       "<select form=\"data\" name=\"Kind\" width=1/><option value=\"a&quot;b\">A</option>\n</select>\n"},
      {"ch: ticked, caption unchanged, no line end",
       {{"k:t", "ch"}, {"k", "Active"}, {"k:n", "p:Active"}, {"k:v", "1"}, {"k:ro", "1"}, {"k:ht", "h"}},
       "k",
       "<td><input type=\"checkbox\" form=\"data\" name=\"p:Active\" checked readonly=1 value=1  "
       "title=\"h\"/>Active</td><td></td>"},
      {"ch without :n and with caption _",
       {{"k:t", "ch"}, {"k", "_"}, {"k:v", "0"}},
       "k",
       "<td><input type=\"checkbox\" form=\"data\" name=\"\" value=1 /></td><td></td>"},
      {"r: three options, :v 1 selects the second",
       {{"k:t", "r"}, {"k", "Owner"}, {"k:n", "p:Owner"}, {"k:v", "1"}, {"k:c", "3"}, {"k:0:v", "a"},
        {"k:1", "B"}, {"k:1:v", "b"}, {"k:2:v", "c"}},
       "k",
       "<td>Owner: </td><td> <select form=\"data\" name=\"p:Owner\" width=1/>"
       "<option value=\"a\">a</option>\n<option value=\"b\" selected>B</option>\n"
       "<option value=\"c\">c</option>\n</select>\n</td>\n"},
      {"r without options is a text input",
       {{"k:t", "r"}, {"k", "Owner"}, {"k:v", "Bob"}, {"k:w", "20"}},
       "k",
       "<td>Owner: </td><td> <input type=\"text\" form=\"data\" name=\"Owner\" size=20 value=\"Bob\"/></td>\n"},
      {"ta: <CRLF> is a line break, then the text is escaped",
       {{"k:t", "ta"}, {"k", "Note"}, {"k:n", "p:Note"}, {"k:w", "80"}, {"k:v", "a & b<CRLF></textarea><b>"}},
       "k",
       "<td><textarea rows=20 form=\"data\" name=\"p:Note\" cols=80/>a &amp; b\n&lt;/textarea&gt;&lt;b&gt;"
       "</textarea></td>\n"},
      {"tc: line ends, tabs and colour tags",
       {{"k:t", "tc"}, {"k:v", "<cd1cb>Proc</span>\tA\r\nB<CRLF><script>x</script>"}},
       "k",
       "<td><span class=\"cd1c\"><span class=\"cd1cb\">Proc</span>&nbsp&nbsp&nbsp&nbspA<br>B<br>"
       "&lt;script>x&lt;/script></span></td>\n"},
      {"b without :v posts its caption",
       {{"k:t", "b"}, {"k", "Save"}},
       "k",
       "<td><button class=\"button1c\" form=\"data\" name=\"action\" value=\"Save\">Save</button></td>\n"},
      {"b disabled by 1, picture first, hint",
       {{"k:t", "b"}, {"k", "Go"}, {"k:v", "Run"}, {"k:d", "1"}, {"k:i", "add"}, {"k:ht", "Run it"}},
       "k",
       "<td><button class=\"button1c\" form=\"data\" name=\"action\" disabled value=\"Run\" title=\"Run it\">"
       "<img src=\"/opt/kovra/images/add.jpg\">Go</button></td>\n"},
      {"b: any :d other than 1 writes nothing",
       {{"k:t", "b"}, {"k", "Go"}, {"k:d", " onclick=alert(1)"}},
       "k",
       "<td><button class=\"button1c\" form=\"data\" name=\"action\" value=\"Go\">Go</button></td>\n"},
      {"i: a picture of the program's images folder",
       {{"k:t", "i"}, {"k", "logo\"x"}},
       "k",
       "<img src=\"/opt/kovra/images/logo&quot;x.jpg\"/>"},
      {"img: the source beside the page",
       {{"k:t", "img"}, {"k:src", "photo 1.png"}},
       "k",
       "<td><img width=\"100%\" src=\"photo 1.png\"/></td>"},
      {"img: a source that is no address the page may load",
       {{"k:t", "img"}, {"k:src", "javascript:alert(1)"}},
       "k",
       "<td><img width=\"100%\" src=\"\"/></td>"},
      {"audio without next writes no script",
       {{"k:t", "audio"}, {"k:src", "a.ogg"}},
       "k",
       "<td><br><audio id=\"CurrentAudio\" autoplay controls><source src=\"a.ogg\" type=\"audio/ogg\">"
       "</audio><br></td>"},
      {"audio: next as a script literal",
       {{"k:t", "audio"}, {"k:src", "a.ogg"}, {"k:next", "b\")</script>"}},
       "k",
       "<td><br><audio id=\"CurrentAudio\" autoplay controls><source src=\"a.ogg\" type=\"audio/ogg\">"
       "</audio><br></td><script>var curaudio = document.getElementById(\"CurrentAudio\");"
       "curaudio.onended = function() {document.location.replace(\"b\\u0022\\u0029\\u003c\\u002fscript\\u003e\")};"
       "</script>"},
      {"audio: a script address as next writes no script",
       {{"k:t", "audio"}, {"k:src", "a.ogg"}, {"k:next", "javascript:alert(1)"}},
       "k",
       "<td><br><audio id=\"CurrentAudio\" autoplay controls><source src=\"a.ogg\" type=\"audio/ogg\">"
       "</audio><br></td>"},
  });
}

// A field's ":b" is the number of buttons that follow its input, and each is described under
// "k:b:" and its index. An ":hr" turns the button into a link that opens in a new tab and posts
// nothing.
TEST(ElementRenderer, FieldButtons) {
  // Button 1 has no ":v", so it posts its index, "1", and not its caption "x". Button 3 has an
  // address the page may not load: the href is dropped, but the caption is still written so that
  // the row of buttons keeps its place.
  CheckCases({
      {"buttons of a field: value default, caption before picture, link, disabled",
       {{"k:t", "cs"}, {"k:n", "p:R"}, {"k:b", "4"}, {"k:b:0", "..."}, {"k:b:0:v", "sel:p:R"},
        {"k:b:1", "x"}, {"k:b:1:d", "1"}, {"k:b:1:ht", "Clear"}, {"k:b:2:i", "view"},
        {"k:b:2:hr", "rb-form.php?q=Catalog.Goods.1&idps=2"}, {"k:b:3", "bad"}, {"k:b:3:hr", "javascript:x"}},
       "k",
       "<input type=\"text\" form=\"data\" name=\"p:R\" value=\"\"/>"
       "<button class=\"button_select\" form=\"data\" name=\"action\" value=\"sel:p:R\">...</button>"
       "<button class=\"button_select\" form=\"data\" name=\"action\" disabled value=\"1\" title=\"Clear\">x</button>"
       "<a target=\"_blank\" href=\"rb-form.php?q=Catalog.Goods.1&amp;idps=2\">"
       "<img src=\"/opt/kovra/images/view.jpg\"></a>"
       "<a target=\"_blank\">bad</a>"},
  });
}

// Calls the picture and alignment helpers directly, without an element round them. Their results
// are pieces to be joined into a tag or cell, so an empty input has to give an empty string and no
// half-written attribute.
TEST(ElementRenderer, PicturesAndAlignment) {
  THtmlFormRenderer renderer;
  // The prefix ends with a slash because "images/" is joined to it directly. Its space must come
  // out as %20 in the picture address.
  renderer.FolderPrefix = u"/opt/my kovra/";
  // A name of blanks counts as no picture; otherwise the page would ask for a file named just
  // ".jpg".
  EXPECT_EQ(renderer.ImageTag(u"  "), u"");
  // The name is trimmed before the folder and the ".jpg" ending are added, so the outer blanks do
  // not reach the address.
  EXPECT_EQ(renderer.ImageTag(u" add "), u"<img src=\"/opt/my%20kovra/images/add.jpg\">");
  // A complete picture tag is accepted too when its source starts with "/../../images/": that
  // start is exchanged for the program's images folder and the file's own ending, here ".png",
  // stays.
  EXPECT_EQ(renderer.ImageTag(u"<img src=\"/../../images/x.png\">"),
            u"<img src=\"/opt/my%20kovra/images/x.png\">");
  // A tag with a further attribute such as onerror is not taken as a picture. Replacing its first
  // bracket is enough to make the browser show it as text, so the quotes stay as they are.
  EXPECT_EQ(renderer.ImageTag(u"<img src=\"x.png\" onerror=\"y\">"), u"&lt;img src=\"x.png\" onerror=\"y\">");

  AnswerValues values;
  // Keys and values are both single letters here: key "b" holds "r" and key "e" holds "b", so the
  // expected words follow from the value and not from the key.
  kovra::testing::Fill(values, {{"a", "x"}, {"b", "r"}, {"c", ""}, {"d", "t"}, {"e", "b"}, {"f", "l"}});
  // A value that is none of the known letters is passed on as the alignment itself. The leading
  // space is part of the result, which lets the caller append it straight after the tag name or
  // another attribute.
  EXPECT_EQ(ParamAlign(values, u"a"), u" align=x");
  EXPECT_EQ(ParamAlign(values, u"b"), u" align=right");
  EXPECT_EQ(ParamAlign(values, u"c"), u"");
  EXPECT_EQ(ParamAlign(values, u"d"), u" align=top");
  EXPECT_EQ(ParamAlign(values, u"e"), u" align=bottom");
  EXPECT_EQ(ParamAlign(values, u"f"), u" align=left");
  // A key missing from the answer gives the same as the empty value above: no attribute at all.
  EXPECT_EQ(ParamAlign(values, u"none"), u"");
  EXPECT_EQ(renderer.ParamImageTag(values, u"c"), u"");
}

// The form writer puts a page's filters under the key of the child they stand before (K:i:f),
// or after the last child (K:n:f) when they come last.
TEST(ElementRenderer, FiltersBesideTheChildTheyPrecede) {
  // A filters element is a full element with its own ":t" and ":c", and it is not counted in the
  // parent's ":c". The parent sets it out like a child: a row of its own in "g" and "gt", a cell
  // in "gg", in line in "gr". With one child the last place is "g:1:f", one index past the child.
  // When the filters' own count is 0, even the row round them must be missing.
  CheckCases({
      {"filters before child 0 of a vertical form",
       {{"g:t", "g"}, {"g:c", "1"}, {"g:0:f:t", "gg"}, {"g:0:f:c", "1"}, {"g:0:f:0", "Find"},
        {"g:0:f:0:t", "s"}, {"g:0:f:0:n", "p:findstr"}, {"g:0", "Body"}},
       "g",
       "<table><tbody>\n<tr>\n<td valign=top>\n<table><tbody>\n<tr>\n<td>\n"
       "<td>Find: </td><td> <input type=\"text\" form=\"data\" name=\"p:findstr\" value=\"\"/></td>\n"
       "</td>\n</tr>\n</tbody></table>\n</td>\n</tr>\n<tr>\n<td>Body</td></tr>\n</tbody></table>\n"},
      {"filters after the last child of a form of fields",
       {{"g:t", "gt"}, {"g:c", "1"}, {"g:0", "A"}, {"g:1:f:t", "g"}, {"g:1:f:c", "1"}, {"g:1:f:0", "F"}},
       "g",
       "<td valign=top>\n<table class=\"table_object\"><tbody>\n<tr>\n<td>A</td></tr>\n"
       "<tr>\n<table><tbody>\n<tr>\n<td>F</td></tr>\n</tbody></table>\n</tr>\n</tbody></table>\n</td>\n"},
      {"filters in a horizontal form",
       {{"g:t", "gg"}, {"g:c", "1"}, {"g:0", "A"}, {"g:0:f:t", "g"}, {"g:0:f:c", "1"}, {"g:0:f:0", "F"}},
       "g",
       "<table><tbody>\n<tr>\n<td>\n<table><tbody>\n<tr>\n<td>F</td></tr>\n</tbody></table>\n</td>\n"
       "<td>\n<td>A</td></td>\n</tr>\n</tbody></table>\n"},
      {"filters in a line-wise form",
       {{"g:t", "gr"}, {"g:c", "1"}, {"g:0", "A"}, {"g:0:f:t", "gg"}, {"g:0:f:c", "1"}, {"g:0:f:0", "F"}},
       "g",
       "<tr>\n<td valign=top>\n<table><tbody>\n<tr>\n<td>\n<td>F</td></td>\n</tr>\n</tbody></table>\n</td>\n"
       "<td>A</td></tr>\n"},
      {"a filters count of 0 writes nothing",
       {{"g:t", "g"}, {"g:c", "1"}, {"g:0", "A"}, {"g:0:f:t", "gg"}, {"g:0:f:c", "0"}},
       "g",
       "<table><tbody>\n<tr>\n<td>A</td></tr>\n</tbody></table>\n"},
  });
}

// An answer cannot describe more children than it has parameters, so that number is the upper
// limit for the counts it claims. The claimed count here is also too large for 32 bits and must
// not wrap. Of the three children, "g:1" and "g:2" have no parameters and become empty text cells.
TEST(ElementRenderer, CountsAboveTheAnswerSizeAreCut) {
  // Three parameters: the count reads as 3.
  EXPECT_EQ(RenderKey({{"g:t", "g"}, {"g:c", "99999999999999"}, {"g:0", "A"}}),
            Crlf("<table><tbody>\n<tr>\n<td>A</td></tr>\n<tr>\n<td></td></tr>\n<tr>\n<td></td></tr>\n"
                 "</tbody></table>\n"));
  // The same limit holds for the indent level: this answer has four parameters, so the level reads
  // as 4 and gives four space entities.
  EXPECT_EQ(RenderKey({{"k:t", "tr"}, {"k:c", "1"}, {"k:0", "x"}, {"k:0:li", "999999999999"}}, "k"),
            Crlf("<tr>\n<td >&nbsp&nbsp&nbsp&nbspx</td>\n</tr>\n"));
}

// The depth limit keeps the recursion of RenderElement bounded whatever the answer holds. The
// level that exceeds it is written as plain text and its children are not visited.
TEST(ElementRenderer, DeepNestingEndsInATextCell) {
  // 100 nested groups: the 65th level and below are not written as elements.
  AnswerValues values;
  // The key grows by ":0" on each pass: "g", "g:0", "g:0:0". The number of added parts is
  // therefore the nesting level.
  AStr key = u"g";
  for (int level = 0; level < 100; ++level) {
    values.Add(key + u":t", u"gr");
    values.Add(key + u":c", u"1");
    // The same parameter serves as caption when the level is written as a group, then followed by
    // a colon, and as cell text when it is not. The checks below tell the two forms apart by that
    // colon.
    values.Add(key, u"L" + IntToAStr(level));
    key += u":0";
  }
  THtmlFormRenderer renderer;
  kovra::testing::PrepareRenderer(renderer);
  AStr page;
  renderer.RenderElement(values, page, u"g");
  const std::string text = AStrToUtf8(page);
  // Levels 0 to 63 are the 64 that are written as elements, so L63 is the last with a caption and
  // colon.
  EXPECT_NE(text.find("L63:"), std::string::npos);
  EXPECT_EQ(text.find("L64:"), std::string::npos);
  // Level 64 still shows its text, although its type says "gr".
  EXPECT_NE(text.find("<td>L64</td>"), std::string::npos);
  // Searched without a colon, so that L65 is missing both as a group caption and as cell text.
  EXPECT_EQ(text.find("L65"), std::string::npos);
}

// The answer has 2 + 2000 * 2 = 4002 parameters, so the cut of single counts still allows 2000 *
// 4002, about eight million cells. The limit has to be one allowance shared by the whole page.
TEST(ElementRenderer, MultiplyingCountsStayWithinThePageSteps) {
  // 2000 groups each claiming as many children as the answer has parameters: without a bound
  // the page would hold millions of cells.
  AnswerValues values;
  values.Add(u"g:t", u"g");
  // Below the 4002 parameters, so this count is not cut and the 2000 groups are really there.
  values.Add(u"g:c", u"2000");
  for (int i = 0; i < 2000; ++i) {
    const AStr child = u"g:" + IntToAStr(i);
    values.Add(child + u":t", u"g");
    // Cut to 4002. No parameter exists below these groups, so each child that is written is an
    // empty text cell, which is what the count further down looks for.
    values.Add(child + u":c", u"999999");
  }
  THtmlFormRenderer renderer;
  // Larger than the 4002 children one group may have, so a limit counted anew for each group would
  // not stop this page.
  renderer.StepsPerPage = 5000;
  kovra::testing::PrepareRenderer(renderer);
  AStr page;
  renderer.RenderElement(values, page, u"g");
  // Counts the empty text cells. The lambda is called on the spot so that the result can be const.
  const size_t cells = [&] {
    size_t n = 0;
    for (size_t at = page.find(u"<td></td>"); at != AStr::npos; at = page.find(u"<td></td>", at + 1)) ++n;
    return n;
  }();
  // A written cell uses at least one step, so there can be no more cells than steps.
  EXPECT_LE(cells, 5000u);
  // The lower bound makes sure that the page is cut short and not dropped: a renderer that wrote
  // nothing on reaching the limit would pass the check above.
  EXPECT_GT(cells, 2000u);
  // The next page has its full allowance again.
  AStr next;
  // Gives the steps back. Without this call the second rendering would start with what the first
  // one left over and come out shorter.
  renderer.BeginPage();
  renderer.RenderElement(values, next, u"g");
  // Equality of the whole markup shows that the allowance is restored in full and that
  // StepsPerPage is still 5000; a different limit would cut the page at another place.
  EXPECT_EQ(next, page);
}

}  // namespace
