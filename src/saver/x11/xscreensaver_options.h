// The switches and the variable by which XScreenSaver, or a user, hands the
// Linux program a window to draw in, and its "-delay N".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class WindowSource {
  Own,          // none given: the program's own full-screen window
  WindowId,     // -window-id ID
  Environment,  // XSCREENSAVER_WINDOW, alone or with -root
  VirtualRoot,  // -root without XSCREENSAVER_WINDOW: the (virtual) root window
};

struct SaverCommandLine {
  WindowSource source;
  uint64_t window;  // for WindowId and Environment
  // What the saver reads: the window switches taken out, and "-delay N" as
  // XScreenSaver writes it turned into "-delay=N".
  std::vector<std::string> parameters;
  // The problem ReadSaverCommandLine gave is in what the user typed (a
  // -window-id without an id, or not a number), not in the environment.
  bool mistyped;
};

// Reads the arguments after the program's name and XSCREENSAVER_WINDOW's value
// (null when unset). False, with a one-line problem, for a window id that is
// not a number (line->mistyped when it was typed after -window-id).
bool ReadSaverCommandLine(const std::vector<std::string>& arguments, const char* environmentWindow,
                          SaverCommandLine* line, std::string* problem);

// Makes the chosen window the display, once the display is open. False, with a
// one-line problem, when the window does not exist or cannot be drawn in, or
// its visual (an X11 window's) cannot show the saver's pictures.
bool UseChosenWindow(const SaverCommandLine& line, std::string* problem);
