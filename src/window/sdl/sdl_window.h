// What the other SDL bindings need from the SDL window binding.
#pragma once

#include <SDL.h>

#include "runtime/types.h"

// The SDL window that shows this window: its own, or for a child window its
// top-level ancestor's. Null for a handle that is not a live window.
SDL_Window* SdlWindowOf(WindowHandle window);
// Reads the display connection into SDL's queue and state, and counts the reads,
// so that a binding can leave out its own read where another has just done it.
void PumpSdlEvents();
uint64_t SdlEventPumps();
