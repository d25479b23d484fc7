// Loading the settings store (first run, missing and reordered files, existing rows kept) and
// saving it (digests of typed passwords, the 7-day limit of sessions, failures, round trip).
#include "users/settings_store.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "runtime/password_digest.h"
#include "store_fixture.h"
#include "users/accessible_objects.h"
#include "users/logins_rights.h"
#include "users/settings_save.h"

using namespace kovra;
using kovra::testing::LogHas;
using kovra::testing::StoreTest;

namespace {

// Checks the settings store from loading to closing. Load fills a TWebContext from a folder that
// may be empty, partial or written with other columns. The tests then change its tables, and
// SaveLoginsTable, SaveRightsTable, SaveSettingsTables or CloseSettingsStore writes them out as
// .sft files. RowsOf shows a table in memory and ReadRows a file, both as cells joined with |, so
// the two can be compared directly.
constexpr char16_t kRightsView[] = u"Description,ДоступДляНовых,ReadOnly";
// The order of the columns here is the order of the cells in the expected rows: "Guest|||Guest|"
// is a login with Includ, Password and Properties empty.
constexpr char16_t kLoginsView[] = u"Description,Includ,Password,Rights,Properties";

}  // namespace

class LoadStoreTest : public StoreTest {};

TEST_F(LoadStoreTest, FirstRunOnAnEmptyDirectory) {
  TWebContext store;
  Load(store);

  EXPECT_EQ(store.CatalogExternalSettings, Dir() + u"/");
  EXPECT_EQ(RowsOf(store.TableRights, kRightsView),
            (std::vector<AStr>{u"Administrator|1|", u"Browse|1|1", u"Guest||1"}));
  // The built-in password is stored as its digest like any other. Analyst and Guest get no
  // password at all.
  const AStr adminDigest = PasswordDigest(DefaultAdministratorPassword);
  EXPECT_EQ(RowsOf(store.TableLogins, kLoginsView),
            (std::vector<AStr>{u"Administrator|1|" + adminDigest + u"|Administrator|AllFunctions=1",
                               u"Analyst|1||Browse|AllFunctions=1", u"Guest|||Guest|"}));
  EXPECT_EQ(RowsOf(store.TableGeneralParameters, u"Property,Value,Type"),
            (std::vector<AStr>{u"CountRowsPerOnePieceData|100|Number.6",
                               u"CountRowsPerOneCell|5|Number.6",
                               u"MaxSizeDownloadFile|31457280|Number.10",
                               u"MaxSizeAllDownloadFiles|943718400|Number.10"}));
  EXPECT_EQ(
      RowsOf(store.TableTypesFiles, u"TypeFile,Presentation,Similar"),
      (std::vector<AStr>{u"txt|Text|ini,log,f1c,mlg,www,inf,cs,ins,srt,gitignore,oem,mht,als,m3u",
                         u"jpg|Image|jpe,jpeg", u"ogg|Audio|mp3,wav", u"mkv|Video|avi,mp4",
                         u"zip|Archive|rar", u"xml|XML|fb2"}));
  // The four general parameters are also held as numbers in the context, and they must agree with
  // the rows of the table.
  EXPECT_EQ(store.CountRowsPerOnePieceData, 100);
  EXPECT_EQ(store.CountRowsPerOneCell, 5);
  EXPECT_EQ(store.MaxSizeDownloadFile, 31457280);
  EXPECT_EQ(store.MaxSizeAllDownloadFiles, 943718400);
  EXPECT_EQ(store.FailedPasswordCount, 0);
  ASSERT_NE(store.MonthNames, nullptr);
  EXPECT_EQ(StrConcatArray(store.MonthNames, u","),
            u"January,February,March,April,May,June,July,August,September,October,November,"
            u"December");
  EXPECT_EQ(RowsOf(store.FileLibraryDirectories, u"Path,Name,FilterByExtentions"),
            (std::vector<AStr>{u"C:/Temp|DirectoryForTest|"}));

  // Files of a first run: the logins, the three tables written before the parameters and file
  // types were added, the administrator's sessions; the rights table is not written.
  EXPECT_TRUE(std::filesystem::is_directory(dir_ + "/Rights"));
  EXPECT_FALSE(Exists(u"TableRights.sft"));
  EXPECT_EQ(ReadRows(u"TableLogins.sft", kLoginsView), RowsOf(store.TableLogins, kLoginsView));
  EXPECT_TRUE(Exists(u"TableGeneralParameters.sft"));
  EXPECT_TRUE(ReadRows(u"TableGeneralParameters.sft", u"Property").empty());
  EXPECT_TRUE(Exists(u"TableServiceParameters.sft"));
  EXPECT_TRUE(ReadRows(u"TableTypesFiles.sft", u"TypeFile").empty());
  EXPECT_TRUE(Exists(u"Logins/Administrator/TableParametersSessions.sft"));

  // A new store is its owner's only, and its Administrator, whose password is the built-in one,
  // answers scrambled questions only: the client program's, never a browser's.
  EXPECT_EQ(RowsOf(store.TableLogins, u"Description,Deflate"),
            (std::vector<AStr>{u"Administrator|1", u"Analyst|", u"Guest|"}));
  // The flag is checked in the file too, because the next start reads it from there.
  EXPECT_EQ(ReadRows(u"TableLogins.sft", u"Description,Deflate")[0], u"Administrator|1");
  // The mask leaves the nine permission bits of owner, group and others, so a sticky or set-group
  // bit on the folder does not matter.
  EXPECT_EQ(std::filesystem::status(dir_).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
  EXPECT_TRUE(LogHas(u"By default, when the client connects for the first time through the shared "
                     u"folder: Login: Administrator, Password: " + DefaultAdministratorPassword));

  // A store that exists is left as its owner set it.
  CloseSettingsStore(store);
  // Group access is added on purpose: if the second load made the folder private again, the
  // comparison below would show it.
  std::filesystem::permissions(dir_, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                         std::filesystem::perms::group_exec);
  // Without clearing the log, the message of the first run would still be there and the last check
  // would fail.
  LogClear();
  TWebContext again;
  Load(again);
  EXPECT_EQ(std::filesystem::status(dir_).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                std::filesystem::perms::group_exec);
  EXPECT_FALSE(LogHas(u"By default, when the client connects for the first time"));
}

// A folder with the sticky bit, as shared temporary folders have, must keep its permissions. An
// ordinary folder of the same user that is open to all is narrowed to its owner.
TEST(SettingsFolder, AFolderSharedByDesignOrAnothersIsLeftAsItIs) {
  kovra::testing::TempFolder folder;
  namespace fs = std::filesystem;
  const fs::path shared = fs::path(folder.Native()) / "shared";
  fs::create_directory(shared);
  fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
  MakeSettingsFolderPrivate(Utf8ToAStr(shared.string()));
  // Compared without a mask, so the sticky bit has to survive as well.
  EXPECT_EQ(fs::status(shared).permissions(), fs::perms::all | fs::perms::sticky_bit);
  const fs::path own = fs::path(folder.Native()) / "own";
  fs::create_directory(own);
  fs::permissions(own, fs::perms::all);
  // The path is given with a slash at its end here and without one above, so both forms are tried.
  MakeSettingsFolderPrivate(Utf8ToAStr(own.string()) + u"/");
  EXPECT_EQ(fs::status(own).permissions(), fs::perms::owner_all);
}

TEST_F(LoadStoreTest, NoSettingsDirectoryOnlyLogs) {
  TWebContext store;
  // LoadSettingsStore is called with no folder set. It logs and leaves the store unloaded, and the
  // two functions that return tables kept under the folder give nullptr.
  LoadSettingsStore(store);
  EXPECT_TRUE(LogHas(u"External settings directory is not set"));
  EXPECT_FALSE(store.SettingsLoaded());
  EXPECT_EQ(store.TableLogins->RowCount(), 0);
  EXPECT_EQ(GetRightsAccessibleObjects(store, u"Guest"), nullptr);
  EXPECT_EQ(GetLoginSessionsTable(store, u"Guest"), nullptr);
  EXPECT_TRUE(SaveSettingsTables(store));  // nothing to write
  // Closing must also cope with a store that was never loaded.
  CloseSettingsStore(store);
}

TEST_F(LoadStoreTest, ADirectoryWithItsSlashIsUsedUnchanged) {
  TWebContext store;
  // The folder is set by hand so that the slash reaches the loader as written; it must not be
  // doubled.
  store.CatalogExternalSettings = Dir() + u"/";
  LoadSettingsStore(store);
  EXPECT_EQ(store.CatalogExternalSettings, Dir() + u"/");
  EXPECT_TRUE(Exists(u"TableLogins.sft"));
}

// A login without rights gets a profile by its name, and spaces alone count as no rights.
// Administrator2 begins with Administrator and gets that profile, while MyAdministrator has the
// word further on and becomes Guest. Petrov keeps Custom.
TEST_F(LoadStoreTest, LoginsWithoutRightsGetAProfileWhenTheRightsAreMissing) {
  WriteTable(u"TableLogins.sft", u"Description,Rights",
             {{u"Administrator2", u""},
              {u"ТестерИванов", u"  "},
              {u"Ivan", u""},
              {u"MyAdministrator", u""},
              {u"Petrov", u"Custom"}});
  TWebContext store;
  Load(store);
  EXPECT_EQ(RowsOf(store.TableLogins, u"Description,Rights"),
            (std::vector<AStr>{u"Administrator2|Administrator", u"ТестерИванов|Browse",
                               u"Ivan|Guest", u"MyAdministrator|Guest", u"Petrov|Custom"}));
  // The three built-in profiles are made and no more: Custom, named by Petrov, is not added.
  EXPECT_EQ(store.TableRights->RowCount(), 3);
  // Only the table in memory changed.
  EXPECT_EQ(ReadRows(u"TableLogins.sft", u"Rights"),
            (std::vector<AStr>{u"", u"  ", u"", u"", u"Custom"}));
}

// The two tables are completed separately. A rights file that exists is taken as it is, without
// the built-in profiles, while the missing logins are made and written.
TEST_F(LoadStoreTest, RightsPresentAndLoginsMissing) {
  WriteTable(u"TableRights.sft", kRightsView, {{u"Managers", u"", u"1"}});
  TWebContext store;
  Load(store);
  EXPECT_EQ(RowsOf(store.TableRights, u"Description"), (std::vector<AStr>{u"Managers"}));
  EXPECT_EQ(RowsOf(store.TableLogins, u"Description"),
            (std::vector<AStr>{u"Administrator", u"Analyst", u"Guest"}));
  EXPECT_EQ(ReadRows(u"TableLogins.sft", u"Description").size(), 3u);
}

// Defaults fill gaps and do not replace what is there. One parameter of the file and three added
// ones make 4, with 50 kept for the first; one file type and five added ones make 6.
TEST_F(LoadStoreTest, RowsAlreadyPresentKeepTheirValues) {
  WriteTable(u"TableLogins.sft", u"Description", {{u"Ivan"}});
  WriteTable(u"TableGeneralParameters.sft", u"Property,Value,Type",
             {{u"CountRowsPerOnePieceData", u"50", u"Number.3"}});
  WriteTable(u"TableTypesFiles.sft", u"TypeFile,Similar,Presentation",
             {{u"txt", u"text", u"Plain text"}});
  TWebContext store;
  Load(store);
  const std::vector<AStr> parameters = RowsOf(store.TableGeneralParameters, u"Property,Value,Type");
  ASSERT_EQ(parameters.size(), 4u);
  EXPECT_EQ(parameters[0], u"CountRowsPerOnePieceData|50|Number.3");
  EXPECT_EQ(parameters[1], u"CountRowsPerOneCell|5|Number.6");
  const std::vector<AStr> types = RowsOf(store.TableTypesFiles, u"TypeFile,Similar,Presentation");
  ASSERT_EQ(types.size(), 6u);
  EXPECT_EQ(types[0], u"txt|text|Plain text");
  EXPECT_EQ(types[1], u"jpg|jpe,jpeg|Image");
  // Not a first run: nothing was written.
  EXPECT_TRUE(ReadRows(u"TableGeneralParameters.sft", u"Property").size() == 1);
  EXPECT_FALSE(Exists(u"TableServiceParameters.sft"));
}

// Columns are matched by name and not by place: Extra is dropped, and columns the file lacks are
// added with empty cells.
TEST_F(LoadStoreTest, ReorderedAndForeignColumnsAreReconciled) {
  WriteTable(u"TableLogins.sft", u"Rights,Extra,Includ,Description,Password",
             {{u"Guest", u"x", u"1", u"Ivan", u""}, {u"Browse", u"y", u"", u"Olga", u"pw"}});
  TWebContext store;
  Load(store);
  EXPECT_EQ(store.TableLogins->ColumnByNameText(u"Extra"), nullptr);
  for (const char16_t* column : {u"Description", u"Password", u"Includ", u"HideInList", u"ReadOnly",
                                 u"Properties", u"MomentLastQuestion", u"Deflate", u"Rights"}) {
    EXPECT_NE(store.TableLogins->ColumnByNameText(column), nullptr) << AStrToUtf8(column);
  }
  // Olga's typed pw is still plain text after loading. The digest is made when the logins are
  // saved, not when they are read.
  EXPECT_EQ(RowsOf(store.TableLogins, u"Description,Includ,Rights,Password,Deflate"),
            (std::vector<AStr>{u"Ivan|1|Guest||", u"Olga||Browse|pw|"}));
}

class SaveStoreTest : public StoreTest {};

// A password is replaced by its digest on saving unless it is blank or already has the shape of a
// digest. The cell in memory must change along with the file, so that a later save finds a digest
// and does not make a digest of it again.
TEST_F(SaveStoreTest, TypedPasswordsAreSavedAsDigests) {
  const AStr digest = PasswordDigest(u"secret");
  struct Case {
    AStr stored;
    AStr saved;
  } cases[] = {
      {u"secret", PasswordDigest(u"secret")},
      {u" pw ", PasswordDigest(u" pw ")},                // digest of the untrimmed text
      {digest, digest},                                  // already a digest
      {AStr(36, u'x'), PasswordDigest(AStr(36, u'x'))},  // 36 characters, not a digest
      // The shape of a digest with letters no digest has.
      {u"zzzzzzzz-zzzz-zzzz-zzzz-zzzzzzzzzzzz",
       PasswordDigest(u"zzzzzzzz-zzzz-zzzz-zzzz-zzzzzzzzzzzz")},
      {u"", u""},
      {u"   ", u"   "},
  };
  TWebContext store;
  Load(store);
  // The default logins are removed so that row i belongs to case i.
  store.TableLogins->DeleteAllRows();
  for (const Case& c : cases) {
    ValueTreeRow* row = AppendTableRow(store.TableLogins);
    // The row is already appended when it is counted, so the names run from L1.
    row->SetSByName(u"Description", u"L" + IntToString(store.TableLogins->RowCount()));
    SetCellByName(row, u"Password", c.stored);
  }
  SaveLoginsTable(store);
  const std::vector<AStr> saved = ReadRows(u"TableLogins.sft", u"Password");
  ASSERT_EQ(saved.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(saved[i], cases[i].saved) << i;
    EXPECT_EQ((*store.TableLogins->rows)[i]->GetSByName(u"Password"), cases[i].saved) << i;
  }
}

// The accepted shape is 36 characters: groups of 8, 4, 4, 4 and 12 small hexadecimal digits joined
// by hyphens. The refused texts show capitals, the letter g, a 0 in place of the first hyphen, a
// last group of 11, and nothing at all.
TEST(DigestShape, OnlyTheExactShapeCounts) {
  EXPECT_TRUE(IsDigestShaped(PasswordDigest(u"x")));
  EXPECT_TRUE(IsDigestShaped(u"0123abcd-0000-ffff-9999-0123456789ab"));
  EXPECT_FALSE(IsDigestShaped(u"0123ABCD-0000-ffff-9999-0123456789ab"));
  EXPECT_FALSE(IsDigestShaped(u"0123abcd-0000-ffff-9999-0123456789ag"));
  EXPECT_FALSE(IsDigestShaped(u"0123abcd00000-ffff-9999-0123456789ab"));
  EXPECT_FALSE(IsDigestShaped(u"0123abcd-0000-ffff-9999-0123456789a"));
  EXPECT_FALSE(IsDigestShaped(u""));
}

TEST_F(SaveStoreTest, SessionsUnusedForSevenDaysAreLeftOut) {
  TWebContext store;
  Load(store);
  ValueTable* sessions = GetLoginSessionsTable(store, u"Analyst");
  ASSERT_NE(sessions, nullptr);
  // The moment is taken once, so the ages of all rows are measured from the same point.
  const int64_t now = MomentSeconds(CurrentMoment());
  struct Row {
    const char16_t* session;
    const char16_t* tab;
    // The limit is 7 × 86400 = 604800 seconds. The edge row is 604795 seconds old, which leaves
    // five seconds for the save to run before the row would pass the limit.
    int64_t age;  // seconds since last use
    // The file has one line for each property, so 2 gives two lines and 0 gives none.
    int properties;
  } rows[] = {
      {u"s1", u"t-old", 8 * 86400, 1},     // left out
      {u"s1", u"t-recent", 6 * 86400, 2},  // kept
      {u"s1", u"", 30 * 86400, 1},         // session-wide: always kept
      {u"", u"", 30 * 86400, 1},           // login-wide: always kept
      {u"s2", u"t-empty", 60, 0},          // no properties: no line
      {u"s3", u"t-edge", 604800 - 5, 1},   // just inside the limit
  };
  for (const Row& r : rows) {
    ValueTreeRow* row = AppendTableRow(sessions);
    row->SetSByName(u"Session", r.session);
    row->SetSByName(u"Tab", r.tab);
    // The age is turned into a moment: 6 × 86400 = 518400 seconds back is within the limit, and 8
    // × 86400 = 691200 is beyond it.
    row->SetLByName(u"MomentChange", MomentValue(now - r.age));
    ValueTable* properties = NewValueTable(kTabPropertiesColumns);
    for (int p = 0; p < r.properties; ++p) {
      ValueTreeRow* property = AppendTableRow(properties);
      property->SetSByName(u"Property", u"p" + IntToString(p));
      // The value repeats the tab, so a line of the file tells which row it came from. Rows
      // without a tab give "-v".
      property->SetSByName(u"Value", AStr(r.tab) + u"-v");
    }
    row->SetOByName(u"TablePropertiesTab", properties);
  }
  ASSERT_TRUE(SaveSettingsTables(store));
  EXPECT_EQ(ReadRows(u"Logins/Analyst/TableParametersSessions.sft", u"Session,Tab,Property,Value"),
            (std::vector<AStr>{u"s1|t-recent|p0|t-recent-v", u"s1|t-recent|p1|t-recent-v",
                               u"s1||p0|-v", u"||p0|-v", u"s3|t-edge|p0|t-edge-v"}));
  // Rows left out of the file stay in memory.
  EXPECT_EQ(sessions->RowCount(), 6);
}

TEST_F(SaveStoreTest, ALoginWithoutSessionsRowsHasNoSessionsFile) {
  TWebContext store;
  Load(store);
  ValueTable* sessions = GetLoginSessionsTable(store, u"Administrator");
  ASSERT_EQ(sessions->RowCount(), 1);  // the login-wide row of the first run
  ASSERT_TRUE(Exists(u"Logins/Administrator/TableParametersSessions.sft"));
  // The table stays loaded but empty. Saving it must delete the file of the first run, or the
  // removed row would come back with the next load.
  sessions->DeleteAllRows();
  ASSERT_TRUE(SaveSettingsTables(store));
  EXPECT_FALSE(Exists(u"Logins/Administrator/TableParametersSessions.sft"));
}

// Logins, profiles, both kinds of parameters, file types, variants and sessions all get a row that
// a first run does not make. Equal tables at the end therefore cannot come from the defaults
// alone.
TEST_F(SaveStoreTest, SaveThenLoadGivesTheSameStore) {
  TWebContext first;
  Load(first);
  CreateLogin(first, u"Ivan", u"1", u"")->SetSByName(u"Properties", u"ShowNames=1");
  CreateRightsProfile(first, u"Managers", u"");
  SetGeneralParameter(first, u"Extra", u"7", u"Number.6", u"0");
  SetServiceParameter(first, u"ObjectCount.Catalog.Goods", u"12", u"Number.10", u"1");
  AddFileType(first, u"pdf", u"Document", u"");
  ValueTable* variants = GetLoginVariantSettings(first, u"Ivan");
  ValueTreeRow* variant = AppendTableRow(variants);
  variant->SetSByName(u"Type", u"Script");
  variant->SetSByName(u"Text", u"line");
  ValueTable* sessions = GetLoginSessionsTable(first, u"Ivan");
  ValueTreeRow* session = AppendTableRow(sessions);
  session->SetSByName(u"Session", u"42");
  session->SetSByName(u"Tab", u"3");
  // The current moment keeps the tab within the seven-day limit; without a recent moment the row
  // could be left out of the file.
  session->SetLByName(u"MomentChange", CurrentMoment());
  ValueTable* properties = NewValueTable(kTabPropertiesColumns);
  ValueTreeRow* property = AppendTableRow(properties);
  property->SetSByName(u"Property", u"page");
  property->SetSByName(u"Value", u"Main");
  session->SetOByName(u"TablePropertiesTab", properties);
  // The logins and the rights are saved by their own calls before the store is closed.
  SaveLoginsTable(first);
  SaveRightsTable(first);
  CloseSettingsStore(first);

  TWebContext second;
  Load(second);
  // Closing leaves these tables in memory, so the first store can still be compared after it.
  EXPECT_EQ(RowsOf(second.TableLogins, kLoginsColumns), RowsOf(first.TableLogins, kLoginsColumns));
  EXPECT_EQ(RowsOf(second.TableRights, kRightsColumns), RowsOf(first.TableRights, kRightsColumns));
  EXPECT_EQ(RowsOf(second.TableGeneralParameters, kParametersColumns),
            RowsOf(first.TableGeneralParameters, kParametersColumns));
  EXPECT_EQ(RowsOf(second.TableServiceParameters, kParametersColumns),
            RowsOf(first.TableServiceParameters, kParametersColumns));
  EXPECT_EQ(RowsOf(second.TableTypesFiles, kTypesFilesColumns),
            RowsOf(first.TableTypesFiles, kTypesFilesColumns));
  EXPECT_EQ(RowsOf(GetLoginVariantSettings(second, u"Ivan"), kVariantSettingsColumns),
            (std::vector<AStr>{u"Script|||line|"}));
  ValueTable* loaded = GetLoginSessionsTable(second, u"Ivan");
  ASSERT_EQ(loaded->RowCount(), 1);
  const ValueTreeRow* loadedRow = (*loaded->rows)[0];
  EXPECT_EQ(loadedRow->GetSByName(u"Session"), u"42");
  EXPECT_EQ(loadedRow->GetSByName(u"Tab"), u"3");
  // The properties of a tab are a table inside the session row, so they are taken out and compared
  // separately.
  EXPECT_EQ(RowsOf(static_cast<ValueTable*>(loadedRow->GetVByName(u"TablePropertiesTab")),
                   u"Property,Value"),
            (std::vector<AStr>{u"page|Main"}));
}

TEST_F(SaveStoreTest, AFailedWriteStopsTheSave) {
  TWebContext store;
  Load(store);
  // Analyst's sessions are loaded so that the save has a login's table in hand.
  GetLoginSessionsTable(store, u"Analyst");
  // What the save would write after the general parameters is removed beforehand. If it is still
  // missing afterwards, the save stopped at the failure and did not go on.
  std::filesystem::remove(dir_ + "/TableServiceParameters.sft");
  std::filesystem::remove_all(dir_ + "/Logins");
  // A folder in the place of the file: the rename over it fails whoever runs the test.
  std::filesystem::remove(dir_ + "/TableGeneralParameters.sft");
  std::filesystem::create_directories(dir_ + "/TableGeneralParameters.sft/x");
  LogClear();
  EXPECT_FALSE(SaveSettingsTables(store));
  EXPECT_TRUE(LogHas(u"Can not write a file - " + PathOf(u"TableGeneralParameters.sft")));
  EXPECT_FALSE(Exists(u"TableServiceParameters.sft"));
  EXPECT_FALSE(Exists(u"Logins"));
}

// The result is 1 when a file is written, when it is deleted and when there was nothing to delete.
// A table without rows still gets a file here, unlike the sessions table; nullptr is what deletes
// it.
TEST_F(SaveStoreTest, LoginTablesAreWrittenOrDeleted) {
  TWebContext store;
  Load(store);
  ValueTable* empty = NewValueTable(u"A,B");
  EXPECT_EQ(SaveLoginTable(store, empty, u"Ivan", u"Custom"), 1);
  EXPECT_TRUE(Exists(u"Logins/Ivan/Custom.sft"));
  // One more column is asked for than was saved. C is added on loading, so there are 3 columns and
  // no rows.
  ValueTable* loaded = LoadLoginTable(store, u"Ivan", u"Custom", u"A,B,C");
  EXPECT_EQ(loaded->RowCount(), 0);
  EXPECT_EQ(loaded->ColumnCount(), 3);
  // Both tables belong to the test: the loaded one is handed over to the caller, and saving does
  // not take over the one passed in.
  DeleteObject1C(loaded);
  EXPECT_EQ(SaveLoginTable(store, nullptr, u"Ivan", u"Custom"), 1);
  EXPECT_FALSE(Exists(u"Logins/Ivan/Custom.sft"));
  EXPECT_EQ(SaveLoginTable(store, nullptr, u"Ivan", u"Custom"), 1);  // nothing to delete
  DeleteObject1C(empty);
}

TEST_F(SaveStoreTest, ClosingListsTheSiteFilesForRemoval) {
  TWebContext store;
  Load(store);
  // An entry left from before shows that closing replaces the list and does not add to it: two
  // names remain, not three.
  store.AnswerFiles->Add(u"/tmp/old", u"old.txt");
  for (const char16_t* name : {u"a.pdf", u"b.jpg"}) {
    AppendTableRow(store.SiteFileCache)->SetSByName(u"FileNameOnSite", name);
  }
  // One row, even without properties, is enough for closing to write the login's sessions file.
  // The cache of sessions is emptied after that.
  AppendTableRow(GetLoginSessionsTable(store, u"Analyst"))->SetSByName(u"Session", u"1");
  CloseSettingsStore(store);
  ASSERT_EQ(store.AnswerFiles->Count(), 2);
  // The value is empty and the name stands in the presentation, the other way to tell these
  // entries from the old one, which had a path as its value.
  EXPECT_EQ(store.AnswerFiles->values[0], u"");
  EXPECT_EQ(store.AnswerFiles->presentations[0], u"a.pdf");
  EXPECT_EQ(store.AnswerFiles->presentations[1], u"b.jpg");
  EXPECT_EQ(store.LoginSessionsCache->Count(), 0);
  EXPECT_TRUE(Exists(u"Logins/Analyst/TableParametersSessions.sft"));
}
