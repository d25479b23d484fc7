// The hand-written dump under tests/fixtures/dump read file by file as the dump loader reads it:
// the configuration into the configuration row, each object file into its object row, forms and
// templates into their rows below the object. Every key, attribute table, child row, element
// table and template text is compared with the tables below, and nothing may reach the message log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analyser/metadata_object.h"
#include "analyser/metadata_test_helpers.h"
#include "analyser/name_translation.h"
#include "runtime/paths.h"

using namespace kovra;
using namespace kovra::testing;

namespace {

// The fixture folder comes in as the compile-time string KOVRA_FIXTURES. Wrapping it in
// std::string lets + join the pieces, and the joined path is turned into the runtime's own string
// type, which the reader takes.
AStr DumpPath(const std::string& relative) { return Utf8ToAStr(std::string(KOVRA_FIXTURES) + "/dump/" + relative); }

// What one file leaves in its row.
struct Expected {
  // A property that holds a table shows up as "<table of N rows>", where N leaves out the header.
  // Its contents have to be compared separately through TableLines.
  std::vector<AStr> properties;  // PropertyLines
  // The first line is the header, so a table of 0 rows still gives one line. An empty list
  // therefore means that the row has no table at all, which is a different result from a list with
  // just the header.
  std::vector<AStr> attributes;  // TableLines of TablePropertiesAttributes (empty: none expected)
  // Written as "Type:Name". Group rows such as ":TabularSections" have a blank type, so their line
  // begins with the colon.
  std::vector<AStr> children;    // ChildLines
};

// The three checks are EXPECT, not ASSERT, so one run shows the differences in properties,
// attributes and children together. The trace adds the given label to each failure, because the
// failing line is the same for all callers.
void ExpectRow(ClassRMT& analyser, const ValueTreeRow* row, const Expected& expected, const char* what) {
  SCOPED_TRACE(what);
  EXPECT_EQ(PropertyLines(analyser, row), expected.properties);
  EXPECT_EQ(TableLines(analyser, PropertyTable(row, u"TablePropertiesAttributes")), expected.attributes);
  EXPECT_EQ(ChildLines(row), expected.children);
}

class DumpFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    analyser = FreshAnalyser();
    analyser->ReadTemplates = 1;
    analyser->ReadFormModules = 1;
    // Taken last, so that whatever the creation of the analyser may log does not count against the
    // test.
    logMark = LogCount();
  }
  // Runs after each test of the fixture, which makes a silent log part of what all of them check.
  // The trees are freed here, while the analyser that FreeObjectTree needs is still alive.
  void TearDown() override {
    EXPECT_EQ(LogSince(logMark), std::vector<AStr>()) << "nothing unplanned is logged";
    for (ValueTreeRow* tree : trees) FreeObjectTree(*analyser, tree);
  }

  // An object row of a class tree, read from its file as the loader reads it.
  ValueTreeRow* ReadObject(AStrView kind, AStrView name, const std::string& file) {
    ValueTreeRow* tree = NewObjectTree();
    // The tree is recorded before anything is read into it, so TearDown frees it even when a later
    // assertion ends the test early. Each call makes its own tree: two objects read in one test do
    // not share one.
    trees.push_back(tree);
    ValueTreeRow* row = analyser->FindOrAddObjectRow(tree, kind, name, false);
    FactoryXDTOGetFirstNode(*analyser, row, DumpPath(file), kind);
    return row;
  }
  // A form or template row below the object row, read from its file.
  ValueTreeRow* ReadPart(ValueTreeRow* object, AStrView collection, AStrView kind, AStrView name,
                         const std::string& file) {
    // The holder is the group row below the object, such as Forms or Templates. It is looked up by
    // word id and added when absent, so the three templates read for Goods in one test all land
    // under the same holder.
    ValueTreeRow* holder = FindOrAddChildById(*analyser, object, analyser->GetWordId(collection));
    ValueTreeRow* row = holder->AddRow(-1);
    row->SetS(names::Name, name);
    // The row carries its name both as text and as a word id, and the two have to agree. They are
    // set together with the type before the file is read, so the reader is handed a row that is
    // already identified.
    row->SetL(names::IdName, analyser->GetWordId(name, true));
    row->SetS(names::Type, kind);
    FactoryXDTOGetFirstNode(*analyser, row, DumpPath(file), kind);
    return row;
  }

  std::unique_ptr<ClassRMT> analyser;
  // Raw pointers that the fixture owns. The vector's own destructor would not release the trees,
  // so TearDown walks the list.
  std::vector<ValueTreeRow*> trees;
  int64_t logMark = 0;
};

}  // namespace

