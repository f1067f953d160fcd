// The Linux binding of the window system: top-level windows are SDL windows
// covering what they are asked to cover; everything else is kept in memory.
#pragma once

#include "window/host.h"

HostWindowSystem* SdlHostWindows();
