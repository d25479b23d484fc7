// Starting and ending wxWidgets for the program.
#include "views/wx_start.h"

#include <cstdlib>

#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>

namespace kovra {

namespace {
bool g_started = false;  // started here (and so ended here)
}  // namespace

bool HasDisplay() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  // A variable set to an empty string counts as unset; either one suffices.
  return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

bool StartWx() {
  // An application made elsewhere counts as running but leaves g_started false, so EndWx won't end
  // it.
  if (wxTheApp != nullptr) return true;
  if (!HasDisplay()) return false;
  // These are static because wxWidgets keeps using the arguments after this function returns.
  static int argc = 1;
  static char name[] = "kovra";
  static char* argv[] = {name, nullptr};
  wxApp::SetInstance(new wxApp());
  if (!wxEntryStart(argc, argv)) return false;
  if (!wxTheApp->CallOnInit()) {
    // This undoes the completed wxEntryStart, since EndWx would skip it while g_started is false.
    wxEntryCleanup();
    return false;
  }
  wxInitAllImageHandlers();
  g_started = true;
  return true;
}

void EndWx() {
  if (!g_started) return;
  g_started = false;
  wxEntryCleanup();
}

}  // namespace kovra