// The configuration is read straight into the row that the analyser already holds, so there is no
// object tree to record or free. Its attribute table exists but has no rows, hence the expected
// list of just the header.
TEST_F(DumpFixture, ConfigurationReadsItsPropertiesOnly) {
  FactoryXDTOGetFirstNode(*analyser, analyser->ConfigurationRow, DumpPath("Configuration.xml"), u"Configuration");
  ExpectRow(*analyser, analyser->ConfigurationRow,
            {{u"Name=Shop", u"Synonym=Магазин", u"ConfigurationExtensionCompatibilityMode=Version8_3_14",
              u"DefaultRunMode=ManagedApplication", u"UsePurposes=PlatformApplication", u"ScriptVariant=Russian",
              u"DefaultRoles=Role.Manager", u"Version=1.0.0.1", u"DefaultLanguage=Language.Russian",
              u"DataLockControlMode=Managed", u"ObjectAutonumerationMode=NotAutoFree",
              u"InterfaceCompatibilityMode=Taxi", u"CompatibilityMode=Version8_3_14",
              u"TablePropertiesAttributes=<table of 0 rows>"},
             {u"AttributeType,Name,Type,Synonym,Comment"},
             {}},
            "Configuration.xml");
  // The synonym of the configuration stays in its property and does not reach the Presentation
  // cell, unlike the Goods row in the next test.
  EXPECT_EQ(analyser->ConfigurationRow->GetSByName(u"Presentation"), u"");
}

