// Linux key codes (evdev) to DirectInput key codes. Up to the keypad's period
// and from the 102nd key to F12 the two are the same numbers (evdev numbered
// them after the PC's set-1 codes); the extended keys have their own.
#include "keyboard/linux_key_codes.h"

namespace {
struct KeyCode {
  uint16_t linux;
  uint8_t code;
};

constexpr uint32_t kLastSameCode = 83;  // KEY_KPDOT
constexpr uint32_t kSameFrom = 86;      // KEY_102ND
constexpr uint32_t kSameTo = 88;        // KEY_F12

constexpr KeyCode kExtendedKeys[] = {
    {96, 0x9C},   // KEY_KPENTER
    {97, 0x9D},   // KEY_RIGHTCTRL
    {98, 0xB5},   // KEY_KPSLASH
    {99, 0xB7},   // KEY_SYSRQ
    {100, 0xB8},  // KEY_RIGHTALT
    {102, 0xC7},  // KEY_HOME
    {103, 0xC8},  // KEY_UP
    {104, 0xC9},  // KEY_PAGEUP
    {105, 0xCB},  // KEY_LEFT
    {106, 0xCD},  // KEY_RIGHT
    {107, 0xCF},  // KEY_END
    {108, 0xD0},  // KEY_DOWN
    {109, 0xD1},  // KEY_PAGEDOWN
    {110, 0xD2},  // KEY_INSERT
    {111, 0xD3},  // KEY_DELETE
    {113, 0xA0},  // KEY_MUTE
    {114, 0xAE},  // KEY_VOLUMEDOWN
    {115, 0xB0},  // KEY_VOLUMEUP
    {116, 0xDE},  // KEY_POWER
    {117, 0x8D},  // KEY_KPEQUAL
    {119, 0xC5},  // KEY_PAUSE
    {121, 0x7E},  // KEY_KPCOMMA
    {125, 0xDB},  // KEY_LEFTMETA
    {126, 0xDC},  // KEY_RIGHTMETA
    {127, 0xDD},  // KEY_COMPOSE
    {142, 0xDF},  // KEY_SLEEP
    {183, 0x64},  // KEY_F13
    {184, 0x65},  // KEY_F14
    {185, 0x66},  // KEY_F15
};
}  // namespace

uint8_t DirectInputCodeOfLinuxKey(uint32_t code) {
  if ((code >= 1 && code <= kLastSameCode) || (code >= kSameFrom && code <= kSameTo)) {
    return static_cast<uint8_t>(code);
  }
  for (const KeyCode& k : kExtendedKeys) {
    if (k.linux == code) return k.code;
  }
  return 0;
}
