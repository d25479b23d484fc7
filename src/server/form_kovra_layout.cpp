// The controls of the server window, with the captions and first values of its layout, and the
// handlers this window attaches to them.
#include "platform/list_views.h"
#include "server/form_kovra.h"

namespace kovra {

namespace {

// One row of the edit table. The name is the key by which the rest of the form finds the control
// through Get, so it must match there letter for letter; the caption and text are only put on the
// screen.
struct EditLayout {
  const char16_t* name;
  const char16_t* caption;
  const char16_t* text;  // the layout's own text (first run)
};

// The labelled edits: the caption is the edit's label.
constexpr EditLayout kEdits[] = {
    {u"EditNameConf", u"Description:", u""},
    {u"EditPathCms", u"Path to configuration:", u""},
    {u"Edit1CPathExe", u"Path to 1C bin:", u""},
    {u"Edit1CPath", u"Path to database:", u""},
    {u"Edit1CLogin", u"User:", u""},
    {u"Edit1CPassword", u"Password:", u""},
    {u"Edit1CPathModules", u"Path to modules 1C:", u""},
    {u"Edit1CPathSetting", u"Settings Directory:", u""},
    {u"EditPhpAddress", u"Connection address:", u""},
    {u"EditPhpPassword", u"Access key:", u""},
    {u"EditPfneCry", u"Path to file for compress:", u""},
    {u"EditPathPublicDir", u"Path for network exchange:", u""},
    {u"EditTimerInterval", u"The exchange interval with the site, ms:", u"1000"},
    {u"EditTimerIntervalWait", u"Waiting interval (in the absence of active connections), ms:", u"9000"},
    {u"EditTimerStartInterval", u"Initial pause during autorun, ms:", u"3000"},
    {u"EditTimerIntervalRereadModules", u"Interval for reading changes to the file library and modules, sec:",
     u"7200"},
    {u"EditLoginDebugOnSite", u"", u"Administrator"},
};

// One row of the tables for check boxes, buttons, labels and pages, which need no first text. The
// table a row stands in decides what kind of control BuildLayout makes of it, so a row cannot be
// moved between tables without changing the Get calls for its name.
struct ControlCaption {
  const char16_t* name;
  const char16_t* caption;
};

// The captions are plain text for the user and no code here looks them up; the names are what
// handlers use. A new box does nothing until one of the attach methods gives it a handler or some
// code reads its state.
constexpr ControlCaption kCheckBoxes[] = {
    {u"CBConnect", u"Launch an exchange"},
    {u"CBAutoStart", u"Connect at startup"},
    {u"CBInTray", u"Collapse to the tray when successfully connected"},
    {u"CBDebug", u"Output debugging information in messages (+ recording messages for each day in a log file)"},
    {u"CBDebug2", u"Show the last two questions and answers for debugging (+ reconnecting the main module)"},
    {u"CBAutoUpdateModules", u"Automatic updating of modules from 3 to 4 in the morning"},
    {u"CBKeepStatistic", u"Keep connection statistics (log file entry)"},
    {u"CBDebugOnSite", u"Enable debugging on the site for the user, user name:"},
    {u"CBConnectPhp", u"Connect to PHP"},
    {u"CBOnlyLocal", u"Only locally"},
    {u"CBAdminOff", u"Disable the administrator from the client side on the site"},
    {u"CBAutDumpConfig", u"automatically unload at startup"},
    {u"CBShowPhpPwd", u"show"},
    {u"CBShow1CPwd", u"show"},
};

// A row here only creates the button. Its handler is attached by name afterwards, mostly through
// the table in AttachPeripheryHandlers, so a new button needs an entry in both places.
constexpr ControlCaption kButtons[] = {
    {u"ButtonShowDebug", u"D"},
    {u"ButtonClient", u"Client"},
    {u"ButtonUpdate", u"Check new version program"},
    {u"ButtonTest", u"Test"},
    {u"ButtonRereadOnlyChanges", u"Reread changes only"},
    {u"ButtonRereadAll", u"Reread all data again"},
    {u"ButtonExampleSettingCf", u"Example settings"},
    {u"ButtonOpenPathSAC", u"Open a directory with ini files"},
    {u"ButtonCreateIniSAC", u"Create new ini-file template"},
    {u"ButtonOpenFolderProgram", u"Open"},
    {u"ButtonUpdateCheck", u"Validate"},
    {u"ButtonUpdateEpfs", u"Refresh"},
    {u"BBCreateFileCrypt", u"Create file for compression"},
    {u"ButtonClearOldConnnect", u"Clearing old connections"},
    {u"SBSelPath", u"..."},
    {u"SBSelPath1C", u"..."},
    {u"SBSelFileCry", u"..."},
    {u"SBDirsAdd", u"Add"},
    {u"SBDirsDel", u"Delete the selected directory from the list"},
    {u"SBDirsOpen", u"Open the selected directory"},
    {u"ButtonGoSite", u"Go to connection address"},
    {u"ButtonGetPhpPwd", u"Reset passkey"},
    {u"ButtonQRCode", u"Show QR code with address"},
    {u"ButtonNewID", u"Get new ID"},
    {u"ButtonInitialFilling", u"Initial filling"},
    {u"ButtonTestConnect1C", u"Connection test"},
    {u"ButtonConf", u"Configurator"},
    {u"ButtonRegCom83", u"Registration Com V83.Application"},
    {u"ButtonDumpConfigToFiles", u"Upload configuration to files"},
};

// Labels with an empty caption get their text while the program runs, as LabelSACCount does from
// the settings count and LabelAboutFileCry from the key file check. Those that repeat the caption
// of an edit are the clickable ones that open the folder named in it.
constexpr ControlCaption kLabels[] = {
    {u"LabelProgramSite", u""},
    {u"Label13", u""},
    {u"LabelVersion", u""},
    {u"LabelGetPwd", u""},
    {u"Label24", u""},
    {u"Label1CPathModules", u""},
    {u"Label1CPathSetting", u""},
    {u"LabelLastReread", u""},
    {u"LabelAllReread", u""},
    {u"LabelSACCount", u""},
    {u"LabelPhpError", u""},
    {u"LabelUpdate", u""},
    {u"LabelAboutFileCry", u""},
    {u"Label1", u"Path to configuration:"},
    {u"Label6", u"Path for network exchange:"},
    {u"Label19", u"Settings Directory:"},
    {u"Label20", u"- For server type enter: Srvr=\"SRV01\";Ref=\"DB1C\";"},
    {u"Label27", u"Path to 1C bin:"},
    {u"Label18", u"Path to modules 1C:"},
    {u"Label4", u"Path to database:"},
    {u"Label5", u"Path to file for compress:"},
};

// The pages are added in this order. Code finds them by name and compares page addresses, not
// positions, so they can be reordered without touching the handlers.
constexpr ControlCaption kPages[] = {
    {u"TabSheetMessages", u"Messages"},
    {u"TabSheetDebugLast", u"Questions and answers"},
    {u"TabSheetDB", u"Setting up the database"},
    {u"TabSheetSetPhp", u"Configuring PHP"},
    {u"TabSheetUpdate", u"Updating modules"},
    {u"TabSheetAdditionally", u"Additionally"},
    {u"TabSheetAbout", u"About the program"},
};

// Pages of the second page control, kept in a table of their own because Add takes the owning
// control. TabSheetSAC is the one whose opening starts the settings count.
constexpr ControlCaption kDatabasePages[] = {
    {u"TabSheetDirs", u"Directories for access"},
    {u"TabSheetConf", u"Configuring the configuration"},
    {u"TabSheetCom", u"Configuring Com 8.3"},
    {u"TabSheetSAC", u"Additional SAC Settings"},
};

}  // namespace

// Creates the controls first and attaches the handlers last. Get finds only what Add has already
// made, so each control must be added before the line that refers to it, and all of them before
// AttachHandlers.
void TFormKovra::BuildLayout() {
  Add<Panel>(u"PanelTop");
  Add<Panel>(u"PanelUpdateTop");
  for (const ControlCaption& item : kLabels) Add<Label>(item.name).SetCaption(item.caption);
  for (const ControlCaption& item : kButtons) Add<Button>(item.name).SetCaption(item.caption);
  // Hints are not part of the tables, so they are set on the finished buttons, which have to exist
  // by now.
  Get<Button>(u"ButtonShowDebug").SetHint(u"Debugging");
  Get<Button>(u"ButtonClient").SetHint(u"Local client and login settings");
  Get<Button>(u"ButtonOpenFolderProgram").SetHint(u"Open a directory with log files");
  for (const ControlCaption& item : kCheckBoxes) Add<CheckBox>(item.name).SetCaption(item.caption);
  for (const EditLayout& item : kEdits) {
    Edit& edit = Add<Edit>(item.name);
    edit.SetCaption(item.caption);
    // The first values are set while no handler is attached yet, so filling "1000" into the
    // exchange interval does not run its change handler.
    edit.SetText(item.text);
  }
  // The two fields that hold secrets are masked from the start, before any stored value can reach
  // them.
  Get<Edit>(u"Edit1CPassword").SetMasked(true);
  Get<Edit>(u"EditPhpPassword").SetMasked(true);
  Add<ComboBox>(u"CBTypeBase").SetCaption(u"Type base:");
  // Read-only for the user; the program still writes its messages here, and a right click on the
  // tab row empties it.
  Add<Memo>(u"MemoInform").SetReadOnly(true);
  Add<Memo>(u"MemoCf");

  // The page control comes before its pages, because each page is given its owner when it is
  // added.
  PageControl& pages = Add<PageControl>(u"PageControl");
  for (const ControlCaption& item : kPages) Add<Page>(item.name, pages).SetCaption(item.caption);
  PageControl& databasePages = Add<PageControl>(u"PageControlForDB");
  for (const ControlCaption& item : kDatabasePages) Add<Page>(item.name, databasePages).SetCaption(item.caption);

  // Column 0 is the path and column 1 the filter. ListViewDirsData fills the cells in this order
  // and the double click picks what to edit by the same numbers, so a column inserted in front
  // would shift both.
  Add<ListView>(u"ListViewDirs").SetColumns({{u"Directory", 300}, {u"Filter by extensions", 200}});
  // The same four names are compared in LinesOfList; a list with another name would find no lines
  // and stay empty. The two columns take the property and the value of a pair.
  for (const char16_t* name : {u"ListViewQ", u"ListViewA", u"ListViewQ2", u"ListViewA2"}) {
    Add<ListView>(name).SetColumns({{u"Property", 150}, {u"Value", 300}});
  }
  ListView& updates = Add<ListView>(u"ListViewUpdateFiles");
  // The check boxes let the user mark the files that the "Refresh" button is to update, as its
  // hint says.
  updates.SetCheckBoxes(true);
  updates.SetColumns({{u"File", 200},
                      {u"The moment of the file on the site", 150},
                      {u"The moment of the local file", 150},
                      {u"Result", 80},
                      {u"Directory", 200}});
  // The list and its button below start hidden together, since there is nothing to mark at first.
  updates.SetVisible(false);
  Get<Button>(u"ButtonUpdateEpfs").SetHint(u"Update marked");
  Get<Button>(u"ButtonUpdateEpfs").SetVisible(false);
  Get<Edit>(u"EditPfneCry").SetHint(u"If not selected, the program file itself is used");
  Get<Button>(u"BBCreateFileCrypt").SetHint(u"Create/recreate file for compression");
  Add<Image>(u"ImageQRCode").SetSize(200, 200);
  // The picture keeps its 200 by 200 size while hidden, so it can be shown later without being
  // laid out again.
  Get<Image>(u"ImageQRCode").SetVisible(false);
  // The two copy commands for the question and answer lists: N1 writes plain lines, N2 one row per
  // pair with a tab between property and value.
  Menu& lists = Add<Menu>(u"PMLists");
  lists.AddItem(u"N1", u"Copy as text");
  lists.AddItem(u"N2", u"Copy as a table");
  Add<StatusBar>(u"StatusBar").SetPanelCount(6);

  // The exchange and autorun timers run at 500 ms until their fields are applied.
  Add<Timer>(u"Timer", loop_).SetInterval(500);
  Add<Timer>(u"TimerStart", loop_).SetInterval(500);
  // No interval is given to this timer or the next one here, unlike the two before them.
  Add<Timer>(u"TimerIntervalRereadModules", loop_);
  Add<Timer>(u"TimerForTest", loop_);

  Menu& tray = Add<Menu>(u"PMServer");
  MenuItem& reread = tray.AddItem(u"PMServerReread", u"Reread");
  // The last argument hangs the item below "Reread" as a submenu entry; without it an item lands
  // at the top level. The parent itself gets no click handler.
  tray.AddItem(u"PMServerRereadChanges", u"Reread changes", &reread);
  tray.AddItem(u"PMServerRereadAll", u"Reread all data", &reread);
  tray.AddItem(u"PMServerFormServer", u"Show server window");
  tray.AddItem(u"PMServerFormClient", u"Show client window");
  tray.AddSeparator();
  MenuItem& statistics = tray.AddItem(u"PMServerStatistics", u"Statistics");
  tray.AddItem(u"PMServerStartTime", u"Getting started", &statistics);
  // This caption and the next two are placeholders: a right click on the tray icon replaces them
  // with current values before the menu opens. The last one then shows the number of bytes, not
  // megabytes.
  tray.AddItem(u"PMServerCurrentTime", u"Current time", &statistics);
  tray.AddItem(u"PMServerUniqueStrings", u"Unique strings", &statistics);
  tray.AddItem(u"PMServerMegabytes", u"Megabytes transferred", &statistics);
  tray.AddSeparator();
  tray.AddItem(u"PMServerOpenSite", u"Open the program website");
  tray.AddItem(u"PMServerOpenDir", u"");
  // The caption is replaced at each right click by one that ends with the version label's text.
  tray.AddItem(u"PMServerExit", u"Exit program Kovra");
  tray.AddItem(u"PMServerCancel", u"Cancellation");
  TrayIcon& icon = Add<TrayIcon>(u"TrayIconServer");
  // The icon is given a pointer to the menu, which the form owns, so the menu has to exist before
  // this line and as long as the icon.
  icon.SetPopupMenu(&tray);

  // Kept at the end: the attach methods look up controls, menu items and timers from the whole
  // layout, and the first values above must be in place before any change handler listens.
  AttachHandlers();
}

// Attaches the handlers in three groups: the close query, the settings fields and switches here,
// then the exchange controls, then the lists, links, tray and window events. Assigning a handler
// twice keeps the later one, so a control should belong to one group.
void TFormKovra::AttachHandlers() {
  // The flag is passed by reference, so the answer of FormCloseQuery reaches whoever asked.
  // EndSessionQuery calls the same method directly.
  OnCloseQuery = [this](bool& canClose) { FormCloseQuery(canClose); };
  // Each interval field is paired with the member that applies it, given as a member pointer. The
  // names must be those in kEdits.
  AttachIntervalField(u"EditTimerInterval", &TFormKovra::EditTimerIntervalChange);
  AttachIntervalField(u"EditTimerIntervalWait", &TFormKovra::EditTimerIntervalWaitChange);
  AttachIntervalField(u"EditTimerStartInterval", &TFormKovra::EditTimerStartIntervalChange);
  AttachIntervalField(u"EditTimerIntervalRereadModules", &TFormKovra::EditTimerIntervalRereadModulesChange);
  Get<Edit>(u"EditLoginDebugOnSite").OnChange = [this] { EditTimerIntervalChange(); };
  // Handled on leaving the field and not on each change, so a half-typed path is never taken for
  // the settings folder.
  Get<Edit>(u"Edit1CPathSetting").OnExit = [this] { Edit1CPathSettingExit(); };
  Get<Button>(u"ButtonExampleSettingCf").OnClick = [this] { ButtonExampleSettingCfClick(); };
  Get<ComboBox>(u"CBTypeBase").OnChange = [this] { CBTypeBaseChange(); };
  Get<CheckBox>(u"CBDebug2").OnClick = [this] { CBDebug2Click(); };
  Get<CheckBox>(u"CBKeepStatistic").OnClick = [this] { CBKeepStatisticClick(); };
  Get<CheckBox>(u"CBAdminOff").OnClick = [this] { CBAdminOffClick(); };
  AttachExchangeHandlers();
  AttachPeripheryHandlers();
}

}  // namespace kovra