TEST_F(DumpFixture, CatalogsWithOwnersAttributesSectionsAndCommands) {
  // Suppliers is the small case. Its table has five standard rows, recognisable by the blank
  // AttributeType, and one declared attribute: 5 + 1 = 6. No CodeLength is among the properties
  // and no Code row is in the table.
  ValueTreeRow* suppliers = ReadObject(u"Catalog", u"Suppliers", "Catalogs/Suppliers.xml");
  ExpectRow(*analyser, suppliers,
            {{u"Name=Suppliers", u"Synonym=Поставщики", u"DescriptionLength=50", u"CodeType=String",
              u"DefaultPresentation=AsDescription", u"Attributes=TaxNumber|",
              u"TablePropertiesAttributes=<table of 6 rows>"},
             {u"AttributeType,Name,Type,Synonym,Comment,Indexing", u",Ref,,,,", u",Description,String.50,,,",
              u",DeletionMark,Boolean,,,", u",Predefined,Boolean,,,", u",PredefinedDataName,String.255,,,",
              u"Attribute,TaxNumber,String.12,ИНН,,Index"},
             {}},
            "Suppliers.xml");

  // Goods shows how properties shape the standard rows: CodeLength=9 with CodeType=String gives
  // Code the type String.9, CodeSeries lands in that row's Comment, DescriptionLength=100 gives
  // String.100, and Owners gives the type of Owner. Seven standard rows and four attributes make
  // 11. The columns after Comment vary between objects: Suppliers has one, Goods has four, and a
  // row without a value leaves its cell blank.
  ValueTreeRow* goods = ReadObject(u"Catalog", u"Goods", "Catalogs/Goods.xml");
  ExpectRow(*analyser, goods,
            {{u"Name=Goods", u"Synonym=Товары", u"Hierarchical=1", u"HierarchyType=HierarchyFoldersAndItems",
              u"LevelCount=2", u"FoldersOnTop=1", u"UseStandardCommands=1", u"Owners=Catalog.Suppliers",
              u"SubordinationUse=ToItems", u"CodeLength=9", u"DescriptionLength=100", u"CodeType=String",
              u"CodeAllowedLength=Variable", u"CodeSeries=WholeCatalog", u"CheckUnique=1", u"Autonumbering=1",
              u"DefaultPresentation=AsDescription", u"EditType=InDialog", u"ChoiceMode=BothWays",
              u"SearchStringModeOnInputByString=Begin", u"DefaultObjectForm=Catalog.Goods.Forms.ItemForm",
              u"DataLockControlMode=Managed", u"FullTextSearch=Use", u"Description=Справочник товаров",
              u"ObjectPresentation=Товар", u"Attributes=Article|Price|Unit|Weighed|",
              u"TablePropertiesAttributes=<table of 11 rows>"},
             {u"AttributeType,Name,Type,Synonym,Comment,Indexing,FullTextSearch,Use,FillChecking",
              u",Ref,,,,,,,", u",Code,String.9,,WholeCatalog,,,,", u",Description,String.100,,,,,,",
              u",Owner,Catalog.Suppliers,,,,,,", u",Parent,Catalog.Goods,,,,,,", u",IsFolder,Boolean,,,,,,",
              u",DeletionMark,Boolean,,,,,,", u"Attribute,Article,String.25,Артикул,,Index,Use,ForItem,",
              u"Attribute,Price,Decimal.15.2,Цена продажи,в рублях,,,ForItem,ShowError",
              u"Attribute,Unit,Enum.Units,,,,,ForItem,", u"Attribute,Weighed,Boolean,,,,,ForFolderAndItem,"},
             {u":TabularSections", u":Commands"}},
            "Goods.xml");
  // The last localised text replaces the presentation the loader gave the row.
  EXPECT_EQ(goods->GetSByName(u"Presentation"), u"Товар");

  const ValueTreeRow* sections = ChildNamed(goods, u"TabularSections");
  // An ASSERT, because the following lines use the pointer and a missing group must end the test
  // instead of crashing it.
  ASSERT_NE(sections, nullptr);
  EXPECT_EQ(ChildLines(sections), std::vector<AStr>{u"TabularSection:Barcodes"});
  // The table of a tabular section has another layout than that of an object: Type comes first and
  // there is no AttributeType. Barcodes has a LineNumber row of type Number.10 before its own
  // column, which makes two rows, and LineNumber is listed in Attributes as well.
  ExpectRow(*analyser, ChildAt(sections, 0),
            {{u"Name=Barcodes", u"Synonym=Штрихкоды", u"FillChecking=DontCheck", u"Use=ForItem",
              u"Attributes=LineNumber|Barcode|", u"TablePropertiesAttributes=<table of 2 rows>"},
             {u"Type,Name,Synonym,Comment", u"Number.10,LineNumber,,", u"String.20,Barcode,Штрихкод,"},
             {}},
            "Barcodes");

  const ValueTreeRow* commands = ChildNamed(goods, u"Commands");
  ASSERT_NE(commands, nullptr);
  // A group row is presented under its own name, as it has no localised text to replace it.
  EXPECT_EQ(commands->GetSByName(u"Presentation"), u"Commands");
  EXPECT_EQ(ChildLines(commands), std::vector<AStr>{u"Command:PrintLabel"});
  // A command gets neither a Name property nor an attribute table, so the second list is empty and
  // does not hold a header. Its name is still in the row itself, as the child line above shows.
  ExpectRow(*analyser, ChildAt(commands, 0),
            {{u"Synonym=Печать этикетки", u"Group=FormCommandBarImportant", u"CommandParameterType=Catalog.Goods",
              u"ParameterUsageMode=Multiple"},
             {},
             {}},
            "PrintLabel");
}

