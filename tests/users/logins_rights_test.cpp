// Making, copying and removing logins and rights profiles, and the refusal of names that would
// lead out of their folders.
#include "users/logins_rights.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "datasource/data_base_server.h"
#include "runtime/exception.h"
#include "runtime/password_digest.h"
#include "store_fixture.h"
#include "users/accessible_objects.h"
#include "users/settings_save.h"
#include "users/store_names.h"

using namespace kovra;
using kovra::testing::StoreTest;

// Runs each test on a freshly loaded store that starts with the logins Administrator, Analyst and
// Guest and the profiles Administrator, Browse and Guest. Logins and Profiles give the names in
// table order, so a test can compare the whole list before and after a call.
class LoginsTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    Load(store_);
  }
  std::vector<AStr> Logins() const { return RowsOf(store_.TableLogins, u"Description"); }
  std::vector<AStr> Profiles() const { return RowsOf(store_.TableRights, u"Description"); }
  TWebContext store_;
};

TEST_F(LoginsTest, MadeUpNamesTakeTheFirstFreeNumber) {
  CreateLogin(store_, u"Login2", u"1", u"");
  CreateLogin(store_, u"Login4", u"1", u"");
  // Without a name or model the base is "Login" and numbering starts at 2. Login2 is taken, so 3
  // is the first gap; the next call finds 2, 3 and 4 taken and gets 5.
  EXPECT_EQ(CreateLogin(store_, u"", u"1", u"")->GetSByName(u"Description"), u"Login3");
  EXPECT_EQ(CreateLogin(store_, u"  ", u"1", u"")->GetSByName(u"Description"), u"Login5");
  // All of base2 .. base99 taken: the existing base99 is given back.
  for (int n = 2; n <= 99; ++n) CreateLogin(store_, u"Full" + IntToString(n), u"", u"");
  const int64_t count = store_.TableLogins->RowCount();
  // No login is called Full, yet the model's name still serves as the base for the made-up name.
  // With Full2 to Full99 taken, no row is added.
  EXPECT_EQ(CreateLogin(store_, u"", u"", u"Full")->GetSByName(u"Description"), u"Full99");
  EXPECT_EQ(store_.TableLogins->RowCount(), count);
}

TEST_F(LoginsTest, ACopyCarriesTheModelsCellsButNoPassword) {
  ValueTreeRow* ivan = CreateLogin(store_, u"Ivan", u"1", u"");
  ivan->SetSByName(u"Password", PasswordDigest(u"pw"));
  ivan->SetSByName(u"Rights", u"Browse");
  ivan->SetSByName(u"Properties", u"ShowNames=1");
  ivan->SetSByName(u"Deflate", u"1");
  // The new name comes from the model, so Ivan gives Ivan2. Includ is passed blank here, and the 1
  // expected below is the model's; only the password is left empty.
  ValueTreeRow* copy = CreateLogin(store_, u"", u"", u"Ivan");
  EXPECT_EQ(
      RowsOf(store_.TableLogins, u"Description,Password,Includ,Rights,Properties,Deflate").back(),
      u"Ivan2||1|Browse|ShowNames=1|1");
  EXPECT_EQ(copy->GetSByName(u"Description"), u"Ivan2");
  // A model that does not exist is ignored.
  EXPECT_EQ(CreateLogin(store_, u"Solo", u"1", u"Nobody")->GetSByName(u"Rights"), u"");
}

TEST_F(LoginsTest, ANameIsTrimmedAndAnExistingLoginIsReturnedUnchanged) {
  ValueTreeRow* petrov = CreateLogin(store_, u"  Petrov ", u"1", u"");
  EXPECT_EQ(petrov->GetSByName(u"Description"), u"Petrov");
  petrov->SetSByName(u"Rights", u"Guest");
  const int64_t count = store_.TableLogins->RowCount();
  // The same row must come back. The blank Includ and the model Analyst passed here are ignored,
  // as the checks below show.
  EXPECT_EQ(CreateLogin(store_, u"Petrov", u"", u"Analyst"), petrov);
  EXPECT_EQ(store_.TableLogins->RowCount(), count);
  EXPECT_EQ(petrov->GetSByName(u"Includ"), u"1");
  EXPECT_EQ(petrov->GetSByName(u"Rights"), u"Guest");
}

