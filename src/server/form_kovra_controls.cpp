// The rest of the server window: the file-library directories list and the folder dialog, the
// lists of the last two questions and answers with their copy commands, the settings counter,
// links that open folders and the site, the tray icon and its menu, the client and debug window
// buttons, clearing the Messages page, hiding to the tray and the end of the session.
#include <dirent.h>

#include "client/form_client.h"
#include "datasource/php_exchange.h"
#include "platform/desktop.h"
#include "platform/shell.h"
#include "runtime/date_text.h"
#include "runtime/file_system.h"
#include "runtime/message_log.h"
#include "runtime/paths.h"
#include "runtime/text_helpers.h"
#include "runtime/unique_strings.h"
#include "runtime/values.h"
#include "server/form_kovra.h"
#include "server/form_management.h"
#include "server/program_entry.h"
#include "web/session_tab_store.h"

namespace kovra {

namespace {

// The height of the page control's tab row at the scale 100.
constexpr int kTabRowHeight = 18;
// The scroll bar edge of the directories list: a double click there edits nothing.
constexpr int kScrollBarEdge = 15;

// The line list of a question or answer list; null when the name is none of them.
const StringList* LinesOfList(const TDataBaseServer* base, AStrView which) {
  // Callers may pass a null base, which gives the same null answer as an unknown list name, so
  // they have one test to make. The returned pointer aims at the exchange's own list: nothing is
  // copied, and it must not outlive the base.
  if (base == nullptr) return nullptr;
  const TPhpExchange& relay = *base->PhpExchange;
  if (which == u"ListViewQ") return &relay.QuestionLines;
  if (which == u"ListViewA") return &relay.AnswerLines;
  if (which == u"ListViewQ2") return &relay.PrevQuestionLines;
  if (which == u"ListViewA2") return &relay.PrevAnswerLines;
  return nullptr;
}

// Tells which lists carry a password to hide: both the table view and the plain text copy ask here
// before they show the value of "pwd".
bool IsQuestionList(AStrView which) { return which == u"ListViewQ" || which == u"ListViewQ2"; }

// The number of "*.ini" files directly in the folder.
int CountIniFiles(AStrView folder) {
  int count = 0;
  DIR* dir = opendir(AStrToUtf8(folder).c_str());
  // A folder that cannot be opened counts as 0, the same answer as for a folder without settings.
  if (dir == nullptr) return 0;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    // Without this test size() - 4 would wrap around for a short name and substr would throw. It
    // also drops the "." and ".." entries.
    if (name.size() < 4) continue;
    std::string tail = name.substr(name.size() - 4);
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // the bytes of a non-Latin UTF-8 name can be. For example "Shop.INI" gives the tail ".ini" and
    // is counted, while "shop.ini.bak" gives ".bak" and is passed over.
    for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (tail != ".ini") continue;
    // readdir returns names without the folder, so the full path is built before the file is
    // looked up.
    if (FileExists(JoinPath(folder, Utf8ToAStr(name)))) ++count;
  }
  // The loop has no early return, so the handle is released on every path that opened it. Keep it
  // so when adding conditions.
  closedir(dir);
  return count;
}

}  // namespace

// An empty path, or a folder that is gone, does nothing at all: the shell is not asked and no
// message appears.
void TFormKovra::OpenFolderIfExists(AStrView folder) {
  if (!folder.empty() && DirectoryExists(folder)) Shell::Open(folder);
}

// ---- The directories list ----

AStr TFormKovra::SelectFolderDialog(AStrView title) {
  // The dialog starts from the folder chosen last, whichever button asked for it: the directories
  // list, the settings path and the 1C bin path share LastChosenFolder.
  const AStr chosen = CurrentDesktop().SelectFolder(AStr(title) + u":", LastChosenFolder);
  // An empty answer means nothing was chosen. It is passed on to the caller, but the remembered
  // folder stays as it was.
  if (!chosen.empty()) LastChosenFolder = chosen;
  return chosen;
}

