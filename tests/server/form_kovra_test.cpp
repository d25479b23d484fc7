// The server window: its construction from the hand-over text and the program file, the tray
// hint, closing (hiding, or the exit with the stop, the settings and the teardown), the Messages
// page, handing the settings to the served base and serving without an operator.
#include <gtest/gtest.h>

#include "datasource/module_registry.h"
#include "runtime/file_system.h"
#include "runtime/paths.h"
#include "server/program_entry.h"
#include "server_fixture.h"
#include "web/session_tab_store.h"
#include "web/web_context.h"

using namespace kovra;
using namespace kovra::testing;

namespace {

using ServerWindow = ServerWindowTest;

// The window publishes itself and the objects it owns through globals, so FormKovra, ServedBase
// and ModuleRegistry must match what its accessors return. The rest pins the state before any
// settings are handed over: tray icon off, Messages page in front, and the base-dependent buttons
// disabled.
TEST_F(ServerWindow, TitleTrayAndStateAfterConstruction) {
  TFormKovra& w = Make();
  EXPECT_EQ(FormKovra, &w);
  EXPECT_EQ(ServedBase, w.Base());
  EXPECT_EQ(ModuleRegistry, w.Registry());
  EXPECT_EQ(ProgramName, u"Kovra");
  EXPECT_EQ(w.SettingsPath, DefaultSettings());
  EXPECT_EQ(w.Caption(), u"Kovra (" + DefaultSettings() + u")");
  EXPECT_EQ(w.ProgramFolder, folder_.Path("program"));
  EXPECT_TRUE(w.Visible());
  EXPECT_EQ(w.CurrentLogin, u"0");
  EXPECT_EQ(w.StartDay.size(), 10u);
  EXPECT_EQ(w.AutorunCounter, 3);
  EXPECT_EQ(w.Get<Panel>(u"PanelTop").Caption(), u"Kovra - Server");
  EXPECT_EQ(w.Get<TrayIcon>(u"TrayIconServer").Hint(), w.Caption());
  EXPECT_EQ(w.Get<TrayIcon>(u"TrayIconServer").Icon(), u"ImageTrayOff");
  EXPECT_EQ(w.Get<PageControl>(u"PageControl").ActivePage(), &w.Get<Page>(u"TabSheetMessages"));
  EXPECT_FALSE(w.Get<Page>(u"TabSheetDebugLast").Visible());
  EXPECT_FALSE(w.Get<Page>(u"TabSheetUpdate").Visible());
  EXPECT_FALSE(w.Get<Page>(u"TabSheetCom").Visible());
  EXPECT_EQ(w.Get<Page>(u"TabSheetSAC").Caption(), u"Setup SAC");
  EXPECT_FALSE(w.Get<ComboBox>(u"CBTypeBase").Enabled());
  EXPECT_FALSE(w.Get<Button>(u"ButtonClient").Enabled());
  EXPECT_FALSE(w.Get<Button>(u"ButtonRereadAll").Enabled());
  EXPECT_FALSE(CheckOf(u"CBDebugOnSite").Visible());
  // The button stays visible here because no key file was set up. A run with firstRunConnection
  // that makes its own key file hides it.
  EXPECT_TRUE(w.Get<Button>(u"BBCreateFileCrypt").Visible());
  EXPECT_EQ(w.Get<Label>(u"LabelGetPwd").Caption(),
            u"By default, when the client program connects for the first time:\r\nLogin: "
            u"Administrator\r\nPassword: admin");
  EXPECT_EQ(w.Get<Menu>(u"PMServer").Find(u"PMServerOpenDir")->Caption(), folder_.Path("program"));
  // The first 17 characters are exactly the fixed prefix with its trailing space. What follows
  // differs from run to run and is not compared.
  EXPECT_EQ(w.Get<Menu>(u"PMServer").Find(u"PMServerStartTime")->Caption().substr(0, 17), u"Getting started: ");
  EXPECT_EQ(w.Get<Label>(u"LabelVersion").Caption(), u" " + w.Base()->ProgramTitleWithVersion());
}

// Two hand-over texts with opposite fates: the ignored one stays in ApplicationHint, while
// "update" is consumed and leaves it empty.
TEST_F(ServerWindow, HandOverTexts) {
  // A text without ".ini" is ignored and stays.
  TFormKovra& w = Make(u"/srv/Shop.cfg");
  EXPECT_EQ(w.SettingsPath, DefaultSettings());
  EXPECT_EQ(w.SettingsFromCommandLine, 0);
  EXPECT_EQ(ApplicationHint, u"/srv/Shop.cfg");

  // Update mode runs from the "-old" copy: the settings and the name are the program's own, and
  // the window is never shown.
  ServerWindowOptions old;
  old.programPath = folder_.Path("program/Kovra-old");
  TFormKovra& update = Make(u"update", old);
  EXPECT_TRUE(update.UpdateMode());
  EXPECT_EQ(update.SettingsPath, DefaultSettings());
  EXPECT_EQ(ProgramName, u"Kovra");
  EXPECT_EQ(ApplicationHint, u"");
  EXPECT_FALSE(update.Visible());
  // Neither construction nor update mode writes the settings file.
  EXPECT_FALSE(folder_.Exists("program/Kovra.ini"));
  // Starts as false, so the true below can only come from FormCloseQuery. In update mode the
  // window may close at once, without RequestExit, whereas an ordinary window answers a close by
  // hiding.
  bool canClose = false;
  update.FormCloseQuery(canClose);
  EXPECT_TRUE(canClose);
}

// The brand is chosen by the file name in programPath alone; no setting or hand-over text takes
// part.
TEST_F(ServerWindow, TheBrandsProgramHidesTheSiteTabs) {
  ServerWindowOptions brand;
  brand.programPath = folder_.Path("program/Velmaris");
  TFormKovra& w = Make(u"", brand);
  EXPECT_EQ(ProgramName, kBrandName);
  EXPECT_FALSE(w.Get<Page>(u"TabSheetAbout").Visible());
  EXPECT_FALSE(w.Get<Page>(u"TabSheetSetPhp").Visible());
  EXPECT_EQ(w.Get<Label>(u"LabelProgramSite").Caption(), BrandSiteAddress);
}

// Both sides of the limit are tried. A hint of 125 characters passes whole; one of 126 keeps its
// first 123 and gains "..", which makes 125 again. TrayHint is only the source text: it reaches
// the tray icon when UpdateTrayIcon runs.
TEST_F(ServerWindow, TheTrayHintIsCutAt125Characters) {
  TFormKovra& w = Make();
  TrayIcon& tray = w.Get<TrayIcon>(u"TrayIconServer");
  w.TrayHint = AStr(125, u'h');
  w.UpdateTrayIcon(u"ImageTrayOn");
  EXPECT_EQ(tray.Hint(), AStr(125, u'h'));
  EXPECT_EQ(tray.Icon(), u"ImageTrayOn");
  w.TrayHint = AStr(126, u'h');
  w.UpdateTrayIcon(u"ImageTrayWait");
  EXPECT_EQ(tray.Hint(), AStr(123, u'h') + u"..");
}

TEST_F(ServerWindow, ClosingHidesUntilTheExitIsRequested) {
  TFormKovra& w = Make();
  // Opens the base first, so that the check of Open after the two closes proves that hiding leaves
  // it served.
  ASSERT_EQ(w.ApplyModuleParameters(), 1);
  // Close returns false as long as no exit was requested, and it works as a toggle: the first call
  // hides the window, the second shows it again.
  EXPECT_FALSE(w.Close());
  EXPECT_FALSE(w.Visible());
  EXPECT_FALSE(w.Close());
  EXPECT_TRUE(w.Visible());
  EXPECT_EQ(w.Base()->Open, 1);
  EXPECT_FALSE(folder_.Exists("program/Kovra.ini"));

  // The handler captures this local by reference and has to be in place before RequestExit, which
  // runs the whole close before it returns.
  bool closed = false;
  w.OnClose = [&closed] { closed = true; };
  w.RequestExit();
  EXPECT_TRUE(closed);
  EXPECT_TRUE(LoggedLine("Shutdown completed."));
  EXPECT_TRUE(LoggedLine("----------------"));
  EXPECT_EQ(w.TrayHint, w.Caption() + u" - The exchange is turned off");
  EXPECT_TRUE(folder_.Exists("program/Kovra.ini"));
  // After the exit the window object and its controls still exist, but the base, the registry and
  // the web context are gone and their globals are null. Code that can run after an exit has to
  // check Base() before using it.
  EXPECT_EQ(w.Base(), nullptr);
  EXPECT_EQ(w.Registry(), nullptr);
  EXPECT_EQ(ServedBase, nullptr);
  EXPECT_EQ(ModuleRegistry, nullptr);
  EXPECT_EQ(CurrentWebContext, nullptr);

  // A second exit request (a second signal) finds nothing to stop or write.
  const std::string written = folder_.Read("program/Kovra.ini");
  LogClear();
  // LoggedLine also finds lines already moved to the Messages page, so both the log and the memo
  // are emptied. Otherwise the "Shutdown completed." of the first exit would still be found below.
  w.Get<Memo>(u"MemoInform").Clear();
  w.RequestExit();
  EXPECT_EQ(folder_.Read("program/Kovra.ini"), written);
  EXPECT_FALSE(LoggedLine("Shutdown completed."));
}

TEST_F(ServerWindow, WithoutATrayTheWindowIsMinimisedInsteadOfHidden) {
  TFormKovra& w = Make();
  // The view found no tray on the desktop.
  w.Get<TrayIcon>(u"TrayIconServer").SetVisible(false);
  EXPECT_FALSE(w.Close());
  EXPECT_TRUE(w.Visible());
  EXPECT_EQ(w.State(), WindowState::Minimized);
  // With a tray a second close would bring the window back; without one it stays minimised, so
  // repeated closes change nothing more.
  EXPECT_FALSE(w.Close());
  EXPECT_TRUE(w.Visible());
  EXPECT_EQ(w.State(), WindowState::Minimized);
  // "Collapse to the tray when successfully connected" minimises it too.
  w.SetState(WindowState::Normal);
  // The state is back to Normal, so the Minimized checked below can only come from connecting. The
  // option is set before CBConnect because checking that switch connects at once.
  CheckOf(u"CBInTray").SetChecked(true);
  CheckOf(u"CBConnect").SetChecked(true);
  ASSERT_EQ(w.Base()->Open, 1);
  EXPECT_TRUE(w.Visible());
  EXPECT_EQ(w.State(), WindowState::Minimized);
}

TEST_F(ServerWindow, TheStopLeavesTheConnectionEditsEditable) {
  TFormKovra& w = Make();
  int clicks = 0;
  // The counter replaces the window's own click handler, so checking the switch starts no real
  // exchange. The read-only edit and the running timer are therefore set by hand to imitate one.
  CheckOf(u"CBConnect").OnClick = [&clicks] { ++clicks; };
  EditOf(u"EditPhpPassword").SetReadOnly(true);
  w.Get<Timer>(u"Timer").SetEnabled(true);
  CheckOf(u"CBConnect").SetChecked(true);
  ASSERT_EQ(clicks, 1);
  // The stop has to uncheck CBConnect without firing its click; a fired click would raise the
  // counter to 2. In the real window that click is what switches the exchange, so the stop would
  // call back into it.
  w.SwitchExchange(0);
  EXPECT_EQ(clicks, 1) << "the stop unchecks the switch without its click";
  EXPECT_FALSE(CheckOf(u"CBConnect").Checked());
  EXPECT_FALSE(w.Get<Timer>(u"Timer").Enabled());
  EXPECT_FALSE(EditOf(u"EditPhpPassword").ReadOnly());
  EXPECT_TRUE(w.Get<Button>(u"SBSelPath").Enabled());
}

TEST_F(ServerWindow, TheMessagesPageKeepsTheNewest10000LinesNewestFirst) {
  TFormKovra& w = Make();
  // Moves the lines logged during construction out of the log first. They are the oldest on the
  // page, so the 10005 lines that follow push them off.
  w.FlushMessages(0);
  for (int i = 0; i < 10005; ++i) LogAppendRaw(u"line " + IntToAStr(i));
  w.Get<PageControl>(u"PageControl").SetActivePage(&w.Get<Page>(u"TabSheetAdditionally"));
  w.FlushMessages(0);
  const Memo& page = w.Get<Memo>(u"MemoInform");
  ASSERT_EQ(page.LineCount(), 10000);
  EXPECT_EQ(page.Lines().front(), u"line 10004");
  EXPECT_EQ(page.Lines().back(), u"line 5");
  EXPECT_EQ(LogCount(), 0);
  EXPECT_EQ(w.Get<PageControl>(u"PageControl").ActivePage(), &w.Get<Page>(u"TabSheetAdditionally"));
  LogAppendRaw(u"newer");
  w.FlushMessages(1);
  EXPECT_EQ(page.Lines().front(), u"newer");
  EXPECT_EQ(page.Lines().back(), u"line 6");
  EXPECT_EQ(w.Get<PageControl>(u"PageControl").ActivePage(), &w.Get<Page>(u"TabSheetMessages"));
}

// Follows the first-run options from the window's controls into the served base. Construction
// fills in the shared folder and the directory list, and ServeWithoutOperator then applies them,
// opens the base and starts the exchange.
TEST_F(ServerWindow, HandingTheSettingsOverOpensAFileLibrary) {
  folder_.Write("library/a.txt", "a");
  ServerWindowOptions options;
  options.firstRunSharedFolder = folder_.Path("program/Exchange");
  options.firstRunDirectories = {folder_.Path("library")};
  TFormKovra& w = Make(u"", options);
  EXPECT_EQ(EditOf(u"EditPathPublicDir").Text(), folder_.Path("program/Exchange"));
  EXPECT_TRUE(EditOf(u"EditPathPublicDir").Visible());
  EXPECT_TRUE(folder_.Exists("program/Exchange"));
  EXPECT_EQ(w.Get<ListView>(u"ListViewDirs").RowCount(), 1);
  w.Get<Memo>(u"MemoCf").SetLines({u"// only a comment"});
  EditOf(u"EditNameConf").SetText(u"Sample library");

  // Another page is brought to the front so that the return to Messages, checked below, is seen to
  // come from serving.
  w.Get<PageControl>(u"PageControl").SetActivePage(&w.Get<Page>(u"TabSheetDB"));
  w.ServeWithoutOperator();
  ASSERT_EQ(w.Base()->Open, 1);
  ASSERT_NE(CurrentWebContext, nullptr);
  EXPECT_EQ(CurrentWebContext->ConfigurationCode, u"FLB");
  // The memo's lines reach the registry unchanged, comments included, below a section header that
  // the hand-over puts in front.
  EXPECT_EQ(w.Registry()->SettingsLines, (StringList{u"[ParametersCheckingModules]", u"// only a comment"}));
  EXPECT_EQ(w.Registry()->GetRootPropertyText(u"Synonym"), u"Sample library");
  EXPECT_EQ(w.Get<PageControl>(u"PageControl").ActivePage(), &w.Get<Page>(u"TabSheetMessages"));
  const std::string program = AStrToUtf8(folder_.Path("program"));
  EXPECT_TRUE(LoggedLine("External Settings directory - " + program + "/Data/"));
  EXPECT_TRUE(LoggedLine("Serving a file library of directories - 1"));
  EXPECT_TRUE(LoggedLine("Served directory - " + AStrToUtf8(folder_.Path("library"))));
  EXPECT_TRUE(LoggedLine("Shared folder of the exchange - " + program + "/Exchange"));
  // Nobody is there to click "Launch an exchange": the exchange over the shared folder runs.
  EXPECT_TRUE(CheckOf(u"CBConnect").Checked());
  EXPECT_TRUE(w.Get<Timer>(u"Timer").Enabled());
  EXPECT_TRUE(LoggedPart("Network sharing enabled (" + program + "/Exchange), Type base== Kovra"));
  EXPECT_EQ(LogCount(), 0) << "the log went to the Messages page";
}

// A lone "." stands for the program's folder, and the registry receives the full path instead of
// the dot.
TEST_F(ServerWindow, ADotConfigurationPathIsTheProgramFolder) {
  TFormKovra& w = Make();
  EditOf(u"EditPathCms").SetText(u".");
  w.ApplyModuleParameters();
  EXPECT_EQ(w.Registry()->ConfigurationPath, folder_.Path("program"));
}

TEST_F(ServerWindow, ExampleSettingsAreAddedAfterTheMemo) {
  TFormKovra& w = Make();
  Memo& memo = w.Get<Memo>(u"MemoCf");
  // A line of the operator's own, which the click must keep in first place.
  memo.SetLines({u"Mine=1"});
  w.Get<Button>(u"ButtonExampleSettingCf").Click();
  ASSERT_GT(memo.LineCount(), 2);
  EXPECT_EQ(memo.Lines()[0], u"Mine=1");
  EXPECT_EQ(memo.Lines()[1], u"//");
  for (int i = 2; i < memo.LineCount(); ++i) {
    EXPECT_TRUE(memo.Lines()[static_cast<size_t>(i)].starts_with(u"//")) << AStrToUtf8(memo.Lines()[static_cast<size_t>(i)]);
    EXPECT_EQ(memo.Lines()[static_cast<size_t>(i)].find(u"CatalgModulesConfiguration"), AStr::npos);
  }
}

}  // namespace
