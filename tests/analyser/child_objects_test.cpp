// The parts of a metadata object: enum values and register names, tabular sections and commands
// as part rows (their names, their value rules, their reuse when a file is read again), parts
// without a name, and kinds that are skipped or not recognised.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analyser/metadata_test_helpers.h"

using namespace kovra;
using namespace kovra::testing;

namespace {

// The kind serves as both opening and closing tag, so one helper makes attributes, dimensions and
// resources. The type is fixed to xs:boolean, which is why the tables expected below show Boolean
// in their Type column.
std::string Attribute(const std::string& kind, const std::string& name) {
  return "<" + kind + "><Properties><Name>" + name + "</Name><Type><v8:Type>xs:boolean</v8:Type></Type>" + "</Properties></" +
         kind + ">";
}

// The caller passes the whole property text, the Name element included, so a test can build a
// command that has no name at all.
std::string Command(const std::string& properties) {
  return "<Command><Properties>" + properties + "</Properties></Command>";
}

// The extra elements in `more` land beside Name inside the section's own Properties, while the
// attributes go into a ChildObjects element nested in the section. They therefore belong to the
// section and not to the object around it.
std::string Section(const std::string& name, const std::vector<std::string>& attributes,
                    const std::string& more = "") {
  std::string xml = "<TabularSection><Properties><Name>" + name + "</Name>" + more + "</Properties><ChildObjects>";
  for (const std::string& attribute : attributes) xml += Attribute("Attribute", attribute);
  return xml + "</ChildObjects></TabularSection>";
}

}  // namespace

TEST_F(MetadataTest, EnumValuesInDocumentOrder) {
  // The three values differ in their Comment on purpose. An empty element shows as [] in the
  // table, a missing element as an empty cell, and the text XDTODataObject also leaves the cell
  // empty. Only the second value has an Order, so only its last cell is filled.
  const std::string children =
      "<ChildObjects>"
      "<EnumValue><Properties><Name>First</Name>" + Localised("Synonym", "Первый") + "<Comment/></Properties></EnumValue>"
      "<EnumValue><Properties><Name>Second</Name>" + Localised("Synonym", "Второе значение") +
      "<Comment>XDTODataObject</Comment><Order>7</Order></Properties></EnumValue>"
      "<EnumValue><Properties><Name>Third</Name><Synonym/></Properties></EnumValue>"
      "</ChildObjects>";
  ValueTreeRow* row = ReadNew(u"Enum", "Enums/E.xml", ObjectFile("Enum", "<Name>E</Name>", children));
  EXPECT_EQ(PropertyText(*analyser, row, u"Values"), u"First|Second|Third|");
  // The first expected line holds the column names. An enum's table starts with AttributeType,
  // where the table of a section further down starts with Type.
  EXPECT_EQ(TableLines(*analyser, Attributes(row)),
            (std::vector<AStr>{u"AttributeType,Name,Synonym,Comment,Order", u"Value,First,Первый,[],",
                               u"Value,Second,Второе значение,,7", u"Value,Third,,,"}));
  // A one-word synonym is a word id, a longer one a word Array.
  const ValueTreeRow* table = Attributes(row);
  EXPECT_EQ(CellArray(ChildAt(table, 0), u"Synonym"), nullptr);
  EXPECT_NE(CellArray(ChildAt(table, 1), u"Synonym"), nullptr);
  EXPECT_EQ(Log(), std::vector<AStr>());
}

TEST_F(MetadataTest, RegisterNamesByTheirKind) {
  // The second dimension comes after a resource, so the names can only come out as A|B| if they
  // are collected by kind and not by runs of neighbouring elements.
  const std::string children = "<ChildObjects>" + Attribute("Dimension", "A") + Attribute("Resource", "C") +
                               Attribute("Dimension", "B") + Attribute("Attribute", "D") + "</ChildObjects>";
  ValueTreeRow* stock = ReadNew(u"AccumulationRegister", "R/Stock.xml", ObjectFile("AccumulationRegister", "", children));
  EXPECT_EQ(OwnPropertyLines(*analyser, stock),
            (std::vector<AStr>{u"Dimensions=A|B|", u"Resources=C|", u"Attributes=D|"}));

  // No resources and no attributes: only the keys that have names.
  const std::string dimensions = "<ChildObjects>" + Attribute("Dimension", "A") + "</ChildObjects>";
  ValueTreeRow* rates = ReadNew(u"InformationRegister", "R/Rates.xml", ObjectFile("InformationRegister", "", dimensions));
  EXPECT_EQ(OwnPropertyLines(*analyser, rates), std::vector<AStr>{u"Dimensions=A|"});

  // Another kind keeps all names as "Attributes".
  ValueTreeRow* catalog = ReadNew(u"Constant", "R/C.xml", ObjectFile("Constant", "", children));
  // The single list is not in document order either: the file has A, C, B, D and the result is
  // A|B|C|D|, with both dimensions ahead of the resource.
  EXPECT_EQ(OwnPropertyLines(*analyser, catalog), std::vector<AStr>{u"Attributes=A|B|C|D|"});
}

