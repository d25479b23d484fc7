// The window model: controls by name, handlers that fire only on a real change and can be
// detached or silenced, the observer, closing, focus, modal runs and the headless desktop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/error_text.h"
#include "platform/desktop.h"
#include "platform/window.h"
#include "runtime/message_log.h"

using namespace kovra;

namespace {

// Exercises the window model without a display: controls hold state, handlers tell the program of
// a change and observers tell the view. A setter that changes something notifies the observer even
// while handlers are silenced, and setting the same text again notifies neither. The user's side
// is played through calls such as Click, which a disabled control ignores. Modal runs, message
// boxes and file choices go to the current desktop; the headless one answers at once and logs its
// answer, which the tests read from the last log line.
AStr LastLogLine() { return LogCount() == 0 ? AStr() : LogLine(LogCount() - 1); }

// The size is checked first because compare throws when its start lies past the end of the text,
// and the subtraction would wrap round for a shorter one. Only the end is compared, so whatever
// the log puts before the message does not matter.
bool EndsWith(const AStr& text, AStrView end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The controls are added by member initialisers, which run after the Window base is built and in
// the order written here. The handlers capture this, so a TestWindow must stay where it was made.
struct TestWindow : Window {
  Edit& edit = Add<Edit>(u"EditPath");
  CheckBox& check = Add<CheckBox>(u"CBDebug");
  ComboBox& combo = Add<ComboBox>(u"CBTypeBase");
  Memo& memo = Add<Memo>(u"MemoInform");
  Button& ok = Add<Button>(u"BitBtnGo");
  Button& cancel = Add<Button>(u"BitBtnCancel");
  std::vector<std::string> fired;

  TestWindow() : Window(u"FormTest") {
    edit.OnChange = [this] { fired.push_back("edit"); };
    check.OnClick = [this] { fired.push_back("check"); };
    combo.OnChange = [this] { fired.push_back("combo"); };
    memo.OnChange = [this] { fired.push_back("memo"); };
    // Filling the items does not fire OnChange, although the handler is already set: tests rely on
    // fired being empty after construction.
    combo.SetItems({u"Kovra", u"Com1C83"});
  }
};

TEST(Window, ChangeHandlersFireOnlyOnARealChange) {
  TestWindow w;
  w.edit.SetText(u"a");
  w.edit.SetText(u"a");
  w.check.SetChecked(false);  // already unchecked
  w.check.SetChecked(true);
  w.check.Click();            // the user's click toggles it back
  w.combo.SetItemIndex(1);
  w.combo.SetItemIndex(1);
  w.combo.SetItemIndex(7);    // outside the items: none chosen
  w.memo.SetText(u"x\r\ny");
  // Memo changes are judged by lines: "x\r\ny" already holds x and y, so setting the same two
  // lines fires nothing.
  w.memo.SetLines({u"x", u"y"});
  // The check box fires for the set and for the click that undoes it; the combo fires for the move
  // to 1 and again for the fall to -1.
  EXPECT_EQ(w.fired, (std::vector<std::string>{"edit", "check", "check", "combo", "combo", "memo"}));
  EXPECT_FALSE(w.check.Checked());
  EXPECT_EQ(w.combo.ItemIndex(), -1);
  EXPECT_EQ(w.combo.Text(), u"");

  // A disabled check box ignores the user's click, but code still sets it.
  w.fired.clear();
  w.check.SetEnabled(false);
  w.check.Click();
  EXPECT_FALSE(w.check.Checked());
  w.check.SetChecked(true);
  EXPECT_EQ(w.fired, (std::vector<std::string>{"check"}));
}

TEST(Window, HandlersCanBeDetachedOrSilenced) {
  TestWindow w;
  w.edit.OnChange = nullptr;
  // With no handler the setter still stores the text; only the call is left out.
  w.edit.SetText(u"loaded");
  EXPECT_TRUE(w.fired.empty());
  EXPECT_EQ(w.edit.Text(), u"loaded");

  {
    SilentHandlers silence(w);  // the whole window, as when settings are read
    w.check.SetChecked(true);
    w.combo.SetItemIndex(0);
    {
      SilentHandlers inner(w.check);  // scopes nest
    }
    // The inner scope has ended, yet the outer one still holds the check box quiet, so leaving a
    // scope must not simply switch handlers back on.
    w.check.SetChecked(false);
  }
  EXPECT_TRUE(w.fired.empty());
  EXPECT_EQ(w.combo.ItemIndex(), 0);
  // Changes made in silence are not reported afterwards. The box was left unchecked, so this is a
  // real change and the only one heard.
  w.check.SetChecked(true);
  EXPECT_EQ(w.fired, (std::vector<std::string>{"check"}));

  {
    SilentHandlers silence(w.combo);  // one control only
    w.combo.SetItemIndex(1);
    w.check.SetChecked(false);
  }
  // The second entry comes from the check box, which was outside the silenced combo's scope.
  EXPECT_EQ(w.fired, (std::vector<std::string>{"check", "check"}));
}

TEST(Window, AHandlerMayReplaceItselfWhileRunning) {
  TestWindow w;
  int first = 0;
  int second = 0;
  w.edit.OnChange = [&] {
    ++first;
    // The assignment replaces the stored handler while its body is still running, so the control
    // cannot simply run the stored object in place. The new handler is used from the next change
    // on: "1" reaches the first and "2" the second.
    w.edit.OnChange = [&] { ++second; };
  };
  w.edit.SetText(u"1");
  w.edit.SetText(u"2");
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
}

TEST(Window, TheObserverHearsEveryChangeOfState) {
  TestWindow w;
  std::vector<ViewChange> heard;
  w.edit.SetObserver([&](Control& control, ViewChange change) {
    EXPECT_EQ(&control, &w.edit);
    heard.push_back(change);
  });
  {
    SilentHandlers silence(w);  // silence keeps handlers quiet, never the view
    w.edit.SetText(u"a");
  }
  w.edit.SetText(u"a");
  w.edit.SetVisible(false);
  w.edit.SetCaption(u"Path:");
  w.edit.SetMasked(true);
  // The silenced text, the visibility, the caption and the masking make four; setting "a" a second
  // time adds none.
  EXPECT_EQ(heard.size(), 4u);

  std::vector<ViewChange> raised;
  // A window has an observer of its own, and BringToFront reaches it as a request to the view
  // rather than as a change of state.
  w.SetObserver([&](Control&, ViewChange change) { raised.push_back(change); });
  w.BringToFront();
  EXPECT_EQ(raised, (std::vector<ViewChange>{ViewChange::BringToFront}));
}

TEST(Window, ControlsAreKnownByNameAndKind) {
  TestWindow w;
  EXPECT_EQ(&w.Get<Edit>(u"EditPath"), &w.edit);
  EXPECT_EQ(w.Find(u"Nothing"), nullptr);
  EXPECT_EQ(w.edit.Owner(), &w);
  // The name exists but belongs to an Edit; asking for it as another kind throws instead of
  // returning a wrongly typed reference. Find, in contrast, gives null for an unknown name.
  EXPECT_EQ(ErrorOf([&] { w.Get<CheckBox>(u"EditPath"); }), u"Window FormTest has no control named EditPath of that kind");
  // Names are unique across kinds: a Label cannot take the name of a CheckBox.
  EXPECT_EQ(ErrorOf([&] { w.Add<Label>(u"CBDebug"); }), u"Window FormTest already has a control named CBDebug");
  // The refused Add left nothing behind, so only the six controls of TestWindow remain.
  EXPECT_EQ(w.Controls().size(), 6u);
}

TEST(Window, MemoLinesAndText) {
  struct Case {
    AStr text;
    std::vector<AStr> lines;
  };
  // CR LF, a lone LF and a lone CR each end a line. A final line end adds no empty line after it,
  // so "\r\n" is one empty line while empty text has none. In "a\r\r\nb" the first CR ends a and
  // the CR LF pair ends an empty line.
  const Case cases[] = {
      {u"", {}},
      {u"a", {u"a"}},
      {u"a\r\nb", {u"a", u"b"}},
      {u"a\r\nb\r\n", {u"a", u"b"}},
      {u"a\nb\rc", {u"a", u"b", u"c"}},
      {u"a\r\r\nb", {u"a", u"", u"b"}},
      {u"\r\n", {u""}},
  };
  Memo memo(u"MemoCf");
  for (const Case& c : cases) {
    memo.SetText(c.text);
    EXPECT_EQ(memo.Lines(), c.lines) << AStrToUtf8(c.text);
  }
  memo.SetLines({u"b", u"c"});
  memo.InsertLine(0, u"a");
  memo.InsertLine(99, u"d");
  memo.DeleteLine(1);
  memo.DeleteLine(-1);
  // Text ends every line with CR LF, the last one too, so text read back after SetText("a") need
  // not equal what was set.
  EXPECT_EQ(memo.Text(), u"a\r\nc\r\nd\r\n");
  EXPECT_EQ(memo.LineCount(), 3);
  memo.Clear();
  EXPECT_EQ(memo.Text(), u"");
}

TEST(Window, ShowHideAndCloseQuery) {
  TestWindow w;
  std::vector<std::string> events;
  bool allow = false;
  w.OnShow = [&] { events.push_back("show"); };
  w.OnHide = [&] { events.push_back("hide"); };
  // The handler answers through the reference. A refusal makes Close return false before OnHide or
  // OnClose is called.
  w.OnCloseQuery = [&](bool& canClose) {
    events.push_back("query");
    canClose = allow;
  };
  w.OnClose = [&] { events.push_back("close"); };
  EXPECT_FALSE(w.Visible());  // made hidden
  w.Show();
  w.Show();
  EXPECT_FALSE(w.Close());  // refused: stays shown
  EXPECT_TRUE(w.Visible());
  allow = true;
  EXPECT_TRUE(w.Close());
  EXPECT_FALSE(w.Visible());
  // The second Show is silent, the refused Close leaves only a query, and the accepted one hides
  // the window before OnClose runs.
  EXPECT_EQ(events, (std::vector<std::string>{"show", "query", "query", "hide", "close"}));

  events.clear();
  w.OnResize = [&] { events.push_back("resize"); };
  w.SetState(WindowState::Minimized);
  // Setting the state it already has does not call OnResize again.
  w.SetState(WindowState::Minimized);
  EXPECT_EQ(events, (std::vector<std::string>{"resize"}));
}

TEST(Window, FocusMovesWithExitThenEnter) {
  TestWindow w;
  std::vector<std::string> events;
  w.edit.OnEnter = [&] { events.push_back("edit enter"); };
  w.edit.OnExit = [&] { events.push_back("edit exit"); };
  w.memo.OnEnter = [&] { events.push_back("memo enter"); };
  w.SetFocus(&w.edit);
  w.SetFocus(&w.edit);
  w.SetFocus(&w.memo);
  EXPECT_EQ(w.Focused(), &w.memo);
  Edit stranger(u"Other");
  // A control of another window is ignored completely: the memo keeps the focus and gets no exit
  // event.
  w.SetFocus(&stranger);  // not a control of this window
  EXPECT_EQ(w.Focused(), &w.memo);
  EXPECT_EQ(events, (std::vector<std::string>{"edit enter", "edit exit", "memo enter"}));
}

TEST(Window, ButtonsClickWhenEnabledAndSetTheModalResult) {
  TestWindow w;
  int clicks = 0;
  w.ok.OnClick = [&] { ++clicks; };
  w.ok.Click();
  w.ok.SetEnabled(false);
  w.ok.Click();
  w.ok.SetEnabled(true);
  w.ok.SetVisible(false);
  w.ok.Click();
  // Only the first click counts; the disabled and the hidden button ignore theirs.
  EXPECT_EQ(clicks, 1);

  // Headless, a modal window is shown, and closed with the result it has by then.
  LogClear();
  w.SetCaption(u"Properties");
  w.ok.SetVisible(true);
  w.ok.SetModalResult(DialogResult::Ok);
  // The headless run waits for nobody, so OnShow is the place to answer: the click hands the
  // button's result to the window before it is closed.
  w.OnShow = [&] { w.ok.Click(); };
  EXPECT_EQ(w.ShowModal(), DialogResult::Ok);
  EXPECT_FALSE(w.Visible());
  EXPECT_FALSE(w.IsModal());
  // A button with a modal result still calls its OnClick, which raises the count from 1 to 2.
  EXPECT_EQ(clicks, 2);
  EXPECT_TRUE(EndsWith(LastLogLine(), u"No display, the window is closed with OK - Properties"));

  w.OnShow = nullptr;  // nobody answers: Cancel
  // The Ok of the run before must not carry over, so each modal run starts without an answer.
  EXPECT_EQ(w.ShowModal(), DialogResult::Cancel);
  EXPECT_TRUE(EndsWith(LastLogLine(), u"No display, the window is closed with Cancel - Properties"));
}

TEST(Window, PagesOfAPageControl) {
  Window w(u"FormKovra");
  auto& pages = w.Add<PageControl>(u"PageControl");
  auto& messages = w.Add<Page>(u"TabSheetMessages", pages);
  auto& about = w.Add<Page>(u"TabSheetAbout", pages);
  int changes = 0;
  pages.OnChange = [&] { ++changes; };
  // Adding pages makes none of them active.
  EXPECT_EQ(pages.ActiveIndex(), -1);
  pages.SetActivePage(&about);
  pages.SetActivePage(&about);
  EXPECT_EQ(pages.ActiveIndex(), 1);
  about.SetVisible(false);  // a hidden tab
  pages.SetActivePage(&messages);
  // Choosing about is the first change and choosing it again adds none; hiding it and moving to
  // messages add one between them.
  EXPECT_EQ(changes, 2);
  // The list keeps hidden pages, in the order they were added.
  EXPECT_EQ(pages.PageList(), (std::vector<Page*>{&messages, &about}));

  PageControl other(u"Other");
  // A page takes itself out of its control when destroyed, so it is declared after the control and
  // is destroyed before it.
  Page stray(u"Stray", other);
  pages.SetActivePage(&stray);  // not one of its pages
  EXPECT_EQ(pages.ActivePage(), &messages);
  {
    Page temporary(u"Temporary", other);
    other.SetActivePage(&temporary);
  }
  // Without this withdrawal the control would keep a pointer to a page that is gone. Only stray is
  // left in its list.
  EXPECT_EQ(other.ActivePage(), nullptr);  // a destroyed page leaves
  EXPECT_EQ(other.PageList().size(), 1u);
}

TEST(Window, StatusBarTrayAndMenus) {
  Window w(u"FormKovra");
  auto& status = w.Add<StatusBar>(u"StatusBar");
  status.SetPanelCount(6);
  status.SetPanelText(5, u"active");
  // Writing past the last panel grows the bar: index 7 needs eight panels, up from six. Reading
  // past the end only gives empty text.
  status.SetPanelText(7, u"grown");
  EXPECT_EQ(status.PanelCount(), 8);
  EXPECT_EQ(status.PanelText(5), u"active");
  EXPECT_EQ(status.PanelText(99), u"");

  auto& menu = w.Add<Menu>(u"PMServer");
  auto& reread = menu.AddItem(u"PMReread", u"Reread");
  // The last argument places the item under reread, and Find also looks through such nested items.
  auto& changes = menu.AddItem(u"PMRereadChanges", u"Reread changes", &reread);
  auto& separator = menu.AddSeparator();
  auto& exit = menu.AddItem(u"PMServerExit", u"Exit program Kovra");
  EXPECT_EQ(menu.Find(u"PMRereadChanges"), &changes);
  EXPECT_EQ(menu.Find(u"Missing"), nullptr);
  EXPECT_EQ(menu.Find(u""), nullptr);  // separators have no name
  EXPECT_TRUE(separator.IsSeparator());
  int clicks = 0;
  changes.OnClick = [&] { ++clicks; };
  exit.OnClick = [&] { ++clicks; };
  changes.Click();
  exit.SetEnabled(false);
  exit.Click();
  {
    SilentHandlers silence(w);  // items belong to the menu's window
    changes.Click();
  }
  // Only the first click on changes counts: exit is disabled, and the second click on changes
  // falls inside the silence.
  EXPECT_EQ(clicks, 1);

  auto& tray = w.Add<TrayIcon>(u"TrayIconServer");
  tray.SetPopupMenu(&menu);
  std::vector<ViewChange> heard;
  tray.SetObserver([&](Control&, ViewChange change) { heard.push_back(change); });
  tray.SetIcon(u"ImageTrayOn");
  tray.SetHint(u"kovra");
  tray.ShowBalloon(u"Kovra", u"The exchange is on");
  // Icon and hint are state that a view can read again at any time, while a balloon is a single
  // event with a kind of its own.
  EXPECT_EQ(heard, (std::vector<ViewChange>{ViewChange::State, ViewChange::State, ViewChange::Balloon}));
  EXPECT_EQ(tray.BalloonText(), u"The exchange is on");
  EXPECT_EQ(tray.PopupMenu(), &menu);

  std::vector<ViewChange> menuHeard;
  menu.SetObserver([&](Control&, ViewChange change) { menuHeard.push_back(change); });
  changes.SetCaption(u"Reread changes now");  // an item's change reaches the menu's view
  menu.Popup();
  menu.Clear();
  // The caption, the popup and the clearing are heard once each, although Clear removes several
  // items.
  EXPECT_EQ(menuHeard, (std::vector<ViewChange>{ViewChange::State, ViewChange::Popup, ViewChange::State}));
  EXPECT_TRUE(menu.Items().empty());
}

TEST(Window, UserActsOnAnyControl) {
  Window w(u"FormClient");
  auto& label = w.Add<Label>(u"LabelProgramSite");
  auto& address = w.Add<Edit>(u"EditAddress");
  std::vector<std::string> events;
  label.OnClick = [&] { events.push_back("click"); };
  label.OnMouseDown = [&](MouseButton button, int x, int y) {
    events.push_back("down " + std::to_string(static_cast<int>(button)) + " " + std::to_string(x) + "," + std::to_string(y));
  };
  address.OnKeyDown = [&](int key) { events.push_back("key " + std::to_string(key)); };
  address.OnDblClick = [&] { events.push_back("double"); };
  label.Click();
  label.MouseDown(MouseButton::Right, 3, 4);
  address.KeyDown(kKeyEnter);
  address.DblClick();
  label.SetEnabled(false);
  label.Click();
  // Right is written as 1 and the Enter key as 13. The last click adds nothing because the label
  // is disabled by then.
  EXPECT_EQ(events, (std::vector<std::string>{"click", "down 1 3,4", "key 13", "double"}));
}

TEST(HeadlessDesktop, DialogsTakeTheirDefaultAnswerAndSaySo) {
  LogClear();
  Desktop& desktop = CurrentDesktop();
  // With no default given, the first button is the answer, here Yes.
  EXPECT_EQ(desktop.MessageBox(u"First launch, use as a server?", u"Kovra", MessageButtons::YesNo, MessageIcon::Question),
            DialogResult::Yes);
  EXPECT_TRUE(EndsWith(LastLogLine(), u"No display, the message is answered Yes - First launch, use as a server?"));
  // The default counts from 0: of Yes, No and Cancel, 2 picks Cancel.
  EXPECT_EQ(desktop.MessageBox(u"Delete?", u"", MessageButtons::YesNoCancel, MessageIcon::Warning, 2),
            DialogResult::Cancel);
  // 5 lies beyond the two buttons, so the answer falls back to the first, OK.
  EXPECT_EQ(desktop.MessageBox(u"Odd default", u"", MessageButtons::OkCancel, MessageIcon::None, 5), DialogResult::Ok);

  AStr value = u"/srv/files";
  EXPECT_FALSE(desktop.InputQuery(u"Directory", u"Enter a new directory:", value));
  // A cancelled input leaves the caller's value as it was.
  EXPECT_EQ(value, u"/srv/files");
  EXPECT_TRUE(EndsWith(LastLogLine(), u"No display, the input is cancelled - Directory Enter a new directory:"));

  EXPECT_EQ(desktop.OpenFile({u"Key file", u"/srv", u"a.cry", u"(*.cry)|*.cry|(*.*)|*.*"}), u"");
  EXPECT_TRUE(EndsWith(LastLogLine(), u"No display, the choice of a file is cancelled - Key file"));
  EXPECT_EQ(desktop.SaveFile({u"Save as", u"", u"", u""}), u"");
  EXPECT_EQ(desktop.SelectFolder(u"Add directory:", u"/srv"), u"");
  EXPECT_TRUE(EndsWith(LastLogLine(), u"No display, the choice of a folder is cancelled - Add directory:"));
  // Three messages, one input, two file choices and one folder choice make seven lines, one for
  // each call.
  EXPECT_EQ(LogCount(), 7);

  desktop.SetClipboardText(u"Property\tValue\r\n");
  // The clipboard works without a display: the text is held and given back with its tab and line
  // end intact.
  EXPECT_EQ(desktop.ClipboardText(), u"Property\tValue\r\n");
  EXPECT_EQ(desktop.ScreenPixelsPerInch(), 0);
}

// A desktop of the test's own replaces the headless one, for windows tested with answers.
class AnsweringDesktop : public HeadlessDesktop {
 public:
  // ShowModal comes here while this desktop is the current one. The click leaves the button's
  // result in the window, where it is read after hiding. The window needs a button named BitBtnGo,
  // otherwise Get throws.
  DialogResult RunModal(Window& window) override {
    window.Show();
    window.Get<Button>(u"BitBtnGo").Click();
    window.Hide();
    return window.ModalResult();
  }
};

TEST(HeadlessDesktop, AnotherDesktopCanBeSet) {
  AnsweringDesktop answering;
  SetCurrentDesktop(&answering);
  TestWindow w;
  w.ok.SetModalResult(DialogResult::Ok);
  EXPECT_EQ(w.ShowModal(), DialogResult::Ok);
  // The desktop is set by pointer and this one is a local object, so it must be taken back before
  // the test ends. Null brings back the headless desktop, where nobody clicks and the same window
  // gives Cancel.
  SetCurrentDesktop(nullptr);
  EXPECT_EQ(w.ShowModal(), DialogResult::Cancel);
}

}  // namespace
