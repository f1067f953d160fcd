// Binds the program's X11 client to Xlib: one connection for everything (the
// windows, the keys and the pictures), events read without waiting and handed
// to the object they concern through its owner's listener. Keys are followed
// by key code from the core protocol's key events; no input method is opened,
// so no compose table is read. Not provided: more than one screen, and the
// window manager's frames (the program's windows ask for none).
#include "x11/x11_client.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <vector>

struct X11Window {
  Window id;
  const X11WindowListener* listener;
  void* data;
  bool given;
  bool mapped;
  bool above;
  bool fullscreen;
  bool wantsFocus;  // to be given the keyboard once it is mapped
  int32_t x, y, width, height;
  Visual* visual;
  int depth;
  uint64_t losses;
  // The last button press, to count quick presses in one place as SDL and
  // Windows do (a double click).
  Time lastPress;
  uint32_t lastButton;
  int32_t pressX, pressY, clicks;
};

namespace {
// A second press within this time and distance of the first adds a click.
constexpr Time kDoubleClickMilliseconds = 500;
constexpr int32_t kDoubleClickPixels = 4;

struct EventWatcher {
  void (*seen)(void* data, const XEvent* event);
  void* data;
};

struct Atoms {
  Atom wmProtocols, wmDeleteWindow, netWmName, utf8String, netWmState, netWmStateAbove,
      netWmStateFullscreen, motifWmHints, netWmPid;
};

struct X11Client {
  Display* display;
  bool lost;
  void (*onLost)();
  Atoms atoms;
  Cursor emptyCursor;
  bool pointerHidden;
  std::vector<X11Window*> windows;
  std::vector<EventWatcher> watchers;
  X11Window* focus;
  uint64_t reads;
  bool held[kX11KeyCodes];
  bool pressed[kX11KeyCodes];  // since the presses were last forgotten
};

X11Client client;

X11Window* WindowOf(Window id) {
  for (X11Window* w : client.windows) {
    if (w->id == id) return w;
  }
  return nullptr;
}

// Xlib calls this on a lost connection and would end the process when it
// returns; the exit handler below keeps it, so that the program ends as it
// chooses, after its frame.
int OnIoError(Display*) {
  return 0;
}

void OnIoErrorExit(Display*, void*) {
  if (client.lost) return;
  client.lost = true;
  if (client.onLost) client.onLost();
}

// An error that names a given window means its owner destroyed it; every other
// error is a request that failed, whose result the caller sees for itself.
// Xlib's own handler would end the process.
int OnError(Display*, XErrorEvent* error) {
  X11Window* w = WindowOf(error->resourceid);
  if (w && w->given) w->listener->gone(w->data);
  return 0;
}

void ForgetKeys() {
  std::fill(std::begin(client.held), std::end(client.held), false);
}

void SetFocus(X11Window* w) {
  if (client.focus == w) return;
  X11Window* previous = client.focus;
  client.focus = w;
  // Keys held while the keyboard was elsewhere are not ours.
  ForgetKeys();
  if (previous) previous->listener->focused(previous->data, false);
  if (w) w->listener->focused(w->data, true);
}

void GiveFocus(X11Window* w) {
  XRaiseWindow(client.display, w->id);
  XSetInputFocus(client.display, w->id, RevertToParent, CurrentTime);
  w->wantsFocus = false;
}

void OnConfigure(X11Window* w, const XConfigureEvent& e) {
  // Without a window manager the place is on the display; a synthetic event
  // (from a window manager) says it on the display too.
  const bool resized = e.width != w->width || e.height != w->height;
  const bool moved = e.x != w->x || e.y != w->y;
  if (!resized && !moved) return;
  w->x = e.x;
  w->y = e.y;
  w->width = e.width;
  w->height = e.height;
  if (resized) ++w->losses;
  w->listener->configured(w->data, w->x, w->y, w->width, w->height);
}

void OnKey(X11Window* w, XKeyEvent& e) {
  const bool down = e.type == KeyPress;
  const bool repeat = down && e.keycode < kX11KeyCodes && client.held[e.keycode];
  if (e.keycode < kX11KeyCodes) {
    client.held[e.keycode] = down;
    if (down) client.pressed[e.keycode] = true;
  }
  // The keysym of the unshifted key: a key's name, as the accelerators want it.
  const KeySym keysym = XLookupKeysym(&e, 0);
  w->listener->key(w->data, e.keycode, keysym, e.state, down, repeat);
}

void OnButton(X11Window* w, const XButtonEvent& e) {
  const bool down = e.type == ButtonPress;
  if (down) {
    const bool again = e.button == w->lastButton &&
                       e.time - w->lastPress <= kDoubleClickMilliseconds &&
                       std::abs(e.x - w->pressX) <= kDoubleClickPixels &&
                       std::abs(e.y - w->pressY) <= kDoubleClickPixels;
    w->clicks = again ? w->clicks + 1 : 1;
    w->lastPress = e.time;
    w->lastButton = e.button;
    w->pressX = e.x;
    w->pressY = e.y;
  }
  w->listener->button(w->data, e.button, e.x, e.y, down, down ? w->clicks : 0);
}

void Handle(XEvent& event) {
  // An extension's event (a shared-memory completion names its drawable where
  // a core event names its window) is for the watchers.
  X11Window* w = event.type < LASTEvent ? WindowOf(event.xany.window) : nullptr;
  if (!w) {
    for (const EventWatcher& watcher : client.watchers) watcher.seen(watcher.data, &event);
    return;
  }
  switch (event.type) {
    case ConfigureNotify:
      return OnConfigure(w, event.xconfigure);
    case MapNotify:
      w->mapped = true;
      ++w->losses;
      w->listener->mapped(w->data, true);
      if (w->wantsFocus) GiveFocus(w);
      return;
    case UnmapNotify:
      w->mapped = false;
      if (client.focus == w) SetFocus(nullptr);
      return w->listener->mapped(w->data, false);
    case Expose:
      if (event.xexpose.count != 0) return;
      ++w->losses;
      return w->listener->exposed(w->data);
    case FocusIn:
      // Grabs and the pointer's passing focus do not move the keyboard.
      if (event.xfocus.mode == NotifyGrab || event.xfocus.detail == NotifyPointer) return;
      return SetFocus(w);
    case FocusOut:
      if (event.xfocus.mode == NotifyGrab || event.xfocus.detail == NotifyPointer ||
          event.xfocus.detail == NotifyInferior) {
        return;
      }
      if (client.focus == w) SetFocus(nullptr);
      return;
    case KeyPress:
    case KeyRelease:
      return OnKey(w, event.xkey);
    case ButtonPress:
    case ButtonRelease:
      return OnButton(w, event.xbutton);
    case MotionNotify:
      return w->listener->motion(w->data, event.xmotion.x, event.xmotion.y);
    case ClientMessage:
      if (event.xclient.message_type == client.atoms.wmProtocols &&
          static_cast<Atom>(event.xclient.data.l[0]) == client.atoms.wmDeleteWindow) {
        w->listener->closeRequested(w->data);
      }
      return;
    case DestroyNotify:
      if (w->given && event.xdestroywindow.window == w->id) w->listener->gone(w->data);
      return;
    default:
      return;
  }
}

// The window manager's view of a borderless window: no decorations (the
// Motif hints every window manager reads).
void AskForNoFrame(Window id) {
  constexpr long kDecorationsFlag = 1l << 1;
  const long hints[5] = {kDecorationsFlag, 0, 0, 0, 0};
  XChangeProperty(client.display, id, client.atoms.motifWmHints, client.atoms.motifWmHints, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(hints), 5);
}

// _NET_WM_STATE as the window manager reads it when the window is mapped,
// written whole from what the program asked for (no round trip to read it).
void WriteWindowState(const X11Window* w) {
  Atom states[2];
  int count = 0;
  if (w->above) states[count++] = client.atoms.netWmStateAbove;
  if (w->fullscreen) states[count++] = client.atoms.netWmStateFullscreen;
  XChangeProperty(client.display, w->id, client.atoms.netWmState, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(states), count);
}

// What the window manager is to keep: place and size as the program says.
void WriteSizeHints(const X11Window* w, int32_t width, int32_t height) {
  XSizeHints* hints = XAllocSizeHints();
  if (!hints) return;
  hints->flags = USPosition | PPosition | PMinSize | PMaxSize;
  hints->x = w->x;
  hints->y = w->y;
  hints->min_width = hints->max_width = width;
  hints->min_height = hints->max_height = height;
  XSetWMNormalHints(client.display, w->id, hints);
  XFree(hints);
}

constexpr long kOwnEvents = StructureNotifyMask | ExposureMask | FocusChangeMask | KeyPressMask |
                            KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                            PointerMotionMask;
}  // namespace

