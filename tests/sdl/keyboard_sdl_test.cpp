// The SDL keyboard source on a real display, with real keys from xdotool.
#include <gtest/gtest.h>

#include <cstring>

#include "keyboard/sdl/sdl_keyboard.h"
#include "sdl_display.h"
#include "window/messages.h"
#include "window/sdl/sdl_host.h"
#include "window/sdl/sdl_window.h"
#include "window/window.h"

namespace {
constexpr uint32_t kCooperation = 0x16;

// Each test opens a window the size of the primary display, creates the keyboard device through
// the source's calls in order (library, entry, interface, device, data format, cooperative level),
// and then pumps events until SDL gives that window the keyboard focus.
class SdlKeyboardTest : public testing::Test {
 protected:
  WindowHandle window = nullptr;
  KeyboardSource* source = SdlKeyboard();
  InputLibrary library = nullptr;
  InputInterface input = nullptr;
  InputDevice device = nullptr;
  // The 256 zeroed object entries that the data format below points at.
  KeyboardObjectFormat objects[256] = {};
  KeyboardDataFormat format{
      sizeof(KeyboardDataFormat), sizeof(KeyboardObjectFormat), 2, 256, 256, objects};
  // One byte per key code, filled by GetDeviceState; bit 0x80 of a byte is what ReadUntil and the
  // tests take as held.
  uint8_t state[256] = {};

  void SetUp() override {
    InstallHostWindowSystem(SdlHostWindows());
    InitWindowLibrary();
    int32_t w = HostWindows().PrimaryDisplayWidth(), h = HostWindows().PrimaryDisplayHeight();
    window = OpenHostWindow(0, 0, 0, w, h, "", 0x80000000u);
    ASSERT_NE(window, nullptr);
    library = source->LoadInputLibrary("DINPUT.DLL");
    InputEntry entry = source->FindInputEntry(library, "DirectInputCreateEx");
    ASSERT_EQ(source->CreateInput(entry, 0x0700, kIidDirectInput7A, &input), kInputOk);
    ASSERT_EQ(source->CreateDevice(input, kGuidSysKeyboard, kIidDirectInputDevice7A, &device),
              kInputOk);
    ASSERT_EQ(source->SetDataFormat(device, &format), kInputOk);
    source->SetCooperativeLevel(device, window, kCooperation);
    // Focus arrives only through the event pump, so setup pumps until SDL reports the new window
    // as focused; the assertion after it fails setup if that never happened.
    PumpUntil(
        [&](const std::vector<int32_t>&) { return SDL_GetKeyboardFocus() == SdlWindowOf(window); });
    ASSERT_EQ(SDL_GetKeyboardFocus(), SdlWindowOf(window));
  }
  void TearDown() override {
    // Releases every key the tests press, even after a failed assertion, so no key stays down on
    // the display for the next test.
    Xdotool("keyup Escape keyup KP_Subtract keyup KP_Add");
    // Objects are released in reverse order of creation: device, then interface, then library,
    // then the window library.
    source->Unacquire(device);
    source->ReleaseDevice(device);
    source->ReleaseInput(input);
    source->FreeInputLibrary(library);
    EndWindowLibrary();
  }

  // Reads until the key has the wanted state or about three seconds have passed.
  bool ReadUntil(int key, bool held) {
    // 600 rounds with a 5 ms delay each; every round first reads, then drains pending window
    // events so that xdotool's keys can reach the source.
    for (int round = 0; round < 600; ++round) {
      // A read counts only if it succeeds, and then bit 0x80 of the key's byte must match held.
      if (source->GetDeviceState(device, 256, state) == kInputOk &&
          ((state[key] & 0x80) != 0) == held) {
        return true;
      }
      while (PollWindowEvent() != 0) {
      }
      SDL_Delay(5);
    }
    return false;
  }
};
}  // namespace

TEST_F(SdlKeyboardTest, ADeviceNotAcquiredIsNotRead) {
  // SetUp never calls Acquire, so this read is refused.
  EXPECT_EQ(source->GetDeviceState(device, 256, state), kInputNotAcquired);
}

