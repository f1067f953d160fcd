// Outline circles into a 3840 x 2160 target of 4-byte pixels, the saver's
// pass setup, counted in emitted pixels (those clipped away included).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "drawing/drawing.h"
#include "drawing/ellipse_walk.h"

namespace {
constexpr int32_t kWidth = 3840;
constexpr int32_t kHeight = 2160;

// Counts every point the outline walk emits for a circle of this radius, with no target behind it,
// so points that clipping would drop are counted as well; it runs after the timed loop.
int64_t EmittedPixels(int32_t radius) {
  int64_t count = 0;
  auto steps = MakeOutlineSteps([&count](auto, auto) { ++count; });
  WalkChosenPath(radius, radius, steps);
  return count;
}

void DrawCircleIntoLargeTarget(benchmark::State& state) {
  const auto radius = static_cast<int32_t>(state.range(0));
  std::vector<uint8_t> pixels(static_cast<size_t>(kWidth) * kHeight * 4, 0);
  DrawingContext* context = CreateDrawingContext(OutputFourBytesB);
  context->pixels = pixels.data();
  context->pitch = kWidth * 4;
  context->width = kWidth;
  context->height = kHeight;
  // Pixels must be set before BeginSpriteDrawing, because the start hook returns 0 for null pixels
  // and the pass is then discarded; this flag makes it answer with the pixel address.
  context->outputData.returnPixelAddress = 1;
  BeginSpriteDrawing(context);
  SetDrawingMode(ModeOutline);
  uint32_t colour = 0x00204060u;
  for (auto _ : state) {
    SetFrontColour(colour);
    DrawCircle(kWidth / 2, kHeight / 2, radius);
    // Alternates 0x00204060 and 0x00DFBF9F, so each DrawCircle sees a front colour unlike the last
    // one and converts it again.
    colour ^= 0x00FFFFFFu;
  }
  EndDrawing();
  benchmark::DoNotOptimize(pixels.data());
  const int64_t emitted = EmittedPixels(radius);
  state.SetItemsProcessed(state.iterations() * emitted);
  state.counters["pixels/circle"] = static_cast<double>(emitted);
}
}  // namespace

BENCHMARK(DrawCircleIntoLargeTarget)->Arg(10)->Arg(700)->Arg(701)->Arg(2202);
