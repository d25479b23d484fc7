// The test's system tray over Xlib (its own connection to the display).
#include "fake_tray.h"

#include <X11/Xlib.h>
#include <X11/Xatom.h>

namespace kovra::testing {

namespace {

constexpr long kRequestDock = 0;

}  // namespace

FakeTray::FakeTray() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return;
  const int screen = DefaultScreen(display);
  const ::Window root = RootWindow(display, screen);
  left_ = DisplayWidth(display, screen) - kIcon * kRoom;
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  attributes.background_pixel = WhitePixel(display, screen);
  const ::Window window = XCreateWindow(display, root, left_, 0, kIcon * kRoom, kIcon, 0, CopyFromParent, InputOutput,
                                        CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
  XMapRaised(display, window);
  const Atom selection = XInternAtom(display, "_NET_SYSTEM_TRAY_S0", False);
  XSetSelectionOwner(display, selection, window, CurrentTime);
  if (XGetSelectionOwner(display, selection) != window) {
    XCloseDisplay(display);
    return;
  }
  // The manager tells the screen it is there, as the tray protocol asks.
  XEvent announce{};
  announce.xclient.type = ClientMessage;
  announce.xclient.window = root;
  announce.xclient.message_type = XInternAtom(display, "MANAGER", False);
  announce.xclient.format = 32;
  announce.xclient.data.l[0] = CurrentTime;
  announce.xclient.data.l[1] = static_cast<long>(selection);
  announce.xclient.data.l[2] = static_cast<long>(window);
  XSendEvent(display, root, False, StructureNotifyMask, &announce);
  XFlush(display);
  display_ = display;
  window_ = window;
  opcode_ = XInternAtom(display, "_NET_SYSTEM_TRAY_OPCODE", False);
}

FakeTray::~FakeTray() {
  if (display_ == nullptr) return;
  auto* display = static_cast<Display*>(display_);
  // The icons go back to the screen first: a window destroyed takes its children with it, and
  // their owner would draw into windows that are gone.
  for (int i = 0; i < icons_ && i < kRoom; ++i) {
    XUnmapWindow(display, docked_[i]);
    XReparentWindow(display, docked_[i], DefaultRootWindow(display), 0, 0);
  }
  XSync(display, False);
  XDestroyWindow(display, window_);
  XCloseDisplay(display);
}

void FakeTray::Serve() {
  if (display_ == nullptr) return;
  auto* display = static_cast<Display*>(display_);
  while (XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type != ClientMessage || event.xclient.message_type != opcode_ || event.xclient.data.l[1] != kRequestDock) {
      continue;
    }
    const auto icon = static_cast<::Window>(event.xclient.data.l[2]);
    XReparentWindow(display, icon, window_, icons_ * kIcon, 0);
    XResizeWindow(display, icon, kIcon, kIcon);
    XMapRaised(display, icon);
    XFlush(display);
    if (icons_ < kRoom) docked_[icons_] = icon;
    ++icons_;
  }
}

}  // namespace kovra::testing
