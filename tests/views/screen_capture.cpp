// Reads the screen of the virtual display straight from the X server.
#include "screen_capture.h"

// Xlib last and only here: its macros (None, Status, Bool ...) clash with names of the program.
#include <X11/Xlib.h>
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

}  // namespace kovra::testing
