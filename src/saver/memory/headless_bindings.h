// The headless programs' platform: every seam bound to its in-memory stand-in,
// as vennark-render, vennark-soak and the benchmarks run the saver.
#pragma once

#include <cstdint>

// The headless bindings for a display of this size: windows, graphics device,
// keyboard and the virtual clock, each reset. The keyboard holds Escape from
// the given sample on (counted from 1; 0 never). Pauses are not waited for.
void InstallHeadlessBindings(int32_t width, int32_t height, int64_t escapeFromSample);
