// The Windows binding of the window system: USER32 and GDI32, call for call.
#pragma once

#include "window/host.h"

HostWindowSystem* Win32HostWindows();
