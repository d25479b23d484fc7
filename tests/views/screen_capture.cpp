// Reads the screen of the virtual display straight from the X server.
#include "screen_capture.h"
#include "server_desktop_probe.h"

// GoogleTest before the display's headers, whose macros clash with its names.
#include <gtest/gtest.h>

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <wx/dialog.h>
#include <wx/window.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <variant>

// Xlib last and only here: its macros (None, Status, Bool ...) clash with names of the program.
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

namespace kovra::testing {

namespace {

// One colour channel of a pixel, by the channel's mask.
unsigned char Channel(unsigned long pixel, unsigned long mask) {
  if (mask == 0) return 0;
  return static_cast<unsigned char>((pixel & mask) >> __builtin_ctzl(mask));
}

}  // namespace

// The pixels of the screen inside the rectangle (screen coordinates), as the display holds them
// now. They are read from the X server itself: a wxScreenDC reads through the toolkit's cached
// surface of the root window, which keeps giving the screen as it was at the first reading.
wxImage CaptureScreen(const wxRect& asked) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return wxImage();
  const ::Window root = DefaultRootWindow(display);
  XWindowAttributes screen;
  XGetWindowAttributes(display, root, &screen);
  const wxRect rect = asked.Intersect(wxRect(0, 0, screen.width, screen.height));
  wxImage image;
  if (!rect.IsEmpty()) {
    XImage* shot = XGetImage(display, root, rect.x, rect.y, static_cast<unsigned>(rect.width),
                             static_cast<unsigned>(rect.height), AllPlanes, ZPixmap);
    if (shot != nullptr) {
      image.Create(rect.width, rect.height, false);
      unsigned char* out = image.GetData();
      const bool direct = shot->bits_per_pixel == 32 && shot->byte_order == LSBFirst;
      for (int y = 0; y < rect.height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(shot->data + static_cast<long>(y) * shot->bytes_per_line);
        for (int x = 0; x < rect.width; ++x) {
          // Read straight from the image's rows where they hold one 32-bit word a pixel.
          const unsigned long pixel = direct ? row[x] : XGetPixel(shot, x, y);
          *out++ = Channel(pixel, shot->red_mask);
          *out++ = Channel(pixel, shot->green_mask);
          *out++ = Channel(pixel, shot->blue_mask);
        }
      }
      XDestroyImage(shot);
    }
  }
  XCloseDisplay(display);
  return image;
}

wxImage CaptureSettled(const wxRect& rect, int ms, int quietMs) {
  // Alike over this many readings and quietMs: a window drawing by parts shows no change between
  // two readings close together more often than over these. A blinking caret is no change: a few
  // pixels of a large area may differ.
  constexpr int kAlikeReadings = 3;
  const auto alikeFor = std::chrono::milliseconds(quietMs);
  const double blink = std::min(40.0, rect.width * rect.height / 2000.0) / std::max(1, rect.width * rect.height);
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  wxImage last;
  int alike = 0;
  auto alikeSince = std::chrono::steady_clock::now();
  for (;;) {
    // Whatever was asked of the display is done, and what it answered is handled.
    gdk_display_sync(gdk_display_get_default());
    Pump(100);
    wxImage now = CaptureScreen(rect);
    const auto at = std::chrono::steady_clock::now();
    if (last.IsOk() && DifferingShare(last, now) <= blink) {
      ++alike;
    } else {
      alike = 0;
      alikeSince = at;
    }
    if ((alike >= kAlikeReadings && at - alikeSince >= alikeFor) || at >= end) return now;
    last = std::move(now);
  }
}

wxImage CaptureWindow(wxWindow* window) {
  if (wxWindow* top = wxGetTopLevelParent(window)) WindowPlaced(top);
  window->Raise();
  window->Refresh();
  window->Update();
  return CaptureSettled(window->GetScreenRect());
}

namespace {

constexpr int kModalTickMs = 50;
// A dialog not yet made the active window by the window manager (it is busy) is waited for this
// long before keys are sent anyway (a desktop without a window manager never makes it active).
constexpr int kActiveWaitTicks = 10000 / kModalTickMs;

}  // namespace

WhenModal::WhenModal(std::function<void()> action, int boundMs)
    : action_(std::move(action)), ticksLeft_(boundMs / kModalTickMs) {
  Start(kModalTickMs);
}

WhenModal::~WhenModal() { Stop(); }

void WhenModal::Notify() {
  if (--ticksLeft_ <= 0) {
    Stop();
    rescued_ = EndModalDialogsAndMenus();
    return;
  }
  if (acted_) return;
  GtkWidget* grab = gtk_grab_get_current();
  if (grab == nullptr) {
    grabbedTicks_ = 0;
    return;
  }
  // Drawn and given the focus by the window manager by now (or, without one, held a while).
  GtkWidget* top = gtk_widget_get_toplevel(grab);
  const bool active = GTK_IS_WINDOW(top) && gtk_window_is_active(GTK_WINDOW(top));
  ++grabbedTicks_;
  if (grabbedTicks_ < 4 || (!active && !GTK_IS_MENU(grab) && grabbedTicks_ < kActiveWaitTicks)) return;
  acted_ = true;
  action_();
}

