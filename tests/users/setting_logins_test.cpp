// The logins and rights module answered in process: the store actions with their marks and
// refusals, the login pages and the writing of a login, the rights profile pages and the
// writing of a profile and its accessible objects, and the main page's tables.
#include <gtest/gtest.h>

#include <functional>

#include "admin_module_fixture.h"
#include "datasource/scrambling.h"
#include "runtime/password_digest.h"
#include "users/accessible_objects.h"
#include "users/settings_store.h"

using namespace kovra;
using kovra::testing::AdminModuleTest;
using kovra::testing::Params;

namespace {

// Puts questions to the logins and rights module as Admin or Bob and checks the answer page, the
// tables in memory and the files written. A question is a list of keys and values: q names the
// page, action the command, p: carries a typed field and ch: a mark in a table. Posted values stay
// with the tab, so a test often opens a page first and then posts to it. Several table-driven
// tests call Restart for each case, so that a rename or a deletion does not reach the next one.
class SettingLogins : public AdminModuleTest {};

// Names joins a column with commas and FileRows joins rows with semicolons. An expected
// "Administrator,Bob" therefore becomes "Administrator;Bob" before it is compared with a file.
std::string Semicolons(std::string text) {
  for (char& c : text) c = c == ',' ? ';' : c;
  return text;
}

// ---- Administrator only ----

TEST_F(SettingLogins, OnlyAnAdministratorReachesTheModule) {
  // The row count is taken before the refused question, because the message alone would not show
  // that AddLogin left the table untouched.
  const int64_t before = context().TableLogins->RowCount();
  Bob({{u"q", u"Logins"}, {u"action", u"AddLogin"}});
  EXPECT_EQ(Text(), "Setting up rights and logins can only be done as an administrator!");
  EXPECT_EQ(context().TableLogins->RowCount(), before);
  Admin({{u"q", u"Logins"}});
  EXPECT_EQ(Text(), "Setting up rights and logins :  - ");
  EXPECT_EQ(Value("title"), "Setting up rights and logins");
}

// ---- The whole road of the issue: a new login, its password, a group change ----

TEST_F(SettingLogins, NewLoginWithPasswordAndGroupChange) {
  // AddLogin carries no name, so the module picks one, here Login2. The row is in the logins file
  // at once, before any Write on the login's own page.
  Admin({{u"q", u"Logins"}, {u"action", u"AddLogin"}});
  ASSERT_NE(Login(u"Login2"), nullptr);
  EXPECT_EQ(LoginCell(u"Login2", u"Includ"), "1");
  EXPECT_NE(FileRows("TableLogins.sft", u"Description").find("Login2"), std::string::npos);

  Admin({{u"q", u"Login.Login2"}});
  EXPECT_EQ(Value("title"), "Login - Login2");
  EXPECT_EQ(TabValue(u"Password"), "");
  Admin({{u"q", u"Login.Login2"},
         {u"action", u"Write"},
         {u"p:Password", u"Typed-Secret-36"},
         {u"p:Includ", u"1"}});
  // The expected value is computed from the typed text, so memory and file must both hold its
  // digest and not the text itself.
  const std::string digest = AStrToUtf8(PasswordDigest(u"Typed-Secret-36"));
  EXPECT_EQ(LoginCell(u"Login2", u"Password"), digest);
  EXPECT_NE(FileRows("TableLogins.sft", u"Description,Password").find("Login2|" + digest),
            std::string::npos);
  EXPECT_EQ(TabValue(u"Password"), "***");
  EXPECT_EQ(Errors(), "");

  // The typed text is in no file: not in the history, not in the saved tabs.
  SaveSettingsTables(context());
  // The search for the typed text runs after the tables are saved, when the tab history is on
  // disk. The search for p:Includ, posted in the same question, shows that an empty result here
  // means something.
  EXPECT_TRUE(FilesHolding("Typed-Secret-36").empty());
  EXPECT_FALSE(FilesHolding("p:Includ").empty());  // the history itself was written

  Admin({{u"q", u"Logins"},
         {u"ch:TableLogins:Login2", u"1"},
         {u"p:PropertyForGroupChange", u"Includ"},
         {u"p:ValueForGroupChange", u"0"},
         {u"action", u"SetForMarked"}});
  // A flag posted as 0 is stored as an empty cell, not as "0".
  EXPECT_EQ(LoginCell(u"Login2", u"Includ"), "");
  EXPECT_EQ(FileRows("TableLogins.sft", u"Description,Includ").find("Login2|1"),
            std::string::npos);
  EXPECT_EQ(TabValue(u"TableLogins", u"Login2"), "1");  // the marks stay
  // The page offers Deflate and 1 again.
  EXPECT_EQ(TabValue(u"PropertyForGroupChange"), "Deflate");
  EXPECT_EQ(TabValue(u"ValueForGroupChange"), "1");
}

// Covers a refused write, a page that writes nothing and a profile that may not write. In all
// three the typed password must leave the tab, because the tabs are later saved to files.
TEST_F(SettingLogins, TypedPasswordLeavesTheTabOnEveryRoad) {
  const std::string digest = LoginCell(u"Bob", u"Password");
  // An error before the password column: nothing written, the typed text dropped all the same.
  Admin({{u"q", u"Login.Bob"}});
  Admin({{u"q", u"Login.Bob"},
         {u"action", u"Write"},
         {u"p:Description", u"Carol"},
         {u"p:Password", u"Other-Secret"}});
  EXPECT_EQ(Errors(), "This login already exists - Carol");
  EXPECT_EQ(LoginCell(u"Bob", u"Password"), digest);
  EXPECT_EQ(TabValue(u"Password"), "***");
  // Another page of the login, a read-only page: the same.
  Admin({{u"q", u"Login.Bob.TableParametersLogins"}, {u"p:Password", u"Third-Secret"}});
  EXPECT_NE(TabValue(u"Password"), "Third-Secret");
  // ReadOnly goes on the profile of the one who asks, Administrator, and not on Bob's. That is
  // what makes the next Write fail to change Bob's digest.
  SetCellByName(Profile(u"Administrator"), u"ReadOnly", u"1");
  Admin({{u"q", u"Login.Bob"}, {u"action", u"Write"}, {u"p:Password", u"Fourth-Secret"}});
  EXPECT_EQ(LoginCell(u"Bob", u"Password"), digest);
  // Saving comes after all three questions, so each typed text has had its chance to reach a file.
  SaveSettingsTables(context());
  for (const char* secret : {"Other-Secret", "Third-Secret", "Fourth-Secret"}) {
    EXPECT_TRUE(FilesHolding(secret).empty()) << secret;
  }
}

// ---- Store actions ----

struct ActionCase {
  const char* name;
  // Holds the marks and the action. The test puts q=Logins in front.
  Params question;
  const char* logins;  // Descriptions after the action
  bool saved;          // the logins file was written
};

// Expected names follow table order: a copy is appended at the end, so Carol2 comes after Dave.
// Marking all rows still leaves Administrator, as does marking it by name.
TEST_F(SettingLogins, LoginActionsOnMarks) {
  const ActionCase cases[] = {
      {"add as without a mark makes nothing", {{u"action", u"AddAsLogin"}},
       "Administrator,Bob,Carol,Dave", false},
      {"add as copies the marked login",
       {{u"ch:TableLogins:Carol", u"1"}, {u"action", u"AddAsLogin"}},
       "Administrator,Bob,Carol,Dave,Carol2", true},
      {"delete spares Administrator",
       {{u"ch:TableLogins:Administrator", u"1"}, {u"ch:TableLogins:Dave", u"1"},
        {u"action", u"DeleteLogin"}},
       "Administrator,Bob,Carol", true},
      {"delete with all marked keeps only Administrator",
       {{u"ch:TableLogins:all", u"1"}, {u"action", u"DeleteLogin"}}, "Administrator", true},
  };
  for (const ActionCase& c : cases) {
    // The cases delete and add logins, so each starts again from the fixture's four.
    Restart();
    Admin({{u"q", u"Logins"}});
    // The file is read after the page is opened and before the action, so any difference found
    // later comes from the action alone.
    const std::string before = FileRows("TableLogins.sft", u"Description");
    Params question = c.question;
    question.insert(question.begin(), {u"q", u"Logins"});
    Admin(question);
    EXPECT_EQ(Names(context().TableLogins), c.logins) << c.name;
    // The marking actions clear their marks.
    EXPECT_EQ(TabValue(u"TableLogins", u"Carol"), "") << c.name;
    const std::string after = FileRows("TableLogins.sft", u"Description");
    // When nothing is saved, the file is compared with its own earlier content and not with the
    // list of logins, since the two need not agree at that point.
    EXPECT_EQ(after, c.saved ? Semicolons(c.logins) : before) << c.name;
    // Carol2 exists in the copying case alone; the other cases skip this block.
    if (Login(u"Carol2") != nullptr) {
      // The copy has the model's cells and no password.
      EXPECT_EQ(LoginCell(u"Carol2", u"Properties"), "AllFunctions=1");
      EXPECT_EQ(LoginCell(u"Carol2", u"Password"), "");
    }
  }
}

TEST_F(SettingLogins, MarksOfDottedNames) {
  AddLogin(u"Ann.Lee", u"a", u"1", u"Browse", u"");
  Admin({{u"q", u"Logins"}, {u"ch:TableLogins:Ann|Lee", u"1"}, {u"action", u"DeleteLogin"}});
  EXPECT_EQ(Login(u"Ann.Lee"), nullptr);
  EXPECT_EQ(Names(context().TableLogins), "Administrator,Bob,Carol,Dave");
}

// Carol enters each case with Includ "1" and Deflate empty. A case that expects "1" and ""
// therefore says that the change was refused.
struct GroupChangeCase {
  const char16_t* column;
  const char16_t* value;
  const char* includ;  // Carol's Includ afterwards
  const char* deflate;
  const char* password_kept;  // "yes" when Carol's digest is unchanged
  const char* description;    // Carol's row found under this name
};

// The column name arrives as posted text, so the cases also try columns that a group change must
// not touch. With Password and 0, for example, Includ stays "1", Deflate stays empty and the
// digest is the one taken before the loop.
TEST_F(SettingLogins, GroupChangeSetsOnlyFlags) {
  const std::string digest = LoginCell(u"Carol", u"Password");
  const GroupChangeCase cases[] = {
      {u"Includ", u"0", "", "", "yes", "Carol"},
      {u"Deflate", u"1", "1", "1", "yes", "Carol"},
      {u"Includ", u"yes", "", "", "yes", "Carol"},  // anything but "1" clears
      {u"Password", u"0", "1", "", "yes", "Carol"},
      {u"Description", u"1", "1", "", "yes", "Carol"},
      {u"Rights", u"1", "1", "", "yes", "Carol"},
      {u"", u"1", "1", "", "yes", "Carol"},
  };
  for (const GroupChangeCase& c : cases) {
    // The two flags are set back by hand and the store is not restarted, which keeps the digest
    // taken before the loop comparable in every case.
    SetCellByName(Login(u"Carol"), u"Includ", u"1");
    SetCellByName(Login(u"Carol"), u"Deflate", u"");
    Admin({{u"q", u"Logins"},
           {u"ch:TableLogins:Carol", u"1"},
           {u"p:PropertyForGroupChange", c.column},
           {u"p:ValueForGroupChange", c.value},
           {u"action", u"SetForMarked"}});
    const std::string label = AStrToUtf8(c.column) + "=" + AStrToUtf8(c.value);
    // Had the Description case written "1" into the row, no login named Carol would be found. The
    // assertion stops the test before her cells are read.
    ASSERT_NE(Login(Utf8ToAStr(c.description)), nullptr) << label;
    EXPECT_EQ(LoginCell(u"Carol", u"Includ"), c.includ) << label;
    EXPECT_EQ(LoginCell(u"Carol", u"Deflate"), c.deflate) << label;
    EXPECT_EQ(LoginCell(u"Carol", u"Password"), digest) << label;
    EXPECT_EQ(LoginCell(u"Carol", u"Rights"), "Browse") << label;
  }
}

// Logins are marked under TableLogins and profiles under ТаблицаПрав, and a mark in one must not
// select a row of the other. The steps share one store, so each list of names continues from the
// step before.
TEST_F(SettingLogins, RightsActionsOnTheirOwnMarks) {
  Admin({{u"q", u"Logins"}, {u"action", u"ДобавитьПрава"}});
  EXPECT_EQ(Names(context().TableRights), "Administrator,Browse,Guest,Browse2");
  EXPECT_NE(FileRows("TableRights.sft", u"Description").find("Browse2"), std::string::npos);

  // A logins mark selects no profile.
  Admin({{u"q", u"Logins"}, {u"ch:TableLogins:Browse2", u"1"}, {u"action", u"УдалитьПрава"}});
  EXPECT_EQ(Names(context().TableRights), "Administrator,Browse,Guest,Browse2");

  Admin({{u"q", u"Logins"}, {u"ch:ТаблицаПрав:Browse2", u"1"}, {u"action", u"ДобавитьКакПрава"}});
  // The copy takes the model's whole name and adds 2, so Browse2 gives Browse22 and not Browse3.
  EXPECT_EQ(Names(context().TableRights), "Administrator,Browse,Guest,Browse2,Browse22");
  EXPECT_EQ(TabValue(u"ТаблицаПрав", u"Browse2"), "");

  // Built-in and used profiles are refused silently; the others go.
  Admin({{u"q", u"Logins"}, {u"ch:ТаблицаПрав:all", u"1"}, {u"action", u"УдалитьПрава"}});
  // Browse2 and Browse22 are held by no login and are removed. Browse is the profile of Bob and
  // Carol, so it stays even though all rows are marked.
  EXPECT_EQ(Names(context().TableRights), "Administrator,Browse,Guest");
  EXPECT_EQ(FileRows("TableRights.sft", u"Description"), "Administrator;Browse;Guest");
}

// One question carries a login mark, a profile mark and a column, so the same text serves all four
// actions, and an action that slipped past the check would have rows to work on.
TEST_F(SettingLogins, ReadOnlyAdministratorChangesNothing) {
  SetCellByName(Profile(u"Administrator"), u"ReadOnly", u"1");
  const std::string before = Names(context().TableLogins);
  for (const char16_t* action : {u"AddLogin", u"DeleteLogin", u"ДобавитьПрава", u"SetForMarked"}) {
    Admin({{u"q", u"Logins"},
           {u"ch:TableLogins:Dave", u"1"},
           {u"ch:ТаблицаПрав:Guest", u"1"},
           {u"p:PropertyForGroupChange", u"Deflate"},
           {u"action", action}});
    EXPECT_EQ(Names(context().TableLogins), before) << AStrToUtf8(action);
    EXPECT_EQ(Names(context().TableRights), "Administrator,Browse,Guest") << AStrToUtf8(action);
    EXPECT_EQ(LoginCell(u"Dave", u"Deflate"), "");
    EXPECT_NE(Errors(), "");
  }
  Admin({{u"q", u"Right.Browse"}, {u"action", u"WriteAndClose"}});
  EXPECT_NE(Errors(), "");
  // The profile page must not offer Write either, besides refusing WriteAndClose.
  EXPECT_EQ(Commands().find("Write,"), std::string::npos);
}

// ---- Writing a login ----

struct WriteLoginCase {
  const char* name;
  Params posted;
  const char* errors;
  const char* description;  // Bob's row is found under this name afterwards
  const char* rights;
  const char* properties;
  // Refused cases expect true even when a password was typed: the empty name case posts "new" and
  // the digest must still be the old one.
  bool passwordKept;
};

// A refusal covers the whole write, not just the bad field. The empty password case also posts
// Guest as the rights, and Bob must keep Browse. In Properties an unticked box removes its pair, a
// newly ticked one adds its pair at the end, and pairs without a box on the question, such as
// Theme=dark, stay as they were.
TEST_F(SettingLogins, WriteLoginColumnsAndRefusals) {
  SetCellByName(Login(u"Bob"), u"Properties", u"AllFunctions=1;Theme=dark");
  const WriteLoginCase cases[] = {
      {"placeholder keeps the digest", {{u"p:Password", u"***"}}, "", "Bob", "Browse",
       "AllFunctions=1;Theme=dark", true},
      {"cleared rights become Guest", {{u"p:Rights", u""}}, "", "Bob", "Guest",
       "AllFunctions=1;Theme=dark", true},
      {"unticked AllFunctions, ticked ShowNames",
       {{u"p:AllFunctions", u"0"}, {u"p:ShowNames", u"1"}}, "", "Bob", "Browse",
       "Theme=dark;ShowNames=1", true},
      {"a check box cannot add keys", {{u"p:ShowNames", u"1;AllFunctions=1;x=y"}}, "", "Bob",
       "Browse", "AllFunctions=1;Theme=dark;ShowNames=1", true},
      {"empty password refused", {{u"p:Password", u""}, {u"p:Rights", u"Guest"}},
       "The password cannot be empty", "Bob", "Browse", "AllFunctions=1;Theme=dark", true},
      {"empty name refused", {{u"p:Description", u""}, {u"p:Password", u"new"}},
       "The login cannot be empty", "Bob", "Browse", "AllFunctions=1;Theme=dark", true},
      {"a taken name refused", {{u"p:Description", u"Dave"}}, "This login already exists - Dave",
       "Bob", "Browse", "AllFunctions=1;Theme=dark", true},
      {"a name unfit for a folder refused", {{u"p:Description", u"../Bob2"}},
       "The name can not be used in a file path - ../Bob2", "Bob", "Browse",
       "AllFunctions=1;Theme=dark", true},
      {"rename and new password", {{u"p:Description", u"Robert"}, {u"p:Password", u"pw"}}, "",
       "Robert", "Browse", "AllFunctions=1;Theme=dark", false},
  };
  for (const WriteLoginCase& c : cases) {
    Restart();
    // Set after Restart, which would otherwise undo it. Theme is posted by no case, so it shows
    // whether Write keeps the keys it was not given.
    SetCellByName(Login(u"Bob"), u"Properties", u"AllFunctions=1;Theme=dark");
    const std::string digest = LoginCell(u"Bob", u"Password");
    Admin({{u"q", u"Login.Bob"}});
    // The page posts its check boxes; the case's values come after them.
    Params question = {{u"q", u"Login.Bob"}, {u"action", u"Write"}, {u"p:Includ", u"1"},
                       {u"p:AllFunctions", u"1"}};
    // Where a key occurs twice, the later value counts. The unticked case posts AllFunctions as 1
    // and then as 0, and ends with "Theme=dark;ShowNames=1".
    question.insert(question.end(), c.posted.begin(), c.posted.end());
    Admin(question);
    const AStr name = Utf8ToAStr(c.description);
    EXPECT_EQ(Errors(), c.errors) << c.name;
    ASSERT_NE(Login(name), nullptr) << c.name;
    EXPECT_EQ(LoginCell(name, u"Rights"), c.rights) << c.name;
    EXPECT_EQ(LoginCell(name, u"Properties"), c.properties) << c.name;
    // The comparison is itself compared with the flag, so it checks both ways: the last case fails
    // if the digest did not change.
    EXPECT_EQ(LoginCell(name, u"Password") == digest, c.passwordKept) << c.name;
    // The page shows what is stored.
    EXPECT_EQ(TabValue(u"Description"), c.description) << c.name;
    // The placeholder returns even after the empty password was refused, so neither the posted
    // text nor the digest is shown.
    EXPECT_EQ(TabValue(u"Password"), "***") << c.name;
  }
}

TEST_F(SettingLogins, AdministratorCannotBeRenamed) {
  Admin({{u"q", u"Login.Administrator"}});
  Admin({{u"q", u"Login.Administrator"}, {u"action", u"Write"}, {u"p:Description", u"Boss"}});
  EXPECT_EQ(Errors(), "The login Administrator cannot be renamed");
  // Both names are looked up, so a second row named Boss beside Administrator would also fail the
  // test.
  EXPECT_NE(Login(u"Administrator"), nullptr);
  EXPECT_EQ(Login(u"Boss"), nullptr);
}

// An empty password is refused when a digest is stored, as the table above shows. Here none is
// stored, so the empty field counts as unchanged and the write goes through.
TEST_F(SettingLogins, LoginWithoutPasswordWrittenUnchanged) {
  SetCellByName(Login(u"Dave"), u"Password", u"");
  Admin({{u"q", u"Login.Dave"}});
  EXPECT_EQ(TabValue(u"Password"), "");
  Admin({{u"q", u"Login.Dave"}, {u"action", u"Write"}, {u"p:Password", u""}});
  EXPECT_EQ(Errors(), "");
  EXPECT_EQ(LoginCell(u"Dave", u"Password"), "");
}

// ---- Login pages ----

TEST_F(SettingLogins, LoginQuestions) {
  // A question with a wrong part is answered in the page text and leaves the errors empty, while
  // an unknown login or profile is reported in the errors. TablePropertiesTab needs both a session
  // and a tab after it, so having neither or just S1 makes the question wrong.
  struct Case {
    const char16_t* q;
    const char* text;
    const char* errors;
  } cases[] = {
      {u"Login.Bob", "", ""},
      {u"Login.Bob.Other", "Error in the question Login.Bob.Other", ""},
      {u"Login.Bob.TablePropertiesTab", "Error in the question Login.Bob.TablePropertiesTab", ""},
      {u"Login.Bob.TablePropertiesTab.S1", "Error in the question Login.Bob.TablePropertiesTab.S1",
       ""},
      {u"Login.Nobody", "Error", "There is no such login - Nobody"},
      {u"Right.Nobody", "", "There are no such rights - Nobody"},
      {u"Right.Browse.Other", "Error in the question Right.Browse.Other", ""},
  };
  for (const auto& c : cases) {
    Admin({{u"q", c.q}});
    EXPECT_EQ(Text(), c.text) << AStrToUtf8(c.q);
    EXPECT_EQ(Errors(), c.errors) << AStrToUtf8(c.q);
  }
  Admin({{u"q", u"Login.Bob"}});
  EXPECT_EQ(Links(), "q=Login.Bob.TableParametersLogins,q=Login.Bob.TableParametersSessions,"
                     "q=Right.Browse.AllAccessObjects,q=Menu&logincheck=Bob");
  EXPECT_EQ(ElementProperties(u"Rights"),
            "Kind=List;Values=Administrator,Browse,Guest;Value=Browse");
  // The compression note names the least key file the served base accepts.
  std::string notes;
  // The note may sit at any depth of the form, so the walk goes down the whole tree and collects
  // the Properties of the decorations. std::function gives the lambda a name by which it can call
  // itself.
  const std::function<void(const ValueTreeRow*)> walk = [&](const ValueTreeRow* node) {
    for (int64_t i = 0; i < node->RowCount(); ++i) {
      const ValueTreeRow* row = (*node->rows)[i];
      if (row->GetSByName(u"Type") == u"Decoration") notes += AStrToUtf8(row->GetSByName(u"Properties")) + "\n";
      walk(row);
    }
  };
  walk(context().FormTree);
  // The size is worked out from kKeyUnitCount, so the expected text follows the constant if it
  // changes.
  EXPECT_NE(notes.find("you must use any identical file of at least " + std::to_string(kKeyUnitCount / 1048576) +
                       " MB)"),
            std::string::npos)
      << notes;
}

TEST_F(SettingLogins, SessionsAndParametersPages) {
  // The three numbers test where the filter looks: 4711 and 4790 begin with 47, while 1470 has it
  // in the middle.
  for (const char16_t* session : {u"4711", u"4790", u"1470"}) {
    context().SetSessionTabProperty(u"Bob", session, u"1", u"q", u"Catalog.Goods", u"");
  }
  context().SetSessionTabProperty(u"Bob", u"4711", u"", u"Theme", u"wide", u"");
  // This value and the question with & below hold characters that have a meaning in markup or in a
  // link, to see how the pages show them.
  context().SetSessionTabProperty(u"Bob", u"4790", u"1", u"Note", u"<b>x</b>[y]", u"");
  context().SetSessionTabProperty(u"Bob", u"4790", u"2", u"q", u"Catalog.A&login=Eve", u"");
  context().SetSessionTabProperty(u"Bob", u"", u"", u"Admin", u"1", u"");
  context().SetSessionTabProperty(u"Bob", u"", u"", u"adm", u"1", u"");

  Admin({{u"q", u"Login.Bob.TableParametersSessions"}, {u"p:FilterBySession", u"47"}});
  EXPECT_EQ(Text(), "Bob - Sessions");
  // The filter keeps sessions that begin with 47, so 1470 is out. Session 4790 appears twice for
  // its tabs 1 and 2, and the Theme row of 4711, which has no tab, is not listed.
  EXPECT_EQ(Column(u"TableParametersSessions", u"Session"), "4711,4790,4790");
  // A link is written as <a[target]>text</a>. The question with & is shown as escaped text and
  // gets no link, since a link made from it would carry login=Eve as a parameter of its own.
  EXPECT_EQ(Column(u"TableParametersSessions", u"Question"),
            "<a[Catalog.Goods]>Catalog.Goods</a>,<a[Catalog.Goods]>Catalog.Goods</a>,"
            "Catalog.A&amp;login=Eve");
  EXPECT_EQ(Column(u"TableParametersSessions", u"Tab"),
            "<a[Login.Bob.TablePropertiesTab.4711.1]>1</a>,"
            "<a[Login.Bob.TablePropertiesTab.4790.1]>1</a>,"
            "<a[Login.Bob.TablePropertiesTab.4790.2]>2</a>");

  Admin({{u"q", u"Login.Bob.TablePropertiesTab.4790.1"}});
  EXPECT_EQ(Text(), "Bob - Parameters Tab 1, session 4790");
  // Square brackets are escaped along with the angle ones, because the cell text uses them for its
  // own links.
  EXPECT_EQ(Column(u"TableParametersSessions", u"Value"),
            "Catalog.Goods,&lt;b&gt;x&lt;/b&gt;&#91;y&#93;");

  struct FilterCase {
    const char16_t* filter;
    // A filter in small letters finds both Admin and adm, while Adm finds Admin alone, so a
    // capital in the filter is matched as typed. An empty filter lets both through.
    const char* properties;
  } filters[] = {{u"adm", "Admin,adm"}, {u"Adm", "Admin"}, {u"", "Admin,adm"}};
  for (const auto& f : filters) {
    Admin({{u"q", u"Login.Bob.TableParametersLogins"}, {u"p:FilterByProperty", f.filter}});
    EXPECT_EQ(Column(u"TableParametersSessions", u"Property"), f.properties)
        << AStrToUtf8(f.filter);
  }
}

// ---- Rights profiles ----

TEST_F(SettingLogins, ProfileAccessWrittenFromMarks) {
  // The profile is cut down to one whole-kind Document row, so that both the count on the page and
  // the later loss of that row can be seen.
  GetRightsAccessibleObjects(context(), u"Browse")->DeleteAllRows();
  Allow(u"Browse", u"Document", u"");
  Admin({{u"q", u"Right.Browse"}});
  EXPECT_EQ(Text(), "Rights - Browse");
  EXPECT_EQ(Links(), "q=Right.Browse.AllAccessObjects");
  EXPECT_EQ(ElementProperties(u"Type"), "Title=Types (1)");
  EXPECT_EQ(Column(u"AvailableSubsystems", u"Name"), "Document");

  Admin({{u"q", u"Right.Browse"}, {u"action", u"ChangeCompositionSubsystems"}});
  EXPECT_EQ(Text(), "Editing available objects for rights - Browse");
  Admin({{u"q", u"Right.Browse"}, {u"page", u"Type"}});
  EXPECT_EQ(Text(), "Editing available objects for rights - Browse");  // the view stays
  Admin({{u"q", u"Right.Browse"},
         {u"ch:PossibleSubsystemsType:Catalog", u"1"},
         {u"ch:PossibleSubsystemsModule:Tools", u"1"},
         {u"action", u"WriteAndClose"}});
  EXPECT_EQ(Text(), "Rights - Browse");
  // The written rows replace the earlier ones: Document, allowed at the start, is gone, and both
  // new rows have ReadOnly 1.
  EXPECT_EQ(FileRows("Rights/Browse-Accessible.sft", u"Type,Name,ReadOnly"),
            "Catalog||1;Module|Tools|1");
  // Closing the editing page clears its marks. Left in the tab, they would be taken for new
  // choices the next time the page is opened.
  EXPECT_EQ(TabValue(u"PossibleSubsystemsType", u"Catalog"), "");

  // A Browse login now reaches catalogs, and documents no more.
  Bob({{u"q", u"Catalog.Goods"}});
  // Calls names the page builder that was reached. For Document.Sale below it must be empty, so
  // the refusal comes before any building.
  EXPECT_EQ(Calls(), "BuildListFormPage(Catalog)");
  Bob({{u"q", u"Document.Sale"}});
  EXPECT_EQ(Calls(), "");
  EXPECT_EQ(Text(), "Document.Sale Not available to user Bob");

  Admin({{u"q", u"Right.Browse"}, {u"action", u"RemoveAllAvailable"}});
  // RemoveAllAvailable reaches the file in the same question, with no WriteAndClose after it.
  EXPECT_EQ(FileRows("Rights/Browse-Accessible.sft", u"Type"), "");
}

// As with logins, a refused name stops the whole write: the empty name case also unticks ReadOnly,
// yet the cell stays "1". An accepted 0 is stored as an empty cell, as the first case shows.
TEST_F(SettingLogins, WriteRightsProfile) {
  struct Case {
    const char* name;
    Params posted;
    const char* errors;
    const char* profiles;
    const char* readOnly;  // of the first profile after Administrator
  } cases[] = {
      {"flags", {{u"p:ReadOnly", u"0"}}, "", "Administrator,Browse,Guest", ""},
      {"empty name", {{u"p:Description", u""}, {u"p:ReadOnly", u"0"}},
       "Name of the rights cannot be empty", "Administrator,Browse,Guest", "1"},
      {"taken name", {{u"p:Description", u"Guest"}}, "Such rights already exist - Guest",
       "Administrator,Browse,Guest", "1"},
      {"unsafe name", {{u"p:Description", u"a/b"}},
       "The name can not be used in a file path - a/b", "Administrator,Browse,Guest", "1"},
      {"rename", {{u"p:Description", u"Viewers"}}, "", "Administrator,Viewers,Guest", "1"},
  };
  for (const auto& c : cases) {
    Restart();
    // Browse gets an object row and a saved file before each write, so the rename has something to
    // move.
    Allow(u"Browse", u"Catalog", u"");
    SaveAccessibleObjects(context(), GetRightsAccessibleObjects(context(), u"Browse"), u"Browse");
    SetCellByName(Profile(u"Browse"), u"ReadOnly", u"1");
    Admin({{u"q", u"Right.Browse"}});
    // The page posts its check boxes; the case's values come after them.
    Params question = {{u"q", u"Right.Browse"}, {u"action", u"Write"}, {u"p:ReadOnly", u"1"},
                       {u"p:ДоступДляНовых", Profile(u"Browse")->GetSByName(u"ДоступДляНовых")}};
    question.insert(question.end(), c.posted.begin(), c.posted.end());
    Admin(question);
    EXPECT_EQ(Errors(), c.errors) << c.name;
    EXPECT_EQ(Names(context().TableRights), c.profiles) << c.name;
    // The row is taken by its place, index 1 after Administrator, so the same line works whether
    // the profile is still Browse or has become Viewers.
    EXPECT_EQ(AStrToUtf8((*context().TableRights->rows)[1]->GetSByName(u"ReadOnly")), c.readOnly)
        << c.name;
    EXPECT_EQ(TabValue(u"Description"),
              AStrToUtf8((*context().TableRights->rows)[1]->GetSByName(u"Description")))
        << c.name;
  }
  // The renamed profile's objects moved to the new name, and its logins follow it: nothing is
  // left under the old name for a profile made later under it.
  EXPECT_NE(FileRows("Rights/Viewers-Accessible.sft", u"Type").find("Catalog"), std::string::npos);
  // These checks read the store that the last case left behind, so the rename has to stay last in
  // the table.
  EXPECT_FALSE(std::filesystem::exists(folder_ / "Rights/Browse-Accessible.sft"));
  EXPECT_EQ(LoginCell(u"Bob", u"Rights"), "Viewers");
  EXPECT_NE(FileRows("TableLogins.sft", u"Description,Rights").find("Bob|Viewers"), std::string::npos);
  // The refused name a/b must not have left a folder named a.
  EXPECT_FALSE(std::filesystem::exists(folder_ / "a"));
}

TEST_F(SettingLogins, AllObjectsPageSwitchesAccess) {
  ValueTable* objects = GetRightsAccessibleObjects(context(), u"Browse");
  objects->DeleteAllRows();
  Allow(u"Browse", u"Catalog", u"Goods");
  Allow(u"Browse", u"Catalog", u"Firms");
  Allow(u"Browse", u"Subsystem", u"Sales");
  // The last argument is the row's ReadOnly, so Sale is view only and the three rows above have
  // full access.
  Allow(u"Browse", u"Document", u"Sale", u"1");
  // The profile is view only: its page of view-only objects comes first.
  Admin({{u"q", u"Right.Browse.AllAccessObjects"}});
  EXPECT_EQ(Text(), "Rights - Browse - All available objects");
  EXPECT_EQ(AStrToUtf8(context().CurrentPage), "ReadOnly");
  EXPECT_EQ(Column(u"AvailableObjects", u"TypNam"), "Document.Sale");
  Admin({{u"q", u"Right.Browse.AllAccessObjects"}, {u"page", u"FullAccess"}});
  // Three rows have full access, but the title counts two: the Sales subsystem is neither counted
  // nor listed here.
  EXPECT_EQ(ElementProperties(u"FullAccess"), "Title=Full access (2)");
  // Rows come in order of name, Firms before Goods, although Goods was allowed first.
  EXPECT_EQ(Column(u"AvailableObjects", u"TypNam"), "Catalog.Firms,Catalog.Goods");
  EXPECT_EQ(Column(u"AvailableObjects", u"Name"),
            "<a[Catalog.Firms]>Firms</a>,<a[Catalog.Goods]>Goods</a>");

  Admin({{u"q", u"Right.Browse.AllAccessObjects"},
         {u"ch:AvailableObjects:Catalog|Goods", u"1"},
         {u"action", u"ChangeObjectAccess"}});
  // The action turns Goods from full access to view only, so it joins Sale and the count becomes
  // 2. The mark key again has | in place of the dot.
  EXPECT_EQ(ElementProperties(u"ReadOnly"), "Title=Only view (2)");
  EXPECT_EQ(FileRows("Rights/Browse-Accessible.sft", u"Type,Name,ReadOnly"),
            "Catalog|Firms|;Catalog|Goods|1;Document|Sale|1;Subsystem|Sales|");
  EXPECT_EQ(TabValue(u"AvailableObjects", u"Catalog|Goods"), "");
}

// ---- The main page's tables ----

TEST_F(SettingLogins, MainPageTables) {
  // Dave stands for a login with neither password nor rights. Eve's name and rights hold brackets,
  // a quote and &, which must be shown as text and must not become links.
  SetCellByName(Login(u"Dave"), u"Password", u"");
  SetCellByName(Login(u"Dave"), u"Rights", u"");
  AddLogin(u"Eve[1]", u"e", u"1", u"Browse\"&q=x", u"");
  Admin({{u"q", u"Logins"}});
  EXPECT_EQ(ElementProperties(u"Logins"), "Title=Logins (5)");
  EXPECT_EQ(ElementProperties(u"ActiveSessions", u"Page"), "Title=Active sessions");
  // There is one entry for each login in table order; the empty fourth one is Dave, so the page
  // tells a missing password from a hidden one.
  EXPECT_EQ(Column(u"TableLogins", u"Password"), "***,***,***,,***");
  EXPECT_EQ(Column(u"TableLogins", u"Login"),
            "<a[Login.Administrator]>Administrator</a>,<a[Login.Bob]>Bob</a>,"
            "<a[Login.Carol]>Carol</a>,<a[Login.Dave]>Dave</a>,Eve&#91;1&#93;");
  EXPECT_EQ(Column(u"TableLogins", u"Rights"),
            "<a[Right.Administrator]>Administrator</a>,<a[Right.Browse]>Browse</a>,"
            "<a[Right.Browse]>Browse</a>,<a[Right.]></a>,Browse\"&amp;q=x");

  context().SetSessionTabProperty(u"Bob", u"S7", u"1", u"q", u"Menu", u"");
  Admin({{u"q", u"Logins"}, {u"page", u"ActiveSessions"}});
  EXPECT_EQ(Commands().find("DisableChecked") != std::string::npos, true);
  // Most recent first: the administrator's own tab was used last.
  EXPECT_EQ(Column(u"TableActiveSessions", u"Session"), "S1,S7");

  Admin({{u"q", u"Logins"}, {u"page", u"CommonParameters"}});
  // The first row is used whatever its property is called, so the table must not be empty when
  // index 0 is read.
  ASSERT_GT(context().TableGeneralParameters->RowCount(), 0);
  const AStr property = (*context().TableGeneralParameters->rows)[0]->GetSByName(u"Property");
  // A table cell is posted under the table, the column and the row's property, joined by colons.
  Admin({{u"q", u"Logins"},
         {u"page", u"CommonParameters"},
         {u"p:TableCommonParameters:Value:" + property, u"4242"},
         {u"action", u"WriteTableCommonParameters"}});
  EXPECT_NE(FileRows("TableGeneralParameters.sft", u"Property,Value")
                .find(AStrToUtf8(property) + "|4242"),
            std::string::npos);
}

}  // namespace
