// What the other SDL bindings need from the SDL window binding.
#pragma once

#include <SDL.h>

#include "runtime/types.h"

// The SDL window that shows this window: its own, or for a child window its
// top-level ancestor's. Null for a handle that is not a live window.
SDL_Window* SdlWindowOf(WindowHandle window);
