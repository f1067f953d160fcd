// The Linux program as a copy for one Wayland output, started by its parent:
// the Wayland bindings on that output only. Its lines reach the user through
// the parent, which says each only once for all outputs.
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <utility>

#include "keyboard/wayland/wayland_keyboard.h"
#include "runtime/clocks.h"
#include "saver/hosted_saver.h"
#include "saver/linux/roles.h"
#include "saver/linux/run_with_options.h"
#include "saver/program.h"
#include "screen/device.h"
#include "wayland/wayland_client.h"
#include "wayland/wayland_surface.h"
#include "window/wayland/wayland_host.h"

namespace {
struct CopyState {
  bool compositorLost;  // the compositor went away while the saver ran
  bool outputGone;      // the copy's output went away
};
CopyState copy;

void OnCompositorLost() {
  if (!SaverStopRequested()) copy.compositorLost = true;
  RequestSaverStop();
}

void OnOutputRemoved(WaylandOutput* output) {
  if (output != WaylandChosenOutput()) return;
  copy.outputGone = true;
  RequestSaverStop();
}

// Ends the copy when its parent ends, however it ends (killed too).
void EndWithParent() {
  const pid_t parentId = getppid();
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  // The parent may have gone before the request was made.
  if (getppid() != parentId) raise(SIGTERM);
}
}  // namespace

int RunWaylandOutputCopy(SaverArguments a, uint32_t outputName, bool reports) {
  // With several outputs one copy keeps the frame count, so that it counts one picture.
  if (!reports) a.options.framesReport.clear();
  // Started as /proc/self/exe: named as the program is, for ps, top and pgrep.
  prctl(PR_SET_NAME, "vennark");
  EndWithParent();
  ChooseWaylandOutput(outputName);
  std::string problem;
  if (!ConnectWayland(&problem)) {
    // An output gone before its copy came is the parent's to know, not a fault.
    if (!WaylandChosenOutputGone()) std::fprintf(stderr, "vennark: %s\n", problem.c_str());
    return 1;
  }
  WatchWaylandConnectionLoss(OnCompositorLost);
  InstallHostWindowSystem(StartWaylandWindows());
  InstallGraphicsDevice(WaylandGraphicsDevice());
  InstallKeyboardSource(WaylandKeyboard());
  WatchWaylandOutputRemoval(OnOutputRemoved);
  InstallSaverClock(PosixClock());
  DeferSaverStopToLoop();
  int status = RunLinuxSaver(a.options, true, std::move(a.line.parameters), &problem);
  EndByStopSignal();
  // The parent says so once, for all outputs.
  if (copy.outputGone || copy.compositorLost) return 1;
  int32_t width, height;
  if (status != 0 && WaylandSizeRefused(&width, &height)) {
    problem = "the Wayland compositor asks for a picture of " + std::to_string(width) + " x " +
              std::to_string(height) + " pixels (its size times the scale), above the largest, " +
              std::to_string(kWaylandLargestSide) + " x " + std::to_string(kWaylandLargestSide);
  } else if (status != 0 && WaylandConfigureMissing()) {
    problem = "the Wayland compositor did not configure the saver's window within " +
              std::to_string(kWaylandAnswerMilliseconds / 1000) + " s";
  }
  if (status != 0) std::fprintf(stderr, "vennark: %s\n", problem.c_str());
  return status;
}