TEST_F(LoginsTest, ANewAdministratorGetsTheDefaultPasswordDigest) {
  // The loaded store already has an Administrator, and CreateLogin would just return that row, so
  // the table is emptied to reach the creation path.
  store_.TableLogins->DeleteAllRows();
  // The default password is a global that other tests share, so it is put back at the end.
  const AStr saved = DefaultAdministratorPassword;
  DefaultAdministratorPassword = u"changed-default";
  ValueTreeRow* admin = CreateLogin(store_, u"Administrator", u"1", u"");
  EXPECT_EQ(admin->GetSByName(u"Password"), PasswordDigest(u"changed-default"));
  EXPECT_EQ(admin->GetSByName(u"Properties"), u"ShowNames=1");

  // With a model the copy replaces both.
  store_.TableLogins->DeleteAllRows();
  CreateLogin(store_, u"Model", u"1", u"")->SetSByName(u"Properties", u"AllFunctions=1");
  admin = CreateLogin(store_, u"Administrator", u"1", u"Model");
  // A copy never takes a password, and the default one is not filled in either, so the cell is
  // blank.
  EXPECT_EQ(admin->GetSByName(u"Password"), u"");
  EXPECT_EQ(admin->GetSByName(u"Properties"), u"AllFunctions=1");
  DefaultAdministratorPassword = saved;
}

TEST_F(LoginsTest, NamesThatWouldLeaveTheirFolderAreRefused) {
  // Built from a count and a character, because a string literal would be cut at the zero when
  // converted.
  const AStr nul(1, u'\0');
  const AStr unsafe[] = {u"..",   u".",    u"../evil",        u"a/b",
                         u"a\\b", u"/etc", u"x" + nul + u"y", u"..\\..\\evil"};
  const std::vector<AStr> logins = Logins();
  const std::vector<AStr> profiles = Profiles();
  for (const AStr& name : unsafe) {
    SCOPED_TRACE(AStrToUtf8(name));
    // Written out instead of EXPECT_THROW so that the message can be checked too; it ends with the
    // refused name.
    try {
      CreateLogin(store_, name, u"1", u"");
      ADD_FAILURE() << "login made";
    } catch (const Exception& error) {
      EXPECT_EQ(error.Message(), u"The name can not be used in a file path - " + name);
    }
    EXPECT_THROW(CreateRightsProfile(store_, name, u"Browse"), Exception);
    // Only names with a separator stay refused once a number is appended: "a/b" would give "a/b2".
    // From ".." comes "..2", which is an ordinary file name.
    if (name.find_first_of(u"/\\") != AStr::npos) {
      EXPECT_THROW(CreateLogin(store_, u"", u"1", name), Exception);  // made-up name from it
    }
  }
  // A refusal must come before any row is added, so both lists are the same as before the loop.
  EXPECT_EQ(Logins(), logins);
  EXPECT_EQ(Profiles(), profiles);
  // Nothing was made beside or above the settings directory.
  std::vector<std::string> entries;
  for (const auto& entry : std::filesystem::directory_iterator(dir_ + "/Logins")) {
    entries.push_back(entry.path().filename().string());
  }
  // The folder of Administrator is the only one, so no refused login left a folder behind.
  EXPECT_EQ(entries, std::vector<std::string>{"Administrator"});
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dir_).parent_path() / "evil"));
}

