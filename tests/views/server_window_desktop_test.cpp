// The server window on a desktop with a window manager (openbox on a 1024x700 screen): it opens
// inside the work area at its saved place and size, and saves them as they are; every control of
// every page is reachable at every size down to the least, with no toolkit warning while pages
// switch and fields are left; an interval typed with the keyboard stays as typed and is checked
// when the field is left; and without a tray the close box never hides the window out of reach.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/display.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/textctrl.h>

#include <string>
#include <vector>

#include "screen_capture.h"
#include "server_desktop_probe.h"
#include "server_window_fixture.h"
#include "views/server_window_view.h"
#include "views/wx_text.h"
#include "views/wx_event_loop.h"

namespace kovra::testing {
namespace {

std::string Text(const wxRect& rect) {
  return std::to_string(rect.x) + "," + std::to_string(rect.y) + "," + std::to_string(rect.width) + "," +
         std::to_string(rect.height);
}

// The value of a key of the settings file's text.
std::string SettingOf(const std::string& file, const std::string& key) {
  const size_t at = file.find("\n" + key + "=");
  if (at == std::string::npos) return "";
  const size_t from = at + key.size() + 2;
  return file.substr(from, file.find_first_of("\r\n", from) - from);
}

class ServerWindowDesktopTest : public ServerWindowFolderTest {
 protected:
  void TearDown() override {
    if (view_ != nullptr) Close();
    ServerWindowFolderTest::TearDown();
  }

  // Opens the window as the program does and waits until the window manager shows it where it
  // stays.
  ServerWindowView& Open() {
    view_ = new ServerWindowView(loop_, options_);
    view_->Show(view_->Model().Visible());
    EXPECT_TRUE(PumpUntil([&] { return ViewableOnScreen(view_) && !FrameOnScreen(view_).IsEmpty(); }));
    Settle();
    return *view_;
  }
  // Runs the loop until the window's frame stops moving.
  void Settle() { FrameSettled(view_); }
  // Leaves the program as its exit does: the settings written, the window gone.
  void Close() {
    view_->Model().RequestExit();
    view_->Destroy();
    view_ = nullptr;
    Pump(50);
  }
  std::string SavedBounds() { return SettingOf(folder_.Read("program/Kovra.ini"), "FormBounds"); }

