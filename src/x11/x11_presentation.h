// Shows rectangles of a 32-bit picture in an X11 window: each frame's changed
// rectangles packed into one of two small shared-memory segments used in turn,
// each written again only after its completion event (MIT-SHM's word that the
// server has read it), and core images where the display cannot share memory or
// a frame's rectangles do not fit. No round trip per frame: the completion
// events arrive with the window's events.
#pragma once

#include <cstddef>
#include <cstdint>

#include "screen/memory/pixel_rect.h"

// Rows of x8r8g8b8 pixels; the window's pixel (x, y) is the picture's
// (x - dx, y - dy), and only the picture's width x height pixels are there.
struct X11Picture {
  const uint8_t* pixels;
  size_t pitch;
  int32_t width, height, dx, dy;
};

// What is shown in one window.
struct X11Presentation;

// Starts showing in `window` of `display` (an Xlib Display*, the caller's
// connection, whose events the caller reads and passes to NoteX11Event), whose
// visual (an Xlib Visual*) and depth the caller knows: nothing waits for the
// server, which may still be filling a new window's background. Null when the
// visual cannot show the picture.
X11Presentation* StartX11Presentation(void* display, unsigned long window, void* visual, int depth);
void EndX11Presentation(X11Presentation* presentation);
// Shows the rectangles (window coordinates, inside width x height, the window's
// size now) of the picture; false when nothing could be made to show them.
bool ShowX11Rects(X11Presentation* presentation, const X11Picture& picture, int32_t width,
                  int32_t height, const PixelRect* rects, size_t count);
// An event of the presentation's connection: a segment's completion makes it
// free again.
void NoteX11Event(X11Presentation* presentation, const void* xEvent);
