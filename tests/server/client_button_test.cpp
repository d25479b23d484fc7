// The server window's "Client" button without a display: it starts the exchange when needed,
// makes the client window once for this process (its own settings file, the administrator's
// login, no tray of its own) and shows it on "q=Menu" unless an address is already there; it does
// nothing when the exchange does not start. A view that makes the window itself gets the prepared
// options and hears before the window is freed.
#include <gtest/gtest.h>

#include "client/form_client.h"
#include "datasource/data_base_server.h"
#include "server_fixture.h"

using namespace kovra;
using namespace kovra::testing;

namespace {

class ClientButton : public ServerWindowTest {
 protected:
  // A window whose exchange starts at once: no relay, only this process is served.
  TFormKovra& MakeStartable() {
    // The client's own settings list one base: the server of this process.
    folder_.Write("program/Kovra-Client.ini", "site\r\n[Bases]\r\nq=Menu,Guest,,0,,Local\r\n");
    TFormKovra& w = Make();
    EditOf(u"EditPathPublicDir").SetText(u"/");
    return w;
  }
};

TEST_F(ClientButton, TheFirstClickStartsTheExchangeAndShowsTheClientOnTheMenu) {
  TFormKovra& w = MakeStartable();
  ASSERT_FALSE(CheckOf(u"CBConnect").Checked());
  w.ButtonClientClick();

  EXPECT_TRUE(CheckOf(u"CBConnect").Checked());
  EXPECT_EQ(w.Base()->Open, 1);
  TFormClient* client = w.ClientWindow();
  ASSERT_NE(client, nullptr);
  EXPECT_EQ(client->SettingsPath, folder_.Path("program/Kovra-Client.ini"));
  EXPECT_TRUE(client->Visible());
  EXPECT_TRUE(client->ShownByServer);
  EXPECT_TRUE(w.ClientShownFromServer);
  EXPECT_EQ(client->EditAddress.Text(), u"q=Menu");
  EXPECT_EQ(client->LocalLogin, u"Administrator");
  EXPECT_FALSE(client->TrayIconClient.Visible());
  EXPECT_FALSE(client->ButtonClearDataClient.Visible());
  EXPECT_FALSE(client->CBClearDataOnClose.Visible());

  // Hidden by the tray click, it comes back maximised when it was minimised.
  client->SetState(WindowState::Minimized);
  w.TrayIconServerMouseDown(false);
  EXPECT_FALSE(w.Visible());
  EXPECT_FALSE(client->Visible());
  w.TrayIconServerMouseDown(false);
  EXPECT_TRUE(client->Visible());
  EXPECT_EQ(client->State(), WindowState::Maximized);

  // The next click shows the same window again and keeps the address it holds.
  client->Hide();
  client->EditAddress.SetText(u"q=AllFunctions");
  w.ButtonClientClick();
  EXPECT_EQ(w.ClientWindow(), client);
  EXPECT_TRUE(client->Visible());
  EXPECT_EQ(client->EditAddress.Text(), u"q=AllFunctions");
}

TEST_F(ClientButton, NothingOpensWhenTheExchangeDoesNotStart) {
  TFormKovra& w = MakeStartable();
  // A key file that is not there stops the start.
  EditOf(u"EditPfneCry").SetText(folder_.Path("nowhere.cry"));
  w.ButtonClientClick();
  EXPECT_FALSE(CheckOf(u"CBConnect").Checked());
  EXPECT_EQ(w.ClientWindow(), nullptr);
  // The tray's "Show client window" goes the same way.
  w.Get<Menu>(u"PMServer").Find(u"PMServerFormClient")->Click();
  EXPECT_EQ(w.ClientWindow(), nullptr);
}

TEST_F(ClientButton, AViewMakesTheWindowFromThePreparedOptionsAndHearsBeforeItIsFreed) {
  TFormKovra& w = MakeStartable();
  TFormClient* made = nullptr;
  bool hosted = false;
  AStr programFile;
  w.MakeClientWindow = [&](EventLoop& loop, ClientWindowOptions&& options) {
    hosted = options.hosted;
    programFile = options.programFile;
    auto window = std::make_unique<TFormClient>(loop, std::move(options));
    made = window.get();
    return window;
  };
  // The view frees its frame while the window is still there to be read.
  AStr settingsWhenDropped;
  int drops = 0;
  w.DropClientWindow = [&](TFormClient& client) {
    ++drops;
    settingsWhenDropped = client.SettingsPath;
  };

  w.ButtonClientClick();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(w.ClientWindow(), made);
  EXPECT_TRUE(hosted);
  EXPECT_EQ(programFile, Program());
  EXPECT_TRUE(made->Visible());

  w.RequestExit();
  EXPECT_EQ(drops, 1);
  EXPECT_EQ(settingsWhenDropped, folder_.Path("program/Kovra-Client.ini"));
  EXPECT_EQ(w.ClientWindow(), nullptr);
}

}  // namespace
