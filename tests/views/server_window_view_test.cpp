// The server window on a real display: every page shown on first-run settings with a
// screenshot each that differs from the others, the question lists showing the model's rows with
// the password as "***", the password fields swapped when "show" is checked, link labels drawn
// navy and blue under the pointer, the client window that "Client" opens over the model the
// server window keeps, and the debug window's virtual list opening the whole string table.
#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/notebook.h>
#include <wx/stattext.h>
#include <wx/generic/stattextg.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <functional>

#include "client/form_client.h"
#include "datasource/php_exchange.h"
#include "runtime/unique_strings.h"
#include "client_page_wait.h"
#include "screen_capture.h"
#include "server_desktop_probe.h"
#include "server_window_fixture.h"
#include "server/form_management.h"
#include "support/temp_folder.h"
#include "views/client_window_view.h"
#include "views/debug_window_view.h"
#include "views/model_list_ctrl.h"
#include "views/server_window_view.h"
#include "views/wx_event_loop.h"

namespace kovra::testing {
namespace {

using ServerWindowViewTest = ServerWindowFolderTest;

TEST_F(ServerWindowViewTest, EveryPageIsShownOnFirstRunSettings) {
  WxEventLoop loop;
  auto* view = new ServerWindowView(loop, options_);
  TFormKovra& model = view->Model();
  TPhpExchange& relay = *model.Base()->PhpExchange;
  relay.QuestionLines = {u"q", u"Menu", u"pwd", u"secret", u"login", u"Bob"};
  relay.AnswerLines = {u"pwd", u"answered"};
  model.Get<CheckBox>(u"CBDebug2").SetChecked(true);
  model.Get<Page>(u"TabSheetUpdate").SetVisible(true);
  view->Show();

  std::vector<wxNotebook*> books;
  Collect(view, books);
  ASSERT_GE(books.size(), 2u);
  wxNotebook* pages = books[0];
  EXPECT_TRUE(PumpUntil([&] { return view->IsShownOnScreen() && pages->GetPageCount() == 7; }))
      << pages->GetPageCount();
  PageControl& modelPages = model.Get<PageControl>(u"PageControl");
  // Each page as the display shows it: the whole window saved, the page's area compared.
  std::vector<wxImage> bodies;
  for (size_t i = 0; i < pages->GetPageCount(); ++i) {
    pages->SetSelection(i);
    const AStr caption = Utf8ToAStr(pages->GetPageText(i).utf8_string());
    // The model follows the page chosen once the notebook has changed it.
    EXPECT_TRUE(PumpUntil([&] { return modelPages.ActivePage()->Caption() == caption && pages->GetPage(i)->IsShownOnScreen(); }));
    EXPECT_EQ(modelPages.ActivePage()->Caption(), caption);
    EXPECT_EQ(pages->GetSelection(), static_cast<int>(i));
    const wxImage shot = CaptureWindow(view);
    EXPECT_TRUE(SaveScreenshot(shot, "server_window_page_" + std::to_string(i) + ".png")) << AStrToUtf8(caption);
    wxRect body = pages->GetPage(i)->GetScreenRect();
    body.Offset(-view->GetScreenRect().GetPosition());
    bodies.push_back(shot.GetSubImage(body.Intersect(wxRect(shot.GetSize()))));
  }
  // A folder's link label stands for its edit's caption: the text is shown once.
  pages->SetSelection(2);
  EXPECT_TRUE(PumpUntil([&] { return pages->GetPage(2)->IsShownOnScreen(); }));
  int settingsCaptions = 0;
  std::vector<wxStaticText*> texts;
  std::vector<wxGenericStaticText*> links;
  Collect(view, texts);
  Collect(view, links);
  for (wxStaticText* text : texts) settingsCaptions += text->IsShownOnScreen() && text->GetLabel() == "Settings Directory:";
  for (wxGenericStaticText* link : links) settingsCaptions += link->IsShownOnScreen() && link->GetLabel() == "Settings Directory:";
  EXPECT_EQ(settingsCaptions, 1);

  for (size_t i = 0; i < bodies.size(); ++i) {
    for (size_t j = 0; j < i; ++j) {
      EXPECT_GT(DifferingShare(bodies[i], bodies[j]), 0.01) << "page " << i << " is drawn like page " << j;
    }
  }

  // The question list shows the model's rows; the password as "***".
  std::vector<ModelListCtrl*> lists;
  Collect(view, lists);
  ModelListCtrl* questions = nullptr;
  for (ModelListCtrl* list : lists) {
    if (list->Model().Name() == u"ListViewQ") questions = list;
  }
  ASSERT_NE(questions, nullptr);
  EXPECT_EQ(questions->GetItemCount(), 3);
  EXPECT_EQ(questions->GetItemText(1, 0), "pwd");
  EXPECT_EQ(questions->GetItemText(1, 1), "***");
  EXPECT_EQ(questions->GetItemText(2, 1), "Bob");

  // "show" swaps the masked access key field for a plain one holding the same text.
  model.Get<Edit>(u"EditPhpPassword").SetText(u"relay key");
  model.Get<CheckBox>(u"CBShowPhpPwd").SetChecked(true);
  std::vector<wxTextCtrl*> fields;
  Collect(view, fields);
  // Once the window shows the model again: one field shows the key, and it is the plain one.
  std::vector<wxTextCtrl*> withKey;
  EXPECT_TRUE(PumpUntil([&] {
    withKey.clear();
    for (wxTextCtrl* field : fields) {
      if (field->GetValue() == "relay key" && field->IsShown()) withKey.push_back(field);
    }
    return withKey.size() == 1 && !withKey.front()->HasFlag(wxTE_PASSWORD);
  }));
  ASSERT_EQ(withKey.size(), 1u);
  EXPECT_FALSE(withKey.front()->HasFlag(wxTE_PASSWORD));

  view->Destroy();
  wxTheApp->Yield(true);
}

// Whether the image holds text pixels of the colour: blue at full strength, red and green low.
bool HasTextOfBlue(const wxImage& image, int low, int high) {
  for (int y = 0; y < image.GetHeight(); ++y) {
    for (int x = 0; x < image.GetWidth(); ++x) {
      if (image.GetRed(x, y) < 30 && image.GetGreen(x, y) < 30 && image.GetBlue(x, y) >= low &&
          image.GetBlue(x, y) <= high) {
        return true;
      }
    }
  }
  return false;
}

TEST_F(ServerWindowViewTest, ALinkLabelTurnsBlueUnderThePointerAndNavyWhenItLeaves) {
  WxEventLoop loop;
  auto* view = new ServerWindowView(loop, options_);
  TFormKovra& model = view->Model();
  view->Show();
  ASSERT_TRUE(WindowPlaced(view));
  std::vector<wxGenericStaticText*> links;
  Collect(view, links);
  const AStr site = model.Get<Label>(u"LabelProgramSite").Caption();
  wxGenericStaticText* label = nullptr;
  ASSERT_TRUE(PumpUntil([&] {
    for (wxGenericStaticText* link : links) {
      if (link->IsShownOnScreen() && Utf8ToAStr(link->GetLabel().utf8_string()) == site) label = link;
    }
    return label != nullptr;
  }));
  EXPECT_EQ(label->GetCursor().IsOk(), true);

  const auto shot = [&] { return CaptureSettled(label->GetScreenRect()); };
  wxImage before = shot();
  EXPECT_TRUE(HasTextOfBlue(before, 100, 160)) << "navy at first";
  EXPECT_FALSE(HasTextOfBlue(before, 230, 255));

  // The real pointer, moved by the display's test extension.
  wxUIActionSimulator pointer;
  const wxRect rect = label->GetScreenRect();
  pointer.MouseMove(rect.x + rect.width / 2, rect.y + rect.height / 2);
  ASSERT_TRUE(PumpUntil([&] { return model.LinkColourOf(u"LabelProgramSite") == LinkColour::Blue; }));
  const wxImage over = shot();
  SaveScreenshot(over, "link_label_hovered.png");
  EXPECT_TRUE(HasTextOfBlue(over, 230, 255)) << "blue under the pointer";

  pointer.MouseMove(rect.x + rect.width / 2, rect.y + rect.height + 120);
  ASSERT_TRUE(PumpUntil([&] { return model.LinkColourOf(u"LabelProgramSite") == LinkColour::Navy; }));
  const wxImage after = shot();
  EXPECT_TRUE(HasTextOfBlue(after, 100, 160));
  EXPECT_FALSE(HasTextOfBlue(after, 230, 255)) << "navy again once the pointer left";

  view->Destroy();
  wxTheApp->Yield(true);
}

TEST_F(ServerWindowViewTest, TheClientButtonOpensTheClientWindowOverTheModelTheServerKeeps) {
  folder_.Write("program/Kovra-Client.ini", "site\r\n[Bases]\r\nq=Menu,Guest,,0,,Local\r\n");
  WxEventLoop loop;
  auto* view = new ServerWindowView(loop, options_);
  TFormKovra& model = view->Model();
  model.Get<Edit>(u"EditPathPublicDir").SetText(u"/");
  view->Show();
  EXPECT_TRUE(WindowPlaced(view));
  EXPECT_EQ(view->ClientFrame(), nullptr);

  // The user's click on the window's own "Client" button.
  std::vector<wxButton*> buttons;
  Collect(view, buttons);
  wxButton* client = nullptr;
  for (wxButton* button : buttons) {
    if (button->GetLabel() == "Client") client = button;
  }
  ASSERT_NE(client, nullptr);
  const auto click = [client] {
    wxCommandEvent event(wxEVT_BUTTON, client->GetId());
    event.SetEventObject(client);
    client->ProcessWindowEvent(event);
  };
  model.Get<CheckBox>(u"CBConnect").SetChecked(true);
  // The exchange runs: the window enables "Client" once it shows the model again.
  ASSERT_TRUE(PumpUntil([&] { return client->IsEnabled(); }));
  click();
  ASSERT_NE(model.ClientWindow(), nullptr);
  auto* frame = dynamic_cast<ClientWindowView*>(view->ClientFrame());
  ASSERT_NE(frame, nullptr) << "no client window on the display";
  EXPECT_EQ(&frame->Model(), model.ClientWindow());
  ASSERT_TRUE(PumpUntil([&] { return frame->IsShownOnScreen(); }));
  EXPECT_TRUE(model.ClientWindow()->Visible());
  EXPECT_EQ(model.ClientWindow()->EditAddress.Text(), u"q=Menu");
  EXPECT_TRUE(ClientPageShown(*frame));
  EXPECT_TRUE(SaveScreenshot(CaptureWindow(frame), "client_window_from_server.png"));

  // Its close box hides it; the model and the frame live on, and "Client" shows it again.
  frame->Close();
  ASSERT_TRUE(PumpUntil([&] { return !frame->IsShown(); }));
  EXPECT_EQ(view->ClientFrame(), frame);
  EXPECT_FALSE(model.ClientWindow()->Visible());
  click();
  ASSERT_TRUE(PumpUntil([&] { return frame->IsShown(); }));
  EXPECT_EQ(view->ClientFrame(), frame);

  // A left click on the tray icon hides both windows, and the next shows both again.
  const auto state = [&] {
    return std::string("server ") + (model.Visible() ? "visible" : "hidden") + (view->IsShown() ? " shown" : " not shown") +
           ", client " + (model.ClientWindow()->Visible() ? "visible" : "hidden") +
           (frame->IsShown() ? " shown" : " not shown") + (model.ClientShownFromServer ? ", shown from the server" : "");
  };
  model.TrayIconServerMouseDown(false);
  EXPECT_TRUE(PumpUntil([&] { return !frame->IsShown() && !view->IsShown(); })) << state();
  model.TrayIconServerMouseDown(false);
  EXPECT_TRUE(PumpUntil([&] { return frame->IsShown() && view->IsShown(); })) << state();

  // Leaving the program frees the frame before the window it shows.
  model.RequestExit();
  EXPECT_EQ(view->ClientFrame(), nullptr);
  EXPECT_EQ(model.ClientWindow(), nullptr);
  view->Destroy();
  Pump(100);
}

TEST_F(ServerWindowViewTest, TheDebugWindowListsTheWholeStringTableAtOnce) {
  for (int i = 0; i < 20000; ++i) InternString(u"debug view string " + IntToAStr(i));
  Window owner(u"Owner");
  owner.SetCaption(u"kovra (test)");
  TFormManagement model(owner);
  model.BitBtnUpdateClick();
  TreeNode* top = model.TreeViewTabs.TopNodes()[0].get();
  model.TreeViewTabs.Select(top->Children()[0].get());
  auto* view = new DebugWindowView(model);
  view->Show();
  std::vector<ModelListCtrl*> lists;
  Collect(view, lists);
  ASSERT_EQ(lists.size(), 1u);
  // At once: a virtual list asks for the rows it draws, never filled with the whole table.
  EXPECT_TRUE(lists[0]->HasFlag(wxLC_VIRTUAL));
  EXPECT_TRUE(PumpUntil([&] { return view->IsShownOnScreen() && lists[0]->GetItemCount() == InternedCount(); }));
  EXPECT_EQ(lists[0]->GetItemCount(), InternedCount());
  EXPECT_EQ(lists[0]->GetItemText(10, 2), "E000 0000 0000 000A");
  EXPECT_TRUE(SaveScreenshot(CaptureWindow(view), "debug_window.png"));
  view->Destroy();
  wxTheApp->Yield(true);
}

}  // namespace
}  // namespace kovra::testing
