// The server settings file: the text reader and writer, a file written by the window and read
// back by a new one, damaged files, the secrets kept protected and out of the log, the folders
// of the settings texts and the interval fields.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/protected_text.h"
#include "runtime/file_system.h"
#include "runtime/paths.h"
#include "runtime/text_files.h"
#include "server/server_settings_file.h"
#include "server_fixture.h"
#include "web/session_tab_store.h"

using namespace kovra;
using namespace kovra::testing;

namespace {

// Cuts a text into lines as a file would be. A line break at the very end adds no empty line,
// which the row counts below rely on.
StringList Split(const std::string& text) {
  StringList lines;
  SetStringListText(lines, Utf8ToAStr(text));
  return lines;
}

// ---- The text reader and writer ----

TEST(ServerSettingsText, KeysAreFoundOutsideTheSectionsRegardlessOfCase) {
  // The same key stands in "[Dirs]" and in "[Other]" on purpose. Lines below "[Dirs]" are
  // directory rows and lines below "[Cf]" are kept as they are, while a section of another name
  // holds setting lines again.
  const ServerSettingsFile file = ParseServerSettings(Split(
      "//localhost\n[Setting]\neditnameconf=Shop = main\nEditNameConf=second\n[Dirs]\nEditPathCms=/x\n"
      "/video=*.avi,*.mkv\n\n=nothing\n/a=b=c\n[Cf]\nCatalgModulesConfiguration=.\n\n[Other]\nEditPathCms=/cms\n"));
  // The line is cut at its first "=", so the value keeps the second one, and "editnameconf"
  // matches in spite of its small letters.
  EXPECT_EQ(file.Value(u"EditNameConf"), u"Shop = main");  // the first line of the key
  EXPECT_EQ(file.Value(u"EditPathCms"), u"/cms");          // not the "[Dirs]" line
  // A key that is not in the file gives an empty text, the same as a key with nothing after the
  // "=".
  EXPECT_EQ(file.Value(u"CBAutoStart"), u"");
  ASSERT_EQ(file.directories.size(), 5u);
  // Any line with a "=" becomes a row, even one that looks like a setting. A path without a slash
  // gets no name.
  EXPECT_EQ(file.directories[0], (SettingsDirectoryRow{u"EditPathCms", u"", u"/x"}));
  EXPECT_EQ(file.directories[1], (SettingsDirectoryRow{u"/video", u"video", u"*.avi,*.mkv"}));
  EXPECT_EQ(file.directories[2], SettingsDirectoryRow{});  // an empty line is an empty row
  EXPECT_EQ(file.directories[3], SettingsDirectoryRow{});  // "=" first
  // "/a=b=c" gives the path "/a" and the filter "b=c". The name is "/" because a path this short
  // is named by its first character, as "C:/" is in the next test.
  EXPECT_EQ(file.directories[4], (SettingsDirectoryRow{u"/a", u"/", u"b=c"}));
  EXPECT_EQ(file.analyserLines, (StringList{u"CatalgModulesConfiguration=.", u""}));
}

TEST(ServerSettingsText, WindowsPathsInDirectoriesReadWithSlashes) {
  const ServerSettingsFile file = ParseServerSettings(Split("[Dirs]\nC:\\Video=*.avi,*.mkv\nC:\\=\n"));
  ASSERT_EQ(file.directories.size(), 2u);
  // The backslashes are turned before the name is taken, so the last element "Video" is found as
  // in a path written with slashes.
  EXPECT_EQ(file.directories[0], (SettingsDirectoryRow{u"C:/Video", u"Video", u"*.avi,*.mkv"}));
  EXPECT_EQ(file.directories[1].name, u"C");  // a path of three characters names its first one
}

TEST(ServerSettingsText, WrittenLinesReadBackAndNoValueStartsALine) {
  const std::vector<std::pair<AStr, AStr>> pairs = {
      {u"EditNameConf", u"Shop\r\n[Cf]\nEditPathCms=/evil"}, {u"EditPfneCry", u""}, {u"EditPathPublicDir", u""},
      {u"EditPathCms", u""}, {u"CBTypeBase", u"Kovra"}};
  // Each CR and each LF becomes one blank, so the CR LF after "Shop" leaves two. Left in, the
  // breaks would start a "[Cf]" section and a second EditPathCms line. The empty EditPfneCry and
  // EditPathPublicDir get no line, while the empty EditPathCms does. The name "v" of the directory
  // is not written, since reading derives it from the path.
  const StringList lines = ComposeServerSettings(u"localhost", pairs, {{u"/v", u"v", u"*.avi"}}, {u"// x", u""});
  EXPECT_EQ(lines, (StringList{u"//localhost", u"[Setting]", u"EditNameConf=Shop  [Cf] EditPathCms=/evil",
                                u"EditPathCms=", u"CBTypeBase=Kovra", u"[Dirs]", u"/v=*.avi", u"[Cf]", u"// x", u""}));
  const ServerSettingsFile file = ParseServerSettings(lines);
  // The empty value comes from the key's own line; "/evil" stayed inside the value of
  // EditNameConf.
  EXPECT_EQ(file.Value(u"EditPathCms"), u"");
  EXPECT_EQ(file.analyserLines, (StringList{u"// x", u""}));
}

TEST(ServerSettingsText, DecimalIntegersAndCheckValues) {
  // A blank before the number is accepted and one after it is not. The last cases stand at the
  // ends of the 32-bit range: 2147483647 is read, 2147483648 is refused and not wrapped round.
  struct Case {
    const char16_t* text;
    bool integer;
    int32_t value;
  } cases[] = {{u"1000", true, 1000},    {u"-5", true, -5},         {u" 30", true, 30},
               {u"+7", true, 7},         {u"", false, 0},           {u"abc", false, 0},
               {u"12a", false, 0},       {u"1 ", false, 0},         {u"-", false, 0},
               {u"2147483647", true, 2147483647}, {u"2147483648", false, 0}, {u"-2147483648", true, INT32_MIN},
               {u"99999999999999999999", false, 0}};
  for (const Case& c : cases) {
    int32_t value = 0;
    EXPECT_EQ(ReadDecimalInteger(c.text, value), c.integer) << AStrToUtf8(c.text);
    // The number is compared only when the text was accepted; what the variable holds after a
    // refusal is left open.
    if (c.integer) {
      EXPECT_EQ(value, c.value) << AStrToUtf8(c.text);
    }
  }
  // Any integer other than 0 counts as checked, -1 included. A text that is no integer counts as
  // unchecked, so "yes" does not check a box.
  EXPECT_TRUE(ReadCheckValue(u"1"));
  EXPECT_TRUE(ReadCheckValue(u"-1"));
  EXPECT_FALSE(ReadCheckValue(u"0"));
  EXPECT_FALSE(ReadCheckValue(u"yes"));
  EXPECT_FALSE(ReadCheckValue(u""));
}

// ---- The window's file ----

using SettingsFile = ServerWindowTest;

TEST_F(SettingsFile, AFirstRunKeepsTheWindowsOwnValuesAndShowsTheDefaults) {
  folder_.Write("program/Configuration.xml", "<x/>");
  TFormKovra& w = Make();
  // The folder has no Kovra.ini, which is what makes this a first run.
  EXPECT_TRUE(w.FirstRun());
  EXPECT_TRUE(LoggedLine("To clear messages, right-click on the Message page"));
  EXPECT_EQ(EditOf(u"EditPathCms").Text(), u".");
  EXPECT_EQ(EditOf(u"Edit1CPath").Text(), u"C:\\1CBases\\DB1");
  EXPECT_EQ(EditOf(u"Edit1CLogin").Text(), u"Kovra");
  EXPECT_EQ(EditOf(u"EditTimerInterval").Text(), u"1000");
  EXPECT_EQ(EditOf(u"EditTimerIntervalWait").Text(), u"9000");
  EXPECT_EQ(EditOf(u"EditTimerIntervalRereadModules").Text(), u"7200");
  EXPECT_EQ(EditOf(u"EditLoginDebugOnSite").Text(), u"Administrator");
  EXPECT_EQ(EditOf(u"EditPhpAddress").Text(), u"http://localhost/rdbs/XXX-XXX-XXX-XXX/index.php");
  EXPECT_TRUE(EditOf(u"EditNameConf").Text().ends_with(u" - Kovra")) << AStrToUtf8(EditOf(u"EditNameConf").Text());
  // No interval handler ran: the timers keep their own intervals.
  EXPECT_EQ(w.Get<Timer>(u"Timer").Interval(), 500);
  EXPECT_EQ(w.Get<Timer>(u"TimerStart").Interval(), 500);
  // The field shows 9000 while 8000 is in force: on a first run the texts are put in the fields
  // without being applied.
  EXPECT_EQ(w.StandbyInterval, 8000);
  EXPECT_FALSE(w.Get<Timer>(u"TimerIntervalRereadModules").Enabled());
  // No shared folder: its edit and label are hidden.
  EXPECT_FALSE(EditOf(u"EditPathPublicDir").Visible());
  EXPECT_FALSE(w.Get<Label>(u"Label6").Visible());
  EXPECT_EQ(w.Base()->SettingsFolder, folder_.Path("program/Data/"));
  EXPECT_TRUE(folder_.Exists("program/Data"));
}

TEST_F(SettingsFile, WrittenAndReadBackGivesTheSameControls) {
  TFormKovra& first = Make();
  // Several values are picked to be hard to store: a "=" inside the text, quotes and semicolons,
  // Cyrillic letters, a backslash in front and two secrets. The reread interval of 0 must come
  // back as 0 and not as the least allowed 60.
  const std::vector<std::pair<AStr, AStr>> edits = {
      {u"EditNameConf", u"Shop = main"},    {u"EditPathCms", u"/srv/dump"},
      {u"Edit1CPathExe", u"/opt/1cv8"},     {u"Edit1CPath", u"Srvr=\"srv\";Ref=\"trade\""},
      {u"Edit1CLogin", u"Бухгалтер"},      {u"Edit1CPassword", u"1c-Secret;Pwd=x"},
      {u"Edit1CPathModules", u"\\Mods"},   {u"Edit1CPathSetting", folder_.Path("settings")},
      {u"EditPhpAddress", u"https://relay.example/rdbs/AAA-BBB/index.php"},
      {u"EditPhpPassword", u"relay-Key-123"}, {u"EditPfneCry", u"/srv/key.cry"},
      {u"EditPathPublicDir", u"/srv/shared"}, {u"EditTimerInterval", u"1500"},
      {u"EditTimerIntervalWait", u"12000"}, {u"EditTimerStartInterval", u"4000"},
      {u"EditTimerIntervalRereadModules", u"0"}, {u"EditLoginDebugOnSite", u"Bob"}};
  for (const auto& [name, text] : edits) EditOf(name).SetText(text);
  for (const char16_t* name : {u"CBAutoStart", u"CBDebug", u"CBKeepStatistic", u"CBOnlyLocal", u"CBAutDumpConfig"}) {
    CheckOf(name).SetChecked(true);
  }
  first.Get<ComboBox>(u"CBTypeBase").SetItemIndex(1);
  // The blank line and the note line have to come back too, so the memo is compared as a whole
  // list later.
  first.Get<Memo>(u"MemoCf").SetLines({u"CatalgModulesConfiguration=/srv/dump", u"", u"// note"});
  ValueTable* dirs = first.Base()->Directories;
  // The table is emptied first, so the file and the second window hold just the two rows added
  // here.
  dirs->DeleteAllRows();
  for (const char16_t* path : {u"/srv/video", u"/srv/books"}) {
    ValueTreeRow* row = AppendTableRow(dirs);
    row->SetSByName(u"Path", path);
    row->SetSByName(u"Name", PathElementFromEnd(path, 0));
    // The path is turned into a string before the comparison; two plain character pointers would
    // be compared by address and not by text. One directory gets a filter and the other none, to
    // test both forms of the line.
    row->SetSByName(u"FilterByExtentions", path == AStr(u"/srv/video") ? u"*.avi,*.mkv" : u"");
  }
  first.WriteSettings();

  // The file: whole, owner-only, UTF-8 with its mark and CR LF, the secrets protected.
  struct stat info {};
  ASSERT_EQ(stat(folder_.Native("program/Kovra.ini").c_str(), &info), 0);
  // The mask cuts off the file type bits that stat returns in the same field, leaving the
  // permissions: read and write for the owner, nothing for others.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  const std::string bytes = folder_.Read("program/Kovra.ini");
  // Sixteen bytes are the 3 of the UTF-8 mark, the 11 of "//localhost" and the 2 of the line end.
  EXPECT_EQ(bytes.substr(0, 16), "\xEF\xBB\xBF//localhost\r\n");
  EXPECT_EQ(bytes.find("1c-Secret"), std::string::npos);
  EXPECT_EQ(bytes.find("relay-Key-123"), std::string::npos);
  // The prefix "enc1:" marks a protected value; a value without it is read as plain text, as a
  // later test shows.
  EXPECT_NE(bytes.find("EditPhpPassword=enc1:"), std::string::npos);
  // A directory without a filter still gets its "=", and the names are not in the file.
  EXPECT_NE(bytes.find("\r\n[Dirs]\r\n/srv/video=*.avi,*.mkv\r\n/srv/books=\r\n[Cf]\r\n"), std::string::npos);
  EXPECT_NE(bytes.find("CBAutoUpdateModules=0\r\nCBKeepStatistic=1\r\n"), std::string::npos);
  EXPECT_NE(bytes.find("\r\nCBTypeBase=Com1C83\r\n"), std::string::npos);

  // The log is cleared so that the search for the secrets at the end covers what the second window
  // writes while it loads the file.
  LogClear();
  // Making the second window destroys the first, so the reference "first" must not be used from
  // here on.
  TFormKovra& second = Make();
  EXPECT_FALSE(second.FirstRun());
  for (const auto& [name, text] : edits) EXPECT_EQ(EditOf(name).Text(), text) << AStrToUtf8(name);
  for (const char16_t* name : {u"CBAutoStart", u"CBDebug", u"CBKeepStatistic", u"CBOnlyLocal", u"CBAutDumpConfig"}) {
    EXPECT_TRUE(CheckOf(name).Checked()) << AStrToUtf8(name);
  }
  // The boxes left unchecked are tested as well, which would show a value loaded into the wrong
  // box.
  for (const char16_t* name : {u"CBInTray", u"CBDebug2", u"CBAutoUpdateModules", u"CBDebugOnSite", u"CBConnectPhp",
                               u"CBAdminOff"}) {
    EXPECT_FALSE(CheckOf(name).Checked()) << AStrToUtf8(name);
  }
  EXPECT_EQ(second.Get<ComboBox>(u"CBTypeBase").Text(), u"Com1C83");
  EXPECT_EQ(second.Base()->BaseKind, 1);
  EXPECT_EQ(second.Get<Memo>(u"MemoCf").Lines(), (StringList{u"CatalgModulesConfiguration=/srv/dump", u"", u"// note"}));
  ASSERT_EQ(second.Base()->Directories->RowCount(), 2);
  // The name was not in the file; it is taken again from the last element of "/srv/video".
  EXPECT_EQ((*second.Base()->Directories->rows)[0]->GetSByName(u"Name"), u"video");
  EXPECT_EQ((*second.Base()->Directories->rows)[0]->GetSByName(u"FilterByExtentions"), u"*.avi,*.mkv");
  EXPECT_EQ(second.Get<ListView>(u"ListViewDirs").RowCount(), 2);
  // The values were applied: intervals, statistics flag, settings folder.
  EXPECT_EQ(second.Get<Timer>(u"Timer").Interval(), 1500);
  EXPECT_EQ(second.Get<Timer>(u"TimerStart").Interval(), 4000);
  EXPECT_EQ(second.StandbyInterval, 12000);
  // The interval of 0 read from the file keeps the timer off.
  EXPECT_FALSE(second.Get<Timer>(u"TimerIntervalRereadModules").Enabled());
  EXPECT_EQ(second.Base()->PhpExchange->StatisticsFlag, 1);
  EXPECT_EQ(second.Base()->SettingsFolder, folder_.Path("settings/"));
  // The autorun waits for its countdown: "Launch an exchange" checked, the exchange not running.
  EXPECT_TRUE(CheckOf(u"CBConnect").Checked());
  EXPECT_TRUE(second.Get<Timer>(u"TimerStart").Enabled());
  EXPECT_EQ(second.AutorunCounter, 0);
  EXPECT_EQ(second.Base()->Open, 0);
  for (const std::string& line : Logged()) {
    EXPECT_EQ(line.find("1c-Secret"), std::string::npos) << line;
    EXPECT_EQ(line.find("relay-Key-123"), std::string::npos) << line;
  }
}

TEST_F(SettingsFile, MissingKeysNonNumbersAndABracketLineInsideCfLoadWithDefaults) {
  // Each line breaks a different rule: a number below its bound, a word and an empty text for a
  // number, a negative interval, a check value that is no number, an unknown base type and a
  // protected text that can not be opened. None of them may stop the others from loading.
  folder_.Write("program/Kovra.ini",
                "//localhost\r\n[Setting]\r\nEditTimerInterval=100\r\nEditTimerIntervalWait=abc\r\n"
                "EditTimerStartInterval=\r\nEditTimerIntervalRereadModules=-5\r\nCBDebug=yes\r\nCBInTray=2\r\n"
                "CBTypeBase=nothing\r\nFormBounds=a,b\r\nEditPhpPassword=enc1:broken\r\n"
                "[Cf]\r\nCatalgModulesConfiguration=/cfg\r\n[not a section\r\nEditNameConf=from the memo\r\n");
  TFormKovra& w = Make();
  EXPECT_FALSE(w.FirstRun());
  // A number that is too small is raised to the least allowed, 100 to 300, whereas the text "abc"
  // two lines below gives the default 8000.
  EXPECT_EQ(EditOf(u"EditTimerInterval").Text(), u"300");
  EXPECT_EQ(w.Get<Timer>(u"Timer").Interval(), 300);
  EXPECT_EQ(EditOf(u"EditTimerIntervalWait").Text(), u"8000");
  EXPECT_EQ(w.StandbyInterval, 8000);
  EXPECT_EQ(EditOf(u"EditTimerStartInterval").Text(), u"3000");
  EXPECT_EQ(w.Get<Timer>(u"TimerStart").Interval(), 3000);
  EXPECT_EQ(EditOf(u"EditTimerIntervalRereadModules").Text(), u"60");
  // The field holds seconds and the timer milliseconds, so 60 becomes 60000.
  EXPECT_EQ(w.Get<Timer>(u"TimerIntervalRereadModules").Interval(), 60000);
  EXPECT_TRUE(w.Get<Timer>(u"TimerIntervalRereadModules").Enabled());
  EXPECT_FALSE(CheckOf(u"CBDebug").Checked());
  // The box is checked by 2 just as by 1, since only 0 and texts that are no integers leave it
  // unchecked.
  EXPECT_TRUE(CheckOf(u"CBInTray").Checked());
  // A base type that is not in the list selects the first item.
  EXPECT_EQ(w.Get<ComboBox>(u"CBTypeBase").ItemIndex(), 0);
  EXPECT_EQ(EditOf(u"EditPhpPassword").Text(), u"");
  EXPECT_TRUE(LoggedPart("Error! The saved value of EditPhpPassword cannot be opened, it is left empty"));
  // The "[" line ends the memo; the lines after it are setting lines again.
  EXPECT_EQ(w.Get<Memo>(u"MemoCf").Lines(), StringList{u"CatalgModulesConfiguration=/cfg"});
  EXPECT_EQ(EditOf(u"EditNameConf").Text(), u"from the memo");
  // Missing keys: empty edits and the defaults that follow.
  EXPECT_EQ(EditOf(u"EditLoginDebugOnSite").Text(), u"");
  EXPECT_EQ(EditOf(u"Edit1CPath").Text(), u"C:\\1CBases\\DB1");
  // The file has no "[Dirs]" section, so there are no rows.
  EXPECT_EQ(w.Base()->Directories->RowCount(), 0);
}

TEST_F(SettingsFile, AFileInTheSystemsCodePageIsReadAndAMissingIntervalKeyGivesItsDefault) {
  folder_.Write("program/Kovra.ini", "[Setting]\r\nEditNameConf=\xCC\xE0\xE3\xE0\xE7\xE8\xED\r\n");  // "Магазин" in 1251
  Make();
  EXPECT_EQ(EditOf(u"EditNameConf").Text(), u"Магазин");
  // This is the default for a file without the key, 2000; a first run without any file shows 1000
  // instead. The reread interval below differs in the same way, 3600 against 7200.
  EXPECT_EQ(EditOf(u"EditTimerInterval").Text(), u"2000");
  EXPECT_EQ(form().Get<Timer>(u"Timer").Interval(), 2000);
  EXPECT_EQ(EditOf(u"EditTimerIntervalRereadModules").Text(), u"3600");
}

TEST_F(SettingsFile, AValueOfAnotherSettingDoesNotOpen) {
  AStr stored;
  AStr error;
  // The name of the setting is part of the protection, so the text made here opens for
  // Edit1CPassword and for no other key.
  ASSERT_TRUE(ProtectText(u"secret", u"Edit1CPassword", stored, error)) << AStrToUtf8(error);
  // The same protected text is put under both keys; the one difference between the two results is
  // the name it is opened with.
  folder_.Write("program/Kovra.ini", "[Setting]\r\nEditPhpPassword=" + AStrToUtf8(stored) +
                                         "\r\nEdit1CPassword=" + AStrToUtf8(stored) + "\r\n");
  Make();
  EXPECT_EQ(EditOf(u"Edit1CPassword").Text(), u"secret");
  EXPECT_EQ(EditOf(u"EditPhpPassword").Text(), u"");
}

TEST_F(SettingsFile, PlainSecretsOfAnOlderFileAreTakenAndStoredProtected) {
  // The value has no "enc1:" in front and is therefore taken as it stands; the next write replaces
  // it by a protected one.
  folder_.Write("program/Kovra.ini", "[Setting]\r\nEditPhpPassword=plain-key\r\n");
  TFormKovra& w = Make();
  EXPECT_EQ(EditOf(u"EditPhpPassword").Text(), u"plain-key");
  w.WriteSettings();
  EXPECT_EQ(folder_.Read("program/Kovra.ini").find("plain-key"), std::string::npos);
}

TEST_F(SettingsFile, AFileThatCannotBeWrittenIsReportedAndTheWindowGoesOn) {
  TFormKovra& w = Make();
  // Made after the window, so that loading is not affected. A folder at this path makes the
  // writing fail whatever rights the user of the test has.
  folder_.MakeFolder("program/Kovra.ini");  // a folder where the file should be
  w.WriteSettings();
  const std::string path = AStrToUtf8(DefaultSettings());
  EXPECT_TRUE(LoggedLine("Error when writing a file - " + path));
  // Besides the log line there is a message box. Without a display it is answered by itself, so
  // the test does not hang on it.
  EXPECT_TRUE(LoggedLine("No display, the message is answered OK - " + path));
}

// ---- Folders of the settings texts ----

TEST_F(SettingsFile, SettingsDirectoryRules) {
  TFormKovra& w = Make();
  const std::string program = folder_.Native("program");
  // The kind matters only for an empty text: 1 gives Data and 0 gives Epfs-8-3 below the program
  // folder. A text that starts with a backslash is placed below the program folder, a full path is
  // used as it is, and the result ends in one slash whether or not the text had one.
  const struct {
    AStr text;
    int kind;
    std::string expected;
  } cases[] = {
      {u"", 1, program + "/Data/"},
      {u"", 0, program + "/Epfs-8-3/"},
      {u"\\Conf", 1, program + "/Conf/"},
      {u"\\Conf\\", 0, program + "/Conf/"},
      {folder_.Path("abs"), 1, folder_.Native("abs") + "/"},
      {folder_.Path("abs") + u"/", 0, folder_.Native("abs") + "/"},
  };
  for (const auto& c : cases) {
    const AStr result = w.SettingsDirectory(c.text, c.kind);
    EXPECT_EQ(AStrToUtf8(result), c.expected) << AStrToUtf8(c.text);
    // Nothing else in the test makes the folders "Conf" and "abs", so their presence shows that
    // the call makes a missing folder.
    EXPECT_TRUE(DirectoryExists(result)) << AStrToUtf8(result);
  }
}

TEST_F(SettingsFile, ASettingsFileFromTheCommandLineKeepsItsSettingsInAFolderOfItsName) {
  const AStr settings = folder_.Path("srv/Shop.ini");
  folder_.MakeFolder("srv");
  TFormKovra& w = Make(settings);
  EXPECT_EQ(w.SettingsFromCommandLine, 1);
  EXPECT_EQ(w.SettingsPath, settings);
  EXPECT_EQ(w.Caption(), u"Kovra (" + settings + u")");
  // The folder is the settings file's path without its ending: srv/Shop.ini gives srv/Shop/.
  EXPECT_EQ(w.Base()->SettingsFolder, folder_.Path("srv/Shop/"));
  EXPECT_TRUE(folder_.Exists("srv/Shop"));
  // The file from the command line moves the folder of kind 1 alone; kind 0 with an empty text
  // still lies below the program folder.
  EXPECT_EQ(w.SettingsDirectory(u"", 0), folder_.Path("program/Epfs-8-3/"));
  EXPECT_EQ(w.Get<Label>(u"Label1CPathSetting").Caption(), u"- if empty, it is used " + folder_.Path("srv/Shop/"));
}

// ---- Interval fields ----

TEST_F(SettingsFile, IntervalFieldsKeepTheTypingAndApplyTheirBoundsWhenLeft) {
  TFormKovra& w = Make();
  // Gives the interval in force for a field, which can differ from the text the field shows. A
  // reread timer that is off is given as 0, so the case "0" can stand in the same table. The
  // result for the reread field is in milliseconds and its text in seconds.
  const auto applied = [&w](AStrView field) -> int64_t {
    if (field == u"EditTimerInterval") return w.Get<Timer>(u"Timer").Interval();
    if (field == u"EditTimerIntervalWait") return w.StandbyInterval;
    if (field == u"EditTimerStartInterval") return w.Get<Timer>(u"TimerStart").Interval();
    const Timer& reread = w.Get<Timer>(u"TimerIntervalRereadModules");
    return reread.Enabled() ? reread.Interval() : 0;
  };
  // For each field the cases set apart a number out of bounds, which goes to the nearest bound,
  // and a text that is no number, which gives the default: 10 for the waiting interval becomes
  // 6000, "abc" becomes 8000. For rereading, 0 means off and is kept, while 30 and -5 become 60.
  struct Case {
    const char16_t* field;
    const char16_t* text;
    const char16_t* shown;  // once the field is left
    int64_t applied;
    const char* logged;     // the line that says what was corrected; empty: none
  } cases[] = {
      {u"EditTimerInterval", u"100", u"300", 300,
       "The exchange interval with the site, ms: \"100\" is less than the least allowed 300, 300 is used"},
      {u"EditTimerInterval", u"x", u"2000", 2000,
       "The exchange interval with the site, ms: \"x\" is not a number, 2000 is used"},
      {u"EditTimerInterval", u"750", u"750", 750, ""},
      {u"EditTimerInterval", u"99999999999", u"2147483647", 2147483647, "is more than the largest allowed 2147483647"},
      {u"EditTimerIntervalWait", u"7000", u"7000", 7000, ""},
      {u"EditTimerIntervalWait", u"10", u"6000", 6000, "is less than the least allowed 6000, 6000 is used"},
      {u"EditTimerIntervalWait", u"abc", u"8000", 8000, "\"abc\" is not a number, 8000 is used"},
      {u"EditTimerStartInterval", u"5", u"1000", 1000, "is less than the least allowed 1000"},
      {u"EditTimerStartInterval", u"", u"3000", 3000, "\"\" is not a number, 3000 is used"},
      {u"EditTimerIntervalRereadModules", u"30", u"60", 60000, "is less than the least allowed 60"},
      {u"EditTimerIntervalRereadModules", u"-5", u"60", 60000, "\"-5\" is less than the least allowed 60"},
      {u"EditTimerIntervalRereadModules", u"-99999999999", u"60", 60000, "is less than the least allowed 60"},
      {u"EditTimerIntervalRereadModules", u"", u"3600", 3600000, "is not a number, 3600 is used"},
      {u"EditTimerIntervalRereadModules", u"0", u"0", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(AStrToUtf8(AStr(c.field) + u"=" + c.text));
    // Taken before the typing, because the rounds share one window and the value in force is the
    // one the previous round left.
    const int64_t before = applied(c.field);
    LogClear();
    // Typed: kept as it is and not applied yet.
    EditOf(c.field).SetText(c.text);
    EXPECT_EQ(EditOf(c.field).Text(), c.text);
    EXPECT_EQ(applied(c.field), before);
    // Left: the nearest allowed number, applied; the Messages page says what was corrected.
    EditOf(c.field).Exit();
    EXPECT_EQ(EditOf(c.field).Text(), c.shown);
    EXPECT_EQ(applied(c.field), c.applied);
    const std::vector<AStr>& page = w.Get<Memo>(u"MemoInform").Lines();
    if (*c.logged == '\0') {
      // Other lines may be on the page; what must be absent is a correction, which is told by the
      // words "is used".
      EXPECT_TRUE(page.empty() || AStrToUtf8(page.front()).find("is used") == std::string::npos);
    } else {
      ASSERT_FALSE(page.empty());
      EXPECT_NE(AStrToUtf8(page.front()).find(c.logged), std::string::npos) << AStrToUtf8(page.front());
    }
    // Cleared between the two exits, so that a line from the second one would be seen.
    w.Get<Memo>(u"MemoInform").Clear();
    // Leaving it again without typing checks nothing.
    EditOf(c.field).Exit();
    EXPECT_TRUE(w.Get<Memo>(u"MemoInform").Lines().empty());
  }
  // The user name for debugging on the site applies the exchange interval again.
  EditOf(u"EditTimerInterval").SetText(u"450");
  EditOf(u"EditTimerInterval").Exit();
  // An interval of 1 can not come from the field, so reading 450 below shows that changing the
  // user name applied the field again.
  w.Get<Timer>(u"Timer").SetInterval(1);
  EditOf(u"EditLoginDebugOnSite").SetText(u"Olga");
  EXPECT_EQ(w.Get<Timer>(u"Timer").Interval(), 450);
}

TEST_F(SettingsFile, AnIntervalStillBeingTypedIsCheckedBeforeItIsWrittenOrUsed) {
  TFormKovra& w = Make();
  // Both fields are typed in but not left, so 50 and 20 stand there unchecked although they are
  // below the bounds of 6000 and 300.
  EditOf(u"EditTimerIntervalWait").SetText(u"50");
  EditOf(u"EditTimerInterval").SetText(u"20");
  // Standby is left with the interval bounded as its check bounds it; the field stays as typed.
  Timer& timer = w.Get<Timer>(u"Timer");
  // The timer is given the waiting interval by hand, as if the exchange were in standby. Leaving
  // it must then set 300, the bounded form of the 20 in the field.
  timer.SetInterval(w.StandbyInterval);
  w.LeaveStandby();
  EXPECT_EQ(timer.Interval(), 300);
  EXPECT_EQ(EditOf(u"EditTimerInterval").Text(), u"20");
  // Written: checked first, so the file keeps what is in force.
  w.WriteSettings();
  const std::string written = folder_.Read("program/Kovra.ini");
  EXPECT_NE(written.find("\r\nEditTimerIntervalWait=6000\r\n"), std::string::npos) << written;
  EXPECT_NE(written.find("\r\nEditTimerInterval=300\r\n"), std::string::npos) << written;
  // Writing has the effect of leaving the fields: the waiting interval in force follows the
  // corrected text, and the exchange field now shows 300 where LeaveStandby had left 20.
  EXPECT_EQ(w.StandbyInterval, 6000);
  EXPECT_EQ(EditOf(u"EditTimerInterval").Text(), u"300");
  EXPECT_TRUE(LoggedPart("Waiting interval (in the absence of active connections), ms: \"50\" is less than"));
}

}  // namespace

// This test stands after the unnamed namespace; the alias SettingsFile declared inside it can
// still be used here, as its names are visible to the rest of the same source file.
TEST_F(SettingsFile, RelaySiteSettingsAreReadAndWrittenOnlyWhenTheyDifferFromTheShippedOnes) {
  // The shipped values write no keys.
  Make().WriteSettings();
  std::string bytes = folder_.Read("program/Kovra.ini");
  EXPECT_EQ(bytes.find("RelayHosts"), std::string::npos);
  EXPECT_EQ(bytes.find("RelayReadyText"), std::string::npos);

  // A relay site of the operator's own: its hosts (blanks and empty items dropped) and its text.
  folder_.Write("program/Kovra.ini",
                "//localhost\r\n[Setting]\r\nRelayHosts= relay.example ,,127.0.0.1\r\nRelayReadyText=site ready\r\n");
  // A new window is needed to take up the file just written, since settings are loaded while a
  // window is made.
  TFormKovra& w = Make();
  EXPECT_EQ(w.RelaySite.acceptedHosts, (std::vector<AStr>{u"relay.example", u"127.0.0.1"}));
  EXPECT_EQ(w.RelaySite.readinessText, u"site ready");
  w.WriteSettings();
  bytes = folder_.Read("program/Kovra.ini");
  // The hosts are written from the cleaned list, so the blanks and the double comma of the file
  // read above do not come back.
  EXPECT_NE(bytes.find("\r\nRelayHosts=relay.example,127.0.0.1\r\n"), std::string::npos);
  EXPECT_NE(bytes.find("\r\nRelayReadyText=site ready\r\n"), std::string::npos);
}
