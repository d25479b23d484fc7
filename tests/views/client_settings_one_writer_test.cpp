// One client settings file, one writer, with the real program beside the server window: the
// server's "Client" beside a client started on the file brings that client to the front and opens
// no window of its own; a client started on the file while the server's client window holds it is
// handed over to that window. Neither leaves the file rewritten by a window that did not own it.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>

#include <string>
#include <vector>

#include "client/form_client.h"
#include "screen_capture.h"
#include "server_desktop_probe.h"
#include "server_window_fixture.h"
#include "support/logged_texts.h"
#include "support/running_program.h"
#include "views/server_window_view.h"
#include "views/wx_event_loop.h"

namespace kovra::testing {
namespace {

// A client settings file as a user's own client keeps it: its own site line, a web base and a
// base of the shared folder, none of the lines the server's client window would add.
const char kClientFile[] =
    "\xEF\xBB\xBFhttps://localhost\r\n[Setting]\r\nFormBounds=40,40,700,420\r\nPageControlBottom.Height=150\r\n"
    "PanelBases.Width=0\r\nTreeViewTabs.Width=0\r\nEditIntervalWait=3000\r\nEditZoomFactor=100\r\n"
    "CBClearDataOnClose=0\r\nNameBases=Bases\r\nNameSelectBase=Shop\r\n[Bases]\r\n"
    "https://localhost,Guest,,0,,Web\r\nq=Menu,Guest,,0,,Shop\r\n";

class ClientSettingsOneWriter : public ServerWindowFolderTest {
 protected:
  void SetUp() override {
    ServerWindowFolderTest::SetUp();
    folder_.MakeFolder("exchange");
    folder_.Write("program/Kovra-Client.ini", kClientFile);
  }
  void TearDown() override {
    if (view_ != nullptr) {
      view_->Model().RequestExit();
      view_->Destroy();
      Pump(50);
    }
    ServerWindowFolderTest::TearDown();
  }
  // The server window shown, its exchange launched, so that "Client" opens the client at once.
  TFormKovra& OpenServer() {
    view_ = new ServerWindowView(loop_, options_);
    TFormKovra& model = view_->Model();
    model.Get<Edit>(u"EditPathPublicDir").SetText(folder_.Path("exchange"));
    view_->Show();
    model.Get<CheckBox>(u"CBConnect").SetChecked(true);
    EXPECT_TRUE(PumpUntil([&] { return ClientButton() != nullptr && ClientButton()->IsEnabled(); }));
    return model;
  }
  // The window's own "Client" button, clicked as the user does.
  wxButton* ClientButton() {
    std::vector<wxButton*> buttons;
    Collect(view_, buttons);
    for (wxButton* button : buttons) {
      if (button->GetLabel() == "Client") return button;
    }
    return nullptr;
  }
  void ClickClient() {
    wxButton* button = ClientButton();
    ASSERT_NE(button, nullptr);
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->ProcessWindowEvent(event);
  }
  // The program started as a client on the file, on the display.
  Program::Launch OnDisplay() { return Program::Launch{KOVRA_PROGRAM, folder_.Native("config"), true, {}}; }
  std::string ClientFile() { return folder_.Read("program/Kovra-Client.ini"); }

  WxEventLoop loop_;
  ServerWindowView* view_ = nullptr;
};

TEST_F(ClientSettingsOneWriter, TheServersClientButtonBringsTheRunningClientToTheFrontAndWritesNothing) {
  LogClear();
  Program client({folder_.Native("program/Kovra-Client.ini")}, OnDisplay());
  ASSERT_GT(client.pid(), 0);
  std::vector<unsigned long> shown;
  ASSERT_TRUE(client.WaitUntil([&] { return !(shown = ShownWindowsOf(client.pid())).empty(); }, kPatienceMs))
      << client.output();
  // The user puts the client aside (asked again while the window manager is still taking it in).
  ASSERT_TRUE(client.WaitUntil(
      [&] {
        if (!ProcessShowsWindow(client.pid())) return true;
        XDo({"windowminimize", std::to_string(shown.front())});
        return client.WaitUntil([&] { return !ProcessShowsWindow(client.pid()); }, 2000);
      },
      kPatienceMs))
      << client.output();

  TFormKovra& server = OpenServer();
  ASSERT_NO_FATAL_FAILURE(ClickClient());
  EXPECT_EQ(server.ClientWindow(), nullptr) << "a second window on the client's file";
  EXPECT_EQ(view_->ClientFrame(), nullptr);
  EXPECT_TRUE(PumpUntil([&] { return ProcessShowsWindow(client.pid()); })) << "the client is not brought back";
  // The line is in the log, or on the Messages page when the server's timer moved it there.
  const std::string line = "The client already runs for its settings file, it is brought to the front";
  bool said = false;
  for (const std::string& text : LoggedTexts()) said = said || text.rfind(line, 0) == 0;
  for (const AStr& text : server.Get<Memo>(u"MemoInform").Lines()) {
    said = said || AStrToUtf8(text).find(line) != std::string::npos;
  }
  EXPECT_TRUE(said) << "the server's log does not say where the client went";
  // A second click does the same, and the server's end writes nothing to the client's file.
  ASSERT_NO_FATAL_FAILURE(ClickClient());
  EXPECT_EQ(server.ClientWindow(), nullptr);
  server.RequestExit();
  view_->Destroy();
  view_ = nullptr;
  Pump(50);
  EXPECT_EQ(ClientFile(), kClientFile);

  // The client's own end writes its own settings: none of the server's client window's lines.
  client.Signal(SIGTERM);
  ASSERT_TRUE(client.WaitForEnd(kPatienceMs)) << client.output();
  const std::string written = ClientFile();
  EXPECT_EQ(written.find("q=Menu,Administrator"), std::string::npos) << written;
  EXPECT_EQ(written.find("[Local]"), std::string::npos) << written;
  EXPECT_EQ(written.rfind("\xEF\xBB\xBFhttps://localhost\r\n", 0), 0u) << written;
}

TEST_F(ClientSettingsOneWriter, AClientStartedOnTheFileOfTheServersClientWindowIsHandedOverToIt) {
  TFormKovra& server = OpenServer();
  ASSERT_NO_FATAL_FAILURE(ClickClient());
  TFormClient* window = server.ClientWindow();
  ASSERT_NE(window, nullptr);
  wxFrame* frame = view_->ClientFrame();
  ASSERT_NE(frame, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return frame->IsShownOnScreen(); }));
  // Closed by the user: it writes the file it owns, and hides.
  frame->Close();
  ASSERT_TRUE(PumpUntil([&] { return !frame->IsShown(); }));
  const std::string owned = ClientFile();
  EXPECT_NE(owned.find("q=Menu,Administrator"), std::string::npos) << owned;

  // A client started on the same file ends at once and the server's client window comes back.
  Program second({folder_.Native("program/Kovra-Client.ini")}, OnDisplay());
  ASSERT_GT(second.pid(), 0);
  bool ended = false;
  ASSERT_TRUE(PumpUntil(
      [&] {
        ended = ended || second.Wait(0) >= 0;
        return ended && frame->IsShownOnScreen();
      },
      kPatienceMs))
      << second.output();
  EXPECT_NE(second.output().find("brought to the front"), std::string::npos) << second.output();
  EXPECT_EQ(server.ClientWindow(), window);
  EXPECT_EQ(ClientFile(), owned) << "the second client wrote the file";
}

}  // namespace
}  // namespace kovra::testing
