// The settings tables of object forms from the loaded dump: the elements of a described form,
// default list settings by kind (catalog, document, registers, an accounting register with its
// chart of accounts), and a stored settings table completed at its end.
#include <gtest/gtest.h>

#include <filesystem>
#include <tuple>
#include <string>
#include <vector>

#include "analyser/analyser_init.h"
#include "analyser/class_rmt.h"
#include "analyser/dump_loader.h"
#include "analyser/module_access.h"
#include "runtime/builtins_values.h"
#include "runtime/objects.h"
#include "runtime/value_map.h"
#include "script/script_interpreter.h"
#include "support/temp_folder.h"
#include "runtime/string_list.h"
#include "support/test_values.h"

using namespace kovra;

namespace {

const char kHead[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<MetaDataObject xmlns=\"http://v8.1c.ru/8.3/MDClasses\" "
    "xmlns:cfg=\"http://v8.1c.ru/8.1/data/enterprise/current-config\" "
    "xmlns:v8=\"http://v8.1c.ru/8.1/data/core\" xmlns:xr=\"http://v8.1c.ru/8.3/xcf/readable\" "
    "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" version=\"2.16\">\n";

std::string Part(const std::string& tag, const std::string& name, const std::string& type,
                 const std::string& more) {
  return "<" + tag + "><Properties><Name>" + name + "</Name><Synonym/><Comment/><Type><v8:Type>" +
         type + "</v8:Type></Type>" + more + "</Properties></" + tag + ">\n";
}

// An accounting register on a chart of accounts with three extra dimensions: a dimension kept
// without balance and a resource with balance.
const std::string kChart = std::string(kHead) +
                           "<ChartOfAccounts><Properties><Name>Main</Name><Synonym/><Comment/>"
                           "<CodeLength>8</CodeLength><DescriptionLength>100</DescriptionLength>"
                           "<MaxExtDimensionCount>3</MaxExtDimensionCount></Properties>"
                           "<ChildObjects/></ChartOfAccounts></MetaDataObject>\n";
const std::string kJournal =
    std::string(kHead) +
    "<AccountingRegister><Properties><Name>Journal</Name><Synonym/><Comment/>"
    "<ChartOfAccounts>ChartOfAccounts.Main</ChartOfAccounts></Properties><ChildObjects>\n" +
    Part("Dimension", "Organization", "cfg:CatalogRef.Suppliers", "") +
    Part("Resource", "Amount", "xs:decimal", "<Balance>true</Balance>") +
    "</ChildObjects></AccountingRegister></MetaDataObject>\n";
// An information register kept by its recorder, with a string attribute and a value storage.
const std::string kRates =
    std::string(kHead) +
    "<InformationRegister><Properties><Name>Rates</Name><Synonym/><Comment/>"
    "<InformationRegisterPeriodicity>Day</InformationRegisterPeriodicity>"
    "<WriteMode>RecorderSubordinate</WriteMode></Properties><ChildObjects>\n" +
    Part("Dimension", "Currency", "cfg:CatalogRef.Suppliers", "") +
    Part("Dimension", "Kind", "xs:string", "") + Part("Resource", "Rate", "xs:decimal", "") + Part("Attribute", "Source", "xs:string", "") +
    Part("Attribute", "Picture", "v8:ValueStorage", "") +
    Part("Attribute", "Label", "xs:string", "") +
    "</ChildObjects></InformationRegister></MetaDataObject>\n";

class FormSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.ok());
    std::filesystem::copy(std::string(KOVRA_FIXTURES) + "/dump", folder_.Native("dump"),
                          std::filesystem::copy_options::recursive);
    folder_.Write("dump/ChartsOfAccounts/Main.xml", kChart);
    folder_.Write("dump/AccountingRegisters/Journal.xml", kJournal);
    folder_.Write("dump/InformationRegisters/Rates.xml", kRates);
    // The catalog's configuration also describes a list form, a copy of its item form.
    const std::string forms = folder_.Native("dump/Catalogs/Goods/Forms/");
    std::filesystem::copy(forms + "ItemForm", forms + "FormList",
                          std::filesystem::copy_options::recursive);
    std::string form = folder_.Read("dump/Catalogs/Goods/Forms/ItemForm.xml");
    form.replace(form.find("<Name>ItemForm</Name>"), 21, "<Name>FormList</Name>");
    folder_.Write("dump/Catalogs/Goods/Forms/FormList.xml", form);
    std::string goods = folder_.Read("dump/Catalogs/Goods.xml");
    goods.replace(goods.find("<Form>ItemForm</Form>"), 21,
                  "<Form>ItemForm</Form><Form>FormList</Form>");
    folder_.Write("dump/Catalogs/Goods.xml", goods);
    InitAnalyser(*analyser_, false);
    if (analyser_->WordCount() == 0) analyser_->InitPredefinedWords();
    analyser_->CatalgModulesConfiguration = folder_.Path("dump");
    ReadConfigurationDump(*analyser_);
    interpreter_.Start(analyser_.get());
  }

  // Fills the table for the kind, the object and the form as the data side does.
  void Fill(ValueTable* table, AStrView kind, AStrView name, AStrView form) {
    interpreter_.FillFormSettings(table, analyser_->FindWordId(kind), analyser_->FindWordId(name),
                                  form, nullptr);
  }
  // The rows of a new settings table, each as Name|Visible|VariantSelection|Type|Presentation.
  std::vector<std::string> Rows(AStrView kind, AStrView name, AStrView form = u"FormList") {
    TableHolder table(NewValueTable(kSettingColumns));
    Fill(table, kind, name, form);
    return RowTexts(table, u"Name,Visible,VariantSelection,Type,Presentation");
  }
  static std::vector<std::string> RowTexts(const ValueTable* table, AStrView columns) {
    std::vector<std::string> rows;
    StringList names = SplitAtChars(columns, u",", true);
    for (int64_t i = 0; i < table->RowCount(); ++i) {
      const ValueTreeRow* row = (*table->rows)[static_cast<size_t>(i)];
      std::string text;
      for (size_t c = 0; c < names.size(); ++c) {
        text += (c > 0 ? "|" : "") + AStrToUtf8(row->GetSByName(names[c]));
      }
      rows.push_back(text);
    }
    return rows;
  }

  static constexpr char16_t kSettingColumns[] =
      u"Visible,Name,Type,Properties,Presentation,AddParameters,CellAppearance,TextAppearance,"
      u"VariantSelection,Accessibility";

  kovra::testing::TempFolder folder_;
  std::unique_ptr<ClassRMT> analyser_ = std::make_unique<ClassRMT>();
  TScriptInterpreter interpreter_;
};

