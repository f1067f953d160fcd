// The single windowed screen: opened in a host window, drawn and flipped
// through the frame (screen/frame.h), closed, and the system ended.
#pragma once

#include <cstdint>

#include "runtime/types.h"
#include "screen/frame.h"

intptr_t InitScreenSystem();
int32_t OpenScreenInWindow(WindowHandle host, int32_t x, int32_t y, int32_t width, int32_t height,
                           int32_t autoFit, int32_t rightMargin, int32_t bottomMargin,
                           int32_t waitForRefresh);
void CloseScreen();

// The host window given to the last OpenScreenInWindow (the keyboard's cooperative
// window), or null before any.
WindowHandle ScreenHostWindow();

// The module's end step: closes the screen, frees the sprite table, releases the
// Direct3D object and removes the hidden window. InitScreenSystem may run again.
void EndScreenSystem();
