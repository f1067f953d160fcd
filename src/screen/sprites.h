// Numbered sprites held in device textures: drawing access and display.
#pragma once

#include <cstdint>

#include "drawing/drawing.h"
#include "runtime/types.h"

struct SpriteRecord;

SpriteRecord* MakeSprite(ObjectNumber number, int32_t width, int32_t height, uint32_t flags);
DrawingContext* LockSpriteForDrawing(ObjectNumber number);
void UnlockSpriteAfterDrawing(DrawingContext* context, int32_t changed);
void ShowSprite(ObjectNumber number, int32_t x, int32_t y, int32_t intensity);
void FreeAllSprites();