TEST_F(DumpFixture, FormDescriptionThenItsLayout) {
  ValueTreeRow* goods = ReadObject(u"Catalog", u"Goods", "Catalogs/Goods.xml");
  // One call fills the row from both the description and the layout: Name, Synonym and FormType
  // stand beside Title, Elements and the handlers. The event list mixes handlers of the form, of
  // its elements and of its command, five in all.
  ValueTreeRow* form = ReadPart(goods, u"Forms", u"Form", u"ItemForm", "Catalogs/Goods/Forms/ItemForm.xml");
  // The layout's empty attribute table removes the description's one (a table without rows
  // replaces nothing).
  ExpectRow(*analyser, form,
            {{u"Name=ItemForm", u"Synonym=Форма товара", u"FormType=Managed", u"UsePurposes=PlatformApplication",
              u"Title=Товар", u"Width=60", u"WindowOpeningMode=LockOwnerWindow", u"Customizable=1",
              u"Elements=Description|Article|PriceGroup|Price|UnitLabel|Barcodes|BarcodesBarcode|PrintLabelButton|",
              u"ТаблицаФормы=<table of 8 rows>", u"Attributes=Object|Prices|", u"Commands=PrintLabel|Refresh|Help|",
              u"Parameters=FillingText|",
              u"FormEnents=OnCreateAtServer|BeforeWrite|DescriptionOnChange|BarcodesSelection|PrintLabelCommand|"},
             {},
             {}},
            "ItemForm");
  // Nine lines: the header and one row for each of the eight names in Elements, in the same order.
  // Level is -1 for Price and UnitLabel, which follow PriceGroup, and for BarcodesBarcode, which
  // follows Barcodes; it is blank elsewhere. The outer parentheses are needed because the macro
  // would otherwise split the braced list at its commas.
  EXPECT_EQ(TableLines(*analyser, PropertyTable(form, u"ТаблицаФормы")),
            (std::vector<AStr>{u"Level,Type,Name,Title,DataPath,Visible,Accessibility,ReadOnly",
                               u",,Description,,Object.Description,,,", u",,Article,,Object.Article,,,",
                               u",,PriceGroup,,,,,", u"-1,,Price,,Object.Price,,,", u"-1,,UnitLabel,,Object.Unit,,,",
                               u",,Barcodes,,Object.Barcodes,,,", u"-1,,BarcodesBarcode,,Object.Barcodes.Barcode,,,",
                               u",,PrintLabelButton,,,,,"}));
}

TEST_F(DumpFixture, TextSpreadsheetAndBinaryTemplates) {
  ValueTreeRow* goods = ReadObject(u"Catalog", u"Goods", "Catalogs/Goods.xml");
  // Reading the object has already run by now, so the difference taken below belongs to the
  // template alone.
  const int64_t linesBefore = analyser->LinesRead;

  ValueTreeRow* label = ReadPart(goods, u"Templates", u"Template", u"Label", "Catalogs/Goods/Templates/Label.xml");
  ExpectRow(*analyser, label,
            {{u"Name=Label", u"Synonym=Этикетка", u"TemplateType=TextDocument",
              u"TablePropertiesAttributes=<table of 0 rows>"},
             {u"AttributeType,Name,Type,Synonym,Comment"},
             {}},
            "Label");
  // The words of a text template are its lines joined by CR LF, with no break after the last one.
  EXPECT_EQ(RowWords(*analyser, label), u"Этикетка товара [Наименование]\r\nЦена: [Цена]");
  // The two lines of the text above are added to the running total of lines read.
  EXPECT_EQ(analyser->LinesRead, linesBefore + 2);

  ValueTreeRow* prices =
      ReadPart(goods, u"Templates", u"Template", u"PriceList", "Catalogs/Goods/Templates/PriceList.xml");
  EXPECT_EQ(PropertyText(*analyser, prices, u"TemplateType"), u"SpreadsheetDocument");
  // The text begins with the numbers 3 and 3 and the column names C1 to C3. Nine values follow, as
  // many as a table of 3 by 3 has cells, and blank ones keep their place: one after the first
  // value and five before the last. The mark <LF> inside the last value keeps it on one line, so
  // that CR LF can serve as the separator.
  EXPECT_EQ(RowWords(*analyser, prices),
            u"3\r\n3\r\nC1\r\nC2\r\nC3\r\nПрайс-лист\r\n\r\nТовар\r\n\r\n\r\n\r\n\r\n\r\nЦена<LF>за единицу");

  ValueTreeRow* logo = ReadPart(goods, u"Templates", u"Template", u"Logo", "Catalogs/Goods/Templates/Logo.xml");
  // A binary template leaves a Length property in place of text, which is why its words are
  // expected to be empty.
  ExpectRow(*analyser, logo,
            {{u"Name=Logo", u"Synonym=Логотип", u"TemplateType=BinaryData",
              u"TablePropertiesAttributes=<table of 0 rows>", u"Length=14"},
             {u"AttributeType,Name,Type,Synonym,Comment"},
             {}},
            "Logo");
  EXPECT_EQ(RowWords(*analyser, logo), u"");
}

