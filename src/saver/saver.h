// The ring animation loop and the small services only the saver uses.
#pragma once

#include <cstdint>

#include "runtime/types.h"

extern int16_t RingCount;

void RunSaver();
int16_t ComputeRingCount(int32_t width, int32_t height);

int32_t RandomUpTo(int32_t max);
void SeedRandom(uint32_t seed);
RgbColour MakeRgb(int32_t red, int32_t green, int32_t blue);
void SleepMilliseconds(int32_t milliseconds);
