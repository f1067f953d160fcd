// Controls of the headless build's virtual clock.
#pragma once

#include <cstdint>

#include "runtime/clocks.h"

void SetVirtualTime(uint32_t milliseconds);
void SetVirtualThreadId(uint32_t id);
uint64_t VirtualPausedMilliseconds();
// Called with its context at the start of every pause, before time moves on, so
// that a test can look at a frame or script the next (null: nothing is called).
using VirtualPauseHook = void (*)(void* context);
void SetVirtualPauseHook(VirtualPauseHook hook, void* context);
