// TFormClient: the client window as a model. It keeps a tree of bases (servers to ask) and a tree
// of tabs of the open base, sends each tab's question through the base's TDataBaseClient, turns
// the answer into one HTML page in the "Temp" folder and shows it in its BrowserView, and takes
// the page's posted forms and links back as the next questions. Its settings (layout, options,
// bases, a record of the open tabs) live in the client settings file.
//
// Sources: form_client.cpp (layout, construction, first show, closing, bottom pages, auxiliary
// files), client_settings_file.cpp (the settings file and the bases it lists),
// client_tab_questions.cpp (asking tabs, showing answers, browser events), client_trees.cpp
// (commands of the two trees, properties), client_downloads.cpp (downloads and local files).
//
// Everything runs on the window thread. Without a display the window works the same: its
// browser is a NullBrowserView (or a test's recording one) and dialogs take their default answer.
#pragma once
#include <memory>

#include "client/answer_values.h"
#include "client/form_client_props.h"
#include "client/html_form_renderer.h"
#include "datasource/data_base_client.h"
#include "platform/browser_view.h"
#include "platform/list_views.h"
#include "platform/window.h"
#include "runtime/file_system.h"
#include "runtime/string_list.h"
#include "runtime/window_bounds.h"

namespace kovra {

class TDataBaseServer;
class TModuleRegistry;

// The address of the program's web site that a standalone client uses, and the relay id and
// password of the demonstration base listed at a first start. Settings: tests point them at a
// loopback relay.
extern AStr ClientSiteAddress;
extern AStr DemoBaseRelayId;
extern AStr DemoBasePassword;
// The screen scale in percent (set by the first show, and by the server window).
extern int ScreenScalePercent;

// Text messages of the window.
inline constexpr char16_t kSettingsLineSkipped[] = u"Settings: a base line is skipped, its compression part is no number";
inline constexpr char16_t kDownloadFailed[] = u"Error download file";

// Options of a window made by a test or by the program entry.
struct ClientWindowOptions {
  AStr programFile;  // the program file; "" means the running program's
  // The browser the window drives; null gives a NullBrowserView (no display).
  std::unique_ptr<BrowserView> browser;
  // Hosted by the server window: the server made the process-wide objects.
  bool hosted = false;
};

// The kinds of node records DeleteNode frees.
enum class NodeKind { Base, Tab };

class TFormClient : public Window {
 public:
  TFormClient(EventLoop& loop, ClientWindowOptions options = {});
  ~TFormClient() override;

  // ---- Window state ----
  int NavigationState = 1;
  int FirstShowState = 0;
  bool TitleFromPage = false;
  int WaitInterval = 3000;
  StringList PageLines;
  StringList WorkLines;
  StringList IniLines;
  StringList TabImageNames;
  StringList LinkParameters;
  AnswerValues Answer;  // the answer parameters of the shown answer
  AStr SelectedBaseName;
  AStr LastBottomPage = u"TabSheetMessages";
  int TitleScriptPending = 0;
  int BottomPanelHeight = 0;
  TreeNode* ShownNode = nullptr;
  THtmlFormRenderer Renderer;
  bool LockControlsWhileNavigating = false;
  bool ShownByServer = false;
  bool FirstLaunch = false;
  AStr BasesCaption = u"Bases";
  AStr LocalLogin = u"Guest";
  AStr ProgramFolder;  // the program's folder, without a trailing "/"
  AStr SettingsPath;
  TreeNode* BasesRoot = nullptr;
  // The base open in the window; none until one is opened.
  TDataBaseClient* CurrentBase = nullptr;

  // The settings folder of the served base, with a trailing "/": "Temp" and "Downloads" live there.
  AStr SettingsFolder() const;
  AStr DownloadsFolder() const;
  BrowserView& Browser() { return *browser_; }
  EventLoop& Loop() { return loop_; }

