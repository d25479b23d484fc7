// Helpers of the views' tests: running the wx loop for a while or until something holds, and
// reading what the virtual display shows (a window's area of the screen) as a person would see
// it, saved as a PNG file in the screenshots folder of the build.
#pragma once
#include <sys/stat.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/image.h>
#include <wx/timer.h>
#include <wx/window.h>

#include <chrono>
#include <functional>
#include <string>
#include <variant>
#include <vector>

struct _XDisplay;

namespace kovra::testing {

// How long a test waits at most for what it waits for (a window shown, a page loaded, a tree
// filled, a dialog gone): long enough for a machine whose every core is busy with other work. A
// wait ends as soon as its condition holds, so on a quiet machine none takes long.
constexpr int kPatienceMs = 120000;

// Runs the loop for the time given.
inline void Pump(int ms = 300) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    wxTheApp->Yield(true);
    usleep(10000);
  }
}

// Runs the loop until the condition holds or the time is over; true when it held.
inline bool PumpUntil(const std::function<bool()>& condition, int ms = kPatienceMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    wxTheApp->Yield(true);
    if (condition()) return true;
    usleep(10000);
  }
  return condition();
}

// Runs the action once a modal dialog or a popup menu holds the pointer and keys (the toolkit's
// grab) and has had a moment to be drawn, however long it takes to open on a busy machine: keys
// sent earlier would go elsewhere and leave it open. A dialog or menu still open `boundMs` after
// the guard was made is ended by the guard, so that a test fails instead of waiting for ever.
class WhenModal : public wxTimer {
 public:
  explicit WhenModal(std::function<void()> action, int boundMs = kPatienceMs);
  ~WhenModal() override;
  void Notify() override;
  // True when the action ran.
  bool Acted() const { return acted_; }
  // True when the guard had to end a dialog or menu itself.
  bool Rescued() const { return rescued_; }

 private:
  std::function<void()> action_;
  int ticksLeft_;
  int grabbedTicks_ = 0;
  bool acted_ = false;
  bool rescued_ = false;
};

// Ends every modal dialog and popup menu open now (as if cancelled); true when there was one.
bool EndModalDialogsAndMenus();

// The wx controls below a window of a type, depth first.
template <typename T>
void Collect(wxWindow* window, std::vector<T*>& found) {
  if (auto* typed = dynamic_cast<T*>(window)) found.push_back(typed);
  for (wxWindow* child : window->GetChildren()) Collect(child, found);
}

// The pixels of the screen inside the rectangle (screen coordinates), as the display holds them
// now.
wxImage CaptureScreen(const wxRect& rect);
// The same once the display has stopped changing them: the loop run, and the area read until it
// stays alike over several readings and quietMs (or as it is when the time is over). What was
// asked of the display before is drawn by then, however busy the machine.
wxImage CaptureSettled(const wxRect& rect, int ms = kPatienceMs, int quietMs = 1000);

// True when a window of the process is shown on the display (a top-level window whose
// _NET_WM_PID is the process's id, mapped and viewable).
bool ProcessShowsWindow(long pid);

// The X windows the process shows (viewable, carrying its id in _NET_WM_PID) in the order a tool
// that looks for "the window of the process" finds them: those nearest to the root first, so a
// popup over a window (a control's hint) comes before the window a window manager framed.
std::vector<unsigned long> ShownWindowsOf(long pid);

// The X window that shows the top-level window; 0 before it is shown.
unsigned long XidOf(wxWindow* window);
// The 32-bit items of a property of an X window (kind: the property's type atom, such as
// XA_CARDINAL), read over the display; none when it has no such property.
std::vector<long> WindowProperty(_XDisplay* display, unsigned long window, const char* name, unsigned long kind);

// Asks the top-level window to close as a desktop's close box does: the window manager's
// message WM_DELETE_WINDOW, sent through the display.
void RequestClose(wxWindow* window);
// The same request sent to an X window.
void RequestClose(unsigned long window);
// Sends a client message of the type about the X window, its first datum a number or the atom of
// a name, its second the time now: to the window manager (through the root window) or to the
// window itself.
void SendClientMessage(unsigned long window, const char* type, std::variant<long, const char*> first,
                       bool toWindowManager);

// The screen area of a window once it is drawn: shown on the screen where the window manager
// leaves it (a top-level window), raised, repainted, and the loop run until the display shows it.
wxImage CaptureWindow(wxWindow* window);

// The file the screenshot of that name is kept in (the folder is made when missing).
inline std::string ScreenshotPath(const std::string& name) {
#ifdef KOVRA_SCREENSHOTS
  const std::string folder = KOVRA_SCREENSHOTS;
#else
  const std::string folder = "screenshots";
#endif
  mkdir(folder.c_str(), 0755);
  return folder + "/" + name;
}

// Saves the image under the name; true when it was written and is not all one colour.
inline bool SaveScreenshot(const wxImage& image, const std::string& name) {
  if (!image.IsOk() || !image.SaveFile(ScreenshotPath(name), wxBITMAP_TYPE_PNG)) return false;
  for (int y = 0; y < image.GetHeight(); y += 3) {
    for (int x = 0; x < image.GetWidth(); x += 3) {
      if (image.GetRed(x, y) != image.GetRed(0, 0) || image.GetGreen(x, y) != image.GetGreen(0, 0) ||
          image.GetBlue(x, y) != image.GetBlue(0, 0)) {
        return true;
      }
    }
  }
  return false;
}

// The share of pixels (0..1) in which two images of the same size differ.
inline double DifferingShare(const wxImage& a, const wxImage& b) {
  if (a.GetSize() != b.GetSize() || a.GetWidth() == 0 || a.GetHeight() == 0) return 1.0;
  const unsigned char* p = a.GetData();
  const unsigned char* q = b.GetData();
  const long pixels = static_cast<long>(a.GetWidth()) * a.GetHeight();
  long differing = 0;
  for (long i = 0; i < pixels; ++i) {
    if (p[3 * i] != q[3 * i] || p[3 * i + 1] != q[3 * i + 1] || p[3 * i + 2] != q[3 * i + 2]) ++differing;
  }
  return static_cast<double>(differing) / static_cast<double>(pixels);
}

}  // namespace kovra::testing