const std::vector<std::string> kGoodsDefaults = {
    // Rows without a rule first, in attribute order.
    "Ref||||Ref",
    "IsFolder|||Boolean|IsFolder",
    "DeletionMark|||Boolean|DeletionMark",
    "Article|||String.25|Артикул",
    "Price|||Decimal.15.2|Цена продажи",
    "Unit|||Enum.Units|Unit",
    "Weighed|||Boolean|Weighed",
    // Code and description, then owner and parent as equality selections; folders and items make
    // the parent a group.
    "Code|1||String.9|Code",
    "Description|1||String.100|Description",
    "Owner|1|Equal|Catalog.Suppliers|Owner",
    "Parent|1|Equal|Catalog.Goods|Group",
};

TEST_F(FormSettings, DefaultListSettingsByKind) {
  EXPECT_EQ(Rows(u"Catalog", u"Goods"), kGoodsDefaults);
  // A document's date is a period selection whatever its own type and presentation.
  EXPECT_EQ(Rows(u"Document", u"Sale"), (std::vector<std::string>{
                                            "Ref||||Ref",
                                            "NumberDoc|||String.11|NumberDoc",
                                            "Posted|||Boolean|Posted",
                                            "DeletionMark|||Boolean|DeletionMark",
                                            "Customer|||Catalog.Suppliers|Покупатель",
                                            "Amount|||Decimal.15.3|Сумма",
                                            "Date|1|Equal|Period|Period",
                                        }));
  // Period, recorder, dimensions, resources, then attributes; a type that is exactly String or
  // ValueStorage hides its row even where a rule shows it ("Kind"), one that merely begins with
  // String does not ("Warehouse" below).
  EXPECT_EQ(Rows(u"InformationRegister", u"Rates"), (std::vector<std::string>{
                                                        "LineNumber|||Number.10|LineNumber",
                                                        "Active|||Boolean|Active",
                                                        "Period|1|Equal|Period|Period",
                                                        "Recorder|1|Equal|Document|Recorder",
                                                        "Currency|1||Catalog.Suppliers|Currency",
                                                        "Kind|||String|Kind",
                                                        "Rate|1||Decimal|Rate",
                                                        "Source|||String|Source",
                                                        "Picture|||ValueStorage|Picture",
                                                        "Label|||String|Label",
                                                    }));
  EXPECT_EQ(Rows(u"AccumulationRegister", u"Stock"), (std::vector<std::string>{
                                                         "LineNumber|||Number.10|LineNumber",
                                                         "Active|||Boolean|Active",
                                                         "RecordType||||RecordType",
                                                         "Period|1|Equal|Period|Period",
                                                         "Recorder|1|Equal|Document|Recorder",
                                                         "Warehouse|1||String.50|Склад",
                                                         "Item|1||Catalog.Goods|Товар",
                                                         "Quantity|1||Decimal.15.3|Количество",
                                                         "Note|||String.50|Примечание",
                                                     }));
}

