// Translates SDL events into the window messages Win32 would send for them.
// Events with no counterpart (text, joysticks, audio, clipboard, render
// resets that the screen watches on its own) become WM_NULL.
#include "window/sdl/sdl_messages.h"

#include "window/messages.h"

namespace {
// Letter and digit keys map by their offset from these bases; for example SDLK_c is SDLK_a + 2 and
// becomes 0x41 + 2 = 0x43.
constexpr uint32_t kVirtualKeyOfDigit0 = 0x30;
constexpr uint32_t kVirtualKeyOfA = 0x41;
// One wheel notch: event.wheel.y counts notches, so y = -1 gives a delta of -120.
constexpr intptr_t kWheelDelta = 120;
// Bit 30 of a key message's lParam, set when the key was already down before this message.
constexpr intptr_t kPreviouslyDown = intptr_t{1} << 30;

// Null when SDL knows no window with this id, or when no live record has that SDL window as its
// platform.
RecordedWindow* RecordOf(uint32_t windowId, RecordedWindows& windows) {
  SDL_Window* sdl = SDL_GetWindowFromID(windowId);
  if (!sdl) return nullptr;
  for (RecordedWindow* w : windows.windows) {
    if (w->platform == sdl) return w;
  }
  return nullptr;
}

void Queue(RecordedWindows& windows, RecordedWindow* window, uint32_t message, uintptr_t wParam,
           intptr_t lParam) {
  // Appends at the back, so the messages come out in the order of the SDL events that caused them.
  windows.pending.push_back(WindowMessage{window, message, wParam, lParam});
}

// Keeps the record's rectangle in pixels on the display, as the window system reports it.
void UpdateRect(RecordedWindow* w) {
  auto* sdl = static_cast<SDL_Window*>(w->platform);
  int x = 0, y = 0, width = 0, height = 0, pixelWidth = 0, pixelHeight = 0;
  SDL_GetWindowPosition(sdl, &x, &y);
  SDL_GetWindowSize(sdl, &width, &height);
  SDL_GetWindowSizeInPixels(sdl, &pixelWidth, &pixelHeight);
  // When the window's pixel size differs from its size in screen units, the position is scaled by
  // the same ratio; for example width 800, pixelWidth 1600 and x 100 give x 200. The width > 0
  // test keeps the division from being by zero.
  if (width > 0 && pixelWidth != width) {
    x = x * pixelWidth / width;
    y = y * pixelHeight / height;
  }
  w->rect = WindowRect{x, y, x + pixelWidth, y + pixelHeight};
}

void QueuePaint(RecordedWindows& windows, RecordedWindow* w) {
  // A hidden window is skipped together with all its children, so only a chain of visible windows
  // gets WM_PAINT.
  if (!(w->style & WS_VISIBLE)) return;
  // The flag is set before the message is queued, so it is already set when the WM_PAINT is taken
  // from the queue.
  w->needsPaint = true;
  Queue(windows, w, WM_PAINT, 0, 0);
  for (RecordedWindow* child : windows.ChildrenOf(w)) QueuePaint(windows, child);
}

void QueueWindowEvent(const SDL_WindowEvent& e, RecordedWindows& windows) {
  RecordedWindow* w = RecordOf(e.windowID, windows);
  if (!w) {
    Queue(windows, nullptr, WM_NULL, 0, 0);
    return;
  }
  // Reads the record's rectangle when it is called, so each case calls UpdateRect before it calls
  // size().
  auto size = [w] { return PackWords(w->rect.right - w->rect.left, w->rect.bottom - w->rect.top); };
  switch (e.event) {
    case SDL_WINDOWEVENT_SHOWN:
      return Queue(windows, w, WM_SHOWWINDOW, 1, 0);
    case SDL_WINDOWEVENT_HIDDEN:
      return Queue(windows, w, WM_SHOWWINDOW, 0, 0);
    case SDL_WINDOWEVENT_EXPOSED:
      // The host and then each child paint; the default handling of WM_PAINT erases.
      return QueuePaint(windows, w);
    case SDL_WINDOWEVENT_MOVED:
      UpdateRect(w);
      return Queue(windows, w, WM_MOVE, 0, PackWords(w->rect.left, w->rect.top));
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESTORED:
      UpdateRect(w);
      return Queue(windows, w, WM_SIZE, SIZE_RESTORED, size());
    case SDL_WINDOWEVENT_MINIMIZED:
      // A minimized window sends size 0 and keeps its last rectangle.
      return Queue(windows, w, WM_SIZE, SIZE_MINIMIZED, 0);
    case SDL_WINDOWEVENT_MAXIMIZED:
      UpdateRect(w);
      return Queue(windows, w, WM_SIZE, SIZE_MAXIMIZED, size());
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      return Queue(windows, w, WM_ACTIVATE, WA_ACTIVE, 0);
    case SDL_WINDOWEVENT_FOCUS_LOST:
      return Queue(windows, w, WM_ACTIVATE, WA_INACTIVE, 0);
    case SDL_WINDOWEVENT_CLOSE:
      return Queue(windows, w, WM_CLOSE, 0, 0);
    default:
      // Any other window event still queues one message, as WM_NULL with no window.
      return Queue(windows, nullptr, WM_NULL, 0, 0);
  }
}

uint32_t VirtualKeyOf(SDL_Keycode key) {
  // Each of these four ranges is contiguous in SDL's key codes, so the code is the base plus the
  // offset into the range.
  if (key >= SDLK_a && key <= SDLK_z) return kVirtualKeyOfA + static_cast<uint32_t>(key - SDLK_a);
  if (key >= SDLK_0 && key <= SDLK_9) {
    return kVirtualKeyOfDigit0 + static_cast<uint32_t>(key - SDLK_0);
  }
  if (key >= SDLK_F1 && key <= SDLK_F12) return 0x70 + static_cast<uint32_t>(key - SDLK_F1);
  // SDL places keypad 0 after keypad 9, so keypad 0 has its own case in the switch below.
  if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return 0x61 + static_cast<uint32_t>(key - SDLK_KP_1);
  switch (key) {
    case SDLK_BACKSPACE:
      return 0x08;
    case SDLK_TAB:
      return VK_TAB;
    case SDLK_RETURN:
      return 0x0D;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
      return 0x10;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
      return 0x11;
    case SDLK_LALT:
    case SDLK_RALT:
      return 0x12;
    case SDLK_PAUSE:
      return 0x13;
    case SDLK_CAPSLOCK:
      return 0x14;
    case SDLK_ESCAPE:
      return 0x1B;
    case SDLK_SPACE:
      return 0x20;
    case SDLK_PAGEUP:
      return 0x21;
    case SDLK_PAGEDOWN:
      return 0x22;
    case SDLK_END:
      return 0x23;
    case SDLK_HOME:
      return 0x24;
    case SDLK_LEFT:
      return 0x25;
    case SDLK_UP:
      return 0x26;
    case SDLK_RIGHT:
      return 0x27;
    case SDLK_DOWN:
      return 0x28;
    case SDLK_INSERT:
      return 0x2D;
    case SDLK_DELETE:
      return 0x2E;
    case SDLK_KP_0:
      return 0x60;
    case SDLK_KP_MULTIPLY:
      return 0x6A;
    case SDLK_KP_PLUS:
      return 0x6B;
    case SDLK_KP_MINUS:
      return 0x6D;
    case SDLK_KP_PERIOD:
      return 0x6E;
    case SDLK_KP_DIVIDE:
      return 0x6F;
    default:
      // A key with no mapping still produces a key message, with wParam 0.
      return 0;
  }
}

// Keys go to the focus window when it lies in the window that has the keyboard.
RecordedWindow* KeyTarget(RecordedWindow* top, RecordedWindows& windows) {
  // Walks up from the focus window through its parents. If the walk reaches top, the focus lies
  // inside top (or is top) and gets the key. Otherwise, for example when focus is null or lies in
  // another top-level window, top gets it.
  for (RecordedWindow* w = windows.focus; w; w = w->parent) {
    if (w == top) return windows.focus;
  }
  return top;
}

void QueueKey(const SDL_KeyboardEvent& e, RecordedWindows& windows) {
  RecordedWindow* top = RecordOf(e.windowID, windows);
  if (!top) return Queue(windows, nullptr, WM_NULL, 0, 0);
  // With Alt held, the message becomes the SYS form of key down or key up.
  bool alt = (e.keysym.mod & KMOD_ALT) != 0;
  bool down = e.type == SDL_KEYDOWN;
  uint32_t message = down ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
  // The low word of lParam is the repeat count, always 1 here.
  intptr_t lParam = 1;
  // Key up sets bit 30 and bit 31. Bit 31 goes through int32_t, so on a 64-bit intptr_t the value
  // is negative, as a 32-bit lParam widened with its sign.
  if (!down)
    lParam |= kPreviouslyDown | static_cast<intptr_t>(static_cast<int32_t>(1u << 31));
  else if (e.repeat)
    lParam |= kPreviouslyDown;
  Queue(windows, KeyTarget(top, windows), message, VirtualKeyOf(e.keysym.sym), lParam);
}

void QueueButton(const SDL_MouseButtonEvent& e, RecordedWindows& windows) {
  RecordedWindow* w = RecordOf(e.windowID, windows);
  intptr_t where = PackWords(e.x, e.y);
  uint32_t message = WM_NULL;
  if (e.type == SDL_MOUSEBUTTONDOWN) {
    if (e.button == SDL_BUTTON_LEFT) {
      // An even click count counts as a double click: clicks 2 and 4 give WM_LBUTTONDBLCLK, while
      // 1 and 3 give WM_LBUTTONDOWN.
      message = e.clicks >= 2 && e.clicks % 2 == 0 ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN;
    } else if (e.button == SDL_BUTTON_RIGHT) {
      message = WM_RBUTTONDOWN;
    } else if (e.button == SDL_BUTTON_MIDDLE) {
      message = WM_MBUTTONDOWN;
    }
  } else {
    if (e.button == SDL_BUTTON_LEFT)
      message = WM_LBUTTONUP;
    else if (e.button == SDL_BUTTON_RIGHT)
      message = WM_RBUTTONUP;
    else if (e.button == SDL_BUTTON_MIDDLE)
      message = WM_MBUTTONUP;
  }
  // Other buttons, or a window with no record, still queue one WM_NULL, so the event gives at
  // least one message.
  if (!w || message == WM_NULL) return Queue(windows, nullptr, WM_NULL, 0, 0);
  Queue(windows, w, message, 0, where);
}
}  // namespace