  WxEventLoop loop_;
  ServerWindowView* view_ = nullptr;
};

// ---- Place and size ----

TEST_F(ServerWindowDesktopTest, TheWindowOpensInsideTheWorkAreaAtItsSavedPlaceAndSavesItAsItIs) {
  const wxRect work = WorkAreaOfScreen();
  ASSERT_FALSE(work.IsEmpty());
  enum class Act { None, Move, Maximise };
  // Starts one after another: each opens on the settings file the one before left (or on the
  // "FormBounds" written), the user may move or maximise the window, and the program ends.
  struct Step {
    const char* written;   // "FormBounds" written before the start; null: as the last end left it
    const char* opened;    // where the frame opens
    Act act;
    const char* saved;     // "FormBounds" after the end; empty: where the frame opened
  } steps[] = {
      {"120,90,700,480", "120,90,700,480", Act::Move, "200,50,720,450"},
      {nullptr, "200,50,720,450", Act::Maximise, "wsMaximized"},
      {nullptr, "maximised", Act::None, "wsMaximized"},
      {"900,650,900,800", "10,0,900,700", Act::None, ""},  // past the screen: moved and made smaller
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(std::string("opened ") + step.opened);
    if (step.written != nullptr) {
      folder_.Write("program/Kovra.ini", std::string("[Setting]\r\nFormBounds=") + step.written + "\r\n");
    }
    Open();
    const wxRect opened = FrameOnScreen(view_);
    if (std::string(step.opened) == "maximised") {
      EXPECT_TRUE(view_->IsMaximized());
    } else {
      EXPECT_EQ(Text(opened), step.opened);
    }
    EXPECT_TRUE(work.Contains(opened)) << Text(opened);
    if (step.act == Act::Move) {
      // As the user moves and sizes it, through the window manager.
      view_->SetSize(200, 50, 720, 450);
      ASSERT_TRUE(PumpUntil([&] { return Text(FrameOnScreen(view_)) == "200,50,720,450"; }))
          << Text(FrameOnScreen(view_));
      Settle();
    } else if (step.act == Act::Maximise) {
      view_->Maximize();
      ASSERT_TRUE(PumpUntil([&] { return view_->IsMaximized(); }));
      Settle();
    }
    Close();
    EXPECT_EQ(SavedBounds(), *step.saved != '\0' ? std::string(step.saved) : Text(opened));
  }
}

// ---- Reach at every size ----

// The control's kind and label, for a failure's message.
std::string NameOf(wxWindow* control) {
  return wxString(control->GetClassInfo()->GetClassName()).utf8_string() + " \"" + control->GetLabel().utf8_string() +
         "\"";
}

// Every shown control of the page lies inside what the page scrolls over, no smaller than it
// can be drawn, and the page scrolls to whatever its window does not show. The page scrolls one
// panel that holds its controls.
void ExpectReachable(wxScrolledWindow* page, const std::string& where) {
  ASSERT_EQ(page->GetChildren().size(), 1u) << where;
  wxWindow* content = page->GetChildren().front();
  const wxSize inside = page->GetVirtualSize();
  EXPECT_TRUE(content->GetSize().x <= inside.x && content->GetSize().y <= inside.y) << where;
  for (wxWindow* control : content->GetChildren()) {
    if (!control->IsShown()) continue;
    const wxRect rect = control->GetRect();
    EXPECT_TRUE(wxRect(content->GetSize()).Contains(rect))
        << where << ": " << NameOf(control) << " at " << Text(rect) << " outside " << Text(wxRect(content->GetSize()));
    const wxSize least = control->GetEffectiveMinSize();
    EXPECT_TRUE(rect.width >= least.x && rect.height >= least.y)
        << where << ": " << NameOf(control) << " squeezed to " << Text(rect) << " below " << least.x << "x" << least.y;
  }
  int unitX = 0;
  int unitY = 0;
  page->GetScrollPixelsPerUnit(&unitX, &unitY);
  const wxSize shown = page->GetClientSize();
  if (inside.y > shown.y) {
    EXPECT_GE(page->GetScrollRange(wxVERTICAL) * unitY, inside.y) << where << ": cannot scroll down";
  }
  if (inside.x > shown.x) {
    EXPECT_GE(page->GetScrollRange(wxHORIZONTAL) * unitX, inside.x) << where << ": cannot scroll right";
  }
}

// The room the notebook keeps around its pages.
constexpr int kGapAroundPage = 8;

// Shows a page of the notebook and waits until the display shows it, laid out across the book.
void ShowPage(wxNotebook* book, size_t index) {
  book->SetSelection(index);
  wxWindow* page = book->GetPage(index);
  EXPECT_TRUE(PumpUntil([&] {
    const wxRect inBook(book->GetScreenPosition(), book->GetSize());
    return page->IsShownOnScreen() && inBook.Contains(page->GetScreenRect()) &&
           page->GetSize().x >= book->GetSize().x - 2 * kGapAroundPage;
  }));
}

// Gives the field the keyboard focus of the display.
void Focus(wxWindow* field) {
  field->SetFocus();
  ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == field; }));
}

// The rectangle of the screen in which the window shows its client area.
wxRect ClientOnScreen(wxWindow* window) { return wxRect(window->ClientToScreen(wxPoint(0, 0)), window->GetClientSize()); }

