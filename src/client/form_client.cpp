// The client window's layout, construction, first show, closing and release, its messages,
// bottom pages, auxiliary files (style sheets and tab images), zoom and tray icon.
#include "client/form_client.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "datasource/data_base_server.h"
#include "datasource/module_registry.h"
#include "platform/application.h"
#include "platform/desktop.h"
#include "platform/shell.h"
#include "runtime/builtins_strings.h"
#include "runtime/builtins_values.h"
#include "runtime/date_text.h"
#include "runtime/file_system.h"
#include "runtime/message_log.h"
#include "runtime/paths.h"
#include "runtime/resources.h"
#include "runtime/str_to_number.h"
#include "runtime/text_files.h"
#include "runtime/text_helpers.h"
#include "runtime/unique_strings.h"
#include "runtime/values.h"

namespace kovra {

// Builds the client window, wires its controls and browser view to their handlers, and takes it
// through first show, settings, messages and release. The constructor fixes the paths first, then
// the process-wide objects and folders, then the settings, and binds the handlers last. FormShow
// does its main work once: it chooses a base, runs the first-launch dialog if needed and opens the
// base. A standalone window may own the served base and module registry, while a hosted one gets
// its settings through PrepareForHost before it is shown. SettingsFolder is the common root for
// temporary and downloaded files, which clearing and release both use.
AStr ClientSiteAddress = u"https://localhost";
AStr DemoBaseRelayId = u"demo";
AStr DemoBasePassword = u"000000";
// Screen scale relative to 96 pixels per inch, set by FormShow: 144 gives 150. It is 0 when the
// desktop reports no usable value.
int ScreenScalePercent = 100;

namespace {

// The web engine package (and version) the program is built against, as the build found it.
#ifdef KOVRA_WEB_ENGINE
constexpr char kWebEngine[] = KOVRA_WEB_ENGINE;
#else
constexpr char kWebEngine[] = "webkit2gtk-4.0";
#endif

// Milliseconds; both the smallest accepted waiting interval and the value used when the box holds
// no number.
constexpr int kMinWaitInterval = 3000;
constexpr int kMinZoom = 10;
constexpr int kMaxZoom = 500;

// The running program's file (/proc/self/exe).
AStr RunningProgramFile() {
  char buffer[4096];
  const ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
  // If the link can't be read, the file name "kovra" in the program folder stands in, so the
  // settings path can still be formed.
  if (length <= 0) return JoinPath(ProgramDir, u"kovra");
  // readlink writes no terminating zero, so the text is built from the returned length.
  return Utf8ToAStr(std::string_view(buffer, static_cast<size_t>(length)));
}

// The path with a final ".ini" cut off (nothing else is touched).
AStr WithoutFinalIni(AStrView path) {
  if (path.size() >= 4 && path.substr(path.size() - 4) == u".ini") return AStr(path.substr(0, path.size() - 4));
  return AStr(path);
}

}  // namespace

// Members are initialised in the order the class declares them, whatever the order of this list,
// so PageControlBottom has to be declared before the pages built on it. Without a browser in the
// options a NullBrowserView takes its place, and browser_ can be used everywhere without a null
// test.
TFormClient::TFormClient(EventLoop& loop, ClientWindowOptions options)
    : Window(u"FormClient"),
      TreeViewFavs(Add<TreeView>(u"TreeViewFavs")),
      TreeViewTabs(Add<TreeView>(u"TreeViewTabs")),
      EditAddress(Add<Edit>(u"EditAddress")),
      EditStatusRight(Add<Edit>(u"EditStatusRight")),
      LEAddress(Add<Edit>(u"LEAddress")),
      LELogin(Add<Edit>(u"LELogin")),
      LEPwd(Add<Edit>(u"LEPwd")),
      LEFileCompression(Add<Edit>(u"LEFileCompression")),
      CBFileCompression(Add<CheckBox>(u"CBFileCompression")),
      BitBtnFileCompressionSelect(Add<Button>(u"BitBtnFileCompressionSelect")),
      PanelBases(Add<Panel>(u"PanelBases")),
      PanelTopLeft(Add<Panel>(u"PanelTopLeft")),
      PanelBottom(Add<Panel>(u"PanelBottom")),
      BitBtnFav(Add<Button>(u"BitBtnFav")),
      BBAdd(Add<Button>(u"BBAdd")),
      BBDel(Add<Button>(u"BBDel")),
      BitBtnUpdate(Add<Button>(u"BitBtnUpdate")),
      BitBtnGo(Add<Button>(u"BitBtnGo")),
      PageControlBottom(Add<PageControl>(u"PageControlBottom")),
      TabSheetMessages(Add<Page>(u"TabSheetMessages", PageControlBottom)),
      TabSheetDownloads(Add<Page>(u"TabSheetDownloads", PageControlBottom)),
      TabSheetQA(Add<Page>(u"TabSheetQA", PageControlBottom)),
      TabSheetHtml(Add<Page>(u"TabSheetHtml", PageControlBottom)),
      TabSheetSetting(Add<Page>(u"TabSheetSetting", PageControlBottom)),
      TabSheetAbout(Add<Page>(u"TabSheetAbout", PageControlBottom)),
      MemoInform(Add<Memo>(u"MemoInform")),
      MemoPars(Add<Memo>(u"MemoPars")),
      MemoResult(Add<Memo>(u"MemoResult")),
      MemoHtml(Add<Memo>(u"MemoHtml")),
      MemoAbout(Add<Memo>(u"MemoAbout")),
      ListViewDownloads(Add<ListView>(u"ListViewDownloads")),
      EditIntervalWait(Add<Edit>(u"EditIntervalWait")),
      EditZoomFactor(Add<Edit>(u"EditZoomFactor")),
      ButtonUpdateFilesForCllient(Add<Button>(u"ButtonUpdateFilesForCllient")),
      ButtonClearDataClient(Add<Button>(u"ButtonClearDataClient")),
      CBClearDataOnClose(Add<CheckBox>(u"CBClearDataOnClose")),
      TrayIconClient(Add<TrayIcon>(u"TrayIconClient")),
      PMClient(Add<Menu>(u"PMClient")),
      PMTreeViewTabs(Add<Menu>(u"PMTreeViewTabs")),
      TimerOneStart(Add<Timer>(u"TimerOneStart", loop)),
      TimerWaitingAnswer(Add<Timer>(u"TimerWaitingAnswer", loop)),
      loop_(loop),
      browser_(options.browser ? std::move(options.browser) : std::make_unique<NullBrowserView>()),
      hosted_(options.hosted) {
  // Folders and the website are opened through this callable, so replacing it redirects them all
  // at once.
  OpenInShell = [](AStrView target) { Shell::Open(target); };
  BuildLayout();

  // 1-2. The program folder and the settings path (a hint naming an ".ini" file wins).
  const AStr programFile = options.programFile.empty() ? RunningProgramFile() : options.programFile;
  ProgramFolder = ExtractFolder(programFile);
  // The suffix is added to the whole file name: "/opt/kovra/kovra" gives
  // "/opt/kovra/kovra-Client.ini".
  SettingsPath = programFile + u"-Client.ini";
  if (TextContains(ApplicationHint, u".ini")) {
    // A relative name counts from the program folder and not from the current one, so the result
    // does not depend on where the program was started.
    SettingsPath = IsAbsolutePath(ApplicationHint) ? ApplicationHint : JoinPath(ProgramFolder, ApplicationHint);
    // Emptied once used, so a window built later in the same process does not take the same
    // settings file from it.
    ApplicationHint.clear();
  }
  // 3-4.
  PanelBases.SetVisible(false);
  SetCaption(ProductName + u" (" + SettingsPath + u")");
  BBAdd.SetHint(u"Add node in the active tree");
  BBDel.SetHint(u"Delete the selected node in the active tree");
  PageControlBottom.SetSize(PageControlBottom.Width(), 150);
  PanelBottom.SetSize(PanelBottom.Width(), 150);

  // 5-7. The process-wide objects of a standalone window, and its folders.
  if (!hosted_ && ServedBase == nullptr) {
    TrayIconClient.SetIcon(u"ImageTrayPhp");
    ownRegistry_ = std::make_unique<TModuleRegistry>();
    // A registry already installed by someone else stays in force; the window's own one is then
    // held but not published.
    if (ModuleRegistry == nullptr) ModuleRegistry = ownRegistry_.get();
    ownServed_ = std::make_unique<TDataBaseServer>();
    ServedBase = ownServed_.get();
  } else {
    TrayIconClient.SetIcon(hosted_ ? u"ImageTrayThis" : u"ImageTrayPhp");
  }
  if (!hosted_ && ServedBase != nullptr) {
    // The data folder sits beside the settings file: "kovra-Client.ini" leads to "kovra-Client/".
    const AStr folder = WithoutFinalIni(SettingsPath);
    try {
      EnsureDirectory(folder);
    } catch (const Exception& error) {
      LogMessageDetail(u"Can not create a folder - " + folder, error.Message());
    }
    // Set even if the folder could not be created; the failure is logged and construction goes on.
    // It must precede the next step, which asks SettingsFolder for the place of Temp.
    ServedBase->SettingsFolder = folder + u"/";
  }
  try {
    EnsureDirectory(SettingsFolder() + u"Temp");
    EnsureDirectory(TempDir);
  } catch (const Exception& error) {
    LogMessageDetail(u"Can not create a folder", error.Message());
  }
  Renderer.FolderPrefix = ProgramFolder + u"/";
  // Runs during construction, so the css folder normally exists when FormShow looks for it, and
  // the download from the site is a fallback.
  WriteOwnAuxiliaryFiles();

  // 8-9. The description page.
  TabSheetHtml.SetVisible(false);
  TabSheetQA.SetVisible(false);
  const std::string_view about = FindEmbeddedResource("AboutClient.txt");
  AStr aboutText = Utf8ToAStr(about);
  // A leading byte order mark is dropped, or it would become the first character of the shown
  // text.
  if (!aboutText.empty() && aboutText[0] == u'\uFEFF') aboutText.erase(0, 1);
  MemoAbout.SetText(ReplaceAll(aboutText, u"$(WebEngine)", Utf8ToAStr(kWebEngine)));
  // 10. Nothing is written into the current folder: the web engine is a library of the system.

  // 11. The site address and the settings file.
  if (!hosted_) {
    SiteAddress = ClientSiteAddress;
    LoadSettings();
  }
  // 12.
  EditIntervalWaitChange();
  // This caption is also data: the item's click handler opens the folder named by it, so it must
  // remain a plain path.
  PMClient.Find(u"PMClientOpenDir")->SetCaption(ExtractFolder(SettingsPath));
  LEFileCompression.SetHint(u"If empty, then the program file is used");
  // Binding comes last, so that filling the controls during construction starts no queries or
  // navigation.
  BindHandlers();
}

TFormClient::~TFormClient() {
  // Release: data wiped when asked, records freed with their nodes, the pages of Temp removed.
  // What cannot be cleared now stays and is named in the log; nothing raises out of the release.
  LeftEntries reported;
  // The lock set by PrepareForHost keeps a hosted window from wiping the data, whatever the check
  // box says.
  if (CBClearDataOnClose.Checked() && !LockControlsWhileNavigating) {
    reported = ClearDataClient();
    ReportLeftFiles(reported);
  }
  {
    // Handlers stay quiet during the teardown. Tabs go first, with each base's RootTab cleared,
    // and the base records afterwards, so neither side is left holding a pointer to something
    // freed while it is still in use.
    SilentHandlers quiet(*this);
    TreeViewTabs.Select(nullptr);
    for (TreeNode* node : TreeViewTabs.AllNodes()) {
      TClientTab* tab = TabOf(node);
      for (TreeNode* baseNode : TreeViewFavs.AllNodes()) {
        if (BaseOf(baseNode) != nullptr && BaseOf(baseNode)->RootTab == tab) BaseOf(baseNode)->RootTab = nullptr;
      }
      delete tab;
      node->data = nullptr;
    }
    TreeViewTabs.Clear();
    ClearBaseNodes();
  }
  CurrentBase = nullptr;
  browser_->Stop();
  // Temp is emptied on every release with a served base, independently of the check box; Downloads
  // is left alone here.
  if (ServedBase != nullptr) {
    LeftEntries left;
    DeletePath(SettingsFolder() + u"Temp", u"*.*", true, &left);
    // A file named once already (the clearing on close just met it) is not named again.
    std::erase_if(left, [&reported](const LeftEntry& entry) {
      return std::any_of(reported.begin(), reported.end(), [&entry](const LeftEntry& r) { return r.path == entry.path; });
    });
    ReportLeftFiles(left);
  }
  if (ownServed_) {
    // The global pointer is cleared only if it still refers to this window's object, and before
    // that object is destroyed. The served base goes before the registry, the reverse of their
    // creation.
    if (ServedBase == ownServed_.get()) ServedBase = nullptr;
    ownServed_.reset();
  }
  if (ownRegistry_) {
    if (ModuleRegistry == ownRegistry_.get()) ModuleRegistry = nullptr;
    ownRegistry_.reset();
  }
}

// Returns the folder with a closing slash, so callers can append "Temp" directly. Without a served
// base it is derived from the settings path. An empty folder stays empty, and the paths built on
// it are then relative to the current folder.
AStr TFormClient::SettingsFolder() const {
  if (ServedBase == nullptr) return WithoutFinalIni(SettingsPath) + u"/";
  AStr folder = ServedBase->SettingsFolder;
  if (!folder.empty() && folder.back() != u'/') folder += u'/';
  return folder;
}

AStr TFormClient::DownloadsFolder() const { return SettingsFolder() + u"Downloads"; }

// Sets captions, sizes and defaults before any settings are loaded, so a value missing from the
// settings file can keep what is set here. The PMClient item names are keys: the constructor,
// BindHandlers and FormShow look the items up by them.
void TFormClient::BuildLayout() {
  SetSize(984, 666);
  PanelTopLeft.SetCaption(u"");
  BitBtnFav.SetCaption(u"Bases");
  BBAdd.SetCaption(u"+");
  BBDel.SetCaption(u"-");
  BitBtnUpdate.SetCaption(u"Refresh");
  CaptionBaseFields(LEAddress, LELogin, LEPwd, CBFileCompression, LEFileCompression, BitBtnFileCompressionSelect);
  BitBtnGo.SetHint(u"Logon");
  TreeViewTabs.SetReadOnly(true);
  EditStatusRight.SetReadOnly(true);
  TabSheetMessages.SetCaption(u"Messages");
  TabSheetDownloads.SetCaption(u"Downloads");
  TabSheetQA.SetCaption(u"Q-A");
  TabSheetHtml.SetCaption(u"Html");
  TabSheetSetting.SetCaption(u"Settings");
  TabSheetAbout.SetCaption(u"Description");
  PageControlBottom.SetActivePage(&TabSheetMessages);
  ListViewDownloads.SetColumns({{u"Moment change", 140}, {u"The path to the file", 400}, {u"Length", 100}});
  EditIntervalWait.SetCaption(u"Interval when waiting for data, ms:");
  EditIntervalWait.SetNumbersOnly(true);
  EditIntervalWait.SetText(u"3000");
  EditZoomFactor.SetCaption(u"Scaling factor:");
  EditZoomFactor.SetNumbersOnly(true);
  EditZoomFactor.SetText(u"100");
  ButtonUpdateFilesForCllient.SetCaption(u"Update auxiliary files from the site");
  ButtonUpdateFilesForCllient.SetHint(u"css, images");
  ButtonClearDataClient.SetCaption(u"Clear all data on the client (reset all files)");
  CBClearDataOnClose.SetCaption(u"Clear automatically when closing the program");
  PMClient.AddItem(u"PMClientFormClient", u"Show client window");
  PMClient.AddSeparator();
  MenuItem& statistics = PMClient.AddItem(u"PMClientStatistics", u"Statistics");
  PMClient.AddItem(u"PMClientMomentBeg", u"Getting started", &statistics);
  PMClient.AddItem(u"PMClientMomentCurrent", u"Current time", &statistics);
  PMClient.AddSeparator();
  PMClient.AddItem(u"PMClientOpenSite", u"Open the program website");
  // Left empty because the settings path is not known yet; the constructor fills it in later.
  PMClient.AddItem(u"PMClientOpenDir", u"");
  PMClient.AddItem(u"PMClientExit", u"Exit program Kovra");
  PMClient.AddItem(u"PMClientCancel", u"Cancellation");
  TrayIconClient.SetPopupMenu(&PMClient);
  TimerOneStart.SetInterval(500);
  TimerWaitingAnswer.SetInterval(3000);
  // WaitInterval mirrors the timer's interval and has to change together with it, as
  // EditIntervalWaitChange does.
  WaitInterval = static_cast<int>(TimerWaitingAnswer.Interval());
}

// Connects controls, timers, menu and browser view to the window's methods. The handlers hold a
// plain pointer to the window, and the results of Find are used without a null test, so each name
// here must match one added in BuildLayout.
void TFormClient::BindHandlers() {
  OnShow = [this] { FormShow(); };
  OnClose = [this] { FormClose(); };
  // The argument is ignored, so this handler does not hold up a closing; it just notes that the
  // window no longer counts as shown by the server.
  OnCloseQuery = [this](bool&) { ShownByServer = false; };
  EditIntervalWait.OnChange = [this] { EditIntervalWaitChange(); };
  EditZoomFactor.OnChange = [this] { EditZoomFactorChange(); };
  EditZoomFactor.OnKeyDown = [this](int key) { EditZoomFactorKeyDown(key); };
  // Fires once: FormShow enables it, the zoom is applied half a second later, and the timer
  // switches itself off.
  TimerOneStart.OnTimer = [this] {
    EditZoomFactorChange();
    TimerOneStart.SetEnabled(false);
  };
  TimerWaitingAnswer.OnTimer = [this] { TimerWaitingAnswerTimer(); };
  ButtonClearDataClient.OnClick = [this] { ButtonClearDataClientClick(); };
  ButtonUpdateFilesForCllient.OnClick = [this] { ButtonUpdateFilesForCllientClick(); };
  PageControlBottom.OnMouseDown = [this](MouseButton b, int x, int y) { PageControlBottomMouseDown(b, x, y); };
  PageControlBottom.OnChange = [this] { PageControlBottomChange(); };
  TrayIconClient.OnMouseDown = [this](MouseButton button, int, int) {
    if (button == MouseButton::Right) {
      // The time is written at the moment of the right click, so the popup shows the present time
      // and not that of its last opening.
      PMClient.Find(u"PMClientMomentCurrent")->SetCaption(u"Current time: " + FormatYMDHMS2(CurrentMoment()));
    } else if (button == MouseButton::Left) {
      SetVisible(!Visible());
    }
  };
  PMClient.Find(u"PMClientFormClient")->OnClick = [this] { SetVisible(!Visible()); };
  PMClient.Find(u"PMClientOpenSite")->OnClick = [this] { OpenInShell(SiteAddress); };
  PMClient.Find(u"PMClientOpenDir")->OnClick = [this] { OpenFolder(PMClient.Find(u"PMClientOpenDir")->Caption()); };
  PMClient.Find(u"PMClientExit")->OnClick = [this] { Close(); };
  // As soon as content loads, the tabs become selectable again; OnChanging below refuses them
  // while the state is zero or less.
  browser_->OnContentLoading = [this] { NavigationState = 1; };
  browser_->OnNavigationStarting = [this](AStrView uri, bool& cancel) { BrowserNavigationStarting(uri, cancel); };
  browser_->OnNewWindowRequested = [this](AStrView uri, bool userAct, bool& handled) {
    BrowserNewWindowRequested(uri, userAct, handled);
  };
  browser_->OnNavigationCompleted = [this](bool success) { BrowserNavigationCompleted(success); };
  browser_->OnProcessFailed = [this] { SetNavigationLock(true); };
  browser_->OnTitleChanged = [this](AStrView title) { BrowserTitleChanged(title); };
  browser_->OnScriptResult = [this](AStrView json) { BrowserScriptResult(json); };
  browser_->OnCreated = [this](bool success) { BrowserCreated(success); };
  // Trees (client_trees.cpp).
  TreeViewFavs.OnChange = [this](TreeNode*) { TreeViewFavsChange(); };
  TreeViewFavs.OnDblClick = [this] { TreeViewFavsDblClick(false); };
  TreeViewFavs.OnEdited = [this](TreeNode* node, AStr& caption) { TreeViewFavsEdited(node, caption); };
  // Unlike a double click in the tree, the logon button has the connection mode determined again
  // for an unchanged address.
  BitBtnGo.OnClick = [this] { TreeViewFavsDblClick(true); };
  BBAdd.OnClick = [this] { BBAddClick(); };
  BBDel.OnClick = [this] { BBDelClick(); };
  BitBtnUpdate.OnClick = [this] { BitBtnUpdateClick(); };
  BitBtnFav.OnClick = [this] { BitBtnFavClick(); };
  CBFileCompression.OnClick = [this] { CBFileCompressionClick(); };
  BitBtnFileCompressionSelect.OnClick = [this] { BitBtnFileCompressionSelectClick(); };
  TreeViewTabs.OnEnter = [this] { SelectCurrentBaseNode(); };
  EditAddress.OnEnter = [this] { SelectCurrentBaseNode(); };
  EditAddress.OnKeyDown = [this](int key) { EditAddressKeyPress(key); };
  TreeViewTabs.OnChange = [this](TreeNode* node) { TreeViewTabsChange(node); };
  // Blocks moving to another tab while a navigation is under way. Code that selects a tab itself
  // sets NavigationState to 1 beforehand for this reason.
  TreeViewTabs.OnChanging = [this](TreeNode*, bool& allow) {
    if (NavigationState <= 0) allow = false;
  };
  TreeViewTabs.OnDblClick = [this] { BitBtnUpdateClick(); };
  TreeViewTabs.OnMouseUp = [this](MouseButton button, int, int) { TreeViewTabsMouseUp(button); };
  ListViewDownloads.OnDblClick = [this] { ListViewDownloadsDblClick(); };
}

// Unpacks the embedded style sheets and images into the program folder. The modification time
// tells whose file is there: one bearing the fixed date is the program's own and may be replaced,
// any other is kept. A file that fails is logged and the rest are still written.
void TFormClient::WriteOwnAuxiliaryFiles() {
  // Dated long ago, so that any file a site's list names is newer and replaces the program's own.
  constexpr time_t kOwnFilesTime = 946684800;  // 2000-01-01 00:00:00 UTC
  // The table ends with an entry whose name is null. Resources outside css/ and images/, such as
  // the description text, are not written to disk.
  for (const EmbeddedResource* resource = kEmbeddedResources; resource->name != nullptr; ++resource) {
    const std::string_view name = resource->name;
    if (!name.starts_with("css/") && !name.starts_with("images/")) continue;
    const AStr path = JoinPath(ProgramFolder, Utf8ToAStr(std::string(name)));
    const std::string_view bytes(reinterpret_cast<const char*>(resource->data), resource->size);
    if (FileExists(path)) {
      // A file of a site's list stays; the program's own file of an earlier version (still
      // bearing the own files' date) gives way to this version's when they differ.
      struct stat info {};
      if (stat(PathToNative(path).c_str(), &info) != 0 || info.st_mtime != kOwnFilesTime) continue;
      std::string kept;
      AStr error;
      // An identical file is left as it is; one that can't be read counts as different and is
      // written again.
      if (ReadFileBytes(path, kept, error) && kept == bytes) continue;
    }
    try {
      EnsureDirectory(ExtractFolder(path));
      WriteFileAtomically(path, bytes);
      const timespec times[2] = {{kOwnFilesTime, 0}, {kOwnFilesTime, 0}};
      // Has to follow the write, which stamps the current time. Without it the next start would
      // take the file for a site's and no longer update it.
      utimensat(AT_FDCWD, PathToNative(path).c_str(), times, 0);
    } catch (const Exception& error) {
      LogMessageDetail(u"Can not write a file - " + path, error.Message());
    }
  }
}

// ---- Messages ----

void TFormClient::AddMessage(AStrView text, AStrView detail) {
  if (text.empty()) {
    MemoInform.Clear();
  } else {
    MemoInform.AddLine(detail.empty() ? AStr(text) : AStr(text) + u" - " + AStr(detail));
  }
  TabSheetMessages.SetCaption(u"Messages" + NumberInParentheses(MemoInform.LineCount()));
}

// ---- First show and closing ----

void TFormClient::FormShow() {
  const int ppi = CurrentDesktop().ScreenPixelsPerInch();
  // Worked in whole numbers: 120 pixels per inch give 125, and 96 gives exactly 100. A value of
  // zero or less is stored as 0.
  ScreenScalePercent = ppi <= 0 ? 0 : (ppi == 96 ? 100 : ppi * 100 / 96);
  // The scale above is refreshed at each showing, since the window may return on another screen;
  // the steps below are done once.
  if (FirstShowState != 0) return;
  SetCaption(ProductName + u" (" + SettingsPath + u")");
  PMClient.Find(u"PMClientMomentBeg")->SetCaption(u"Getting started: " + FormatYMDHMS2(CurrentMoment()));
  TrayIconClient.SetHint(Caption());
  // Must precede LoadTabImages, which reads the folder this update may fill.
  if (!DirectoryExists(JoinPath(ProgramFolder, u"css"))) ButtonUpdateFilesForCllientClick();
  LoadTabImages();
  // An address already in the box, as ShowForHost puts there, means there is nothing to choose:
  // one base is made for it and the first-launch dialog is skipped.
  if (!EditAddress.Text().empty()) {
    FirstLaunch = false;
    PanelTopLeft.SetVisible(false);
    TreeNode* node = AddBase(BasesRoot, EditAddress.Text(), LocalLogin, u"", 0, u"", u"Local");
    TreeViewFavs.Select(node);
  } else {
    if (!SelectedBaseName.empty() && BasesRoot != nullptr) {
      for (TreeNode* node : TreeViewFavs.AllNodes()) {
        // The root is passed over because it carries no base, even if its caption happens to equal
        // the saved name.
        if (node != BasesRoot && node->Caption() == SelectedBaseName) {
          TreeViewFavs.Select(node);
          break;
        }
      }
    }
    if (TreeViewFavs.Selected() == nullptr) {
      const std::vector<TreeNode*> nodes = TreeViewFavs.AllNodes();
      // With no saved name, or one that no longer exists, the last node of the tree is taken.
      if (!nodes.empty()) TreeViewFavs.Select(nodes.back());
    }
  }
  if (FirstLaunch) {
    ShowProperties(u"Properties");
    // The flag stays set during the dialog, which uses it to leave the opening to the next step
    // and to discard the base list on cancelling.
    FirstLaunch = false;
  }
  // Opening reads the edit fields, which the selection above has filled from the base's record.
  TreeViewFavsDblClick(false);
  FirstShowState = 1;
  TimerOneStart.SetEnabled(true);
}

// Saves while the controls still hold their values; the release that may follow does not write the
// settings.
void TFormClient::FormClose() {
  SaveSettings();
  if (hosted_) ShownByServer = false;
}

// Prepares a window built as hosted and must run before the first show, which uses LocalLogin and
// the loaded bases. The client's settings sit beside the server's: "/srv/kovra.ini" gives
// "/srv/kovra-Client.ini", and a path without that ending just gets the suffix.
void TFormClient::PrepareForHost(AStrView serverSettingsPath) {
  AStr path(serverSettingsPath);
  SettingsPath = (path.size() >= 4 && path.substr(path.size() - 4) == u".ini")
                     ? path.substr(0, path.size() - 4) + u"-Client.ini"
                     : path + u"-Client.ini";
  LoadSettings();
  TrayIconClient.SetVisible(false);
  LocalLogin = u"Administrator";
  // Besides locking controls, this flag makes both the clear button and the clearing on close do
  // nothing.
  LockControlsWhileNavigating = true;
  ButtonClearDataClient.SetVisible(false);
  CBClearDataOnClose.SetVisible(false);
}

void TFormClient::ShowForHost() {
  // Filled before Show, because FormShow reads this box to decide whether to create the single
  // local base.
  if (EditAddress.Text().empty()) EditAddress.SetText(u"q=Menu");
  if (!Visible()) {
    Show();
    // Set only if this call made the window visible; one that was open already is not marked as
    // the server's.
    ShownByServer = true;
  }
}

// ---- Settings page ----

void TFormClient::EditIntervalWaitChange() {
  const AStr text = TrimAll(EditIntervalWait.Text());
  int64_t interval = IsNumberString(text) ? StrToNumber(text) : kMinWaitInterval;
  if (interval < kMinWaitInterval) {
    interval = kMinWaitInterval;
    // The correction would otherwise call this same handler again from within itself.
    SilentHandlers quiet(EditIntervalWait);
    EditIntervalWait.SetText(u"3000");
  }
  if (interval > 3600000) interval = 3600000;
  WaitInterval = static_cast<int>(interval);
  TimerWaitingAnswer.SetInterval(WaitInterval);
}

// Reads the box and returns a percentage usable as it stands: "abc" gives 100, "5" gives 10 and
// "900" gives 500. The box is not corrected, so its text may differ from the zoom in force.
int TFormClient::ZoomPercent() const {
  const AStr text = TrimAll(EditZoomFactor.Text());
  int64_t zoom = IsNumberString(text) ? StrToNumber(text) : 100;
  if (zoom < kMinZoom) zoom = kMinZoom;
  if (zoom > kMaxZoom) zoom = kMaxZoom;
  return static_cast<int>(zoom);
}

// The view takes a factor and not a percentage: 125 becomes 1.25. Dividing by a floating-point
// number keeps the fraction.
void TFormClient::EditZoomFactorChange() { browser_->SetZoom(ZoomPercent() / 100.0); }

void TFormClient::EditZoomFactorKeyDown(int key) {
  if (key != kKeyUp && key != kKeyDown) return;
  // The step starts from the limited value, so a box holding "900" goes from 500 to 495 on the
  // down key.
  const int zoom = ZoomPercent() + (key == kKeyUp ? 5 : -5);
  const int kept = zoom < kMinZoom ? kMinZoom : (zoom > kMaxZoom ? kMaxZoom : zoom);
  // Only the text is set here; the zoom itself is applied by the box's OnChange handler.
  EditZoomFactor.SetText(IntToAStr(kept));
}

// Clears the data at the user's request and reports the outcome on the message page. The flag is
// tested here as well as the button being hidden for a hosted window.
void TFormClient::ButtonClearDataClientClick() {
  if (LockControlsWhileNavigating) return;
  const LeftEntries left = ClearDataClient();
  if (left.empty()) {
    AddMessage(u"Reset to zero and removed all temporary and downloaded files.");
  } else {
    AddMessage(u"Reset to zero and removed the temporary and downloaded files, except those that stayed:");
    ReportLeftFiles(left);
  }
  AddMessage(u"To permanently reset connection settings:");
  AddMessage(u"close the program and delete the ini and cry files from the program folder");
  PageControlBottom.SetActivePage(&TabSheetMessages);
}

// Empties Temp and Downloads and returns what could not be removed, leaving the report to the
// caller. The settings file is not touched, which is why the button's handler tells the user how
// to remove it.
LeftEntries TFormClient::ClearDataClient() {
  LeftEntries left;
  DeletePath(SettingsFolder() + u"Temp", u"*.*", true, &left);
  DeletePath(SettingsFolder() + u"Downloads", u"*.*", true, &left);
  return left;
}

void TFormClient::ReportLeftFiles(const LeftEntries& left) {
  // The page names a bounded number of them; the log names them all.
  constexpr size_t kShownOnPage = 100;
  for (size_t i = 0; i < left.size(); ++i) {
    const AStr text = u"Not cleared - " + left[i].path;
    LogMessageDetail(text, left[i].reason);
    if (i < kShownOnPage) AddMessage(text, left[i].reason);
  }
  // With 130 entries left, 100 are listed on the page and this line gives the remaining 30.
  if (left.size() > kShownOnPage) {
    AddMessage(u"More files were not cleared, the log names them" +
               NumberInParentheses(static_cast<int64_t>(left.size() - kShownOnPage)));
  }
}

void TFormClient::ButtonUpdateFilesForCllientClick() {
  // Updating needs the served base and its exchange object; without either one the button does
  // nothing.
  if (ServedBase == nullptr || !ServedBase->PhpExchange) return;
  const struct {
    const char16_t* site;
    const char16_t* local;
  } lists[] = {{u"/rdbs/css/", u"css"}, {u"/rdbs/images/", u"images"}};
  for (const auto& list : lists) {
    // Emptied for each list, so that what the first one updated is not reported again with the
    // second.
    WorkLines.clear();
    ServedBase->PhpExchange->UpdateFilesFromList(SiteAddress + list.site, u"files.lst",
                                                 JoinPath(ProgramFolder, list.local) + u"/", WorkLines);
    if (WorkLines.empty()) continue;
    AddMessage(u"Updated files from the site");
    for (const AStr& line : WorkLines) AddMessage(line);
    // Both sides are compared by content, not by pointer. The names are reloaded only after the
    // images list changed something, as style sheets don't affect them.
    if (AStrView(list.local) == u"images") LoadTabImages();
  }
}

// Rebuilds the list of picture names from the images folder, so repeated calls leave no
// duplicates. "menu.jpg" is kept as "menu". Without the folder the list stays empty.
void TFormClient::LoadTabImages() {
  TabImageNames.clear();
  const AStr folder = JoinPath(ProgramFolder, u"images");
  if (!DirectoryExists(folder)) return;
  StringList names;
  ListFolderFiles(folder, names);
  for (const AStr& name : names) {
    if (!TextContains(name, u".jpg")) continue;
    const AStr path = JoinPath(folder, name);
    // A picture is usable when it starts like a JPEG file; the view loads its pixels.
    std::string bytes;
    AStr error;
    // A JPEG file begins with the bytes FF D8. The casts matter: where char is signed, a byte FF
    // would compare as -1 and fail the test for every picture.
    if (!ReadFileBytes(path, bytes, error) || bytes.size() < 3 || static_cast<unsigned char>(bytes[0]) != 0xFF ||
        static_cast<unsigned char>(bytes[1]) != 0xD8) {
      AddMessage(u"Error reading file", path);
      // One unreadable picture is reported and skipped, and the others remain usable.
      continue;
    }
    TabImageNames.push_back(ReplaceAll(name, u".jpg", u""));
  }
}

// Handles clicks on the strip of page tabs. The right button acts on the open page: it clears the
// messages, saves the settings or opens the downloads folder. The left button folds the bottom
// panel away, or brings it back, when the tab clicked is the one clicked before.
void TFormClient::PageControlBottomMouseDown(MouseButton button, int, int y) {
  // The strip is 18 pixels high at 100 percent and 27 at 150; lower clicks belong to the page
  // itself. With a scale of 0 every click at or below the top edge is ignored.
  if (y >= ScreenScalePercent * 18 / 100) return;
  Page* page = PageControlBottom.ActivePage();
  if (page == nullptr) return;
  if (button == MouseButton::Right) {
    if (page == &TabSheetMessages) {
      AddMessage(u"");
    } else if (page == &TabSheetSetting) {
      SaveSettings();
    } else if (page == &TabSheetDownloads) {
      try {
        EnsureDirectory(DownloadsFolder());
      } catch (const Exception&) {
      }
      OpenFolder(DownloadsFolder());
    }
  } else if (button == MouseButton::Left) {
    // The first click on another tab just remembers it; the second one folds the panel.
    if (page->Name() == LastBottomPage) {
      const int collapsed = ScreenScalePercent / 2;
      // The height itself tells whether the panel is folded: 50 at 100 percent. The full height is
      // saved just before folding, so a size set by the user comes back.
      if (PanelBottom.Height() == collapsed) {
        PanelBottom.SetSize(PanelBottom.Width(), BottomPanelHeight);
      } else {
        BottomPanelHeight = PanelBottom.Height();
        PanelBottom.SetSize(PanelBottom.Width(), collapsed);
      }
    } else {
      LastBottomPage = page->Name();
    }
  }
}

// A missing folder is passed over silently, so callers need not test the path first.
void TFormClient::OpenFolder(AStrView path) {
  if (DirectoryExists(path)) OpenInShell(path);
}

}  // namespace kovra
