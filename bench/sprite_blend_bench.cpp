// The saver's display: a 1920 × 1080 opaque sprite laid over the back buffer at
// intensity 30, through the headless device (where, shown again and again, the
// picture settles and the blend leaves it alone), and the blend of every chunk
// on each path (2 AVX2, 1 SSE2, 0 bytes); beside them the same blend done by pixman (OVER with a
// solid mask of alpha 30), which the device could use instead.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdint>
#include <vector>

#include "drawing/drawing.h"
#include "runtime/memory/virtual_clock.h"
#include "screen/memory/memory_blend.h"
#include "screen/memory/memory_device.h"
#include "screen/screen.h"
#include "screen/sprites.h"
#include "window/memory/memory_host.h"
#include "window/messages.h"

namespace {
constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;

intptr_t HostProcedure(WindowHandle w, uint32_t m, uintptr_t wp, intptr_t lp) {
  return HostWindows().DefaultProcedure(w, m, wp, lp);
}

void ShowScreenSizedSprite(benchmark::State& state) {
  ResetMemoryHostWindows();
  ResetMemoryDevice();
  InstallHostWindowSystem(MemoryHostWindows());
  InstallGraphicsDevice(MemoryGraphicsDevice());
  InstallSaverClock(VirtualClock());
  InitScreenSystem();
  HostWindows().RegisterWindowClass(WindowClassSpec{"BenchHost", 0, HostProcedure, -1, true});
  WindowHandle host = HostWindows().CreateWindowOf(0, "BenchHost", "", WS_POPUP | WS_VISIBLE, 0, 0,
                                                   kWidth, kHeight, nullptr);
  OpenScreenInWindow(host, 0, 0, kWidth, kHeight, 0, 0, 0, 0);
  MakeSprite(0, kWidth, kHeight, 8);
  DrawingContext* context = LockSpriteForDrawing(0);
  BeginSpriteDrawing(context);
  for (int32_t i = 0; i < kWidth * kHeight * 4; i += 4 * 7) context->pixels[i] = 0xC0;
  MarkPixelsWritten(context, context->pixels, static_cast<size_t>(kWidth) * kHeight * 4);
  EndDrawing();
  for (auto _ : state) {
    ShowSprite(0, 0, 0, 30);
    EndSceneIfOpen();
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
  EndScreenSystem();
  ResetMemoryHostWindows();
}
BENCHMARK(ShowScreenSizedSprite)->Unit(benchmark::kMillisecond);

// Every chunk blended, none settled: the picture is put back before each blend.
void BlendEveryChunk(benchmark::State& state) {
  std::vector<uint8_t> sprite(static_cast<size_t>(kWidth) * kHeight * 4, 0);
  std::vector<uint8_t> start(sprite.size(), 0x80), screen(sprite.size());
  for (size_t i = 0; i < sprite.size(); i += 4) sprite[i + 3] = 0xFF;
  for (size_t i = 0; i < sprite.size(); i += 4 * 7) sprite[i] = 0xC0;
  LimitBlendPath(static_cast<BlendPath>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    screen = start;
    state.ResumeTiming();
    BlendTexels(screen.data(), sprite.data(), kWidth * kHeight, 30);
    benchmark::ClobberMemory();
  }
  LimitBlendPath(BlendPath::Avx2);
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BlendEveryChunk)->ArgName("path")->Arg(2)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void PixmanOverWithSolidMask(benchmark::State& state) {
  std::vector<uint32_t> sprite(static_cast<size_t>(kWidth) * kHeight, 0xFF000000u);
  std::vector<uint32_t> screen(static_cast<size_t>(kWidth) * kHeight, 0xFF808080u);
  for (size_t i = 0; i < sprite.size(); i += 7) sprite[i] = 0xFF0000C0u;
  pixman_image_t* source =
      pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, sprite.data(), kWidth * 4);
  pixman_image_t* target =
      pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight, screen.data(), kWidth * 4);
  pixman_color_t alpha{0, 0, 0, static_cast<uint16_t>(30 * 257)};
  pixman_image_t* mask = pixman_image_create_solid_fill(&alpha);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_OVER, source, mask, target, 0, 0, 0, 0, 0, 0, kWidth,
                             kHeight);
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
  pixman_image_unref(mask);
  pixman_image_unref(target);
  pixman_image_unref(source);
}
BENCHMARK(PixmanOverWithSolidMask)->Unit(benchmark::kMillisecond);
}  // namespace
