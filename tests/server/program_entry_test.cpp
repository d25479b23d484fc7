// The program entry: the mode and settings file from the command line and the files beside the
// program, the first-launch question answered headless, and the real program started twice on
// one settings file: the second hands over to the first and ends; a signal stops the first
// cleanly with its settings written.
#include "server/program_entry.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "runtime/message_log.h"
#include "support/clearing_obstacles.h"
#include "support/dump_generator.h"
#include "support/running_program.h"
#include "support/temp_folder.h"

using namespace kovra;
using kovra::testing::BusyProgram;
using kovra::testing::kServingText;
using kovra::testing::Program;
using kovra::testing::TempFolder;

namespace {

TEST(ProgramEntry, TheSettingsPathNeverNamesTheProgramFile) {
  const std::pair<const char16_t*, const char16_t*> cases[] = {
      {u"/opt/kovra/kovra", u"/opt/kovra/kovra.ini"},
      {u"/opt/kovra/Kovra.exe", u"/opt/kovra/Kovra.ini"},
      {u"/opt/kovra/Kovra.EXE", u"/opt/kovra/Kovra.ini"},
      {u"/opt/kovra.d/kovra", u"/opt/kovra.d/kovra.ini"},
      {u"/opt/kovra/.kovra", u"/opt/kovra/.kovra.ini"},
  };
  for (const auto& [program, settings] : cases) EXPECT_EQ(DefaultServerSettingsPath(program), settings);
  EXPECT_EQ(ClientSettingsPath(u"/srv/Shop.ini"), u"/srv/Shop-Client.ini");
  EXPECT_EQ(ClientSettingsPath(u"/srv/a.ini.d/Shop.ini"), u"/srv/a.ini.d/Shop-Client.ini");
  EXPECT_EQ(WithoutIniExtension(u"/srv/Shop.ini"), u"/srv/Shop");
}

TEST(ProgramEntry, ASettingsPathOnTheCommandLineIsTakenFromTheFolderTheProgramStartsIn) {
  const struct {
    const char16_t* command;
    const char16_t* folder;
    const char16_t* path;
  } cases[] = {
      {u"build/release/kovra-Client.ini", u"/home/ann/kovra", u"/home/ann/kovra/build/release/kovra-Client.ini"},
      {u"./Shop.ini", u"/srv/shop", u"/srv/shop/Shop.ini"},
      {u"../Shop.ini", u"/srv/shop/bin", u"/srv/shop/bin/../Shop.ini"},
      {u"Shop.ini", u"/", u"/Shop.ini"},
      {u"/srv/Shop.ini", u"/home/ann", u"/srv/Shop.ini"},
      {u"update", u"/home/ann", u"update"},
      {u"", u"/home/ann", u""},
      {u"Shop.ini", u"", u"Shop.ini"},  // the folder could not be told
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SettingsPathFromCommand(c.command, c.folder), c.path) << AStrToUtf8(c.command);
  }
}

TEST(ProgramEntry, TheModeComesFromTheCommandLineOrTheFilesBesideTheProgram) {
  struct Case {
    const char16_t* command;
    std::set<AStr> files;
    ProgramMode mode;
    const char16_t* settings;
    const char16_t* handOver;
  };
  const AStr program = u"/opt/k/Kovra";
  const Case cases[] = {
      {u"update", {}, ProgramMode::Update, u"/opt/k/Kovra.ini", u"update"},
      {u"/srv/Shop.ini", {}, ProgramMode::Server, u"/srv/Shop.ini", u"/srv/Shop.ini"},
      {u"/srv/Shop-Client.ini", {}, ProgramMode::Client, u"/srv/Shop-Client.ini", u"/srv/Shop-Client.ini"},
      {u"/srv/Shop-client.ini", {}, ProgramMode::Server, u"/srv/Shop-client.ini", u"/srv/Shop-client.ini"},
      {u"", {u"/opt/k/Kovra.ini", u"/opt/k/Kovra-Client.ini"}, ProgramMode::Server, u"/opt/k/Kovra.ini", u""},
      {u"", {u"/opt/k/Kovra-Client.ini"}, ProgramMode::Client, u"/opt/k/Kovra-Client.ini", u"/opt/k/Kovra-Client.ini"},
      {u"", {}, ProgramMode::Undecided, u"/opt/k/Kovra.ini", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(AStrToUtf8(c.command));
    const EntryDecision d =
        DecideProgramMode(c.command, program, [&c](AStrView path) { return c.files.count(AStr(path)) != 0; });
    EXPECT_EQ(d.mode, c.mode);
    EXPECT_EQ(d.settingsPath, c.settings);
    EXPECT_EQ(d.handOver, c.handOver);
  }
}

TEST(ProgramEntry, WithoutADisplayTheFirstLaunchQuestionIsAnsweredServer) {
  LogClear();
  EXPECT_EQ(AskFirstLaunch(), ProgramMode::Server);
  ASSERT_EQ(LogCount(), 1);
  EXPECT_NE(LogLine(0).find(u"No display, the message is answered Yes - First launch, use as a server?"), AStr::npos);
  LogClear();
}

// ---- The real program ----

// Every entry below the folder, as paths relative to it.
std::set<std::string> EntriesBelow(const std::string& folder) {
  std::set<std::string> entries;
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    entries.insert(std::filesystem::relative(it->path(), folder).string());
  }
  return entries;
}

