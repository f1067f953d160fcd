// What drawing into a window of another program needs beyond the client: the
// virtual root, and whether a window's visual can show the saver's pictures.
#pragma once

#include <cstdint>
#include <string>

// The root window, or the virtual root a window manager announces in place of
// it (a child of the root with the __SWM_VROOT property). 0 without a display.
uint64_t X11VirtualRoot();
// Why a window can show no picture of the saver, in one line ("cannot show
// pictures on a depth-8 PseudoColor display"), or "" where it can; window 0
// stands for a new window on the default screen. "" without a display.
std::string X11PictureProblem(uint64_t window);