bool ConnectX11(std::string* problem) {
  if (client.display) return true;
  client = X11Client{};
  client.display = XOpenDisplay(nullptr);
  if (!client.display) {
    *problem = "the X server does not answer";
    return false;
  }
  XSetErrorHandler(OnError);
  XSetIOErrorHandler(OnIoError);
  XSetIOErrorExitHandler(client.display, OnIoErrorExit, nullptr);
  // A held key repeats as presses alone, not as a release and a press each time,
  // which would read as the key let go.
  XkbSetDetectableAutoRepeat(client.display, True, nullptr);
  // Asked now, before any window is mapped: the answer is kept, and asking
  // later would wait for whatever the server is drawing then.
  XShmQueryExtension(client.display);
  const char* names[] = {"WM_PROTOCOLS",
                         "WM_DELETE_WINDOW",
                         "_NET_WM_NAME",
                         "UTF8_STRING",
                         "_NET_WM_STATE",
                         "_NET_WM_STATE_ABOVE",
                         "_NET_WM_STATE_FULLSCREEN",
                         "_MOTIF_WM_HINTS",
                         "_NET_WM_PID"};
  Atom atoms[9];
  XInternAtoms(client.display, const_cast<char**>(names), 9, False, atoms);
  client.atoms = Atoms{atoms[0], atoms[1], atoms[2], atoms[3], atoms[4],
                       atoms[5], atoms[6], atoms[7], atoms[8]};
  return true;
}

