/*
 * Wraps the headless memory bindings in recording doubles and runs the whole program with the
 * saver's loop taken frame by frame. RunProgramByFrames fills the file-level underWay with the
 * bindings, the hook and the run to fill, then hands RunSaverByFrames to RunProgram. That step
 * takes no arguments, so it reads everything from underWay, which is cleared once RunProgram
 * returns. Device calls are taken at each boundary, so every call made during the run lands in
 * setUp, one frame's list or end.
 */
#include "wrapped_bindings.h"

#include <gtest/gtest.h>

#include "keyboard/memory/scripted_keyboard.h"
#include "runtime/memory/virtual_clock.h"
#include "saver/memory/headless_bindings.h"
#include "saver/program.h"
#include "saver/saver.h"
#include "screen/memory/memory_device.h"
#include "window/memory/memory_host.h"

namespace {
// A saver that never sees Escape would otherwise loop for ever; 1000 frames is a test failure, not
// a normal end.
constexpr int32_t kMostFrames = 1000;

// What RunProgram's saver step reaches: it takes no arguments.
struct RunUnderWay {
  WrappedBindings* bindings;
  const std::function<void(int32_t)>* beforeFrame;
  ProgramRun* run;
};
RunUnderWay underWay;

// The copy spans height times pitch, so any row padding the device keeps is in it too; a null
// picture gives the empty vector.
PresentedBytes PresentedPicture() {
  int32_t height = 0, pitch = 0;
  const uint8_t* picture = MemoryPresentedPicture(nullptr, &height, &pitch);
  return picture ? PresentedBytes(picture, picture + static_cast<size_t>(height) * pitch)
                 : PresentedBytes{};
}

// RunSaver, noting each frame.
int RunSaverByFrames() {
  RecordingDevice& device = underWay.bindings->device;
  ProgramRun& run = *underWay.run;
  SaverSession session;
  SetUpSaver(&session);
  // Everything from RunProgram's start through SetUpSaver.
  run.setUp = device.TakeCalls();
  for (int32_t frame = 1;; ++frame) {
    if (frame > kMostFrames) {
      ADD_FAILURE() << "no Escape after " << kMostFrames << " frames";
      break;
    }
    // Called before the frame runs, so a refusal it arranges hits this frame's calls.
    if (*underWay.beforeFrame) (*underWay.beforeFrame)(frame);
    const bool going = RunSaverFrame(&session);
    run.frames.push_back(device.TakeCalls());
    // Taken for every frame, the last one included, so frames and shown always have the same
    // length.
    run.shown.push_back(PresentedPicture());
    if (!going) break;
  }
  TearDownSaver(&session);
  return 0;
}

// The renderer's fresh headless bindings, with time back at 0; answers the
// keyboard source to wrap.
KeyboardSource* InstallFreshHeadlessBindings(int32_t width, int32_t height,
                                             int64_t escapeFromRead) {
  InstallHeadlessBindings(width, height, escapeFromRead);
  // Time is reset after the bindings are installed, so each run starts its clock at 0.
  SetVirtualTime(0);
  // This runs in the keyboard member's initializer, so the fresh bindings exist before the
  // recording keyboard wraps their source.
  return &KeyboardInput();
}
}  // namespace

WrappedBindings::WrappedBindings(int32_t width, int32_t height, int64_t escapeFromRead)
    : device(MemoryGraphicsDevice()),
      windows(MemoryHostWindows()),
      keyboard(InstallFreshHeadlessBindings(width, height, escapeFromRead)) {
  InstallHostWindowSystem(&windows);
  InstallGraphicsDevice(&device);
  InstallKeyboardSource(&keyboard);
}

// The members are about to be destroyed, so the bare bindings go back first and nothing is left
// pointing at the wrappers.
WrappedBindings::~WrappedBindings() {
  InstallHostWindowSystem(MemoryHostWindows());
  InstallGraphicsDevice(MemoryGraphicsDevice());
  InstallKeyboardSource(ScriptedKeyboard());
}

void ExpectNothingLeftBehind(const WrappedBindings& bindings) {
  EXPECT_EQ(bindings.device.liveObjects, 0) << "device objects or references still held";
  for (const MadeWindow& made : bindings.windows.made) {
    EXPECT_FALSE(IsMemoryWindowOpen(made.window)) << made.className << " is still open";
  }
  EXPECT_FALSE(IsMemoryClassRegistered("WindowClass_0"));
}

ProgramRun RunProgramByFrames(WrappedBindings& bindings,
                              const std::function<void(int32_t frame)>& beforeFrame) {
  ProgramRun run{};
  // Drops calls made before the run, so setUp starts with RunProgram's own calls.
  bindings.device.TakeCalls();
  underWay = RunUnderWay{&bindings, &beforeFrame, &run};
  run.exitCode = RunProgram({}, RunSaverByFrames);
  // Cleared so underWay never keeps pointers to this call's locals.
  underWay = RunUnderWay{};
  run.end = bindings.device.TakeCalls();
  return run;
}

int32_t CountCalls(const Calls& calls, const std::string& prefix) {
  int32_t count = 0;
  // rfind from position 0 matches only at the start, so this is a starts-with test.
  for (const std::string& call : calls) count += call.rfind(prefix, 0) == 0 ? 1 : 0;
  return count;
}
