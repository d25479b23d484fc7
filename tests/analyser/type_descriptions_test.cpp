// Name translation, the XML word pairs, the property-name lists, type descriptions line by line
// of their table with qualifiers and unrecognised texts, attribute lists read from a written
// fragment, fixed attribute rows and child rows by word id.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analyser/analyser_test_helpers.h"
#include "analyser/name_translation.h"
#include "analyser/type_descriptions.h"
#include "analyser/xml_reader.h"
#include "runtime/message_log.h"

using namespace kovra;
using namespace kovra::testing;

namespace {

// The log lines added since the mark, without their stamps.
std::vector<AStr> LogSince(int64_t mark) {
  std::vector<AStr> lines;
  for (int64_t i = mark; i < LogCount(); ++i) {
    const AStr line = LogLine(i);
    const size_t at = line.find(u") - ");
    lines.push_back(at == AStr::npos ? line : line.substr(at + 4));
  }
  return lines;
}

ValueTreeRow* PairTable(std::initializer_list<std::pair<AStrView, AStrView>> rows) {
  ValueTreeRow* table = NewValueTable(u"Field1,Field2");
  for (const auto& [from, to] : rows) {
    ValueTreeRow* row = table->AddRow(-1);
    row->SetS(names::Field1, from);
    row->SetS(names::Field2, to);
  }
  return table;
}

}  // namespace

TEST(TranslateName, TableRowsFirstRowWinsAndNoTable) {
  auto analyser = FreshAnalyser();
  const std::pair<AStrView, AStrView> cases[] = {
      {u"AddRow", u"AddLine"}, {u"ValueTree", u"Вщс"}, {u"Region", u"Area"},    {u"Catalog", u"Catalog"},
      {u"addrow", u"addrow"},  {u"Unknown", u"Unknown"}, {u"", u""},            {u"Height", u"Altitude"},
  };
  for (const auto& [name, translated] : cases) EXPECT_EQ(TranslateName(*analyser, name), translated) << AStrToUtf8(name);

  // A table put in place of the loaded one is read afresh; the first row of a name decides.
  DeleteObject1C(analyser->TableForTranslationNames);
  analyser->TableForTranslationNames = PairTable({{u"X", u"First"}, {u"Y", u"Why"}, {u"X", u"Second"}});
  EXPECT_EQ(TranslateName(*analyser, u"X"), u"First");
  EXPECT_EQ(TranslateName(*analyser, u"AddRow"), u"AddRow");
  analyser->TableForTranslationNames->AddRow(-1);  // a row added later is seen too
  analyser->TableForTranslationNames->rows->back()->SetS(names::Field1, u"Z");
  analyser->TableForTranslationNames->rows->back()->SetS(names::Field2, u"Zed");
  EXPECT_EQ(TranslateName(*analyser, u"Z"), u"Zed");

  DeleteObject1C(analyser->TableForTranslationNames);
  analyser->TableForTranslationNames = nullptr;
  EXPECT_EQ(TranslateName(*analyser, u"AddRow"), u"AddRow");
}

TEST(TranslateWordIds, KindNamesAndForms) {
  auto analyser = FreshAnalyser();
  ASSERT_NE(analyser->TranslationWordPairs, nullptr);
  const std::pair<AStrView, AStrView> cases[] = {
      {u"Catalog.Goods.Form.ItemForm", u"Catalog.Goods.Forms.ItemForm"},
      {u"ChartOfAccountsRefs.Main", u"ChartOfAccounts.Main"},
      {u"Forms Form Document", u"Forms Forms Document"},
  };
  for (const auto& [text, translated] : cases) {
    Array* words = NewArray();
    AppendTokenizedText(*analyser, text, words);
    TranslateWordIds(*analyser, words);
    EXPECT_EQ(WordsText(*analyser, words), translated);
    FreeArray(words);
  }
  // Without the pair table nothing changes; a null Array is no fault.
  DeleteObject1C(analyser->TranslationWordPairs);
  analyser->TranslationWordPairs = nullptr;
  Array* words = NewArray();
  AppendTokenizedText(*analyser, u"Catalog.Goods.Form.ItemForm", words);
  TranslateWordIds(*analyser, words);
  EXPECT_EQ(WordsText(*analyser, words), u"Catalog.Goods.Form.ItemForm");
  FreeArray(words);
  TranslateWordIds(*analyser, nullptr);
}

