// Shows rectangles of a 32-bit picture in an X11 window: shared-memory images
// on two segments used in turn, each written again only after the server said
// it has read it, and core images where the display cannot share memory. No
// round trip per frame: the server's answers arrive with the window's events.
#pragma once

#include <cstddef>
#include <cstdint>

#include "screen/memory/changed_rects.h"

// Rows of x8r8g8b8 pixels; the window's pixel (x, y) is the picture's
// (x - dx, y - dy), and only the picture's width x height pixels are there.
struct X11Picture {
  const uint8_t* pixels;
  size_t pitch;
  int32_t width, height, dx, dy;
};

// Starts showing in `window` of `display` (an Xlib Display*, the caller's
// connection, whose events the caller reads and passes to NoteX11Event). False
// when the window's visual cannot show the picture or the window is gone.
bool StartX11Presentation(void* display, unsigned long window);
void EndX11Presentation();
// Shows the rectangles (window coordinates, inside width x height, the window's
// size now) of the picture; false when nothing could be made to show them.
bool ShowX11Rects(const X11Picture& picture, int32_t width, int32_t height, const PixelRect* rects,
                  size_t count);
// The connection's events: a segment's completion makes it free again.
void NoteX11Event(const void* xEvent);
