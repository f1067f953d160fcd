// Linux entry: answers --help and --version, and hands the rest to the role
// the program plays (saver/linux/roles.h): the idle mode (--idle), which runs
// the program again as its saver; a Wayland output's copy, started by its
// parent; the parent of the copies on a Wayland compositor; or the saver on X11.
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "runtime/long_options.h"
#include "saver/hosted_saver.h"
#include "saver/linux/idle_mode.h"
#include "saver/linux/roles.h"
#include "saver/linux/run_options.h"

namespace {
// The first of four pieces of the --help text, which main prints in this order: this,
// RunOptionsUsage(), kUsageEnd, then IdleModeUsage(). It ends on the heading that the run options'
// lines follow, so that order must be kept.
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
    "On Wayland every output gets a saver of its own (a process named vennark), up\n"
    "to 8 outputs, and outputs plugged in later get one too; outputs beyond 8 get a\n"
    "line saying so. Escape on any output ends them all; keypad minus and plus act\n"
    "on the output where they are pressed. An output unplugged takes its saver\n"
    "away; a saver that dies otherwise (killed) ends the others, with exit code 1.\n"
    "A compositor that does not answer within 3 s, connecting included, is given\n"
    "up, and X11 tried where DISPLAY is set.\n"
    "\n"
    "For tests and benchmarks (the Linux program only):\n";

// Picks up after the run options' lines. The idle mode's lines, with their own exit codes, come
// after it.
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
  // Starts at 1 to skip the program's name. Only an exact match counts: "--help=x" or "--HELP" are
  // not help.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], wanted) == 0) return true;
  }
  return false;
}
}  // namespace

// The help and version checks come before everything else, so they work with any other arguments.
// With --idle --help, the help is printed and the idle mode never starts.
int main(int argc, char** argv) {
  // Help is tested before --version, so "--version --help" prints the help.
  if (HasArgument(argc, argv, "--help") || HasArgument(argc, argv, "-h") ||
      HasArgument(argc, argv, "-help")) {
    std::fputs(kUsage, stdout);
    std::fputs(RunOptionsUsage(), stdout);
    std::fputs(kUsageEnd, stdout);
    std::fputs(IdleModeUsage(), stdout);
    return 0;
  }
  if (HasArgument(argc, argv, "--version")) {
    std::puts("vennark " VENNARK_VERSION);
    return 0;
  }
  // Tested before the stop signal is set up and before the arguments are read. RunIdleMode reads
  // the whole command line itself and gives its own exit codes.
  if (AsksForIdleMode(argc, argv)) return RunIdleMode(argc, argv);
  // From the start, so that a SIGTERM that comes early, while the display is
  // still being opened, ends the program at once.
  StopSaverOnTerminate();
  // Only set when the copy argument is present; otherwise they stay 0 and false and are not used.
  uint32_t outputName = 0;
  bool reports = false;
  // Taken out of argc and argv in place before the arguments are read, so that ReadSaverArguments
  // never sees it.
  const bool copy = TakeWaylandCopyArgument(&argc, &argv, &outputName, &reports);
  SaverArguments arguments;
  int status = 0;
  // On a fault the reason has already been written, and status holds the exit code to return, such
  // as 2 for a malformed value.
  if (!ReadSaverArguments(argc, argv, &arguments, &status)) return status;
  // A copy goes straight to its one output and never tries the parent role or X11. The arguments
  // are not used after this, so they are moved.
  if (copy) return RunWaylandOutputCopy(std::move(arguments), outputName, reports);
  std::string waylandProblem;
  // Here the parent only reads the arguments, since it needs argv to start its copies. When
  // ChooseWayland says no, waylandProblem carries the reason to X11, or stays empty when no
  // compositor was named.
  if (ChooseWayland(arguments, &waylandProblem)) return RunWaylandParent(arguments);
  // If X11 fails too, its error line leads with the Wayland reason.
  return RunOnX11(std::move(arguments), waylandProblem);
}
