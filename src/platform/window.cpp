// The window model: its controls by name, showing and hiding, closing, focus and modal runs.
#include "platform/window.h"

#include "platform/desktop.h"

namespace kovra {

// The base setter is called by name, so a new window starts hidden without firing OnHide.
Window::Window(AStr name) : Control(std::move(name)) { Control::SetVisible(false); }

Window::~Window() {
  // Cleared first, so Focused() never gives a control that the loop below has already destroyed.
  focused_ = nullptr;
  while (!controls_.empty()) controls_.pop_back();
}

void Window::ThrowDuplicate(AStrView name) const {
  throw Exception(u"Window " + Name() + u" already has a control named " + AStr(name));
}

void Window::ThrowMissing(AStrView name) const {
  throw Exception(u"Window " + Name() + u" has no control named " + AStr(name) + u" of that kind");
}

void Window::Adopt(std::unique_ptr<Control> control) {
  control->owner_ = this;
  // Indexed before the move empties the pointer. The raw pointer stays valid when controls_ grows,
  // since only the owning pointers move.
  byName_[control->Name()] = control.get();
  controls_.push_back(std::move(control));
}

Control* Window::Find(AStrView name) const {
  auto it = byName_.find(AStr(name));
  return it == byName_.end() ? nullptr : it->second;
}

void Window::SetVisible(bool visible) {
  if (Visible() == visible) return;
  Control::SetVisible(visible);
  if (visible) Fire(OnShow); else Fire(OnHide);
}

bool Window::Close() {
  bool canClose = true;
  Fire(OnCloseQuery, canClose);
  if (!canClose) return false;
  // OnHide fires before OnClose. A window already hidden still fires OnClose, but not OnHide.
  Hide();
  Fire(OnClose);
  return true;
}

void Window::SetState(WindowState state) {
  if (state_ == state) return;
  state_ = state;
  Changed();
  Fire(OnResize);
}

void Window::SetFocus(Control* control) {
  if (control != nullptr && control->Owner() != this) return;
  if (focused_ == control) return;
  Control* old = focused_;
  // Stored before the events, so handlers of OnExit and OnEnter already see the new focus.
  focused_ = control;
  if (old != nullptr) old->Fire(old->OnExit);
  if (control != nullptr) control->Fire(control->OnEnter);
}

DialogResult Window::ShowModal() {
  // Without this reset, choosing the same result as in the previous run would return early in
  // SetModalResult and never reach Changed().
  modalResult_ = DialogResult::None;
  modal_ = true;
  const DialogResult result = CurrentDesktop().RunModal(*this);
  modal_ = false;
  modalResult_ = result;
  return result;
}

void Window::SetModalResult(DialogResult result) {
  if (modalResult_ == result) return;
  modalResult_ = result;
  Changed();
}

}  // namespace kovra
