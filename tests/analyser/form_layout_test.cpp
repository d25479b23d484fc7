// Form layouts and role rights: the element tree's rows, levels and order, handler names kept
// once, the layout's name lists, switches, size and title, elements logged as not recognised, and a
// layout nested far deeper than any thread's stack would allow a recursive walk.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analyser/form_elements.h"
#include "analyser/metadata_test_helpers.h"
#include "analyser/xml_reader.h"
#include "runtime/objects.h"
#include "runtime/value_array.h"

using namespace kovra;
using namespace kovra::testing;

namespace {

// Wraps a body in a Form root that declares the default namespace and the v8 prefix. A body that
// uses v8: elements, such as a title's v8:item, needs that declaration to be well-formed XML.
std::string Layout(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Form xmlns=\"http://v8.1c.ru/8.3/xcf/logform\" "
         "xmlns:v8=\"http://v8.1c.ru/8.1/data/core\">" +
         body + "</Form>";
}

}  // namespace

// The element walk on its own: rows kind by kind at each level, nested rows after their parent.
TEST_F(MetadataTest, FormElementsRowsLevelsAndNames) {
  // The order of the elements matters here: C stands after the group but is expected right after
  // A, because both are InputField elements of the same level. The second element named A is a
  // Button, so it still gets a row of its own while its name adds nothing to the name list.
  const std::string xml = Layout(
      "<ChildItems>"
      "<InputField name=\"A\"><DataPath>Object.Description</DataPath>"
      "<Events><Event name=\"OnChange\">Print</Event></Events></InputField>"
      "<Button name=\"B\"><Events><Event name=\"Click\">Print</Event></Events></Button>"
      "<UsualGroup name=\"G\"><ChildItems>"
      "<Pages name=\"P\"><ChildItems><InputField name=\"F\"><DataPath>Object.Price</DataPath></InputField>"
      "</ChildItems></Pages>"
      "<InputField name=\"H\"/></ChildItems></UsualGroup>"
      "<InputField name=\"C\"/>"
      "<LabelDecoration id=\"7\"/>"
      "<Button name=\"A\"/>"
      "</ChildItems>");
  XMLReader reader;
  ASSERT_TRUE(reader.OpenBytes(xml, u"Form.xml"));
  // The walk is given the ChildItems node, not the Form root, so the elements directly below it
  // are the top level.
  const XmlNode items = reader.GetChildNode(reader.GetRootNode(u""), u"ChildItems");
  Array* names = NewArray();
  Array* handlers = NewArray();
  ValueTreeRow* table = NewValueTable(kFormElementColumns);
  // The last argument is the level of the top elements, and each nesting step lowers it by one: G
  // is 0, P is -1 and F is -2. A level of 0 appears as an empty cell in the lines expected below.
  ReadFormElements(*analyser, reader, items, names, handlers, table, 0);

  EXPECT_EQ(TableLines(*analyser, table),
            (std::vector<AStr>{u"Level,Type,Name,Title,DataPath,Visible,Accessibility,ReadOnly",
                               u",,A,,Object.Description,,,", u",,C,,,,,", u",,B,,,,,", u",,A,,,,,", u",,G,,,,,",
                               u"-1,,P,,,,,", u"-2,,F,,Object.Price,,,", u"-1,,H,,,,,", u",,,,,,,"}));
  // Each name once, the nameless element as the empty word once; the handler Print once.
  EXPECT_EQ(WordsText(*analyser, names), u"A\r\nC\r\nB\r\nG\r\nP\r\nF\r\nH\r\n\r\n");
  // Seven names come before the nameless element, and at two slots per name its entry starts at
  // index 14. The empty word has the id 0 there.
  EXPECT_EQ(names->values.items[14], 0);
  EXPECT_EQ(WordsText(*analyser, handlers), u"Print\r\n");
  // A data path is one word of the dictionary.
  EXPECT_EQ(analyser->GetWordText(ChildAt(table, 0)->GetLByName(u"DataPath")), u"Object.Description");
  // The test made both lists and the table itself, so it also frees them.
  FreeArray(names);
  FreeArray(handlers);
  DeleteObject1C(table);
}

