// The key file controls: the size check at 8388608 bytes, a folder, a device or a pipe named for
// what it is, in the label and in the log at the start of the exchange, a file chosen inside the
// settings directory kept relative to it, a cancelled dialog changing nothing, and a new key file
// named after the relay id only when that id is a plain file name.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "periphery_fixture.h"
#include "runtime/file_system.h"

using namespace kovra;
using namespace kovra::testing;

namespace {

class KeyFile : public PeripheryTest {
 protected:
  // A file of that many bytes (not all zero) in the settings directory.
  AStr KeyOf(const char* name, int64_t size) {
    const AStr path = form().Base()->SettingsFolder + Utf8ToAStr(name);
    {
      std::ofstream out(AStrToUtf8(path), std::ios::binary);
      out << "some key bytes";
    }
    EXPECT_EQ(truncate(AStrToUtf8(path).c_str(), size), 0);
    return path;
  }
  Label& About() { return form().Get<Label>(u"LabelAboutFileCry"); }
  Button& Create() { return form().Get<Button>(u"BBCreateFileCrypt"); }
};

TEST_F(KeyFile, TheSizeAndKindOfThePathDecideWhetherItIsAKeyAndTheLabelSaysWhy) {
  struct Case {
    const char* name;
    std::function<AStr()> make;  // the path typed in
    const char16_t* about;       // nullptr: the checksum line
  };
  Make();
  const AStr settings = form().Base()->SettingsFolder;
  const Case cases[] = {
      {"a file of 8 MiB", [&] { return KeyOf("exact.bin", 8388608); }, nullptr},
      {"a byte short", [&] { return KeyOf("short.bin", 8388607); }, u"File smaller than 8 Mb!"},
      {"missing", [] { return AStr(u"no-such.bin"); }, u"File not found!"},
      {"a folder",
       [&] {
         EnsureDirectory(settings + u"keys.cry");
         return AStr(u"keys.cry");
       },
       u"The path is a folder, not a file!"},
      {"a device", [] { return AStr(u"/dev/zero"); }, u"The path is a device, not a file!"},
      {"a named pipe",
       [&] {
         EXPECT_EQ(mkfifo(AStrToUtf8(settings + u"pipe.cry").c_str(), 0600), 0);
         return settings + u"pipe.cry";
       },
       u"The path is a named pipe (FIFO), not a file!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const AStr path = c.make();
    EditOf(u"EditPfneCry").SetText(path);
    form().SBSelFileCryClick(false);
    if (c.about == nullptr) {
      EXPECT_EQ(About().Caption(), u"CRC file== " + form().Base()->KeyChecksum);
      EXPECT_EQ(form().Base()->KeyFilePath, path);
    } else {
      EXPECT_EQ(About().Caption(), c.about);
    }
  }
  EditOf(u"EditPfneCry").SetText(u"");
  form().SBSelFileCryClick(false);
  EXPECT_EQ(About().Caption(), u"You can select any file larger than 8 MB");
  EXPECT_TRUE(Create().Visible());
}

// At the start of the exchange a key that cannot be one is named in the log, the program file too
// when no key file is set (a program file shorter than the key length).
TEST_F(KeyFile, AKeyThatCannotBeOneIsNamedInTheLogWithItsSizeAndTheLeastSize) {
  Make();
  const struct {
    const char* name;
    std::function<AStr()> make;  // the path typed in
    std::string logged;          // "" no line
  } cases[] = {
      {"a file of 8 MiB", [&] { return KeyOf("whole.bin", 8388608); }, ""},
      {"a byte short",
       [&] { return KeyOf("short.bin", 8388607); },
       "Error! The key file is shorter than 8 MiB, compressed questions and files can not be read - " +
           AStrToUtf8(form().Base()->SettingsFolder) + "short.bin (8388607 bytes, at least 8388608 bytes)"},
      {"a device", [] { return AStr(u"/dev/zero"); },
       "Error! The key file is a device, not a file, compressed questions and files can not be read - /dev/zero"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LogClear();
    EditOf(u"EditPfneCry").SetText(c.make());
    form().LogKeyFileFault();
    EXPECT_EQ(LoggedPart("Error! The key file"), !c.logged.empty());
    if (!c.logged.empty()) {
      EXPECT_TRUE(LoggedLine(c.logged)) << ::testing::PrintToString(Logged());
    }
  }

  // No key file set: the program file is the key; one shorter than the key length is named so.
  LogClear();
  EditOf(u"EditPfneCry").SetText(u"");
  form().LogKeyFileFault();
  const AStr self = form().Base()->KeyFilePath;
  const int64_t size = FileSizeOf(self);
  EXPECT_FALSE(LoggedPart("Error! The key file"));
  form().Base()->KeyLength = size + 1;
  form().LogKeyFileFault();
  EXPECT_TRUE(LoggedLine("Error! The key file is shorter than " + std::to_string(size + 1) +
                         " bytes, compressed questions and files can not be read - " + AStrToUtf8(self) + " (" +
                         std::to_string(size) + " bytes, at least " + std::to_string(size + 1) +
                         " bytes) - no key file is set, the program file is the key"))
      << ::testing::PrintToString(Logged());
  form().Base()->KeyLength = 8388608;
}

TEST_F(KeyFile, AFileChosenInsideTheSettingsDirectoryIsKeptRelative) {
  Make();
  const AStr path = KeyOf("inside.cry", 8388608);
  desktop_.fileAnswers = {path};
  form().Get<Button>(u"SBSelFileCry").Click();
  EXPECT_EQ(EditOf(u"EditPfneCry").Text(), u"inside.cry");
  EXPECT_TRUE(About().Caption().starts_with(u"CRC file== "));
  EXPECT_FALSE(Create().Visible());
  ASSERT_EQ(desktop_.fileAsks.size(), 1u);
  EXPECT_EQ(desktop_.fileAsks[0].folder, form().Base()->SettingsFolder);

  // A cancelled dialog keeps the key; its folder and extension lead the next dialog.
  form().Get<Button>(u"SBSelFileCry").Click();
  EXPECT_EQ(EditOf(u"EditPfneCry").Text(), u"inside.cry");
  EXPECT_EQ(desktop_.fileAsks[1].fileName, u"inside.cry");
  EXPECT_EQ(desktop_.fileAsks[1].filter, u"(*.cry)|*.cry|(*.*)|*.*");
}

TEST_F(KeyFile, ANewKeyFileIsNamedAfterAPlainRelayId) {
  struct Case {
    const char16_t* address;
    const char16_t* file;
  };
  const Case cases[] = {
      {nullptr, u"XXX-XXX-XXX-XXX.cry"},  // the first-run address
      {u"http://relay.example/other/index.php", u"Kovra.cry"},
      {u"http://relay.example/rdbs/../../etc/index.php", u"Kovra.cry"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(AStrToUtf8(c.file));
    TFormKovra& w = Make();
    if (c.address != nullptr) EditOf(u"EditPhpAddress").SetText(c.address);
    const AStr expected = w.Base()->SettingsFolder + c.file;
    DeleteFileIfExists(expected);
    Create().Click();
    EXPECT_EQ(FileSizeOf(expected), 16777216);
    EXPECT_EQ(EditOf(u"EditPfneCry").Text(), expected);
    EXPECT_FALSE(Create().Visible());
    EXPECT_TRUE(LoggedLine("A new file has been created, this file needs to be distributed to clients who have "
                           "compression mode enabled - " +
                           AStrToUtf8(expected)));
    EXPECT_EQ(w.Get<PageControl>(u"PageControl").ActivePage(), &w.Get<Page>(u"TabSheetMessages"));
  }
}

TEST_F(KeyFile, EmptyingThePathShowsTheCreateButtonAgain) {
  TFormKovra& w = Make();
  const AStr path = KeyOf("key.bin", 8388608);
  EditOf(u"EditPfneCry").SetText(path);
  EditOf(u"EditPfneCry").Exit();
  EXPECT_FALSE(Create().Visible());
  EditOf(u"EditPfneCry").SetText(u"");
  EditOf(u"EditPfneCry").Exit();
  EXPECT_TRUE(Create().Visible());
  EXPECT_NE(w.Base()->KeyFilePath, path);
}

}  // namespace
