/*
 * Gathers what a visual and depth say about pixels into one description: class and colour masks
 * from the visual, bits per pixel and row padding from the display's pixmap formats, and byte
 * order from the display.
 */
#include "x11/x11_visual.h"

X11VisualDescription DescribeX11Visual(Display* display, Visual* visual, int depth,
                                       int* scanlinePad) {
  // With no pixmap format of this depth, bits per pixel stays 0 and the padding 32 bits.
  int formats = 0, bitsPerPixel = 0, pad = 32;
  if (XPixmapFormatValues* list = XListPixmapFormats(display, &formats)) {
    for (int k = 0; k < formats; ++k) {
      if (list[k].depth == depth) {
        bitsPerPixel = list[k].bits_per_pixel;
        pad = list[k].scanline_pad;
      }
    }
    XFree(list);
  }
  if (scanlinePad) *scanlinePad = pad;
  return X11VisualDescription{visual->c_class,
                              depth,
                              bitsPerPixel,
                              static_cast<uint32_t>(visual->red_mask),
                              static_cast<uint32_t>(visual->green_mask),
                              static_cast<uint32_t>(visual->blue_mask),
                              ImageByteOrder(display) == MSBFirst};
}
