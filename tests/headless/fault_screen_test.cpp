// The whole program with its screen or host window refused at set-up: the
// saver still runs every frame, leaves on Escape, and ends holding nothing.
#include <gtest/gtest.h>

#include <functional>

#include "wrapped_bindings.h"

namespace {
// The bindings take kFrames as the read from which Escape is held, so a run that reads the
// keyboard once per frame stops after exactly kFrames frames.
constexpr int32_t kFrames = 12;  // Escape is held on the twelfth frame's keyboard read

// A named case plus a function that arms one refusal on fresh bindings before the program starts.
struct SetUpFault {
  const char* name;
  std::function<void(WrappedBindings&)> inject;
};

// Each call queues one D3DERR_NOTAVAILABLE answer for the named device call, so refusing a call
// more than once takes repeated calls.
void Refuse(WrappedBindings& b, const char* call) {
  b.device.Fail(call, D3DERR_NOTAVAILABLE);
}

// Cases follow the set-up order: the screen system first, then opening the screen, then the host
// window.
const SetUpFault kSetUpFaults[] = {
    {"screen system: no d3d9 library", [](auto& b) { Refuse(b, "LoadDeviceLibrary"); }},
    {"screen system: no Direct3DCreate9 entry", [](auto& b) { Refuse(b, "FindCreateFunction"); }},
    {"screen system: no Direct3D object", [](auto& b) { Refuse(b, "Direct3DCreate9"); }},
    {"screen system: no usable display mode",
     [](auto& b) {
       // One refusal for each of the three formats tried, so no format yields a display mode.
       for (int format = 0; format < 3; ++format) Refuse(b, "GetAdapterModeCount");
     }},
    {"screen system: hidden window class refused",
     [](auto& b) { b.windows.refusedClasses.insert("MultimediaBase Class"); }},
    {"screen system: hidden window refused",
     [](auto& b) { b.windows.refusedWindowClasses.insert("MultimediaBase Class"); }},
    {"open screen: child window refused",
     [](auto& b) { b.windows.refusedWindowClasses.insert("STATIC"); }},
    {"open screen: display mode query fails", [](auto& b) { Refuse(b, "GetAdapterDisplayMode"); }},
    {"open screen: capability query fails", [](auto& b) { Refuse(b, "GetDeviceCaps"); }},
    {"open screen: device creation fails", [](auto& b) { Refuse(b, "CreateDevice"); }},
    {"host window: class refused",
     [](auto& b) { b.windows.refusedClasses.insert("WindowClass_0"); }},
    {"host window: window refused",
     [](auto& b) { b.windows.refusedWindowClasses.insert("WindowClass_0"); }},
};
}  // namespace

TEST(FaultScreenTest, WithoutAScreenTheSaverRunsUntilEscapeAndEndsHoldingNothing) {
  for (const SetUpFault& fault : kSetUpFaults) {
    SCOPED_TRACE(fault.name);
    // Fresh bindings for each case, so a refusal left unused by one case cannot reach the next.
    WrappedBindings bindings(64, 48, kFrames);
    fault.inject(bindings);

    const ProgramRun run = RunProgramByFrames(bindings);

    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.frames.size(), static_cast<size_t>(kFrames));
    EXPECT_EQ(bindings.keyboard.CallsStartingWith("GetDeviceState").size(),
              static_cast<size_t>(kFrames))
        << "one keyboard read per frame until Escape";
    // Set-up and end are counted too, so a partly opened screen that presents outside the frames
    // still fails the check.
    int32_t presents = CountCalls(run.setUp, "Present") + CountCalls(run.end, "Present");
    for (const Calls& frame : run.frames) presents += CountCalls(frame, "Present");
    EXPECT_EQ(presents, 0);
    ExpectNothingLeftBehind(bindings);
  }
}

// With nothing refused, every frame presents, which shows that the zero count above comes from the
// fault.
TEST(FaultScreenTest, AFullSetUpPresentsEveryFrameAndEndsHoldingNothing) {
  WrappedBindings bindings(64, 48, kFrames);

  const ProgramRun run = RunProgramByFrames(bindings);

  EXPECT_EQ(run.exitCode, 0);
  ASSERT_EQ(run.frames.size(), static_cast<size_t>(kFrames));
  EXPECT_EQ(bindings.keyboard.CallsStartingWith("GetDeviceState").size(),
            static_cast<size_t>(kFrames));
  for (int32_t frame = 1; frame <= kFrames; ++frame) {
    EXPECT_GE(CountCalls(run.frames[frame - 1], "Present"), 1) << "frame " << frame;
  }
  ExpectNothingLeftBehind(bindings);
}
