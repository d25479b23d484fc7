// The server window's lists and controls: the question and answer lists (passwords shown as
// "***"), the copy commands, the directories list with its folder dialog, deletions and edits,
// the settings counter, clearing the Messages page, the tray menu, the relay page's buttons and
// the show switches of the password fields.
#include <gtest/gtest.h>

#include <fstream>

#include "datasource/php_exchange.h"
#include "periphery_fixture.h"
#include "runtime/unique_strings.h"
#include "server/picture_fit.h"
#include "support/test_relay.h"

using namespace kovra;
using namespace kovra::testing;

namespace {

using WindowLists = PeripheryTest;

// Seven question lines (three rows and one line left over) and the lines of the answers.
void FillRelayLines(TPhpExchange& relay) {
  // Lines are read in pairs of name and value. Seven lines give the rows q/Menu, pwd/secret and
  // login/Bob, and the last line has no partner.
  relay.QuestionLines = {u"q", u"Menu", u"pwd", u"secret", u"login", u"Bob", u"left over"};
  // The answer also has a "pwd" line, which shows that only the question lists hide the value.
  relay.AnswerLines = {u"pwd", u"shown", u"a", u"1"};
  relay.PrevQuestionLines = {u"pwd", u"older"};
  relay.PrevAnswerLines = {u"x", u"y", u"z", u"w"};
}

TEST_F(WindowLists, QuestionListsShowHalfTheirLinesAndHidePasswords) {
  TFormKovra& w = Make();
  FillRelayLines(*w.Base()->PhpExchange);
  // Checking the box both shows the page and fills the lists from the lines set above; unchecking
  // it empties and hides them again.
  CheckOf(u"CBDebug2").SetChecked(true);
  EXPECT_TRUE(w.Get<Page>(u"TabSheetDebugLast").Visible());
  ListView& q = w.Get<ListView>(u"ListViewQ");
  // Seven lines halved and rounded down give three rows.
  ASSERT_EQ(q.RowCount(), 3);
  // The value is replaced because the cell before it is "pwd"; the login in the next row is shown
  // as it is.
  EXPECT_EQ(q.Row(1).cells, (std::vector<AStr>{u"pwd", u"***"}));
  EXPECT_EQ(q.Row(2).cells, (std::vector<AStr>{u"login", u"Bob"}));
  EXPECT_EQ(w.Get<ListView>(u"ListViewQ2").Row(0).cells, (std::vector<AStr>{u"pwd", u"***"}));
  EXPECT_EQ(w.Get<ListView>(u"ListViewA").Row(0).cells, (std::vector<AStr>{u"pwd", u"shown"}));
  CheckOf(u"CBDebug2").SetChecked(false);
  EXPECT_EQ(q.RowCount(), 0);
  EXPECT_FALSE(w.Get<Page>(u"TabSheetDebugLast").Visible());
}

// N1 copies the lines one below the other, and N2 copies whole rows with a tab between the cells.
// Both put "***" for the question's password.
TEST_F(WindowLists, CopyingTakesTheFocusedListOrThePreviousAnswer) {
  TFormKovra& w = Make();
  FillRelayLines(*w.Base()->PhpExchange);
  struct Case {
    const char16_t* command;
    const char16_t* focused;
    const char16_t* clipboard;
  };
  // N1 keeps the unpaired "left over" line, while N2 drops it. Without a question or answer list
  // in focus, N1 leaves the clipboard alone but N2 takes the previous answer: x, y, z, w become
  // two rows.
  const Case cases[] = {
      {u"N1", u"ListViewQ", u"q\r\nMenu\r\npwd\r\n***\r\nlogin\r\nBob\r\nleft over\r\n"},
      {u"N1", u"ListViewA", u"pwd\r\nshown\r\na\r\n1\r\n"},
      {u"N1", u"", u"unchanged"},
      {u"N2", u"ListViewQ", u"q\tMenu\r\npwd\t***\r\nlogin\tBob\r\n"},
      {u"N2", u"", u"x\ty\r\nz\tw\r\n"},
      {u"N2", u"ListViewDirs", u"x\ty\r\nz\tw\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(AStrToUtf8(c.command) + " " + AStrToUtf8(c.focused));
    // A known text is set before each case, so a command that copies nothing can be told from one
    // that does.
    desktop_.SetClipboardText(u"unchanged");
    if (AStrView(c.command) == u"N1") w.N1Click(c.focused); else w.N2Click(c.focused);
    EXPECT_EQ(desktop_.ClipboardText(), c.clipboard);
  }
}

class Directories : public PeripheryTest {
 protected:
  ListView& List() { return form().Get<ListView>(u"ListViewDirs"); }
  // Adds rows through the button and the scripted folder dialog, as a user would. Each pass sets
  // one answer for its own click, so row i shows /srv/files/dir and the number i.
  void AddFolders(int count) {
    for (int i = 0; i < count; ++i) {
      desktop_.folderAnswers = {Utf8ToAStr("/srv/files/dir" + std::to_string(i))};
      form().Get<Button>(u"SBDirsAdd").Click();
    }
  }
};

TEST_F(Directories, AddingAskslTheFolderDialogAndAppendsARow) {
  TFormKovra& w = Make();
  // The first settings may already hold directories, so the test counts from the number found and
  // not from zero.
  const int64_t before = w.Base()->Directories->RowCount();
  desktop_.folderAnswers = {u"/srv/films"};
  w.Get<Button>(u"SBDirsAdd").Click();
  ASSERT_EQ(desktop_.folderAsks.size(), 1u);
  EXPECT_EQ(desktop_.folderAsks[0].first, u"Add directory:");
  EXPECT_EQ(List().RowCount(), before + 1);
  // The new row goes to the end, so its index is the old count; its filter starts empty.
  EXPECT_EQ(List().Row(static_cast<int>(before)).cells, (std::vector<AStr>{u"/srv/films", u""}));
  // The next dialog opens on the folder chosen last; a cancelled one adds nothing.
  w.Get<Button>(u"SBDirsAdd").Click();
  // The second part of a recorded question is the folder in which the dialog opens.
  EXPECT_EQ(desktop_.folderAsks[1].second, u"/srv/films");
  EXPECT_EQ(List().RowCount(), before + 1);
}

// After a deletion the same index stays selected, and so the next row moves under it. If the last
// row went, the selection moves up by one.
TEST_F(Directories, DeletingKeepsTheSelectionOnARowThatExists) {
  struct Case {
    int rows;
    int selected;
    int after;
  };
  // Five rows with the last one, 4, deleted select 3; with 1 deleted, 1 stays. The only row leaves
  // -1. With nothing selected, nothing is deleted and three rows remain.
  const Case cases[] = {{5, 4, 3}, {5, 1, 1}, {1, 0, -1}, {3, -1, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selected);
    TFormKovra& w = Make();
    // The rows and the row count of the list control are set separately, so both have to be
    // emptied before the new rows are added.
    w.Base()->Directories->DeleteAllRows();
    List().SetOwnerDataCount(0);
    AddFolders(c.rows);
    List().SetItemIndex(c.selected);
    w.Get<Button>(u"SBDirsDel").Click();
    EXPECT_EQ(List().RowCount(), c.selected < 0 ? c.rows : c.rows - 1);
    EXPECT_EQ(List().ItemIndex(), c.after);
  }
}

TEST_F(Directories, ADoubleClickEditsTheColumnUnderThePointer) {
  TFormKovra& w = Make();
  w.Base()->Directories->DeleteAllRows();
  List().SetOwnerDataCount(0);
  AddFolders(1);
  List().SetItemIndex(0);
  // "Directory" is 300 pixels wide, "Filter by extensions" 200; the list is 600 wide.
  w.ListViewDirsDblClick(595, 600);  // the scroll bar edge
  w.ListViewDirsDblClick(550, 600);  // beyond the last column
  EXPECT_TRUE(desktop_.inputAsks.empty());
  // One answer for each question to come, in order; no value stands for a cancelled input box.
  desktop_.inputAnswers = {AStr(u"/srv/music"), AStr(u"*.mp3,*.ogg"), std::nullopt};
  w.ListViewDirsDblClick(10, 600);
  // 310 lies past the 300 pixels of the first column, so this edits the filter.
  w.ListViewDirsDblClick(310, 600);
  w.ListViewDirsDblClick(10, 600);  // cancelled
  EXPECT_EQ(desktop_.inputAsks[0], std::make_pair(AStr(u"Directory"), AStr(u"Enter a new directory:")));
  EXPECT_EQ(desktop_.inputAsks[1].first, u"Filter by extensions");
  // The third double click was cancelled, so the directory entered first is still there.
  EXPECT_EQ(List().Row(0).cells, (std::vector<AStr>{u"/srv/music", u"*.mp3,*.ogg"}));
  // The row's Name follows the edited path and is its last part.
  EXPECT_EQ((*w.Base()->Directories->rows)[0]->GetSByName(u"Name"), u"music");
}

TEST_F(WindowLists, TheSettingsCounterCountsIniFilesOfTheFolderOnly) {
  TFormKovra& w = Make();
  const AStr tail =
      u"\r\nIf the program is to be used only for searching and checking modules,\r\nclear the 'Configuration Path' "
      u"field on page 'Configuration Settings'";
  PageControl& inner = w.Get<PageControl>(u"PageControlForDB");
  // The count is made when the page is chosen, so the caption can be read at once. At this point
  // the settings folder does not exist yet, which gives "No settings."
  inner.SetActivePage(&w.Get<Page>(u"TabSheetSAC"));
  EXPECT_EQ(w.Get<Label>(u"LabelSACCount").Caption(), u"No settings." + tail);
  const std::string folder = AStrToUtf8(w.Base()->SettingsFolder) + "SearchAndCheck";
  // MakeFolder takes a path relative to the temporary folder, so the leading part of the full path
  // is cut off by its length.
  folder_.MakeFolder(folder.substr(AStrToUtf8(folder_.Path("")).size()));
  // The extension is compared without regard to case, so VS1.ini and VS2.INI both count and
  // notes.txt does not.
  for (const char* name : {"/VS1.ini", "/VS2.INI", "/notes.txt"}) std::ofstream(folder + name) << "x";
  folder_.MakeFolder(folder.substr(AStrToUtf8(folder_.Path("")).size()) + "/deeper");
  // A settings file one level deeper must not be counted; with it the count would be 3.
  std::ofstream(folder + "/deeper/VS3.ini") << "x";
  // The page has to be left and chosen again, as the count is taken on the change of page.
  inner.SetActivePage(&w.Get<Page>(u"TabSheetDirs"));
  inner.SetActivePage(&w.Get<Page>(u"TabSheetSAC"));
  EXPECT_EQ(w.Get<Label>(u"LabelSACCount").Caption(), u"Count of settings - 2" + tail);
  w.Get<Button>(u"ButtonOpenPathSAC").Click();
  EXPECT_EQ(Opened(), std::vector<AStr>{Utf8ToAStr(folder)});
}

TEST_F(WindowLists, ARightClickOnTheTabRowOfTheMessagesPageClearsIt) {
  TFormKovra& w = Make();
  Memo& memo = w.Get<Memo>(u"MemoInform");
  PageControl& pages = w.Get<PageControl>(u"PageControl");
  const struct {
    MouseButton button;
    int y;
    bool onMessages;
    // The first three cases each miss one condition: the pointer in the tab row, the right button,
    // or the Messages page in front. The last one meets all three.
    bool cleared;
  } cases[] = {{MouseButton::Right, 30, true, false},
               {MouseButton::Left, 5, true, false},
               {MouseButton::Right, 5, false, false},
               {MouseButton::Right, 5, true, true}};
  for (const auto& c : cases) {
    // The memo gets a line again for every case, so an empty memo afterwards can only come from
    // this click.
    memo.SetLines({u"a line"});
    pages.SetActivePage(&w.Get<Page>(c.onMessages ? u"TabSheetMessages" : u"TabSheetAbout"));
    pages.MouseDown(c.button, 40, c.y);
    EXPECT_EQ(memo.LineCount() == 0, c.cleared);
  }
}

TEST_F(WindowLists, TheTrayMenuShowsCurrentStatistics) {
  TFormKovra& w = Make();
  TrayIcon& tray = w.Get<TrayIcon>(u"TrayIconServer");
  // The right button fills in the captions before the menu is read, so they show the values of
  // this moment.
  tray.MouseDown(MouseButton::Right, 0, 0);
  Menu& menu = w.Get<Menu>(u"PMServer");
  EXPECT_EQ(menu.Find(u"PMServerUniqueStrings")->Caption(), u"Unique strings: " + FormatIntGrouped(InternedCount()));
  EXPECT_EQ(menu.Find(u"PMServerMegabytes")->Caption(), u"Bytes passed: 0");
  EXPECT_TRUE(menu.Find(u"PMServerCurrentTime")->Caption().starts_with(u"Current time: "));
  EXPECT_EQ(menu.Find(u"PMServerExit")->Caption(), u"Exit program " + w.Get<Label>(u"LabelVersion").Caption());
  EXPECT_TRUE(w.Visible());
  // The left button toggles the window: the first press hides it and the second shows it again.
  tray.MouseDown(MouseButton::Left, 0, 0);
  EXPECT_FALSE(w.Visible());
  tray.MouseDown(MouseButton::Left, 0, 0);
  EXPECT_TRUE(w.Visible());
}

TEST_F(WindowLists, LinksOpenOnlyFoldersThatExist) {
  TFormKovra& w = Make();
  // "." stands for the program folder, so that folder is what opens.
  EditOf(u"EditPathCms").SetText(u".");
  w.Get<Label>(u"Label1").Click();
  // A folder that does not exist opens nothing, and neither does the empty field below it.
  EditOf(u"EditPathPublicDir").SetText(u"/no/such/folder");
  w.Get<Label>(u"Label6").Click();
  EditOf(u"Edit1CPathExe").SetText(u"");
  w.Get<Label>(u"Label27").Click();
  w.Get<Label>(u"LabelProgramSite").SetCaption(u"www.example.org");
  w.Get<Label>(u"LabelProgramSite").Click();
  // The comparison covers the whole record, so it also proves that the two other links opened
  // nothing.
  EXPECT_EQ(Opened(), (std::vector<AStr>{w.ProgramFolder, u"http://example.org"}));
}

TEST_F(WindowLists, LinkLabelsAreNavyAndBlueUnderThePointer) {
  TFormKovra& w = Make();
  // Shown by the construction: the two site labels are navy, the other links keep their colour.
  EXPECT_EQ(w.LinkColourOf(u"LabelProgramSite"), LinkColour::Navy);
  EXPECT_EQ(w.LinkColourOf(u"Label13"), LinkColour::Navy);
  // This label is a link too, but it gets its navy colour only after the pointer has been over it
  // once.
  EXPECT_EQ(w.LinkColourOf(u"Label19"), LinkColour::Default);
  for (const char16_t* name : {u"LabelProgramSite", u"Label19", u"Label5", u"Label20"}) {
    SCOPED_TRACE(AStrToUtf8(name));
    EXPECT_TRUE(TFormKovra::IsLinkLabel(name));
    w.LabelProgramSiteMouseMove(name);
    EXPECT_EQ(w.LinkColourOf(name), LinkColour::Blue);
    w.LabelProgramSiteMouseLeave(name);
    // Leaving sets navy for any link, whatever colour it had before the pointer came.
    EXPECT_EQ(w.LinkColourOf(name), LinkColour::Navy);
  }
  // A label that opens nothing is no link and keeps its colour.
  EXPECT_FALSE(TFormKovra::IsLinkLabel(u"LabelVersion"));
  // The handler must check the name itself, since it is called here for a label that is no link.
  w.LabelProgramSiteMouseMove(u"LabelVersion");
  EXPECT_EQ(w.LinkColourOf(u"LabelVersion"), LinkColour::Default);
  // Either site label opens the site.
  w.Get<Label>(u"Label13").SetCaption(u"www.example.org");
  w.Get<Label>(u"LabelProgramSite").SetCaption(u"www.example.org");
  w.Get<Label>(u"Label13").Click();
  EXPECT_EQ(Opened(), (std::vector<AStr>{u"http://example.org"}));
}

TEST_F(WindowLists, RelayPageButtonsRefuseAnAddressThatIsNotSet) {
  TFormKovra& w = Make();
  // Keeps the caption to show that a refused button does not change it.
  const AStr label = w.Get<Label>(u"LabelGetPwd").Caption();
  // The first-run address holds "-XXX-".
  for (const char16_t* button : {u"ButtonGoSite", u"ButtonGetPhpPwd", u"ButtonQRCode"}) {
    w.Get<Button>(button).Click();
    EXPECT_EQ(w.Get<Label>(u"LabelPhpError").Caption(), u"Connection address is not set correctly!");
  }
  // All three buttons stop at the address check, before anything is opened.
  EXPECT_TRUE(Opened().empty());
  EXPECT_EQ(w.Get<Label>(u"LabelGetPwd").Caption(), label);

  EditOf(u"EditPhpAddress").SetText(u"https://relay.example/rdbs/AB-12/index.php");
  w.Get<Button>(u"ButtonGoSite").Click();
  // A valid address also clears the error left by the earlier clicks.
  EXPECT_EQ(w.Get<Label>(u"LabelPhpError").Caption(), u"");
  EXPECT_EQ(Opened(), std::vector<AStr>{u"https://relay.example/rdbs/AB-12/index.php"});
  w.Get<Button>(u"ButtonGetPhpPwd").Click();
  EXPECT_EQ(w.Get<Label>(u"LabelGetPwd").Caption(),
            u"Send an email to " + RelaySupportAddress +
                u" with the text 'I ask you to reset the access key',\r\nin the subject of the letter, specify the "
                u"connection address, you do not need to send the key itself!\r\nafter the reply letter, you can set "
                u"a new access key.");
  w.Get<Button>(u"ButtonNewID").Click();
  // Only the end is compared, because the part in front depends on the configured site.
  EXPECT_TRUE(Opened().back().ends_with(u"/main.php?page=NewID"));
}

TEST_F(WindowLists, TheQrCodeIsFetchedShownAndHiddenAtTheNextEdit) {
  TestRelay relay;
  ASSERT_TRUE(relay.Running());
  // The service address is a global. It is put back at the end of the test, and the checks in
  // between are EXPECTs, which do not end the test early.
  const AStr saved = QrCodeServiceAddress;
  QrCodeServiceAddress = Utf8ToAStr(relay.Base() + "/qr");
  TFormKovra& w = Make();
  const AStr address = u"http://relay.example/rdbs/AB-12/index.php";
  EditOf(u"EditPhpAddress").SetText(address);
  Image& image = w.Get<Image>(u"ImageQRCode");
  // The connection address is appended as it stands, and the same text is used for the log line
  // and for the picture's hint.
  const AStr request = QrCodeServiceAddress + u"?cht=qr&chs=200x200&chl=" + address;

  // The relay has no "qr" file yet, so the first click fails and the picture stays hidden.
  w.Get<Button>(u"ButtonQRCode").Click();
  EXPECT_TRUE(LoggedLine("There is no access to the address - " + AStrToUtf8(request)));
  EXPECT_FALSE(image.Visible());

  relay.PutFile("qr", "\x89PNG picture bytes");
  w.Get<Button>(u"ButtonQRCode").Click();
  EXPECT_TRUE(image.Visible());
  EXPECT_EQ(image.Hint(), request);
  // The picture is kept beside the program with the extension ".pne", which the picture code
  // treats as PNG.
  EXPECT_EQ(image.PictureFile(), Program() + u".pne");
  EXPECT_EQ(image.PictureWidth(), 200);
  EXPECT_EQ(relay.RequestsTo("qr").back().Query("chl"), AStrToUtf8(address));
  // The code shown would no longer match the edited address, so any change hides it.
  EditOf(u"EditPhpAddress").SetText(address + u"x");
  EXPECT_FALSE(image.Visible());
  QrCodeServiceAddress = saved;
}

TEST(PictureFit, KindsAndFittedSizes) {
  const std::pair<const char16_t*, PictureKind> kinds[] = {
      {u"a.JPEG", PictureKind::Jpeg}, {u"a.jpe", PictureKind::Jpeg}, {u"/p/Kovra.pne", PictureKind::Png},
      {u"a.PNG", PictureKind::Png},   {u"a.gif", PictureKind::None}, {u"noextension", PictureKind::None},
  };
  // The extension alone decides the kind, without regard to case; a name without one gives None.
  for (const auto& [file, kind] : kinds) EXPECT_EQ(PictureKindOfFile(file), kind) << AStrToUtf8(file);
  const struct {
    int box[2];
    int picture[2];
    int drawn[2];
  } fits[] = {
      {{200, 200}, {50, 50}, {200, 200}},
      {{200, 200}, {100, 50}, {200, 100}},
      {{300, 200}, {100, 100}, {200, 200}},
      {{200, 200}, {0, 50}, {200, 200}},
  };
  for (const auto& f : fits) {
    // The picture is scaled by the smaller of the two ratios, and enlarged if need be. 100 by 50
    // in a box of 200 by 200 has the ratios 2 and 4, so it is drawn at 200 by 100. A picture of
    // width 0 has no ratio and gets the whole box.
    const PictureSize size = FitPicture(f.box[0], f.box[1], f.picture[0], f.picture[1]);
    EXPECT_EQ(size.width, f.drawn[0]);
    EXPECT_EQ(size.height, f.drawn[1]);
  }
}

TEST_F(WindowLists, ShowSwitchesUnmaskThePasswordFields) {
  TFormKovra& w = Make();
  // Each switch is paired with its own field, and both fields must start masked.
  for (const auto& [box, edit] : {std::pair{u"CBShowPhpPwd", u"EditPhpPassword"}, std::pair{u"CBShow1CPwd", u"Edit1CPassword"}}) {
    EXPECT_TRUE(EditOf(edit).Masked());
    CheckOf(box).SetChecked(true);
    EXPECT_FALSE(EditOf(edit).Masked());
    // Unchecking has to mask the field again, so the switch works in both directions.
    CheckOf(box).SetChecked(false);
    EXPECT_TRUE(EditOf(edit).Masked());
  }
  (void)w;
}

}  // namespace
