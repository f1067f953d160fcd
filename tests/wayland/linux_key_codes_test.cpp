// The Wayland keyboard's Linux key codes become the DirectInput codes the
// keyboard logic reads; codes with no DirectInput key become none.
#include <gtest/gtest.h>

#include "keyboard/wayland/wayland_keyboard.h"

namespace {
struct Case {
  const char* key;
  uint32_t linux;
  uint8_t directInput;
};

constexpr Case kCases[] = {
    {"Escape", 1, 0x01},
    {"1", 2, 0x02},
    {"keypad minus", 74, 0x4A},
    {"keypad plus", 78, 0x4E},
    {"keypad period", 83, 0x53},
    {"102nd key", 86, 0x56},
    {"F12", 88, 0x58},
    {"keypad Enter", 96, 0x9C},
    {"right Ctrl", 97, 0x9D},
    {"keypad slash", 98, 0xB5},
    {"right Alt", 100, 0xB8},
    {"Up", 103, 0xC8},
    {"Delete", 111, 0xD3},
    {"left logo key", 125, 0xDB},
    {"reserved", 0, 0},
    {"Zenkaku/Hankaku (none)", 85, 0},
    {"past the set-1 keys", 84, 0},
    {"Macro (none)", 112, 0},
    {"above 255", 0x1FF, 0},
    {"largest", 0xFFFFFFFFu, 0},
};

TEST(LinuxKeyCodes, BecomeDirectInputCodes) {
  for (const Case& c : kCases) {
    EXPECT_EQ(DirectInputCodeOfLinuxKey(c.linux), c.directInput) << c.key << " (" << c.linux << ")";
  }
}

// No two Linux keys give the same DirectInput key, so a key read is never another's.
TEST(LinuxKeyCodes, NeverShareADirectInputCode) {
  uint32_t firstOf[256] = {};
  for (uint32_t code = 1; code < 1024; ++code) {
    uint8_t key = DirectInputCodeOfLinuxKey(code);
    if (key == 0) continue;
    EXPECT_EQ(firstOf[key], 0u) << "Linux keys " << firstOf[key] << " and " << code;
    firstOf[key] = code;
  }
}
}  // namespace
