// The simple controls of a window: labels, buttons, panels, edits, memos, check boxes, combo
// boxes, status bars, pages, timers, menus and the tray icon. Each holds its state as plain data
// and keeps the rules of control.h (handlers fire only on a real change, can be detached or
// silenced; the observer hears of every change).
#pragma once
#include <memory>
#include <vector>

#include "platform/control.h"
#include "platform/event_loop.h"

namespace kovra {

// The answers of buttons, message boxes and modal windows.
enum class DialogResult { None, Ok, Cancel, Yes, No, Abort, Retry, Ignore };

// A click by the user (or a test): fires OnClick when the control is enabled.
class Label : public Control {
 public:
  using Control::Control;
  void Click();
};

class Panel : public Control {
 public:
  using Control::Control;
};

// A push button. A button with a modal result closes the modal window it is on with that
// result after its OnClick handler ran.
class Button : public Control {
 public:
  using Control::Control;
  // Fires OnClick when the button is enabled and visible.
  void Click();
  DialogResult ModalResult() const { return modalResult_; }
  void SetModalResult(DialogResult result) { modalResult_ = result; }

 private:
  DialogResult modalResult_ = DialogResult::None;
};

// A one-line edit; its Caption is the label of a labelled edit.
class Edit : public Control {
 public:
  using Control::Control;
  const AStr& Text() const { return text_; }
  void SetText(AStrView text);
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool on);
  // Shown as "*" characters (a password box).
  bool Masked() const { return masked_; }
  void SetMasked(bool on);
  // The view lets only digits be typed.
  bool NumbersOnly() const { return numbersOnly_; }
  void SetNumbersOnly(bool on);

  Event<> OnChange;

 private:
  AStr text_;
  bool readOnly_ = false;
  bool masked_ = false;
  bool numbersOnly_ = false;
};

// A multi-line text held as its lines.
class Memo : public Control {
 public:
  using Control::Control;
  const std::vector<AStr>& Lines() const { return lines_; }
  int LineCount() const { return static_cast<int>(lines_.size()); }
  // The lines, each followed by CR LF.
  AStr Text() const;
  // Splits at CR LF, LF or a lone CR; a break at the very end makes no empty last line.
  void SetText(AStrView text);
  void SetLines(std::vector<AStr> lines);
  void AddLine(AStrView line);
  // Inserts before line `at` (at the end when `at` is past it).
  void InsertLine(int at, AStrView line);
  // Deletes line `at`; an index outside the lines is ignored.
  void DeleteLine(int at);
  void Clear() { SetLines({}); }
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool on);

  Event<> OnChange;

 private:
  void LinesChanged();
  std::vector<AStr> lines_;
  bool readOnly_ = false;
};

// A check box: OnClick fires whenever Checked really changes, by the user or by code.
class CheckBox : public Control {
 public:
  using Control::Control;
  bool Checked() const { return checked_; }
  void SetChecked(bool checked);
  // The user's click: toggles Checked when enabled.
  void Click();

 private:
  bool checked_ = false;
};

// A drop-down list of texts with one chosen item (-1: none).
class ComboBox : public Control {
 public:
  using Control::Control;
  const std::vector<AStr>& Items() const { return items_; }
  // New items; the choice becomes -1.
  void SetItems(std::vector<AStr> items);
  int ItemIndex() const { return itemIndex_; }
  // An index outside the items means none (-1). OnChange fires when the choice changes.
  void SetItemIndex(int index);
  // The chosen item's text; empty when none is chosen.
  AStr Text() const;

  Event<> OnChange;

 private:
  std::vector<AStr> items_;
  int itemIndex_ = -1;
};

// The panels of a status bar, each a text.
class StatusBar : public Control {
 public:
  using Control::Control;
  int PanelCount() const { return static_cast<int>(panels_.size()); }
  void SetPanelCount(int count);
  // Empty for a panel that does not exist.
  AStr PanelText(int panel) const;
  // Writing past the last panel adds panels up to it.
  void SetPanelText(int panel, AStrView text);

 private:
  std::vector<AStr> panels_;
};

class PageControl;

// One page of a page control: its Caption is the tab's text, Visible whether the tab is shown.
// A page adds itself to its page control and leaves it when destroyed.
class Page : public Control {
 public:
  Page(AStr name, PageControl& pages);
  ~Page() override;
  // The page control it is on; nullptr once that is destroyed.
  PageControl* Pages() const { return pages_; }

