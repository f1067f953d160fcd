// The whole program with its screen or host window refused at set-up: the
// saver still runs every frame, leaves on Escape, and ends holding nothing.
#include <gtest/gtest.h>

#include <functional>

#include "fault_bindings.h"
#include "keyboard/memory/scripted_keyboard.h"
#include "saver/program.h"
#include "screen/memory/memory_device.h"

namespace {
constexpr int32_t kFrames = 12;  // Escape is held on the twelfth frame's keyboard read

struct SetUpFault {
  const char* name;
  std::function<void()> inject;
};

void QueueFailure(MemoryDeviceCall call) {
  QueueMemoryDeviceResult(call, D3DERR_NOTAVAILABLE);
}

const SetUpFault kSetUpFaults[] = {
    {"screen system: no d3d9 library", [] { graphicsFaults.noLibrary = true; }},
    {"screen system: no Direct3DCreate9 entry", [] { graphicsFaults.noEntry = true; }},
    {"screen system: no Direct3D object", [] { graphicsFaults.noObject = true; }},
    {"screen system: no usable display mode", [] { graphicsFaults.noDisplayMode = true; }},
    {"screen system: hidden window class refused",
     [] { windowFaults.refusedClassRegistration = "MultimediaBase Class"; }},
    {"screen system: hidden window refused",
     [] { windowFaults.refusedWindowClass = "MultimediaBase Class"; }},
    {"open screen: child window refused", [] { windowFaults.refusedWindowClass = "STATIC"; }},
    {"open screen: display mode query fails",
     [] { QueueFailure(MemoryDeviceCall::GetAdapterDisplayMode); }},
    {"open screen: capability query fails", [] { QueueFailure(MemoryDeviceCall::GetDeviceCaps); }},
    {"open screen: device creation fails", [] { QueueFailure(MemoryDeviceCall::CreateDevice); }},
    {"host window: class refused", [] { windowFaults.refusedClassRegistration = "WindowClass_0"; }},
    {"host window: window refused", [] { windowFaults.refusedWindowClass = "WindowClass_0"; }},
};
}  // namespace

TEST(FaultScreenTest, WithoutAScreenTheSaverRunsUntilEscapeAndEndsHoldingNothing) {
  for (const SetUpFault& fault : kSetUpFaults) {
    SCOPED_TRACE(fault.name);
    InstallFaultyHeadlessBindings(64, 48, kFrames);
    fault.inject();

    EXPECT_EQ(RunProgram({}), 0);

    EXPECT_EQ(ScriptedKeyboardReads(), kFrames) << "one keyboard read per frame until Escape";
    EXPECT_EQ(passedCalls.presents, 0);
    ExpectNothingLeftBehind();
  }
}

TEST(FaultScreenTest, AFullSetUpPresentsEveryFrameAndEndsHoldingNothing) {
  InstallFaultyHeadlessBindings(64, 48, kFrames);

  EXPECT_EQ(RunProgram({}), 0);

  EXPECT_EQ(ScriptedKeyboardReads(), kFrames);
  ASSERT_GE(passedCalls.frames.size(), static_cast<size_t>(kFrames));
  for (int32_t frame = 1; frame <= kFrames; ++frame) {
    EXPECT_GE(passedCalls.frames[frame - 1].presents, 1) << "frame " << frame;
  }
  ExpectNothingLeftBehind();
}
