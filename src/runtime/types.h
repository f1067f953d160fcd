// Value types shared by every module.
#pragma once

#include <cstddef>
#include <cstdint>

// Red in bits 0-7, green 8-15, blue 16-23, alpha 24-31.
using RgbColour = uint32_t;

// Caller-chosen number naming a window or a sprite within its kind.
using ObjectNumber = int32_t;

// A platform window: HWND on Windows, a binding-owned record elsewhere.
using WindowHandle = void*;

// a + b as 32-bit two's complement, wrapping where a signed sum would overflow.
constexpr int32_t WrappingSum(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// Written memory is marked in chunks of this many bytes from the start of a
// pass's pixels, one bit per chunk in 64-bit words: the drawing marks them, the
// device seam hands the marks out with a lock, and the headless blend works in
// the same chunks.
constexpr size_t kWriteMarkBytes = 64;

// Device colours hold the same channels as RgbColour with red and blue exchanged.
constexpr uint32_t SwapRedBlue(uint32_t colour) {
  return (colour & 0xFF00FF00u) | ((colour & 0xFFu) << 16) | ((colour >> 16) & 0xFFu);
}
