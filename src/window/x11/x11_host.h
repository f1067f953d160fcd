// The X11 binding of the window system: top-level windows are X11 windows of
// the program's own client, covering what they are asked to cover; everything
// else is kept in memory. Or the display is a window of another program.
#pragma once

#include <cstdint>
#include <string>

#include "window/host.h"

struct X11Window;

HostWindowSystem* X11HostWindows();

// From now on the display is this X11 window of another program (XScreenSaver's,
// or one named on the command line): the top-level window covering the display
// shows in it, and it is followed for its size. False, with the reason, when
// there is no such window or it cannot be drawn in. `gone` is called when its
// owner destroys it.
bool HostInGivenWindow(uint64_t window, void (*gone)(), std::string* problem);

// The client's window that shows this window: its own, or for a child window
// its top-level ancestor's. Null for a handle that is not a live window or one
// not shown by the client.
X11Window* X11WindowOf(WindowHandle window);