  // ---- Controls most used (owned by the window) ----
  TreeView& TreeViewFavs;
  TreeView& TreeViewTabs;
  Edit& EditAddress;
  Edit& EditStatusRight;
  Edit& LEAddress;
  Edit& LELogin;
  Edit& LEPwd;
  Edit& LEFileCompression;
  CheckBox& CBFileCompression;
  Button& BitBtnFileCompressionSelect;
  Panel& PanelBases;
  Panel& PanelTopLeft;
  Panel& PanelBottom;
  Button& BitBtnFav;
  Button& BBAdd;
  Button& BBDel;
  Button& BitBtnUpdate;
  Button& BitBtnGo;
  PageControl& PageControlBottom;
  Page& TabSheetMessages;
  Page& TabSheetDownloads;
  Page& TabSheetQA;
  Page& TabSheetHtml;
  Page& TabSheetSetting;
  Page& TabSheetAbout;
  Memo& MemoInform;
  Memo& MemoPars;
  Memo& MemoResult;
  Memo& MemoHtml;
  Memo& MemoAbout;
  ListView& ListViewDownloads;
  Edit& EditIntervalWait;
  Edit& EditZoomFactor;
  Button& ButtonUpdateFilesForCllient;
  Button& ButtonClearDataClient;
  CheckBox& CBClearDataOnClose;
  TrayIcon& TrayIconClient;
  Menu& PMClient;
  Menu& PMTreeViewTabs;
  Timer& TimerOneStart;
  Timer& TimerWaitingAnswer;

  // ---- Window (form_client.cpp) ----
  void AddMessage(AStrView text, AStrView detail = {});
  void LoadTabImages();
  void FormShow();
  void FormClose();
  void EditIntervalWaitChange();
  void EditZoomFactorChange();
  void EditZoomFactorKeyDown(int key);
  void ButtonClearDataClientClick();
  // Wipes and removes the files of the settings folder's "Temp" and "Downloads" and gives those
  // that stayed (a program started from one still runs, another program writes one, a folder
  // cannot be entered); never raises.
  LeftEntries ClearDataClient();
  // Names each file that stayed on the Messages page and in the log.
  void ReportLeftFiles(const LeftEntries& left);
  void ButtonUpdateFilesForCllientClick();
  void PageControlBottomMouseDown(MouseButton button, int x, int y);
  void OpenFolder(AStrView path);
  // The zoom typed into the box, kept within 10..500 percent.
  int ZoomPercent() const;
  // What the server window does the first time it shows this window, and every time.
  void PrepareForHost(AStrView serverSettingsPath);
  void ShowForHost();

  // ---- Settings file (client_settings_file.cpp) ----
  void LoadSettings();
  void SaveSettings();
  void WriteTabSection(TreeNode* node, StringList& lines, AStrView prefix);
  TreeNode* AddBase(TreeNode* parent, AStrView address, AStrView login, AStrView password, int compression,
                    AStrView compressionFile, AStrView name);
  void AddDefaultBases();
  // Unselects and empties the bases tree, freeing the base record of every node (the open base
  // among them is no longer open).
  void ClearBaseNodes();
  // The window bounds as the settings file keeps them.
  WindowBounds Bounds{0, 0, 984, 666, false};

  // ---- Tabs and pages (client_tab_questions.cpp) ----
  void RunTabQuery(TreeNode* node, bool show);
  void ShowTabAnswer(TreeNode* node);
  TreeNode* FindOrAddTab(TreeNode* parent, AStrView address);
  AStr ParseLinkParameters(AStrView text);
  void FollowLink(bool newWindow, AStr base);
  void SetNavigationLock(bool enabled);
  void TimerWaitingAnswerTimer();
  // The page file of the current base.
  AStr PageFilePath() const;
  // Browser events.
  void BrowserNavigationStarting(AStrView uri, bool& cancel);
  void BrowserNewWindowRequested(AStrView uri, bool userAct, bool& handled);
  void BrowserNavigationCompleted(bool success);
  void BrowserTitleChanged(AStrView title);
  void BrowserScriptResult(AStrView json);
  void BrowserCreated(bool success);

