// The headless graphics device: what tests and the preview renderer read of it,
// and the results they may script for its calls.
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

enum class MemoryDeviceCall {
  GetAdapterDisplayMode,
  GetDeviceCaps,
  CreateDevice,
  TestCooperativeLevel,
  Reset,
  Present,
  GetBackBuffer,
  BeginScene,
  CreateTexture,
  GetSurfaceLevel,
  CreateOffscreenPlainSurface,
  LockRect,
  GetDC,
  ReleaseDC,
  DrawPrimitiveUP,
  Count
};

// The next call of that kind answers result instead of doing its work (results
// queue up in order). D3D_OK lets the call do its work, so a failure can be put
// behind some calls that succeed. A TestCooperativeLevel answer is only an
// answer; a Reset that succeeds turns the back buffer black, as a lost one is.
void QueueMemoryDeviceResult(MemoryDeviceCall call, HRESULT result);

// Forgets the queued results, the desktop mode and the caps; objects still alive stay.
void ResetMemoryDevice();
