// Which part of the back buffer a Present shows, and where on the window.
#pragma once

#include <cstdint>

#include "screen/memory/pixel_rect.h"
#include "window/host.h"

// What a Present of a back buffer of width x height shows: `from`, the part
// source asks for cut to the buffer (all of it without a source), and `to`,
// where it goes on the window (destination, or where it lies). False when
// nothing is to be shown.
bool PresentedParts(int32_t width, int32_t height, const WindowRect* source,
                    const WindowRect* destination, PixelRect* from, PixelRect* to);
