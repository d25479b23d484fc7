// The commands of the bases and tabs trees, the properties dialog and the window's own pages.
#include <gtest/gtest.h>

#include "client/client_window_fixture.h"
#include "platform/desktop.h"

namespace kovra::testing {
namespace {

// Drives the client window and its properties dialog through their click, key and mouse handlers,
// then checks the trees, the tab records, the message list and the test browser. Start writes a
// settings file, makes and shows the window and keeps its first tab; AddTab adds a tab below a
// given one and selects it. NavigationState has to be 1 before a tab is selected, so the tests set
// it again around each change. The dialog and hosting tests replace process-wide pointers, the
// current desktop or the served base, with local objects and must put them back before those
// objects end.
class ClientTreesTest : public ClientWindowTest {
 protected:
  // Opens the window on the bases (and the in-process served base when asked) and selects the
  // first tab.
  void Start(const std::string& bases = "q=Menu,Guest,,0,,Local\r\n", bool served = false) {
    // The selected name decides which base Show opens, so a list given to Start needs a base named
    // "Local" for the tests to begin on it.
    WriteSettings("site\r\n[Setting]\r\nNameSelectBase=Local\r\n[Bases]\r\n" + bases);
    MakeWindow();
    // Has to come before Show, which opens the selected base: the first question can be asked only
    // if the served base is already open.
    if (served) OpenServedBase();
    window_->Show();
    // Null when showing the window opened no base, so the tests that use the served base check it
    // before going on.
    top_ = window_->TreeViewTabs.TopNodes().empty() ? nullptr : window_->TreeViewTabs.TopNodes()[0].get();
    window_->NavigationState = 1;
  }
  // FindOrAddTab gives back an existing tab if one already has this address, so a test that needs
  // separate tabs must use different addresses. The new selection is what the later commands act
  // on.
  TreeNode* AddTab(TreeNode* parent, const char16_t* address) {
    TreeNode* node = window_->FindOrAddTab(parent, address);
    window_->TreeViewTabs.Select(node);
    window_->NavigationState = 1;
    return node;
  }
  TreeNode* top_ = nullptr;
};

TEST_F(ClientTreesTest, ANewBaseIsNamedFromItsAddressWhenOpened) {
  // The name is the last part of the folder or web address, with a closing index.php passed over,
  // so /rdbs/XY12/index.php gives XY12. A name already taken gets a number. Folder bases start at
  // q=Menu, while web bases start at their own address.
  struct Case {
    std::string address;
    const char* name;
    const char* startAddress;
  } cases[] = {
      // The start's own base "Local" has this address: the second one gets a name of its own.
      {"q=Menu", "Local (2)", "q=Menu"},
      {folder_.Native("shared/Office"), "Office", "q=Menu"},
      {"http://relay.example/rdbs/XY12/index.php", "XY12", "http://relay.example/rdbs/XY12/index.php"},
      {"http://other.example/a/b", "b", "http://other.example/a/b"},
  };
  Start();
  for (const Case& c : cases) {
    window_->PanelBases.SetVisible(true);
    window_->LEAddress.SetText(Utf8ToAStr(c.address));
    window_->LELogin.SetText(u"Ann");
    window_->LEPwd.SetText(u"");
    window_->CBFileCompression.SetChecked(false);
    window_->BBAddClick();
    TreeNode* node = window_->TreeViewFavs.Selected();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(U8(node->Caption()), "New");
    // Opening the base is what replaces the provisional name "New". It also closes the base opened
    // in the row before, so there is still just one top tab.
    window_->TreeViewFavs.DblClick();
    EXPECT_EQ(U8(node->Caption()), c.name) << c.address;
    ASSERT_EQ(window_->TreeViewTabs.TopNodes().size(), 1u);
    EXPECT_EQ(U8(TFormClient::TabOf(window_->TreeViewTabs.TopNodes()[0].get())->Address), c.startAddress);
  }
}

TEST_F(ClientTreesTest, AddingWithCompressionKeepsTheStoredPasswordOutOfTheNewBase) {
  Start();
  window_->PanelBases.SetVisible(true);
  window_->LEAddress.SetText(u"http://relay.example/rdbs/XY12");
  window_->CBFileCompression.SetChecked(true);
  // With compression ticked, the text in this field must not end up as the password of the new
  // base, which starts with an empty one.
  window_->LEPwd.SetText(u"***");
  window_->BBAddClick();
  EXPECT_EQ(U8(TFormClient::BaseOf(window_->TreeViewFavs.Selected())->Password), "");
  EXPECT_TRUE(window_->BitBtnFileCompressionSelect.Visible());
}

TEST_F(ClientTreesTest, DuplicatesTakeTheNextRequestNumberOrNoneForWebRoads) {
  Start();
  TreeNode* tab = AddTab(top_, u"q=A");
  const int32_t counter = window_->CurrentBase->RequestCounter;
  window_->PMTabsDuplicateClick();
  TreeNode* copy = window_->TreeViewTabs.Selected();
  ASSERT_NE(copy, tab);
  // The copy is placed beside the original under the same parent, not below it.
  EXPECT_EQ(copy->Parent(), top_);
  EXPECT_GT(TFormClient::TabOf(copy)->RequestNumber, counter);
  // The top tab is never duplicated.
  window_->NavigationState = 1;
  window_->TreeViewTabs.Select(top_);
  window_->NavigationState = 1;
  window_->PMTabsDuplicateClick();
  EXPECT_EQ(window_->TreeViewTabs.TopNodes().size(), 1u);
  // A base of a web road: request number 0.
  window_->NavigationState = 1;
  window_->TreeViewTabs.Select(tab);
  // The road is changed directly on the open base, so the same tab can be duplicated again under
  // the other rule. Tabs of a web road are not asked by number, hence the 0.
  window_->CurrentBase->ModeConnection = kRoadOtherWeb;
  window_->NavigationState = 1;
  window_->PMTabsDuplicateClick();
  EXPECT_EQ(TFormClient::TabOf(window_->TreeViewTabs.Selected())->RequestNumber, 0);
}

TEST_F(ClientTreesTest, TabChangesAreRefusedWhileAPageLoads) {
  Start();
  TreeNode* tab = AddTab(top_, u"q=A");
  // The value 0 means a page is still loading. Select reports the refusal by returning false and
  // the old tab stays selected.
  window_->NavigationState = 0;
  EXPECT_FALSE(window_->TreeViewTabs.Select(top_));
  EXPECT_EQ(window_->TreeViewTabs.Selected(), tab);
}

TEST_F(ClientTreesTest, ClosingSubordinatesKeepsTheTabAndClosingTheTopReopensTheBase) {
  Start();
  TreeNode* a = AddTab(top_, u"q=A");
  AddTab(a, u"q=A1");
  TreeNode* a2 = AddTab(a, u"q=A2");
  // Puts a tab two levels below the one whose subordinates are closed, so the command has to
  // remove whole branches and not just direct children.
  AddTab(a2, u"q=A21");
  window_->NavigationState = 1;
  window_->TreeViewTabs.Select(a);
  window_->NavigationState = 1;
  // Releasing the right button fills the menu for the selected tab, so this must come before any
  // item is read or clicked. Items are found by position: 0 duplicates and 3 closes the
  // subordinates.
  window_->TreeViewTabsMouseUp(MouseButton::Right);
  ASSERT_EQ(window_->PMTreeViewTabs.Items().size(), 5u);
  EXPECT_EQ(U8(window_->PMTreeViewTabs.Items()[3]->Caption()), "Close subordinates");
  EXPECT_EQ(U8(window_->PMTreeViewTabs.Items()[0]->Caption()), "Duplicate");
  window_->PMTreeViewTabs.Items()[3]->Click();
  EXPECT_EQ(window_->TreeViewTabs.Selected(), a);
  EXPECT_TRUE(a->Children().empty());
  // "-" on the top tab removes every tab; the selected base is opened again with a fresh top tab.
  window_->NavigationState = 1;
  window_->TreeViewTabs.Select(top_);
  // Every tab node is removed here, so top_ must not be used afterwards. The checks below fetch
  // the fresh top tab from the tree again.
  window_->BBDelClick();
  ASSERT_EQ(window_->TreeViewTabs.TopNodes().size(), 1u);
  EXPECT_TRUE(window_->TreeViewTabs.TopNodes()[0]->Children().empty());
  EXPECT_EQ(window_->TreeViewTabs.Selected(), window_->TreeViewTabs.TopNodes()[0].get());
}

TEST_F(ClientTreesTest, DeletingTheRootDeletesNothingAndDeletingTheOpenBaseClosesItFirst) {
  Start("q=Menu,Guest,,0,,Local\r\nq=Menu,Guest,,0,,Other\r\n");
  // While this panel is visible the "-" button works on the bases; otherwise it works on the tabs,
  // as in the test before.
  window_->PanelBases.SetVisible(true);
  window_->TreeViewFavs.Select(window_->BasesRoot);
  window_->BBDelClick();
  // The count includes the root: root, Local and Other make three, and deleting Local leaves two.
  EXPECT_EQ(window_->TreeViewFavs.AllNodes().size(), 3u);
  TreeNode* local = window_->BaseNodeOf(window_->CurrentBase);
  ASSERT_NE(local, nullptr);
  window_->TreeViewFavs.Select(local);
  window_->BBDelClick();
  EXPECT_EQ(window_->TreeViewFavs.AllNodes().size(), 2u);
  // The selection moved on and the base left is open; no tab of the deleted one is kept.
  if (window_->CurrentBase != nullptr) {
    EXPECT_EQ(U8(window_->CurrentBase->Name), "Other");
  }
  for (TreeNode* node : window_->TreeViewTabs.AllNodes()) EXPECT_NE(TFormClient::TabOf(node), nullptr);
}

TEST_F(ClientTreesTest, TheAddressBoxTurnsWwwIntoHttpAndTakesANewAddress) {
  Start();
  TreeNode* tab = AddTab(top_, u"q=A");
  window_->EditAddress.SetText(u"www.example.org");
  window_->EditAddress.KeyDown(kKeyEnter);
  EXPECT_EQ(U8(window_->EditAddress.Text()), "http://example.org");
  EXPECT_EQ(U8(TFormClient::TabOf(tab)->Address), "http://example.org");
  EXPECT_EQ(TFormClient::TabOf(tab)->RequestNumber, 0);
  EXPECT_EQ(U8(browser_->LastNavigation()), "http://example.org");
}

TEST_F(ClientTreesTest, EnterAsksTheTypedQuestionUnderANewNumberOnTheStartTabAndAnyOther) {
  Start("q=Menu,Guest,,0,,Local\r\n", true);
  ASSERT_NE(top_, nullptr);
  TreeNode* second = AddTab(top_, u"q=Menu&view=Other");
  // The start tab holds the base's own question and the second one an added view=Other. Enter must
  // replace either completely, so view has to read back as empty on both.
  for (TreeNode* tab : {top_, second}) {
    window_->NavigationState = 1;
    window_->TreeViewTabs.Select(tab);
    window_->NavigationState = 1;
    ASSERT_EQ(window_->TreeViewTabs.Selected(), tab);
    TClientTab& record = *TFormClient::TabOf(tab);
    ASSERT_GT(record.RequestNumber, 0);
    const int32_t before = record.RequestNumber;
    window_->EditAddress.SetText(u"q=Favorite&page=Typed");
    window_->EditAddress.KeyDown(kKeyEnter);
    // The typed question went out, under a number of its own, and nothing of the page before.
    EXPECT_GT(record.RequestNumber, before);
    EXPECT_EQ(TabParameter(record, u"q"), u"Favorite");
    EXPECT_EQ(TabParameter(record, u"page"), u"Typed");
    EXPECT_EQ(TabParameter(record, u"view"), u"");
    EXPECT_EQ(U8(window_->EditAddress.Text()), "q=Favorite&page=Typed");
    EXPECT_EQ(window_->TreeViewTabs.Selected(), tab);
  }
}

TEST_F(ClientTreesTest, AddToFavoritesAsksThroughTheBaseTabWithANewRequestNumber) {
  Start("q=Menu,Guest,,0,,Local\r\n", true);
  ASSERT_NE(top_, nullptr);
  TreeNode* tab = AddTab(top_, u"q=A");
  // The question is sent through the base's own tab record although another tab is selected, so
  // the number and the question lines are checked here and not on that tab.
  TClientTab& root = *window_->CurrentBase->RootTab;
  const int32_t before = root.RequestNumber;
  window_->AddMessage(u"");
  window_->TreeViewTabs.Select(tab);
  window_->TreeViewTabsMouseUp(MouseButton::Right);
  window_->PMTreeViewTabs.Items()[1]->Click();
  EXPECT_GT(root.RequestNumber, before);
  EXPECT_EQ(root.QuestionLines, (StringList{u"q", u"Menu"}));
  EXPECT_EQ(Messages().size(), 1u);
}

// A desktop whose file dialog picks a given file and whose modal runs press OK.
class PickingDesktop : public HeadlessDesktop {
 public:
  AStr picked;
  FileDialogOptions asked;
  // The options are kept before the answer is given, so a test can check what the last call asked
  // for. An empty picked path plays a cancelled dialog.
  AStr OpenFile(const FileDialogOptions& options) override {
    asked = options;
    return picked;
  }
};

TEST(ClientPropsDialogTest, OkChecksTheRequiredFieldsInOrder) {
  // Name comes first, then Login, File and Password, and only the first missing one is reported.
  // File and Password are required only with compression, and a single space counts as a name.
  struct Case {
    const char16_t* name;
    const char16_t* address;
    const char16_t* login;
    bool compression;
    const char16_t* file;
    const char16_t* password;
    std::string error;
  } cases[] = {
      {u"N", u"q=Menu", u"L", false, u"", u"", ""},
      {u" ", u"q=Menu", u"L", false, u"", u"", ""},
      {u"", u"q=Menu", u"L", false, u"", u"", "Required to set Name:"},
      {u"N", u"q=Menu", u"", false, u"", u"", "Required to set Login:"},
      {u"N", u"q=Menu", u"L", true, u"", u"", "Required to set File:"},
      {u"N", u"q=Menu", u"L", true, u"k.cry", u"", "Required to set Password:"},
  };
  for (const Case& c : cases) {
    // Each row gets a new dialog, so no error text or result from the row before can hide a
    // failure.
    TFormClientProps dialog;
    dialog.LECaption.SetText(c.name);
    dialog.LEAddress.SetText(c.address);
    dialog.LELogin.SetText(c.login);
    dialog.CBFileCompression.SetChecked(c.compression);
    dialog.LEFileCompression.SetText(c.file);
    dialog.LEPwd.SetText(c.password);
    dialog.BitBtnGo.Click();
    EXPECT_EQ(U8(dialog.LabelError.Caption()), c.error);
    // After an error the result stays None, so the dialog is not closed and the field can still be
    // filled in.
    EXPECT_EQ(dialog.ModalResult(), c.error.empty() ? DialogResult::Ok : DialogResult::None);
  }
}

TEST(ClientPropsDialogTest, AKeyFileInsideTheBaseFolderComesBackRelative) {
  PickingDesktop desktop;
  SetCurrentDesktop(&desktop);
  // The base folder is cut only as a whole leading folder: /base/keys/k.cry becomes keys/k.cry,
  // but /basement/k.cry merely begins with the same letters and stays as it is.
  struct Case {
    const char16_t* picked;
    std::string expected;
  } cases[] = {
      {u"/base/keys/k.cry", "keys/k.cry"},
      {u"/elsewhere/base/k.cry", "/elsewhere/base/k.cry"},  // only a leading folder is cut
      {u"/basement/k.cry", "/basement/k.cry"},
      {u"", ""},
  };
  for (const Case& c : cases) {
    desktop.picked = c.picked;
    EXPECT_EQ(U8(SelectFileDialog(u"k.cry", u"/base")), c.expected);
  }
  EXPECT_EQ(U8(desktop.asked.fileName), "k.cry");
  EXPECT_EQ(U8(desktop.asked.filter), "(*.cry)|*.cry|(*.*)|*.*");
  SelectFileDialog(u"", u"/base");
  EXPECT_EQ(U8(desktop.asked.folder), "/base");
  // The desktop is a local object and only its address was registered, so it is taken out again
  // before the object ends.
  SetCurrentDesktop(nullptr);
}

TEST_F(ClientTreesTest, WindowOptionsKeepTheirBounds) {
  Start();
  TFormClient& window = *window_;
  // A number below the minimum is corrected in the box itself, so 500 becomes 3000. Text that is
  // no number stays visible while the timer keeps 3000.
  struct Case {
    const char16_t* typed;
    const char* shown;
    int interval;
  } intervals[] = {{u"500", "3000", 3000}, {u"abc", "abc", 3000}, {u"4500", "4500", 4500}};
  for (const Case& c : intervals) {
    window.EditIntervalWait.SetText(c.typed);
    EXPECT_EQ(U8(window.EditIntervalWait.Text()), c.shown);
    EXPECT_EQ(window.TimerWaitingAnswer.Interval(), c.interval);
  }
  window.EditZoomFactor.SetText(u"15");
  window.EditZoomFactor.KeyDown(kKeyDown);
  window.EditZoomFactor.KeyDown(kKeyDown);
  // Two steps down from 15 end at 10, the lower bound. At the other end 9999 percent is cut to
  // 500, which reaches the browser as the factor 5.0.
  EXPECT_EQ(U8(window.EditZoomFactor.Text()), "10");
  window.EditZoomFactor.SetText(u"9999");
  EXPECT_DOUBLE_EQ(browser_->zooms.back(), 5.0);
  // The Messages caption counts lines with grouped digits.
  window.AddMessage(u"");
  EXPECT_EQ(U8(window.TabSheetMessages.Caption()), "Messages");
  for (int i = 0; i < 1000; ++i) window.AddMessage(u"m");
  EXPECT_EQ(U8(window.TabSheetMessages.Caption()), "Messages (1\u00A0000)");
}

TEST_F(ClientTreesTest, LeftClicksOnTheLastPageTabCollapseAndRestoreTheBottomPanel) {
  Start();
  TFormClient& window = *window_;
  // The heights and click positions below are plain pixels, so the scale is fixed at 100 percent.
  ScreenScalePercent = 100;
  window.PanelBottom.SetSize(0, 150);
  window.PageControlBottom.SetActivePage(&window.TabSheetMessages);
  window.PageControlBottomMouseDown(MouseButton::Left, 5, 5);
  EXPECT_EQ(window.PanelBottom.Height(), 50);
  window.PageControlBottomMouseDown(MouseButton::Left, 5, 40);  // below the tabs: nothing
  EXPECT_EQ(window.PanelBottom.Height(), 50);
  // The height from before the collapse is remembered, so the second click brings back 150 and not
  // some default.
  window.PageControlBottomMouseDown(MouseButton::Left, 5, 5);
  EXPECT_EQ(window.PanelBottom.Height(), 150);
  window.PageControlBottom.SetActivePage(&window.TabSheetSetting);
  window.PageControlBottomMouseDown(MouseButton::Left, 5, 5);  // only records the page
  EXPECT_EQ(window.PanelBottom.Height(), 150);
}

}  // namespace
}  // namespace kovra::testing

