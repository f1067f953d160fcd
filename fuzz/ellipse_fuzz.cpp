// Fuzzes the outline and filled ellipse and the circle with any centre and
// radii on small targets of every layout: no byte outside the target's pixels
// changes, every written pixel has the front colour and lies within the radii.
// Input layout: width, height, layout, extra pitch, mode, then cx, cy, rx, ry
// and the colour as little-endian 32-bit words; missing bytes read as 0.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "drawing/drawing.h"

namespace {
constexpr int32_t kLargestSide = 64;
constexpr size_t kGuard = 64;
constexpr uint8_t kGuardByte = 0xA5;
constexpr uint8_t kBackground = 0x5A;

// The harness names the broken check before it stops the run.
void Check(bool condition, const char* what, int line) {
  if (condition) return;
  std::fprintf(stderr, "check failed at line %d: %s\n", line, what);
  std::abort();
}
#define Require(condition) Check((condition), #condition, __LINE__)

struct InputReader {
  const uint8_t* data;
  size_t size;
  size_t offset;

  uint8_t Byte() { return offset < size ? data[offset++] : 0; }
  uint32_t Word() {
    uint32_t value = 0;
    for (int32_t shift = 0; shift < 32; shift += 8) value |= uint32_t{Byte()} << shift;
    return value;
  }
};

int64_t Magnitude(int64_t value) {
  return value < 0 ? -value : value;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InputReader in{data, size, 0};
  const int32_t width = in.Byte() % (kLargestSide + 1);
  const int32_t height = in.Byte() % (kLargestSide + 1);
  const uint8_t layout = in.Byte();
  const int32_t extraPitch = in.Byte() % 9;
  const uint8_t mode = in.Byte();
  const int32_t cx = static_cast<int32_t>(in.Word());
  const int32_t cy = static_cast<int32_t>(in.Word());
  const int32_t rx = static_cast<int32_t>(in.Word());
  const int32_t ry = static_cast<int32_t>(in.Word());
  const RgbColour colour = in.Word();

  int32_t outputFlags = 0;
  if (layout & 1) outputFlags |= OutputFourBytesB;
  if (layout & 2) outputFlags |= OutputBottomUp;
  const bool outline = (mode & 1) != 0;
  const bool asCircle = (mode & 2) != 0;

  DrawingContext* context = CreateDrawingContext(outputFlags);
  Require(context != nullptr);
  const int32_t bytesPerPixel = context->bytesPerPixel;
  const int32_t pitch = width * bytesPerPixel + extraPitch;
  const size_t targetBytes = static_cast<size_t>(pitch) * static_cast<size_t>(height);
  std::vector<uint8_t> memory(kGuard + targetBytes + kGuard, kGuardByte);
  std::memset(memory.data() + kGuard, kBackground, targetBytes);
  const std::vector<uint8_t> before = memory;

  context->pixels = memory.data() + kGuard;
  context->width = width;
  context->height = height;
  context->pitch = pitch;
  if (BeginSpriteDrawing(context) != 0) {
    SetDrawingMode(outline ? ModeOutline : 0);
    SetFrontColour(colour);
    if (asCircle) {
      DrawCircle(cx, cy, rx);
    } else {
      // DrawCircle converts the front colour on the way; the ellipse is called
      // directly, so the conversion is made here.
      ConvertFrontColour(context, colour);
      DrawEllipse(context, cx, cy, rx, ry);
    }
    EndDrawing();
  }
  Require(CurrentDrawingPass() == nullptr);

  for (size_t i = 0; i < kGuard; ++i) {
    Require(memory[i] == kGuardByte);
    Require(memory[kGuard + targetBytes + i] == kGuardByte);
  }
  const uint8_t blue = static_cast<uint8_t>(colour >> 16);
  const uint8_t green = static_cast<uint8_t>(colour >> 8);
  const uint8_t red = static_cast<uint8_t>(colour);
  const int64_t reachX = Magnitude(rx);
  const int64_t reachY = asCircle ? Magnitude(rx) : Magnitude(ry);
  for (int32_t row = 0; row < height; ++row) {
    const uint8_t* line = memory.data() + kGuard + static_cast<size_t>(row) * pitch;
    const uint8_t* lineBefore = before.data() + kGuard + static_cast<size_t>(row) * pitch;
    // Bytes beyond the last pixel of a row belong to nobody.
    for (int32_t i = width * bytesPerPixel; i < pitch; ++i) Require(line[i] == lineBefore[i]);
    const int32_t y = (layout & 2) ? height - 1 - row : row;
    for (int32_t x = 0; x < width; ++x) {
      const uint8_t* pixel = line + x * bytesPerPixel;
      if (bytesPerPixel == 4) Require(pixel[3] == kBackground);
      if (std::memcmp(pixel, lineBefore + x * bytesPerPixel, 3) == 0) continue;
      Require(pixel[0] == blue && pixel[1] == green && pixel[2] == red);
      Require(Magnitude(int64_t{x} - cx) <= reachX && Magnitude(int64_t{y} - cy) <= reachY);
    }
  }
  return 0;
}
