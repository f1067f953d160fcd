// Numbered sprites held in device textures: the sprite table, drawing access
// and display. They draw through the frame (screen/frame.h).
#pragma once

#include <cstdint>

#include "drawing/drawing.h"
#include "runtime/numbered_table.h"
#include "runtime/types.h"

// Sprite records by number, each made on first use and kept when emptied, so
// that a record stays where it is while the table grows.
struct SpriteRecord;
using SpriteTable = NumberedTable<SpriteRecord*, 64>;

// The sprite table, made once the screen system is ready; null before.
SpriteTable* CreateSpriteTable();
void DestroySpriteTable();
SpriteTable* CurrentSpriteTable();

SpriteRecord* MakeSprite(ObjectNumber number, int32_t width, int32_t height, uint32_t flags);
DrawingContext* LockSpriteForDrawing(ObjectNumber number);
void UnlockSpriteAfterDrawing(DrawingContext* context, int32_t changed);
void ShowSprite(ObjectNumber number, int32_t x, int32_t y, int32_t intensity);
void FreeAllSprites();