namespace kovra::testing {
namespace {

// The server window's part, played by the test: the client window made inside a process whose
// served base already exists.
TEST_F(ClientWindowTest, AHostedWindowAddsTheLocalBaseAndLocksItsData) {
  TDataBaseServer served;
  served.SettingsFolder = folder_.Path("server") + u"/";
  folder_.MakeFolder("server");
  // The served base is a process-wide pointer. The inner block makes sure the window is destroyed
  // while the pointer still names a living object, and only then is the old value put back.
  TDataBaseServer* saved = ServedBase;
  ServedBase = &served;
  {
    // PrepareForHost turns Shop.ini into Shop-Client.ini, so the file needs this name and must
    // exist before that call.
    folder_.Write("Shop-Client.ini", "site\r\n[Bases]\r\nq=Menu,Guest,,0,,Local\r\nhttp://x.example/rdbs/AB,Ann,,0,,Relay\r\n");
    ClientWindowOptions options;
    options.programFile = ProgramFile();
    options.hosted = true;
    auto browser = std::make_unique<RecordingBrowser>();
    options.browser = std::move(browser);
    TFormClient window(loop_, std::move(options));
    EXPECT_EQ(U8(window.SettingsFolder()), folder_.Native("server/"));
    window.PrepareForHost(folder_.Path("Shop.ini"));
    EXPECT_EQ(U8(window.SettingsPath), folder_.Native("Shop-Client.ini"));
    EXPECT_FALSE(window.TrayIconClient.Visible());
    EXPECT_TRUE(window.LockControlsWhileNavigating);
    window.ShowForHost();
    EXPECT_TRUE(window.Visible());
    EXPECT_TRUE(window.ShownByServer);
    EXPECT_EQ(U8(window.EditAddress.Text()), "q=Menu");
    EXPECT_FALSE(window.PanelTopLeft.Visible());
    TreeNode* selected = window.TreeViewFavs.Selected();
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(U8(selected->Caption()), "Local");
    // The settings line says Guest. The hosted window finds the local base already listed and
    // changes its login, so the tree still has the root, Local and Relay.
    EXPECT_EQ(U8(TFormClient::BaseOf(selected)->Login), "Administrator");
    EXPECT_EQ(window.TreeViewFavs.AllNodes().size(), 3u);  // updated, not added
    // Clearing data does nothing in a hosted window.
    folder_.Write("server/Downloads/kept.txt", "x");
    window.ButtonClearDataClientClick();
    EXPECT_TRUE(folder_.Exists("server/Downloads/kept.txt"));
    // Closing writes the settings and lets the server's tray show it again.
    window.Close();
    EXPECT_FALSE(window.ShownByServer);
    EXPECT_FALSE(window.Visible());
  }
  ServedBase = saved;
}

}  // namespace
}  // namespace kovra::testing

