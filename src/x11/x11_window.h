// What drawing into a window of another program needs of X11 beyond SDL.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>

// Whether the display has a window of that id that can be drawn in (not an
// input-only window). X errors are caught here, never fatal.
bool X11WindowExists(uint64_t window);
// The root window, or the virtual root a window manager announces in place of
// it (a child of the root with the __SWM_VROOT property). 0 without a display.
uint64_t X11VirtualRoot();
// Names a window SDL made for its class hint (WM_CLASS): the instance and the
// class that window lists and window-manager rules match. SDL would take the
// executable's file name for both.
void X11SetWindowClass(SDL_Window* window, const char* instance, const char* windowClass);
// Asks for the window's size changes and exposures on SDL's own connection,
// where they become SDL window events. SDL does not ask for a window it did not make.
bool X11WatchWindow(SDL_Window* window);
// Why a window can show no picture of the saver, in one line ("cannot show
// pictures on a depth-8 PseudoColor display"), or "" where it can; window 0
// stands for a new window on the default screen. "" without a display.
std::string X11PictureProblem(uint64_t window);
// From now on an X error about this window (its owner may destroy it at any
// time, as XScreenSaver does when it ends the saver) calls `gone` instead of
// ending the program; other errors go where they went before.
void X11OnWindowErrors(uint64_t window, void (*gone)());
