// Linux entry: answers --help and --version, makes sure there is a display,
// installs the SDL bindings and hands the arguments after the program's name
// to the program.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "keyboard/sdl/sdl_keyboard.h"
#include "saver/clocks.h"
#include "saver/program.h"
#include "saver/sdl/display.h"
#include "saver/sdl/run_options.h"
#include "saver/sdl/run_with_options.h"
#include "screen/device.h"
#include "window/sdl/sdl_host.h"

namespace {
// The first part of the --help text. main prints RunOptionsUsage between this and kUsageEnd, so
// the lines for the run options fall under the "For tests and benchmarks" heading.
constexpr const char* kUsage =
    "Usage: vennark [-delay=MS] [--seed N] [--frames N] [--frames-report FILE]\n"
    "A full-screen screen saver: a ring grows from a random centre while a ring\n"
    "in another colour shrinks towards it, and new rings fade in over the old.\n"
    "\n"
    "  -delay=MS   pause after every frame in milliseconds, 0 to 127 (default 5);\n"
    "              'delay=' is found anywhere in the arguments, in any letter case\n"
    "  --help      print this text and exit\n"
    "  --version   print the version and exit\n"
    "\n"
    "For tests and benchmarks (the Linux program only):\n";

constexpr const char* kUsageEnd =
    "\n"
    "Keys: Escape ends the saver; keypad minus slows it down, keypad plus speeds\n"
    "it up. Exit codes: 0 after Escape, 1 when there is no display, 2 for a bad\n"
    "option.\n";

// Only a whole argument counts, so that the saver's own parameters stay as they are.
bool HasArgument(int argc, char** argv, const char* wanted) {
  // Starts at 1 to skip the program's name. Only an exact match counts, so "--help=x" or "-help"
  // do not.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], wanted) == 0) return true;
  }
  return false;
}
}  // namespace

// --help and --version are answered before options are read or a display is opened, so they work
// without a display. A bad option (status 2) is reported before a missing display (status 1).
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
  std::string problem;
  // With argc 0 both ends are argv, so the list is empty; otherwise argv[0] is dropped.
  std::vector<std::string> parameters(argv + (argc > 0 ? 1 : 0), argv + argc);
  RunOptions options;
  // On success the run options are taken out of parameters. What remains, such as "-delay=5", goes
  // on to the program.
  if (!TakeRunOptions(&parameters, &options, &problem)) {
    std::fprintf(stderr, "vennark: %s\n", problem.c_str());
    return 2;
  }
  if (!OpenDisplay(&problem)) {
    std::fprintf(stderr, "vennark: %s\n", problem.c_str());
    return 1;
  }
  // The SDL bindings are installed only once OpenDisplay has started SDL's video.
  InstallHostWindowSystem(SdlHostWindows());
  InstallGraphicsDevice(SdlGraphicsDevice());
  InstallKeyboardSource(SdlKeyboard());
  InstallSaverClock(PosixClock());
  // Without run options the program runs as it would otherwise. With them, its saver loop is
  // driven frame by frame.
  if (!HasRunOptions(options)) return RunProgram(std::move(parameters));
  int status = RunProgramWithOptions(options, std::move(parameters), &problem);
  if (status != 0) std::fprintf(stderr, "vennark: %s\n", problem.c_str());
  return status;
}
