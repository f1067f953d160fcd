// What the screen and the sprites share inside the screen module, and what
// tests and tools may read of the open screen's device objects.
#pragma once

#include <cstdint>

#include "runtime/numbered_table.h"
#include "screen/device.h"

// Of the open screen (null / 0 when none is open).
Direct3DDevice* ScreenDevice();
Direct3DSurface* ScreenBackBuffer();
int32_t ScreenTargetWidth();
int32_t ScreenTargetHeight();

// Sprite records by number, each made on first use and kept when emptied, so
// that a record stays where it is while the table grows.
struct SpriteRecord;
using SpriteTable = NumberedTable<SpriteRecord*, 64>;

// The sprite table, made once the screen system is ready; null before.
SpriteTable* CreateSpriteTable();
void DestroySpriteTable();
SpriteTable* CurrentSpriteTable();
