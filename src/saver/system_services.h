// The few system services that start-up and the text services call directly;
// Windows binds them to COMCTL32, OLE32 and USER32, elsewhere they are plain code.
#pragma once

#include <cstdint>

// Brings up the system's common controls and COM before any window exists.
void InitSystemLibraries();
void EndSystemLibraries();

// One character of the ANSI code page in lower case, as CharLowerA gives it.
uint8_t LowerAnsiCharacter(uint8_t character);
