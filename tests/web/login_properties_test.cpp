// Login properties, the variant settings of the current login and the settings texts of the file
// library's search.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "runtime/unique_strings.h"
#include "web/login_properties.h"
#include "web/session_tab_store.h"
#include "users/accessible_objects.h"
#include "web_test_support.h"

using namespace kovra;
using kovra::testing::LoadedContext;

namespace {

// Checks how login properties are kept as one text, how variant settings are kept as rows per
// login, and how the library's search folders are written out as ini files. This fixture owns a
// logins table with one row whose Properties cell starts empty. Its tests write through
// SetLoginProperty and compare the raw cell text, so separators and order count as well as values.
// Most later tests start from LoadedContext, change its tables and read back the lookups or the
// bytes on disk.
class LoginProperties : public ::testing::Test {
 protected:
  void SetUp() override {
    logins_ = NewValueTable(u"Description,Properties");
    row_ = AppendTableRow(logins_);
    SetCellText(row_, names::Description, u"Bob");
  }
  // The table is made by hand in SetUp, so it is released by hand; row_ is a row of it and gets no
  // release of its own.
  void TearDown() override { DeleteObject1C(logins_); }
  AStr Properties() const { return CellText(row_, names::Properties); }
  void Set(AStrView key, AStrView value) { SetLoginProperty(context_, row_, key, value); }

  TWebContext context_;
  ValueTable* logins_ = nullptr;
  ValueTreeRow* row_ = nullptr;
};

TEST_F(LoginProperties, GetFindsTheItemThatBeginsWithTheKey) {
  EXPECT_EQ(GetLoginProperty(row_, u"ShowNames"), u"");  // empty Properties
  EXPECT_EQ(GetLoginProperty(nullptr, u"ShowNames"), u"");
  // One text holds the awkward items together: a value containing "=", an empty item between two
  // ";" and a key with nothing after its "=".
  SetCellText(row_, names::Properties, u"ShowNames=1;AllFunctions=1;Url=a=b;;x=");
  EXPECT_EQ(GetLoginProperty(row_, u"AllFunctions"), u"1");
  EXPECT_EQ(GetLoginProperty(row_, u"ShowNames"), u"1");
  EXPECT_EQ(GetLoginProperty(row_, u"Functions"), u"");  // the item must begin with the key
  EXPECT_EQ(GetLoginProperty(row_, u"Url"), u"a=b");      // all after the first "="
  // A key with an empty value reads the same as a missing key, so the result can't tell the two
  // apart.
  EXPECT_EQ(GetLoginProperty(row_, u"x"), u"");
  EXPECT_EQ(GetLoginProperty(row_, u"Missing"), u"");
}

TEST_F(LoginProperties, SetMovesAKeyToTheEndAndAnEmptyValueRemovesIt) {
  Set(u"ShowNames", u"1");
  EXPECT_EQ(Properties(), u"ShowNames=1");  // no leading ";"
  Set(u"AllFunctions", u"1");
  EXPECT_EQ(Properties(), u"ShowNames=1;AllFunctions=1");
  // Replacing takes the old item out and appends the new one, so ShowNames now follows
  // AllFunctions.
  Set(u"ShowNames", u"0");
  EXPECT_EQ(Properties(), u"AllFunctions=1;ShowNames=0");
  Set(u"ShowNames", u"");
  EXPECT_EQ(Properties(), u"AllFunctions=1");
  Set(u"Absent", u"");  // an empty value for an absent key changes nothing
  EXPECT_EQ(Properties(), u"AllFunctions=1");
  Set(u"AllFunctions", u"");
  EXPECT_EQ(Properties(), u"");
}

using VariantSettings = LoadedContext;

TEST_F(VariantSettings, SetAddsOnceAndOverwritesTheTexts) {
  EXPECT_EQ(context_->FindVariantSetting(u"Search", u"Modules", u"Mine"), nullptr);
  context_->SetVariantSetting(u"Search", u"Modules", u"Mine", u"word1\r\nword2", u"a=1");
  context_->SetVariantSetting(u"Search", u"Modules", u"Other", u"x", u"");
  // Same three texts as the first call, so that row is overwritten: three calls leave two rows.
  context_->SetVariantSetting(u"Search", u"Modules", u"Mine", u"word3", u"a=2");
  const ValueTable* table = GetLoginVariantSettings(*context_, u"Bob");
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->RowCount(), 2);
  const ValueTreeRow* row = context_->FindVariantSetting(u"Search", u"Modules", u"Mine");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(CellText(row, names::Text), u"word3");
  EXPECT_EQ(CellText(row, names::AddParameters), u"a=2");
  // Every one of the three texts must match.
  EXPECT_EQ(context_->FindVariantSetting(u"Search", u"Other", u"Mine"), nullptr);
  EXPECT_EQ(context_->FindVariantSetting(u"Find", u"Modules", u"Mine"), nullptr);
  // Texts shaped like other values are looked up by the same rule as they are stored.
  context_->SetVariantSetting(u"Search", u"2024-01-01 00:00:00", u"", u"t", u"");
  // The second text reads like a date. If storing converted it and the lookup did not, the row
  // would not be found.
  EXPECT_NE(context_->FindVariantSetting(u"Search", u"2024-01-01 00:00:00", u""), nullptr);
  // Another login has its own table.
  context_->CurrrentLogin = u"Ann";
  EXPECT_EQ(context_->FindVariantSetting(u"Search", u"Modules", u"Mine"), nullptr);
}

