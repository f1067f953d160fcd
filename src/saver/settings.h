// The saver's two settings, given their defaults at start-up.
#pragma once

#include <cstdint>

extern int8_t FrameDelay;  // milliseconds paused after every frame, 0 to 127
extern int8_t RadiusStep;  // pixels a ring's radius changes per frame
