// The window-system suite meets the X11 binding on a real X display: the user's
// requests come from another client (WM_DELETE_WINDOW as a window manager sends
// it), keys are real ones sent with xdotool, and places and states are what the
// X server says of the window.
#include "conformance/window_binding.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include "window/x11/x11_host.h"
#include "x11/x11_client.h"
#include "x11_display.h"

bool StartWindowBinding(WindowBinding* binding, std::string* whyNot) {
  // ConnectX11 writes its own reason into whyNot, which is then prefixed.
  if (!X11Connected() && !ConnectX11(whyNot)) {
    *whyNot = "no X display: " + *whyNot;
    return false;
  }
  *binding = WindowBinding{WindowBindingKind::X11, X11HostWindows()};
  return true;
}

void StopWindowBinding() {}

void WaitForTheSystem(int32_t milliseconds) {
  usleep(static_cast<useconds_t>(milliseconds) * 1000);
}

// Sent over a second connection, so it reaches the window from another client, as a window
// manager's request would.
void PostCloseRequest(WindowHandle window) {
  X11Window* made = X11WindowOf(window);
  Display* other = XOpenDisplay(nullptr);
  if (!made || !other) return;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = X11WindowId(made);
  event.xclient.message_type = XInternAtom(other, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(other, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With no event mask and no propagation, the X server delivers the event to the client that
  // created the window, that is, this program.
  XSendEvent(other, X11WindowId(made), False, NoEventMask, &event);
  // Closing the connection flushes it, so the event has been sent when this returns.
  XCloseDisplay(other);
}

bool PressTab(WindowHandle window, std::string* whyNot) {
  // xdotool types into whichever window has the keyboard, so without the focus the Tab would go
  // elsewhere.
  if (X11KeyboardFocus() != X11WindowOf(window)) {
    *whyNot = "the window does not have the keyboard";
    return false;
  }
  if (!Xdotool("key Tab")) {
    *whyNot = "xdotool could not send the key";
    return false;
  }
  return true;
}

// The window's origin is translated to root coordinates and its size added: a 160 by 96 window at
// 10,20 gives {10, 20, 170, 116}.
bool GetPlaceOnDisplay(WindowHandle window, WindowRect* rect) {
  X11Window* made = X11WindowOf(window);
  Display* other = XOpenDisplay(nullptr);
  if (!made || !other) {
    if (other) XCloseDisplay(other);
    return false;
  }
  XWindowAttributes attributes{};
  Window child = 0;
  int x = 0, y = 0;
  const bool found = XGetWindowAttributes(other, X11WindowId(made), &attributes) &&
                     XTranslateCoordinates(other, X11WindowId(made), DefaultRootWindow(other), 0, 0,
                                           &x, &y, &child);
  XCloseDisplay(other);
  if (!found) return false;
  *rect = WindowRect{x, y, x + attributes.width, y + attributes.height};
  return true;
}

// As a window manager reads it: _NET_WM_STATE_ABOVE in the window's state.
bool IsOnTop(WindowHandle window) {
  X11Window* made = X11WindowOf(window);
  Display* other = XOpenDisplay(nullptr);
  if (!made || !other) {
    if (other) XCloseDisplay(other);
    return false;
  }
  const Atom above = XInternAtom(other, "_NET_WM_STATE_ABOVE", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* value = nullptr;
  bool on = false;
  // Reads at most 16 atoms of _NET_WM_STATE; an absent property yields none, so the window counts
  // as not on top.
  if (XGetWindowProperty(other, X11WindowId(made), XInternAtom(other, "_NET_WM_STATE", False), 0,
                         16, False, XA_ATOM, &type, &format, &count, &after, &value) == Success &&
      value) {
    const auto* states = reinterpret_cast<const Atom*>(value);
    // Format 32 data comes back as an array of long, the size of Atom, so the cast reads each
    // state in turn.
    for (unsigned long k = 0; k < count; ++k) on = on || states[k] == above;
    XFree(value);
  }
  XCloseDisplay(other);
  return on;
}