class SearchOnFilesSettings : public LoadedContext {
 protected:
  void AddDirectory(AStrView path, AStrView name, AStrView filter) {
    ValueTreeRow* row = AppendTableRow(context_->FileLibraryDirectories);
    SetCellText(row, names::Path, path);
    SetCellText(row, names::Name, name);
    SetCellText(row, names::FilterByExtentions, filter);
  }
  std::filesystem::path Folder() const { return folder_ / "SearchOnFiles"; }
  // Binary mode keeps "\r\n" and the byte order mark as they are on disk. A file that can't be
  // opened gives an empty text.
  std::string Read(const std::string& file) const {
    std::ifstream in(Folder() / file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
};

TEST_F(SearchOnFilesSettings, OneFilePerDirectoryAndOldFilesGone) {
  // This also creates SearchOnFiles itself, which the two streams below need, as a stream creates
  // no folders.
  std::filesystem::create_directories(Folder() / "keep.ini");  // a folder, not a file
  std::ofstream(Folder() / "Old.ini") << "x";
  std::ofstream(Folder() / "notes.txt") << "x";
  AddDirectory(u"/srv/docs", u"Docs", u"*.txt,*.doc");
  AddDirectory(u"/srv/plain", u"Plain", u"");
  AddDirectory(u"/srv/first", u"Twice", u"");
  AddDirectory(u"/srv/second", u"Twice", u"*.bsl");
  WriteSearchOnFilesSettings(*context_);

  // No row is named Old, so its ini file goes; the other two stay for their extension and for
  // being a folder.
  EXPECT_FALSE(std::filesystem::exists(Folder() / "Old.ini"));
  EXPECT_TRUE(std::filesystem::exists(Folder() / "notes.txt"));
  EXPECT_TRUE(std::filesystem::is_directory(Folder() / "keep.ini"));
  EXPECT_EQ(Read("Docs.ini"),
            "\xEF\xBB\xBF[ParametersCheckingModules]\r\nCatalogExternalFiles=/srv/docs\r\n"
            "FilterByFileName=*.txt,*.doc\r\n");
  // An empty filter leaves out the FilterByFileName line altogether.
  EXPECT_EQ(Read("Plain.ini"),
            "\xEF\xBB\xBF[ParametersCheckingModules]\r\nCatalogExternalFiles=/srv/plain\r\n");
  EXPECT_EQ(Read("Twice.ini"),  // the later row wins
            "\xEF\xBB\xBF[ParametersCheckingModules]\r\nCatalogExternalFiles=/srv/second\r\n"
            "FilterByFileName=*.bsl\r\n");
}

TEST_F(SearchOnFilesSettings, NamesLeavingTheFolderAreSkipped) {
  // Joined to the folder, this name would give escape.ini one level up, which is the path checked
  // below.
  AddDirectory(u"/srv/a", u"../escape", u"");
  AddDirectory(u"/srv/b", u"sub/inner", u"");
  // Comes after the two skipped rows to show that writing goes on past them.
  AddDirectory(u"/srv/c", u"Good", u"");
  WriteSearchOnFilesSettings(*context_);
  EXPECT_FALSE(std::filesystem::exists(folder_ / "escape.ini"));
  EXPECT_FALSE(std::filesystem::exists(Folder() / "sub"));
  EXPECT_TRUE(std::filesystem::exists(Folder() / "Good.ini"));
}

TEST(SearchOnFilesSettingsWithoutStore, NothingIsWrittenAnywhere) {
  TWebContext context;  // no settings directory
  context.FileLibraryDirectories->AddMissingColumns(u"Path,Name,FilterByExtentions");
  ValueTreeRow* row = AppendTableRow(context.FileLibraryDirectories);
  row->SetL(names::Name, StoredTextValue(u"kovra-never-written"));
  WriteSearchOnFilesSettings(context);
  // With an empty directory the joined path could start at the root or at the working directory,
  // so both places are checked.
  EXPECT_FALSE(std::filesystem::exists("/SearchOnFiles/kovra-never-written.ini"));
  EXPECT_FALSE(std::filesystem::exists("SearchOnFiles"));
}

}  // namespace
