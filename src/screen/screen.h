// The single windowed screen: back buffer, scene bracket, blend-state cache,
// frame flip with lost-device recovery.
#pragma once

#include <cstdint>

#include "runtime/types.h"

intptr_t InitScreenSystem();
int32_t OpenScreenInWindow(WindowHandle host, int32_t x, int32_t y, int32_t width, int32_t height,
                           int32_t autoFit, int32_t rightMargin, int32_t bottomMargin,
                           int32_t waitForRefresh);
void ClearScreen(RgbColour colour);
int32_t FlipFrame();
void CloseScreen();
int32_t BeginSceneIfNeeded();
void EndSceneIfOpen();
void SetBlendStates(uint32_t alphaBlend, uint32_t sourceBlend, uint32_t destinationBlend,
                    uint32_t vertexFormat);

// The host window given to the last OpenScreenInWindow (the keyboard's cooperative
// window), or null before any.
WindowHandle ScreenHostWindow();

// The module's end step: closes the screen, frees the sprite table, releases the
// Direct3D object and removes the hidden window. InitScreenSystem may run again.
void EndScreenSystem();