void TFormKovra::SBDirsAddClick() {
  if (!base_) return;
  const AStr folder = SelectFolderDialog(u"Add directory");
  if (folder.empty()) return;
  // The row goes into the base's table before the list hears of the new count, because the list
  // holds no texts itself and asks ListViewDirsData for them.
  ValueTreeRow* row = AppendTableRow(base_->Directories);
  row->SetSByName(u"Path", folder);
  // The name is the last element of the path. The list does not display it, so whoever changes
  // "Path" has to renew "Name" as well, as the double click does.
  row->SetSByName(u"Name", PathElementFromEnd(folder, 0));
  row->SetSByName(u"FilterByExtentions", u"");
  ListView& list = Get<ListView>(u"ListViewDirs");
  list.SetOwnerDataCount(static_cast<int>(base_->Directories->RowCount()));
  list.Invalidate();
}

void TFormKovra::SBDirsDelClick() {
  if (!base_) return;
  ListView& list = Get<ListView>(u"ListViewDirs");
  const int selected = list.ItemIndex();
  const int64_t count = base_->Directories->RowCount();
  // The selection is checked against the table and not the list, so an index left over from a
  // longer table deletes nothing. No selection is -1 and ends here too.
  if (selected < 0 || selected >= count) return;
  base_->Directories->DeleteRow(selected);
  // The count was read before the deletion, hence the minus one.
  const int remaining = static_cast<int>(count - 1);
  list.SetOwnerDataCount(remaining);
  // The selection stays at the same position, which is now the following row, or moves to the new
  // last row. With three rows, deleting row 0 keeps 0, deleting row 2 gives min(2, 1) = 1, and
  // deleting the only row of a list gives -1.
  list.SetItemIndex(remaining > 0 ? std::min(selected, remaining - 1) : -1);
  list.Invalidate();
}

// Edits one cell of the selected row in an input dialog. The row comes from the selection and the
// column from x, which AttachPeripheryHandlers takes from the last mouse press.
void TFormKovra::ListViewDirsDblClick(int x, int width) {
  if (!base_) return;
  ListView& list = Get<ListView>(u"ListViewDirs");
  const int selected = list.ItemIndex();
  if (selected < 0 || selected >= base_->Directories->RowCount()) return;
  ValueTreeRow* row = (*base_->Directories->rows)[static_cast<size_t>(selected)];
  // In the strip at the right edge the column is forced to -1, which matches neither branch below.
  // With a width of 500 that is x from 485 on.
  const int column = x >= width - kScrollBarEdge ? -1 : list.ColumnAt(x);
  if (column == 0) {
    AStr value = row->GetSByName(u"Path");
    // The dialog edits the local copy, and the row is written only when it returns true, so a
    // cancelled edit leaves the table untouched.
    if (CurrentDesktop().InputQuery(u"Directory", u"Enter a new directory:", value)) {
      row->SetSByName(u"Path", value);
      row->SetSByName(u"Name", PathElementFromEnd(value, 0));
    }
  } else if (column == 1) {
    AStr value = row->GetSByName(u"FilterByExtentions");
    if (CurrentDesktop().InputQuery(u"Filter by extensions",
                                    u"Enter the filter by extension (for example *.avi,*.mkv):", value)) {
      row->SetSByName(u"FilterByExtentions", value);
    }
  }
  list.Invalidate();
}

// Supplies the texts of one row when the list asks for it. The table can change between two such
// calls, so the index is checked anew against the current row count.
void TFormKovra::ListViewDirsData(int index, ListRow& row) {
  // Clearing first makes a row outside the table come out empty instead of keeping the cells of an
  // earlier call.
  row.cells.clear();
  if (!base_ || index < 0 || index >= base_->Directories->RowCount()) return;
  const ValueTreeRow* item = (*base_->Directories->rows)[static_cast<size_t>(index)];
  // The order of the cells is a contract: 0 is the path and 1 the filter, the same numbers that
  // ListViewDirsDblClick tests and the order of the columns set in BuildLayout.
  row.cells = {item->GetSByName(u"Path"), item->GetSByName(u"FilterByExtentions")};
}

void TFormKovra::SBDirsOpenClick() {
  if (!base_) return;
  const int selected = Get<ListView>(u"ListViewDirs").ItemIndex();
  if (selected < 0 || selected >= base_->Directories->RowCount()) return;
  OpenFolderIfExists((*base_->Directories->rows)[static_cast<size_t>(selected)]->GetSByName(u"Path"));
}

