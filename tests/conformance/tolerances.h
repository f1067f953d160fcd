// How far each binding's pictures may lie from the exact ones, stated once:
// writes of opaque texels, clears and fills are exact everywhere; blends and
// what reaches the display are held to these bounds, per colour channel.
#pragma once

#include <cstdint>

#include "conformance/graphics_binding.h"

struct GraphicsTolerances {
  int32_t blend;  // a blended channel against S × a + D × (1 − a), rounded to nearest
  int32_t shown;  // a channel on the display against the back buffer's
};

constexpr GraphicsTolerances TolerancesOf(GraphicsBindingKind kind) {
  switch (kind) {
    case GraphicsBindingKind::Memory:
      return {0, 0};  // the blend is computed exactly, and presenting copies bytes
    case GraphicsBindingKind::Sdl:
      return {0, 0};  // the memory blend, shown on a display of 8 bits a channel (the Xvfb's)
    case GraphicsBindingKind::Direct3D9:
      return {1, 0};  // the driver blends in its own fixed point: one off at most under Wine
  }
  return {0, 0};
}
