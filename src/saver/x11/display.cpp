// Binds the Linux program's display check to the X11 client.
#include "saver/x11/display.h"

#include <cstdlib>

#include "runtime/long_options.h"
#include "saver/hosted_saver.h"
#include "x11/x11_client.h"

namespace {
std::string Variable(const char* name) {
  std::string text = name;
  const char* value = std::getenv(name);
  if (value && *value) {
    text += '=';
    text += QuotedText(value);
  } else {
    text += " unset";
  }
  return text;
}

std::string Tried() {
  return Variable("DISPLAY") + ", " + Variable("WAYLAND_DISPLAY");
}

// Said when the X server goes away; made while the display is opened.
std::string connectionLost;
bool lost = false;

// The saver ends after its frame, as after a stop signal; nothing more is drawn.
void OnConnectionLost() {
  if (!SaverStopRequested()) lost = true;
  RequestSaverStop();
}
}  // namespace

bool OpenDisplay(std::string* problem) {
  const char* display = std::getenv("DISPLAY");
  std::string why;
  if (!display || !*display) {
    *problem = "cannot open a display (" + Tried() + ")";
    return false;
  }
  // A busy server may refuse a connection for a moment: once more.
  if (!ConnectX11(&why) && !ConnectX11(&why)) {
    *problem = "cannot open a display (" + Tried() + "): " + why;
    return false;
  }
  connectionLost = "lost the connection to the X server (" + Variable("DISPLAY") + ")";
  WatchX11ConnectionLoss(OnConnectionLost);
  return true;
}

bool LostX11Display(std::string* said) {
  if (lost) *said = connectionLost;
  return lost;
}
