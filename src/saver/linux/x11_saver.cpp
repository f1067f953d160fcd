// The Linux program on X11: the X11 client's bindings on DISPLAY, in a window
// of its own or in the one it is given, all on the client's one connection.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "keyboard/x11/x11_keyboard.h"
#include "runtime/clocks.h"
#include "runtime/long_options.h"
#include "saver/hosted_saver.h"
#include "saver/linux/how_to_leave.h"
#include "saver/linux/roles.h"
#include "saver/linux/run_with_options.h"
#include "saver/program.h"
#include "saver/x11/display.h"
#include "saver/x11/xscreensaver_options.h"
#include "screen/device.h"
#include "wayland/wayland_client.h"
#include "window/x11/x11_host.h"

int RunOnX11(SaverArguments a, const std::string& waylandProblem) {
  std::string problem;
  const char* x11 = std::getenv("DISPLAY");
  // A compositor that does not answer is worth a word even where X11 works.
  if (WaylandCompositorSilent() && x11 && *x11) {
    std::fprintf(stderr, "vennark: %s; trying X11 (DISPLAY=%s)\n", waylandProblem.c_str(),
                 QuotedText(x11).c_str());
  }
  if (!OpenDisplay(&problem) || !UseChosenWindow(a.line, &problem)) {
    if (!waylandProblem.empty()) problem = waylandProblem + "; X11: " + problem;
    std::fprintf(stderr, "vennark: %s\n", problem.c_str());
    return 1;
  }
  InstallHostWindowSystem(X11HostWindows());
  InstallGraphicsDevice(X11GraphicsDevice());
  InstallKeyboardSource(X11Keyboard());
  InstallSaverClock(PosixClock());
  DeferSaverStopToLoop();
  // In a given window the keyboard is its owner's, and Escape is not ours to read.
  if (!a.given) TellHowToLeave();
  int status = RunLinuxSaver(a.options, a.given, std::move(a.line.parameters), &problem);
  EndByStopSignal();
  if (LostX11Display(&problem)) status = 1;
  if (status != 0) std::fprintf(stderr, "vennark: %s\n", problem.c_str());
  // The connection is left to the process's end, which closes it: closing it
  // here would wait for the server to finish what the last requests asked
  // (repainting what the saver's window covered), seconds on a large screen.
  return status;
}
