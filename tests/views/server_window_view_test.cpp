// The server window on a real display: every page shown on first-run settings with a
// screenshot each, the question lists showing the model's rows with the password as "***", the
// password fields swapped when "show" is checked, and the debug window's virtual list opening
// the whole string table.
#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>

#include <chrono>
#include <functional>

#include "datasource/php_exchange.h"
#include "runtime/unique_strings.h"
#include "server/form_management.h"
#include "support/temp_folder.h"
#include "views/debug_window_view.h"
#include "views/model_list_ctrl.h"
#include "views/server_window_view.h"
#include "views/wx_event_loop.h"

namespace kovra::testing {
namespace {

void Pump(int ms = 300) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    wxTheApp->Yield(true);
    usleep(10000);
  }
}

// A screenshot of the window saved under the name; true when it is not all one colour.
bool Screenshot(wxWindow* window, const std::string& path) {
  window->Raise();
  window->Refresh();
  window->Update();
  Pump(600);
  const wxRect rect = window->GetScreenRect();
  wxBitmap shot(rect.width, rect.height);
  {
    wxScreenDC screen;
    wxMemoryDC memory(shot);
    memory.Blit(0, 0, rect.width, rect.height, &screen, rect.x, rect.y);
  }
  if (!shot.SaveFile(path, wxBITMAP_TYPE_PNG)) return false;
  const wxImage image = shot.ConvertToImage();
  for (int y = 0; y < image.GetHeight(); y += 5) {
    for (int x = 0; x < image.GetWidth(); x += 5) {
      if (image.GetRed(x, y) != image.GetRed(0, 0) || image.GetGreen(x, y) != image.GetGreen(0, 0)) return true;
    }
  }
  return false;
}

// The wx controls below a window of a type, depth first.
template <typename T>
void Collect(wxWindow* window, std::vector<T*>& found) {
  if (auto* typed = dynamic_cast<T*>(window)) found.push_back(typed);
  for (wxWindow* child : window->GetChildren()) Collect(child, found);
}

class ServerWindowViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.ok());
    setenv("XDG_CONFIG_HOME", folder_.Native("config").c_str(), 1);
    folder_.MakeFolder("program");
    options_.programPath = folder_.Path("program/Kovra");
  }
  void TearDown() override { unsetenv("XDG_CONFIG_HOME"); }

  TempFolder folder_;
  ServerWindowOptions options_;
};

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
  Pump();

  std::vector<wxNotebook*> books;
  Collect(view, books);
  ASSERT_GE(books.size(), 2u);
  wxNotebook* pages = books[0];
  EXPECT_EQ(static_cast<int>(pages->GetPageCount()), 7);
  PageControl& modelPages = model.Get<PageControl>(u"PageControl");
  for (size_t i = 0; i < pages->GetPageCount(); ++i) {
    pages->SetSelection(i);
    Pump(150);
    const AStr caption = Utf8ToAStr(pages->GetPageText(i).utf8_string());
    EXPECT_EQ(modelPages.ActivePage()->Caption(), caption);
    EXPECT_EQ(pages->GetSelection(), static_cast<int>(i));
    EXPECT_TRUE(Screenshot(view, "server_window_page_" + std::to_string(i) + ".png")) << AStrToUtf8(caption);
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
  Pump();
  std::vector<wxTextCtrl*> fields;
  Collect(view, fields);
  int shownWithKey = 0;
  for (wxTextCtrl* field : fields) {
    if (field->GetValue() == "relay key" && field->IsShown()) {
      ++shownWithKey;
      EXPECT_FALSE(field->HasFlag(wxTE_PASSWORD));
    }
  }
  EXPECT_EQ(shownWithKey, 1);

  view->Destroy();
  wxTheApp->Yield(true);
}

TEST_F(ServerWindowViewTest, TheDebugWindowListsTheWholeStringTableAtOnce) {
  for (int i = 0; i < 20000; ++i) InternString(u"debug view string " + IntToAStr(i));
  Window owner(u"Owner");
  owner.SetCaption(u"kovra (test)");
  TFormManagement model(owner);
  model.BitBtnUpdateClick();
  TreeNode* top = model.TreeViewTabs.TopNodes()[0].get();
  model.TreeViewTabs.Select(top->Children()[0].get());
  const auto start = std::chrono::steady_clock::now();
  auto* view = new DebugWindowView(model);
  view->Show();
  Pump(200);
  std::vector<ModelListCtrl*> lists;
  Collect(view, lists);
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(lists[0]->GetItemCount(), InternedCount());
  EXPECT_EQ(lists[0]->GetItemText(10, 2), "E000 0000 0000 000A");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_TRUE(Screenshot(view, "debug_window.png"));
  view->Destroy();
  wxTheApp->Yield(true);
}

}  // namespace
}  // namespace kovra::testing
