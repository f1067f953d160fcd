// SDL events become window messages for the window they concern.
#pragma once

#include <SDL.h>

#include "window/recorded_windows.h"

// Appends to windows.pending the messages that one SDL event stands for (at
// least one: WM_NULL for an event that means nothing to a window).
void QueueSdlEventMessages(const SDL_Event& event, RecordedWindows& windows);
