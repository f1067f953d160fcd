// The Linux program's display: SDL's video opened on a display that can show a
// window, or a one-line reason why there is none.
#pragma once

#include <string>

// Starts SDL's video on X11 (Wayland has a client of the program's own).
// Returns false, with what was tried in `problem`, when there is no such
// display: SDL's offscreen and dummy drivers show nothing and no key could
// ever reach the saver there.
bool OpenDisplay(std::string* problem);
