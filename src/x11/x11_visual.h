// What a visual of a display says about its pixels, read once for both the
// check that a window can show the picture and the presentation that shows it.
#pragma once

#include <X11/Xlib.h>

#include "x11/x11_pixel_format.h"

// The visual and depth's class, masks, bits per pixel and the display's image
// byte order; *scanlinePad (when given) the padding of the depth's image rows,
// in bits.
X11VisualDescription DescribeX11Visual(Display* display, Visual* visual, int depth,
                                       int* scanlinePad);
