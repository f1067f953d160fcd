// The whole program with the saver's sprite refused at set-up, or its drawing
// or display refused on one frame: the frames go on, and the program ends
// holding nothing.
#include <gtest/gtest.h>

#include "drawing/drawing.h"
#include "wrapped_bindings.h"

namespace {
constexpr int32_t kFrames = 6;  // Escape is held on the sixth frame's keyboard read
constexpr int32_t kFaultyFrame = 3;

bool IsBlack(const PresentedBytes& picture) {
  for (size_t i = 0; i < picture.size(); i += 4) {
    if (picture[i] != 0 || picture[i + 1] != 0 || picture[i + 2] != 0) return false;
  }
  return true;
}

// Runs until Escape, refusing `call` once on the faulty frame (none when null).
ProgramRun RunUntilEscape(WrappedBindings& bindings, const char* call = nullptr) {
  ProgramRun run = RunProgramByFrames(bindings, [&](int32_t frame) {
    if (call && frame == kFaultyFrame) bindings.device.Fail(call, D3DERR_INVALIDCALL);
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.frames.size(), static_cast<size_t>(kFrames));
  for (size_t frame = 1; frame <= run.frames.size(); ++frame) {
    EXPECT_GE(CountCalls(run.frames[frame - 1], "Present"), 1) << "frame " << frame;
  }
  EXPECT_EQ(CurrentDrawingPass(), nullptr);
  return run;
}

struct SpriteFault {
  const char* call;
  bool spriteMade;  // the refused call leaves a sprite (with its first content) or none
};
}  // namespace

TEST(FaultSpriteTest, ARefusedTextureOrSurfaceLeavesNoSpriteAndABlackScreen) {
  const SpriteFault faults[] = {
      {"CreateTexture", false},
      {"GetSurfaceLevel", false},
      {"CreateOffscreenPlainSurface", true},
      {"GetDC", true},
  };
  for (const SpriteFault& fault : faults) {
    SCOPED_TRACE(fault.call);
    WrappedBindings bindings(64, 48, kFrames);
    bindings.device.Fail(fault.call, D3DERR_OUTOFVIDEOMEMORY);

    const ProgramRun run = RunUntilEscape(bindings);

    for (size_t frame = 1; frame <= run.frames.size(); ++frame) {
      const Calls& calls = run.frames[frame - 1];
      EXPECT_EQ(CountCalls(calls, "LockRect("), fault.spriteMade ? 1 : 0) << "frame " << frame;
      EXPECT_EQ(CountCalls(calls, "UnlockRect("), fault.spriteMade ? 1 : 0) << "frame " << frame;
      EXPECT_EQ(CountCalls(calls, "DrawPrimitiveUP"), fault.spriteMade ? 1 : 0)
          << "frame " << frame;
    }
    if (!fault.spriteMade) {
      for (const PresentedBytes& picture : run.shown) EXPECT_TRUE(IsBlack(picture));
    }
    ExpectNothingLeftBehind(bindings);
  }
}

TEST(FaultSpriteTest, ARefusedLockSkipsTheDrawingButNotTheDisplayAndTheNextFrameLocksAgain) {
  WrappedBindings bindings(64, 48, kFrames);

  const ProgramRun run = RunUntilEscape(bindings, "LockRect");

  ASSERT_EQ(run.frames.size(), static_cast<size_t>(kFrames));
  const Calls& faulty = run.frames[kFaultyFrame - 1];
  EXPECT_EQ(CountCalls(faulty, "LockRect("), 1);
  EXPECT_EQ(CountCalls(faulty, "UnlockRect("), 0) << "nothing to unlock";
  EXPECT_EQ(CountCalls(faulty, "DrawPrimitiveUP"), 1) << "the frame goes on to ShowSprite";
  // The refused pass left the texture unlocked: the next lock is granted.
  const Calls& next = run.frames[kFaultyFrame];
  EXPECT_EQ(CountCalls(next, "LockRect("), 1);
  EXPECT_EQ(CountCalls(next, "UnlockRect("), 1);
  EXPECT_EQ(CountCalls(next, "DrawPrimitiveUP"), 1);
  ExpectNothingLeftBehind(bindings);
}

TEST(FaultSpriteTest, ARefusedSceneDrawsNothingAndTheFramePresentsTheLastPictureAgain) {
  WrappedBindings bindings(64, 48, kFrames);

  const ProgramRun run = RunUntilEscape(bindings, "BeginScene");

  ASSERT_EQ(run.frames.size(), static_cast<size_t>(kFrames));
  EXPECT_EQ(CountCalls(run.frames[kFaultyFrame - 1], "DrawPrimitiveUP"), 0);
  EXPECT_EQ(run.shown[kFaultyFrame - 1], run.shown[kFaultyFrame - 2]);
  EXPECT_EQ(CountCalls(run.frames[kFaultyFrame], "DrawPrimitiveUP"), 1)
      << "the next frame opens its scene again";
  EXPECT_NE(run.shown[kFaultyFrame], run.shown[kFaultyFrame - 1]);
  ExpectNothingLeftBehind(bindings);
}