void TFormKovra::SBSelPathClick() {
  const AStr folder = SelectFolderDialog(u"Select directory");
  // A cancelled dialog returns an empty path, which must not wipe the one already in the field.
  if (!folder.empty()) Get<Edit>(u"Edit1CPath").SetText(folder);
}

void TFormKovra::SBSelPath1CClick() {
  const AStr folder = SelectFolderDialog(u"Select directory bin with install 1C");
  if (!folder.empty()) Get<Edit>(u"Edit1CPathExe").SetText(folder);
}

// ---- Questions and answers ----

void TFormKovra::QuestionListData(AStrView which, int index, ListRow& row) {
  row.cells.clear();
  const StringList* lines = LinesOfList(base_.get(), which);
  if (lines == nullptr || index < 0 || static_cast<size_t>(2 * index + 1) >= lines->size()) return;
  const AStr& property = (*lines)[static_cast<size_t>(2 * index)];
  AStr value = (*lines)[static_cast<size_t>(2 * index + 1)];
  // The value was taken as a copy, so the mask changes what is shown and leaves the exchange's own
  // line as it is.
  if (IsQuestionList(which) && property == u"pwd") value = u"***";
  row.cells = {property, value};
}

// Copies the lines one below the other, property and value on separate lines. A name that is none
// of the four lists leaves the clipboard alone.
void TFormKovra::N1Click(AStrView focused) {
  const StringList* lines = LinesOfList(base_.get(), focused);
  if (lines == nullptr) return;
  AStr text;
  for (size_t i = 0; i < lines->size(); ++i) {
    // The password of a question is copied as the list shows it.
    const bool hidden = IsQuestionList(focused) && i % 2 == 1 && (*lines)[i - 1] == u"pwd";
    // Unlike the table copy, this walks single lines and not pairs, so a last property without a
    // value is copied too.
    text += (hidden ? AStr(u"***") : (*lines)[i]) + u"\r\n";
  }
  CurrentDesktop().SetClipboardText(text);
}

void TFormKovra::N2Click(AStrView focused) {
  AStr which(focused);
  // Any other name falls back to the previous answers, so the command still copies something when
  // the focus is elsewhere.
  if (which != u"ListViewQ" && which != u"ListViewQ2" && which != u"ListViewA") which = u"ListViewA2";
  const StringList* lines = LinesOfList(base_.get(), which);
  if (lines == nullptr) return;
  AStr text;
  // A last line without a partner is left out: 7 lines give 3 rows.
  for (int i = 0; static_cast<size_t>(2 * i + 1) < lines->size(); ++i) {
    ListRow row;
    // The row is fetched through the list's own data method, so the copy has the password masked
    // exactly as on the screen. Reading the lines directly here would put it on the clipboard.
    QuestionListData(which, i, row);
    text += row.Cell(0) + u"\t" + row.Cell(1) + u"\r\n";
  }
  CurrentDesktop().SetClipboardText(text);
}

// ---- Settings counter, switches ----

void TFormKovra::PageControlForDBChange() {
  // The handler runs on each page change, and the count reads the folder from disk, so it is done
  // only when the settings page is the one that came up.
  if (Get<PageControl>(u"PageControlForDB").ActivePage() != &Get<Page>(u"TabSheetSAC")) return;
  Label& label = Get<Label>(u"LabelSACCount");
  AStr text = u"No settings.";
  // The subfolder name is appended directly, so the result of SettingsDirectory has to end with a
  // separator. ButtonOpenPathSACClick builds the same path and must stay in step.
  const AStr folder = SettingsDirectory(Get<Edit>(u"Edit1CPathSetting").Text(), 1) + u"SearchAndCheck";
  // "No settings." remains only when the folder is missing; an existing folder without ini files
  // reads "Count of settings - 0".
  if (DirectoryExists(folder)) text = u"Count of settings - " + IntToAStr(CountIniFiles(folder));
  text += u"\r\nIf the program is to be used only for searching and checking modules,"
          u"\r\nclear the 'Configuration Path' field on page 'Configuration Settings'";
  label.SetCaption(text);
}

void TFormKovra::ButtonOpenPathSACClick() {
  const AStr folder = SettingsDirectory(Get<Edit>(u"Edit1CPathSetting").Text(), 1) + u"SearchAndCheck";
  if (DirectoryExists(folder)) {
    Shell::Open(folder);
  } else {
    // With no folder to open, the button does the work of the template button instead.
    ButtonCreateIniSACClick();
  }
}