TEST_F(LoginsTest, UnsafeNamesAlreadyInTheTablesTouchNoFile) {
  // A logins file edited by hand may hold any name.
  ValueTreeRow* row = AppendTableRow(store_.TableLogins);
  // The row is written directly into the table, which bypasses the name check in CreateLogin.
  row->SetSByName(u"Description", u"../../escape");
  ValueTable* sessions = GetLoginSessionsTable(store_, u"../../escape");
  // An unsafe name still gives an empty table and not null, so a caller can use the result as
  // usual.
  ASSERT_NE(sessions, nullptr);
  EXPECT_EQ(sessions->RowCount(), 0);
  GetLoginVariantSettings(store_, u"../../escape");
  // Saving reports success: a login whose name cannot be a folder is passed over and does not fail
  // the whole save.
  EXPECT_TRUE(SaveSettingsTables(store_));
  // The login name and the table name are checked separately, and either one being unsafe gives
  // -1.
  EXPECT_EQ(SaveLoginTable(store_, sessions, u"../../escape", u"X"), -1);
  EXPECT_EQ(SaveLoginTable(store_, sessions, u"Ivan", u"../X"), -1);
  // The row can still be removed, although there is no folder that may be touched for it.
  EXPECT_TRUE(RemoveLogin(store_, u"../../escape"));
  ValueTable* objects = GetRightsAccessibleObjects(store_, u"../x");
  ASSERT_NE(objects, nullptr);
  SaveAccessibleObjects(store_, objects, u"../x");
  const std::filesystem::path parent = std::filesystem::path(dir_).parent_path();
  // These are the places the names would lead to. From Logins, "../../escape" ends beside the
  // settings directory; from Rights, "../x" ends directly inside it.
  EXPECT_FALSE(std::filesystem::exists(parent / "escape"));
  EXPECT_FALSE(std::filesystem::exists(parent / "x-Accessible.sft"));
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/x-Accessible.sft"));
}

TEST(StoreNames, SafeNames) {
  // Dots are refused only when they are the whole name, so "a.b" and "..a" pass while "." and ".."
  // do not. Letters outside ASCII and spaces are allowed.
  for (const char16_t* name : {u"Ivan", u"Тестер", u"a.b", u"..a", u"with space"}) {
    EXPECT_TRUE(IsSafeStoreName(name)) << AStrToUtf8(name);
  }
  for (const char16_t* name : {u"", u".", u"..", u"a/b", u"a\\b", u"/x"}) {
    EXPECT_FALSE(IsSafeStoreName(name)) << AStrToUtf8(name);
  }
}

TEST_F(LoginsTest, ProfilesAreMadeWithReadOnlyAndCopiedWithTheirObjects) {
  // With neither name nor model the base is Browse, which exists, so the first free name is
  // Browse2. Such a profile is read-only and gets no access to new objects.
  ValueTreeRow* made = CreateRightsProfile(store_, u"", u"");
  EXPECT_EQ(RowsOf(store_.TableRights, u"Description,ДоступДляНовых,ReadOnly").back(),
            u"Browse2||1");
  EXPECT_EQ(made->GetSByName(u"Description"), u"Browse2");

  WriteTable(u"Rights/Browse-Accessible.sft", u"Type,Name,ReadOnly",
             {{u"Catalog", u"Goods", u"1"}});
  // Browse2 is taken by now, so the copy becomes Browse3. It takes both flags from Browse, and the
  // objects file written above is copied under the new name.
  ValueTreeRow* copy = CreateRightsProfile(store_, u"", u"Browse");
  EXPECT_EQ(copy->GetSByName(u"Description"), u"Browse3");
  EXPECT_EQ(RowsOf(store_.TableRights, u"Description,ДоступДляНовых,ReadOnly").back(),
            u"Browse3|1|1");
  EXPECT_EQ(ReadRows(u"Rights/Browse3-Accessible.sft", u"Type,Name,ReadOnly"),
            (std::vector<AStr>{u"Catalog|Goods|1"}));
  // No objects file of the model: none is made.
  CreateRightsProfile(store_, u"Viewers", u"Guest");
  EXPECT_FALSE(Exists(u"Rights/Viewers-Accessible.sft"));
}

