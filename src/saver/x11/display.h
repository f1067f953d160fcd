// The Linux program's X11 display: the client's connection opened, or a
// one-line reason why there is none.
#pragma once

#include <string>

// Opens the X11 client's connection to DISPLAY (Wayland has a client of the
// program's own too). Returns false, with what was tried in `problem`, when
// there is no display. From then on a lost connection stops the saver after
// its frame, and LostX11Display says so.
bool OpenDisplay(std::string* problem);
// Whether the connection was lost while the saver ran; `said` is the line to
// print.
bool LostX11Display(std::string* said);
