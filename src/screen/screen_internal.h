// The open screen's device objects and size, as the frame keeps them
// (screen/frame.cpp): what the sprites draw with, and what tests and tools read.
#pragma once

#include <cstdint>

#include "screen/device.h"

// Of the open screen (null / 0 when none is open).
Direct3DDevice* ScreenDevice();
Direct3DSurface* ScreenBackBuffer();
int32_t ScreenTargetWidth();
int32_t ScreenTargetHeight();