void TFormKovra::CBDebugClick() {
  // The relay pass reads the check box for its debugging lines; the log is also written to a
  // file per day beside the settings file while it is checked.
  if (Get<CheckBox>(u"CBDebug").Checked() && !SettingsPath.empty()) {
    StartDailyLogFile(SettingsPath);
  } else {
    // Reached when the box is cleared, and also when it is checked but there is no settings path
    // to put the file beside.
    StopDailyLogFile();
  }
}

// ---- Client and debug windows ----

void TFormKovra::ButtonClientClick() {
  CheckBox& connect = Get<CheckBox>(u"CBConnect");
  if (!connect.Checked()) connect.SetChecked(true);
  // The box is read again after being set, because its own handlers may have cleared it. The
  // client opens only if the exchange is still switched on.
  if (!connect.Checked()) return;
  if (!client_) {
    // This has to come before the window is made: it either finds another client on the same
    // settings file or claims the file for this one. Once client_ exists the claim is not
    // repeated.
    if (ClientRunsElsewhere()) return;
    ClientWindowOptions options;
    options.programFile = programPath_;
    options.hosted = true;
    // A factory, when one is set, replaces the ordinary construction. Only one branch of the
    // conditional runs, so the options are moved once.
    client_ = MakeClientWindow ? MakeClientWindow(loop_, std::move(options))
                               : std::make_unique<TFormClient>(loop_, std::move(options));
    client_->PrepareForHost(SettingsPath);
  }
  client_->ShowForHost();
  // Remembered for the tray icon, whose left click toggles the client together with the server
  // window only while this is set.
  ClientShownFromServer = client_->ShownByServer;
}

// Returns true when the caller must not open a client window. On the first claim it also keeps the
// guard and starts listening for later starts.
bool TFormKovra::ClientRunsElsewhere() {
  const AStr path = ClientSettingsPath(SettingsPath);
  auto guard = std::make_unique<InstanceGuard>(path);
  switch (guard->Acquire()) {
    case InstanceGuard::State::Running:
      if (guard->Send()) {
        LogMessageDetail(u"The client already runs for its settings file, it is brought to the front", path);
      } else {
        LogMessageDetail(u"The client already runs for its settings file, it does not answer", guard->Error());
      }
      // True even if the running client did not answer: it still holds the settings file, and a
      // second window would work on the same one.
      return true;
    case InstanceGuard::State::Unguarded:
      // Nothing could keep another client off the file; the window still opens.
      LogMessageDetail(u"The client settings file cannot be locked", guard->Error());
      return false;
    case InstanceGuard::State::First:
      break;
  }
  guard->ListenBringToFront(loop_, [this] {
    // The guard listens before ButtonClientClick has made the window, so a request can arrive
    // while there is no client yet.
    if (!client_) return;
    LogMessage(u"Another start of the client for this settings file was handed over to this one");
    client_->ShowForHost();
    client_->BringToFront();
    ClientShownFromServer = client_->ShownByServer;
  });
  // The claim lasts as long as the guard object, so it moves into the form. As a local it would be
  // released on return. Moving the pointer does not move the guard, so the listening set up above
  // stays valid.
  clientGuard_ = std::move(guard);
  return false;
}

void TFormKovra::ButtonFormManagementClick() {
  // The window lives on the stack: ShowModal returns when it is closed, and it is destroyed with
  // this call. It is filled before it is shown.
  TFormManagement management(*this);
  management.BitBtnUpdateClick();
  management.ShowModal();
}

// ---- Page control, window state ----

void TFormKovra::PageControlMouseDown(bool rightButton, int y) {
  // An unset scale of 0 counts as 100. At 150 the tab row is 18 * 150 / 100 = 27 high, so presses
  // with y from 0 to 26 are taken and those further down belong to the page.
  const int scale = ScreenScale > 0 ? ScreenScale : 100;
  if (!rightButton || y >= kTabRowHeight * scale / 100) return;
  // The press itself is not matched to a tab: a right click anywhere in the tab row clears the
  // messages as long as their page is the active one.
  if (Get<PageControl>(u"PageControl").ActivePage() != &Get<Page>(u"TabSheetMessages")) return;
  Get<Memo>(u"MemoInform").Clear();
}

