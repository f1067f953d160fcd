// One keyboard snapshot per frame; held keys and released keys by DirectInput key code.
#pragma once

#include <cstdint>

constexpr int32_t DIK_ESCAPE_CODE = 1;
constexpr int32_t DIK_SUBTRACT_CODE = 74;
constexpr int32_t DIK_ADD_CODE = 78;

int32_t InitKeyboardInput();
int32_t SampleKeyboard();
int32_t IsKeyDown(int32_t key);
int32_t WasKeyReleased(int32_t key);
void CloseKeyboardInput();

// The DirectInput interface shared by input modules, counted by users; null when
// DirectInput could not be loaded.
void* LoadDirectInput();
void UnloadDirectInput();
