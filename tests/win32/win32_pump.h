// Helpers of the Windows binding tests, which run under Wine on a real X display.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "window/window.h"

// Pumps as the saver does, one drain every few milliseconds, until done(codes
// so far) or about ten seconds have passed (Wine may run on an emulated CPU).
inline std::vector<int32_t> PumpUntil(
    const std::function<bool(const std::vector<int32_t>&)>& done) {
  std::vector<int32_t> codes;
  DWORD start = GetTickCount();
  while (!done(codes) && GetTickCount() - start < 10000) {
    for (int32_t code = PollWindowEvent(); code != 0; code = PollWindowEvent()) {
      codes.push_back(code);
    }
    Sleep(5);
  }
  return codes;
}

// Pumps until nothing has come for a quarter of a second.
inline std::vector<int32_t> PumpSettled() {
  size_t seen = 0;
  DWORD quietSince = GetTickCount();
  return PumpUntil([&](const std::vector<int32_t>& codes) {
    if (codes.size() != seen) {
      seen = codes.size();
      quietSince = GetTickCount();
    }
    return GetTickCount() - quietSince >= 250;
  });
}

inline bool Contains(const std::vector<int32_t>& codes, int32_t code) {
  for (int32_t c : codes) {
    if (c == code) return true;
  }
  return false;
}
