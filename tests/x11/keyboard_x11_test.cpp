// The X11 keyboard source's own part: from X key codes to DirectInput codes.
// What every binding does is in the keyboard suite (tests/conformance).
// GoogleTest before Xlib, whose macros (None, Bool) would break its templates.
// clang-format off
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
// clang-format on

#include "keyboard/x11/x11_keyboard.h"

TEST(X11KeyCodes, KeyCodesMapToTheSet1Codes) {
  struct Case {
    uint32_t keycode;
    uint8_t code;
  };
  // X key codes as the X servers on Linux number them (evdev's plus 8).
  for (Case c :
       {Case{9, 1}, Case{82, 74}, Case{86, 78}, Case{10, 0x02}, Case{38, 0x1E}, Case{52, 0x2C},
        Case{67, 0x3B}, Case{96, 0x58}, Case{50, 0x2A}, Case{108, 0xB8}, Case{104, 0x9C},
        Case{111, 0xC8}, Case{119, 0xD3}, Case{133, 0xDB}, Case{0, 0}, Case{7, 0}, Case{8, 0}}) {
    EXPECT_EQ(DirectInputCodeOfX11Key(c.keycode), c.code) << "key code " << c.keycode;
  }
}

// Where the display is at hand: the keys the saver reads have the codes above
// in the server's own keyboard map.
TEST(X11KeyCodes, TheServersMapAgreesForTheSaversKeys) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) GTEST_SKIP() << "no X display";
  for (auto [keysym, code] :
       {std::pair{XK_Escape, 1}, std::pair{XK_KP_Subtract, 74}, std::pair{XK_KP_Add, 78}}) {
    EXPECT_EQ(DirectInputCodeOfX11Key(XKeysymToKeycode(display, keysym)), code)
        << XKeysymToString(keysym);
  }
  XCloseDisplay(display);
}