TEST_F(MetadataTest, FormLayoutKeys) {
  struct Case {
    std::string body;
    std::vector<AStr> stored;
    // Holds the beginning of each expected line; the file's path is added in the loop because it
    // depends on the dump folder.
    std::vector<AStr> log;
  };
  // The stored lines are compared in order, so a case also fixes the sequence of the properties:
  // Commands comes before FormEnents even where the Events element is written first. Empty lists,
  // a false switch and a height of 0 leave no property, and the group value Normal is stored as
  // Moderate. Of the two elements in the last case, Pictures is logged and CommandSet is passed
  // over silently.
  const std::vector<Case> cases = {
      {"<Attributes><Attribute name=\"Object\"/><Attribute name=\"List\"/><Attribute name=\"Object\"/>"
       "<ConditionalAppearance/></Attributes>",
       {u"Attributes=Object|List|"},
       {}},
      {"<Attributes/><Parameters/><Commands/>", {}, {}},
      {"<Parameters><Parameter name=\"Key\"/><Parameter name=\"Key\"/></Parameters>", {u"Parameters=Key|"}, {}},
      // Commands without actions add no handlers; an action met twice, and one that is also the
      // handler of a form event, is kept once.
      {"<Commands><Command name=\"Refresh\"/><Command name=\"Help\"><Action/></Command></Commands>",
       {u"Commands=Refresh|Help|"},
       {}},
      {"<Events><Event name=\"OnOpen\">Go</Event></Events><Commands><Command name=\"A\"><Action>Go</Action></Command>"
       "<Command name=\"B\"><Action>Go</Action></Command><Command name=\"C\"><Action>Stop</Action></Command>"
       "</Commands>",
       {u"Commands=A|B|C|", u"FormEnents=Go|Stop|"},
       {}},
      {"<Customizable>true</Customizable><AutoTitle>false</AutoTitle><Enabled>1</Enabled>", {u"Customizable=1"}, {}},
      {"<Width>60</Width><Height>0</Height><ReportResult>Result</ReportResult>",
       {u"Width=60", u"ReportResult=Result"},
       {}},
      {"<WindowOpeningMode>LockOwnerWindow</WindowOpeningMode><Group>Normal</Group>",
       {u"WindowOpeningMode=LockOwnerWindow", u"Group=Moderate"},
       {}},
      {"<ChildItems/><Events/><AutoCommandBar name=\"FormCommandBar\"/>", {}, {}},
      {"<Pictures/><CommandSet/>", {}, {u"Node not recognized - Pictures, File = "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    // Taken before the read, so that lines logged by earlier cases do not count for this one.
    const int64_t mark = LogCount();
    ValueTreeRow* row = ReadNew(u"", "Forms/Item/Ext/Form.xml", Layout(c.body));
    EXPECT_EQ(OwnPropertyLines(*analyser, row), c.stored);
    std::vector<AStr> log;
    for (const AStr& line : c.log) log.push_back(line + dump.Path("Forms/Item/Ext/Form.xml"));
    EXPECT_EQ(LogSince(mark), log);
  }
}

TEST_F(MetadataTest, ATitleWithoutARussianTextRemovesTheTitle) {
  // The row is filled before the file is read, since removing a value can be seen only on a row
  // that already has one. Title goes because the file offers just an English text, and Width goes
  // from 10 to nothing because the file says 0.
  ValueTreeRow* row = NewObjectRow(u"Form", u"Item");
  analyser->SetPropertyText(row, u"Title", u"Старый");
  row->SetPropertyNumber(u"Width", 10);
  dump.Write("Form.xml", Layout("<Title><v8:item><v8:lang>en</v8:lang><v8:content>Old</v8:content></v8:item>"
                                "</Title><Width>0</Width>"));
  FactoryXDTOGetFirstNode(*analyser, row, dump.Path("Form.xml"), u"");
  EXPECT_EQ(OwnPropertyLines(*analyser, row), std::vector<AStr>());
}

TEST_F(MetadataTest, RightsSwitchesAndTheObjectsTheyName) {
  const std::string xml =
      "<Rights xmlns=\"http://v8.1c.ru/8.2/roles\"><setForNewObjects>false</setForNewObjects>"
      "<setForAttributesByDefault>true</setForAttributesByDefault>"
      "<independentRightsOfChildObjects>true</independentRightsOfChildObjects>"
      "<object><name>Catalog.Goods</name><right><name>Read</name><value>true</value></right></object>"
      "<object><name>Document.Sale.Command.Print</name><right><name>View</name><value>false</value></right></object>"
      "<object><name>Configuration.Shop</name></object>"
      "<restrictionTemplate><name>T</name></restrictionTemplate></Rights>";
  ValueTreeRow* row = ReadNew(u"Rights", "Roles/Clerk/Ext/Rights.xml", xml);
  // The false switch setForNewObjects leaves no property. Content keeps the object names in
  // document order, whatever their rights say: Document.Sale.Command.Print is listed although its
  // View right is false. Unlike the name lists of a form, it has no closing separator.
  EXPECT_EQ(OwnPropertyLines(*analyser, row),
            (std::vector<AStr>{u"setForAttributesByDefault=1", u"independentRightsOfChildObjects=1",
                               u"Content=Catalog.Goods|Document.Sale.Command.Print|Configuration.Shop"}));
  // The restrictionTemplate element is neither stored nor reported as not recognised.
  EXPECT_EQ(Log(), std::vector<AStr>());
}

// A layout nested a hundred thousand levels deep is read in full, level by level.
TEST_F(MetadataTest, AVeryDeeplyNestedLayoutIsReadWithoutRecursion) {
  constexpr int kDepth = 100000;
  std::string xml = "<Form><ChildItems>";
  // One level takes 33 characters to open and 26 to close, 59 together, so 60 per level holds the
  // whole text without reallocating and leaves 100,000 characters for the outer tags and the
  // field.
  xml.reserve(static_cast<size_t>(kDepth) * 60);
  for (int i = 0; i < kDepth; ++i) xml += "<UsualGroup name=\"G\"><ChildItems>";
  // The event has no name attribute, yet its handler is still expected in the list.
  xml += "<InputField name=\"Deep\"><Events><Event>OnDeep</Event></Events></InputField>";
  for (int i = 0; i < kDepth; ++i) xml += "</ChildItems></UsualGroup>";
  xml += "</ChildItems></Form>";
  ValueTreeRow* row = ReadNew(u"", "Deep/Ext/Form.xml", xml);

  const ValueTreeRow* table = PropertyTable(row, u"ТаблицаФормы");
  ASSERT_NE(table, nullptr);
  // One row for each group and one for the field inside the innermost group, which is therefore
  // the last row, at index kDepth.
  ASSERT_EQ(table->RowCount(), kDepth + 1);
  const ValueTreeRow* last = ChildAt(table, kDepth);
  EXPECT_EQ(CellText(*analyser, last, u"Name"), u"Deep");
  // The groups take the levels 0 to -99999, so the field inside them is at -100000.
  EXPECT_EQ(CellText(*analyser, last, u"Level"), IntToAStr(-kDepth));
  // All the groups share the name G, which is kept once.
  EXPECT_EQ(PropertyText(*analyser, row, u"Elements"), u"G|Deep|");
  EXPECT_EQ(PropertyText(*analyser, row, u"FormEnents"), u"OnDeep|");
}