 private:
  friend class PageControl;
  PageControl* pages_;
};

// Pages with tabs; one page is active. OnChange fires when the active page changes.
class PageControl : public Control {
 public:
  using Control::Control;
  ~PageControl() override;
  const std::vector<Page*>& PageList() const { return pages_; }
  Page* ActivePage() const { return active_; }
  // The active page's position; -1 when none is active.
  int ActiveIndex() const;
  // A page of another page control is ignored.
  void SetActivePage(Page* page);

  Event<> OnChange;

 private:
  friend class Page;
  std::vector<Page*> pages_;
  Page* active_ = nullptr;
};

// A timer of the window on the event loop. OnTimer fires every Interval milliseconds while it
// is enabled. Enabling it, or changing the interval of an enabled timer, starts the count
// again; disabling and enabling it inside its own tick makes the next tick come a whole
// interval after the tick ends. A timer is made disabled, with the interval 1000. The loop must
// outlive the timer.
class Timer : public Control {
 public:
  Timer(AStr name, EventLoop& loop);
  ~Timer() override;
  int64_t Interval() const { return interval_; }
  void SetInterval(int64_t ms);
  void SetEnabled(bool enabled) override;

  Event<> OnTimer;

 private:
  void Apply();
  EventLoop& loop_;
  TimerId id_;
  int64_t interval_ = 1000;
};

// A picture box: the picture file it shows and the size it is drawn at inside the box (the
// view scales the file's picture to that size). An empty file shows nothing.
class Image : public Control {
 public:
  using Control::Control;
  const AStr& PictureFile() const { return file_; }
  int PictureWidth() const { return pictureWidth_; }
  int PictureHeight() const { return pictureHeight_; }
  // Asks the view to draw the file's picture at the size (the view reloads it even when the
  // path is the same, as the file may have been overwritten).
  void SetPicture(AStrView file, int width, int height);
  void ClearPicture() { SetPicture(u"", 0, 0); }

 private:
  AStr file_;
  int pictureWidth_ = 0;
  int pictureHeight_ = 0;
};

class Menu;

// An item of a menu: Caption, Enabled, Visible and Tag as every control, Checked, sub-items.
// An item whose caption is "-" is a separator.
class MenuItem : public Control {
 public:
  using Control::Control;
  bool Checked() const { return checked_; }
  void SetChecked(bool checked);
  bool IsSeparator() const { return Caption() == u"-"; }
  const std::vector<std::unique_ptr<MenuItem>>& Items() const { return items_; }
  // The user's choice of the item: fires OnClick when enabled.
  void Click();

 private:
  friend class Menu;
  bool checked_ = false;
  std::vector<std::unique_ptr<MenuItem>> items_;
};

// A pop-up menu (the tray's or a list's): a tree of items it owns.
class Menu : public Control {
 public:
  using Control::Control;
  const std::vector<std::unique_ptr<MenuItem>>& Items() const { return items_; }
  // Appends an item at the top level, or below `parent`.
  MenuItem& AddItem(AStr name, AStrView caption, MenuItem* parent = nullptr);
  MenuItem& AddSeparator(MenuItem* parent = nullptr);
  // The item of that name at any depth; nullptr when there is none.
  MenuItem* Find(AStrView name) const;
  void Clear();
  // Asks the view to open the menu at the pointer.
  void Popup() { Changed(ViewChange::Popup); }

 private:
  std::vector<std::unique_ptr<MenuItem>> items_;
};

// The icon in the system tray: its Hint is the icon's hint, Visible whether it is shown.
class TrayIcon : public Control {
 public:
  using Control::Control;
  // The name of the picture shown as the icon.
  const AStr& Icon() const { return icon_; }
  void SetIcon(AStrView icon);
  Menu* PopupMenu() const { return menu_; }
  void SetPopupMenu(Menu* menu) { menu_ = menu; }
  const AStr& BalloonTitle() const { return balloonTitle_; }
  const AStr& BalloonText() const { return balloonText_; }
  // Asks the view to show a balloon with these texts.
  void ShowBalloon(AStrView title, AStrView text);

 private:
  AStr icon_;
  Menu* menu_ = nullptr;
  AStr balloonTitle_;
  AStr balloonText_;
};

}  // namespace kovra
