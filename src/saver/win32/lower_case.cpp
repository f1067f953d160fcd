// Binds single-character lower-casing to USER32's CharLowerA, which maps the
// letters of the active ANSI code page as the locale defines them.
#include <windows.h>

#include "saver/system_services.h"

uint8_t LowerAnsiCharacter(uint8_t character) {
  // With a high word of zero CharLowerA takes the character itself, not a pointer.
  LPSTR lowered = CharLowerA(reinterpret_cast<LPSTR>(static_cast<uintptr_t>(character)));
  return static_cast<uint8_t>(reinterpret_cast<uintptr_t>(lowered));
}
