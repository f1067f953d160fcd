// Software drawing passes: pixels written straight into memory that an
// output lends for the length of one pass.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/types.h"

struct DrawingContext;
struct SpriteRecord;
struct SpriteTexture;

using ConvertColourOperation = void (*)(DrawingContext* context, RgbColour colour);
using CircleHook = void (*)(DrawingContext* context, int32_t x, int32_t y, int32_t radius);
using ModeOperation = void (*)(DrawingContext* context, int32_t flags);
using EllipseOperation = void (*)(DrawingContext* context, int32_t cx, int32_t cy, int32_t rx,
                                  int32_t ry);
using StartHook = intptr_t (*)(DrawingContext* context);
using StopHook = void (*)(DrawingContext* context);
using ReleaseHook = void (*)(DrawingContext* context, int32_t changed);

constexpr int32_t ModeOutline = 4;

// Output flags: 4 bytes per pixel with either bit; 0x8000 makes row 0 the last row in memory.
constexpr int32_t OutputFourBytesA = 0x20;
constexpr int32_t OutputFourBytesB = 0x40;
constexpr int32_t OutputBottomUp = 0x8000;

// What the sprite output keeps in the context for its hooks.
struct SpriteOutputData {
  int32_t returnPixelAddress;  // 1: the start hook answers with the pixel address
  SpriteRecord* spriteRecord;
  SpriteTexture* spriteTexture;
};

struct DrawingContext {
  ConvertColourOperation convertBackColour;
  CircleHook circleHook;
  ModeOperation applyMode;
  EllipseOperation drawEllipse;
  ConvertColourOperation convertFrontColour;
  StartHook startHook;
  StopHook stopHook;
  ReleaseHook releaseHook;
  int32_t width;
  int32_t height;
  RgbColour frontColour;
  RgbColour backColour;
  RgbColour lastFrontColour;
  RgbColour lastBackColour;
  uint8_t* pixels;
  int32_t pitch;
  uint64_t* writeMarks;  // null: the output takes all its pixels as written
  int32_t outputFlags;
  int32_t bytesPerPixel;
  int32_t modeFlags;
  int32_t premultiply;
  int32_t gradientSource;
  int32_t filterSource;
  int32_t bottomUp;
  int32_t frontRed, frontGreen, frontBlue, frontAlpha, frontInverseAlpha;
  int32_t backRed, backGreen, backBlue, backAlpha, backInverseAlpha;
  SpriteOutputData outputData;
};

// Commands of the current pass.
intptr_t BeginSpriteDrawing(DrawingContext* context);
void SetDrawingMode(int32_t flags);
void SetFrontColour(RgbColour colour);
void DrawCircle(int32_t x, int32_t y, int32_t radius);
void EndDrawing();

// For outputs. The new context is the current pass; its start hook opens the
// pass once `pixels` is set (answering with their address when
// outputData.returnPixelAddress is set, else with 1) and its stop hook frees
// nothing. A context that cannot be allocated leaves no current pass.
DrawingContext* CreateDrawingContext(int32_t outputFlags);
DrawingContext* CurrentDrawingPass();

// For primitives.
void ApplyDrawingMode(DrawingContext* context, int32_t flags);
void ConvertFrontColour(DrawingContext* context, RgbColour colour);
void ConvertBackColour(DrawingContext* context, RgbColour colour);
// Anything that writes a pass's pixels other than through the primitives marks them.
void MarkPixelsWritten(DrawingContext* context, const uint8_t* address, size_t bytes);
void DrawHorizontalSpan(DrawingContext* context, int32_t x, int32_t length, int32_t y);
void DrawVerticalSpan(DrawingContext* context, int32_t y, int32_t length, int32_t x);
// Outline with ModeOutline, filled without. Radii beyond 524,288 draw nothing.
void DrawEllipse(DrawingContext* context, int32_t cx, int32_t cy, int32_t rx, int32_t ry);