TEST(PropertyNameLists, MembershipIgnoresLetterCase) {
  auto analyser = FreshAnalyser();
  EXPECT_TRUE(IsTranslatedValueName(*analyser, u"FillChecking"));
  EXPECT_TRUE(IsTranslatedValueName(*analyser, u"fillchecking"));
  EXPECT_FALSE(IsTranslatedValueName(*analyser, u"Name"));
  EXPECT_TRUE(IsWordTextValueName(*analyser, u"DefaultObjectForm"));
  EXPECT_FALSE(IsWordTextValueName(*analyser, u"FillChecking"));
  EXPECT_TRUE(IsNumberValueName(*analyser, u"CODELENGTH"));
  EXPECT_FALSE(IsNumberValueName(*analyser, u""));
  // A list changed after its first use is read again; a missing list holds nothing.
  analyser->NamesNumberValues->lines.push_back(u"Новое");
  EXPECT_TRUE(IsNumberValueName(*analyser, u"новое"));
  FreeArrayStrings(analyser->NamesWordTextValues);
  analyser->NamesWordTextValues = nullptr;
  EXPECT_FALSE(IsWordTextValueName(*analyser, u"DefaultObjectForm"));
}

// One line of the type table: the children of a "Type" node, the type texts they give and the
// problem reported.
struct TypeCase {
  const char* children;
  AStr text;
  AStr problem;
};

TEST(ReadTypeDescription, TypeTextsQualifiersAndProblems) {
  const TypeCase cases[] = {
      {"<v8:Type>xs:string</v8:Type><v8:StringQualifiers><v8:Length>25</v8:Length></v8:StringQualifiers>",
       u"String.25", u""},
      {"<v8:Type>xs:decimal</v8:Type><v8:NumberQualifiers><v8:Digits>15</v8:Digits>"
       "<v8:FractionDigits>2</v8:FractionDigits></v8:NumberQualifiers>",
       u"Decimal.15.2", u""},
      {"<v8:Type>cfg:CatalogRef.Goods</v8:Type><v8:Type>xs:boolean</v8:Type>", u"Catalog.Goods\r\nBoolean", u""},
      {"<v8:Type>xs:dateTime</v8:Type><v8:DateQualifiers><v8:DateFractions>Date</v8:DateFractions></v8:DateQualifiers>",
       u"Date", u""},
      {"<v8:Type>xs:string</v8:Type><v8:StringQualifiers><v8:Length>0</v8:Length></v8:StringQualifiers>", u"String",
       u""},
      {"<v8:Type>xs:string</v8:Type><v8:StringQualifiers/>", u"String.", u""},
      {"<v8:Type>xs:decimal</v8:Type><v8:NumberQualifiers><v8:Digits>10</v8:Digits>"
       "<v8:FractionDigits>0</v8:FractionDigits></v8:NumberQualifiers>",
       u"Decimal.10", u""},
      {"<v8:Type>cfg:CatalogRef.Referrals</v8:Type>", u"Catalog.Referrals", u""},
      {"<v8:Type>cfg:DocumentObject.ObjectRefs</v8:Type>", u"Document.ObjectRefs", u""},
      {"<v8:Type>cfg:EnumRef</v8:Type>", u"Enum", u""},
      {"<v8:Type>cfg:Characteristic.Kinds</v8:Type>", u"ChartOfCharacteristicTypes.Kinds", u""},
      {"<v8:Type>cfg:AnyRef</v8:Type>", u"Ref", u""},
      {"<v8:TypeSet>cfg:DefinedType.Money</v8:TypeSet>", u"DefinedType.Money", u""},
      {"<v8:Type>v8:ValueTree</v8:Type><v8:Type>v8:UUID</v8:Type>", u"Вщс\r\nUUID", u""},
      {"<v8:Type>v8ui:Color</v8:Type><v8:Type>mxl:SpreadsheetDocument</v8:Type><v8:Type>dcsset:SettingsComposer</v8:Type>"
       "<v8:Type>d7p1:ChartType</v8:Type><v8:Type>ent:ComparisonType</v8:Type><v8:Type>v8ui:ChartType</v8:Type>",
       u"Color\r\nSpreadsheetDocument\r\nSettingsComposer\r\nChart\r\nComparisonType\r\nChartType", u""},
      {"<v8:Type>xs:base64Binary</v8:Type>", u"", u"Not recognized type in xs:base64Binary"},
      {"<v8:Type>xs:string</v8:Type><v8:Type>xs:base64Binary</v8:Type>", u"String\r\n",
       u"Not recognized type in xs:base64Binary"},
      {"<v8:Type>XDTODataObject</v8:Type>", u"", u"Not recognized type XDTO XDTODataObject"},
      {"<v8:Type>xs:boolean</v8:Type><v8:StringQualifiers><v8:Length>10</v8:Length></v8:StringQualifiers>", u"Boolean",
       u"Not recognized in type StringQualifiers 10"},
      {"<v8:Type>xs:string</v8:Type><v8:BinaryDataQualifiers><v8:Length>7</v8:Length></v8:BinaryDataQualifiers>",
       u"String", u"Not recognized in type StringQualifiers 7"},
      {"<v8:Type>xs:base64Binary</v8:Type><v8:BinaryDataQualifiers><v8:Length>7</v8:Length></v8:BinaryDataQualifiers>",
       u"", u"Not recognized type in 7"},
      {"", u"", u""},
  };
  auto analyser = FreshAnalyser();
  for (const TypeCase& c : cases) {
    SCOPED_TRACE(c.children);
    XMLReader reader;
    ASSERT_TRUE(reader.OpenBytes(std::string("<Type>") + c.children + "</Type>", u"memory"));
    Array* words = NewArray();
    words->values.Add(wid::Dot);  // the words are appended to what the Array holds
    EXPECT_EQ(ReadTypeDescription(*analyser, reader, reader.SelectFirstNode(u"Type"), words), c.problem);
    EXPECT_EQ(WordsText(*analyser, words), u"." + c.text);
    FreeArray(words);
  }
}

