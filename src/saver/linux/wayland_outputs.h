// A saver on every Wayland output: the program runs itself once per output,
// each copy covering only that output, as XScreenSaver gives every monitor a
// program of its own, so that the saver's logic keeps its one screen.
#pragma once

#include <cstdint>
#include <string>

// The environment variable that names, in a copy started for one output, that
// output's registry name.
constexpr const char* kWaylandOutputVariable = "VENNARK_WAYLAND_OUTPUT";

// Reads the output a copy was started for; false when this is no such copy.
bool ReadWaylandOutputOfCopy(uint32_t* name);
// In a copy started for one output: ends the copy when its parent ends.
void EndWithParent();

// On a connected Wayland client: starts a copy of this program (`argv`) on
// every output, and on each output plugged in later; an output unplugged takes
// its copy away. Escape in one copy (its exit code 0) ends the others, and then
// this returns 0. A copy that ends otherwise ends the others too, and its exit
// code is returned (its message is its own). A stop request ends them all and
// returns 0; the caller then ends by the signal. The compositor gone: 1, with
// the reason in *problem.
int RunOnEveryWaylandOutput(char** argv, std::string* problem);