void QueueSdlEventMessages(const SDL_Event& event, RecordedWindows& windows) {
  switch (event.type) {
    case SDL_WINDOWEVENT:
      return QueueWindowEvent(event.window, windows);
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      return QueueKey(event.key, windows);
    case SDL_MOUSEMOTION: {
      RecordedWindow* w = RecordOf(event.motion.windowID, windows);
      if (!w) return Queue(windows, nullptr, WM_NULL, 0, 0);
      return Queue(windows, w, WM_MOUSEMOVE, 0, PackWords(event.motion.x, event.motion.y));
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      return QueueButton(event.button, windows);
    case SDL_MOUSEWHEEL: {
      RecordedWindow* w = RecordOf(event.wheel.windowID, windows);
      if (!w) return Queue(windows, nullptr, WM_NULL, 0, 0);
      // The signed delta goes through uint32_t and keeps its low 16 bits in the high word of
      // wParam; for example y = -1 gives -120, which is 0xFF88 in the high word.
      auto delta = static_cast<uint32_t>(event.wheel.y * kWheelDelta);
      return Queue(windows, w, WM_MOUSEWHEEL, static_cast<uintptr_t>(delta & 0xFFFFu) << 16, 0);
    }
    case SDL_QUIT:
      // WM_QUIT carries no window.
      return Queue(windows, nullptr, WM_QUIT, 0, 0);
    default:
      return Queue(windows, nullptr, WM_NULL, 0, 0);
  }
}
