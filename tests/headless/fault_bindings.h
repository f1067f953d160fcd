// The headless bindings with failures put in front of chosen calls, for the
// fault-injection tests: the memory graphics device and window system, each
// behind a forwarding layer that can refuse what the memory ones always grant.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/types.h"
#include "screen/device.h"

// Frames are counted from 1 by the keyboard reads before them, so set-up
// counts as part of frame 1; a frame number of 0 names no frame.
struct GraphicsFaults {
  bool noLibrary;      // LoadLibraryA("d3d9.dll") fails
  bool noEntry;        // GetProcAddress("Direct3DCreate9") fails
  bool noObject;       // Direct3DCreate9 returns null
  bool noDisplayMode;  // no adapter mode in any format
  int32_t lockRectFailsOnFrame;
  int32_t beginSceneFailsOnFrame;
  // TestCooperativeLevel answers lostAnswer on lostFrames frames from lostFromFrame on
  // (every frame from then on when lostFrames is 0).
  int32_t lostFromFrame;
  int32_t lostFrames;
  HRESULT lostAnswer;
  bool refuseReset;
};

struct WindowFaults {
  std::string refusedClassRegistration;  // RegisterClass of this name fails
  std::string refusedWindowClass;        // CreateWindow of this class fails
};

// What one frame passed to the device; entry 0 also holds the set-up's calls.
struct FrameCalls {
  int32_t locks;     // LockRect calls that succeeded
  int32_t draws;     // DrawPrimitiveUP calls
  int32_t presents;  // Present calls that succeeded
};

// What passed through the layers since the bindings were installed.
struct PassedCalls {
  int32_t presents;
  int32_t deviceReferences;           // device objects and references taken and not yet released
  std::vector<WindowHandle> windows;  // every window made
  std::vector<FrameCalls> frames;     // by frame, from frame 1
  std::vector<std::vector<uint8_t>> pictures;  // every presented picture, in order
};

extern GraphicsFaults graphicsFaults;
extern WindowFaults windowFaults;
extern PassedCalls passedCalls;

// After the program's end: no device object or reference is still held, no
// window made is still open, and the saver's window class is gone. (The
// screen's class may stay when its window could not be made: that window is
// meant to last until the process ends.)
void ExpectNothingLeftBehind();

// Installs the faulty layers over freshly reset memory bindings: a display of
// the given size, the virtual clock, and the scripted keyboard with Escape held
// from the given read on (0: never). No fault is set.
void InstallFaultyHeadlessBindings(int32_t width, int32_t height, int64_t escapeFromRead);