namespace {

const char kAttributes[] = R"(<MetaDataObject>
 <Catalog>
  <StandardAttributes>
   <xr:StandardAttribute name="LineNumber"><xr:FillChecking>DontCheck</xr:FillChecking><xr:Synonym/></xr:StandardAttribute>
   <xr:StandardAttribute name="Description"><xr:Comment>Имя элемента</xr:Comment><xr:MultiLine>true</xr:MultiLine>
    <xr:Format><v8:item><v8:lang>ru</v8:lang><v8:content>ЧДЦ=2</v8:content></v8:item></xr:Format></xr:StandardAttribute>
  </StandardAttributes>
  <ChildObjects>
   <Attribute uuid="a1">
    <Properties>
     <Name>Цена</Name>
     <Synonym><v8:item><v8:lang>en</v8:lang><v8:content>Price</v8:content></v8:item><v8:item><v8:lang>ru</v8:lang><v8:content>Цена товара</v8:content></v8:item></Synonym>
     <Comment/>
     <Type><v8:Type>xs:decimal</v8:Type><v8:NumberQualifiers><v8:Digits>15</v8:Digits><v8:FractionDigits>2</v8:FractionDigits></v8:NumberQualifiers></Type>
     <PasswordMode>false</PasswordMode>
     <Representation>Normal</Representation>
     <Height>Normal</Height>
     <Indexing>DontIndex</Indexing>
     <MultiLine>true</MultiLine>
     <FillValue xsi:type="xs:decimal">7</FillValue>
     <QuickChoice>Auto</QuickChoice>
     <ExtendedEdit>1</ExtendedEdit>
     <LinkByType>XDTODataObject</LinkByType>
    </Properties>
   </Attribute>
   <Form>ItemForm</Form>
   <Attribute uuid="a2">
    <Properties>
     <Type><v8:Type>cfg:CatalogRef.Referrals</v8:Type><v8:Type>xs:base64Binary</v8:Type></Type>
     <Name>Товар</Name>
     <References><xr:Item xsi:type="xr:MDObjectRef">Catalog.Goods.Form.ItemForm</xr:Item><xr:Item>ChartOfAccountsRefs.Main</xr:Item></References>
    </Properties>
   </Attribute>
  </ChildObjects>
 </Catalog>
</MetaDataObject>)";

