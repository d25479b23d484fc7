// A system tray for the views' tests: the virtual display has none, so this one claims the
// tray selection of the screen, takes in the icons that ask to dock, and shows them side by
// side in a small window at the top right corner of the screen, as a panel would, outside the
// window manager's care.
#pragma once
#include <wx/gdicmn.h>

namespace kovra::testing {

class FakeTray {
 public:
  FakeTray();
  ~FakeTray();
  FakeTray(const FakeTray&) = delete;
  FakeTray& operator=(const FakeTray&) = delete;
  bool Running() const { return display_ != nullptr; }
  // Takes in the icons that asked to dock since the last call; call it while the loop runs.
  void Serve();
  int Icons() const { return icons_; }
  // The screen point of the centre of the icon docked first.
  wxPoint FirstIcon() const { return wxPoint(left_ + kIcon / 2, kIcon / 2); }

 private:
  static constexpr int kIcon = 24;
  static constexpr int kRoom = 4;  // icons the tray has room for
  int left_ = 0;
  void* display_ = nullptr;
  unsigned long window_ = 0;
  unsigned long opcode_ = 0;
  int icons_ = 0;
  unsigned long docked_[kRoom] = {};
};

}  // namespace kovra::testing