TEST_F(LoginsTest, RemovingALoginDeletesItsFiles) {
  // Administrator cannot be removed, and a blank or unknown name is refused in the same way,
  // leaving all three logins.
  EXPECT_FALSE(RemoveLogin(store_, u"Administrator"));
  EXPECT_FALSE(RemoveLogin(store_, u""));
  EXPECT_FALSE(RemoveLogin(store_, u"Nobody"));
  EXPECT_EQ(Logins().size(), 3u);

  CreateLogin(store_, u"Ivan", u"1", u"");
  // The login has been used: its tables are cached and its files exist.
  ValueTable* sessions = GetLoginSessionsTable(store_, u"Ivan");
  ValueTreeRow* session = AppendTableRow(sessions);
  session->SetSByName(u"Session", u"7");
  session->SetOByName(u"TablePropertiesTab", NewValueTable(kTabPropertiesColumns));
  ValueTable* variants = GetLoginVariantSettings(store_, u"Ivan");
  AppendTableRow(variants)->SetSByName(u"Type", u"Script");
  // The tables exist only in memory until this save. The files must really be there first, or
  // their absence after the removal would prove nothing.
  ASSERT_TRUE(SaveSettingsTables(store_));
  WriteTable(u"Logins/Ivan/Favorite.sft", u"Ref", {{u"Catalog.Goods"}});
  WriteTable(u"Logins/Ivan/Forms/Catalog.Goods.FormList.sft", u"Name", {{u"Code"}});
  std::filesystem::create_directories(dir_ + "/Logins/Ivan/History");
  ASSERT_TRUE(Exists(u"Logins/Ivan/TableParametersSessions.sft"));
  ASSERT_TRUE(Exists(u"Logins/Ivan/VariantSettings.sft"));

  EXPECT_TRUE(RemoveLogin(store_, u"Ivan"));
  EXPECT_EQ(Logins(), (std::vector<AStr>{u"Administrator", u"Analyst", u"Guest"}));
  EXPECT_FALSE(Exists(u"Logins/Ivan/TableParametersSessions.sft"));
  EXPECT_FALSE(Exists(u"Logins/Ivan/VariantSettings.sft"));
  EXPECT_FALSE(Exists(u"Logins/Ivan/Favorite.sft"));
  // Its form settings and history go too: the whole folder.
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/Logins/Ivan"));

  // The next saves do not bring the removed login's files back.
  ASSERT_TRUE(SaveSettingsTables(store_));
  // The removed login's tables are still in memory, so the save has to skip them or it would
  // create the folder again.
  EXPECT_FALSE(Exists(u"Logins/Ivan/TableParametersSessions.sft"));
  // The tables a page may still hold stay valid until the store closes.
  EXPECT_EQ(sessions->RowCount(), 1);
  // A login made again under the name starts afresh.
  CreateLogin(store_, u"Ivan", u"1", u"");
  ValueTable* fresh = GetLoginSessionsTable(store_, u"Ivan");
  // Comparing addresses is meaningful here because the old table has not been freed, so its
  // address cannot have been reused.
  EXPECT_NE(fresh, sessions);
  EXPECT_EQ(fresh->RowCount(), 0);
  EXPECT_EQ(GetLoginVariantSettings(store_, u"Ivan")->RowCount(), 0);
  RemoveLogin(store_, u"Ivan");
  // Closing the store must not write the tables of the login removed just before, which would
  // bring its files back.
  CloseSettingsStore(store_);
  EXPECT_FALSE(Exists(u"Logins/Ivan/TableParametersSessions.sft"));
  EXPECT_FALSE(Exists(u"Logins/Ivan/VariantSettings.sft"));
}

