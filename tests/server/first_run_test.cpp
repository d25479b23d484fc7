// The first run of the program prepares its first connection: a key file when the program file
// is too short to be the key, a client settings file beside the settings file whose one base
// asks this server through the shared folder, and the login "Administrator" set to scramble in
// the settings store the run makes. A second run changes none of it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "client/form_client.h"
#include "datasource/data_base_client.h"
#include "runtime/password_digest.h"
#include "runtime/string_list.h"
#include "server/program_entry.h"
#include "server_fixture.h"
#include "users/settings_store.h"

using namespace kovra;
using namespace kovra::testing;

namespace {

constexpr int64_t kKeyBytes = 8388608;

// The bytes of a file below the folder, read in one go (a key file is 16 MiB).
std::string Bytes(const TempFolder& folder, const std::string& name) {
  std::ifstream in(folder.Native(name), std::ios::binary | std::ios::ate);
  if (!in) return std::string();
  std::string bytes(static_cast<size_t>(in.tellg()), '\0');
  in.seekg(0);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

class FirstRun : public ServerWindowTest {
 protected:
  // The program's first run: the shared folder "program/Exchange" and the first connection.
  TFormKovra& MakeFirstRun() {
    ServerWindowOptions options;
    options.firstRunSharedFolder = folder_.Path("program/Exchange");
    options.firstRunConnection = true;
    return Make(u"", options);
  }
  static unsigned Mode(const std::string& native) {
    struct stat info {};
    return stat(native.c_str(), &info) == 0 ? (info.st_mode & 0777) : 0;
  }
  // The files of the first run, with their bytes.
  std::map<std::string, std::string> Files() const {
    std::map<std::string, std::string> files;
    for (const char* name : {"program/Kovra.ini", "program/Kovra-Client.ini", "program/Data/Kovra.cry"}) {
      if (folder_.Exists(name)) files[name] = Bytes(folder_, name);
    }
    return files;
  }
  // The one base of the client settings file, as the client reads its line.
  void ReadClientBase(TDataBaseClient& base) const {
    StringList lines;
    SetStringListText(lines, Utf8ToAStr(folder_.Read("program/Kovra-Client.ini")));
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
      if (lines[i] != u"[Bases]") continue;
      const StringList parts = SplitAtChars(lines[i + 1], u",", true);
      if (parts.size() < 6) break;
      base.Login = parts[1];
      base.Password = parts[2];
      base.Scrambled = parts[3] == u"1" ? 1 : 0;
      base.KeyFilePath = parts[4];
      base.Name = parts[5];
      base.SetAddress(parts[0]);
    }
  }
};

TEST_F(FirstRun, AShortProgramFileGetsAKeyFileAClientFileAndAScrambledLogin) {
  folder_.Write("program/Kovra", "a program file far shorter than a key");
  TFormKovra& w = MakeFirstRun();
  const AStr key = folder_.Path("program/Data/Kovra.cry");
  EXPECT_EQ(EditOf(u"EditPfneCry").Text(), key);
  EXPECT_FALSE(w.Get<Button>(u"BBCreateFileCrypt").Visible());
  ASSERT_FALSE(w.Base()->KeyData.empty());
  w.ServeWithoutOperator();
  ASSERT_EQ(w.Base()->Open, 1);
  w.WriteSettings();

  // The files of the first run: size and mode.
  struct Expected {
    const char* file;
    int64_t size;  // -1: any
  } files[] = {{"program/Data/Kovra.cry", 2 * kKeyBytes}, {"program/Kovra-Client.ini", -1}, {"program/Kovra.ini", -1}};
  EXPECT_EQ(Mode(folder_.Native("program/Data")), 0700u);
  for (const Expected& e : files) {
    SCOPED_TRACE(e.file);
    ASSERT_TRUE(folder_.Exists(e.file));
    EXPECT_EQ(Mode(folder_.Native(e.file)), 0600u);
    if (e.size >= 0) {
      EXPECT_EQ(static_cast<int64_t>(Bytes(folder_, e.file).size()), e.size);
    }
  }
  EXPECT_NE(folder_.Read("program/Kovra.ini").find("\r\nEditPfneCry=" + AStrToUtf8(key) + "\r\n"), std::string::npos);
  const std::string exchange = folder_.Native("program/Exchange");
  EXPECT_EQ(folder_.Read("program/Kovra-Client.ini"),
            "\xEF\xBB\xBF" + AStrToUtf8(ClientSiteAddress) + "\r\n[Setting]\r\nNameSelectBase=Local\r\n[Bases]\r\n" +
                exchange + ",Administrator," + AStrToUtf8(PasswordDigest(u"admin")) + ",1," + AStrToUtf8(key) +
                ",Local\r\n");

  // The login the shared folder accepts, kept in the store; the log names it and the file.
  const ValueTreeRow* admin = FindRowByText(CurrentWebContext->TableLogins, u"Description", u"Administrator");
  ASSERT_NE(admin, nullptr);
  EXPECT_EQ(admin->GetSByName(u"Deflate"), u"1");
  EXPECT_EQ(FindRowByText(CurrentWebContext->TableLogins, u"Description", u"Analyst")->GetSByName(u"Deflate"), u"");
  EXPECT_NE(folder_.Read("program/Data/TableLogins.sft").find("\r\nAdministrator\r\n"), std::string::npos);
  EXPECT_TRUE(LoggedLine(
      "By default, when the client connects for the first time through the shared folder: Login: Administrator, "
      "Password: admin"));
  EXPECT_TRUE(LoggedLine("A client settings file for the first connection through the shared folder - " +
                         folder_.Native("program/Kovra-Client.ini")));
  EXPECT_TRUE(LoggedLine("Client settings file, opened by starting the program with it - " +
                         folder_.Native("program/Kovra-Client.ini")));

  // The client of that file logs in through the shared folder and gets the menu.
  TDataBaseClient client;
  ReadClientBase(client);
  EXPECT_EQ(client.ModeConnection, kRoadSharedFolder);
  client.Sleep = [&](int) { w.SharedFolderPass(); };
  TClientTab tab;
  tab.RequestNumber = client.NextRequestNumber();
  client.ClientQuery(tab);
  EXPECT_EQ(tab.Waiting, 0);
  AStr title;
  for (size_t i = 0; i + 1 < tab.AnswerLines.size(); i += 2) {
    if (tab.AnswerLines[i] == u"a") title = tab.AnswerLines[i + 1];
  }
  EXPECT_TRUE(title.starts_with(EditOf(u"EditNameConf").Text() + u" - ")) << AStrToUtf8(title);

  // A second run changes none of it.
  const std::map<std::string, std::string> before = Files();
  ASSERT_EQ(before.size(), 3u);
  LogClear();
  TFormKovra& second = MakeFirstRun();
  EXPECT_FALSE(second.FirstRun());
  second.ServeWithoutOperator();
  ASSERT_EQ(second.Base()->Open, 1);
  second.WriteSettings();
  EXPECT_TRUE(Files() == before);
  EXPECT_EQ(FindRowByText(CurrentWebContext->TableLogins, u"Description", u"Administrator")->GetSByName(u"Deflate"),
            u"1");
  EXPECT_FALSE(LoggedPart("By default, when the client connects for the first time"));
  EXPECT_FALSE(LoggedPart("A new file has been created"));
}

TEST_F(FirstRun, WhatIsThereAlreadyStays) {
  struct Case {
    const char* name;
    int64_t programBytes;
    bool keyThere;     // a whole key file "Data/Kovra.cry" from before
    bool clientThere;  // a client settings file from before
    bool keyNamed;     // the settings name "Data/Kovra.cry"
  } cases[] = {
      {"a program file long enough is the key", kKeyBytes, false, false, false},
      {"a whole key file of the settings folder is taken, not made again", 10, true, false, true},
      {"a client settings file of the user stays", 10, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    form_.reset();
    std::filesystem::remove_all(folder_.Native("program"));
    folder_.Write("program/Kovra", std::string(static_cast<size_t>(c.programBytes), 'p'));
    const std::string oldKey = std::string(static_cast<size_t>(kKeyBytes), 'k');
    if (c.keyThere) folder_.Write("program/Data/Kovra.cry", oldKey);
    if (c.clientThere) folder_.Write("program/Kovra-Client.ini", "[Bases]\r\nq=Menu,Guest,,0,,Mine\r\n");
    LogClear();
    MakeFirstRun();
    const AStr key = folder_.Path("program/Data/Kovra.cry");
    EXPECT_EQ(EditOf(u"EditPfneCry").Text(), c.keyNamed ? key : AStr());
    if (c.keyThere) {
      EXPECT_TRUE(Bytes(folder_, "program/Data/Kovra.cry") == oldKey);
    }
    EXPECT_EQ(LoggedPart("A new file has been created"), !c.keyThere && c.keyNamed);
    if (c.clientThere) {
      EXPECT_EQ(folder_.Read("program/Kovra-Client.ini"), "[Bases]\r\nq=Menu,Guest,,0,,Mine\r\n");
    } else {
      TDataBaseClient client;
      ReadClientBase(client);
      EXPECT_EQ(client.KeyFilePath, c.keyNamed ? key : Program());
    }
  }
}

TEST_F(FirstRun, AWindowMadeWithoutTheFirstConnectionMakesNoFilesButAStoreAsSafe) {
  folder_.Write("program/Kovra", "short");
  ServerWindowOptions options;
  options.firstRunSharedFolder = folder_.Path("program/Exchange");
  TFormKovra& w = Make(u"", options);
  w.ServeWithoutOperator();
  ASSERT_EQ(w.Base()->Open, 1);
  EXPECT_FALSE(folder_.Exists("program/Data/Kovra.cry"));
  EXPECT_FALSE(folder_.Exists("program/Kovra-Client.ini"));
  // Every new store lets Administrator in with scrambled questions only.
  EXPECT_EQ(FindRowByText(CurrentWebContext->TableLogins, u"Description", u"Administrator")->GetSByName(u"Deflate"),
            u"1");
  EXPECT_EQ(Mode(folder_.Native("program/Data")), 0700u);
}

}  // namespace
