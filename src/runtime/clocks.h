// The bindings of the time seam.
#pragma once

#include "runtime/clock.h"

SaverClock* Win32Clock();    // Windows
SaverClock* PosixClock();    // Linux
SaverClock* VirtualClock();  // headless
