// One frame of the headless saver (two rings drawn, the sprite shown at intensity
// 30, the flip) after 60 frames and in the steady state after 1,000, next to
// B = 1.5 x one memcpy of a frame's bytes, measured in the same run. The goals:
// frame / B <= 1.5 after 60 frames, and <= 0.5 in the steady state. path: the
// widest blend path allowed, 2 AVX2, 1 SSE2 (processors without AVX2), 0 bytes.
// ChangedPixels counts what any presentation must show anew each frame: the
// pixels whose colour differs from the frame before, over a whole ring sequence
// after one sequence of warm-up. They grow with the rings' length, not with the
// screen's area.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

#include "saver/memory/headless_bindings.h"
#include "saver/program.h"
#include "saver/saver.h"
#include "screen/memory/memory_blend.h"
#include "screen/memory/memory_device.h"

namespace {
constexpr uint32_t kSeed = 1;

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start, int64_t count) {
  std::chrono::duration<double, std::milli> spent = Clock::now() - start;
  return spent.count() / static_cast<double>(count);
}

void StartHeadlessSaver(SaverSession* session, int32_t width, int32_t height) {
  InstallHeadlessBindings(width, height, 0);
  StartProgram({});
  SetUpSaver(session);
  SeedRandom(kSeed);
}

void StopHeadlessSaver(SaverSession* session) {
  TearDownSaver(session);
  EndProgram();
}

// Mean time of one memcpy of a frame's bytes between two buffers already in memory.
double MemcpyMilliseconds(size_t bytes, int64_t copies) {
  std::vector<uint8_t> from(bytes, 0x5A), to(bytes, 0);
  std::memcpy(to.data(), from.data(), bytes);
  Clock::time_point start = Clock::now();
  for (int64_t k = 0; k < copies; ++k) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  return MillisecondsSince(start, copies);
}

void SaverFrame(benchmark::State& state) {
  const auto width = static_cast<int32_t>(state.range(0));
  const auto height = static_cast<int32_t>(state.range(1));
  const auto warmUpFrames = static_cast<int32_t>(state.range(2));
  LimitBlendPath(static_cast<BlendPath>(state.range(3)));
  SaverSession session;
  StartHeadlessSaver(&session, width, height);
  for (int32_t k = 0; k < warmUpFrames; ++k) RunSaverFrame(&session);

  int64_t frames = 0;
  Clock::time_point start = Clock::now();
  for (auto _ : state) {
    RunSaverFrame(&session);
    ++frames;
  }
  const double frameMs = MillisecondsSince(start, frames);
  StopHeadlessSaver(&session);
  LimitBlendPath(BlendPath::Avx2);

  const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4u;
  const double memcpyMs = MemcpyMilliseconds(bytes, frames < 10 ? 10 : frames);
  const double budgetMs = 1.5 * memcpyMs;
  state.counters["frame_ms"] = frameMs;
  state.counters["memcpy_ms"] = memcpyMs;
  state.counters["B_ms"] = budgetMs;
  state.counters["frame/B"] = frameMs / budgetMs;
}

// Pixels of the back buffer whose colour (the fourth byte is undefined) differs,
// and the cache lines of 16 pixels they lie in.
struct Changes {
  int64_t pixels, lines;
};

Changes CountChanges(const uint8_t* before, const uint8_t* after, size_t pixels) {
  Changes changes{0, 0};
  for (size_t line = 0; line < pixels; line += 16) {
    int64_t inLine = 0;
    for (size_t k = line; k < pixels && k < line + 16; ++k) {
      uint32_t a, b;
      std::memcpy(&a, before + k * 4, 4);
      std::memcpy(&b, after + k * 4, 4);
      inLine += ((a ^ b) & 0x00FFFFFFu) != 0;
    }
    changes.pixels += inLine;
    changes.lines += inLine != 0;
  }
  return changes;
}

void ChangedPixels(benchmark::State& state) {
  const auto width = static_cast<int32_t>(state.range(0));
  const auto height = static_cast<int32_t>(state.range(1));
  SaverSession session;
  StartHeadlessSaver(&session, width, height);
  const int32_t sequence = RingCount > 0 ? RingCount : 1;
  for (int32_t k = 0; k < sequence; ++k) RunSaverFrame(&session);
  const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
  std::vector<uint8_t> before(pixels * 4);
  Changes changed{0, 0};
  int64_t frames = 0;
  for (auto _ : state) {
    changed = Changes{0, 0};
    frames = 0;
    for (int32_t k = 0; k < sequence; ++k) {
      std::memcpy(before.data(), MemoryBackBuffer(nullptr, nullptr, nullptr), before.size());
      RunSaverFrame(&session);
      const Changes frame =
          CountChanges(before.data(), MemoryBackBuffer(nullptr, nullptr, nullptr), pixels);
      changed.pixels += frame.pixels;
      changed.lines += frame.lines;
      ++frames;
    }
  }
  StopHeadlessSaver(&session);
  state.counters["changed_px"] = static_cast<double>(changed.pixels) / static_cast<double>(frames);
  state.counters["changed_lines"] =
      static_cast<double>(changed.lines) / static_cast<double>(frames);
  state.counters["frames"] = static_cast<double>(frames);
}
}  // namespace

BENCHMARK(ChangedPixels)
    ->ArgNames({"width", "height"})
    ->Args({320, 240})
    ->Args({1280, 720})
    ->Args({1920, 1080})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

BENCHMARK(SaverFrame)
    ->ArgNames({"width", "height", "warm_up", "path"})
    ->Args({1280, 720, 60, 2})
    ->Args({1920, 1080, 60, 2})
    ->Args({3840, 2160, 60, 2})
    ->Args({1920, 1080, 1000, 2})
    ->Args({3840, 2160, 1000, 2})
    ->Args({1920, 1080, 1000, 1})
    ->Args({3840, 2160, 1000, 1})
    ->Args({1920, 1080, 1000, 0})
    ->Args({3840, 2160, 1000, 0})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);
