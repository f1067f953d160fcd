// Binds the window system to SDL: a top-level window is a borderless SDL window
// at the given place and size in pixels, shown, raised and given the keyboard;
// child windows, classes, properties and procedures are kept in memory. SDL
// has no owner windows, focus rectangles or frames: those are not provided.
// In a given window (XScreenSaver's) the display is that window: the top-level
// window covering it shows in it, other top-level windows stay in memory, and
// the window, the keyboard and the pointer are left as their owner has them.
#include <SDL.h>

#include <algorithm>

#include "window/messages.h"
#include "window/recorded_windows.h"
#include "window/sdl/sdl_host.h"
#include "window/sdl/sdl_messages.h"
#include "window/sdl/sdl_window.h"
#include "x11/x11_window.h"

namespace {

// What window lists and window-manager rules know the saver's own windows by:
// their title and class. The saver itself gives its windows no text.
constexpr const char* kProgramName = "Vennark";
constexpr const char* kProgramInstance = "vennark";

SDL_Window* SdlOf(const RecordedWindow* w) {
  return static_cast<SDL_Window*>(w->platform);
}

struct SdlWindows : RecordedWindows {
  bool videoPrepared = false;
  bool pumped = false;          // the connection was read for the messages being taken now
  uint64_t pumps = 0;           // reads of the connection so far
  SDL_Window* given = nullptr;  // the window handed over, wrapped once for the whole run
  RecordedWindow* givenHolder = nullptr;  // the top-level window that shows in it

  bool IsGiven(const RecordedWindow* w) const { return given && w->platform == given; }

  // The window covering the display takes the given window once it is shown
  // (the screen's hidden 1x1 window would otherwise take a 1x1 display); nothing is made.
  WindowHandle HoldGiven(RecordedWindow* w, int32_t x, int32_t y, int32_t width, int32_t height) {
    if (givenHolder || x != 0 || y != 0 || width != PrimaryDisplayWidth() ||
        height != PrimaryDisplayHeight()) {
      return w;
    }
    w->platform = given;
    givenHolder = w;
    int left = 0, top = 0;
    SDL_GetWindowPosition(given, &left, &top);
    w->rect = WindowRect{left, top, left + width, top + height};
    return w;
  }

  // Starts SDL's video unless the program did, and then, once, lets the display
  // blank (SDL keeps it awake by default: wrong for a screen saver) and turns off
  // text input, which would only add events. Signals keep ending the program
  // rather than becoming quit events that nobody acts on.
  bool StartVideo() {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
      SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
      SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
      if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
      videoPrepared = false;
    }
    if (!videoPrepared) {
      SDL_EnableScreenSaver();
      SDL_StopTextInput();
      videoPrepared = true;
    }
    return true;
  }

  WindowHandle CreateWindowOf(uint32_t extendedStyle, const char* className, const char* title,
                              uint32_t style, int32_t x, int32_t y, int32_t width, int32_t height,
                              WindowHandle parent) override {
    if (!(style & WS_CHILD) && !StartVideo()) return nullptr;
    WindowHandle handle = RecordedWindows::CreateWindowOf(extendedStyle, className, title, style, x,
                                                          y, width, height, parent);
    RecordedWindow* w = Find(handle);
    if (!w || (style & WS_CHILD)) return handle;
    if (given) return (style & WS_VISIBLE) ? HoldGiven(w, x, y, width, height) : handle;

    // On X11 an SDL screen coordinate is a pixel.
    uint32_t flags = SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN;
    if (extendedStyle & WS_EX_TOPMOST) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    const char* shownTitle = w->title.empty() ? kProgramName : w->title.c_str();
    SDL_Window* sdl = SDL_CreateWindow(shownTitle, x, y, width, height, flags);
    if (!sdl) {
      windows.erase(std::find(windows.begin(), windows.end(), w));
      delete w;
      return nullptr;
    }
    // Before the window is mapped, where window managers read it.
    X11SetWindowClass(sdl, kProgramInstance, kProgramName);
    w->platform = sdl;
    if (style & WS_VISIBLE) {
      w->style &= ~WS_VISIBLE;
      ShowWindowOf(w, SW_SHOW);
    }
    return w;
  }

  bool DestroyWindowOf(WindowHandle window) override {
    RecordedWindow* w = Find(window);
    SDL_Window* sdl = w ? SdlOf(w) : nullptr;
    if (w && w == givenHolder) {
      givenHolder = nullptr;
      sdl = nullptr;  // not ours to destroy
    }
    bool destroyed = RecordedWindows::DestroyWindowOf(window);
    if (sdl) SDL_DestroyWindow(sdl);
    return destroyed;
  }

  bool ShowWindowOf(WindowHandle window, int32_t command) override {
    RecordedWindow* w = Find(window);
    if (w && given && !w->platform && !(w->style & WS_CHILD) && command != SW_HIDE) {
      HoldGiven(w, w->rect.left, w->rect.top, w->rect.right - w->rect.left,
                w->rect.bottom - w->rect.top);
    }
    if (!w || !w->platform || IsGiven(w)) return RecordedWindows::ShowWindowOf(window, command);
    bool wasVisible = (w->style & WS_VISIBLE) != 0;
    if (command == SW_HIDE) {
      w->style &= ~WS_VISIBLE;
      SDL_HideWindow(SdlOf(w));
      return wasVisible;
    }
    // Size, place, activation and painting arrive as SDL events.
    w->style |= WS_VISIBLE;
    SDL_ShowWindow(SdlOf(w));
    SetActiveWindowOf(w);
    return wasVisible;
  }

