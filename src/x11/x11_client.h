// The program's X11 client: one Xlib connection, its windows (each an object
// that hands what happens to it to its owner's listener with the owner's data
// pointer), the keys by key code, and reading events without waiting. No input
// method and no compose tables: the saver reads keys by their codes. The
// window, screen and keyboard bindings are thin adapters over it.
#pragma once

#include <cstdint>
#include <string>

struct _XDisplay;
union _XEvent;

// One window: the program's own, or one of another program handed over.
struct X11Window;

// What a window's owner hears, each with the data pointer it gave. Every slot
// must be set.
struct X11WindowListener {
  // Its size or place changed (place on the display for the program's own
  // windows, in its parent for a given one).
  void (*configured)(void* data, int32_t x, int32_t y, int32_t width, int32_t height);
  // Mapped (shown) or unmapped.
  void (*mapped)(void* data, bool shown);
  // Parts of it must be drawn again (the last of a run of exposures).
  void (*exposed)(void* data);
  // It gained or lost the keyboard.
  void (*focused)(void* data, bool has);
  // The window manager or a user asked it to close (WM_DELETE_WINDOW).
  void (*closeRequested)(void* data);
  // A key went down or up in it, with its X key code, its unshifted keysym and
  // the modifiers' state (ShiftMask, ControlMask, Mod1Mask) before the event;
  // `repeat` for a press of a key already held (the keyboard's repeat).
  void (*key)(void* data, uint32_t keycode, unsigned long keysym, uint32_t state, bool down,
              bool repeat);
  // A pointer button (1 left, 2 middle, 3 right, 4 and 5 the wheel) went down
  // or up at x, y in the window; `clicks` counts quick presses in one place.
  void (*button)(void* data, uint32_t button, int32_t x, int32_t y, bool down, int32_t clicks);
  // The pointer moved to x, y in the window.
  void (*motion)(void* data, int32_t x, int32_t y);
  // A given window was destroyed by its owner, or an error named it: it is gone.
  void (*gone)(void* data);
};

// What a new window of the program's own is.
struct X11WindowLook {
  const char* title;  // WM_NAME and _NET_WM_NAME
  const char* instance;
  const char* windowClass;      // WM_CLASS
  int32_t x, y, width, height;  // on the display, in pixels
  uint32_t background;          // 0x00RRGGBB, shown until the program draws
  bool above;                   // kept above other windows (_NET_WM_STATE_ABOVE)
  bool fullscreen;              // covers the screen (_NET_WM_STATE_FULLSCREEN)
};

// Opens the display DISPLAY names. False, with the reason, where there is none
// or it answers nothing.
bool ConnectX11(std::string* problem);
bool X11Connected();
// Closes the connection (nothing once it was lost).
void DisconnectX11();
_XDisplay* X11Display();
// The default screen's size in pixels.
int32_t X11ScreenWidth();
int32_t X11ScreenHeight();

// Handles what the server has sent, without waiting, after sending what waits
// to be sent. False once the connection is lost.
bool DispatchX11Events();
// How many times the connection has been read so far.
uint64_t X11EventReads();
// Called once when the connection is found lost (the server ended or was
// killed); from then on every call is harmless and nothing is drawn.
void WatchX11ConnectionLoss(void (*lost)());
// Events no window of the client takes (shared-memory completions) go to these,
// in the order they were added; at most a few.
bool AddX11EventWatcher(void (*seen)(void* data, const _XEvent* event), void* data);
void RemoveX11EventWatcher(void (*seen)(void* data, const _XEvent* event), void* data);

// A window of the program's own, not yet mapped; null when it cannot be made.
X11Window* MakeX11Window(const X11WindowLook& look, const X11WindowListener* listener, void* data);
// Another program's window (XScreenSaver's), followed for its size, exposures
// and destruction and never changed otherwise. Null, with the reason, when
// there is no such window or it is input-only.
X11Window* TakeX11Window(unsigned long id, const X11WindowListener* listener, void* data,
                         std::string* problem);
// Destroys a window of the program's own; a given window is only let go.
void ReleaseX11Window(X11Window* window);

unsigned long X11WindowId(const X11Window* window);
bool X11WindowIsGiven(const X11Window* window);
// Its size now (as last configured).
int32_t X11WindowWidth(const X11Window* window);
int32_t X11WindowHeight(const X11Window* window);
// Its visual (an Xlib Visual*) and depth, known without asking the server.
void* X11WindowVisual(const X11Window* window, int* depth);
// Counts the times the window lost what it showed (mapped, exposed, resized),
// so that a presentation can tell when to show everything again.
uint64_t X11WindowLosses(const X11Window* window);

void MapX11Window(X11Window* window);
void UnmapX11Window(X11Window* window);
void MoveX11Window(X11Window* window, int32_t x, int32_t y);
void ResizeX11Window(X11Window* window, int32_t width, int32_t height);
void SetX11WindowAbove(X11Window* window, bool above);
bool X11WindowAbove(const X11Window* window);
// Raises it and gives it the keyboard (at once when it is mapped, else once it
// is): without a window manager nobody else hands out the keyboard.
void FocusX11Window(X11Window* window);
// The window of ours that has the keyboard; null for none.
X11Window* X11KeyboardFocus();

// The X key codes followed: every key code the core protocol has.
constexpr uint32_t kX11KeyCodes = 256;
// Whether the key of this X key code is held now or was pressed since the
// presses were last forgotten (a tap shorter than a frame still counts once).
bool X11KeyHeldOrTapped(uint32_t keycode);
void ForgetX11KeyPresses();

// Whether the pointer is hidden over the program's own windows.
void HideX11Pointer(bool hide);
