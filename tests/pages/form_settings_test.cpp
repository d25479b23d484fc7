// The per-login settings files of forms: the columns reconciled into their order, the data
// side's completion after the rows of the file, the fresh start, logins kept apart, and names
// that could lead out of the login's folder.
#include "pages/form_settings.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "data_pages_support.h"
#include "users/store_names.h"

using namespace kovra;
using kovra::testing::DataPagesTest;
using kovra::testing::fakeData;

namespace {

// Exercises the loading, saving and path building of per-login form settings against real files in
// the test folder, with the fake data side standing behind them. A load takes the file's rows
// first, then hands the table to the fake, which appends its rows for names the table lacks. Each
// test therefore controls two sources, the file and fakeData.settings, and tells them apart by row
// order and cell values. A loaded table belongs to the test, which releases it with
// DeleteObject1C.
class FormSettings : public DataPagesTest {
 protected:
  // The base runs first: it resets fakeData, which would wipe settings given earlier, and adds the
  // logins that Prepare looks up.
  void SetUp() override {
    DataPagesTest::SetUp();
    fakeData.settings[u"Catalog.Goods"] = {{u"1", u"Description", u"String", u"Name", u""},
                                           {u"1", u"Code", u"String", u"Code", u""},
                                           {u"", u"Date", u"Period", u"Date", u"Equal"}};
    Prepare(u"Wes", u"Catalog", u"Goods", u"1");
  }
  const ValueTreeRow* Login(const char16_t* name) {
    return FindRowByText(context().TableLogins, u"Description", name);
  }
  // Every cell ends with ";", so empty cells still count: "0;1;;" is three cells, the last one
  // empty.
  std::string Rows(const ValueTable* table, const char16_t* column) {
    std::string out;
    for (int64_t i = 0; i < table->RowCount(); ++i) {
      out += AStrToUtf8((*table->rows)[static_cast<size_t>(i)]->GetSByName(column)) + ";";
    }
    return out;
  }
  static constexpr char kFile[] = "settings/Logins/Wes/Forms/Catalog.Goods.FormList.sft";
};

// The file text holds the column count 4, the row count 1, four column names, then the row's cells
// in that order: Name=Code, Presentation=Article, Extra=x, Visible=0. The byte order mark is a
// literal of its own because the hex escape would otherwise take in the digit 4.
TEST_F(FormSettings, FileColumnsAreReconciledAndTheDataSideCompletesAfterTheFileRows) {
  // A file written by hand: other column order, an unknown column, no Accessibility; one row
  // for the code, hidden, with a title of its own.
  folder_.Write(kFile,
                "\xEF\xBB\xBF" "4\r\n1\r\nName\r\nPresentation\r\nExtra\r\nVisible\r\n"
                "Code\r\nArticle\r\nx\r\n0\r\n");
  ValueTable* table =
      LoadFormSettings(context(), Login(u"Wes"), u"Catalog", u"Goods", u"FormList", false);
  EXPECT_EQ(ColumnNames(table),
            "Visible,Name,Type,Properties,Presentation,AddParameters,CellAppearance,"
            "TextAppearance,VariantSelection,Accessibility");
  // Code leads because it came from the file; the fake skips its own Code row and appends
  // Description and Date.
  EXPECT_EQ(Rows(table, u"Name"), "Code;Description;Date;");
  EXPECT_EQ(Rows(table, u"Presentation"), "Article;Name;Date;");
  EXPECT_EQ(Rows(table, u"Visible"), "0;1;;");
  EXPECT_EQ(fakeData.calls.back().request, "ServiceTable=TableSettingForm;FormType=FormList;");
  // Without a column list the fake takes its settings branch; with one it would answer as for a
  // list.
  EXPECT_EQ(fakeData.calls.back().columns, "<none>");
  EXPECT_FALSE(fakeData.calls.back().tab);
  DeleteObject1C(table);

  // With the flag the file's rows are left out: the data side's rows alone.
  table = LoadFormSettings(context(), Login(u"Wes"), u"Catalog", u"Goods", u"FormList", true);
  EXPECT_EQ(Rows(table, u"Name"), "Description;Code;Date;");
  DeleteObject1C(table);
}

TEST_F(FormSettings, SavedPerLoginAndReadBack) {
  ValueTable* table =
      LoadFormSettings(context(), Login(u"Wes"), u"Catalog", u"Goods", u"FormList", false);
  (*table->rows)[2]->SetSByName(u"Accessibility", u"1");
  ASSERT_EQ(SaveFormSettings(context(), Login(u"Wes"), u"Catalog", u"Goods", u"FormList", table),
            1);
  DeleteObject1C(table);
  EXPECT_TRUE(folder_.Exists(kFile));
  // With nothing left on the data side, the rows read next can come only from the saved file.
  fakeData.settings.clear();
  table = LoadFormSettings(context(), Login(u"Wes"), u"Catalog", u"Goods", u"FormList", false);
  EXPECT_EQ(Rows(table, u"Name"), "Description;Code;Date;");
  EXPECT_EQ(Rows(table, u"Accessibility"), ";;1;");
  DeleteObject1C(table);
  // Another login has its own (here: none).
  table = LoadFormSettings(context(), Login(u"Rita"), u"Catalog", u"Goods", u"FormList", false);
  EXPECT_EQ(table->RowCount(), 0);
  DeleteObject1C(table);
}

TEST_F(FormSettings, NamesThatCouldLeaveTheFolderReadAndWriteNothing) {
  // The name is an AStr because a plain pointer would end at the embedded null and hide the "ods"
  // after it.
  const struct {
    const char16_t* kind;
    AStr name;
    const char16_t* form;
  } cases[] = {{u"Catalog", u"../../../TableLogins", u"FormList"},
               {u"Catalog", u"Goods", u"x/../../y"},
               {u"..\\..", u"Goods", u"FormList"},
               {u"Catalog", AStr(u"Go") + u'\0' + u"ods", u"FormList"}};
  fakeData.settings[u"Catalog.Goods"].clear();
  for (const auto& c : cases) {
    // ErrorRows returns the whole table, so messages of the previous case must go first.
    context().ErrorsTable->DeleteAllRows();
    const std::string what = AStrToUtf8(AStr(c.kind) + u"." + c.name + u"." + c.form);
    EXPECT_EQ(FormSettingsPath(context(), u"Wes", c.kind, c.name, c.form), u"") << what;
    ValueTable* table =
        LoadFormSettings(context(), Login(u"Wes"), c.kind, c.name, c.form, false);
    EXPECT_EQ(table->ColumnCount(), 10) << what;
    EXPECT_EQ(ErrorRows(),
              AStrToUtf8(UnsafeNameMessage(AStr(c.kind) + u"." + c.name + u"." + c.form)) + "\n")
        << what;
    // A row to save, so that the -1 below is not the result of an empty table.
    AppendTableRow(table)->SetSByName(u"Name", u"Code");
    EXPECT_EQ(SaveFormSettings(context(), Login(u"Wes"), c.kind, c.name, c.form, table), -1)
        << what;
    DeleteObject1C(table);
  }
  // No settings file was written anywhere.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_.Native())) {
    const std::string name = entry.path().filename().string();
    EXPECT_EQ(name.find("FormList"), std::string::npos) << entry.path();
    // The form "x/../../y" would leave a file without "FormList" in its name, so it is looked for
    // separately.
    EXPECT_NE(name, "y.sft") << entry.path();
  }
  // Dots stay: the name is built as it is.
  EXPECT_EQ(FormSettingsPath(context(), u"Wes", u"Catalog", u"Goods.Old", u"FormList"),
            folder_.Path("settings/Logins/Wes/Forms/Catalog.Goods.Old.FormList.sft"));
}

TEST_F(FormSettings, ErrorOfTheDataSideBecomesAnErrorLine) {
  fakeData.settingsError = u"Not in metadata - Catalog.Lost";
  ValueTable* table =
      LoadFormSettings(context(), Login(u"Wes"), u"Catalog", u"Lost", u"FormList", false);
  EXPECT_EQ(ErrorRows(), "Not in metadata - Catalog.Lost\n");
  // The fake has no rows for Catalog.Lost, and the error adds none.
  EXPECT_EQ(table->RowCount(), 0);
  DeleteObject1C(table);
}

}  // namespace