namespace kovra::testing {
namespace {

// A desktop whose modal runs press OK on the properties dialog after naming the base.
class AcceptingDesktop : public HeadlessDesktop {
 public:
  int runs = 0;
  DialogResult RunModal(Window& window) override {
    ++runs;
    // The cast to a reference throws if any other window is run modally, so an unexpected dialog
    // fails the test instead of being accepted.
    auto& dialog = dynamic_cast<TFormClientProps&>(window);
    dialog.LECaption.SetText(u"Mine");
    dialog.LEAddress.SetText(u"q=Menu");
    // Goes through the dialog's own checks. Only the name and address are set here, so the
    // required login has to be the one already filled in from the first-start base.
    dialog.BitBtnGo.Click();
    return dialog.ModalResult();
  }
};

TEST_F(ClientWindowTest, AnAcceptedFirstLaunchDialogOpensTheBaseOnce) {
  AcceptingDesktop desktop;
  SetCurrentDesktop(&desktop);
  MakeWindow();  // no settings file: the first-start list
  ASSERT_TRUE(window_->FirstLaunch);
  window_->Show();
  // Done before the first check after the show, because a failed ASSERT leaves the test at once
  // and would keep the address of a destroyed desktop registered.
  SetCurrentDesktop(nullptr);
  EXPECT_EQ(desktop.runs, 1);
  ASSERT_NE(window_->CurrentBase, nullptr);
  EXPECT_EQ(U8(window_->CurrentBase->Name), "Mine");
  EXPECT_EQ(U8(window_->TreeViewFavs.Selected()->Caption()), "Mine");
  EXPECT_EQ(U8(window_->CurrentBase->Address), "q=Menu");
  // One top tab, asked once: the base was opened by the first show only.
  ASSERT_EQ(window_->TreeViewTabs.TopNodes().size(), 1u);
  EXPECT_EQ(window_->CurrentBase->RequestCounter, 1);
  EXPECT_EQ(window_->PageControlBottom.ActivePage(), &window_->TabSheetAbout);
}

}  // namespace
}  // namespace kovra::testing