TEST_F(DumpFixture, DocumentRegisterAndEnum) {
  // Five standard rows and two attributes make the table of 7. NumberType=String with
  // NumberLength=11 gives NumberDoc the type String.11, and NumberPeriodicity=Year goes into its
  // Comment, much as CodeSeries does for the code of a catalog.
  ValueTreeRow* sale = ReadObject(u"Document", u"Sale", "Documents/Sale.xml");
  ExpectRow(*analyser, sale,
            {{u"Name=Sale", u"Synonym=Продажа", u"UseStandardCommands=1", u"NumberType=String", u"NumberLength=11",
              u"NumberAllowedLength=Variable", u"NumberPeriodicity=Year", u"CheckUnique=1", u"Autonumbering=1",
              u"Posting=Allow", u"RealTimePosting=Deny", u"RegisterRecordsDeletion=AutoDelete",
              u"ActionsWritingOnPost=WriteSelected", u"SequenceFilling=AutoFill",
              u"RegisterRecords=AccumulationRegister.Stock", u"PostInPrivilegedMode=1", u"UnpostInPrivilegedMode=1",
              u"DataLockControlMode=Managed", u"Attributes=Customer|Amount|",
              u"TablePropertiesAttributes=<table of 7 rows>"},
             {u"AttributeType,Name,Type,Synonym,Comment", u",Ref,,,", u",NumberDoc,String.11,,Year",
              u",Date,DateTime,,", u",Posted,Boolean,,", u",DeletionMark,Boolean,,",
              u"Attribute,Customer,Catalog.Suppliers,Покупатель,", u"Attribute,Amount,Decimal.15.3,Сумма,"},
             {u":TabularSections"}},
            "Sale.xml");
  const ValueTreeRow* sections = ChildNamed(sale, u"TabularSections");
  ASSERT_NE(sections, nullptr);
  // This section shares its name with the catalog Goods but is a row of its own below the
  // document. Unlike Barcodes it has no LineNumber row, so its two rows are its two declared
  // columns.
  ExpectRow(*analyser, ChildAt(sections, 0),
            {{u"Name=Goods", u"Synonym=Товары", u"Attributes=Item|Quantity|",
              u"TablePropertiesAttributes=<table of 2 rows>"},
             {u"Type,Name,Synonym,Comment", u"Catalog.Goods,Item,Товар,", u"Decimal.15.3,Quantity,Количество,"},
             {}},
            "Sale.Goods");

  // The declared fields are split over three name lists, Dimensions, Resources and Attributes,
  // while the table keeps them together and tells them apart by AttributeType. Five standard rows,
  // two dimensions, one resource and one attribute make 9. RecordType is expected with a blank
  // type.
  ValueTreeRow* stock = ReadObject(u"AccumulationRegister", u"Stock", "AccumulationRegisters/Stock.xml");
  ExpectRow(*analyser, stock,
            {{u"Name=Stock", u"Synonym=Остатки товаров", u"UseStandardCommands=1", u"RegisterType=Balance",
              u"EnableTotalsSplitting=1", u"DataLockControlMode=Managed", u"FullTextSearch=Use",
              u"Dimensions=Warehouse|Item|", u"Resources=Quantity|", u"Attributes=Note|",
              u"TablePropertiesAttributes=<table of 9 rows>"},
             {u"AttributeType,Name,Type,Synonym,Comment", u",Period,DateTime,,", u",Recorder,Document,,",
              u",LineNumber,Number.10,,", u",Active,Boolean,,", u",RecordType,,,",
              u"Dimension,Warehouse,String.50,Склад,", u"Dimension,Item,Catalog.Goods,Товар,",
              u"Resource,Quantity,Decimal.15.3,Количество,", u"Attribute,Note,String.50,Примечание,"},
             {}},
            "Stock.xml");

  // The table of an enumeration has no Type column and no standard rows, just one row for each
  // value. The Comment of Piece reads [] and is not blank, so the comparison has to spell it out.
  ValueTreeRow* units = ReadObject(u"Enum", u"Units", "Enums/Units.xml");
  ExpectRow(*analyser, units,
            {{u"Name=Units", u"Synonym=Единицы измерения", u"QuickChoice=1", u"ChoiceMode=BothWays",
              u"Values=Piece|Kilogram|", u"TablePropertiesAttributes=<table of 2 rows>"},
             {u"AttributeType,Name,Synonym,Comment", u"Value,Piece,Штука,[]", u"Value,Kilogram,Килограмм веса,весовой"},
             {}},
            "Units.xml");
}