TEST_F(MetadataTest, PartsSkippedOrNotRecognised) {
  // Form, Template, Recalculation and Operation are passed over silently; Characteristic is the
  // one kind here that reaches the log. The attribute stands between skipped parts, which shows
  // that skipping one does not end the reading.
  const std::string children =
      "<ChildObjects><Form>ItemForm</Form><Template>Print</Template><Characteristic><Properties/></Characteristic>"
      "<Recalculation>R</Recalculation>" + Attribute("Attribute", "A") + "<Operation>O</Operation></ChildObjects>";
  ValueTreeRow* row = ReadNew(u"Catalog", "Catalogs/Goods.xml", ObjectFile("Catalog", "", children));
  EXPECT_EQ(PropertyText(*analyser, row, u"Attributes"), u"A|");
  EXPECT_EQ(ChildLines(row), std::vector<AStr>());
  // This message carries the bare file name, Goods.xml without its Catalogs folder, unlike the
  // message for nameless parts, which gives the full path.
  EXPECT_EQ(Log(), std::vector<AStr>{u"Not recognized in Goods.xml - Characteristic"});
}

TEST_F(MetadataTest, CommandsAndSectionsFollowThePartValueRules) {
  // The command's values go through different rules: Normal becomes Moderate, true becomes 1, and
  // cfg:CatalogRef.Goods becomes Catalog.Goods. OnMainServerUnavalableBehavior leaves no property
  // at all, so it is missing from the list expected below.
  const std::string children =
      "<ChildObjects>" +
      Command("<Name>Print</Name>" + Localised("ToolTip", "Печать") +
              "<Group>FormNavigationPanelImportant</Group><Representation>Normal</Representation>"
              "<ModifiesData>true</ModifiesData><OnMainServerUnavalableBehavior>Auto</OnMainServerUnavalableBehavior>"
              "<CodeLength>5</CodeLength><DefaultObjectForm>Catalog.A.Form.F</DefaultObjectForm>"
              "<CommandParameterType><v8:Type>cfg:CatalogRef.Goods</v8:Type></CommandParameterType>") +
      Section("Lines", {"Item", "Qty"}, "<Use>ForItem</Use><LineNumberLength>9</LineNumberLength>") + "</ChildObjects>";
  ValueTreeRow* row = ReadNew(u"Document", "Documents/Sale.xml", ObjectFile("Document", "", children));
  // The grouping rows have a name but no type, hence the empty text before the colon. They stand
  // in the order in which their first part occurs in the file.
  EXPECT_EQ(ChildLines(row), (std::vector<AStr>{u":Commands", u":TabularSections"}));

  // The command's name is its row's, not a property; number and word-text lists do not apply.
  const ValueTreeRow* commands = ChildNamed(row, u"Commands");
  EXPECT_EQ(ChildLines(commands), std::vector<AStr>{u"Command:Print"});
  EXPECT_EQ(OwnPropertyLines(*analyser, ChildAt(commands, 0)),
            (std::vector<AStr>{u"ToolTip=Печать", u"Group=FormNavigationPanelImportant", u"Representation=Moderate",
                               u"ModifiesData=1", u"CodeLength=5", u"DefaultObjectForm=Catalog.A.Form.F",
                               u"CommandParameterType=Catalog.Goods"}));

  // A section keeps its name as a property, its own attribute names and table.
  const ValueTreeRow* sections = ChildNamed(row, u"TabularSections");
  EXPECT_EQ(ChildLines(sections), std::vector<AStr>{u"TabularSection:Lines"});
  const ValueTreeRow* lines = ChildAt(sections, 0);
  EXPECT_EQ(OwnPropertyLines(*analyser, lines),
            (std::vector<AStr>{u"Name=Lines", u"Use=ForItem", u"LineNumberLength=9", u"Attributes=Item|Qty|"}));
  // The section's attributes fill a table of the section row itself, one line for each attribute
  // below the column names.
  EXPECT_EQ(TableLines(*analyser, Attributes(lines)),
            (std::vector<AStr>{u"Type,Name,Synonym,Comment", u"Boolean,Item,,", u"Boolean,Qty,,"}));
  EXPECT_EQ(Log(), std::vector<AStr>());
}

