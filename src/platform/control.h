// The base of every window control: a named object holding its state as plain data, with
// handlers that the window attaches and detaches, and one observer through which a view learns
// that the state changed.
//
// Rules every control keeps:
// - A setter changes the state and fires the change (or click) handler only when the new value
//   differs from the old one, whoever calls it: the window's own code, a view passing on what
//   the user did, or a test.
// - A handler is detached by assigning nullptr to it. `SilentHandlers` keeps the handlers of a
//   control, or of a whole window and all its controls, from firing while it lives: the window
//   sets its controls from a settings file inside one.
// - After any change of state the observer (the view, when there is one) is told.
#pragma once
#include <cstdint>
#include <functional>
#include <utility>

#include "runtime/astr.h"

namespace kovra {

class Window;

// A handler slot. Assigning a function attaches it, assigning nullptr detaches it.
template <typename... Args>
class Event {
 public:
  Event& operator=(std::function<void(Args...)> handler) {
    handler_ = std::move(handler);
    return *this;
  }
  Event& operator=(std::nullptr_t) {
    handler_ = nullptr;
    return *this;
  }
  explicit operator bool() const { return static_cast<bool>(handler_); }

 private:
  friend class Control;
  std::function<void(Args...)> handler_;
};

enum class MouseButton { Left, Right, Middle };

// Key codes a view hands to OnKeyDown.
constexpr int kKeyEnter = 13;
constexpr int kKeyEscape = 27;
constexpr int kKeyUp = 38;
constexpr int kKeyDown = 40;

// What the observer is told about.
enum class ViewChange {
  State,         // any state of the control changed: the view shows it again
  BringToFront,  // a window asks to be raised above the others
  Popup,         // a menu asks to be opened at the pointer
  Balloon,       // a tray icon asks to show its balloon
};

class Control {
 public:
  explicit Control(AStr name) : name_(std::move(name)) {}
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;
  virtual ~Control() = default;

  const AStr& Name() const { return name_; }
  // The window the control belongs to (none for a window itself or a free control).
  Window* Owner() const { return owner_; }

  // The text a control shows as its label or title (a label's text, a button's or check box's
  // caption, a page's tab, a window's title).
  const AStr& Caption() const { return caption_; }
  void SetCaption(AStrView caption);
  const AStr& Hint() const { return hint_; }
  void SetHint(AStrView hint);
  bool Visible() const { return visible_; }
  virtual void SetVisible(bool visible);
  bool Enabled() const { return enabled_; }
  virtual void SetEnabled(bool enabled);
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetSize(int width, int height);
  int64_t Tag() const { return tag_; }
  void SetTag(int64_t tag) { tag_ = tag; }

  // What the user did, passed on by a view (or played by a test). Each fires its handler.
  Event<> OnClick;
  Event<> OnDblClick;
  Event<MouseButton, int, int> OnMouseDown;  // button, x, y in the control's own pixels
  Event<MouseButton, int, int> OnMouseUp;
  Event<int> OnKeyDown;                      // one of the kKey codes, or a character code
  Event<> OnEnter;                           // the control got the keyboard focus
  Event<> OnExit;                            // the control lost it
  void DblClick() { Fire(OnDblClick); }
  void MouseDown(MouseButton button, int x, int y) { Fire(OnMouseDown, button, x, y); }
  void MouseUp(MouseButton button, int x, int y) { Fire(OnMouseUp, button, x, y); }
  void KeyDown(int key) { Fire(OnKeyDown, key); }
  // The control lost the focus outside a window's focus change (code running its exit handler).
  void Exit() { Fire(OnExit); }

  // The view's observer; a new one replaces the old, nullptr removes it.
  void SetObserver(std::function<void(Control&, ViewChange)> observer) { observer_ = std::move(observer); }

  // True while a SilentHandlers scope holds this control or its window.
  bool Silenced() const;

 protected:
  // Fires a handler unless the control is silenced. The handler is copied first, so it may
  // replace or detach itself.
  template <typename... Args, typename... Given>
  void Fire(const Event<Args...>& event, Given&&... args) {
    if (!event.handler_ || Silenced()) return;
    const std::function<void(Args...)> handler = event.handler_;
    handler(std::forward<Given>(args)...);
  }
  // Tells the observer.
  void Changed(ViewChange change = ViewChange::State);

 private:
  friend class Window;
  friend class Menu;  // its items belong to the menu's window
  friend class SilentHandlers;

  AStr name_;
  Window* owner_ = nullptr;
  AStr caption_;
  AStr hint_;
  bool visible_ = true;
  bool enabled_ = true;
  int width_ = 0;
  int height_ = 0;
  int64_t tag_ = 0;
  int silenced_ = 0;
  std::function<void(Control&, ViewChange)> observer_;
};

// While it lives, no handler of the control fires; for a window, no handler of the window or of
// any of its controls. Scopes nest.
class SilentHandlers {
 public:
  explicit SilentHandlers(Control& control) : control_(control) { ++control_.silenced_; }
  SilentHandlers(const SilentHandlers&) = delete;
  SilentHandlers& operator=(const SilentHandlers&) = delete;
  ~SilentHandlers() { --control_.silenced_; }

 private:
  Control& control_;
};

}  // namespace kovra
