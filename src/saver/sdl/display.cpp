// Binds the Linux program's display check to SDL.
#include "saver/sdl/display.h"

#include <SDL.h>
#include <X11/Xlib.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/long_options.h"
#include "saver/hosted_saver.h"

namespace {
// What SDL's X11 driver and its libraries take at least, give or take.
constexpr size_t kMemoryTrialBytes = 64u << 20;

std::string Variable(const char* name) {
  std::string text = name;
  const char* value = std::getenv(name);
  if (value && *value) {
    text += '=';
    text += QuotedText(value);
  } else {
    text += " unset";
  }
  return text;
}

std::string Tried() {
  return Variable("DISPLAY") + ", " + Variable("WAYLAND_DISPLAY");
}

// Without a session bus libdbus would start one through "dbus-launch
// --autolaunch" when SDL asks for it (screen saver, input methods), and that
// bus lives on after the saver until the X server ends. A bus it would find
// by itself (the variable, or the user's bus in XDG_RUNTIME_DIR) is used.
void KeepDbusFromAutolaunching() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address && *address) return;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  struct stat status {};
  if (runtime && *runtime && stat((std::string(runtime) + "/bus").c_str(), &status) == 0 &&
      S_ISSOCK(status.st_mode)) {
    return;
  }
  setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}

bool X11ServerAnswers() {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return false;
  Display* opened = XOpenDisplay(nullptr);
  if (!opened) return false;
  XCloseDisplay(opened);
  return true;
}

// SDL says only "x11 not available" when its X11 driver does not start, also
// when the server is there and memory ran short while the driver loaded its
// libraries or set itself up. Told apart here, after the fact.
std::string WhyX11Failed() {
  if (!X11ServerAnswers()) return "";
  void* trial = mmap(nullptr, kMemoryTrialBytes, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (trial == MAP_FAILED) return " (the X server answers, but there is not enough memory)";
  munmap(trial, kMemoryTrialBytes);
  return " (SDL's X11 driver did not start, though the X server answers)";
}

// Said when the X server goes away; made while the display is opened.
std::string connectionLost;

// Xlib ends the program with its own lines when this returns, so it never
// does: a stop asked for before the loss still ends the program by its signal.
int OnConnectionLost(Display*) {
  EndByStopSignal();
  std::fputs(connectionLost.c_str(), stderr);
  std::_Exit(1);
}
}  // namespace

bool OpenDisplay(std::string* problem) {
  // As the window binding would start it: signals keep ending the program.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  KeepDbusFromAutolaunching();
  // A busy server may refuse a connection for a moment: once more if it answers now.
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0 &&
      (!X11ServerAnswers() || SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)) {
    *problem = "cannot open a display (" + Tried() + "): " + SDL_GetError() + WhyX11Failed();
    return false;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
    *problem = "no display to show a window on (" + Tried() + "; SDL offers only its '" + driver +
               "' driver)";
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  connectionLost = "vennark: lost the connection to the X server (" + Variable("DISPLAY") + ")\n";
  XSetIOErrorHandler(OnConnectionLost);
  return true;
}
