// The Linux binding of the window system: top-level windows are SDL windows
// covering what they are asked to cover; everything else is kept in memory.
#pragma once

#include <cstdint>

#include "window/host.h"

HostWindowSystem* SdlHostWindows();

// From now on the display is this X11 window of another program (XScreenSaver's,
// or one named on the command line). False, with the reason in SDL_GetError,
// when there is no such window or SDL cannot draw in it.
bool HostInGivenWindow(uint64_t window);