TEST_F(DumpFixture, RoleAndItsRights) {
  // The rights are read by the same call as the description, so their flag and Content stand next
  // to Name and Synonym. Content is joined with bars between the items and has none at the end,
  // whereas lists such as Attributes close with a bar.
  ValueTreeRow* role = ReadObject(u"Role", u"Manager", "Roles/Manager.xml");
  // The rights file's empty attribute table removes the description's one.
  ExpectRow(*analyser, role,
            {{u"Name=Manager", u"Synonym=Менеджер", u"setForAttributesByDefault=1",
              u"Content=Catalog.Goods|Document.Sale|Configuration.Shop"},
             {},
             {}},
            "Manager.xml");
}

TEST_F(DumpFixture, SubsystemWithANestedOne) {
  // The nested subsystem comes along with its parent: a single read yields both rows. Unlike the
  // blank-typed groups of catalogs and documents, this group row carries the type Subsystems.
  ValueTreeRow* sales = ReadObject(u"Subsystem", u"Sales", "Subsystems/Sales.xml");
  ExpectRow(*analyser, sales,
            {{u"Name=Sales", u"Synonym=Продажи", u"IncludeHelpInContents=1", u"IncludeInCommandInterface=1",
              u"Content=Catalog.Goods|Document.Sale|AccumulationRegister.Stock",
              u"TablePropertiesAttributes=<table of 0 rows>"},
             {u"AttributeType,Name,Type,Synonym,Comment"},
             {u"Subsystems:Subsystems"}},
            "Sales.xml");
  const ValueTreeRow* group = ChildNamed(sales, u"Subsystems");
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(ChildLines(group), std::vector<AStr>{u"Subsystem:Retail"});
  // The child keeps its own Content. Document.Sale is listed by both subsystems, and neither list
  // is merged into the other.
  ExpectRow(*analyser, ChildAt(group, 0),
            {{u"Name=Retail", u"Synonym=Розница", u"IncludeHelpInContents=1", u"IncludeInCommandInterface=1",
              u"Content=Document.Sale", u"TablePropertiesAttributes=<table of 0 rows>"},
             {u"AttributeType,Name,Type,Synonym,Comment"},
             {}},
            "Retail.xml");
  // No filter is in force: the content words are only stored.
  EXPECT_EQ(analyser->AVFilterByMetadataSubsystems->values.count, 0);
}