struct CellCase {
  AStrView column;
  AStr text;
};

void ExpectCells(const ClassRMT& analyser, const ValueTreeRow* row, const std::vector<CellCase>& cells) {
  for (const CellCase& cell : cells) EXPECT_EQ(CellText(analyser, row, cell.column), cell.text) << AStrToUtf8(cell.column);
}

}  // namespace

TEST(ReadObjectAttributes, WrittenFragment) {
  auto analyser = FreshAnalyser();
  XMLReader reader;
  ASSERT_TRUE(reader.OpenBytes(kAttributes, u"attributes.xml"));
  const XmlNode catalog = reader.GetRootNode(u"Catalog");
  ValueTreeRow* table = NewValueTable(u"AttributeType,Name,Type,References,Synonym,Comment");
  Array* names = NewArray();
  const int64_t mark = LogCount();

  ReadObjectAttributes(*analyser, reader, reader.GetChildNode(catalog, u"StandardAttributes"), table, names,
                       u"StandardAttribute", 0, true, u"/dump/Catalogs/Goods.xml");
  const int64_t attribute = analyser->GetWordId(u"Attribute");
  ReadObjectAttributes(*analyser, reader, reader.GetChildNode(catalog, u"ChildObjects"), table, names, u"Attribute",
                       attribute, false, u"/dump/Catalogs/Goods.xml");

  ASSERT_EQ(table->RowCount(), 4);
  EXPECT_EQ(WordsText(*analyser, names), u"LineNumber\r\nDescription\r\nЦена\r\nТовар\r\n");
  const AStr columns = [&] {
    AStr list;
    for (const ValueTableColumn* column : *table->Cols) list += Type64ToStr(column->nameKey) + u",";
    return list;
  }();
  EXPECT_EQ(columns, u"AttributeType,Name,Type,References,Synonym,Comment,MultiLine,Representation,Altitude,ExtendedEdit,");
  ExpectCells(*analyser, ChildAt(table, 0),
              {{u"AttributeType", u""}, {u"Name", u"LineNumber"}, {u"Type", u"Number.10"}, {u"Synonym", u""}});
  ExpectCells(*analyser, ChildAt(table, 1),
              {{u"Name", u"Description"}, {u"Type", u""}, {u"Comment", u"Имя элемента"}, {u"MultiLine", u"-1"}});
  ExpectCells(*analyser, ChildAt(table, 2),
              {{u"AttributeType", u"Attribute"}, {u"Name", u"Цена"}, {u"Synonym", u"Цена товара"}, {u"Comment", u""},
               {u"Type", u"Decimal.15.2"}, {u"Representation", u"Moderate"}, {u"Altitude", u"Normal"},
               {u"MultiLine", u"-1"}, {u"ExtendedEdit", u"-1"}, {u"References", u""}});
  ExpectCells(*analyser, ChildAt(table, 3),
              {{u"Name", u"Товар"}, {u"Type", u"Catalog.Referrals\r\n"},
               {u"References", u"Catalog.Goods.Forms.ItemForm\r\nChartOfAccounts.Main"}, {u"MultiLine", u""}});
  // One word is stored as its id, more as an Array the row owns.
  EXPECT_EQ(ChildAt(table, 2)->GetLByName(u"Name"), analyser->GetWordId(u"Цена"));
  EXPECT_NE(CellArray(ChildAt(table, 2), u"Synonym"), nullptr);
  // The type problem names the file and (met before the name) no attribute.
  EXPECT_EQ(LogSince(mark), std::vector<AStr>{u"Not recognized type in xs:base64Binary - Goods.xml - "});
  FreeArray(names);
  DeleteObject1C(table);
}

