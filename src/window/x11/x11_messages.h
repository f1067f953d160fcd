// What the X11 window binding translates: a key's keysym into the virtual-key
// code Windows gives the same key, and the modifiers into accelerator flags.
#pragma once

#include <cstdint>

// The virtual-key code of an unshifted keysym; 0 for none.
uint32_t VirtualKeyOfKeysym(unsigned long keysym);
// FSHIFT, FCONTROL and FALT of a key event's modifier state.
uint8_t AcceleratorFlagsOf(uint32_t state);
