// Linux entry: answers --help and --version, reads the window it may be given,
// makes sure there is a display, and hands the arguments after the program's
// name to the program: on a Wayland compositor it runs itself once per output
// (each copy with the Wayland bindings), on X11 it installs the SDL bindings.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "keyboard/sdl/sdl_keyboard.h"
#include "keyboard/wayland/wayland_keyboard.h"
#include "runtime/clocks.h"
#include "runtime/long_options.h"
#include "saver/hosted_saver.h"
#include "saver/linux/how_to_leave.h"
#include "saver/linux/run_options.h"
#include "saver/linux/run_with_options.h"
#include "saver/linux/wayland_outputs.h"
#include "saver/program.h"
#include "saver/sdl/display.h"
#include "saver/sdl/xscreensaver_options.h"
#include "screen/device.h"
#include "wayland/wayland_client.h"
#include "window/sdl/sdl_host.h"
#include "window/wayland/wayland_host.h"

namespace {
constexpr const char* kUsage =
    "Usage: vennark [-delay=MS | -delay MS] [-root | -window-id ID]\n"
    "       vennark -h | -help | --help | --version\n"
    "A full-screen screen saver: a ring grows from a random centre while a ring\n"
    "in another colour shrinks towards it, and new rings fade in over the old.\n"
    "\n"
    "  -delay=MS      pause after every frame in milliseconds, 0 to 127 (default 5);\n"
    "                 'delay=' is found anywhere in the arguments, in any letter case;\n"
    "                 another value keeps only its lowest 8 bits (the value modulo\n"
    "                 256), and 128 to 255 become 0: -delay=300 is 44, -delay=500 is 0\n"
    "  -delay MS      the same, as XScreenSaver's settings write it\n"
    "  -root          draw in the window XSCREENSAVER_WINDOW names when that is set,\n"
    "                 else in the root window (a virtual root where there is one)\n"
    "  -window-id ID  draw in that X11 window (decimal, or hexadecimal after 0x)\n"
    "  -h, -help, --help  print this text and exit\n"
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
    "On Wayland every output gets a saver of its own, and outputs plugged in\n"
    "later get one too. Escape on any output ends them all; keypad minus and plus\n"
    "act on the output where they are pressed. A compositor that does not answer\n"
    "within 3 s is given up, and X11 tried where DISPLAY is set.\n"
    "\n"
    "For tests and benchmarks (the Linux program only):\n";

constexpr const char* kUsageEnd =
    "\n"
    "Keys (own window): Escape ends the saver; keypad minus slows it down, keypad\n"
    "plus speeds it up (on Wayland, on the output where they are pressed).\n"
    "Every other argument is ignored.\n"
    "\n"
    "Exit codes:\n"
    "  0    Escape pressed; also -h, -help, --help and --version\n"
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
// The output of a copy started for one output went away.
bool outputGone = false;

void OnCompositorLost() {
  if (!SaverStopRequested()) compositorLost = true;
  RequestSaverStop();
}

void OnOutputRemoved(WaylandOutput* output) {
  if (output != WaylandChosenOutput()) return;
  outputGone = true;
  RequestSaverStop();
}

// Whether the saver goes on Wayland: the compositor WAYLAND_DISPLAY names
// answers in time and offers what the saver needs. Where it does not, X11 is
// tried, and *problem says why not Wayland (empty where it is not named).
bool ConnectToWayland(std::string* problem) {
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (!wayland || !*wayland || !ConnectWayland(problem)) return false;
  WatchWaylandConnectionLoss(OnCompositorLost);
  return true;
}
}  // namespace

int main(int argc, char** argv) {
  if (HasArgument(argc, argv, "--help") || HasArgument(argc, argv, "-h") ||
      HasArgument(argc, argv, "-help")) {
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
  uint32_t outputName = 0;
  const bool copy = ReadWaylandOutputOfCopy(&outputName);
  if (copy) {
    EndWithParent();
    ChooseWaylandOutput(outputName);
  }
  std::string waylandProblem;
  const bool wayland = !given && ConnectToWayland(&waylandProblem);
  if (wayland && !copy) {
    DeferSaverStopToLoop();
    TellHowToLeave();  // once, for every output's copy
    int status = RunOnEveryWaylandOutput(argv, &problem);
    EndByStopSignal();
    if (!problem.empty()) std::fprintf(stderr, "vennark: %s\n", problem.c_str());
    return status;
  }
  if (wayland) {
    InstallHostWindowSystem(StartWaylandWindows());
    InstallGraphicsDevice(WaylandGraphicsDevice());
    InstallKeyboardSource(WaylandKeyboard());
    WatchWaylandOutputRemoval(OnOutputRemoved);
  } else {
    if (copy) {
      // A copy has no X11 to go to: its parent found the compositor answering.
      if (!waylandProblem.empty()) std::fprintf(stderr, "vennark: %s\n", waylandProblem.c_str());
      return 1;
    }
    const char* x11 = std::getenv("DISPLAY");
    // A compositor that does not answer is worth a word even where X11 works.
    if (WaylandCompositorSilent() && x11 && *x11) {
      std::fprintf(stderr, "vennark: %s; trying X11 (DISPLAY=%s)\n", waylandProblem.c_str(),
                   QuotedText(x11).c_str());
    }
    if (!OpenDisplay(&problem) || !UseChosenWindow(line, &problem)) {
      if (!waylandProblem.empty()) {
        problem = waylandProblem + "; X11: " + problem;
      }
      std::fprintf(stderr, "vennark: %s\n", problem.c_str());
      return 1;
    }
    InstallHostWindowSystem(SdlHostWindows());
    InstallGraphicsDevice(X11GraphicsDevice());
    InstallKeyboardSource(SdlKeyboard());
  }
  InstallSaverClock(PosixClock());
  DeferSaverStopToLoop();
  // In a given window the keyboard is its owner's, and Escape is not ours to read.
  if (!given && !copy) TellHowToLeave();
  int status = RunLinuxSaver(options, given || wayland, std::move(line.parameters), &problem);
  EndByStopSignal();
  // A copy's parent says so once, for all outputs.
  if (outputGone || (compositorLost && copy)) return 1;
  if (compositorLost) {
    std::fputs("vennark: lost the connection to the Wayland compositor\n", stderr);
    return 1;
  }
  if (status != 0 && wayland && WaylandConfigureMissing()) {
    problem = "the Wayland compositor did not configure the saver's window within " +
              std::to_string(kWaylandAnswerMilliseconds / 1000) + " s";
  }
  if (status != 0) std::fprintf(stderr, "vennark: %s\n", problem.c_str());
  return status;
}
