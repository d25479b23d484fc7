// The state every control shares, and the silence check that covers a control's window.
#include "platform/control.h"

#include "platform/window.h"

namespace kovra {

// Each setter returns early on an equal value, otherwise stores it and calls Changed, which passes
// the control to the observer if one is set. Handlers go through Fire instead, which asks Silenced
// first.
void Control::SetCaption(AStrView caption) {
  if (caption_ == caption) return;
  caption_ = AStr(caption);
  Changed();
}

void Control::SetHint(AStrView hint) {
  if (hint_ == hint) return;
  hint_ = AStr(hint);
  Changed();
}

void Control::SetVisible(bool visible) {
  if (visible_ == visible) return;
  visible_ = visible;
  Changed();
}

void Control::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  Changed();
}

void Control::SetSize(int width, int height) {
  if (width_ == width && height_ == height) return;
  width_ = width;
  height_ = height;
  Changed();
}

bool Control::Silenced() const {
  if (silenced_ > 0) return true;
  // Only one level up is checked, since a control's owner is its window.
  const Control* window = owner_;
  return window != nullptr && window->silenced_ > 0;
}

void Control::Changed(ViewChange change) {
  if (observer_) observer_(*this, change);
}

}  // namespace kovra
