// The headless bindings, each behind its recording wrapper, for the tests that
// run the whole program with chosen calls refused; and the program run frame
// by frame as RunProgram runs it, with the device calls each frame made.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "doubles/recording_device.h"
#include "doubles/recording_keyboard.h"
#include "doubles/recording_windows.h"

using Calls = std::vector<std::string>;

// Made over freshly reset memory bindings: a display of the given size, the
// virtual clock, and the scripted keyboard with Escape held from the given read
// on (0: never); installed until it goes, when the bare memory bindings are
// installed again. No call is refused.
struct WrappedBindings {
  WrappedBindings(int32_t width, int32_t height, int64_t escapeFromRead);
  ~WrappedBindings();
  WrappedBindings(const WrappedBindings&) = delete;
  WrappedBindings& operator=(const WrappedBindings&) = delete;

  RecordingDevice device;
  RecordingWindows windows;
  RecordingKeyboard keyboard;
};

// After the program's end: no device object or reference is still held, no
// window made is still open, and the saver's window class is gone. (The
// screen's class may stay when its window could not be made: that window is
// meant to last until the process ends.)
void ExpectNothingLeftBehind(const WrappedBindings& bindings);

// Four bytes a pixel (blue, green, red, fourth byte); empty before the first present.
using PresentedBytes = std::vector<uint8_t>;

struct ProgramRun {
  int exitCode;
  Calls setUp;                        // device calls up to the first frame
  std::vector<Calls> frames;          // device calls of each frame, frame 1 first
  std::vector<PresentedBytes> shown;  // what was presented when each frame ended
  Calls end;                          // device calls of the saver's tear-down and the program's end
};

// RunProgram({}) with the saver's loop in frames, until Escape (or 1000 frames,
// a failure). beforeFrame, when given, is called with each frame's number
// before it runs, to refuse calls of that frame.
ProgramRun RunProgramByFrames(WrappedBindings& bindings,
                              const std::function<void(int32_t frame)>& beforeFrame = {});

// How many of the calls start with prefix ("Present", "LockRect(", ...).
int32_t CountCalls(const Calls& calls, const std::string& prefix);