void TFormKovra::FormActivate() { FlushMessages(0); }

void TFormKovra::FormResize(bool minimised) {
  if (!minimised || !Visible()) return;
  // Without a tray to live in the window stays minimised where the user can find it.
  if (!Get<TrayIcon>(u"TrayIconServer").Visible()) return;
  // The state is put back to normal before hiding, so that the next showing from the tray brings
  // up a usable window and not a minimised one. The call can cause another resize, which ends at
  // the first test above.
  SetState(WindowState::Normal);
  Hide();
}

// ---- Tray ----

void TFormKovra::TrayIconServerMouseDown(bool rightButton) {
  if (rightButton) {
    Menu& menu = Get<Menu>(u"PMServer");
    // These figures change all the time, so the captions are rebuilt just before the menu opens.
    menu.Find(u"PMServerCurrentTime")->SetCaption(u"Current time: " + FormatMomentAs(Now(), kFormYMDHMS));
    menu.Find(u"PMServerUniqueStrings")->SetCaption(u"Unique strings: " + FormatIntGrouped(InternedCount()));
    // Without a base there is no exchange to ask, and the menu shows 0.
    const int64_t sent = base_ ? base_->PhpExchange->BytesPosted : 0;
    menu.Find(u"PMServerMegabytes")->SetCaption(u"Bytes passed: " + FormatIntGrouped(sent));
    menu.Find(u"PMServerExit")->SetCaption(u"Exit program " + Get<Label>(u"LabelVersion").Caption());
    menu.Popup();
    // Without this return a right click would also toggle the windows.
    return;
  }
  SetVisible(!Visible());
  // A client that was not shown by way of the server is left alone by the tray click.
  if (client_ && ClientShownFromServer) {
    client_->SetVisible(!client_->Visible());
    // A window made visible while minimised would still not be seen, so it is opened maximised.
    if (client_->Visible() && client_->State() == WindowState::Minimized) client_->SetState(WindowState::Maximized);
  }
}

void TFormKovra::PMServerFormServerClick() { SetVisible(!Visible()); }

void TFormKovra::PMServerFormClientClick() {
  if (client_) {
    client_->SetVisible(!client_->Visible());
  } else {
    // The first use goes the full way through the client button, including the switching on of the
    // exchange and the check for another client.
    ButtonClientClick();
  }
}

void TFormKovra::OpenProgramSite() {
  Shell::Open(ReplaceAll(Get<Label>(u"LabelProgramSite").Caption(), u"www.", u"http://"));
}

void TFormKovra::OpenSettingsFolder() { Shell::Open(ExtractFolder(SettingsPath)); }

void TFormKovra::Label19Click() {
  OpenFolderIfExists(SettingsDirectory(Get<Edit>(u"Edit1CPathSetting").Text(), 1));
}

void TFormKovra::Label1Click() {
  const AStr text = Get<Edit>(u"EditPathCms").Text();
  if (text.empty()) return;
  // A single dot stands for the program's folder; passed on as it is, it would mean the current
  // directory of the process.
  OpenFolderIfExists(text == u"." ? ProgramFolder : text);
}

void TFormKovra::Label6Click() { OpenFolderIfExists(Get<Edit>(u"EditPathPublicDir").Text()); }

namespace {

// The labels that open a folder or the site when clicked.
constexpr const char16_t* kLinkLabels[] = {u"LabelProgramSite", u"Label13", u"Label19", u"Label6", u"Label1",
                                           u"Label4",           u"Label18", u"Label27", u"Label5", u"Label20"};

}  // namespace

// The hover handlers ask here first, so a name outside the table never gets an entry in
// linkColours_.
bool TFormKovra::IsLinkLabel(AStrView name) {
  for (const char16_t* link : kLinkLabels) {
    if (name == link) return true;
  }
  return false;
}

LinkColour TFormKovra::LinkColourOf(AStrView name) const {
  // Looked up with find because the method is const and operator[] would add an entry. A label
  // without an entry answers Default.
  const auto found = linkColours_.find(AStr(name));
  return found == linkColours_.end() ? LinkColour::Default : found->second;
}

void TFormKovra::FormShow() {
  // Only the two site labels are coloured from the start; the folder labels keep Default until the
  // pointer has been over them.
  linkColours_[u"LabelProgramSite"] = LinkColour::Navy;
  linkColours_[u"Label13"] = LinkColour::Navy;
}

