// A window (form) as a model: it owns its controls, known by name, and holds its own state
// (title in Caption, shown or hidden, minimised, focus, modal result). A view binds it to a real
// window; without a display it works the same, headless.
#pragma once
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/controls.h"
#include "runtime/exception.h"

namespace kovra {

enum class WindowState { Normal, Minimized, Maximized };

class Window : public Control {
 public:
  // A window is made hidden.
  explicit Window(AStr name);
  // Destroys the controls newest first.
  ~Window() override;

  // Makes a control of kind T named `name` (further arguments go to its constructor after the
  // name) and gives it. A name already in use is an error (Exception).
  template <typename T, typename... Args>
  T& Add(AStr name, Args&&... args) {
    if (Find(name) != nullptr) ThrowDuplicate(name);
    auto control = std::make_unique<T>(std::move(name), std::forward<Args>(args)...);
    T& result = *control;
    Adopt(std::move(control));
    return result;
  }
  // The control of that name; nullptr when there is none.
  Control* Find(AStrView name) const;
  // The control of that name and kind; an Exception names it when there is none.
  template <typename T>
  T& Get(AStrView name) const {
    if (T* control = dynamic_cast<T*>(Find(name))) return *control;
    ThrowMissing(name);
  }
  const std::vector<std::unique_ptr<Control>>& Controls() const { return controls_; }

  // Shown and hidden: OnShow and OnHide fire when it really changes.
  void SetVisible(bool visible) override;
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  // A close request (the window's close box, or code): OnCloseQuery may refuse it; otherwise
  // the window is hidden and OnClose fires. Gives whether it closed.
  bool Close();
  // The user brought the window to the front: fires OnActivate.
  void Activate() { Fire(OnActivate); }
  // Asks the view to raise the window above the others.
  void BringToFront() { Changed(ViewChange::BringToFront); }

  WindowState State() const { return state_; }
  // OnResize fires when the state really changes.
  void SetState(WindowState state);

  // The control with the keyboard focus (nullptr: none). Moving it fires OnExit of the old one
  // and OnEnter of the new one.
  Control* Focused() const { return focused_; }
  void SetFocus(Control* control);

  // Shows the window as a modal dialog through the desktop and gives how it was closed.
  DialogResult ShowModal();
  bool IsModal() const { return modal_; }
  DialogResult ModalResult() const { return modalResult_; }
  // Setting a result other than None while modal ends the modal run with it.
  void SetModalResult(DialogResult result);

  Event<> OnShow;
  Event<> OnHide;
  Event<> OnActivate;
  Event<> OnResize;
  Event<bool&> OnCloseQuery;  // set the flag to false to refuse
  Event<> OnClose;

 private:
  [[noreturn]] void ThrowDuplicate(AStrView name) const;
  [[noreturn]] void ThrowMissing(AStrView name) const;
  void Adopt(std::unique_ptr<Control> control);

  std::vector<std::unique_ptr<Control>> controls_;
  std::unordered_map<AStr, Control*> byName_;
  Control* focused_ = nullptr;
  WindowState state_ = WindowState::Normal;
  bool modal_ = false;
  DialogResult modalResult_ = DialogResult::None;
};

}  // namespace kovra