TEST_F(SdlKeyboardTest, HeldKeysAppearUnderTheirDirectInputCodes) {
  ASSERT_EQ(source->Acquire(device), kInputOk);

  ASSERT_TRUE(Xdotool("keydown Escape"));
  // Code 1 is Escape, as the mapping test below checks.
  ASSERT_TRUE(ReadUntil(1, true));
  ASSERT_TRUE(Xdotool("keydown KP_Subtract keydown KP_Add"));
  // Waits on 78, keypad plus, which is pressed last; keypad minus (74) and Escape are then checked
  // in the same snapshot without waiting.
  ASSERT_TRUE(ReadUntil(78, true));
  EXPECT_EQ(state[1], 0x80);
  EXPECT_EQ(state[74], 0x80);
  // Counts the non-zero bytes: only Escape and the two keypad keys may read as held, so the total
  // must be exactly 3.
  int held = 0;
  for (uint8_t s : state) held += s != 0;
  EXPECT_EQ(held, 3);

  ASSERT_TRUE(Xdotool("keyup Escape keyup KP_Subtract keyup KP_Add"));
  // Release is awaited per key, since the key-ups can reach the state at different times.
  ASSERT_TRUE(ReadUntil(78, false));
  ASSERT_TRUE(ReadUntil(1, false));
  EXPECT_EQ(state[74], 0);
}

TEST_F(SdlKeyboardTest, TheKeyboardIsNotReadWhileAnotherWindowHasIt) {
  ASSERT_EQ(source->Acquire(device), kInputOk);
  // A second window, index 1, takes the keyboard focus from window 0 while the device stays
  // acquired.
  WindowHandle other = OpenHostWindow(1, 0, 0, 200, 100, "", 0x80000000u);
  ASSERT_NE(other, nullptr);
  PumpUntil(
      [&](const std::vector<int32_t>&) { return SDL_GetKeyboardFocus() == SdlWindowOf(other); });
  ASSERT_EQ(SDL_GetKeyboardFocus(), SdlWindowOf(other));

  // The device is acquired but its window has lost focus, and that alone makes the read fail with
  // kInputNotAcquired.
  EXPECT_EQ(source->GetDeviceState(device, 256, state), kInputNotAcquired);

  // Closes the second window before TearDown ends the window library.
  CloseHostWindow(1);
}

TEST(SdlKeyCodes, ScancodesMapToTheSet1Codes) {
  struct Case {
    SDL_Scancode scancode;
    uint8_t code;
  };
  // The codes from 0x9C upward in this list (keypad Enter, right Alt, Up, Delete, left GUI) are
  // the extended keys; an unknown scancode maps to 0.
  for (Case c :
       {Case{SDL_SCANCODE_ESCAPE, 1}, Case{SDL_SCANCODE_KP_MINUS, 74},
        Case{SDL_SCANCODE_KP_PLUS, 78}, Case{SDL_SCANCODE_1, 0x02}, Case{SDL_SCANCODE_A, 0x1E},
        Case{SDL_SCANCODE_Z, 0x2C}, Case{SDL_SCANCODE_F1, 0x3B}, Case{SDL_SCANCODE_F12, 0x58},
        Case{SDL_SCANCODE_LSHIFT, 0x2A}, Case{SDL_SCANCODE_RALT, 0xB8},
        Case{SDL_SCANCODE_KP_ENTER, 0x9C}, Case{SDL_SCANCODE_UP, 0xC8},
        Case{SDL_SCANCODE_DELETE, 0xD3}, Case{SDL_SCANCODE_LGUI, 0xDB},
        Case{SDL_SCANCODE_UNKNOWN, 0}}) {
    // The scancode's name is printed on failure, so the failing case can be identified.
    EXPECT_EQ(DirectInputCodeOf(c.scancode), c.code) << SDL_GetScancodeName(c.scancode);
  }
}