TEST(ReadObjectAttributes, DeepAndLongValues) {
  auto analyser = FreshAnalyser();
  constexpr int kDepth = 100000;
  std::string deep;
  for (int i = 0; i < kDepth; ++i) deep += "<a>";
  deep += "xs:string";
  for (int i = 0; i < kDepth; ++i) deep += "</a>";
  const std::string longText(1 << 20, 'w');
  const std::string xml = "<List><Attribute><Properties><Name>Deep</Name><Type><v8:Type>" + deep +
                          "</v8:Type></Type><Comment>" + longText + "</Comment><Tooltip>" + deep +
                          "</Tooltip></Properties></Attribute></List>";
  XMLReader reader;
  ASSERT_TRUE(reader.OpenBytes(xml, u"deep.xml"));
  ValueTreeRow* table = NewValueTable(u"Name,Type,Comment");
  Array* names = NewArray();
  ReadObjectAttributes(*analyser, reader, reader.SelectFirstNode(u"List"), table, names, u"Attribute", 0, false, u"deep.xml");
  ASSERT_EQ(table->RowCount(), 1);
  ExpectCells(*analyser, ChildAt(table, 0), {{u"Name", u"Deep"}, {u"Type", u"String"}, {u"ToolTip", u"xs:string"}});
  EXPECT_EQ(CellText(*analyser, ChildAt(table, 0), u"Comment").size(), longText.size());
  FreeArray(names);
  DeleteObject1C(table);
}

TEST(AddTypeRow, RowsAtTheTop) {
  auto analyser = FreshAnalyser();
  ValueTreeRow* table = NewValueTable(u"Name,Type,Comment");
  const int64_t ref = analyser->GetWordId(u"Ref");
  AddTypeRow(*analyser, table, ref, 0, u"Catalog.Goods", u"Ссылка");
  AddTypeRow(*analyser, table, analyser->GetWordId(u"Code"), analyser->GetWordId(u"String"), u"ignored", u"");
  AddTypeRow(*analyser, table, analyser->GetWordId(u"Owner"), 0, u"Number", u"");
  AddTypeRow(*analyser, table, analyser->GetWordId(u"Flag"), 0, u"", u"");
  ASSERT_EQ(table->RowCount(), 4);
  ExpectCells(*analyser, ChildAt(table, 0), {{u"Name", u"Flag"}, {u"Type", u""}, {u"Comment", u""}});
  ExpectCells(*analyser, ChildAt(table, 1), {{u"Name", u"Owner"}, {u"Type", u"Number"}});
  ExpectCells(*analyser, ChildAt(table, 2), {{u"Name", u"Code"}, {u"Type", u"String"}});
  ExpectCells(*analyser, ChildAt(table, 3), {{u"Name", u"Ref"}, {u"Type", u"Catalog.Goods"}, {u"Comment", u"Ссылка"}});
  EXPECT_NE(CellArray(ChildAt(table, 3), u"Type"), nullptr);
  DeleteObject1C(table);
}

TEST(FindOrAddChildById, FindsOrAppendsOnce) {
  auto analyser = FreshAnalyser();
  ValueTreeRow* owner = OwnerRow(*analyser, u"Goods");
  const int64_t forms = analyser->GetWordId(u"Forms");
  ValueTreeRow* first = FindOrAddChildById(*analyser, owner, forms);
  ValueTreeRow* other = FindOrAddChildById(*analyser, owner, wid::Content);
  EXPECT_EQ(FindOrAddChildById(*analyser, owner, forms), first);
  EXPECT_NE(other, first);
  ASSERT_EQ(owner->RowCount(), 2);
  for (AStrView column : {u"Name", u"Presentation", u"Type"}) EXPECT_EQ(first->GetSByName(column), u"Forms");
  EXPECT_EQ(first->GetLByName(u"IdName"), forms);
  // Many children: the lookup finds each again.
  for (int i = 0; i < 100; ++i) FindOrAddChildById(*analyser, owner, analyser->GetWordId(u"w" + IntToAStr(i)));
  EXPECT_EQ(FindOrAddChildById(*analyser, owner, analyser->GetWordId(u"w57")), ChildAt(owner, 59));
  EXPECT_EQ(owner->RowCount(), 102);
}
