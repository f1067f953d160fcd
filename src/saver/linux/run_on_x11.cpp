// The X11 role of the Linux program: the display opened, the window chosen,
// the X11 bindings installed and the saver run, all on the client's one connection.
#include "saver/linux/run_on_x11.h"

#include <cstdio>
#include <utility>

#include "keyboard/x11/x11_keyboard.h"
#include "runtime/clocks.h"
#include "saver/hosted_saver.h"
#include "saver/linux/how_to_leave.h"
#include "saver/linux/run_with_options.h"
#include "saver/x11/display.h"
#include "screen/device.h"
#include "window/x11/x11_host.h"
#include "x11/x11_client.h"

int RunOnX11(const RunOptions& options, SaverCommandLine line, const std::string& waylandProblem) {
  std::string problem;
  if (!OpenDisplay(&problem) || !UseChosenWindow(line, &problem)) {
    if (!waylandProblem.empty()) problem = waylandProblem + "; X11: " + problem;
    std::fprintf(stderr, "vennark: %s\n", problem.c_str());
    return 1;
  }
  InstallHostWindowSystem(X11HostWindows());
  InstallGraphicsDevice(X11GraphicsDevice());
  InstallKeyboardSource(X11Keyboard());
  InstallSaverClock(PosixClock());
  DeferSaverStopToLoop();
  const bool given = line.source != WindowSource::Own;
  // In a given window the keyboard is its owner's, and Escape is not ours to read.
  if (!given) TellHowToLeave();
  int status = RunLinuxSaver(options, given, std::move(line.parameters), &problem);
  EndByStopSignal();
  if (LostX11Display(&problem)) status = 1;
  if (status != 0) std::fprintf(stderr, "vennark: %s\n", problem.c_str());
  // The connection is left to the process's end, which closes it: closing it
  // here would wait for the server to finish what the last requests asked
  // (repainting what the saver's window covered), seconds on a large screen.
  return status;
}