TEST_F(FormSettings, AccountingRegisterSidesAndExtraDimensions) {
  // Account and the dimension without balance split into debit and credit rows (the dimension's
  // hidden); the resource with balance stays one row. The chart's three extra dimensions give
  // four rows each, numbered after the six rows the table held when the account was split, so
  // they come last.
  std::vector<std::string> expected = {
      "LineNumber|||Number.10|LineNumber",
      "Active|||Boolean|Active",
      "Period|1|Equal|Period|Period",
      "Recorder|1|Equal|Document|Recorder",
      "AccountDr|1|||AccountDr",
      "AccountCr|1|||AccountCr",
      "OrganizationDr|||Catalog.Suppliers|OrganizationDr",
      "OrganizationCr|||Catalog.Suppliers|OrganizationCr",
      "Amount|1||Decimal|Amount",
  };
  for (const char* i : {"1", "2", "3"}) {
    for (const char* prefix : {"ExtDimensionsDr", "ExtDimensionTypeDr", "ExtDimensionsCr",
                               "ExtDimensionTypeCr"}) {
      expected.push_back(std::string(prefix) + i + "||||");
    }
  }
  EXPECT_EQ(Rows(u"AccountingRegister", u"Journal"), expected);

  // Every default row is accessible, and the working column of the order is gone.
  TableHolder table(NewValueTable(kSettingColumns));
  Fill(table, u"AccountingRegister", u"Journal", u"FormList");
  EXPECT_EQ(table->ColumnByNameText(u"Order"), nullptr);
  EXPECT_EQ(table->ColumnCount(), 10);
  for (const std::string& accessible : RowTexts(table, u"Accessibility")) {
    EXPECT_EQ(accessible, "1");
  }
}

TEST_F(FormSettings, DescribedFormsAndFallbacks) {
  // A described form lists its elements, Name only.
  TableHolder item(NewValueTable(kSettingColumns));
  Fill(item, u"Catalog", u"Goods", u"ItemForm");
  EXPECT_EQ(RowTexts(item, u"Name,Visible,Accessibility"),
            (std::vector<std::string>{"Description||", "Article||", "PriceGroup||", "Price||",
                                      "UnitLabel||", "Barcodes||", "BarcodesBarcode||",
                                      "PrintLabelButton||"}));
  // The list form gets default settings even where the configuration describes it; so does a
  // form the configuration lacks.
  ASSERT_NE(FindObjectForm(*analyser_, analyser_->FindWordId(u"Catalog"),
                           analyser_->FindWordId(u"Goods"), u"FormList"),
            nullptr);
  EXPECT_EQ(Rows(u"Catalog", u"Goods", u"FormList"), kGoodsDefaults);
  EXPECT_EQ(Rows(u"Catalog", u"Goods", u"NoSuchForm"), kGoodsDefaults);
  // An object the configuration lacks leaves the table as it came.
  TableHolder none(NewValueTable(u"Name"));
  Fill(none, u"Catalog", u"NoSuchCatalog", u"FormList");
  EXPECT_EQ(none->RowCount(), 0);
  EXPECT_EQ(none->ColumnCount(), 1);
}

TEST_F(FormSettings, StoredTableIsCompletedAtItsEnd) {
  TableHolder stored(NewValueTable(kSettingColumns));
  for (const auto& [name, visible, presentation] :
       {std::tuple{u"Extra", u"1", u"Kept"}, std::tuple{u"Code", u"", u"My code"}}) {
    ValueTreeRow* row = stored->AddRow(-1);
    row->kind = KindValueTableRow;
    row->SetSByName(u"Name", name);
    row->SetSByName(u"Visible", visible);
    row->SetSByName(u"Presentation", presentation);
  }
  Fill(stored, u"Catalog", u"Goods", u"FormList");
  // The stored rows keep their place and cells; the items they lack follow in default order.
  std::vector<std::string> expected = {"Extra|1|||Kept", "Code||||My code"};
  for (const std::string& row : kGoodsDefaults) {
    if (!row.starts_with("Code|")) expected.push_back(row);
  }
  EXPECT_EQ(RowTexts(stored, u"Name,Visible,VariantSelection,Type,Presentation"), expected);
  EXPECT_EQ(stored->ColumnByNameText(u"Order"), nullptr);

  // A stored table without a Name column receives every new row.
  TableHolder unnamed(NewValueTable(u"Visible,Presentation"));
  ValueTreeRow* row = unnamed->AddRow(-1);
  row->kind = KindValueTableRow;
  row->SetSByName(u"Presentation", u"Mine");
  Fill(unnamed, u"Catalog", u"Goods", u"FormList");
  std::vector<std::string> presentations = RowTexts(unnamed, u"Presentation");
  ASSERT_EQ(presentations.size(), kGoodsDefaults.size() + 1);
  EXPECT_EQ(presentations.front(), "Mine");
  EXPECT_EQ(presentations.back(), "Group");
}

TEST_F(FormSettings, AnsweredAsTheServiceTableOfARequest) {
  auto* request = new Map;
  InitMap(request);
  request->kind = KindStructure;
  request->SetS(u"ServiceTable", u"TableSettingForm");
  request->SetS(u"FormType", u"FormList");
  TableHolder table(NewValueTable(kSettingColumns));
  interpreter_.GetServiceTable(table, nullptr, u"Catalog", u"Goods", nullptr, request, nullptr);
  EXPECT_EQ(RowTexts(table, u"Name,Visible,VariantSelection,Type,Presentation"), kGoodsDefaults);
  DeleteStructure1C(request);
}

}  // namespace
