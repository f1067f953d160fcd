// The frame: the device that presents one back buffer into a window, the scene
// bracket, the blend-state cache, and the flip with its recovery from a lost
// device. The sprites draw through it; the screen system opens and closes it.
#pragma once

#include <cstdint>

#include "runtime/types.h"
#include "screen/device.h"

// Opening, in the screen system's order: the size first, then the device for the
// window (with its back buffer, cleared), then the default states, after which
// frames may be drawn and flipped. False when the device cannot be made.
void PrepareFrame(int32_t width, int32_t height);
bool CreateFrameDevice(Direct3DObject* direct3d, WindowHandle window, int32_t waitForRefresh);
void StartFrames();
// True from StartFrames to StopFrames: a screen is open.
bool FramesStarted();
// Closing, in the screen system's order: the scene, the back buffer and the device
// go, and the size returns to 0; then the frame stops. ResetFrame forgets all of
// it, as before the first open.
void ReleaseFrameDevice();
void StopFrames();
void ResetFrame();

// Of the open screen (null / 0 when none is open): what the sprites draw with,
// and what tests and tools read.
Direct3DDevice* ScreenDevice();
Direct3DSurface* ScreenBackBuffer();
int32_t ScreenTargetWidth();
int32_t ScreenTargetHeight();

void ClearScreen(RgbColour colour);
int32_t FlipFrame();
int32_t BeginSceneIfNeeded();
void EndSceneIfOpen();
void SetBlendStates(uint32_t alphaBlend, uint32_t sourceBlend, uint32_t destinationBlend,
                    uint32_t vertexFormat);