TEST_F(MetadataTest, ReadingAgainReusesPartRows) {
  // ModifiesData is set in this first reading and left out of the second, so a value that outlived
  // the new reading would show up in the checks at the end.
  const std::string first = "<ChildObjects>" + Section("Lines", {"Item", "Qty"}) +
                            Command("<Name>Print</Name><ModifiesData>true</ModifiesData>") + "</ChildObjects>";
  ValueTreeRow* row = ReadNew(u"Document", "Documents/Sale.xml", ObjectFile("Document", "", first));
  ValueTreeRow* command = ChildAt(ChildNamed(row, u"Commands"), 0);
  ValueTreeRow* kept = command->AddRow(-1);  // a row below a command survives a new reading
  kept->SetS(names::Name, u"Kept");

  const std::string second = "<ChildObjects>" + Section("Lines", {"Price"}) +
                             Command("<Name>Print</Name><Synonym/>") + "</ChildObjects>";
  // The file is overwritten under the same path and read into the same object row. Reuse can only
  // be seen this way, as the part rows of the first reading are still below that row.
  dump.Write("Documents/Sale.xml", ObjectFile("Document", "", second));
  FactoryXDTOGetFirstNode(*analyser, row, dump.Path("Documents/Sale.xml"), u"Document");

  EXPECT_EQ(ChildLines(row), (std::vector<AStr>{u":TabularSections", u":Commands"}));
  const ValueTreeRow* sections = ChildNamed(row, u"TabularSections");
  // A count of one shows that the section called Lines was found again by its name and not added a
  // second time. Price alone then shows that Item and Qty were replaced, not extended.
  ASSERT_EQ(sections->RowCount(), 1);
  EXPECT_EQ(OwnPropertyLines(*analyser, ChildAt(sections, 0)), (std::vector<AStr>{u"Name=Lines", u"Attributes=Price|"}));
  EXPECT_EQ(TableLines(*analyser, Attributes(ChildAt(sections, 0))),
            (std::vector<AStr>{u"Type,Name,Synonym,Comment", u"Boolean,Price,,"}));
  const ValueTreeRow* commands = ChildNamed(row, u"Commands");
  ASSERT_EQ(commands->RowCount(), 1);
  // The addresses are compared because a new row called Print would pass a check of the text
  // alone.
  EXPECT_EQ(ChildAt(commands, 0), command);
  // The row is kept but its properties start afresh: ModifiesData from the first reading is gone,
  // and the empty Synonym element adds nothing.
  EXPECT_EQ(OwnPropertyLines(*analyser, command), std::vector<AStr>());
  EXPECT_EQ(ChildLines(command), std::vector<AStr>{u":Kept"});
}

// A part whose properties give no name has no row to receive them: it is skipped and named in the
// log, and the parts after it are read as usual.
TEST_F(MetadataTest, PartsWithoutANameAreSkipped) {
  // Each nameless part is followed or preceded by a named one, so the test also sees that its
  // neighbours survive. The accounting flag has a Name element with no text, which counts the same
  // as having none.
  const std::string children =
      "<ChildObjects>" + Command("<Synonym/><ModifiesData>true</ModifiesData>") + Command("<Name>Print</Name>") +
      "<TabularSection><Properties><Use>ForItem</Use></Properties></TabularSection>" + Section("Lines", {"Item"}) +
      "<AccountingFlag><Properties><Name></Name></Properties></AccountingFlag></ChildObjects>";
  ValueTreeRow* row = ReadNew(u"ChartOfAccounts", "Charts/Main.xml", ObjectFile("ChartOfAccounts", "", children));
  EXPECT_EQ(ChildLines(ChildNamed(row, u"Commands")), std::vector<AStr>{u"Command:Print"});
  EXPECT_EQ(ChildLines(ChildNamed(row, u"TabularSections")), std::vector<AStr>{u"TabularSection:Lines"});
  EXPECT_EQ(ChildLines(ChildNamed(row, u"AccountingFlags")), std::vector<AStr>());
  // The expected messages are built from the path the dump gives, because its folder is not fixed
  // in the test.
  const AStr file = dump.Path("Charts/Main.xml");
  EXPECT_EQ(Log(), (std::vector<AStr>{u"Part without a name skipped - Command, File = " + file,
                                      u"Part without a name skipped - TabularSection, File = " + file,
                                      u"Part without a name skipped - AccountingFlag, File = " + file}));
}
