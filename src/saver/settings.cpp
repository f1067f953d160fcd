// The saver's settings; zero until start-up gives them their defaults.
#include "saver/settings.h"

int8_t FrameDelay;
int8_t RadiusStep;