TEST_F(ServerWindowDesktopTest, AtEverySizeEveryControlIsReachableWithoutToolkitWarnings) {
  StandardErrorCapture errors;
  // A first start: the window opens at its first size where the window manager puts it.
  ServerWindowView& view = Open();
  const wxRect opened = FrameOnScreen(&view);
  EXPECT_TRUE(WorkAreaOfScreen().Contains(opened)) << Text(opened);
  EXPECT_EQ(opened.GetSize(), wxSize(860, 600));
  view.Model().Get<Page>(u"TabSheetUpdate").SetVisible(true);  // shown for 1C bases
  view.Model().Get<CheckBox>(u"CBDebug2").SetChecked(true);    // shows the question lists
  std::vector<wxNotebook*> books;
  Collect(&view, books);
  ASSERT_EQ(books.size(), 2u);
  wxNotebook* pages = books[0];
  wxNotebook* inner = books[1];
  ASSERT_TRUE(PumpUntil([&] { return pages->GetPageCount() == 7u; })) << pages->GetPageCount();
  const wxSize least = view.GetMinSize();
  EXPECT_LE(least.x, 800);
  EXPECT_LE(least.y, 600);
  const std::vector<std::string> directoryButtons = {"Add", "Delete the selected directory from the list",
                                                     "Open the selected directory"};
  struct Case {
    const char* name;
    wxSize size;      // (-1, -1): maximised
    wxSize expected;  // the frame's size; (0, 0): the screen's work area
    bool directoryButtonsInView;
  } cases[] = {
      {"asked smaller than the least", {300, 200}, least, false},
      {"maximised on 1024x700", {-1, -1}, {0, 0}, true},
      {"800x600", {800, 600}, {800, 600}, true},
      {"the least size", least, least, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.size.x == -1) {
      view.Maximize();
      ASSERT_TRUE(PumpUntil([&] { return view.IsMaximized(); }));
    } else {
      if (view.IsMaximized()) {
        view.Maximize(false);
        ASSERT_TRUE(PumpUntil([&] { return !view.IsMaximized(); }));
        Settle();
      }
      view.SetSize(c.size);
    }
    Settle();
    const wxRect frame = FrameOnScreen(&view);
    EXPECT_GE(frame.width, least.x);
    EXPECT_GE(frame.height, least.y);
    EXPECT_EQ(Text(frame), Text(wxRect(frame.GetPosition(), c.expected.x > 0 ? c.expected : WorkAreaOfScreen().GetSize())));
    // The least size's pages are checked at the least size.
    if (c.size == wxSize(300, 200)) continue;
    const wxRect client = ClientOnScreen(&view);
    for (size_t i = 0; i < pages->GetPageCount(); ++i) {
      ShowPage(pages, i);
      const std::string where = std::string(c.name) + ", page " + pages->GetPageText(i).utf8_string();
      auto* page = dynamic_cast<wxScrolledWindow*>(pages->GetPage(i));
      ASSERT_NE(page, nullptr);
      EXPECT_TRUE(client.Contains(page->GetScreenRect())) << where;
      ExpectReachable(page, where);
      if (!pages->GetPage(i)->IsDescendant(inner)) continue;
      for (size_t j = 0; j < inner->GetPageCount(); ++j) {
        ShowPage(inner, j);
        const std::string innerWhere = where + " / " + inner->GetPageText(j).utf8_string();
        auto* innerPage = dynamic_cast<wxScrolledWindow*>(inner->GetPage(j));
        ASSERT_NE(innerPage, nullptr);
        ExpectReachable(innerPage, innerWhere);
        if (!c.directoryButtonsInView || j != 0) continue;
        // The served directories' buttons show without scrolling anything.
        const wxRect seen = client.Intersect(page->GetScreenRect()).Intersect(innerPage->GetScreenRect());
        std::vector<wxButton*> buttons;
        Collect(innerPage, buttons);
        int found = 0;
        for (wxButton* button : buttons) {
          for (const std::string& label : directoryButtons) {
            if (button->GetLabel().utf8_string() != label) continue;
            ++found;
            EXPECT_TRUE(button->IsShownOnScreen()) << innerWhere << ": " << label;
            EXPECT_TRUE(seen.Contains(button->GetScreenRect()))
                << innerWhere << ": " << label << " at " << Text(button->GetScreenRect()) << ", seen " << Text(seen);
          }
        }
        EXPECT_EQ(found, 3) << innerWhere;
      }
    }
  }

  // Leaving the settings directory after a change relays out the page under it.
  ShowPage(pages, 2);
  view.Model().Get<Edit>(u"Edit1CPathSetting").SetText(folder_.Path("sto"));
  auto* settings = dynamic_cast<wxTextCtrl*>(view.WidgetOf(u"Edit1CPathSetting"));
  ASSERT_NE(settings, nullptr);
  Focus(settings);
  settings->SetInsertionPointEnd();
  XDo({"type", "re"});
  ASSERT_TRUE(PumpUntil([&] { return view.Model().Get<Edit>(u"Edit1CPathSetting").Text() == folder_.Path("store"); }));
  XDo({"key", "Tab"});
  EXPECT_TRUE(PumpUntil([&] { return view.Model().Base()->SettingsFolder == folder_.Path("store/"); }));
  Pump(100);
  EXPECT_EQ(ToolkitWarnings(errors.Text()), "");
}

// ---- Interval fields ----

