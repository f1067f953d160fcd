// Frames in one ring sequence: half the screen's diagonal, in pixels.
#include <cmath>

#include "saver/saver.h"

int16_t RingCount;

namespace {
// Single-precision arguments, a double-precision power, a single-precision result.
float SquareAsFloat(float value) {
  return static_cast<float>(std::pow(static_cast<double>(value), 2.0));
}
}  // namespace

int16_t ComputeRingCount(int32_t width, int32_t height) {
  volatile float a = static_cast<float>(width) / 2.0f;
  volatile float b = static_cast<float>(height) / 2.0f;
  volatile float aSquared = SquareAsFloat(a);
  volatile float bSquared = SquareAsFloat(b);
  double root = std::sqrt(static_cast<double>(aSquared) + static_cast<double>(bSquared));
  // Ties go to even under the default rounding; only the low 16 bits are kept.
  return static_cast<int16_t>(static_cast<uint16_t>(std::llrint(root)));
}
