// The SDL keyboard source's own part: its table from SDL scancodes to DirectInput
// codes. What every binding does is in the keyboard suite (tests/conformance).
#include <gtest/gtest.h>

#include "keyboard/sdl/sdl_keyboard.h"

TEST(SdlKeyCodes, ScancodesMapToTheSet1Codes) {
  struct Case {
    SDL_Scancode scancode;
    uint8_t code;
  };
  for (Case c :
       {Case{SDL_SCANCODE_ESCAPE, 1}, Case{SDL_SCANCODE_KP_MINUS, 74},
        Case{SDL_SCANCODE_KP_PLUS, 78}, Case{SDL_SCANCODE_1, 0x02}, Case{SDL_SCANCODE_A, 0x1E},
        Case{SDL_SCANCODE_Z, 0x2C}, Case{SDL_SCANCODE_F1, 0x3B}, Case{SDL_SCANCODE_F12, 0x58},
        Case{SDL_SCANCODE_LSHIFT, 0x2A}, Case{SDL_SCANCODE_RALT, 0xB8},
        Case{SDL_SCANCODE_KP_ENTER, 0x9C}, Case{SDL_SCANCODE_UP, 0xC8},
        Case{SDL_SCANCODE_DELETE, 0xD3}, Case{SDL_SCANCODE_LGUI, 0xDB},
        Case{SDL_SCANCODE_UNKNOWN, 0}}) {
    EXPECT_EQ(DirectInputCodeOf(c.scancode), c.code) << SDL_GetScancodeName(c.scancode);
  }
}
