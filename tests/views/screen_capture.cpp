// Reads the screen of the virtual display straight from the X server.
#include "screen_capture.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <wx/window.h>

#include <cstring>
#include <mutex>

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
      for (int y = 0; y < rect.height; ++y) {
        for (int x = 0; x < rect.width; ++x) {
          const unsigned long pixel = XGetPixel(shot, x, y);
          image.SetRGB(x, y, Channel(pixel, shot->red_mask), Channel(pixel, shot->green_mask),
                       Channel(pixel, shot->blue_mask));
        }
      }
      XDestroyImage(shot);
    }
  }
  XCloseDisplay(display);
  return image;
}

bool ProcessShowsWindow(long pid) { return !ShownWindowsOf(pid).empty(); }

wxRect FrameOnScreen(wxWindow* window) {
  GdkWindow* shown = gtk_widget_get_window(window->GetHandle());
  if (shown == nullptr || !gdk_window_is_viewable(shown)) return wxRect();
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return wxRect();
  // The window manager's frame is the window's ancestor that is a child of the root.
  ::Window frame = GDK_WINDOW_XID(shown);
  for (;;) {
    ::Window root = 0;
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, frame, &root, &parent, &children, &count) == 0) break;
    if (children != nullptr) XFree(children);
    if (parent == root || parent == 0) break;
    frame = parent;
  }
  XWindowAttributes attributes;
  wxRect rect;
  if (XGetWindowAttributes(display, frame, &attributes) != 0) {
    rect = wxRect(attributes.x, attributes.y, attributes.width + 2 * attributes.border_width,
                  attributes.height + 2 * attributes.border_width);
  }
  XCloseDisplay(display);
  return rect;
}

namespace {

std::mutex g_warningsLock;
std::vector<std::string> g_warnings;

// Notes the toolkit's warnings and criticals, then writes every message as GLib would.
GLogWriterOutput NoteToolkitWarning(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer data) {
  if ((level & (G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING)) != 0) {
    const char* domain = "";
    const char* message = "";
    for (gsize i = 0; i < count; ++i) {
      if (std::strcmp(fields[i].key, "GLIB_DOMAIN") == 0 && fields[i].length < 0) domain = static_cast<const char*>(fields[i].value);
      if (std::strcmp(fields[i].key, "MESSAGE") == 0 && fields[i].length < 0) message = static_cast<const char*>(fields[i].value);
    }
    if (std::strcmp(domain, "Gtk") == 0) {
      const std::lock_guard<std::mutex> hold(g_warningsLock);
      g_warnings.push_back(std::string((level & G_LOG_LEVEL_CRITICAL) != 0 ? "Gtk-CRITICAL: " : "Gtk-WARNING: ") + message);
    }
  }
  return g_log_writer_default(level, fields, count, data);
}

}  // namespace

std::vector<std::string> TakeToolkitWarnings() {
  // GLib takes one writer per process, for good.
  static const bool watching = [] {
    g_log_set_writer_func(NoteToolkitWarning, nullptr, nullptr);
    return true;
  }();
  (void)watching;
  const std::lock_guard<std::mutex> hold(g_warningsLock);
  std::vector<std::string> taken;
  taken.swap(g_warnings);
  return taken;
}

std::vector<unsigned long> ShownWindowsOf(long pid) {
  std::vector<unsigned long> found;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return found;
  const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", True);
  // Level by level from the root: its children, then theirs.
  std::vector<::Window> level{DefaultRootWindow(display)};
  for (int depth = 0; depth < 4 && pidAtom != 0 && !level.empty(); ++depth) {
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
        Atom type = 0;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                               &data) == Success &&
            data != nullptr) {
          if (format == 32 && items == 1 && static_cast<long>(*reinterpret_cast<unsigned long*>(data)) == pid) {
            found.push_back(children[i]);
          }
        }
        if (data != nullptr) XFree(data);
      }
      if (children != nullptr) XFree(children);
    }
    level = std::move(next);
  }
  XCloseDisplay(display);
  return found;
}

void RequestClose(wxWindow* window) {
  GdkWindow* shown = gtk_widget_get_window(window->GetHandle());
  if (shown != nullptr) RequestClose(GDK_WINDOW_XID(shown));
}

void RequestClose(unsigned long target) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = target;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, target, False, NoEventMask, &event);
  XFlush(display);
  XCloseDisplay(display);
}

}  // namespace kovra::testing