bool X11Connected() {
  return client.display && !client.lost;
}

void DisconnectX11() {
  if (!client.display) return;
  for (X11Window* w : client.windows) delete w;
  // A lost connection has nothing left to close; its memory goes with the process.
  if (!client.lost) XCloseDisplay(client.display);
  client = X11Client{};
}

Display* X11Display() {
  return client.display;
}

int32_t X11ScreenWidth() {
  return client.display ? DisplayWidth(client.display, DefaultScreen(client.display)) : 0;
}

int32_t X11ScreenHeight() {
  return client.display ? DisplayHeight(client.display, DefaultScreen(client.display)) : 0;
}

bool DispatchX11Events() {
  if (!X11Connected()) return false;
  ++client.reads;
  // XPending sends what waits and reads what has come, without waiting.
  while (!client.lost && XPending(client.display) > 0) {
    XEvent event;
    XNextEvent(client.display, &event);
    Handle(event);
  }
  return !client.lost;
}

uint64_t X11EventReads() {
  return client.reads;
}

void WatchX11ConnectionLoss(void (*lost)()) {
  client.onLost = lost;
}

bool AddX11EventWatcher(void (*seen)(void* data, const XEvent* event), void* data) {
  client.watchers.push_back(EventWatcher{seen, data});
  return true;
}

void RemoveX11EventWatcher(void (*seen)(void* data, const XEvent* event), void* data) {
  std::erase_if(client.watchers,
                [&](const EventWatcher& w) { return w.seen == seen && w.data == data; });
}

