// The Linux program's roles. On a Wayland compositor the program runs itself
// once per output (the parent starts the copies and watches them), each copy
// covering only its output, as XScreenSaver gives every monitor a program of
// its own, so that the saver's logic keeps its one screen; elsewhere it runs
// on X11. Each role returns the program's exit code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "saver/linux/run_options.h"
#include "saver/x11/xscreensaver_options.h"

// The most outputs covered at once; further outputs get a line, not a copy.
constexpr uint32_t kMostWaylandOutputs = 8;

// What every role takes from the command line.
struct SaverArguments {
  int argc;
  char** argv;  // as the program was started, for its copies
  RunOptions options;
  SaverCommandLine line;
  bool given;  // a window to draw in was given (-root, -window-id, XSCREENSAVER_WINDOW)
};

// Reads the arguments after the program's name. False when they are wrong,
// having said why in one line, with the exit code in *status.
bool ReadSaverArguments(int argc, char** argv, SaverArguments* arguments, int* status);

// Whether the program was started by its Wayland parent for one output: the
// parent, and only it, puts this argument first, with the output's registry
// name (a user's stray setting of the environment cannot make a copy), and
// whether this copy keeps the --frames-report file. Takes it out of argc/argv.
bool TakeWaylandCopyArgument(int* argc, char*** argv, uint32_t* outputName, bool* reports);

// Connects to the Wayland compositor WAYLAND_DISPLAY names, where the saver
// has its own window and one is named; false, with the reason in *problem
// (empty where none is named), when the saver goes on X11 instead.
bool ChooseWayland(const SaverArguments& arguments, std::string* problem);
// On a connected Wayland client: a copy of the program on every output.
int RunWaylandParent(const SaverArguments& arguments);
// The saver on one output, as a copy started by the parent.
int RunWaylandOutputCopy(SaverArguments arguments, uint32_t outputName, bool reports);
// The saver on X11 (DISPLAY); `waylandProblem` says why not on Wayland.
int RunOnX11(SaverArguments arguments, const std::string& waylandProblem);