  // ---- Trees (client_trees.cpp) ----
  void TreeViewFavsChange();
  void TreeViewFavsDblClick(bool detectAgain);
  AStr OpenSelectedBase(bool detectAgain);
  void TreeViewFavsEdited(TreeNode* node, AStr& caption);
  void BBAddClick();
  void BBDelClick();
  void BitBtnUpdateClick();
  void BitBtnFavClick();
  void CBFileCompressionClick();
  void BitBtnFileCompressionSelectClick();
  void LEFileCompressionSubLabelClick();
  void SelectCurrentBaseNode();
  void EditAddressKeyPress(int key);
  void TreeViewTabsChange(TreeNode* node);
  void TreeViewTabsMouseUp(MouseButton button);
  void PMTabsDuplicateClick();
  void AddTabMenuItem(AStrView word, AStrView caption);
  void TabMenuCommand(const MenuItem& item);
  void DeleteNode(TreeNode* node, NodeKind kind);
  void DeleteChildren(TreeNode* node, NodeKind kind);
  void ShowProperties(AStrView word);
  TFormClientProps& PreparePropertiesDialog();
  // The record of a tab node or base node.
  static TClientTab* TabOf(const TreeNode* node) { return node ? static_cast<TClientTab*>(node->data) : nullptr; }
  static TDataBaseClient* BaseOf(const TreeNode* node) {
    return node ? static_cast<TDataBaseClient*>(node->data) : nullptr;
  }
  // The wanted name for the base of the node, or it with " (2)", " (3)" ... when another base of
  // the same address carries it: the settings file would read two alike back as one.
  AStr FreeBaseName(const TreeNode* node, AStrView wanted) const;
  // The node that takes the selection when the node goes: its next sibling, else the previous
  // one, else its parent.
  static TreeNode* NodeAfterRemoval(const TreeView& tree, const TreeNode* node);
  // Shows an empty page: no tab is selected.
  void ShowNoPage();
  // The node of the bases tree carrying the base; nullptr when none does.
  TreeNode* BaseNodeOf(const TDataBaseClient* base) const;
  // The dialog; made on first use.
  TFormClientProps* PropsDialog() { return props_.get(); }

  // ---- Downloads (client_downloads.cpp) ----
  void DownloadFileFromLink();
  void OpenLocalFile(AStrView address);
  void FillDownloadsList();
  void PageControlBottomChange();
  void ListViewDownloadsDblClick();
  // The shell's opening of a file, folder or address; a test may put its own recorder.
  std::function<void(AStrView target)> OpenInShell;

 private:
  void BuildLayout();
  void BindHandlers();
  // The program's own style sheets and pictograms, written beside the program where missing: the
  // pages never lack them, and a site's lists still replace them.
  void WriteOwnAuxiliaryFiles();
  // True (and a message) when the page asked for a file action without a user's act.
  bool userAct_ = false;

  EventLoop& loop_;
  std::unique_ptr<BrowserView> browser_;
  bool hosted_ = false;
  std::unique_ptr<TModuleRegistry> ownRegistry_;
  std::unique_ptr<TDataBaseServer> ownServed_;
  std::unique_ptr<TFormClientProps> props_;
};

// Tab records: helpers over the TClientTab of the client side of a question.
// The value after the first name line equal to the name (names at even indexes); "" when absent.
AStr TabParameter(const TClientTab& tab, AStrView name);
// A new address: lists and counters emptied; an address beginning "http" makes a web tab.
void SetTabAddress(TClientTab& tab, AStrView address);
// The new request of an answered tab: its number, counters and answer emptied.
void RestartTabRequest(TClientTab& tab, int32_t requestNumber);

// The "[Bases]" line of a base with the password field as the file keeps it.
AStr BasesLineOf(const TDataBaseClient& base, AStrView passwordField);

// URL form decoding: "%" with two hexadecimal digits gives a byte, runs of bytes are read as
// UTF-8 (invalid sequences give U+FFFD), "+" gives a blank; a "%" not followed by two
// hexadecimal digits stays as it is.
AStr UrlFormDecode(AStrView text);
// True for the address of a program link inside a shown page: a "file:" address with a question
// (a link to the page's "rb-form.php", a posted form), or one naming "rb-form.php" itself. No such
// address is a file the browser can show, and none is the window's own load of a page file.
bool IsProgramLink(AStrView uri);
// Percent-encoding of a query value (UTF-8; letters, digits and "-_.~" stay).
AStr UrlEncodeValue(AStrView text);
// The path named by a "file:" address ("file:/p", "file:///p", "file://localhost/p"); "" when
// the address is no local file address.
AStr FileAddressToPath(AStrView address);
// The text of a JSON string (the result of a title script); a non-string gives the text as it is.
AStr JsonStringText(AStrView json);

}  // namespace kovra
