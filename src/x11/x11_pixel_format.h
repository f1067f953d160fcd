// How the 32-bit pictures of the memory device (x8r8g8b8, blue first in memory)
// become the pixels of an X11 visual, and which visuals can show them at all.
#pragma once

#include <cstdint>
#include <string>

// What an X11 visual and its image format say about a pixel.
struct X11VisualDescription {
  int visualClass;  // StaticGray 0 ... TrueColor 4, DirectColor 5
  int depth;
  int bitsPerPixel;
  uint32_t redMask, greenMask, blueMask;
  bool mostSignificantFirst;  // the image's byte order
};

// A pixel of the visual is red[r] | green[g] | blue[b], already in the image's
// byte order; where that is the picture's own layout rows are copied as they are.
struct X11PixelFormat {
  int bytesPerPixel;  // 2 or 4
  bool sameAsPicture;
  uint32_t red[256], green[256], blue[256];
};

// False for a visual that cannot show the picture (palettes, grey levels,
// pixels that are not 16 or 32 bits wide).
bool DescribeX11PixelFormat(const X11VisualDescription& visual, X11PixelFormat* format);

// "cannot show pictures on a depth-8 PseudoColor display"
std::string X11VisualProblem(const X11VisualDescription& visual);

// Converts `pixels` pixels of the picture into the visual's pixels.
void ConvertToX11Pixels(const X11PixelFormat& format, const uint8_t* from, uint8_t* to,
                        int32_t pixels);
