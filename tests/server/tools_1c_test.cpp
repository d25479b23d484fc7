// The 1C tools of the server window: the designer, registration and dump command lines given to
// the shell as argument vectors (a password one argument, never logged), the lines reporting
// missing settings, and the refusals while the exchange runs.
#include <gtest/gtest.h>

#include <fstream>

#include "datasource/designer_command.h"
#include "periphery_fixture.h"
#include "runtime/message_log.h"

using namespace kovra;
using namespace kovra::testing;

namespace {

// Drives the 1C buttons of a real window and reads back the outcome from the recorded program
// starts and the log. Each test makes a window, fills the four 1C settings, then clicks a button
// or calls its handler. It then compares the recorded argument vectors in started_ or the logged
// lines. The designer is a small text file in a temporary bin folder, since the tests only need it
// to exist under the right name. Tests that click twice clear started_ or the log in between, so
// that a later check can't be met by an earlier click.
class Tools1C : public PeripheryTest {
 protected:
  // A bin folder holding the designer program under that name.
  AStr Bin(const char* designer) {
    folder_.MakeFolder("bin");
    // The unnamed stream closes at the end of the statement, so the file is on disk before the
    // window looks for it.
    std::ofstream(AStrToUtf8(folder_.Path(std::string("bin/") + designer))) << "designer";
    return folder_.Path("bin");
  }
  void Fill(AStrView bin, AStrView path, AStrView user, AStrView password) {
    EditOf(u"Edit1CPathExe").SetText(bin);
    EditOf(u"Edit1CPath").SetText(path);
    EditOf(u"Edit1CLogin").SetText(user);
    EditOf(u"Edit1CPassword").SetText(password);
  }
};

// The password holds spaces, so splitting the command line at blanks would break it into three
// arguments. The vector compared below must carry it whole, as "/Pmy secret pwd".
TEST_F(Tools1C, TheDesignerGetsThePasswordAsOneArgumentThatIsNeverLogged) {
  struct Case {
    const char* designer;
    const char16_t* path;
    const char16_t* argument;
  };
  // A plain folder becomes /F plus the path. A server reference is taken apart, so
  // Srvr="SRV01";Ref="DB1C"; becomes /SSRV01\DB1C.
  const Case cases[] = {
      {"1cv8t.exe", u"C:\\Bases\\Shop", u"/FC:\\Bases\\Shop"},
      {"1cv8.exe", u"Srvr=\"SRV01\";Ref=\"DB1C\";", u"/SSRV01\\DB1C"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.designer);
    TFormKovra& w = Make();
    // started_ outlives one pass of the loop, and the size check below expects the start of this
    // case alone.
    started_.clear();
    const AStr bin = Bin(c.designer);
    Fill(bin, c.path, u"Kovra", u"my secret pwd");
    w.Get<Button>(u"ButtonConf").Click();
    const AStr program = bin + u"/" + Utf8ToAStr(c.designer);
    ASSERT_EQ(started_.size(), 1u);
    EXPECT_EQ(started_[0], (std::vector<AStr>{program, u"config", c.argument, u"/NKovra", u"/Pmy secret pwd"}));
    EXPECT_FALSE(LoggedPart("secret"));
    // The logged command line ends at the user, so the password argument is left out.
    EXPECT_TRUE(LoggedPart(AStrToUtf8(program + u" config " + InfobaseArgument1C(c.path) + u" /NKovra")));
    EXPECT_EQ(w.Get<PageControl>(u"PageControl").ActivePage(), &w.Get<Page>(u"TabSheetMessages"));
    // Both cases use the same bin folder, so the first designer has to go before the second is
    // written. Otherwise 1cv8t.exe would still lie beside 1cv8.exe.
    std::remove(AStrToUtf8(program).c_str());
  }
}

TEST_F(Tools1C, MissingSettingsAreNamedInOrderAndNothingStarts) {
  struct Case {
    const char16_t* bin;
    const char16_t* path;
    const char16_t* user;
    std::vector<std::string> lines;
  };
  // The order of the lines is that of the settings: bin, database, user. An empty password is not
  // reported.
  const Case cases[] = {
      {u"/bin1c", u"/base", u"", {"Not set user"}},
      {u"", u"", u"", {"No set path to 1C bin", "Not set path to database", "Not set user"}},
      {u"", u"/base", u"Kovra", {"No set path to 1C bin"}},
  };
  for (const Case& c : cases) {
    TFormKovra& w = Make();
    Fill(c.bin, c.path, c.user, u"");
    w.ButtonConfClick();
    const std::vector<std::string> page = Logged();
    // The Messages page shows the newest first.
    EXPECT_EQ(std::vector<std::string>(page.begin(), page.begin() + static_cast<long>(c.lines.size())),
              std::vector<std::string>(c.lines.rbegin(), c.lines.rend()));
    // One absent setting is enough to stop the start, as in the first case, where only the user is
    // empty.
    EXPECT_TRUE(started_.empty());
  }
}

TEST_F(Tools1C, AMissingDesignerIsReported) {
  TFormKovra& w = Make();
  // The folder exists but is empty, so the setting counts as filled and the check for the program
  // file is what fails.
  folder_.MakeFolder("empty");
  Fill(folder_.Path("empty"), u"/base", u"Kovra", u"");
  w.ButtonConfClick();
  EXPECT_TRUE(LoggedLine("File not found - " + AStrToUtf8(folder_.Path("empty/1cv8t.exe"))));
  // With the same empty folder, registration logs a hint about registering by hand instead of
  // starting anything.
  w.ButtonRegCom83Click();
  EXPECT_TRUE(LoggedLine("You need to register the V83.Application library on the command line:"));
  EXPECT_TRUE(started_.empty());
}

TEST_F(Tools1C, RegistrationStartsTheDesignerWithRegserver) {
  TFormKovra& w = Make();
  const AStr bin = Bin("1cv8.exe");
  // Registration needs the bin folder alone; the empty database, user and password do not stop it.
  Fill(bin, u"", u"", u"");
  w.Get<Button>(u"ButtonRegCom83").Click();
  ASSERT_EQ(started_.size(), 1u);
  EXPECT_EQ(started_[0], (std::vector<AStr>{bin + u"/1cv8.exe", u"/regserver"}));
  EXPECT_TRUE(LoggedLine("ShellExecute(" + AStrToUtf8(bin) + "/1cv8.exe /regserver)"));
}

TEST_F(Tools1C, TheDumpStartsTheDesignerOrNamesWhatIsMissing) {
  TFormKovra& w = Make();
  const AStr bin = Bin("1cv8.exe");
  const AStr dump = folder_.Path("dump/new");
  Fill(bin, u"/bases/shop", u"Kovra", u"p w");
  EditOf(u"EditPathCms").SetText(dump);
  w.Get<Button>(u"ButtonDumpConfigToFiles").Click();
  ASSERT_EQ(started_.size(), 1u);
  // The order matters: each of /DumpConfigToFiles and /OUT is followed by its own value, and the
  // log goes into the dump folder itself.
  EXPECT_EQ(started_[0], (std::vector<AStr>{bin + u"/1cv8.exe", u"config", u"/DisableStartupMessages", u"/F/bases/shop",
                                            u"/NKovra", u"/Pp w", u"/DumpConfigToFiles", dump, u"/OUT",
                                            dump + u"/DumpConfigToFiles.log"}));
  EXPECT_TRUE(LoggedLine("Finish"));
  EXPECT_FALSE(LoggedPart("p w"));

  // Empties the record of the first dump, so the last check shows that the second click started
  // nothing.
  started_.clear();
  EditOf(u"EditPathCms").SetText(u"");
  EditOf(u"Edit1CLogin").SetText(u"");
  w.ButtonDumpConfigToFilesClick();
  EXPECT_TRUE(LoggedLine("Not set user"));
  EXPECT_TRUE(LoggedLine("Not set path to files Cms"));
  EXPECT_TRUE(started_.empty());
}

TEST_F(Tools1C, ToolsThatOpenTheBaseRefuseWhileTheExchangeRuns) {
  TFormKovra& w = Make();
  {
    // The guard lives only for this block, so the clicks below happen after it has ended.
    SilentHandlers quiet(CheckOf(u"CBConnect"));
    CheckOf(u"CBConnect").SetChecked(true);
  }
  w.Get<Button>(u"ButtonInitialFilling").Click();
  EXPECT_TRUE(LoggedLine("Disable the exchange first"));
  EXPECT_FALSE(LoggedLine("Initial filling..."));
  // The same refusal is expected from the second button, so both the log and the memo are emptied
  // first.
  LogClear();
  w.Get<Memo>(u"MemoInform").Clear();
  w.Get<Button>(u"ButtonTestConnect1C").Click();
  EXPECT_TRUE(LoggedLine("Disable the exchange first"));
  EXPECT_TRUE(LoggedPart("Count of unique rows, rows== "));
  // Neither refused tool may leave the base open.
  EXPECT_EQ(w.Base()->Open, 0);
}

TEST_F(Tools1C, InitialFillingOpensAndClosesTheBase) {
  TFormKovra& w = Make();
  w.ButtonInitialFillingClick();
  EXPECT_TRUE(LoggedLine("Initial filling..."));
  EXPECT_TRUE(LoggedLine("Initial filling is completed."));
  EXPECT_EQ(w.Base()->Open, 0);
}

TEST_F(Tools1C, TheServerReferenceExampleFillsOnlyAPathWithoutSrvr) {
  // One window takes the cases in turn. Any text without "Srvr" is replaced, even a filled path,
  // while "Srvr=half" stays although it is incomplete.
  const std::pair<const char16_t*, const char16_t*> cases[] = {
      {u"", u"Srvr=\"SRV01\";Ref=\"DB1C\";"},
      {u"C:\\Bases", u"Srvr=\"SRV01\";Ref=\"DB1C\";"},
      {u"Srvr=half", u"Srvr=half"},
  };
  TFormKovra& w = Make();
  for (const auto& [before, after] : cases) {
    EditOf(u"Edit1CPath").SetText(before);
    w.Get<Label>(u"Label20").Click();
    EXPECT_EQ(EditOf(u"Edit1CPath").Text(), after);
  }
}

TEST_F(Tools1C, AutomaticUnloadingOnlySaysItIsNotAvailable) {
  Make();
  EditOf(u"EditPathCms").SetText(u".");
  CheckOf(u"CBAutDumpConfig").SetChecked(true);
  // The logged folder is the expanded form of ".", not the text typed in the field.
  EXPECT_TRUE(LoggedLine("AutDumpConfig in developing - " + AStrToUtf8(ExpandProgramDir(u"."))));
  EXPECT_TRUE(started_.empty());
}

}  // namespace
