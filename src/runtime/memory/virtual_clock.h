// Controls of the headless build's virtual clock.
#pragma once

#include <cstdint>

#include "runtime/clocks.h"

void SetVirtualTime(uint32_t milliseconds);
void SetVirtualThreadId(uint32_t id);
void UseRealPauses(bool real);
int32_t VirtualTimerResolutionRaises();
uint64_t VirtualPausedMilliseconds();
