// The Linux program's X11 role: the saver in its own window or a given one,
// on one connection of the program's own X11 client.
#pragma once

#include <string>

#include "saver/linux/run_options.h"
#include "saver/x11/xscreensaver_options.h"

// Opens DISPLAY, takes the chosen window, installs the X11 bindings and runs
// the saver; returns the exit code, having said why on the error output when
// it is not 0. `waylandProblem` says why Wayland was not used (empty where it
// was not tried); it leads the line when X11 fails too.
int RunOnX11(const RunOptions& options, SaverCommandLine line, const std::string& waylandProblem);
