// The reader of one dumped metadata file: property values by their rules, localised texts and the
// row's presentation, standard attributes per kind, a file without its start node, the files read
// after an object (layouts, rights, templates, nested subsystems), the subsystem filter, and the
// names and nesting of nested subsystems that must not lead the reader anywhere else.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "analyser/dump_paths.h"
#include "analyser/metadata_object.h"
#include "analyser/metadata_test_helpers.h"
#include "runtime/array_strings.h"
#include "runtime/value_array.h"

using namespace kovra;
using namespace kovra::testing;

namespace {

// The texts go into the XML unescaped, so a caller must pass text that is already valid there.
// With no items the result is an empty element, as in "<Content></Content>". The item tag is a
// parameter because the Content cases below need "xr:Object" items as well.
std::string Items(const std::string& tag, const std::vector<std::string>& items, const std::string& item = "xr:Item") {
  std::string xml = "<" + tag + ">";
  for (const std::string& text : items) xml += "<" + item + " xsi:type=\"xr:MDObjectRef\">" + text + "</" + item + ">";
  return xml + "</" + tag + ">";
}

// The nested subsystems are written as bare names under ChildObjects, after the Properties node;
// their own files must be written separately by the test. An empty name still gives a
// "<Subsystem></Subsystem>" node, which the file name test relies on.
std::string Subsystem(const std::string& name, const std::string& synonym, const std::vector<std::string>& content,
                      const std::vector<std::string>& nested) {
  std::string children = "<ChildObjects>";
  for (const std::string& child : nested) children += "<Subsystem>" + child + "</Subsystem>";
  children += "</ChildObjects>";
  return ObjectFile("Subsystem",
                    "<Name>" + name + "</Name>" + Localised("Synonym", synonym) + Items("Content", content), children);
}

}  // namespace

// Each case reads one small object and compares its whole property list, so a property stored by
// mistake fails the test just as a missing one does. The attribute table's line is left out by
// OwnPropertyLines.
TEST_F(MetadataTest, PropertyValuesFollowTheirRules) {
  struct Case {
    std::string kind;
    std::string properties;
    // Lines of the form "key=text" in stored order, with "|" standing for a line break inside the
    // value; an empty list means nothing may be stored.
    std::vector<AStr> stored;
  };
  // A list of references becomes one text with a line break between the items: owners Catalog.A
  // and Catalog.B are compared as "Owners=Catalog.A|Catalog.B". Cases with an empty result cover
  // values that count as not set, such as "false", "0", "Auto" and "DontUse", and properties that
  // are skipped for that kind.
  const std::vector<Case> cases = {
      {"Constant", "<Flag>true</Flag>", {u"Flag=1"}},
      {"Constant", "<Flag>1</Flag>", {u"Flag=1"}},
      {"Constant", "<Flag>false</Flag><A>0</A><B>Auto</B><C>DontUse</C><D/><E>XDTODataObject</E>", {}},
      // Number-list properties follow the same first lines: "0" stores nothing, "1" is a flag.
      {"Constant", "<CodeLength>0</CodeLength><NumberLength>1</NumberLength><LevelCount>25</LevelCount>",
       {u"NumberLength=1", u"LevelCount=25"}},
      // A translated value, and the same word in a property that is not translated.
      {"Constant", "<Representation>Normal</Representation><Comment>Normal</Comment>",
       {u"Representation=Moderate", u"Comment=Normal"}},
      {"Constant", "<Comment>два слова</Comment>", {u"Comment=два слова"}},
      // A word-text value: tokenised and its kind words translated.
      {"Constant", "<DefaultObjectForm>Catalog.Goods.Form.Item</DefaultObjectForm>",
       {u"DefaultObjectForm=Catalog.Goods.Forms.Item"}},
      // The key is the translated property name.
      {"Constant", Localised("Explanation", "Пояснение"), {u"Description=Пояснение"}},
      {"Constant", "<Explanation/><Synonym><v8:item><v8:lang>en</v8:lang><v8:content>x</v8:content></v8:item></Synonym>",
       {}},
      {"Constant", "<InputByString>x</InputByString><Format>y</Format><StandardAttributes>z</StandardAttributes>", {}},
      {"Constant", Items("Owners", {"Catalog.A", "Catalog.B"}), {u"Owners=Catalog.A|Catalog.B"}},
      {"Constant", "<Owners/><BasedOn></BasedOn>", {}},
      {"Constant", "<Location>Catalog.Form</Location>", {u"Location=Catalog.Forms"}},
      // "Use" is a reference list except for a scheduled job, where it is a plain value.
      {"ScheduledJob", "<Use>true</Use>", {u"Use=1"}},
      {"Catalog", Items("Use", {"Catalog.A"}), {u"Use=Catalog.A"}},
      {"CommonAttribute", Items("Content", {"Catalog.A"}), {}},
      {"FunctionalOption", Items("Content", {"Catalog.A.Attribute.X"}, "xr:Object"),
       {u"Content=Catalog.A.Attribute.X"}},
      {"Catalog", Items("Content", {"Catalog.A"}, "xr:Object"), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind + ": " + c.properties);
    // The kind is passed twice, for the row and for the root node of the file; they must agree, or
    // the reader does not find its start node. All cases share one path, but each gets a row in a
    // new tree, so no property carries over.
    ValueTreeRow* row = ReadNew(Utf8ToAStr(c.kind), "Objects/Object.xml", ObjectFile(c.kind, c.properties));
    EXPECT_EQ(OwnPropertyLines(*analyser, row), c.stored);
  }
  // Checked once for all cases: values and properties that are left out are dropped without a
  // message.
  EXPECT_EQ(Log(), std::vector<AStr>());
}