TEST_F(LoginsTest, RenamingALoginTakesEverythingOfItAlong) {
  TDataBaseServer served;
  // The served base is a local object, so the global pointer is cleared again at the end of the
  // test.
  ServedBase = &served;
  ValueTreeRow* ivan = CreateLogin(store_, u"Ivan", u"1", u"");
  ValueTable* sessions = GetLoginSessionsTable(store_, u"Ivan");
  ValueTreeRow* session = AppendTableRow(sessions);
  session->SetSByName(u"Session", u"101");
  session->SetOByName(u"TablePropertiesTab", NewValueTable(kTabPropertiesColumns));
  ValueTable* variants = GetLoginVariantSettings(store_, u"Ivan");
  ASSERT_TRUE(SaveSettingsTables(store_));
  WriteTable(u"Logins/Ivan/Favorite.sft", u"Ref", {{u"Catalog.Goods"}});
  WriteTable(u"Logins/Ivan/Forms/Catalog.Goods.FormList.sft", u"Name", {{u"Code"}});
  // A folder of the new name that no login owns (left by hand) does not mix in.
  WriteTable(u"Logins/Petr/Favorite.sft", u"Ref", {{u"Document.Secret"}});
  // Two live sessions, of which only 101 belongs to Ivan; 102 shows that other sessions are left
  // alone.
  served.SessionLogins[u"101"] = u"Ivan";
  served.SessionLogins[u"102"] = u"Olga";

  RenameLogin(store_, ivan, u"Petr");
  EXPECT_EQ(ivan->GetSByName(u"Description"), u"Petr");
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/Logins/Ivan"));
  // Only Ivan's row is there: the file left in the Petr folder was replaced and not merged.
  EXPECT_EQ(ReadRows(u"Logins/Petr/Favorite.sft", u"Ref"), std::vector<AStr>{u"Catalog.Goods"});
  EXPECT_TRUE(Exists(u"Logins/Petr/Forms/Catalog.Goods.FormList.sft"));
  // The cached tables move to the new name as the same objects, so pointers taken before the
  // rename still lead to the login's tables.
  EXPECT_EQ(GetLoginSessionsTable(store_, u"Petr"), sessions);
  EXPECT_EQ(GetLoginVariantSettings(store_, u"Petr"), variants);
  // The session stays logged in and is carried over to the new name.
  EXPECT_EQ(served.SessionLogins[u"101"], u"Petr");

  // A login made again under the old name has nothing of the renamed one.
  CreateLogin(store_, u"Ivan", u"1", u"");
  EXPECT_EQ(GetLoginSessionsTable(store_, u"Ivan")->RowCount(), 0);
  EXPECT_NE(GetLoginVariantSettings(store_, u"Ivan"), variants);
  ASSERT_TRUE(SaveSettingsTables(store_));
  EXPECT_FALSE(Exists(u"Logins/Ivan/Favorite.sft"));
  EXPECT_TRUE(Exists(u"Logins/Petr/TableParametersSessions.sft"));

  // Removing a login ends the sessions logged in under it, and only those.
  EXPECT_TRUE(RemoveLogin(store_, u"Petr"));
  // Uses count because reading a missing key with [] would insert it.
  EXPECT_EQ(served.SessionLogins.count(u"101"), 0u);
  EXPECT_EQ(served.SessionLogins[u"102"], u"Olga");
  ServedBase = nullptr;
}

TEST_F(LoginsTest, RemovingAProfile) {
  CreateRightsProfile(store_, u"Managers", u"");
  CreateRightsProfile(store_, u"Clerks", u"");
  WriteTable(u"Rights/Clerks-Accessible.sft", u"Type,Name", {{u"Catalog", u"Goods"}});
  CreateLogin(store_, u"Ivan", u"1", u"")->SetSByName(u"Rights", u"Managers");
  // The whole rows are kept, not just the names, to show that no attempt below changes the rights
  // of a login.
  const std::vector<AStr> logins = RowsOf(store_.TableLogins, kLoginsColumns);

  // The result tells three cases apart: -1 while a login still uses the profile, 0 for a built-in,
  // blank or unknown name, and 1 when it was removed.
  EXPECT_EQ(RemoveRightsProfile(store_, u"Managers"), -1);
  EXPECT_EQ(RemoveRightsProfile(store_, u"Guest"), 0);
  EXPECT_EQ(RemoveRightsProfile(store_, u"Administrator"), 0);
  EXPECT_EQ(RemoveRightsProfile(store_, u"Browse"), 0);
  EXPECT_EQ(RemoveRightsProfile(store_, u""), 0);
  EXPECT_EQ(RemoveRightsProfile(store_, u"Nobody"), 0);
  EXPECT_EQ(RemoveRightsProfile(store_, u"Clerks"), 1);
  EXPECT_EQ(Profiles(), (std::vector<AStr>{u"Administrator", u"Browse", u"Guest", u"Managers"}));
  EXPECT_EQ(RowsOf(store_.TableLogins, kLoginsColumns), logins);
  EXPECT_FALSE(Exists(u"Rights/Clerks-Accessible.sft"));

  // A profile made without a model has no objects, also where a file of its name was left.
  WriteTable(u"Rights/Stale-Accessible.sft", u"Type,Name", {{u"Catalog", u"Goods"}});
  // The leftover file must be deleted on creation, otherwise the new profile would inherit
  // Catalog.Goods from it.
  CreateRightsProfile(store_, u"Stale", u"");
  EXPECT_FALSE(Exists(u"Rights/Stale-Accessible.sft"));
  EXPECT_EQ(GetRightsAccessibleObjects(store_, u"Stale")->RowCount(), 0);
}
