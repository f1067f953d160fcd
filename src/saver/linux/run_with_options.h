// The Linux program's run: its own window or a given one, with its own options.
#pragma once

#include <string>
#include <vector>

#include "saver/linux/run_options.h"

// Runs the whole program as RunProgram does, through the Linux saver loop: it
// follows the display's size when asked (a given window, a Wayland output), ends after the frame
// under way when a stop is requested, and applies the options. Returns the exit code: 0 after
// Escape or SIGTERM; 1 when no screen of the display's size can be made or the frame counter
// file cannot be written, each with a one-line reason in *error.
int RunLinuxSaver(const RunOptions& options, bool followDisplay,
                  std::vector<std::string> parameters, std::string* error);