// Both rows read the same file, which holds two localised texts. In the first row the
// ObjectPresentation text "Товар" must end up in Presentation, not the Synonym text "Товары".
TEST_F(MetadataTest, LocalisedTextsReplaceOnlyAFilledPresentation) {
  const std::string props = Localised("Synonym", "Товары") + Localised("ObjectPresentation", "Товар");
  ValueTreeRow* named = ReadNew(u"Catalog", "Catalogs/Goods.xml", ObjectFile("Catalog", props));
  EXPECT_EQ(named->GetSByName(u"Presentation"), u"Товар");

  ValueTreeRow* bare = NewObjectRow(u"Catalog", u"Goods");
  // The zero makes the cell count as not filled. After the read it must still give an empty text,
  // although the property itself is stored.
  bare->SetL(names::Presentation, 0);
  FactoryXDTOGetFirstNode(*analyser, bare, dump.Path("Catalogs/Goods.xml"), u"Catalog");
  EXPECT_EQ(bare->GetSByName(u"Presentation"), u"");
  EXPECT_EQ(PropertyText(*analyser, bare, u"ObjectPresentation"), u"Товар");
}

// The rows depend on the properties read from the same file, so each case pairs a property set
// with the full table, row order included. Expected lines start with "," because the AttributeType
// cell of a standard attribute is empty.
TEST_F(MetadataTest, StandardAttributesPerKind) {
  struct Case {
    std::string kind;
    std::string properties;
    // The first line is the column names; a table with that line alone has no rows.
    // DocumentJournal has an extra References column and Enum has no Type column.
    std::vector<AStr> table;
  };
  // Lengths decide both presence and type: DescriptionLength 25 gives Description as String.25,
  // while CodeLength 0 gives no Code row. CodeLength 5 with CodeType Number gives Number.5, and
  // CodeSeries lands in the Comment column. The Parent type Catalog.Object takes its second part
  // from the row's name, which ReadNew sets to "Object" by default.
  const std::vector<Case> cases = {
      {"Catalog",
       "<DescriptionLength>25</DescriptionLength><CodeLength>0</CodeLength>",
       {u"AttributeType,Name,Type,Synonym,Comment", u",Ref,,,", u",Description,String.25,,",
        u",DeletionMark,Boolean,,", u",Predefined,Boolean,,", u",PredefinedDataName,String.255,,"}},
      {"Catalog",
       Items("Owners", {"Catalog.Firms"}) +
           "<Hierarchical>true</Hierarchical><CodeLength>5</CodeLength><CodeType>Number</CodeType>"
           "<CodeSeries>WithinOwnerSubordination</CodeSeries><DescriptionLength>0</DescriptionLength>",
       {u"AttributeType,Name,Type,Synonym,Comment", u",Ref,,,", u",Code,Number.5,,WithinOwnerSubordination",
        u",Owner,Catalog.Firms,,", u",Parent,Catalog.Object,,", u",IsFolder,Boolean,,", u",DeletionMark,Boolean,,"}},
      {"Catalog",
       "<CodeLength>4</CodeLength>",
       {u"AttributeType,Name,Type,Synonym,Comment", u",Ref,,,", u",Code,String.4,,", u",DeletionMark,Boolean,,",
        u",Predefined,Boolean,,", u",PredefinedDataName,String.255,,"}},
      {"Document",
       "<NumberPeriodicity>Nonperiodical</NumberPeriodicity><NumberLength>0</NumberLength>",
       {u"AttributeType,Name,Type,Synonym,Comment", u",Ref,,,", u",Posted,Boolean,,", u",DeletionMark,Boolean,,"}},
      {"Document",
       "<NumberType>Number</NumberType><NumberLength>6</NumberLength>",
       {u"AttributeType,Name,Type,Synonym,Comment", u",Ref,,,", u",NumberDoc,Number.6,,", u",Date,DateTime,,",
        u",Posted,Boolean,,", u",DeletionMark,Boolean,,"}},
      {"DocumentJournal",
       "",
       {u"AttributeType,Name,Type,References,Synonym,Comment", u",Ref,,,,", u",Date,DateTime,,,", u",NumberDoc,,,,",
        u",Type,,,,", u",Posted,Boolean,,,", u",DeletionMark,Boolean,,,"}},
      {"InformationRegister",
       "<InformationRegisterPeriodicity>Nonperiodical</InformationRegisterPeriodicity>"
       "<WriteMode>Independent</WriteMode>",
       {u"AttributeType,Name,Type,Synonym,Comment"}},
      {"InformationRegister",
       "<InformationRegisterPeriodicity>Day</InformationRegisterPeriodicity>"
       "<WriteMode>RecorderSubordinate</WriteMode>",
       {u"AttributeType,Name,Type,Synonym,Comment", u",Period,DateTime,,", u",Recorder,Document,,",
        u",LineNumber,Number.10,,", u",Active,Boolean,,"}},
      {"AccountingRegister",
       "",
       {u"AttributeType,Name,Type,Synonym,Comment", u",Period,DateTime,,", u",Recorder,Document,,",
        u",LineNumber,Number.10,,", u",Active,Boolean,,", u",Account,,,"}},
      {"Constant", "<Comment>c</Comment>", {u"AttributeType,Name,Type,Synonym,Comment"}},
      {"Enum", "", {u"AttributeType,Name,Synonym,Comment"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind + ": " + c.properties);
    ValueTreeRow* row = ReadNew(Utf8ToAStr(c.kind), "Objects/Object.xml", ObjectFile(c.kind, c.properties));
    // A missing table yields no lines at all, so it cannot pass for an empty one, which still
    // yields its header line.
    EXPECT_EQ(TableLines(*analyser, Attributes(row)), c.table);
  }
}

// The property set beforehand shows whether a failed read clears or overwrites what the row
// already had.
TEST_F(MetadataTest, AFileWithoutItsStartNodeChangesNothing) {
  ValueTreeRow* row = NewObjectRow(u"Catalog", u"Goods");
  analyser->SetPropertyText(row, u"Comment", u"kept");
  // The root node is Document while the reader is asked for Catalog; the comment "other" would
  // show up in the row if the wrong node were read.
  dump.Write("Catalogs/Goods.xml", ObjectFile("Document", "<Comment>other</Comment>"));
  FactoryXDTOGetFirstNode(*analyser, row, dump.Path("Catalogs/Goods.xml"), u"Catalog");
  EXPECT_EQ(Log(), (std::vector<AStr>{
                       u"FactoryXDTOGetFirstNode - node with type not found Catalog, file=" +
                           dump.Path("Catalogs/Goods.xml"),
                       u"The xml file may not have been completely downloaded."}));
  EXPECT_EQ(PropertyLines(*analyser, row), std::vector<AStr>{u"Comment=kept"});

  // A file that is not there: the reader's own line first, then the same two.
  const int64_t mark = LogCount();
  // The same row is used again, so "kept" must survive a second kind of failure.
  FactoryXDTOGetFirstNode(*analyser, row, dump.Path("Catalogs/Missing.xml"), u"Catalog");
  const std::vector<AStr> lines = LogSince(mark);
  // An assertion that ends the test, because the lines are indexed below.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_TRUE(lines[0].starts_with(u"Error in XMLReader::OpenFile")) << AStrToUtf8(lines[0]);
  EXPECT_EQ(lines[2], u"The xml file may not have been completely downloaded.");
  EXPECT_EQ(PropertyLines(*analyser, row), std::vector<AStr>{u"Comment=kept"});
}

// The unknown node stands before Properties, so a walk that stopped at it would lose both
// properties. WindowOpeningMode lies outside Properties, yet it is stored as a property and its
// value is translated from Normal to Moderate.
TEST_F(MetadataTest, UnknownRootChildrenAreLoggedAndTheWalkGoesOn) {
  // Built by hand because ObjectFile puts Properties first and leaves no place for a node before
  // it.
  const std::string xml = ObjectFileHead() +
                          "<Catalog><Pictures/><Properties><Comment>c</Comment></Properties>"
                          "<WindowOpeningMode>Normal</WindowOpeningMode></Catalog></MetaDataObject>";
  ValueTreeRow* row = ReadNew(u"Catalog", "Catalogs/Goods.xml", xml);
  EXPECT_EQ(Log(), std::vector<AStr>{u"Node not recognized - Pictures, File = " + dump.Path("Catalogs/Goods.xml")});
  EXPECT_EQ(OwnPropertyLines(*analyser, row), (std::vector<AStr>{u"Comment=c", u"WindowOpeningMode=Moderate"}));
}

// Every file read after an object lies in the folder named after the object's file; a folder
// higher up whose name holds ".xml" must not change where they are looked for.
TEST_F(MetadataTest, FilesBesideAnObjectAreFoundUnderAFolderNamedLikeAFile) {
  // Without this switch the text and binary templates below would give no content.
  analyser->ReadTemplates = 1;
  // Two folders in this path hold ".xml". Cutting at the first one would turn
  // "dump.xml/Catalogs/Goods.xml/Forms/Item.xml" into "dump"; just the ending of the last element
  // may be removed, giving the folder ".../Forms/Item".
  const std::string base = "dump.xml/Catalogs/Goods.xml/";
  dump.Write(base + "Forms/Item.xml", ObjectFile("Form", "<Name>Item</Name>"));
  dump.Write(base + "Forms/Item/Ext/Form.xml",
             "<Form xmlns:v8=\"v8\">" + Localised("Title", "Заголовок") + "</Form>");
  dump.Write(base + "Templates/Text.xml", ObjectFile("Template", "<TemplateType>TextDocument</TemplateType>"));
  dump.Write(base + "Templates/Text/Ext/Template.txt", "Текст макета\r\n");
  dump.Write(base + "Templates/Bin.xml", ObjectFile("Template", "<TemplateType>BinaryData</TemplateType>"));
  // Ten bytes, which the Length property must report as "10".
  dump.Write(base + "Templates/Bin/Ext/Template.bin", std::string(10, '\0'));
  dump.Write("dump.xml/Roles/Clerk.xml", ObjectFile("Role", "<Name>Clerk</Name>"));
  dump.Write("dump.xml/Roles/Clerk/Ext/Rights.xml",
             "<Rights><setForNewObjects>true</setForNewObjects></Rights>");
  dump.Write("dump.xml/Subsystems/Sales.xml", Subsystem("Sales", "Продажи", {}, {"Retail"}));
  dump.Write("dump.xml/Subsystems/Sales/Subsystems/Retail.xml", Subsystem("Retail", "Розница", {}, {}));

  // The row is named X whatever the file is called, so the files beside the object can be found
  // from the path of its file but not from the row's name.
  auto read = [&](AStrView kind, const std::string& file) {
    ValueTreeRow* row = NewObjectRow(kind, u"X");
    FactoryXDTOGetFirstNode(*analyser, row, dump.Path(file), kind);
    return row;
  };
  EXPECT_EQ(PropertyText(*analyser, read(u"Form", base + "Forms/Item.xml"), u"Title"), u"Заголовок");
  EXPECT_EQ(RowWords(*analyser, read(u"Template", base + "Templates/Text.xml")), u"Текст макета");
  EXPECT_EQ(PropertyText(*analyser, read(u"Template", base + "Templates/Bin.xml"), u"Length"), u"10");
  EXPECT_EQ(PropertyText(*analyser, read(u"Role", "dump.xml/Roles/Clerk.xml"), u"setForNewObjects"), u"1");
  // Nested subsystems are not direct children of their parent: they hang under a row named
  // Subsystems in between.
  const ValueTreeRow* group = ChildNamed(read(u"Subsystem", "dump.xml/Subsystems/Sales.xml"), u"Subsystems");
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(PropertyText(*analyser, ChildNamed(group, u"Retail"), u"Synonym"), u"Розница");
  // Any file looked for in a wrong place and reported would leave a line here.
  EXPECT_EQ(Log(), std::vector<AStr>());
}

TEST_F(MetadataTest, TemplateContentByItsType) {
  analyser->ReadTemplates = 1;
  // A binary template whose file is gone loses the length it had.
  ValueTreeRow* binary = NewObjectRow(u"Template", u"Bin");
  // A made-up earlier length; no Ext/Template.bin is written, so the read must empty it rather
  // than keep 99.
  binary->SetPropertyNumber(u"Length", 99);
  dump.Write("Templates/Bin.xml", ObjectFile("Template", "<TemplateType>BinaryData</TemplateType>"));
  FactoryXDTOGetFirstNode(*analyser, binary, dump.Path("Templates/Bin.xml"), u"Template");
  EXPECT_EQ(PropertyText(*analyser, binary, u"Length"), u"");

  // A type not read is named in the log.
  ReadNew(u"Template", "Templates/Html.xml", ObjectFile("Template", "<TemplateType>HTMLDocument</TemplateType>"));
  // The log is compared from the start of the test, so this also shows that the missing binary
  // file above added no line.
  EXPECT_EQ(Log(), std::vector<AStr>{u"Layout type not processed - HTMLDocument, File = " +
                                     dump.Path("Templates/Html.xml")});

  // With the switch off, no template content is read.
  analyser->ReadTemplates = 0;
  // The content file does exist, so the empty result below comes from the switch and not from a
  // missing file.
  dump.Write("Templates/Text/Ext/Template.txt", "слова\r\n");
  ValueTreeRow* text =
      ReadNew(u"Template", "Templates/Text.xml", ObjectFile("Template", "<TemplateType>TextDocument</TemplateType>"));
  EXPECT_EQ(RowWords(*analyser, text), u"");
}

// The rows are built by hand, without files, because the filter check works on the tree alone. All
// cases share these three rows and differ just in the filter lines.
TEST_F(MetadataTest, SubsystemFilterPaths) {
  ValueTreeRow* sales = NewObjectRow(u"Subsystem", u"Sales");
  ValueTreeRow* group = sales->AddRow(-1);
  // This row has a name but no type, and it does not count in the path: Retail's path is
  // "sales.retail", without "subsystems".
  group->SetS(names::Name, u"Subsystems");
  ValueTreeRow* retail = group->AddRow(-1);
  retail->SetS(names::Name, u"Retail");
  retail->SetS(names::Type, u"Subsystem");
  ValueTreeRow* stock = NewObjectRow(u"Subsystem", u"Stock");

  struct Case {
    std::vector<AStr> filter;
    // True means the filter leaves that subsystem out.
    bool salesOutside, retailOutside, stockOutside;
  };
  // A subsystem is inside when its path, in lower case, begins with one of the lines. So "sales.r"
  // takes in "sales.retail" but not its parent "sales", and "st" takes in "stock". An empty line
  // matches nothing, although every text begins with it.
  const std::vector<Case> cases = {
      {{}, true, true, true},
      {{u"sales"}, false, false, true},
      {{u"sales.retail"}, true, false, true},
      {{u"retail"}, true, true, true},  // a nested subsystem's path starts with its parent's
      {{u"st", u"sales.r"}, true, false, false},
      {{u""}, true, true, true},
  };
  for (const Case& c : cases) {
    analyser->SubsystemFilterPaths->lines = c.filter;
    // The first line may be read just when there is one; the case without lines needs a label of
    // its own.
    SCOPED_TRACE(c.filter.empty() ? "no lines" : AStrToUtf8(c.filter[0]));
    EXPECT_EQ(IsSubsystemOutsideFilter(*analyser, sales), c.salesOutside);
    EXPECT_EQ(IsSubsystemOutsideFilter(*analyser, retail), c.retailOutside);
    EXPECT_EQ(IsSubsystemOutsideFilter(*analyser, stock), c.stockOutside);
  }
}

// Reads subsystems with the filter lines set, first with the switch off and then on, and follows
// two results: the Content property of the row and the word list gathered in the analyser.
TEST_F(MetadataTest, SubsystemContentUnderTheFilter) {
  // The lines alone have no effect; SubsystemFilterOn, set further down, brings them into use.
  analyser->SubsystemFilterPaths->lines = {u"sales"};
  dump.Write("Subsystems/Sales.xml", Subsystem("Sales", "Продажи", {"Catalog.Goods", "Document.Sale"}, {}));
  dump.Write("Subsystems/Stock.xml", Subsystem("Stock", "Склад", {"Catalog.Goods"}, {}));
  auto read = [&](AStrView name) {
    ValueTreeRow* row = NewObjectRow(u"Subsystem", name);
    FactoryXDTOGetFirstNode(*analyser, row, dump.Path("Subsystems/" + AStrToUtf8(name) + ".xml"), u"Subsystem");
    return row;
  };
  auto filterWords = [&] { return WordsText(*analyser, analyser->AVFilterByMetadataSubsystems); };

  // Filter off: the content is only stored.
  EXPECT_EQ(PropertyText(*analyser, read(u"Stock"), u"Content"), u"Catalog.Goods");
  // Stock is outside the filter lines, yet its Content was stored; nothing is gathered while the
  // switch is off.
  EXPECT_EQ(filterWords(), u"");

  analyser->SubsystemFilterOn = 1;
  EXPECT_EQ(PropertyText(*analyser, read(u"Sales"), u"Content"), u"Catalog.Goods|Document.Sale");
  // The gathered words come one to a line, each ended by a line break, in the order of the file.
  EXPECT_EQ(filterWords(), u"Catalog.Goods\r\nDocument.Sale\r\n");
  // An outside subsystem is still read: its Synonym is stored, but its Content is neither stored
  // nor added to the gathered words.
  const ValueTreeRow* outside = read(u"Stock");
  EXPECT_EQ(PropertyText(*analyser, outside, u"Content"), u"");
  EXPECT_EQ(PropertyText(*analyser, outside, u"Synonym"), u"Склад");
  EXPECT_EQ(filterWords(), u"Catalog.Goods\r\nDocument.Sale\r\n");
}

// A nested subsystem's name goes into a path: only a plain file name is read. The part row stays.
TEST_F(MetadataTest, NestedSubsystemNamesThatAreNotFileNamesAreNotRead) {
  // This and the next two files lie exactly where a joined path would lead, so reading one would
  // leave a foreign Synonym behind. "../Evil" from Subsystems/Sales/Subsystems ends here, one
  // folder up.
  dump.Write("Subsystems/Sales/Evil.xml", Subsystem("Evil", "Чужой", {}, {}));
  dump.Write("Subsystems/Sales/Subsystems/a/b.xml", Subsystem("b", "Чужой", {}, {}));
  // The name "." with ".xml" added gives "..xml".
  dump.Write("Subsystems/Sales/Subsystems/..xml", Subsystem("dots", "Чужой", {}, {}));
  const std::vector<std::string> names = {"../Evil", "a/b", "a\\b", ".", "..", ""};
  dump.Write("Subsystems/Sales.xml", Subsystem("Sales", "Продажи", {}, names));
  ValueTreeRow* sales = NewObjectRow(u"Subsystem", u"Sales");
  FactoryXDTOGetFirstNode(*analyser, sales, dump.Path("Subsystems/Sales.xml"), u"Subsystem");

  const ValueTreeRow* group = ChildNamed(sales, u"Subsystems");
  ASSERT_NE(group, nullptr);
  std::vector<AStr> expectedRows;
  std::vector<AStr> expectedLog;
  for (const std::string& name : names) {
    // Every name keeps its row, the empty one included, and the order is that of the parent file.
    expectedRows.push_back(u"Subsystem:" + Utf8ToAStr(name));
    expectedLog.push_back(u"Nested subsystem name is not a file name, not read - " + Utf8ToAStr(name) +
                          u", File = " + dump.Path("Subsystems/Sales.xml"));
  }
  EXPECT_EQ(ChildLines(group), expectedRows);
  for (int64_t i = 0; i < group->RowCount(); ++i) {
    // A row whose file had been read would hold at least its Synonym.
    EXPECT_EQ(OwnPropertyLines(*analyser, ChildAt(group, i)), std::vector<AStr>()) << i;
  }
  EXPECT_EQ(Log(), expectedLog);
}

TEST(DumpPaths, PlainNamesAndPathsBesideAnObjectFile) {
  // Names are refused when empty, when exactly "." or "..", or when they hold a slash, a backslash
  // or a zero character; "..x" is plain although it begins with dots. The last name is built with
  // its length, 3, because a plain literal would end at the zero character.
  const struct {
    AStr name;
    bool plain;
  } names[] = {{u"Retail", true},  {u"Продажи.2", true}, {u"..x", true}, {u"", false},    {u".", false},
               {u"..", false},     {u"a/b", false},      {u"a\\b", false}, {u"/", false},   {AStr(u"a\0b", 3), false}};
  for (const auto& c : names) EXPECT_EQ(IsPlainPathElement(c.name), c.plain) << AStrToUtf8(c.name);

  // One trailing ".xml" is removed and the parts are joined on: "/d/A.xml.xml" gives the folder
  // "/d/A.xml", and the ".xml" in "/d.xml" stays. A path without that ending, or with no name
  // before it, gives an empty text.
  EXPECT_EQ(PathBesideObjectFile(u"/d.xml/Roles/A.xml", {u"Ext", u"Rights.xml"}), u"/d.xml/Roles/A/Ext/Rights.xml");
  EXPECT_EQ(PathBesideObjectFile(u"/d/A.xml.xml", {u"Ext"}), u"/d/A.xml/Ext");
  EXPECT_EQ(PathBesideObjectFile(u"/d/A.txt", {u"Ext"}), u"");
  EXPECT_EQ(PathBesideObjectFile(u".xml", {u"Ext"}), u"");
}

TEST_F(MetadataTest, NestedSubsystemsStopAtSixtyFourLevels) {
  // S0 holds S1, which holds S2, ... 70 levels, each in the folder of the one above.
  std::string folder = "Subsystems/";
  // The number of levels must stay above kMaxSubsystemNesting, or the limit is not reached and the
  // test proves nothing.
  for (int level = 0; level < 70; ++level) {
    const std::string name = "S" + std::to_string(level);
    dump.Write(folder + name + ".xml", Subsystem(name, "Уровень", {}, {"S" + std::to_string(level + 1)}));
    // Extended after the write, so S0 lies in "Subsystems/" and S1 in "Subsystems/S0/Subsystems/".
    folder += name + "/Subsystems/";
  }
  ValueTreeRow* top = NewObjectRow(u"Subsystem", u"S0");
  FactoryXDTOGetFirstNode(*analyser, top, dump.Path("Subsystems/S0.xml"), u"Subsystem");

  // Counts the levels below S0 whose file was read. S0 itself is not counted, so a result of 64
  // means S1 to S64.
  int read = 0;
  const ValueTreeRow* row = top;
  while (const ValueTreeRow* group = ChildNamed(row, u"Subsystems")) {
    if (group->RowCount() == 0) break;
    row = ChildAt(group, 0);
    // A row without a Synonym was made from its parent's list of names but not read from a file,
    // so the count ends there.
    if (PropertyText(*analyser, row, u"Synonym").empty()) break;
    ++read;
  }
  EXPECT_EQ(read, kMaxSubsystemNesting);
  const std::vector<AStr> log = Log();
  // Exactly one line: the limit is reported once, at the place where the reading stops.
  ASSERT_EQ(log.size(), 1u);
  EXPECT_TRUE(log[0].starts_with(u"Nested subsystems deeper than 64 levels are not read - ")) << AStrToUtf8(log[0]);
}

// The link makes Subsystems/Sales/Subsystems the same folder as Subsystems, so the nested
// Sales.xml is the very file being read. Comparing path texts would not show this, as each round
// makes a longer path.
TEST_F(MetadataTest, ASubsystemsFolderLinkedToAnAncestorDoesNotRecurse) {
  dump.Write("Subsystems/Sales.xml", Subsystem("Sales", "Продажи", {}, {"Sales"}));
  // The folder must exist before the link can be made inside it.
  dump.MakeFolder("Subsystems/Sales");
  // The first argument is the target and the second the link. This form throws when the link
  // cannot be made, which fails the test.
  std::filesystem::create_directory_symlink(dump.Native("Subsystems"), dump.Native("Subsystems/Sales/Subsystems"));
  ValueTreeRow* sales = NewObjectRow(u"Subsystem", u"Sales");
  FactoryXDTOGetFirstNode(*analyser, sales, dump.Path("Subsystems/Sales.xml"), u"Subsystem");
  const ValueTreeRow* group = ChildNamed(sales, u"Subsystems");
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(group->RowCount(), 1);
  // The nested row stays in the tree but gets no rows of its own, so the file was not walked a
  // second time.
  EXPECT_EQ(ChildAt(group, 0)->RowCount(), 0);
  // The message gives the path through the link, not the one it resolves to.
  EXPECT_EQ(Log(), std::vector<AStr>{u"Nested subsystem file is already being read, not read again - " +
                                     dump.Path("Subsystems/Sales/Subsystems/Sales.xml")});
}
