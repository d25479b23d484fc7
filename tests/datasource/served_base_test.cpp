// The served base: the table of base kinds, the version text, opening a base of each of the
// program's own modes and closing it, the path title, the file-library directories, and a 1C
// infobase failing cleanly where no automation server exists.
#include <gtest/gtest.h>

#include "analyser/class_rmt.h"
#include "runtime/paths.h"
#include "runtime/unique_strings.h"
#include "script/service_tables.h"
#include "served_base_fixture.h"

using namespace kovra;
using kovra::testing::ServedBaseTest;

namespace {

// Runs without the fixture: the kind lookups, the version text and a newly built server are
// checked with no folder, registry or open base behind them.
TEST(ServedBaseRecords, KindsAndVersion) {
  ASSERT_EQ(DataBaseKinds().size(), 2u);
  EXPECT_EQ(DataBaseKindKey(0), u"Kovra");
  EXPECT_EQ(DataBaseKindCaption(1), u"Com 1C 8.3");
  EXPECT_EQ(DataBaseKindKey(1), u"Com1C83");
  // The table holds two kinds, so 2 is one past the end and -1 is before the start; both give
  // empty text instead of failing.
  EXPECT_EQ(DataBaseKindKey(2), u"");
  EXPECT_EQ(DataBaseKindCaption(-1), u"");

  // The version is the last digit of the year, the month number and the day: "Apr 25 2024" gives
  // 4-4-25. The space-padded day of "Jan  5 2031" comes out as plain 5, and an unknown month name
  // counts as month 0.
  const std::pair<const char16_t*, const char16_t*> dates[] = {
      {u"Apr 25 2024", u"4-4-25"}, {u"Jan  5 2031", u"1-1-5"}, {u"Dec 31 2029", u"9-12-31"},
      {u"Foo 12 2020", u"0-0-12"}};
  for (const auto& [date, version] : dates) EXPECT_EQ(VersionTextFromBuildDate(date), version);

  TDataBaseServer base;
  EXPECT_EQ(base.Open, 0);
  EXPECT_EQ(base.KeyLength, 8388608);
  EXPECT_EQ(base.Directories->ColumnCount(), 3);
  EXPECT_EQ(base.ProgramTitleWithVersion(), u"Kovra-" + base.VersionText);
  EXPECT_EQ(std::count(base.VersionText.begin(), base.VersionText.end(), u'-'), 2);
}

using ServedBase = ServedBaseTest;

// Two modes in one run: with no directories the base opens as SAC, then a directory row and a
// second Connect(1), with no Connect(0) between, turn it into FLB. context() reads
// CurrentWebContext at each call, so no reference is held across the reconnect.
TEST_F(ServedBase, OwnKindsOpenInTheModeTheSettingsGive) {
  Open();
  EXPECT_EQ(context().ConfigurationCode, u"SAC");
  EXPECT_EQ(context().HeaderProg, base_.ProgramTitleWithVersion());
  EXPECT_EQ(context().HeaderPath, PathElementFromEnd(ProgramFolder(), 0));
  EXPECT_EQ(context().ScriptInterpreter, base_.GetScriptInterpreter());
  // Compares pointers: the interpreter must work on the registry's own main analyser, not on
  // another instance.
  EXPECT_EQ(base_.GetScriptInterpreter()->Analyser, registry_.GetMainAnalyser());
  EXPECT_EQ(registry_.GetRootPropertyText(u"Name"), u"SAC");
  EXPECT_EQ(registry_.GetRootPropertyText(u"Version"), base_.ProgramTitleWithVersion());
  EXPECT_EQ(registry_.GetKindTable(u"Modules")->RowCount(), 4);
  EXPECT_NE(registry_.GetMainAnalyser()->TableConfiguration->FindRowByS(u"Subsystems",
                                                                         names::NameMetadata),
            nullptr);

  // One directory makes a file library; its settings file is written.
  ValueTreeRow* directory = base_.Directories->AddRow();
  directory->SetSByName(u"Path", folder_.Path("films"));
  directory->SetSByName(u"Name", u"Films");
  directory->SetSByName(u"FilterByExtentions", u"mkv,avi");
  base_.Connect(1);
  ASSERT_EQ(base_.Open, 1);
  EXPECT_EQ(context().ConfigurationCode, u"FLB");
  ASSERT_EQ(context().FileLibraryDirectories->RowCount(), 1);
  EXPECT_EQ((*context().FileLibraryDirectories->rows)[0]->GetSByName(u"Name"), u"Films");
  const ValueTreeRow* dirKind =
      registry_.GetMainAnalyser()->TableConfiguration->FindRowByName(StrToType64(u"Dir"));
  ASSERT_NE(dirKind, nullptr);
  EXPECT_EQ(dirKind->GetLByName(u"Count"), 1);
  // The settings file takes its name from the directory's Name, and the directory's
  // FilterByExtentions is written there under the key FilterByFileName.
  const std::string settings = folder_.Read("settings/SearchOnFiles/Films.ini");
  EXPECT_NE(settings.find("FilterByFileName=mkv,avi"), std::string::npos);
}

TEST_F(ServedBase, AConfigurationPathOpensAConfigurationAnalysis) {
  // Must be set before Open(), because Connect(1) chooses the mode.
  registry_.ConfigurationPath = folder_.Path("dump");
  Open();
  EXPECT_EQ(context().ConfigurationCode, u"CMS");
  // The answers' "path" names the folder by its own name, never by its path.
  EXPECT_EQ(base_.PathTitle, folder_.Path("dump"));
  EXPECT_EQ(context().HeaderPath, u"dump");
  EXPECT_EQ(context().HeaderConf, u" -  (CMS)");  // nothing read yet: no synonym, no version
  EXPECT_EQ(registry_.GetMainAnalyser()->CatalgModulesConfiguration, folder_.Path("dump"));
}

// No base is opened; each case overwrites the same VS1.ini and asks again. CatalogExternalModules
// wins over CatalgModulesConfiguration, a trailing comment is cut off, and "." becomes the last
// element of the program folder.
TEST_F(ServedBase, PathTitleFromTheFirstVariantsSettings) {
  const std::pair<std::string, AStr> cases[] = {
      {"[ParametersCheckingModules]\r\nCatalgModulesConfiguration=C:\\Dump // comment\r\n",
       u"C:\\Dump"},
      {"CatalogExternalModules=/srv/modules\r\nCatalgModulesConfiguration=/srv/dump\r\n",
       u"/srv/modules"},
      {"CatalogExternalModules=.\r\n", PathElementFromEnd(ProgramFolder(), 0)},
      {"SearchString=x\r\n", u""},
  };
  for (const auto& [text, title] : cases) {
    folder_.Write("settings/SearchAndCheck/VS1.ini", text);
    EXPECT_EQ(base_.DefinePathTitle(), title) << text;
    // The stored title follows each call, so the last case must replace the earlier title with
    // empty text.
    EXPECT_EQ(base_.PathTitle, title);
  }
  // The file still holds the case that gave an empty title, so this title can come only from the
  // registry's path, which needs no settings entry.
  registry_.ConfigurationPath = u"/srv/configuration";
  EXPECT_EQ(base_.DefinePathTitle(), u"/srv/configuration");
}

// Each attempt removes the cause of the previous failure, so the next check in Connect is reached:
// configuration path, configuration files, database path, then the connection itself. Clearing the
// log between attempts keeps an earlier message from satisfying a later check.
TEST_F(ServedBase, A1CInfobaseFailsCleanlyWithoutAnAutomationServer) {
  base_.BaseKind = 1;
  base_.Path1C = u"/bases/trade";
  base_.Password1C = u"secret-password";
  base_.Connect(1);
  EXPECT_EQ(base_.Open, 0);
  EXPECT_TRUE(LoggedLine("Not set path to configuration!"));

  registry_.ConfigurationPath = folder_.Path("dump");
  LogClear();
  base_.Connect(1);
  EXPECT_TRUE(LoggedLine("Not found files configuration!"));

  // An empty root element is enough to get past the file check. Clearing Path1C in the same step
  // makes the database path the next thing missing.
  folder_.Write("dump/Configuration.xml", "<MetaDataObject/>");
  base_.Path1C.clear();
  LogClear();
  base_.Connect(1);
  EXPECT_TRUE(LoggedLine("Not set path to database 1C!"));

  base_.Path1C = u"/bases/trade";
  LogClear();
  base_.Connect(1);
  EXPECT_EQ(base_.Open, 0);
  // After a failed open there is no context, so context() must not be called here.
  EXPECT_EQ(CurrentWebContext, nullptr);
  EXPECT_FALSE(base_.Connection1C.IsObject());
  EXPECT_TRUE(LoggedLine("error when connecting 1C - No automation server exists on this "
                         "platform for V83.Application"));
  EXPECT_TRUE(LoggedLine("Connection to V83.Application failed (/bases/trade)"));
  // The interpreter is still there after the failure and still marked as working for a 1C base.
  EXPECT_EQ(base_.GetScriptInterpreter()->Base1C, 1);
  // The log now holds only the last attempt, the one that got as far as connecting; the location
  // may appear in its lines, the password may not.
  for (const std::string& line : Logged()) {
    EXPECT_EQ(line.find("secret-password"), std::string::npos) << line;
  }
}

}  // namespace
