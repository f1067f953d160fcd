// Linux entry: answers --help and --version, reads the window it may be given,
// makes sure there is a display, installs the Wayland bindings on a Wayland
// compositor and the SDL bindings on X11, and hands the arguments after the
// program's name to the program.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "keyboard/sdl/sdl_keyboard.h"
#include "keyboard/wayland/wayland_keyboard.h"
#include "runtime/clocks.h"
#include "saver/hosted_saver.h"
#include "saver/linux/how_to_leave.h"
#include "saver/linux/run_options.h"
#include "saver/linux/run_with_options.h"
#include "saver/program.h"
#include "saver/sdl/display.h"
#include "saver/sdl/xscreensaver_options.h"
#include "screen/device.h"
#include "window/sdl/sdl_host.h"
#include "window/wayland/wayland_connection.h"
#include "window/wayland/wayland_host.h"

namespace {
constexpr const char* kUsage =
    "Usage: vennark [-delay=MS | -delay MS] [-root | -window-id ID]\n"
    "A full-screen screen saver: a ring grows from a random centre while a ring\n"
    "in another colour shrinks towards it, and new rings fade in over the old.\n"
    "\n"
    "  -delay=MS      pause after every frame in milliseconds, 0 to 127 (default 5);\n"
    "                 'delay=' is found anywhere in the arguments, in any letter case;\n"
    "                 another value keeps only its lowest 8 bits (the value modulo\n"
    "                 256), and 128 to 255 become 0: -delay=300 is 44, -delay=500 is 0\n"
    "  -delay MS      the same, as XScreenSaver's settings write it\n"
    "  -root          draw in the root window (a virtual root where there is one),\n"
    "                 or in the window XSCREENSAVER_WINDOW names\n"
    "  -window-id ID  draw in that X11 window (decimal, or hexadecimal after 0x)\n"
    "  --help         print this text and exit\n"
    "  --version      print the version and exit\n"
    "\n"
    "Without -root or -window-id the saver draws in XSCREENSAVER_WINDOW when that\n"
    "is set (XScreenSaver sets it), else in a full-screen window of its own.\n"
    "In a given window it takes that window's size and follows it, and leaves the\n"
    "keyboard and the pointer alone. SIGTERM and SIGINT end it cleanly, in any\n"
    "window, and then by that signal.\n"
    "\n"
    "Its own window goes on Wayland when WAYLAND_DISPLAY names a compositor that\n"
    "answers, even where DISPLAY is set too: there it shows the output's own pixels\n"
    "through shared memory, sharper and cheaper than through Xwayland. Otherwise,\n"
    "and for -root, -window-id and XSCREENSAVER_WINDOW, it uses X11 (DISPLAY).\n"
    "\n"
    "For tests and benchmarks (the Linux program only):\n";

constexpr const char* kUsageEnd =
    "\n"
    "Keys (own window): Escape ends the saver; keypad minus slows it down, keypad\n"
    "plus speeds it up. Other arguments are ignored.\n"
    "\n"
    "Exit codes:\n"
    "  0    Escape pressed; also --help and --version\n"
    "  1    what the environment refuses or takes away: no display, no X11 nor\n"
    "       Wayland, a window id that names no window, a given window that goes\n"
    "       away, the display connection lost, no screen can be made, a size above\n"
    "       the largest picture (16384), a display that cannot show the picture\n"
    "       (depth 8, grey levels), a --frames-report file that cannot be written\n"
    "  2    what was typed wrong: a malformed value (-window-id zz, --seed abc)\n"
    "  128+N  ended by signal N (SIGTERM 143, SIGINT 130): after its clean-up the\n"
    "       program dies by that signal, so that a parent's wait sees it\n";

// Only a whole argument counts, so that the saver's own parameters stay as they are.
bool HasArgument(int argc, char** argv, const char* wanted) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], wanted) == 0) return true;
  }
  return false;
}

// The compositor went away while the saver ran, unless it had been asked to stop.
bool compositorLost = false;

void OnCompositorLost() {
  if (!SaverStopRequested()) compositorLost = true;
  RequestSaverStop();
}

// Whether the saver's own window goes on Wayland: the compositor WAYLAND_DISPLAY
// names answers and offers what the saver needs. Where it does not, X11 is tried.
bool ConnectToWayland() {
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  std::string ignored;
  if (!wayland || !*wayland || !ConnectWayland(&ignored)) return false;
  WatchWaylandConnectionLoss(OnCompositorLost);
  return true;
}
}  // namespace

int main(int argc, char** argv) {
  if (HasArgument(argc, argv, "--help")) {
    std::fputs(kUsage, stdout);
    std::fputs(RunOptionsUsage(), stdout);
    std::fputs(kUsageEnd, stdout);
    return 0;
  }
  if (HasArgument(argc, argv, "--version")) {
    std::puts("vennark " VENNARK_VERSION);
    return 0;
  }
  // From the start, so that a SIGTERM that comes early, while the display is
  // still being opened, ends the program at once (SDL then leaves it alone).
  StopSaverOnTerminate();
  std::string problem;
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  RunOptions options;
  if (!TakeRunOptions(&arguments, &options, &problem)) {
    std::fprintf(stderr, "vennark: %s\n", problem.c_str());
    return 2;
  }
  SaverCommandLine line;
  bool given =
      ReadSaverCommandLine(arguments, std::getenv("XSCREENSAVER_WINDOW"), &line, &problem) &&
      line.source != WindowSource::Own;
  if (!problem.empty()) {
    std::fprintf(stderr, "vennark: %s\n", problem.c_str());
    return line.mistyped ? 2 : 1;
  }
  const bool wayland = !given && ConnectToWayland();
  if (wayland) {
    InstallHostWindowSystem(WaylandHostWindows());
    InstallGraphicsDevice(WaylandGraphicsDevice());
    InstallKeyboardSource(WaylandKeyboard());
  } else {
    if (!OpenDisplay(&problem) || !UseChosenWindow(line, &problem)) {
      std::fprintf(stderr, "vennark: %s\n", problem.c_str());
      return 1;
    }
    InstallHostWindowSystem(SdlHostWindows());
    InstallGraphicsDevice(SdlGraphicsDevice());
    InstallKeyboardSource(SdlKeyboard());
  }
  InstallSaverClock(PosixClock());
  DeferSaverStopToLoop();
  // In a given window the keyboard is its owner's, and Escape is not ours to read.
  if (!given) TellHowToLeave();
  int status = RunLinuxSaver(options, given, std::move(line.parameters), &problem);
  EndByStopSignal();
  if (compositorLost) {
    std::fputs("vennark: lost the connection to the Wayland compositor\n", stderr);
    return 1;
  }
  if (status != 0) std::fprintf(stderr, "vennark: %s\n", problem.c_str());
  return status;
}
