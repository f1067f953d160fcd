// Single-character lower-casing outside Windows: the upper-case letters of
// Windows-1252, the code page a Western Windows runs with.
#include "saver/system_services.h"

uint8_t LowerAnsiCharacter(uint8_t character) {
  if (character >= 'A' && character <= 'Z') return character + 0x20;
  if (character >= 0xC0 && character <= 0xDE && character != 0xD7) return character + 0x20;
  switch (character) {
    case 0x8A:  // S with caron
    case 0x8C:  // OE ligature
    case 0x8E:  // Z with caron
      return character + 0x10;
    case 0x9F:  // Y with diaeresis
      return 0xFF;
    default:
      return character;
  }
}
