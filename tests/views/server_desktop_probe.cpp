// Reading the server window's place from the X server and its window manager.
#include "server_desktop_probe.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <stdio.h>
#include <unistd.h>
#include <wx/window.h>

#include <chrono>
#include <vector>

#include "screen_capture.h"

// Xlib last: its macros (None, Status, Bool ...) clash with names of the program.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace kovra::testing {

// Reads a window's frame, visibility and listing from the X server and window manager, drives the
// desktop through xdotool and captures standard error. The functions that read X directly open
// their own display connection and close it before returning, so nothing is kept between calls.
// WindowPlaced builds on FrameSettled, which compares repeated FrameOnScreen readings while the
// event loop runs. XDo and BackgroundXDo share one way to start and judge the process, but only
// the second lets the test go on meanwhile.
wxRect FrameOnScreen(wxWindow* window) { return FrameOnScreen(XidOf(window)); }

wxRect FrameOnScreen(unsigned long window) {
  const ::Window xid = window;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr || xid == 0) {
    if (display != nullptr) XCloseDisplay(display);
    return wxRect();
  }
  wxRect frame;
  XWindowAttributes attributes;
  ::Window child = 0;
  int x = 0;
  int y = 0;
  // The attributes' own x and y are relative to the parent, which may be the window manager's
  // frame, so the origin is translated to the root window.
  if (XGetWindowAttributes(display, xid, &attributes) != 0 &&
      XTranslateCoordinates(display, xid, DefaultRootWindow(display), 0, 0, &x, &y, &child) != 0) {
    // left, right, top, bottom
    const std::vector<long> extents = WindowProperty(display, xid, "_NET_FRAME_EXTENTS", XA_CARDINAL);
    long left = 0, right = 0, top = 0, bottom = 0;
    if (extents.size() == 4) {
      left = extents[0];
      right = extents[1];
      top = extents[2];
      bottom = extents[3];
    }
    // A client at 100,80 sized 700x450 with extents 1, 1, 20, 5 gives 99,60 and 702x475. Without
    // four extents the client rectangle itself is returned.
    frame = wxRect(x - static_cast<int>(left), y - static_cast<int>(top),
                   attributes.width + static_cast<int>(left + right), attributes.height + static_cast<int>(top + bottom));
  }
  XCloseDisplay(display);
  return frame;
}

wxRect FrameSettled(wxWindow* window) { return FrameSettled(XidOf(window)); }

wxRect FrameSettled(unsigned long window) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
  wxRect last = FrameOnScreen(window);
  for (int alike = 0; alike < 3 && std::chrono::steady_clock::now() < end;) {
    Pump(100);
    const wxRect now = FrameOnScreen(window);
    // Any change starts the count again, so settling takes three equal readings in a row.
    alike = now == last ? alike + 1 : 0;
    last = now;
  }
  return last;
}

bool WindowPlaced(wxWindow* window) {
  // Equal empty rectangles would count as settled too, so a real frame is awaited first.
  const bool shown =
      PumpUntil([window] { return window->IsShownOnScreen() && ViewableOnScreen(window) && !FrameOnScreen(window).IsEmpty(); });
  return shown && !FrameSettled(window).IsEmpty();
}

wxRect WorkAreaOfScreen() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return wxRect();
  const std::vector<long> area = WindowProperty(display, DefaultRootWindow(display), "_NET_WORKAREA", XA_CARDINAL);
  XCloseDisplay(display);
  // The property holds x, y, width and height for each desktop in turn; the first four belong to
  // the first desktop.
  if (area.size() < 4) return wxRect();
  return wxRect(static_cast<int>(area[0]), static_cast<int>(area[1]), static_cast<int>(area[2]),
                static_cast<int>(area[3]));
}

bool ListedByWindowManager(wxWindow* window) {
  const ::Window xid = XidOf(window);
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  bool listed = false;
  for (long client : WindowProperty(display, DefaultRootWindow(display), "_NET_CLIENT_LIST", XA_WINDOW)) {
    listed = listed || static_cast<::Window>(client) == xid;
  }
  XCloseDisplay(display);
  return listed && xid != 0;
}

