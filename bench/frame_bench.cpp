// One frame of the headless saver (two rings drawn, the sprite shown at intensity
// 30, the flip) after 60 frames and in the steady state after 1,000, next to
// B = 1.5 x one memcpy of a frame's bytes, measured in the same run. The goals:
// frame / B <= 1.5 after 60 frames, and <= 0.5 in the steady state. path: the
// widest blend path allowed, 2 AVX2, 1 SSE2 (processors without AVX2), 0 bytes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

#include "saver/memory/headless_bindings.h"
#include "saver/program.h"
#include "saver/saver.h"
#include "screen/memory/memory_blend.h"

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
}  // namespace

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
