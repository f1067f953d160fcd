// What the screen and the sprites share inside the screen module, and what
// tests and tools may read of the open screen's device objects.
#pragma once

#include <cstdint>

#include "screen/device.h"

// Of the open screen (null / 0 when none is open).
Direct3DDevice* ScreenDevice();
Direct3DSurface* ScreenBackBuffer();
int32_t ScreenTargetWidth();
int32_t ScreenTargetHeight();

// The sprite table, made once the screen system is ready; null before.
void* CreateSpriteTable();
void DestroySpriteTable();
void* CurrentSpriteTable();