bool ViewableOnScreen(wxWindow* window) {
  const ::Window xid = XidOf(window);
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  XWindowAttributes attributes;
  const bool viewable = xid != 0 && XGetWindowAttributes(display, xid, &attributes) != 0 &&
                        attributes.map_state == IsViewable;
  XCloseDisplay(display);
  return viewable;
}

void ActivateThroughWindowManager(wxWindow* window) {
  SendClientMessage(XidOf(window), "_NET_ACTIVE_WINDOW", 2L /* asked by a pager or window list */, true);
}

StandardErrorCapture::StandardErrorCapture() {
  fflush(stderr);
  char name[] = "/tmp/kovra-stderr-XXXXXX";
  file_ = mkstemp(name);
  if (file_ < 0) return;
  // The open descriptor keeps the nameless file alive until it is closed.
  unlink(name);
  saved_ = dup(STDERR_FILENO);
  dup2(file_, STDERR_FILENO);
}

StandardErrorCapture::~StandardErrorCapture() {
  // Must come before the descriptor is restored, so that buffered text still lands in the file.
  fflush(stderr);
  if (saved_ >= 0) {
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  // What was captured is written on the real standard error too, for whoever reads the log.
  const std::string text = Text();
  const ssize_t written = write(STDERR_FILENO, text.data(), text.size());
  (void)written;
  if (file_ >= 0) close(file_);
}

std::string StandardErrorCapture::Text() const {
  fflush(stderr);
  std::string text;
  if (file_ < 0) return text;
  char buffer[4096];
  for (off_t at = 0;;) {
    // The duplicated descriptor shares its offset with file_; pread leaves that offset alone, so
    // later writes still append.
    const ssize_t n = pread(file_, buffer, sizeof buffer, at);
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
    at += n;
  }
  return text;
}

// Runs xdotool with the arguments and gives what it printed ("" when it failed).
namespace {

// Starts xdotool with the arguments, its standard output into the descriptor (none: -1).
pid_t StartXDo(std::vector<std::string> arguments, int out) {
  // Inserted before the pointers are taken, since growing the vector can move the strings.
  arguments.insert(arguments.begin(), "xdotool");
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    if (out >= 0) dup2(out, STDOUT_FILENO);
    execvp("xdotool", argv.data());
    // Reached only when exec fails; _exit skips the exit handlers and stdio buffers copied from
    // the test.
    _exit(127);
  }
  return pid;
}

bool EndedWell(pid_t pid) {
  int status = -1;
  // A failed fork gives -1, which waitpid would take as any child.
  return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

std::string XDo(std::vector<std::string> arguments) {
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return "";
  const pid_t pid = StartXDo(std::move(arguments), out[1]);
  // While the parent holds the write end, the read loop would never see the end of the output.
  close(out[1]);
  std::string printed;
  char buffer[256];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) printed.append(buffer, static_cast<size_t>(n));
  close(out[0]);
  // Waited for only after draining, as a full pipe would block xdotool.
  return EndedWell(pid) ? printed : "";
}

BackgroundXDo::BackgroundXDo(std::vector<std::string> arguments) : pid_(StartXDo(std::move(arguments), -1)) {}

bool BackgroundXDo::Wait() {
  const bool well = EndedWell(pid_);
  // Keeps the destructor from waiting again; a second Wait returns false.
  pid_ = -1;
  return well;
}

BackgroundXDo::~BackgroundXDo() {
  if (pid_ > 0) Wait();
}

std::string LinesHolding(const std::string& text, std::initializer_list<const char*> marks) {
  std::string found;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    for (const char* mark : marks) {
      if (line.find(mark) != std::string::npos) {
        found += line + "\n";
        // A line with several marks is added once.
        break;
      }
    }
    start = end + 1;
  }
  return found;
}

}  // namespace kovra::testing
