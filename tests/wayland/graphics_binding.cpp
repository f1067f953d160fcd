// The graphics-device suite on the Wayland device in surfaces of a compositor:
// tests/e2e/saver_wayland.sh runs it on a headless sway that floats the
// program's windows at the output's origin, where grim reads what was shown.
#include "conformance/graphics_binding.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "wayland/wayland_client.h"
#include "window/wayland/wayland_host.h"

bool StartGraphicsBinding(GraphicsBinding* binding, std::string* whyNot) {
  const char* display = std::getenv("WAYLAND_DISPLAY");
  if (!display || !*display) {
    *whyNot = "no Wayland compositor (WAYLAND_DISPLAY is not set)";
    return false;
  }
  if (!ConnectWayland(whyNot)) return false;
  *binding =
      GraphicsBinding{GraphicsBindingKind::Wayland, WaylandGraphicsDevice(), StartWaylandWindows()};
  return true;
}

void StopGraphicsBinding() {
  DispatchWaylandEvents();
}

// grim's screenshot of the output's corner, where the compositor puts the window.
std::vector<uint32_t> ReadShownPicture(WindowHandle, int32_t width, int32_t height,
                                       std::string* whyNot) {
  DispatchWaylandEvents();
  const std::string command =
      "grim -g '0,0 " + std::to_string(width) + "x" + std::to_string(height) + "' -t ppm -";
  FILE* grim = popen(command.c_str(), "r");
  if (!grim) {
    *whyNot = "grim cannot be started";
    return {};
  }
  int w = 0, h = 0, maximum = 0;
  std::vector<uint32_t> picture;
  if (std::fscanf(grim, "P6 %d %d %d", &w, &h, &maximum) == 3 && std::fgetc(grim) != EOF &&
      w == width && h == height && maximum == 255) {
    for (int32_t k = 0; k < width * height; ++k) {
      const int r = std::fgetc(grim), g = std::fgetc(grim), b = std::fgetc(grim);
      if (b == EOF) break;
      picture.push_back(static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 |
                        static_cast<uint32_t>(b));
    }
  }
  if (pclose(grim) != 0 || picture.size() != static_cast<size_t>(width) * height) {
    *whyNot = "grim gave no " + std::to_string(width) + "x" + std::to_string(height) + " picture";
    picture.clear();
  }
  return picture;
}

void WaitForTheDisplay(int32_t milliseconds) {
  // The compositor's releases are taken in while waiting, as the saver's pump does.
  for (int32_t waited = 0; waited < milliseconds; waited += 10) WaitForWaylandEvents(10);
}
