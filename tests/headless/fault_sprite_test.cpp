// The whole program with the saver's sprite refused at set-up, or its drawing
// or display refused on one frame: the frames go on, and the program ends
// holding nothing.
#include <gtest/gtest.h>

#include <cstring>

#include "drawing/drawing.h"
#include "fault_bindings.h"
#include "keyboard/memory/scripted_keyboard.h"
#include "saver/program.h"
#include "screen/memory/memory_device.h"

namespace {
constexpr int32_t kFrames = 6;  // Escape is held on the sixth frame's keyboard read
constexpr int32_t kFaultyFrame = 3;

// Presented pictures hold 4 bytes a pixel: blue, green, red, fourth byte.
bool IsBlack(const std::vector<uint8_t>& picture) {
  for (size_t i = 0; i < picture.size(); i += 4) {
    if (picture[i] != 0 || picture[i + 1] != 0 || picture[i + 2] != 0) return false;
  }
  return true;
}

// The picture that the last present of a frame showed.
const std::vector<uint8_t>& LastPictureOf(int32_t frame) {
  size_t presents = 0;
  for (int32_t f = 1; f <= frame; ++f) presents += passedCalls.frames[f - 1].presents;
  return passedCalls.pictures.at(presents - 1);
}

void RunUntilEscape() {
  EXPECT_EQ(RunProgram({}), 0);
  EXPECT_EQ(ScriptedKeyboardReads(), kFrames);
  ASSERT_GE(passedCalls.frames.size(), static_cast<size_t>(kFrames));
  for (int32_t frame = 1; frame <= kFrames; ++frame) {
    EXPECT_GE(passedCalls.frames[frame - 1].presents, 1) << "frame " << frame;
  }
  EXPECT_EQ(CurrentDrawingPass(), nullptr);
}

struct SpriteFault {
  MemoryDeviceCall call;
  bool spriteMade;  // the refused call leaves a sprite (with its first content) or none
};
}  // namespace

TEST(FaultSpriteTest, ARefusedTextureOrSurfaceLeavesNoSpriteAndABlackScreen) {
  const SpriteFault faults[] = {
      {MemoryDeviceCall::CreateTexture, false},
      {MemoryDeviceCall::GetSurfaceLevel, false},
      {MemoryDeviceCall::CreateOffscreenPlainSurface, true},
      {MemoryDeviceCall::GetDC, true},
  };
  for (const SpriteFault& fault : faults) {
    SCOPED_TRACE(static_cast<int>(fault.call));
    InstallFaultyHeadlessBindings(64, 48, kFrames);
    QueueMemoryDeviceResult(fault.call, D3DERR_OUTOFVIDEOMEMORY);

    RunUntilEscape();

    for (int32_t frame = 2; frame <= kFrames; ++frame) {
      const FrameCalls& calls = passedCalls.frames[frame - 1];
      EXPECT_EQ(calls.locks, fault.spriteMade ? 1 : 0) << "frame " << frame;
      EXPECT_EQ(calls.draws, fault.spriteMade ? 1 : 0) << "frame " << frame;
    }
    if (!fault.spriteMade) {
      for (const std::vector<uint8_t>& picture : passedCalls.pictures)
        EXPECT_TRUE(IsBlack(picture));
    }
    ExpectNothingLeftBehind();
  }
}

TEST(FaultSpriteTest, ARefusedLockSkipsTheDrawingButNotTheDisplayAndTheNextFrameLocksAgain) {
  InstallFaultyHeadlessBindings(64, 48, kFrames);
  graphicsFaults.lockRectFailsOnFrame = kFaultyFrame;

  RunUntilEscape();

  const FrameCalls& faulty = passedCalls.frames[kFaultyFrame - 1];
  EXPECT_EQ(faulty.locks, 0);
  EXPECT_EQ(faulty.draws, 1) << "the frame goes on to ShowSprite";
  const FrameCalls& next = passedCalls.frames[kFaultyFrame];
  EXPECT_EQ(next.locks, 1) << "the refused pass left the texture unlocked";
  EXPECT_EQ(next.draws, 1);
  ExpectNothingLeftBehind();
}

TEST(FaultSpriteTest, ARefusedSceneDrawsNothingAndTheFramePresentsTheLastPictureAgain) {
  InstallFaultyHeadlessBindings(64, 48, kFrames);
  graphicsFaults.beginSceneFailsOnFrame = kFaultyFrame;

  RunUntilEscape();

  EXPECT_EQ(passedCalls.frames[kFaultyFrame - 1].draws, 0);
  EXPECT_EQ(LastPictureOf(kFaultyFrame), LastPictureOf(kFaultyFrame - 1));
  EXPECT_EQ(passedCalls.frames[kFaultyFrame].draws, 1) << "the next frame opens its scene again";
  EXPECT_NE(LastPictureOf(kFaultyFrame + 1), LastPictureOf(kFaultyFrame));
  ExpectNothingLeftBehind();
}
