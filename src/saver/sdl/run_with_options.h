// The Linux program run with its own options: seeded, stopped after a number
// of frames, and counting the frames it shows into a file.
#pragma once

#include <string>
#include <vector>

#include "saver/sdl/run_options.h"

// Runs the whole program as RunProgram does, with the saver's loop driven frame
// by frame for the options. Returns the exit code: 0 after Escape, 2 with a
// one-line reason in *error when the frame counter file cannot be written.
int RunProgramWithOptions(const RunOptions& options, std::vector<std::string> parameters,
                          std::string* error);
