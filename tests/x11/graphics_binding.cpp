// The graphics-device suite on the SDL device in SDL windows of a real X display;
// what was shown is read back from the X server where the window lies.
#include "conformance/graphics_binding.h"

#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>

#include "window/sdl/sdl_host.h"
#include "window/sdl/sdl_window.h"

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
  *binding = GraphicsBinding{GraphicsBindingKind::Sdl, X11GraphicsDevice(), SdlHostWindows()};
  return true;
}

void StopGraphicsBinding() {
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

std::vector<uint32_t> ReadShownPicture(WindowHandle window, int32_t width, int32_t height,
                                       std::string* whyNot) {
  SDL_Window* sdl = SdlWindowOf(window);
  if (!sdl) {
    *whyNot = "no SDL window";
    return {};
  }
  int x = 0, y = 0;
  SDL_GetWindowPosition(sdl, &x, &y);
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    *whyNot = "the X display cannot be opened";
    return {};
  }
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
  SDL_Delay(static_cast<Uint32>(milliseconds));
}