// What the command line and the start tell a user, through the real program started from a
// program folder of its own: an option it does not have gets one usage line and the exit code 2,
// with nothing made beside the program, in the folder it starts in or in the user's
// configuration; a settings file whose name begins with "-" is still a settings file; a key file
// too short to be one is named in the log at the start with its size and the least size.
TEST(ProgramEntry, TheCommandLineAndTheStartSayWhatIsSo) {
  TempFolder folder;
  ASSERT_TRUE(folder.ok());
  folder.MakeFolder("program");
  std::error_code error;
  std::filesystem::create_hard_link(KOVRA_PROGRAM, folder.Native("program/kovra"), error);
  if (error) std::filesystem::copy_file(KOVRA_PROGRAM, folder.Native("program/kovra"), error);
  ASSERT_FALSE(error) << error.message();
  folder.Write("work/short.cry", std::string(1048576, 'k'));
  folder.Write("work/-Shop.ini", "[Setting]\r\nEditPfneCry=" + folder.Native("work/short.cry") + "\r\n");
  const std::string usage = "Usage: kovra [update | SETTINGS.ini | SETTINGS-Client.ini]\n";
  const struct {
    std::vector<std::string> arguments;
    int exitCode;        // -1: the program runs until it is stopped
    std::string output;  // the whole output for a usage, else a line the log holds
  } cases[] = {
      {{"--version"}, 2, usage},
      {{"-h"}, 2, usage},
      {{"--help", "me"}, 2, usage},
      {{" -"}, 2, usage},
      {{"-Shop.ini"},
       -1,
       "Error! The key file is shorter than 8 MiB, compressed questions and files can not be read - " +
           folder.Native("work/short.cry") + " (1048576 bytes, at least 8388608 bytes)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    const std::set<std::string> before = EntriesBelow(folder.Native());
    Program program(c.arguments,
                    Program::Launch{folder.Native("program/kovra"), folder.Native("config"), false, folder.Native("work")});
    ASSERT_TRUE(program.started());
    if (c.exitCode >= 0) {
      EXPECT_EQ(program.Wait(), c.exitCode);
      EXPECT_EQ(program.output(), c.output);
      EXPECT_EQ(EntriesBelow(folder.Native()), before) << "nothing is made";
      continue;
    }
    EXPECT_TRUE(program.WaitFor(c.output)) << program.output();
    EXPECT_TRUE(program.WaitFor(kServingText)) << program.output();
    ASSERT_TRUE(program.Signal(SIGTERM));
    EXPECT_EQ(program.Wait(), 0) << program.output();
    EXPECT_TRUE(folder.Exists("work/-Shop.ini.lock"));
  }
}

TEST(ProgramEntry, TheSecondStartOnOneSettingsFileHandsOverToTheFirstAndEnds) {
  TempFolder folder;
  ASSERT_TRUE(folder.ok());
  const std::string settings = folder.Native("Shop.ini");
  // The protection key of the runs stays in the test's folder.
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const std::string savedConfig = config != nullptr ? config : "";
  setenv("XDG_CONFIG_HOME", folder.Native("config").c_str(), 1);

  Program first({settings});
  ASSERT_TRUE(first.started());
  ASSERT_TRUE(first.WaitFor(kServingText)) << first.output();
  EXPECT_NE(first.output().find("External Settings directory - " + folder.Native("Shop") + "/"), std::string::npos);

  Program second({"  " + settings + "  "});
  ASSERT_TRUE(second.started());
  EXPECT_EQ(second.Wait(), 0) << second.output();
  EXPECT_NE(second.output().find("The program already runs for this settings file, it is brought to the front - " + settings),
            std::string::npos)
      << second.output();
  EXPECT_EQ(second.output().find("External Settings directory"), std::string::npos) << "the second made no window";
  EXPECT_TRUE(first.WaitFor("Another start of the program for this settings file was handed over to this one"))
      << first.output();

  ASSERT_EQ(kill(first.pid(), SIGTERM), 0);
  EXPECT_EQ(first.Wait(), 0) << first.output();
  const std::string& log = first.output();
  const size_t stop = log.find("Stop requested");
  ASSERT_NE(stop, std::string::npos) << log;
  EXPECT_NE(log.find("Shutdown completed.", stop), std::string::npos) << log;
  struct stat info {};
  ASSERT_EQ(stat(settings.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_NE(folder.Read("Shop.ini").find("[Setting]\r\n"), std::string::npos);

  // With the first gone, a new start is the first again.
  Program third({settings});
  ASSERT_TRUE(third.WaitFor(kServingText)) << third.output();
  EXPECT_EQ(third.output().find("To clear messages"), std::string::npos) << "the settings file exists now";
  ASSERT_EQ(kill(third.pid(), SIGINT), 0);
  EXPECT_EQ(third.Wait(), 0) << third.output();
  if (config != nullptr) {
    setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
  } else {
    unsetenv("XDG_CONFIG_HOME");
  }
}

// The client of a settings file runs once: a second start for it (its folder holds the pages and
// downloads the first one writes and clears) hands over to the first and ends.
TEST(ProgramEntry, AClientSettingsFileStartsTheClientWindowAndASecondStartHandsOver) {
  TempFolder folder;
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const std::string savedConfig = config != nullptr ? config : "";
  setenv("XDG_CONFIG_HOME", folder.Native("config").c_str(), 1);
  const char* display = std::getenv("DISPLAY");
  const std::string savedDisplay = display != nullptr ? display : "";
  unsetenv("DISPLAY");

  Program client({folder.Native("Shop-Client.ini")});
  ASSERT_TRUE(client.WaitFor("The client window runs without a display, its settings file - " +
                             folder.Native("Shop-Client.ini")))
      << client.output();
  EXPECT_TRUE(folder.Exists("Shop-Client.ini.lock"));
  Program second({folder.Native("Shop-Client.ini")});
  EXPECT_EQ(second.Wait(), 0) << second.output();
  EXPECT_NE(second.output().find("The client already runs for this settings file, it is brought to the front - " +
                                 folder.Native("Shop-Client.ini")),
            std::string::npos)
      << second.output();
  EXPECT_EQ(second.output().find("The client window runs without a display"), std::string::npos)
      << "the second made no window";
  EXPECT_TRUE(client.WaitFor("Another start of the client for this settings file was handed over to this one"))
      << client.output();
  ASSERT_EQ(kill(client.pid(), SIGTERM), 0);
  EXPECT_EQ(client.Wait(), 0) << client.output();
  // The first start wrote its list of bases, and closing wrote the file again, owner-only.
  struct stat info {};
  ASSERT_EQ(stat(folder.Native("Shop-Client.ini").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_NE(folder.Read("Shop-Client.ini").find("[Bases]\r\n"), std::string::npos);
  EXPECT_TRUE(folder.Exists("Shop-Client/Temp"));

  if (display != nullptr) setenv("DISPLAY", savedDisplay.c_str(), 1);
  if (config != nullptr) {
    setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
  } else {
    unsetenv("XDG_CONFIG_HOME");
  }
}

// A headless client closed while a program it started from its Temp folder still runs ends as
// usual: the clearing on close wipes and removes everything else of Temp and Downloads, leaves the
// running program's file and names it once in the log; nothing is thrown out of the close.
TEST(ProgramEntry, AClientClosedBesideABusyTempFileEndsAndNamesTheFileThatStayed) {
  TempFolder folder;
  ASSERT_TRUE(folder.ok());
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const std::string savedConfig = config != nullptr ? config : "";
  setenv("XDG_CONFIG_HOME", folder.Native("config").c_str(), 1);
  folder.Write("Shop-Client.ini", "site\r\n[Setting]\r\nCBClearDataOnClose=1\r\n[Bases]\r\nq=Menu,Guest,,0,,Local\r\n");

  Program client({folder.Native("Shop-Client.ini")});
  ASSERT_TRUE(client.WaitFor("The client window runs without a display")) << client.output();
  folder.Write("Shop-Client/Temp/page.html", "<p>a page</p>");
  folder.Write("Shop-Client/Downloads/report.txt", "a report");
  const BusyProgram busy(folder.Native("Shop-Client/Temp/tool"));
  ASSERT_TRUE(busy.running());
  ASSERT_EQ(kill(client.pid(), SIGTERM), 0);
  EXPECT_EQ(client.Wait(), 0) << client.output();
  const std::string& log = client.output();
  EXPECT_EQ(log.find("terminate called"), std::string::npos) << log;
  const std::string stayed = "Not cleared - " + folder.Native("Shop-Client/Temp/tool") + " - Text file busy";
  const size_t named = log.find(stayed);
  EXPECT_NE(named, std::string::npos) << log;
  EXPECT_EQ(log.find(stayed, named + 1), std::string::npos) << "named once: " << log;
  EXPECT_TRUE(folder.Exists("Shop-Client/Temp/tool"));
  EXPECT_FALSE(folder.Exists("Shop-Client/Temp/page.html"));
  EXPECT_FALSE(folder.Exists("Shop-Client/Downloads/report.txt"));
  if (config != nullptr) {
    setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
  } else {
    unsetenv("XDG_CONFIG_HOME");
  }
}

// A stop asked for a second into the first load of a configuration of a few thousand files ends
// the program within two seconds, in order: the load ends at the object it is on, and the settings
// file is written whole.
TEST(ProgramEntry, AStopDuringTheFirstLoadEndsTheProgramSoon) {
  TempFolder folder;
  ASSERT_TRUE(folder.ok());
  const kovra::testing::DumpSummary dump = kovra::testing::WriteGeneratedDump(
      folder.Native("dump"), {.objects = 840, .attributes = 8, .formElements = 8, .moduleLines = 400, .seed = 11});
  ASSERT_GE(dump.xmlFiles + dump.modules, 2000);
  const std::string settings = "[Setting]\r\nEditPathCms=" + folder.Native("dump") + "\r\n";
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
    folder.Write("Shop.ini", settings);
    Program program({folder.Native("Shop.ini")}, Program::Launch{KOVRA_PROGRAM, folder.Native("config"), false, {}});
    ASSERT_TRUE(program.started());
    // The load starts right after the settings are handed over.
    ASSERT_TRUE(program.WaitFor("External Settings directory - ")) << program.output();
    usleep(1000 * 1000);
    ASSERT_FALSE(program.WaitFor("Configuration read:", 10))
        << "the load ended within a second: the dump is too small to show the stop";
    const auto asked = std::chrono::steady_clock::now();
    ASSERT_TRUE(program.Signal(signal));
    ASSERT_TRUE(program.WaitForEnd(2000)) << program.output();
    EXPECT_LE(std::chrono::steady_clock::now() - asked, std::chrono::seconds(2));
    EXPECT_TRUE(program.ExitedCleanly()) << program.output();
    const std::string& log = program.output();
    const size_t stopped = log.find("Configuration read stopped: ");
    ASSERT_NE(stopped, std::string::npos) << log;
    EXPECT_EQ(log.find("Configuration read:"), std::string::npos) << log;
    EXPECT_EQ(log.find("Module not read - "), std::string::npos) << "a cut load lists no module as unread";
    EXPECT_NE(log.find("Shutdown completed.", stopped), std::string::npos) << log;
    const std::string written = folder.Read("Shop.ini");
    EXPECT_NE(written.find("[Setting]\r\n"), std::string::npos) << written;
    EXPECT_NE(written.find("EditPathCms=" + folder.Native("dump") + "\r\n"), std::string::npos) << written;
  }
}

}  // namespace
