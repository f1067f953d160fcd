// Binds the few X11 calls that a window of another program needs: whether it
// exists, the virtual root, and its structure events on SDL's connection.
// The look-ups use a connection of their own to the same display.
#include "x11/x11_window.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "x11/x11_pixel_format.h"
#include "x11/x11_visual.h"

namespace {
// Set by NoteError. Only X11WindowExists clears it before its request and reads it afterwards.
bool errorSeen = false;

int NoteError(Display*, XErrorEvent*) {
  errorSeen = true;
  return 0;
}

// The one window whose errors SortError diverts to `gone`, and the handler that was installed
// before.
struct WatchedWindow {
  XID window;
  void (*gone)();
  XErrorHandler previous;
};
WatchedWindow watched;

// Errors naming the watched window call `gone` and are swallowed. Other errors go to the earlier
// handler, and are dropped when there was none.
int SortError(Display* display, XErrorEvent* error) {
  if (error->resourceid == watched.window) {
    watched.gone();
    return 0;
  }
  return watched.previous ? watched.previous(display, error) : 0;
}
}  // namespace

bool X11WindowExists(uint64_t window) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  errorSeen = false;
  auto previous = XSetErrorHandler(NoteError);
  XWindowAttributes attributes{};
  Status status = XGetWindowAttributes(display, static_cast<Window>(window), &attributes);
  // Errors come back asynchronously, so the sync makes any error of the look-up reach NoteError
  // before the earlier handler is put back.
  XSync(display, False);
  XSetErrorHandler(previous);
  XCloseDisplay(display);
  // True only when the request succeeded, no error came back, and the window is InputOutput.
  return status != 0 && !errorSeen && attributes.c_class == InputOutput;
}

uint64_t X11VirtualRoot() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 0;
  // A child may go away between the listing and the look at its property.
  auto previous = XSetErrorHandler(NoteError);
  Window root = DefaultRootWindow(display);
  Window found = root;
  // When no client has interned the atom, it is None: the tree is not searched and the root is
  // returned.
  Atom vroot = XInternAtom(display, "__SWM_VROOT", True);
  Window rootReturn = 0, parentReturn = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (vroot != None &&
      XQueryTree(display, root, &rootReturn, &parentReturn, &children, &count) != 0) {
    // The search stops at the first child whose property names a window.
    for (unsigned int i = 0; i < count && found == root; ++i) {
      Atom type = None;
      int format = 0;
      unsigned long items = 0, after = 0;
      unsigned char* value = nullptr;
      // Only a single 32-bit item of type WINDOW counts; any other value leaves that child
      // skipped.
      if (XGetWindowProperty(display, children[i], vroot, 0, 1, False, XA_WINDOW, &type, &format,
                             &items, &after, &value) == Success &&
          type == XA_WINDOW && format == 32 && items == 1) {
        found = *reinterpret_cast<Window*>(value);
      }
      if (value) XFree(value);
    }
  }
  if (children) XFree(children);
  // Errors from children that went away are delivered here, while NoteError is still installed.
  XSync(display, False);
  XSetErrorHandler(previous);
  XCloseDisplay(display);
  return found;
}

std::string X11PictureProblem(uint64_t window) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return "";
  auto previous = XSetErrorHandler(NoteError);
  XWindowAttributes attributes{};
  Visual* visual = DefaultVisual(display, DefaultScreen(display));
  int depth = DefaultDepth(display, DefaultScreen(display));
  // Window 0, or a window whose attributes cannot be read, falls back to the default screen's
  // visual and depth.
  if (window != 0 && XGetWindowAttributes(display, static_cast<Window>(window), &attributes)) {
    visual = attributes.visual;
    depth = attributes.depth;
  }
  const X11VisualDescription description = DescribeX11Visual(display, visual, depth, nullptr);
  XSync(display, False);
  XSetErrorHandler(previous);
  XCloseDisplay(display);
  X11PixelFormat format;
  return DescribeX11PixelFormat(description, &format) ? "" : X11VisualProblem(description);
}

bool X11WatchWindow(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  Display* display = info.info.x11.display;
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display, info.info.x11.window, &attributes)) return false;
  // XSelectInput replaces this client's mask, so the masks SDL already chose are ORed in to keep
  // its own events coming.
  XSelectInput(display, info.info.x11.window,
               attributes.your_event_mask | StructureNotifyMask | ExposureMask);
  // Sends the request without waiting for the server.
  XFlush(display);
  return true;
}

void X11SetWindowClass(SDL_Window* window, const char* instance, const char* windowClass) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  // XClassHint holds non-const pointers; the call only reads the two strings.
  XClassHint hint{const_cast<char*>(instance), const_cast<char*>(windowClass)};
  XSetClassHint(info.info.x11.display, info.info.x11.window, &hint);
}

void X11OnWindowErrors(uint64_t window, void (*gone)()) {
  watched.window = static_cast<XID>(window);
  watched.gone = gone;
  // Replaces any window watched before. The handler replaced here receives every error that does
  // not name this window.
  watched.previous = XSetErrorHandler(SortError);
}
