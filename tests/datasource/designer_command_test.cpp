// The designer's command lines: the infobase argument, the designer's path, the unloading
// command as text and as arguments, and a stand-in "1cv8.exe" that records what it was given.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "datasource/designer_command.h"
#include "runtime/paths.h"
#include "support/temp_folder.h"

using namespace kovra;
using kovra::testing::TempFolder;

namespace {

TEST(DesignerCommand, InfobaseArgumentAndProgramFolder) {
  const std::pair<const char16_t*, const char16_t*> cases[] = {
      {u"C:\\Bases\\Trade", u"/F\"C:\\Bases\\Trade\""},
      {u"/srv/bases/trade", u"/F\"/srv/bases/trade\""},
      {u"Srvr=\"srv\";Ref=\"base\";", u"/S\"srv\\base\""},
      {u"Srvr=\"srv:1541\";Ref=\"base\"", u"/S\"srv:1541\\base\""},  // the port's colon stays
      {u"srvr=\"srv\";Ref=\"base\"", u"/F\"srvr=\"srv\";Ref=\"base\"\""},
  };
  for (const auto& [path, argument] : cases) EXPECT_EQ(InfobaseArgument1C(path), argument) << AStrToUtf8(path);

  AStr program = ProgramFolder();
  program.pop_back();
  EXPECT_EQ(ExpandProgramDir(u"."), program);
  EXPECT_EQ(ExpandProgramDir(u"/dump"), u"/dump");
  EXPECT_EQ(ExpandProgramDir(u""), u"");
}

TEST(DesignerCommand, DesignerPathPrefersTheFullDesigner) {
  TempFolder bin;
  ASSERT_TRUE(bin.ok());
  EXPECT_EQ(Path1cv8Exe(bin.Path()), bin.Path("1cv8t.exe"));  // whether or not it exists
  bin.Write("1cv8t.exe", "");
  EXPECT_EQ(Path1cv8Exe(bin.Path()), bin.Path("1cv8t.exe"));
  bin.Write("1cv8.exe", "");
  EXPECT_EQ(Path1cv8Exe(bin.Path()), bin.Path("1cv8.exe"));
}

TEST(DesignerCommand, UnloadingCommandAsTextAndArguments) {
  struct Case {
    const char16_t* path;
    const char16_t* user;
    const char16_t* password;
    const char16_t* text;
    std::vector<AStr> arguments;
  };
  const Case cases[] = {
      {u"/bases/trade", u"", u"",
       u"config /DisableStartupMessages /F\"/bases/trade\" /DumpConfigToFiles \"/dump\" /OUT "
       u"\"/dump/DumpConfigToFiles.log\"",
       {u"config", u"/DisableStartupMessages", u"/F/bases/trade", u"/DumpConfigToFiles", u"/dump", u"/OUT",
        u"/dump/DumpConfigToFiles.log"}},
      {u"Srvr=\"srv\";Ref=\"base\"", u"Bob", u"s3cret",
       u"config /DisableStartupMessages /S\"srv\\base\" /NBob /Ps3cret /DumpConfigToFiles \"/dump\" /OUT "
       u"\"/dump/DumpConfigToFiles.log\"",
       {u"config", u"/DisableStartupMessages", u"/Ssrv\\base", u"/NBob", u"/Ps3cret", u"/DumpConfigToFiles", u"/dump",
        u"/OUT", u"/dump/DumpConfigToFiles.log"}},
  };
  for (const Case& c : cases) {
    const DesignerCommand command = DumpConfigCommand(c.path, c.user, c.password, u"/dump");
    EXPECT_EQ(command.text, c.text);
    EXPECT_EQ(command.arguments, c.arguments);
    // The arguments are what the text splits into.
    EXPECT_EQ(SplitCommandLine(command.text), command.arguments);
  }

  // A user and a password with blanks stay one argument each; folders with blanks too.
  const DesignerCommand spaced = DumpConfigCommand(u"/my bases/trade", u"Ivan Petrov", u"a b\"c", u"/my dump");
  EXPECT_EQ(spaced.arguments,
            (std::vector<AStr>{u"config", u"/DisableStartupMessages", u"/F/my bases/trade", u"/NIvan Petrov",
                               u"/Pa b\"c", u"/DumpConfigToFiles", u"/my dump", u"/OUT",
                               u"/my dump/DumpConfigToFiles.log"}));

  // "." is passed on unchanged while the report goes into the program's folder.
  const DesignerCommand here = DumpConfigCommand(u"/b", u"", u"", u".");
  EXPECT_EQ(here.arguments[4], u".");
  EXPECT_EQ(here.arguments[6], JoinPath(ExpandProgramDir(u"."), u"DumpConfigToFiles.log"));
}

TEST(DesignerCommand, SplittingACommandLine) {
  const std::pair<const char16_t*, std::vector<AStr>> cases[] = {
      {u"", {}},
      {u"  a   b ", {u"a", u"b"}},
      {u"/F\"C:\\My Bases\" x", {u"/FC:\\My Bases", u"x"}},
      {u"\"\" a", {u"", u"a"}},
      {u"\"unclosed quote", {u"unclosed quote"}},
  };
  for (const auto& [text, arguments] : cases) EXPECT_EQ(SplitCommandLine(text), arguments) << AStrToUtf8(text);
}

// Waits up to five seconds for the stand-in designer to write its arguments.
std::string WaitForFile(const TempFolder& folder, const std::string& name) {
  for (int i = 0; i < 500; ++i) {
    const std::string text = folder.Read(name);
    if (!text.empty() && text.back() == '\n' && text.find("END\n") != std::string::npos) return text;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return folder.Read(name);
}

TEST(DesignerCommand, AStandInDesignerGetsEveryArgumentAsItIs) {
  TempFolder folder;
  ASSERT_TRUE(folder.ok());
  const AStr bin = folder.Path("bin");
  const AStr dump = folder.Path("dumps/a/b/c");

  EXPECT_EQ(BuildDumpConfigCommand(bin, u"/bases/trade", u"", u"", dump), kDesignerNotFound);
  EXPECT_FALSE(folder.Exists("dumps"));  // nothing is made or started

  // A stand-in designer that records its arguments one per line.
  folder.Write("bin/1cv8.exe", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/args.txt\"\necho END >> "
                               "\"$(dirname \"$0\")/args.txt\"\n");
  ASSERT_EQ(chmod(folder.Native("bin/1cv8.exe").c_str(), 0755), 0);
  EXPECT_EQ(BuildDumpConfigCommand(bin, u"Srvr=\"srv\";Ref=\"base\";", u"Bob", u"my \"pass\" word", dump),
            kDesignerStarted);
  EXPECT_TRUE(folder.Exists("dumps/a/b/c"));  // made with its parents
  const std::string expected = "config\n/DisableStartupMessages\n/Ssrv\\base\n/NBob\n/Pmy \"pass\" word\n"
                               "/DumpConfigToFiles\n" + folder.Native("dumps/a/b/c") + "\n/OUT\n" +
                               folder.Native("dumps/a/b/c") + "/DumpConfigToFiles.log\nEND\n";
  EXPECT_EQ(WaitForFile(folder, "bin/args.txt"), expected);

  // A dump folder that cannot be made.
  folder.Write("blocker", "a file");
  EXPECT_EQ(BuildDumpConfigCommand(bin, u"/b", u"", u"", folder.Path("blocker/dump")), kDumpFolderNotMade);
  // A designer that cannot be started (not executable).
  ASSERT_EQ(chmod(folder.Native("bin/1cv8.exe").c_str(), 0644), 0);
  EXPECT_EQ(BuildDumpConfigCommand(bin, u"/b", u"", u"", dump), kDesignerNotStarted);
}

}  // namespace