void TFormKovra::LabelProgramSiteMouseMove(AStrView name) {
  if (IsLinkLabel(name)) linkColours_[AStr(name)] = LinkColour::Blue;
}

void TFormKovra::LabelProgramSiteMouseLeave(AStrView name) {
  // Leaving gives Navy and not the colour from before, so a folder label that began as Default
  // stays Navy from then on.
  if (IsLinkLabel(name)) linkColours_[AStr(name)] = LinkColour::Navy;
}

void TFormKovra::EndSessionQuery() {
  if (UpdateMode()) return;
  // The close query has to grant the closing: if it leaves the flag untouched, the window stays.
  bool canClose = false;
  FormCloseQuery(canClose);
  if (canClose) Close();
}

// ---- Handlers ----

void TFormKovra::AttachPeripheryHandlers() {
  // Handlers without arguments go through this table; those that need a value passed are attached
  // one by one below. The names have to match those created in BuildLayout, which must have run
  // before.
  const std::pair<const char16_t*, void (TFormKovra::*)()> buttons[] = {
      {u"ButtonRereadAll", &TFormKovra::ButtonRereadAllClick},
      {u"ButtonCreateIniSAC", &TFormKovra::ButtonCreateIniSACClick},
      {u"ButtonGoSite", &TFormKovra::ButtonGoSiteClick},
      {u"ButtonGetPhpPwd", &TFormKovra::ButtonGetPhpPwdClick},
      {u"ButtonQRCode", &TFormKovra::ButtonQRCodeClick},
      {u"ButtonNewID", &TFormKovra::ButtonNewIDClick},
      {u"ButtonUpdate", &TFormKovra::ButtonUpdateClick},
      {u"ButtonUpdateEpfs", &TFormKovra::ButtonUpdateEpfsClick},
      {u"ButtonInitialFilling", &TFormKovra::ButtonInitialFillingClick},
      {u"ButtonTestConnect1C", &TFormKovra::ButtonTestConnect1CClick},
      {u"ButtonConf", &TFormKovra::ButtonConfClick},
      {u"ButtonRegCom83", &TFormKovra::ButtonRegCom83Click},
      {u"ButtonDumpConfigToFiles", &TFormKovra::ButtonDumpConfigToFilesClick},
      {u"BBCreateFileCrypt", &TFormKovra::BBCreateFileCryptClick},
      {u"SBDirsAdd", &TFormKovra::SBDirsAddClick},
      {u"SBDirsDel", &TFormKovra::SBDirsDelClick},
      {u"SBDirsOpen", &TFormKovra::SBDirsOpenClick},
      {u"SBSelPath", &TFormKovra::SBSelPathClick},
      {u"SBSelPath1C", &TFormKovra::SBSelPath1CClick},
      {u"ButtonOpenPathSAC", &TFormKovra::ButtonOpenPathSACClick},
      {u"ButtonClient", &TFormKovra::ButtonClientClick},
      {u"ButtonShowDebug", &TFormKovra::ButtonFormManagementClick},
      {u"ButtonOpenFolderProgram", &TFormKovra::OpenSettingsFolder},
  };
  for (const auto& [name, handler] : buttons) {
    // The init capture copies the member pointer into the lambda. The table is local and gone
    // after this method, so a reference to it would dangle at the first click.
    Get<Button>(name).OnClick = [this, handler = handler] { (this->*handler)(); };
  }
  Get<Button>(u"ButtonRereadOnlyChanges").OnClick = [this] { ButtonRereadOnlyChangesClick(true); };
  // nightCheck_ is read at the moment of the click and not when the handler is attached.
  Get<Button>(u"ButtonUpdateCheck").OnClick = [this] { ButtonUpdateCheckClick(!nightCheck_); };
  Get<Button>(u"SBSelFileCry").OnClick = [this] { SBSelFileCryClick(true); };
  Get<Timer>(u"TimerIntervalRereadModules").OnTimer = [this] { TimerIntervalRereadModulesTimer(); };
  Get<Edit>(u"EditPhpAddress").OnChange = [this] { EditPhpAddressChange(); };
  Get<CheckBox>(u"CBShowPhpPwd").OnClick = [this] { CBShowPhpPwdClick(); };
  Get<CheckBox>(u"CBShow1CPwd").OnClick = [this] { CBShow1CPwdClick(); };
  Get<CheckBox>(u"CBAutDumpConfig").OnClick = [this] { CBAutDumpConfigClick(); };
  Get<CheckBox>(u"CBDebug").OnClick = [this] { CBDebugClick(); };
  // Both calls are needed. The first hands the path to the base and sets the visibility of the
  // create button. The second, with false so that no dialog opens, checks the file and writes the
  // label, but returns before the button when the file is missing or unfit.
  Get<Edit>(u"EditPfneCry").OnExit = [this] {
    EditPfneCryExit();
    SBSelFileCryClick(false);
  };
  Get<Edit>(u"EditPathPublicDir").OnExit = [this] { EditPfneCryExit(); };
  const std::pair<const char16_t*, void (TFormKovra::*)()> labels[] = {
      {u"Label20", &TFormKovra::Label20Click}, {u"Label27", &TFormKovra::Label27Click},
      {u"Label18", &TFormKovra::Label18Click}, {u"Label4", &TFormKovra::Label4Click},
      {u"Label5", &TFormKovra::Label5Click},   {u"Label19", &TFormKovra::Label19Click},
      {u"Label1", &TFormKovra::Label1Click},   {u"Label6", &TFormKovra::Label6Click},
      {u"LabelProgramSite", &TFormKovra::OpenProgramSite}, {u"Label13", &TFormKovra::OpenProgramSite},
  };
  for (const auto& [name, handler] : labels) {
    Get<Label>(name).OnClick = [this, handler = handler] { (this->*handler)(); };
  }
  Get<PageControl>(u"PageControl").OnChange = [this] { PageControlChange(); };
  Get<PageControl>(u"PageControlForDB").OnChange = [this] { PageControlForDBChange(); };
  ListView& dirs = Get<ListView>(u"ListViewDirs");
  dirs.OnData = [this](int index, ListRow& row) { ListViewDirsData(index, row); };
  // The double click edits the column under the pointer of the press before it.
  dirs.OnMouseDown = [this](MouseButton, int x, int) { lastDirsX_ = x; };
  // The double click event brings no position, and the width is read now because the list may have
  // been resized since the handlers were attached.
  dirs.OnDblClick = [this] { ListViewDirsDblClick(lastDirsX_, Get<ListView>(u"ListViewDirs").Width()); };
  for (const char16_t* name : {u"ListViewQ", u"ListViewA", u"ListViewQ2", u"ListViewA2"}) {
    // Capturing the bare pointer is enough, since it points to a string literal that lives as long
    // as the program.
    Get<ListView>(name).OnData = [this, name](int index, ListRow& row) { QuestionListData(name, index, row); };
  }
  Menu& tray = Get<Menu>(u"PMServer");
  // The result of Find is used without a test, so an item renamed in BuildLayout must be renamed
  // here too.
  tray.Find(u"PMServerRereadChanges")->OnClick = [this] { ButtonRereadOnlyChangesClick(true); };
  tray.Find(u"PMServerRereadAll")->OnClick = [this] { ButtonRereadAllClick(); };
  tray.Find(u"PMServerFormServer")->OnClick = [this] { PMServerFormServerClick(); };
  tray.Find(u"PMServerFormClient")->OnClick = [this] { PMServerFormClientClick(); };
  tray.Find(u"PMServerOpenSite")->OnClick = [this] { OpenProgramSite(); };
  tray.Find(u"PMServerOpenDir")->OnClick = [this] { OpenSettingsFolder(); };
  tray.Find(u"PMServerExit")->OnClick = [this] { RequestExit(); };
  Get<PageControl>(u"PageControl").OnMouseDown = [this](MouseButton button, int, int y) {
    PageControlMouseDown(button == MouseButton::Right, y);
  };
  Get<TrayIcon>(u"TrayIconServer").OnMouseDown = [this](MouseButton button, int, int) {
    TrayIconServerMouseDown(button == MouseButton::Right);
  };
  OnActivate = [this] { FormActivate(); };
  OnShow = [this] { FormShow(); };
  OnResize = [this] { FormResize(State() == WindowState::Minimized); };
}

}  // namespace kovra
