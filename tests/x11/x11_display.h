// Helpers of the X11 binding tests: they run on a real X display (Xvfb) with no
// window manager, and send real keys with xdotool.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "window/window.h"

// Pumps as the saver does, one drain every few milliseconds, until done(codes
// so far) or about three seconds have passed; returns every code the pump gave.
inline std::vector<int32_t> PumpUntil(
    const std::function<bool(const std::vector<int32_t>&)>& done) {
  std::vector<int32_t> codes;
  for (int round = 0; round < 600 && !done(codes); ++round) {
    for (int32_t code = PollWindowEvent(); code != 0; code = PollWindowEvent()) {
      codes.push_back(code);
    }
    usleep(5000);
  }
  return codes;
}

// Pumps until nothing has come for a while.
inline std::vector<int32_t> PumpSettled() {
  size_t seen = 0;
  int quiet = 0;
  return PumpUntil([&](const std::vector<int32_t>& codes) {
    quiet = codes.size() == seen ? quiet + 1 : 0;
    seen = codes.size();
    return quiet >= 80;
  });
}

inline bool Contains(const std::vector<int32_t>& codes, int32_t code) {
  for (int32_t c : codes) {
    if (c == code) return true;
  }
  return false;
}

// Runs xdotool with these arguments on the test's display; true when it succeeded.
inline bool Xdotool(const std::string& arguments) {
  return std::system(("xdotool " + arguments + " >/dev/null 2>&1").c_str()) == 0;
}
