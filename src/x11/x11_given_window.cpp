// Binds the look-ups a given window needs to Xlib, on the client's connection.
// A child that goes away between the listing and the look at its property is
// an error the client's handler passes over.
#include "x11/x11_given_window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "x11/x11_client.h"
#include "x11/x11_pixel_format.h"
#include "x11/x11_visual.h"

// Lists the root's children only when some client has already interned __SWM_VROOT, and takes the
// first child whose property holds exactly one 32-bit WINDOW value; with no atom, no children or
// no such property, the root itself is returned.
uint64_t X11VirtualRoot() {
  Display* display = X11Display();
  if (!X11Connected()) return 0;
  Window root = DefaultRootWindow(display);
  Window found = root;
  // With only_if_exists True the atom is not created, so it is None where no window manager
  // announced a virtual root, and the tree is never listed.
  Atom vroot = XInternAtom(display, "__SWM_VROOT", True);
  Window rootReturn = 0, parentReturn = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (vroot != None &&
      XQueryTree(display, root, &rootReturn, &parentReturn, &children, &count) != 0) {
    for (unsigned int i = 0; i < count && found == root; ++i) {
      Atom type = None;
      int format = 0;
      unsigned long items = 0, after = 0;
      unsigned char* value = nullptr;
      if (XGetWindowProperty(display, children[i], vroot, 0, 1, False, XA_WINDOW, &type, &format,
                             &items, &after, &value) == Success &&
          type == XA_WINDOW && format == 32 && items == 1) {
        // Xlib hands back format-32 properties as longs, so the one item is read as a Window.
        found = *reinterpret_cast<Window*>(value);
      }
      if (value) XFree(value);
    }
  }
  if (children) XFree(children);
  return found;
}

std::string X11PictureProblem(uint64_t window) {
  Display* display = X11Display();
  if (!X11Connected()) return "";
  XWindowAttributes attributes{};
  Visual* visual = DefaultVisual(display, DefaultScreen(display));
  int depth = DefaultDepth(display, DefaultScreen(display));
  // Window 0, or a window whose attributes cannot be read, keeps the default screen's visual and
  // depth.
  if (window != 0 && XGetWindowAttributes(display, static_cast<Window>(window), &attributes)) {
    visual = attributes.visual;
    depth = attributes.depth;
  }
  const X11VisualDescription description = DescribeX11Visual(display, visual, depth, nullptr);
  X11PixelFormat format;
  // The problem text is built only when no pixel format can be made from the visual.
  return DescribeX11PixelFormat(description, &format) ? "" : X11VisualProblem(description);
}
