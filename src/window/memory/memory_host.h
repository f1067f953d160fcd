// The headless window system: windows that exist only in memory, a display of
// a chosen size, scripted messages and what tests need to look at.
#pragma once

#include <cstdint>

#include "window/host.h"

HostWindowSystem* MemoryHostWindows();

void SetMemoryDisplaySize(int32_t width, int32_t height);
// Queues a message for the pump, as if the system had posted it.
void PostMemoryMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// FSHIFT, FCONTROL and FALT held for the accelerators from now on.
void SetMemoryKeyModifiers(uint8_t modifiers);
// Forgets every class, window and message; the display and pointer start afresh.
void ResetMemoryHostWindows();

bool IsMemoryClassRegistered(const char* name);
bool IsMemoryWindowOpen(WindowHandle window);
bool GetMemoryWindowRect(WindowHandle window, WindowRect* rect);  // on the display
bool IsMemoryWindowTopmost(WindowHandle window);
bool IsMemoryWindowVisible(WindowHandle window);
uint32_t GetMemoryWindowStyle(WindowHandle window);
bool IsMemoryPointerShown();
