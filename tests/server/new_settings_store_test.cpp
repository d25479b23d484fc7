// A settings store made after the first run, in a folder the server settings file names, is made
// as the first run's: its folder its owner's only, and its Administrator, whose password is the
// built-in one, a login of the client program: a browser's plain question through the relay is
// refused, the client program's scrambled session is answered.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "datasource/data_base_server.h"
#include "exchange_fixture.h"
#include "users/logins_rights.h"

using namespace kovra;
using namespace kovra::testing;

namespace {

unsigned ModeOf(const std::string& native) {
  struct stat info {};
  return stat(native.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

using NewSettingsStore = ExchangeTest;

TEST_F(NewSettingsStore, ASettingsFileNamingANewFolderMakesAPrivateStoreWithAClientOnlyAdministrator) {
  // kovra.ini of a server that ran before, now naming a settings folder that does not exist yet.
  const std::string store = folder_.Native("stores/shop");
  folder_.Write("program/Kovra.ini",
                "[Setting]\r\n"
                "Edit1CPathSetting=" + store + "\r\n"
                "EditPhpAddress=" + relay_.RelayAddress() + "\r\n"
                "EditPhpPassword=" + kRelayKey + "\r\n"
                "EditPfneCry=" + AStrToUtf8(KeyFiles::Get().Full()) + "\r\n"
                "CBConnectPhp=1\r\n");
  TFormKovra& w = Make();
  w.Base()->PhpExchange->Timeouts.connectMs = 2000;
  ASSERT_FALSE(w.FirstRun());
  Start();
  ASSERT_TRUE(Running());
  EXPECT_EQ(w.Base()->SettingsFolder, Utf8ToAStr(store) + u"/");

  // Nobody but the owner reaches the folder, and so the digests in it.
  EXPECT_EQ(ModeOf(store), 0700u);
  ASSERT_TRUE(folder_.Exists("stores/shop/TableLogins.sft"));
  EXPECT_TRUE(LoggedLine("By default, when the client connects for the first time through the shared folder: "
                         "Login: Administrator, Password: " + AStrToUtf8(DefaultAdministratorPassword)));

  // A browser with the built-in password is refused; the relay itself works for other logins.
  relay_.PutQuestion("7300001", PlainQuestion("Administrator", AStrToUtf8(DefaultAdministratorPassword)));
  relay_.PutQuestion("7300002", PlainQuestion("Analyst", ""));
  // The client program opens a scrambled session as Administrator with the same password.
  relay_.PutClientQuestion("7300003", "1", Utf8(LoginLines(u"Administrator", DefaultAdministratorPassword, u"7300003")));
  Tick();
  const std::vector<std::string> browser = Answer("7300001");
  ASSERT_FALSE(browser.empty());
  EXPECT_NE(JoinCrLf(browser).find(AStrToUtf8(kCompressionRequired)), std::string::npos) << JoinCrLf(browser);
  EXPECT_EQ(JoinCrLf(browser).find(HomePage()), std::string::npos);
  const std::vector<std::string> analyst = Answer("7300002");
  ASSERT_GE(analyst.size(), 2u);
  EXPECT_EQ(analyst[1], HomePage());
  const std::optional<std::string> client = relay_.AnswerFor("7300003", "1");
  ASSERT_TRUE(client.has_value());
  EXPECT_EQ(Pair(Decoded(*client, u"7300003"), u"a"), HomePage());
}

}  // namespace
