// The saver: rings grow and shrink on a sprite that is laid over the screen at
// intensity 30 every frame, until Escape is held.
#include "drawing/drawing.h"
#include "keyboard/keyboard.h"
#include "saver/saver.h"
#include "saver/settings.h"
#include "screen/screen.h"
#include "screen/sprites.h"
#include "window/host.h"
#include "window/window.h"

namespace {
constexpr ObjectNumber kWindow = 0;
constexpr ObjectNumber kSprite = 0;
constexpr int32_t kIntensity = 30;
constexpr uint32_t kPopupFlags = 0x80000000u;
constexpr uint32_t kSpriteWithoutTransparentColour = 8;

struct RingSequence {
  int32_t x, y, x2;
  RgbColour c1, c2;
};

RgbColour DrawColour() {
  int32_t blue = RandomUpTo(255);
  int32_t green = RandomUpTo(255);
  int32_t red = RandomUpTo(255);
  return MakeRgb(red, green, blue);
}

RingSequence DrawSequence(int32_t width, int32_t height) {
  RingSequence s;
  s.x = RandomUpTo(width);
  s.y = RandomUpTo(height);
  s.x2 = s.x + RandomUpTo(2);
  s.c1 = DrawColour();
  s.c2 = DrawColour();
  return s;
}

void ApplySpeedKeys() {
  if (WasKeyReleased(DIK_SUBTRACT_CODE)) {
    int32_t slower = FrameDelay + 1;
    FrameDelay = slower > 30 ? 60 : static_cast<int8_t>(slower);
  } else if (WasKeyReleased(DIK_ADD_CODE)) {
    int32_t faster = FrameDelay - 1;
    FrameDelay = faster < 0 ? 0 : static_cast<int8_t>(faster);
  }
}

// One frame; false once Escape is held.
bool RunFrame(const RingSequence& s, int32_t i) {
  BeginSpriteDrawing(LockSpriteForDrawing(kSprite));
  SetDrawingMode(ModeOutline);
  SetFrontColour(s.c1);
  DrawCircle(s.x, s.y, i * RadiusStep);
  SetFrontColour(s.c2);
  DrawCircle(s.x2, s.y, (RingCount - i + 1) * RadiusStep);
  EndDrawing();
  ShowSprite(kSprite, 0, 0, kIntensity);
  FlipFrame();
  while (PollWindowEvent() != 0) {
  }
  SleepMilliseconds(FrameDelay);
  SampleKeyboard();
  if (IsKeyDown(DIK_ESCAPE_CODE)) return false;
  ApplySpeedKeys();
  return true;
}
}  // namespace

void RunSaver() {
  HostWindows().ShowMousePointer(false);
  InitKeyboardInput();
  InitScreenSystem();
  int32_t width = HostWindows().PrimaryDisplayWidth();
  int32_t height = HostWindows().PrimaryDisplayHeight();
  RingCount = ComputeRingCount(width, height);
  WindowHandle window = OpenHostWindow(kWindow, 0, 0, width, height, "", kPopupFlags);
  SetWindowTopmost(kWindow, 1);
  OpenScreenInWindow(window, 0, 0, width, height, 0, 0, 0, 0);
  ClearScreen(0);
  MakeSprite(kSprite, width, height, kSpriteWithoutTransparentColour);

  bool leave = false;
  while (!leave) {
    RingSequence s = DrawSequence(width, height);
    // A sequence has at least one frame: with no display size the ring count is 0,
    // and a sequence without frames would spin without ever reading Escape.
    for (int32_t i = 1; !leave; ++i) {
      leave = !RunFrame(s, i);
      if (i >= RingCount) break;
    }
  }
  CloseHostWindow(kWindow);
}
