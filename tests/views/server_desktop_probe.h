// What the desktop makes of the server window, read from the X server and the window manager
// rather than from the toolkit: the frame the window manager draws around it, the work area,
// whether the window manager still lists it; and the lines a test's code writes on standard error.
#pragma once
#include <wx/gdicmn.h>

#include <initializer_list>
#include <string>
#include <vector>

class wxWindow;

namespace kovra::testing {

// The window manager's frame around the top-level window (its decorations included), in screen
// pixels; empty when the window is not managed.
wxRect FrameOnScreen(wxWindow* window);
// The same of an X window (another program's).
wxRect FrameOnScreen(unsigned long window);
// The frame once the window manager has stopped moving and sizing it: alike over a few readings
// a moment apart (the loop run between them), or as it is when kPatienceMs passed.
wxRect FrameSettled(wxWindow* window);
// Waits until the top-level window is on the screen where the window manager leaves it; true when
// it is.
bool WindowPlaced(wxWindow* window);
wxRect FrameSettled(unsigned long window);
// The work area the window manager gives windows (_NET_WORKAREA of the first desktop).
wxRect WorkAreaOfScreen();
// True when the window manager lists the window among its clients (_NET_CLIENT_LIST): a window
// list, a pager or Alt+Tab can bring it back. A hidden (withdrawn) window is not listed.
bool ListedByWindowManager(wxWindow* window);
// True when the window is mapped and viewable on the screen.
bool ViewableOnScreen(wxWindow* window);
// Asks the window manager to activate the window, as a window list does (_NET_ACTIVE_WINDOW).
void ActivateThroughWindowManager(wxWindow* window);

// Runs xdotool with the arguments (keys typed go to the window with the keyboard focus) and
// gives what it printed; "" when it failed.
std::string XDo(std::vector<std::string> arguments);
// xdotool running while the test goes on (running the window's loop, so that the window answers
// each key as it comes, as it does for a person typing).
class BackgroundXDo {
 public:
  explicit BackgroundXDo(std::vector<std::string> arguments);
  ~BackgroundXDo();
  BackgroundXDo(const BackgroundXDo&) = delete;
  BackgroundXDo& operator=(const BackgroundXDo&) = delete;
  // Waits for its end; true when it did what it was asked.
  bool Wait();

 private:
  int pid_ = -1;
};

// While it lives, what is written on standard error goes to a file of its own instead.
class StandardErrorCapture {
 public:
  StandardErrorCapture();
  ~StandardErrorCapture();
  StandardErrorCapture(const StandardErrorCapture&) = delete;
  StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;
  // What was written so far.
  std::string Text() const;

 private:
  int saved_ = -1;
  int file_ = -1;
};

// The lines of the text that hold one of the marks, each followed by a line break.
std::string LinesHolding(const std::string& text, std::initializer_list<const char*> marks);
// The toolkit's warnings to its developers.
inline std::string ToolkitWarnings(const std::string& text) {
  return LinesHolding(text, {"Gtk-CRITICAL", "Gtk-WARNING", "GLib-CRITICAL", "Gdk-CRITICAL"});
}

}  // namespace kovra::testing
