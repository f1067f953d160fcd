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

RgbColour DrawColour() {
  int32_t blue = RandomUpTo(255);
  int32_t green = RandomUpTo(255);
  int32_t red = RandomUpTo(255);
  return MakeRgb(red, green, blue);
}

void DrawSequence(SaverSession* s) {
  s->x = RandomUpTo(s->width);
  s->y = RandomUpTo(s->height);
  s->x2 = s->x + RandomUpTo(2);
  s->c1 = DrawColour();
  s->c2 = DrawColour();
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
}  // namespace

void SetUpSaver(SaverSession* s) {
  *s = SaverSession{};
  HostWindows().ShowMousePointer(false);
  InitKeyboardInput();
  InitScreenSystem();
  s->width = HostWindows().PrimaryDisplayWidth();
  s->height = HostWindows().PrimaryDisplayHeight();
  RingCount = ComputeRingCount(s->width, s->height);
  s->window = OpenHostWindow(kWindow, 0, 0, s->width, s->height, "", kPopupFlags);
  SetWindowTopmost(kWindow, 1);
  // Failures are left to show as a screen that stays as it is; a driver that
  // would rather stop reads pictureReady.
  int32_t opened = OpenScreenInWindow(s->window, 0, 0, s->width, s->height, 0, 0, 0, 0);
  ClearScreen(0);
  SpriteRecord* sprite = MakeSprite(kSprite, s->width, s->height, kSpriteWithoutTransparentColour);
  s->pictureReady = opened != 0 && sprite != nullptr;
}

bool RunSaverFrame(SaverSession* s) {
  if (s->frame == 0) DrawSequence(s);
  int32_t i = ++s->frame;
  BeginSpriteDrawing(LockSpriteForDrawing(kSprite));
  SetDrawingMode(ModeOutline);
  SetFrontColour(s->c1);
  DrawCircle(s->x, s->y, i * RadiusStep);
  SetFrontColour(s->c2);
  DrawCircle(s->x2, s->y, (RingCount - i + 1) * RadiusStep);
  EndDrawing();
  ShowSprite(kSprite, 0, 0, kIntensity);
  FlipFrame();
  while (PollWindowEvent() != 0) {
  }
  SleepMilliseconds(FrameDelay);
  SampleKeyboard();
  if (IsKeyDown(DIK_ESCAPE_CODE)) {
    s->leave = true;
    return false;
  }
  ApplySpeedKeys();
  // A sequence has at least one frame: with no display size the ring count is 0,
  // and a sequence without frames would spin without ever reading Escape.
  if (i >= RingCount) s->frame = 0;
  return true;
}

void TearDownSaver(SaverSession*) {
  CloseHostWindow(kWindow);
}

void RunSaver() {
  SaverSession session;
  SetUpSaver(&session);
  while (RunSaverFrame(&session)) {
  }
  TearDownSaver(&session);
}
