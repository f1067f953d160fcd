// Value types shared by every module.
#pragma once

#include <cstdint>

// Red in bits 0-7, green 8-15, blue 16-23, alpha 24-31.
using RgbColour = uint32_t;

// Caller-chosen number naming a window or a sprite within its kind.
using ObjectNumber = int32_t;

// A platform window: HWND on Windows, a binding-owned record elsewhere.
using WindowHandle = void*;

// Device colours hold the same channels as RgbColour with red and blue exchanged.
constexpr uint32_t SwapRedBlue(uint32_t colour) {
  return (colour & 0xFF00FF00u) | ((colour & 0xFFu) << 16) | ((colour >> 16) & 0xFFu);
}
