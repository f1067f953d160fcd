// The headless graphics device: what tests and the preview renderer read of it,
// and the desktop it reports.
#pragma once

#include <cstdint>

#include "screen/device.h"

// The desktop mode the device reports (1024 × 768, D3DFMT_X8R8G8B8 at start).
// Its format also decides the display modes offered: one mode, in that format.
// The device draws only into 32-bit back buffers (X8R8G8B8 or A8R8G8B8).
void SetMemoryDisplayMode(int32_t width, int32_t height, D3DFORMAT format);
// The DevCaps that GetDeviceCaps answers (D3DDEVCAPS_HWTRANSFORMANDLIGHT at start).
void SetMemoryDeviceCaps(uint32_t devCaps);

// The open device's back buffer, and the picture its last Present showed;
// null while there is none. Pixels are 4 bytes: blue, green, red, fourth byte.
const uint8_t* MemoryBackBuffer(int32_t* width, int32_t* height, int32_t* pitch);
const uint8_t* MemoryPresentedPicture(int32_t* width, int32_t* height, int32_t* pitch);
int32_t MemoryPresentCount();
// How many surfaces, textures or devices were refused for want of memory since
// the last reset, and the size of the last one.
int32_t MemoryRefusals(int32_t* width, int32_t* height);

// The widest and highest picture the device makes: a back buffer, texture or
// surface beyond it is refused whatever the memory.
constexpr uint32_t kMemoryLargestPicture = 16384;

// Forgets the desktop mode and the caps set; objects still alive stay.
void ResetMemoryDevice();