  int32_t SetWindowPosition(WindowHandle window, intptr_t insertAfter, int32_t x, int32_t y,
                            int32_t width, int32_t height, uint32_t flags) override {
    RecordedWindow* w = Find(window);
    if (!w || !w->platform || IsGiven(w)) {
      return RecordedWindows::SetWindowPosition(window, insertAfter, x, y, width, height, flags);
    }
    SDL_Window* sdl = SdlOf(w);
    if (!(flags & SWP_NOZORDER) &&
        (insertAfter == InsertTopmost || insertAfter == InsertNotTopmost)) {
      w->topmost = insertAfter == InsertTopmost;
      SDL_SetWindowAlwaysOnTop(sdl, w->topmost ? SDL_TRUE : SDL_FALSE);
    }
    if (!(flags & SWP_NOMOVE)) SDL_SetWindowPosition(sdl, x, y);
    if (!(flags & SWP_NOSIZE)) SDL_SetWindowSize(sdl, width, height);
    if (!(flags & SWP_NOACTIVATE) && (w->style & WS_VISIBLE)) SetActiveWindowOf(w);
    return 1;
  }

  WindowHandle GetActiveWindowOf() override {
    SDL_Window* keyboard = SDL_GetKeyboardFocus();
    if (!keyboard) return nullptr;
    for (RecordedWindow* w : windows) {
      if (w->platform == keyboard) return w;
    }
    return nullptr;
  }

  WindowHandle SetActiveWindowOf(WindowHandle window) override {
    WindowHandle previous = GetActiveWindowOf();
    RecordedWindow* w = Find(window);
    if (w && w->platform && !IsGiven(w)) {
      // Without a window manager nobody else hands out the keyboard.
      SDL_RaiseWindow(SdlOf(w));
      SDL_SetWindowInputFocus(SdlOf(w));
    }
    return previous;
  }

  bool PeekNextMessage(WindowMessage* message) override {
    if (pending.empty()) {
      // The connection is read once per run of calls until none is left (once a
      // frame), not once per message: each read is a system call, mostly empty.
      if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
      if (!pumped) PumpSdlEvents();
      pumped = true;
      SDL_Event event;
      if (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) != 1) {
        pumped = false;
        return false;
      }
      QueueSdlEventMessages(event, *this);
    }
    *message = pending.front();
    pending.pop_front();
    return true;
  }

  bool TranslateAcceleratorFor(WindowHandle window, AcceleratorTable table,
                               const WindowMessage& message) override {
    SDL_Keymod mod = SDL_GetModState();
    keyModifiers =
        static_cast<uint8_t>(((mod & KMOD_SHIFT) ? FSHIFT : 0) |
                             ((mod & KMOD_CTRL) ? FCONTROL : 0) | ((mod & KMOD_ALT) ? FALT : 0));
    return RecordedWindows::TranslateAcceleratorFor(window, table, message);
  }

  int32_t PrimaryDisplayWidth() override {
    SDL_DisplayMode mode;
    if (given) return GivenSize().x;
    return StartVideo() && SDL_GetDesktopDisplayMode(0, &mode) == 0 ? mode.w : 0;
  }

  int32_t PrimaryDisplayHeight() override {
    SDL_DisplayMode mode;
    if (given) return GivenSize().y;
    return StartVideo() && SDL_GetDesktopDisplayMode(0, &mode) == 0 ? mode.h : 0;
  }

  // As SDL last heard it from the window's size changes.
  SDL_Point GivenSize() {
    SDL_Point size{0, 0};
    SDL_GetWindowSizeInPixels(given, &size.x, &size.y);
    return size;
  }

  // In a given window the pointer is its owner's business.
  void ShowMousePointer(bool show) override {
    if (!given && StartVideo()) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
  }
};

SdlWindows sdlWindows;
}  // namespace

HostWindowSystem* SdlHostWindows() {
  return &sdlWindows;
}

bool HostInGivenWindow(uint64_t window) {
  if (sdlWindows.given || !sdlWindows.StartVideo()) return false;
  if (!X11WindowExists(window)) {
    SDL_SetError("no such window");
    return false;
  }
  SDL_Window* sdl =
      SDL_CreateWindowFrom(reinterpret_cast<const void*>(static_cast<uintptr_t>(window)));
  if (!sdl) return false;
  X11WatchWindow(sdl);
  sdlWindows.given = sdl;
  return true;
}

void PumpSdlEvents() {
  ++sdlWindows.pumps;
  SDL_PumpEvents();
}

uint64_t SdlEventPumps() {
  return sdlWindows.pumps;
}

SDL_Window* SdlWindowOf(WindowHandle window) {
  RecordedWindow* w = sdlWindows.Find(window);
  while (w && !w->platform && (w->style & WS_CHILD)) w = w->parent;
  return w ? SdlOf(w) : nullptr;
}
