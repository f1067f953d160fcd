// The drawing mode and the cached colour components that primitives write.
#include "drawing/drawing.h"

namespace {
// Mode bits that rule out stored components multiplied by alpha.
constexpr int32_t kNoPremultiplyBits = 2 | 64 | 128 | 256;
constexpr int32_t kBlendBits = 16 | 32;
constexpr int32_t kGradientBit = 64;
constexpr int32_t kFilterBit = 128;
}  // namespace

void ApplyDrawingMode(DrawingContext* context, int32_t flags) {
  context->modeFlags = flags;
  // Premultiply is 1 only when a blend bit is set and no bit of kNoPremultiplyBits is: flags 16
  // gives 1, while 16|64 and 4 give 0.
  context->premultiply = (flags & kBlendBits) != 0 && (flags & kNoPremultiplyBits) == 0 ? 1 : 0;
  // These keep the bit's own value, 64 or 128, not 1.
  context->gradientSource = flags & kGradientBit;
  context->filterSource = flags & kFilterBit;
  // The cached last colours are converted again because premultiply may have just changed.
  context->convertFrontColour(context, context->lastFrontColour);
  context->convertBackColour(context, context->lastBackColour);
}

void ConvertFrontColour(DrawingContext* context, RgbColour colour) {
  // Alpha is the top byte, then blue, green and red going down. For 0x80FF0000: alpha 128, inverse
  // 127, blue 255, which becomes 32640 when premultiplied.
  context->frontAlpha = static_cast<int32_t>(colour >> 24);
  context->frontInverseAlpha = 255 - context->frontAlpha;
  context->frontRed = static_cast<int32_t>(colour & 0xFFu);
  context->frontGreen = static_cast<int32_t>((colour >> 8) & 0xFFu);
  context->frontBlue = static_cast<int32_t>((colour >> 16) & 0xFFu);
  if (context->premultiply == 1) {
    context->frontRed *= context->frontAlpha;
    context->frontGreen *= context->frontAlpha;
    context->frontBlue *= context->frontAlpha;
  }
}

void ConvertBackColour(DrawingContext* context, RgbColour colour) {
  // The back colour uses the same byte layout and the same premultiply rule as the front colour.
  context->backAlpha = static_cast<int32_t>(colour >> 24);
  context->backInverseAlpha = 255 - context->backAlpha;
  context->backRed = static_cast<int32_t>(colour & 0xFFu);
  context->backGreen = static_cast<int32_t>((colour >> 8) & 0xFFu);
  context->backBlue = static_cast<int32_t>((colour >> 16) & 0xFFu);
  if (context->premultiply == 1) {
    context->backRed *= context->backAlpha;
    context->backGreen *= context->backAlpha;
    context->backBlue *= context->backAlpha;
  }
}
