// The bindings of the time seam.
#pragma once

#include "saver/clock.h"

SaverClock* Win32Clock();    // Windows
SaverClock* PosixClock();    // Linux
SaverClock* VirtualClock();  // headless
