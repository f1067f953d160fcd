// Reads XScreenSaver's conventions: -window-id ID wins, then -root (the window
// in XSCREENSAVER_WINDOW, else the virtual root), then XSCREENSAVER_WINDOW
// alone, which the daemon always sets for the programs it runs.
#include "saver/x11/xscreensaver_options.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/long_options.h"
#include "runtime/whole_number.h"
#include "saver/hosted_saver.h"
#include "window/x11/x11_host.h"
#include "x11/x11_client.h"
#include "x11/x11_given_window.h"

namespace {
constexpr uint64_t kLargestWindowId = 0xFFFFFFFFu;  // X ids have 29 bits; 32 are read

bool Is(const std::string& argument, const char* name) {
  // XScreenSaver writes one dash; two are what Linux users type.
  const char* text = argument.c_str();
  if (text[0] == '-' && text[1] == '-') ++text;
  return strcasecmp(text, name) == 0;
}

// Decimal, or hexadecimal after 0x, with blanks around allowed, as XScreenSaver reads them.
bool ParseWindowId(const std::string& text, uint64_t* id) {
  size_t begin = text.find_first_not_of(" \t");
  size_t end = text.find_last_not_of(" \t");
  if (begin == std::string::npos) return false;
  std::string_view digits = std::string_view(text).substr(begin, end - begin + 1);
  int base = 10;
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    base = 16;
    digits.remove_prefix(2);
  }
  uint64_t value = 0;
  if (!ReadWholeNumber(digits, kLargestWindowId, &value, base) || value == 0) return false;
  *id = value;
  return true;
}

std::string NotAnId(const char* where, const std::string& text) {
  return std::string(where) + ": " + QuotedText(text) +
         " is not a window id (decimal, or hexadecimal after 0x)";
}

std::string Hex(uint64_t window) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(window));
  return text;
}

// Said when the given window goes away; made while the window is taken.
char windowGone[160];

// The window's owner destroyed it, as XScreenSaver does right after its
// SIGTERM: there is nothing left to draw in, and a frame drawn into a window
// that is gone can take seconds in some drivers, so the program ends at once:
// by the stop signal when one came first, else with a line and status 1.
void EndWithTheWindow() {
  EndByStopSignal();
  std::fputs(windowGone, stderr);
  std::_Exit(1);
}

const char* Origin(WindowSource source) {
  switch (source) {
    case WindowSource::WindowId:
      return "-window-id";
    case WindowSource::Environment:
      return "XSCREENSAVER_WINDOW";
    default:
      return "-root";
  }
}
}  // namespace

bool ReadSaverCommandLine(const std::vector<std::string>& arguments, const char* environmentWindow,
                          SaverCommandLine* line, std::string* problem) {
  *line = SaverCommandLine{WindowSource::Own, 0, {}, false};
  bool root = false, windowId = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (Is(argument, "-window-id")) {
      if (i + 1 == arguments.size()) {
        *problem = "-window-id needs a window id";
        line->mistyped = true;
        return false;
      }
      if (!ParseWindowId(arguments[++i], &line->window)) {
        *problem = NotAnId("-window-id", arguments[i]);
        line->mistyped = true;
        return false;
      }
      windowId = true;
    } else if (Is(argument, "-root")) {
      root = true;
    } else if (Is(argument, "-delay") && i + 1 < arguments.size() && !arguments[i + 1].empty() &&
               arguments[i + 1][0] != '=') {
      // The parameters are joined without blanks: "-delay=" and "N" make "-delay=N".
      line->parameters.push_back(argument + "=");
    } else {
      line->parameters.push_back(argument);
    }
  }
  bool environment = environmentWindow && *environmentWindow;
  if (windowId) {
    line->source = WindowSource::WindowId;
  } else if (environment) {
    if (!ParseWindowId(environmentWindow, &line->window)) {
      *problem = NotAnId("XSCREENSAVER_WINDOW", environmentWindow);
      return false;
    }
    line->source = WindowSource::Environment;
  } else if (root) {
    line->source = WindowSource::VirtualRoot;
  }
  return true;
}

bool UseChosenWindow(const SaverCommandLine& line, std::string* problem) {
  if (line.source == WindowSource::Own) {
    *problem = X11PictureProblem(0);
    return problem->empty();
  }
  uint64_t window = line.source == WindowSource::VirtualRoot ? X11VirtualRoot() : line.window;
  std::string why = "no display";
  if (window != 0) {
    // Said if it goes away: made now, while nothing is lost yet.
    std::snprintf(windowGone, sizeof windowGone, "vennark: the window %s (%s) went away\n",
                  Hex(window).c_str(), Origin(line.source));
  }
  if (window != 0 && HostInGivenWindow(window, EndWithTheWindow, &why)) {
    *problem = X11PictureProblem(window);
    return problem->empty();
  }
  const char* display = std::getenv("DISPLAY");
  *problem = "cannot draw in window " + Hex(window) + " (" + Origin(line.source) +
             ") on DISPLAY=" + QuotedText(display ? display : "") + ": " + why;
  return false;
}
