// Inside the drawing module: the integer midpoint walk over one quarter of an
// ellipse, shared by the outline and the filled ellipse and open to the tests.
#pragma once

#include <cstdint>

// Up to this radius no intermediate of the walk leaves the 32-bit range.
constexpr int32_t kLargestNarrowRadius = 700;
// Up to this radius the 64-bit walk stays exact with a wide margin (its values
// grow as 6·r³); beyond it an ellipse is not drawn.
constexpr int64_t kLargestWalkedRadius = int64_t{1} << 19;

constexpr bool FitsNarrowPath(int32_t rx, int32_t ry) {
  return rx <= kLargestNarrowRadius && ry <= kLargestNarrowRadius;
}

// Calls visitor.Row(x, y) for every step of the first region (next to the
// horizontal axis, y rising by one each step) and visitor.Column(x, y) for
// every step of the second (x falling by one each step down to 0). Int is
// int32_t for radii up to kLargestNarrowRadius and int64_t otherwise; both
// radii must be 0 or more.
template <typename Int, typename Visitor>
void WalkEllipse(Int rx, Int ry, Visitor& visitor) {
  const Int rx2 = rx * rx;
  const Int ry2 = ry * ry;
  const Int a2 = 2 * rx2;
  const Int a4 = 4 * rx2;
  const Int b2 = 2 * ry2;
  const Int b4 = 4 * ry2;
  const Int half = rx * b2;
  Int x = rx;
  Int y = 0;
  Int sy = 0;
  Int tx = 2 * half;
  Int d1 = (rx2 >> 1) - tx + b2;
  Int d2 = (ry2 >> 1) - half + a2;
  if (d1 < 0) {
    do {
      visitor.Row(x, y);
      ++y;
      sy += a4;
      if (d2 < 0) {
        d2 += sy + a2;
        d1 += sy;
      } else {
        --x;
        tx -= b4;
        d2 += sy - tx + a2;
        d1 += sy - tx + b2;
      }
    } while (d1 < 0);
  }
  do {
    visitor.Column(x, y);
    --x;
    tx -= b4;
    if (d1 < 0) {
      ++y;
      sy += a4;
      d1 += sy - tx + b2;
    } else {
      d1 += b2 - tx;
    }
  } while (x >= 0);
}

// Picks the arithmetic width. A negative horizontal radius -k leaves the first
// region out and makes one second-region step at x = -k (what the walk does in
// exact arithmetic, without forming its too large products); a negative
// vertical radius acts as its magnitude. Returns false, having visited
// nothing, for radii beyond kLargestWalkedRadius.
template <typename Visitor>
bool WalkChosenPath(int32_t rx, int32_t ry, Visitor& visitor) {
  const int64_t rxWide = rx;
  const int64_t ryWide = ry < 0 ? -int64_t{ry} : int64_t{ry};
  if (rx < 0) {
    visitor.Column(rxWide, int64_t{0});
    return true;
  }
  if (rxWide > kLargestWalkedRadius || ryWide > kLargestWalkedRadius) return false;
  if (FitsNarrowPath(rx, static_cast<int32_t>(ryWide))) {
    WalkEllipse<int32_t>(rx, static_cast<int32_t>(ryWide), visitor);
  } else {
    WalkEllipse<int64_t>(rxWide, ryWide, visitor);
  }
  return true;
}

// The outline's emission order for each step; Emit takes offsets from the
// centre. The guards keep the centre row and column from being written twice.
template <typename Emit>
struct OutlineSteps {
  Emit emit;
  template <typename Int>
  void Row(Int x, Int y) {
    emit(x, y);
    emit(-x, y);
    if (y != 0) {
      emit(x, -y);
      emit(-x, -y);
    }
  }
  template <typename Int>
  void Column(Int x, Int y) {
    emit(x, y);
    emit(x, -y);
    if (x != 0) {
      emit(-x, y);
      emit(-x, -y);
    }
  }
};

template <typename Emit>
OutlineSteps<Emit> MakeOutlineSteps(Emit emit) {
  return OutlineSteps<Emit>{emit};
}
