// Numbered top-level windows, their event queue and the non-waiting pump.
#pragma once

#include <cstdint>

#include "runtime/types.h"

// The library's event codes, as callers of the runtime compare them. Those that
// stand for one window message carry its number (WM_MOVE 3, WM_SIZE 5, WM_PAINT
// 15, WM_CLOSE 16); the rest are the runtime's own, from 0x3330 (13104) up; the
// gaps are its events that this program never raises.
constexpr int32_t EventMoved = 3;
constexpr int32_t EventSized = 5;
constexpr int32_t EventRepaint = 15;
constexpr int32_t EventCloseRequest = 16;
constexpr int32_t EventActivated = 13104;
constexpr int32_t EventMinimized = 13107;
constexpr int32_t EventMaximized = 13108;
constexpr int32_t EventRestored = 13109;
constexpr int32_t EventRightClick = 13111;
constexpr int32_t EventLeftClick = 13112;
constexpr int32_t EventLeftDoubleClick = 13113;
constexpr int32_t EventDeactivated = 13114;

void InitWindowLibrary();
void EndWindowLibrary();
WindowHandle OpenHostWindow(ObjectNumber number, int32_t x, int32_t y, int32_t width,
                            int32_t height, const char* title, uint32_t flags);
int32_t SetWindowTopmost(ObjectNumber number, int32_t on);
int32_t PollWindowEvent();
void CloseHostWindow(ObjectNumber number);