X11Window* MakeX11Window(const X11WindowLook& look, const X11WindowListener* listener, void* data) {
  if (!X11Connected()) return nullptr;
  Display* d = client.display;
  const int screen = DefaultScreen(d);
  auto* w = new (std::nothrow) X11Window{};
  if (!w) return nullptr;
  *w = X11Window{};
  w->listener = listener;
  w->data = data;
  w->above = look.above;
  w->fullscreen = look.fullscreen;
  w->x = look.x;
  w->y = look.y;
  w->width = std::max(1, look.width);
  w->height = std::max(1, look.height);
  w->visual = DefaultVisual(d, screen);
  w->depth = DefaultDepth(d, screen);
  // The background is the server's to fill at once when the window is mapped,
  // before the program has drawn anything.
  XColor colour{};
  colour.red = static_cast<unsigned short>(((look.background >> 16) & 0xFF) * 0x101);
  colour.green = static_cast<unsigned short>(((look.background >> 8) & 0xFF) * 0x101);
  colour.blue = static_cast<unsigned short>((look.background & 0xFF) * 0x101);
  colour.flags = DoRed | DoGreen | DoBlue;
  const Colormap colours = DefaultColormap(d, screen);
  XSetWindowAttributes attributes{};
  attributes.background_pixel =
      XAllocColor(d, colours, &colour) ? colour.pixel : BlackPixel(d, screen);
  attributes.border_pixel = 0;
  attributes.event_mask = kOwnEvents;
  attributes.bit_gravity = ForgetGravity;
  w->id = XCreateWindow(d, RootWindow(d, screen), w->x, w->y, static_cast<unsigned>(w->width),
                        static_cast<unsigned>(w->height), 0, CopyFromParent, InputOutput,
                        CopyFromParent, CWBackPixel | CWBorderPixel | CWEventMask | CWBitGravity,
                        &attributes);
  if (!w->id) {
    delete w;
    return nullptr;
  }
  // What window lists and window-manager rules know it by, before it is mapped.
  XStoreName(d, w->id, look.title);
  XChangeProperty(d, w->id, client.atoms.netWmName, client.atoms.utf8String, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(look.title),
                  static_cast<int>(std::char_traits<char>::length(look.title)));
  XClassHint hint{const_cast<char*>(look.instance), const_cast<char*>(look.windowClass)};
  XSetClassHint(d, w->id, &hint);
  XWMHints* wmHints = XAllocWMHints();
  if (wmHints) {
    wmHints->flags = InputHint;
    wmHints->input = True;
    XSetWMHints(d, w->id, wmHints);
    XFree(wmHints);
  }
  // The process and machine it belongs to, as desktop tools find a program's windows.
  const long pid = static_cast<long>(getpid());
  XChangeProperty(d, w->id, client.atoms.netWmPid, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&pid), 1);
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) == 0) {
    XChangeProperty(d, w->id, XA_WM_CLIENT_MACHINE, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(host),
                    static_cast<int>(std::char_traits<char>::length(host)));
  }
  Atom protocols[] = {client.atoms.wmDeleteWindow};
  XSetWMProtocols(d, w->id, protocols, 1);
  AskForNoFrame(w->id);
  WriteSizeHints(w, w->width, w->height);
  WriteWindowState(w);
  if (client.pointerHidden) XDefineCursor(d, w->id, client.emptyCursor);
  client.windows.push_back(w);
  XFlush(d);
  return w;
}

X11Window* TakeX11Window(unsigned long id, const X11WindowListener* listener, void* data,
                         std::string* problem) {
  if (!X11Connected()) return nullptr;
  XWindowAttributes attributes{};
  // An id that names nothing is an error, which OnError passes over.
  if (!XGetWindowAttributes(client.display, id, &attributes)) {
    *problem = "no such window";
    return nullptr;
  }
  if (attributes.c_class != InputOutput) {
    *problem = "an input-only window cannot be drawn in";
    return nullptr;
  }
  auto* w = new (std::nothrow) X11Window{};
  if (!w) return nullptr;
  *w = X11Window{};
  w->id = id;
  w->listener = listener;
  w->data = data;
  w->given = true;
  w->mapped = attributes.map_state == IsViewable;
  w->x = attributes.x;
  w->y = attributes.y;
  w->width = attributes.width;
  w->height = attributes.height;
  w->visual = attributes.visual;
  w->depth = attributes.depth;
  // Its size changes, exposures and destruction, added to what its owner and
  // other clients asked for (each client has its own mask).
  XSelectInput(client.display, id, StructureNotifyMask | ExposureMask);
  client.windows.push_back(w);
  XFlush(client.display);
  return w;
}

void ReleaseX11Window(X11Window* w) {
  if (!w) return;
  std::erase(client.windows, w);
  if (client.focus == w) client.focus = nullptr;
  if (X11Connected()) {
    if (w->given) {
      XSelectInput(client.display, w->id, NoEventMask);
    } else {
      XDestroyWindow(client.display, w->id);
    }
    XFlush(client.display);
  }
  delete w;
}

