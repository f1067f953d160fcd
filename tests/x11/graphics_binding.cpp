// The graphics-device suite on the X11 device in the X11 client's windows of a real X display;
// what was shown is read back from the X server where the window lies.
#include "conformance/graphics_binding.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <cstdlib>

#include "window/x11/x11_host.h"
#include "x11/x11_client.h"

namespace {
// A channel of an X pixel under its visual's mask, scaled to 8 bits.
uint32_t ChannelOf(unsigned long pixel, unsigned long mask) {
  if (mask == 0) return 0;
  int32_t shift = 0, bits = 0;
  while (!((mask >> shift) & 1)) ++shift;
  while ((mask >> (shift + bits)) & 1) ++bits;
  const uint32_t value = static_cast<uint32_t>((pixel & mask) >> shift);
  return bits >= 8 ? value >> (bits - 8) : value << (8 - bits);
}
}  // namespace

bool StartGraphicsBinding(GraphicsBinding* binding, std::string* whyNot) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) {
    *whyNot = "no X display (DISPLAY is not set)";
    return false;
  }
  std::string problem;
  if (!X11Connected() && !ConnectX11(&problem)) {
    *whyNot = "no X display at " + std::string(display) + ": " + problem;
    return false;
  }
  *binding = GraphicsBinding{GraphicsBindingKind::X11, X11GraphicsDevice(), X11HostWindows()};
  return true;
}

void StopGraphicsBinding() {
  DispatchX11Events();
}

std::vector<uint32_t> ReadShownPicture(WindowHandle window, int32_t width, int32_t height,
                                       std::string* whyNot) {
  X11Window* made = X11WindowOf(window);
  if (!made) {
    *whyNot = "no X11 window";
    return {};
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    *whyNot = "the X display cannot be opened";
    return {};
  }
  int x = 0, y = 0;
  Window child = 0;
  XTranslateCoordinates(display, X11WindowId(made), DefaultRootWindow(display), 0, 0, &x, &y,
                        &child);
  std::vector<uint32_t> picture;
  XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (image) {
    for (int32_t row = 0; row < height; ++row) {
      for (int32_t column = 0; column < width; ++column) {
        const unsigned long pixel = XGetPixel(image, column, row);
        picture.push_back(ChannelOf(pixel, image->red_mask) << 16 |
                          ChannelOf(pixel, image->green_mask) << 8 |
                          ChannelOf(pixel, image->blue_mask));
      }
    }
    XDestroyImage(image);
  } else {
    *whyNot = "XGetImage of the root window failed";
  }
  XCloseDisplay(display);
  return picture;
}

void WaitForTheDisplay(int32_t milliseconds) {
  // What was sent is read by the server meanwhile; its answers are taken.
  DispatchX11Events();
  usleep(static_cast<useconds_t>(milliseconds) * 1000);
  DispatchX11Events();
}