// What a field and its model held when the field lost the keyboard focus the first time.
struct LeaveRecorder {
  wxTextCtrl* field;
  const Edit* model;
  bool done = false;
  wxString typed;
  long caret = -1;
  AStr modelTyped;
  void OnLeave(wxFocusEvent& event) {
    if (!done) {
      typed = field->GetValue();
      caret = field->GetInsertionPoint();
      modelTyped = model->Text();
      done = true;
    }
    event.Skip();
  }
};

TEST_F(ServerWindowDesktopTest, AnIntervalTypedWithTheKeyboardStaysAsTypedAndIsCheckedWhenLeft) {
  ServerWindowView& view = Open();
  TFormKovra& model = view.Model();
  PageControl& pages = model.Get<PageControl>(u"PageControl");
  pages.SetActivePage(&model.Get<Page>(u"TabSheetAdditionally"));
  view.Raise();
  Pump(100);
  const auto applied = [&](const AStr& field) -> int64_t {
    if (field == u"EditTimerInterval") return model.Get<Timer>(u"Timer").Interval();
    if (field == u"EditTimerIntervalWait") return model.StandbyInterval;
    if (field == u"EditTimerStartInterval") return model.Get<Timer>(u"TimerStart").Interval();
    const Timer& reread = model.Get<Timer>(u"TimerIntervalRereadModules");
    return reread.Enabled() ? reread.Interval() / 1000 : 0;
  };
  struct Case {
    const char16_t* field;
    long caret;          // where the caret is put before typing; -1: all the text selected
    const char* typed;
    const char* shown;   // as typed
    long caretAfter;     // where the caret is after typing
    const char* kept;    // after the field is left
    int64_t applied;     // the interval in force (the reread interval in seconds)
    const char* message; // part of the line the Messages page gets; empty: none
  } cases[] = {
      {u"EditTimerInterval", -1, "5000", "5000", 4, "5000", 5000, ""},
      {u"EditTimerIntervalWait", -1, "12000", "12000", 5, "12000", 12000, ""},
      {u"EditTimerStartInterval", -1, "4000", "4000", 4, "4000", 4000, ""},
      {u"EditTimerIntervalRereadModules", -1, "600", "600", 3, "600", 600, ""},
      {u"EditTimerInterval", 1, "5", "55000", 2, "55000", 55000, ""},
      {u"EditTimerInterval", -1, "100", "100", 3, "300", 300,
       "The exchange interval with the site, ms: \"100\" is less than the least allowed 300, 300 is used"},
      {u"EditTimerInterval", 3, "99999999", "30099999999", 11, "2147483647", 2147483647,
       "\"30099999999\" is more than the largest allowed 2147483647"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(AStrToUtf8(c.field) + " typed " + c.typed);
    auto* field = dynamic_cast<wxTextCtrl*>(view.WidgetOf(c.field));
    ASSERT_NE(field, nullptr);
    Focus(field);
    if (c.caret < 0) {
      field->SelectAll();
    } else {
      field->SetInsertionPoint(c.caret);
    }
    const size_t messages = model.Get<Memo>(u"MemoInform").Lines().size();
    // What the field and the model hold when the field is left (this handler runs before the
    // window's own).
    LeaveRecorder left{field, &model.Get<Edit>(c.field), false, {}, -1, {}};
    field->Bind(wxEVT_KILL_FOCUS, &LeaveRecorder::OnLeave, &left);
    // Typed key by key at a person's pace, the window answering each, then Tab leaves the field.
    std::vector<std::string> strokes = {"key", "--delay", "30"};
    for (const char* digit = c.typed; *digit != '\0'; ++digit) strokes.emplace_back(1, *digit);
    strokes.push_back("Tab");
    BackgroundXDo typing(strokes);
    const bool wasLeft = PumpUntil([&] { return left.done && wxWindow::FindFocus() != field; });
    EXPECT_TRUE(typing.Wait());
    field->Unbind(wxEVT_KILL_FOCUS, &LeaveRecorder::OnLeave, &left);
    ASSERT_TRUE(wasLeft);
    // The field shows what the model kept once the window has shown the model again.
    EXPECT_TRUE(PumpUntil([&] { return field->GetValue() == ToWx(model.Get<Edit>(c.field).Text()); }));
    EXPECT_EQ(left.typed.utf8_string(), c.shown);
    EXPECT_EQ(AStrToUtf8(left.modelTyped), c.shown);
    EXPECT_EQ(left.caret, c.caretAfter);
    EXPECT_EQ(field->GetValue(), c.kept);
    EXPECT_EQ(AStrToUtf8(model.Get<Edit>(c.field).Text()), c.kept);
    EXPECT_EQ(applied(c.field), c.applied);
    const std::vector<AStr>& lines = model.Get<Memo>(u"MemoInform").Lines();
    if (*c.message == '\0') {
      EXPECT_EQ(lines.size(), messages);
    } else {
      ASSERT_GT(lines.size(), messages);
      EXPECT_NE(AStrToUtf8(lines.front()).find(c.message), std::string::npos) << AStrToUtf8(lines.front());
    }
    // The operator stays on the page.
    EXPECT_EQ(pages.ActivePage(), &model.Get<Page>(u"TabSheetAdditionally"));
  }
  // What is written is what was kept.
  Close();
  const std::string file = folder_.Read("program/Kovra.ini");
  EXPECT_EQ(SettingOf(file, "EditTimerInterval"), "2147483647");
  EXPECT_EQ(SettingOf(file, "EditTimerIntervalWait"), "12000");
  EXPECT_EQ(SettingOf(file, "EditTimerStartInterval"), "4000");
  EXPECT_EQ(SettingOf(file, "EditTimerIntervalRereadModules"), "600");
}

// ---- Closing without a tray ----

TEST_F(ServerWindowDesktopTest, WithoutATrayTheCloseBoxMinimisesTheWindowWhereTheDesktopReachesIt) {
  ServerWindowView& view = Open();
  ASSERT_FALSE(view.HasTray()) << "this desktop has no tray host";
  TFormKovra& model = view.Model();
  RequestClose(&view);
  ASSERT_TRUE(PumpUntil([&] { return model.State() == WindowState::Minimized && view.IsIconized(); }));
  // Still the program's window, listed by the window manager, brought back from its list.
  EXPECT_NE(model.Base(), nullptr);
  EXPECT_TRUE(PumpUntil([&] { return !ViewableOnScreen(&view) && ListedByWindowManager(&view); }));
  ActivateThroughWindowManager(&view);
  EXPECT_TRUE(PumpUntil([&] { return ViewableOnScreen(&view) && !view.IsIconized(); }));
  EXPECT_EQ(model.State(), WindowState::Normal);
  // A second close does the same; the exit still ends it.
  RequestClose(&view);
  EXPECT_TRUE(PumpUntil([&] { return view.IsIconized(); }));
  EXPECT_TRUE(ListedByWindowManager(&view));
}

// ---- A 640 x 480 screen ----

// These tests need a screen of 640 x 480: ctest runs them on one of their own (views_small_screen).
class ServerWindowOn640x480Screen : public ServerWindowDesktopTest {
 protected:
  void SetUp() override {
    ServerWindowDesktopTest::SetUp();
    if (ScreenOf() != wxRect(0, 0, 640, 480)) GTEST_SKIP() << "not a 640x480 screen";
  }
  static wxRect ScreenOf() { return wxDisplay(0U).GetGeometry(); }
};

// The tab's caption as the notebook shows it: the stretch of the tab row over which the notebook
// finds that tab, in screen pixels; empty when it shows none of it.
wxRect TabOnScreen(wxNotebook* book, size_t index) {
  const wxRect row(book->GetScreenPosition(), wxSize(book->GetSize().x, book->GetPage(index)->GetScreenPosition().y -
                                                                           book->GetScreenPosition().y));
  wxRect found;
  for (int x = 0; x < row.width; ++x) {
    const wxPoint at(x, row.height / 2);
    if (book->HitTest(at) != static_cast<int>(index)) continue;
    found = found.IsEmpty() ? wxRect(row.x + x, row.y, 1, row.height) : found.Union(wxRect(row.x + x, row.y, 1, row.height));
  }
  return found;
}

TEST_F(ServerWindowOn640x480Screen, TheWindowFitsWithEveryControlAndCaptionOnTheScreen) {
  StandardErrorCapture errors;
  ServerWindowView& view = Open();
  view.Model().Get<Page>(u"TabSheetUpdate").SetVisible(true);  // shown for 1C bases
  view.Model().Get<CheckBox>(u"CBDebug2").SetChecked(true);    // shows the question lists
  const wxRect screen = ScreenOf();
  std::vector<wxNotebook*> books;
  Collect(&view, books);
  ASSERT_EQ(books.size(), 2u);
  wxNotebook* pages = books[0];
  wxNotebook* inner = books[1];
  // As it opens on a first start; made 600 pixels wide by the window manager, as a user's tool
  // asks it; and so with a site address too long for the top line (the address is a setting).
  const struct {
    const char* name;
    int width;
    const char16_t* site;
  } steps[] = {{"as opened", 0, nullptr},
               {"made 600 wide", 600, nullptr},
               {"a long site address", 600, u"https://the-site-of-the-program.example.org/downloads/kovra"}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    const int width = step.width;
    if (width > 0) {
      // Asked again until it is taken, as a user would.
      EXPECT_TRUE(PumpUntil(
          [&] {
            XDo({"windowsize", std::to_string(XidOf(&view)), std::to_string(width), "420"});
            return PumpUntil([&] { return view.GetClientSize().x == width; }, 500);
          }))
          << view.GetClientSize().x;
    }
    if (step.site != nullptr) {
      view.Model().Get<Label>(u"LabelProgramSite").SetCaption(step.site);
      EXPECT_TRUE(PumpUntil([&] { return view.WidgetOf(u"LabelProgramSite")->GetLabel() == ToWx(step.site); }));
    }
    Settle();
    // The window manager's frame, its title bar and buttons with it, lies on the screen.
    const wxRect frame = FrameOnScreen(&view);
    EXPECT_LE(frame.width, 640);
    EXPECT_TRUE(screen.Contains(frame)) << Text(frame);
    const wxRect client = ClientOnScreen(&view).Intersect(screen);
    // The top line: every control shown whole.
    std::vector<wxWindow*> top;
    for (wxWindow* child : view.GetChildren()) {
      if (child != pages && child->IsShown() && dynamic_cast<wxPanel*>(child) != nullptr) top.push_back(child);
    }
    ASSERT_EQ(top.size(), 1u);
    for (wxWindow* control : top.front()->GetChildren()) {
      if (!control->IsShown()) continue;
      EXPECT_TRUE(client.Contains(control->GetScreenRect())) << NameOf(control) << " at " << Text(control->GetScreenRect());
    }
    // Every page: its tab whole on the screen once chosen, its controls in reach of its scrolling.
    EXPECT_TRUE(client.Contains(pages->GetScreenRect())) << Text(pages->GetScreenRect());
    for (size_t i = 0; i < pages->GetPageCount(); ++i) {
      ShowPage(pages, i);
      const std::string caption = pages->GetPageText(i).utf8_string();
      const std::string where = "page " + caption;
      const int extent = pages->GetTextExtent(pages->GetPageText(i)).x;
      wxRect tab;
      // The tab strip scrolls to the chosen tab when the toolkit gets to it.
      PumpUntil([&] {
        tab = TabOnScreen(pages, i);
        return !tab.IsEmpty() && client.Contains(tab) && tab.width >= extent;
      });
      EXPECT_TRUE(!tab.IsEmpty() && client.Contains(tab)) << where << ": tab at " << Text(tab);
      EXPECT_GE(tab.width, extent) << where << ": the caption is cut";
      auto* page = dynamic_cast<wxScrolledWindow*>(pages->GetPage(i));
      ASSERT_NE(page, nullptr);
      EXPECT_TRUE(client.Contains(page->GetScreenRect())) << where;
      ExpectReachable(page, where);
      if (!page->IsDescendant(inner)) continue;
      for (size_t j = 0; j < inner->GetPageCount(); ++j) {
        ShowPage(inner, j);
        const std::string innerWhere = where + " / " + inner->GetPageText(j).utf8_string();
        const int innerExtent = inner->GetTextExtent(inner->GetPageText(j)).x;
        wxRect innerTab;
        PumpUntil([&] {
          innerTab = TabOnScreen(inner, j);
          return !innerTab.IsEmpty() && innerTab.width >= innerExtent;
        });
        EXPECT_FALSE(innerTab.IsEmpty()) << innerWhere;
        EXPECT_GE(innerTab.width, innerExtent) << innerWhere << ": the caption is cut";
        auto* innerPage = dynamic_cast<wxScrolledWindow*>(inner->GetPage(j));
        ASSERT_NE(innerPage, nullptr);
        ExpectReachable(innerPage, innerWhere);
      }
    }
    EXPECT_TRUE(SaveScreenshot(CaptureScreen(screen), "server_window_640x480_screen_" + std::to_string(&step - steps) + ".png"));
  }
  EXPECT_EQ(ToolkitWarnings(errors.Text()), "");
}

}  // namespace
}  // namespace kovra::testing