unsigned long X11WindowId(const X11Window* w) {
  return w->id;
}

bool X11WindowIsGiven(const X11Window* w) {
  return w->given;
}

int32_t X11WindowWidth(const X11Window* w) {
  return w->width;
}

int32_t X11WindowHeight(const X11Window* w) {
  return w->height;
}

void* X11WindowVisual(const X11Window* w, int* depth) {
  *depth = w->depth;
  return w->visual;
}

uint64_t X11WindowLosses(const X11Window* w) {
  return w->losses;
}

void MapX11Window(X11Window* w) {
  if (!X11Connected() || w->given) return;
  XMapRaised(client.display, w->id);
  XFlush(client.display);
}

void UnmapX11Window(X11Window* w) {
  if (!X11Connected() || w->given) return;
  w->wantsFocus = false;
  XUnmapWindow(client.display, w->id);
  XFlush(client.display);
}

void MoveX11Window(X11Window* w, int32_t x, int32_t y) {
  if (!X11Connected() || w->given) return;
  XMoveWindow(client.display, w->id, x, y);
}

void ResizeX11Window(X11Window* w, int32_t width, int32_t height) {
  if (!X11Connected() || w->given) return;
  width = std::max(1, width);
  height = std::max(1, height);
  // The size hints first, so that a window manager lets the size change; the
  // window's size is what the server says it became.
  WriteSizeHints(w, width, height);
  XResizeWindow(client.display, w->id, static_cast<unsigned>(width), static_cast<unsigned>(height));
  XFlush(client.display);
}

void SetX11WindowAbove(X11Window* w, bool above) {
  if (!X11Connected() || w->given) return;
  w->above = above;
  // The property for a window manager that reads it at the next map, and the
  // request it acts on for a mapped window; without one, raising is all there is.
  WriteWindowState(w);
  const Atom state = client.atoms.netWmStateAbove;
  if (w->mapped) {
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = w->id;
    message.xclient.message_type = client.atoms.netWmState;
    message.xclient.format = 32;
    message.xclient.data.l[0] = above ? 1 : 0;  // _NET_WM_STATE_ADD or _REMOVE
    message.xclient.data.l[1] = static_cast<long>(state);
    message.xclient.data.l[3] = 1;  // from an application
    XSendEvent(client.display, DefaultRootWindow(client.display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &message);
    if (above) XRaiseWindow(client.display, w->id);
  }
  XFlush(client.display);
}

bool X11WindowAbove(const X11Window* w) {
  return w->above;
}

void FocusX11Window(X11Window* w) {
  if (!X11Connected() || w->given) return;
  // Giving the keyboard to a window that is not viewable is an error.
  if (w->mapped) {
    GiveFocus(w);
  } else {
    w->wantsFocus = true;
  }
  XFlush(client.display);
}

X11Window* X11KeyboardFocus() {
  return client.focus;
}

bool X11KeyHeldOrTapped(uint32_t keycode) {
  return keycode < kX11KeyCodes && (client.held[keycode] || client.pressed[keycode]);
}

void ForgetX11KeyPresses() {
  std::fill(std::begin(client.pressed), std::end(client.pressed), false);
}

void HideX11Pointer(bool hide) {
  if (!X11Connected() || client.pointerHidden == hide) return;
  Display* d = client.display;
  if (hide && !client.emptyCursor) {
    // A cursor of one pixel whose mask shows nothing: X has no "no cursor".
    const char nothing = 0;
    Pixmap empty = XCreateBitmapFromData(d, DefaultRootWindow(d), &nothing, 1, 1);
    XColor black{};
    client.emptyCursor = XCreatePixmapCursor(d, empty, empty, &black, &black, 0, 0);
    XFreePixmap(d, empty);
  }
  client.pointerHidden = hide;
  for (X11Window* w : client.windows) {
    if (w->given) continue;
    if (hide) {
      XDefineCursor(d, w->id, client.emptyCursor);
    } else {
      XUndefineCursor(d, w->id);
    }
  }
  XFlush(d);
}