bool EndModalDialogsAndMenus() {
  bool ended = false;
  for (wxWindow* window : wxTopLevelWindows) {
    auto* dialog = dynamic_cast<wxDialog*>(window);
    if (dialog != nullptr && dialog->IsModal()) {
      dialog->EndModal(wxID_CANCEL);
      ended = true;
    }
  }
  GList* windows = gtk_window_list_toplevels();
  for (GList* item = windows; item != nullptr; item = item->next) {
    GtkWidget* widget = GTK_WIDGET(item->data);
    if (!gtk_widget_get_visible(widget)) continue;
    if (GTK_IS_DIALOG(widget) && gtk_window_get_modal(GTK_WINDOW(widget))) {
      gtk_dialog_response(GTK_DIALOG(widget), GTK_RESPONSE_DELETE_EVENT);
      ended = true;
    }
    GtkWidget* child = GTK_IS_BIN(widget) ? gtk_bin_get_child(GTK_BIN(widget)) : nullptr;
    if (child != nullptr && GTK_IS_MENU(child)) {
      gtk_menu_shell_cancel(GTK_MENU_SHELL(child));
      ended = true;
    }
  }
  g_list_free(windows);
  return ended;
}

bool ProcessShowsWindow(long pid) { return !ShownWindowsOf(pid).empty(); }

std::vector<unsigned long> ShownWindowsOf(long pid) {
  std::vector<unsigned long> found;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return found;
  // Level by level from the root: its children, then theirs.
  std::vector<::Window> level{DefaultRootWindow(display)};
  for (int depth = 0; depth < 4 && !level.empty(); ++depth) {
    std::vector<::Window> next;
    for (const ::Window window : level) {
      ::Window root = 0;
      ::Window parent = 0;
      ::Window* children = nullptr;
      unsigned int count = 0;
      if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) continue;
      for (unsigned int i = 0; i < count; ++i) {
        next.push_back(children[i]);
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, children[i], &attributes) == 0 || attributes.map_state != IsViewable) continue;
        const std::vector<long> owner = WindowProperty(display, children[i], "_NET_WM_PID", XA_CARDINAL);
        if (owner.size() == 1 && owner[0] == pid) found.push_back(children[i]);
      }
      if (children != nullptr) XFree(children);
    }
    level = std::move(next);
  }
  XCloseDisplay(display);
  return found;
}

unsigned long XidOf(wxWindow* window) {
  GdkWindow* shown = gtk_widget_get_window(window->GetHandle());
  return shown == nullptr ? 0 : GDK_WINDOW_XID(shown);
}

std::vector<long> WindowProperty(Display* display, unsigned long window, const char* name, unsigned long kind) {
  std::vector<long> items;
  const Atom atom = XInternAtom(display, name, True);
  if (atom == 0) return items;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, atom, 0, 1024, False, kind, &type, &format, &count, &after, &data) ==
          Success &&
      data != nullptr && format == 32) {
    const long* values = reinterpret_cast<const long*>(data);
    items.assign(values, values + count);
  }
  if (data != nullptr) XFree(data);
  return items;
}

void RequestClose(wxWindow* window) {
  if (const unsigned long xid = XidOf(window); xid != 0) RequestClose(xid);
}

void RequestClose(unsigned long target) {
  SendClientMessage(target, "WM_PROTOCOLS", "WM_DELETE_WINDOW", false);
}

void SendClientMessage(unsigned long window, const char* type, std::variant<long, const char*> first,
                       bool toWindowManager) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, type, False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = std::holds_alternative<long>(first)
                                ? std::get<long>(first)
                                : static_cast<long>(XInternAtom(display, std::get<const char*>(first), False));
  event.xclient.data.l[1] = CurrentTime;
  if (toWindowManager) {
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  } else {
    XSendEvent(display, window, False, NoEventMask, &event);
  }
  XFlush(display);
  XCloseDisplay(display);
}

namespace {

// The last resort against a test that hangs where no guard of its own can act (a nested loop of
// the toolkit that never returns): a test still running after the bound ends the test program
// with a line naming it, so the run fails at once instead of waiting for ever.
class TestTimeBound : public ::testing::EmptyTestEventListener {
 public:
  static constexpr std::chrono::seconds kBound{240};

  TestTimeBound() : watcher_([this] { Watch(); }) {}
  ~TestTimeBound() override {
    {
      const std::lock_guard<std::mutex> hold(lock_);
      ending_ = true;
    }
    changed_.notify_all();
    watcher_.join();
  }
  void OnTestStart(const ::testing::TestInfo& test) override {
    const std::lock_guard<std::mutex> hold(lock_);
    name_ = std::string(test.test_suite_name()) + "." + test.name();
    deadline_ = std::chrono::steady_clock::now() + kBound;
    running_ = true;
    changed_.notify_all();
  }
  void OnTestEnd(const ::testing::TestInfo&) override {
    const std::lock_guard<std::mutex> hold(lock_);
    running_ = false;
    changed_.notify_all();
  }

 private:
  void Watch() {
    std::unique_lock<std::mutex> hold(lock_);
    while (!ending_) {
      if (!running_) {
        changed_.wait(hold);
        continue;
      }
      if (changed_.wait_until(hold, deadline_) == std::cv_status::timeout && running_ && !ending_ &&
          std::chrono::steady_clock::now() >= deadline_) {
        std::fprintf(stderr, "\n%s ran past its bound of %lld s: the test program stops here\n", name_.c_str(),
                     static_cast<long long>(kBound.count()));
        std::fflush(stderr);
        std::_Exit(3);
      }
    }
  }

  std::mutex lock_;
  std::condition_variable changed_;
  std::string name_;
  std::chrono::steady_clock::time_point deadline_;
  bool running_ = false;
  bool ending_ = false;
  std::thread watcher_;
};

[[maybe_unused]] const bool kBoundWatched = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new TestTimeBound);
  return true;
}();

}  // namespace

}  // namespace kovra::testing
