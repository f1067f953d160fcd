// Channel levels of 8 bits are cut to narrower channels and widened to wider ones
// by repeating their top bits (so white stays white at 10 bits).
#include "x11/x11_pixel_format.h"

#include <cstring>

namespace {
// These are the X visual class numbers, the same ones ClassName indexes by.
constexpr int kTrueColor = 4;
// Its colour map is the window owner's; X servers start it as TrueColor's ramp.
constexpr int kDirectColor = 5;

// shift is the position of the channel's lowest mask bit, bits its width.
struct Channel {
  int shift, bits;
};

// A mask of one run of 1 to 16 bits.
bool ChannelOf(uint32_t mask, Channel* channel) {
  // Example: 0xf800 gives shift 11 and run 0x1f; 0x1f & 0x20 is 0, so the run is unbroken and bits
  // is 5. A mask with a gap, such as 0x505, fails because run & (run + 1) is nonzero.
  if (mask == 0) return false;
  channel->shift = __builtin_ctz(mask);
  const uint32_t run = mask >> channel->shift;
  if ((run & (run + 1)) != 0) return false;
  channel->bits = __builtin_popcount(run);
  return channel->bits <= 16;
}

// Example: at 10 bits, 0xff repeats to 0xffff and shifts right 6 to 0x3ff, and 0x80 becomes 0x8080
// >> 6 = 0x202. At 5 bits, 0xff simply becomes 0x1f.
uint32_t Level(uint32_t eight, int bits) {
  if (bits <= 8) return eight >> (8 - bits);
  uint32_t wide = 0;
  for (int filled = 0; filled < bits; filled += 8) wide = (wide << 8) | eight;
  return wide >> ((bits + 7) / 8 * 8 - bits);
}

uint32_t InByteOrder(uint32_t value, int bytes, bool swap) {
  if (!swap) return value;
  return bytes == 2 ? static_cast<uint32_t>(__builtin_bswap16(static_cast<uint16_t>(value)))
                    : __builtin_bswap32(value);
}

// Indexed by visual class number; anything outside 0 to 5 is "unknown".
const char* ClassName(int visualClass) {
  static constexpr const char* kNames[] = {"StaticGray",  "GrayScale", "StaticColor",
                                           "PseudoColor", "TrueColor", "DirectColor"};
  return visualClass >= 0 && visualClass < 6 ? kNames[visualClass] : "unknown";
}
}  // namespace

bool DescribeX11PixelFormat(const X11VisualDescription& v, X11PixelFormat* format) {
  Channel red, green, blue;
  if ((v.visualClass != kTrueColor && v.visualClass != kDirectColor) ||
      (v.bitsPerPixel != 16 && v.bitsPerPixel != 32) || !ChannelOf(v.redMask, &red) ||
      !ChannelOf(v.greenMask, &green) || !ChannelOf(v.blueMask, &blue)) {
    return false;
  }
  const int bytes = v.bitsPerPixel / 8;
  // Pixels are stored with memcpy in the host's order, so they are swapped only where the image's
  // byte order differs from the host's.
  const bool hostFirst = __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__;
  const bool swap = v.mostSignificantFirst != hostFirst;
  format->bytesPerPixel = bytes;
  // Only a 4-byte x8r8g8b8 layout in host order matches the picture's bytes exactly, which lets
  // ConvertToX11Pixels copy rows unchanged.
  format->sameAsPicture = bytes == 4 && !swap && v.redMask == 0xff0000u && v.greenMask == 0xff00u &&
                          v.blueMask == 0xffu;
  for (uint32_t level = 0; level < 256; ++level) {
    format->red[level] = InByteOrder(Level(level, red.bits) << red.shift, bytes, swap);
    format->green[level] = InByteOrder(Level(level, green.bits) << green.shift, bytes, swap);
    format->blue[level] = InByteOrder(Level(level, blue.bits) << blue.shift, bytes, swap);
  }
  return true;
}

std::string X11VisualProblem(const X11VisualDescription& v) {
  return "cannot show pictures on a depth-" + std::to_string(v.depth) + " " +
         ClassName(v.visualClass) + " display";
}

void ConvertToX11Pixels(const X11PixelFormat& f, const uint8_t* from, uint8_t* to, int32_t pixels) {
  // Safe only because sameAsPicture implies 4 bytes per pixel laid out as the picture's.
  if (f.sameAsPicture) {
    std::memcpy(to, from, static_cast<size_t>(pixels) * 4);
    return;
  }
  if (f.bytesPerPixel == 4) {
    for (int32_t i = 0; i < pixels; ++i, from += 4, to += 4) {
      // The picture holds blue at byte 0, green at 1 and red at 2; byte 3 is ignored.
      const uint32_t value = f.red[from[2]] | f.green[from[1]] | f.blue[from[0]];
      std::memcpy(to, &value, 4);
    }
    return;
  }
  for (int32_t i = 0; i < pixels; ++i, from += 4, to += 2) {
    // For 2-byte pixels the tables already hold swapped 16-bit values, so the cast loses nothing.
    const auto value = static_cast<uint16_t>(f.red[from[2]] | f.green[from[1]] | f.blue[from[0]]);
    std::memcpy(to, &value, 2);
  }
}
