// Binds keysyms to the virtual-key codes Windows gives the same keys, and
// modifier masks to the accelerators' flags. Keys with no counterpart are 0.
#include "window/x11/x11_messages.h"

#include <X11/X.h>
#include <X11/keysym.h>

#include "window/messages.h"

namespace {
// The digit, letter, function-key and keypad-digit keysyms run in unbroken order, as do their
// virtual keys, so each range maps by its offset from one of these bases.
constexpr uint32_t kVirtualKeyOfDigit0 = 0x30;
constexpr uint32_t kVirtualKeyOfA = 0x41;
constexpr uint32_t kVirtualKeyOfF1 = 0x70;
constexpr uint32_t kVirtualKeyOfNumpad0 = 0x60;

// One keysym outside those ranges and its virtual key; several keysyms may share a code, as each
// keypad navigation key shares its main key's.
struct KeyOf {
  unsigned long keysym;
  uint32_t virtualKey;
};

constexpr KeyOf kKeys[] = {
    {XK_BackSpace, 0x08},   {XK_Tab, VK_TAB},     {XK_ISO_Left_Tab, VK_TAB}, {XK_Return, 0x0D},
    {XK_KP_Enter, 0x0D},    {XK_Shift_L, 0x10},   {XK_Shift_R, 0x10},        {XK_Control_L, 0x11},
    {XK_Control_R, 0x11},   {XK_Alt_L, 0x12},     {XK_Alt_R, 0x12},          {XK_Pause, 0x13},
    {XK_Caps_Lock, 0x14},   {XK_Escape, 0x1B},    {XK_space, 0x20},          {XK_Page_Up, 0x21},
    {XK_KP_Page_Up, 0x21},  {XK_Page_Down, 0x22}, {XK_KP_Page_Down, 0x22},   {XK_End, 0x23},
    {XK_KP_End, 0x23},      {XK_Home, 0x24},      {XK_KP_Home, 0x24},        {XK_Left, 0x25},
    {XK_KP_Left, 0x25},     {XK_Up, 0x26},        {XK_KP_Up, 0x26},          {XK_Right, 0x27},
    {XK_KP_Right, 0x27},    {XK_Down, 0x28},      {XK_KP_Down, 0x28},        {XK_Insert, 0x2D},
    {XK_KP_Insert, 0x2D},   {XK_Delete, 0x2E},    {XK_KP_Delete, 0x2E},      {XK_KP_Begin, 0x0C},
    {XK_KP_Multiply, 0x6A}, {XK_KP_Add, 0x6B},    {XK_KP_Subtract, 0x6D},    {XK_KP_Decimal, 0x6E},
    {XK_KP_Divide, 0x6F},
};
}  // namespace

uint32_t VirtualKeyOfKeysym(unsigned long keysym) {
  // Lower and upper case give the same code: XK_b and XK_B both give kVirtualKeyOfA + 1.
  if (keysym >= XK_a && keysym <= XK_z)
    return kVirtualKeyOfA + static_cast<uint32_t>(keysym - XK_a);
  if (keysym >= XK_A && keysym <= XK_Z)
    return kVirtualKeyOfA + static_cast<uint32_t>(keysym - XK_A);
  if (keysym >= XK_0 && keysym <= XK_9) {
    return kVirtualKeyOfDigit0 + static_cast<uint32_t>(keysym - XK_0);
  }
  // Only F1 to F12 are offset (XK_F3 gives kVirtualKeyOfF1 + 2); later function keys are not in
  // the table, so they give 0.
  if (keysym >= XK_F1 && keysym <= XK_F12) {
    return kVirtualKeyOfF1 + static_cast<uint32_t>(keysym - XK_F1);
  }
  if (keysym >= XK_KP_0 && keysym <= XK_KP_9) {
    return kVirtualKeyOfNumpad0 + static_cast<uint32_t>(keysym - XK_KP_0);
  }
  // A linear search, so a keysym listed twice would give its first entry.
  for (const KeyOf& k : kKeys) {
    if (k.keysym == keysym) return k.virtualKey;
  }
  return 0;
}

// Mod1Mask is read as Alt; Lock and the other modifier masks are dropped, so Shift with Caps Lock
// gives FSHIFT alone.
uint8_t AcceleratorFlagsOf(uint32_t state) {
  return static_cast<uint8_t>(((state & ShiftMask) ? FSHIFT : 0) |
                              ((state & ControlMask) ? FCONTROL : 0) |
                              ((state & Mod1Mask) ? FALT : 0));
}
