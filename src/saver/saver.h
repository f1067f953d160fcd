// The ring animation loop and the small services only the saver uses.
#pragma once

#include <cstdint>

#include "runtime/types.h"

extern int16_t RingCount;

void RunSaver();

// RunSaver in steps, for drivers that watch every frame (the preview renderer).
struct SaverSession {
  int32_t width, height;  // the primary display
  WindowHandle window;
  int32_t x, y, x2;  // centres of the growing and the shrinking ring
  RgbColour c1, c2;  // their colours
  int32_t frame;     // frame index within the sequence; 0 before its first frame
  bool leave;
  bool pictureReady;  // the screen opened and the sprite was made
};
void SetUpSaver(SaverSession* session);
bool RunSaverFrame(SaverSession* session);  // false once Escape was held
void TearDownSaver(SaverSession* session);
int16_t ComputeRingCount(int32_t width, int32_t height);

int32_t RandomUpTo(int32_t max);
void SeedRandom(uint32_t seed);
RgbColour MakeRgb(int32_t red, int32_t green, int32_t blue);
void SleepMilliseconds(int32_t milliseconds);
