// Binds the window system to USER32 and GDI32, one call each. Procedures pass
// through the stdcall adapters; a previous procedure that is not the
// program's is handed out as is and called back with CallWindowProcA.
#include <windows.h>

#include "window/win32/procedures.h"
#include "window/win32/win32_host.h"

namespace {
// USER32 is handed AcceleratorEntry arrays and WindowRect pointers by reinterpreting them as ACCEL
// and RECT (in CreateAccelerators and R), so the sizes and the offsets checked here must match; a
// change to either struct stops the build instead of passing misread memory.
static_assert(sizeof(AcceleratorEntry) == sizeof(ACCEL));
static_assert(offsetof(AcceleratorEntry, key) == offsetof(ACCEL, key));
static_assert(offsetof(AcceleratorEntry, command) == offsetof(ACCEL, cmd));
static_assert(sizeof(WindowRect) == sizeof(RECT));

HWND W(WindowHandle window) {
  return static_cast<HWND>(window);
}
// The handle of the executable itself, used both to load class icons and as the instance that
// classes are registered and unregistered under; the two calls must name the same module for
// UnregisterClassA to find the class.
HINSTANCE Module() {
  return GetModuleHandleA(nullptr);
}
RECT* R(WindowRect* rect) {
  return reinterpret_cast<RECT*>(rect);
}

struct Win32Windows : HostWindowSystem {
  // Kept so that TranslateAcceleratorFor and TranslateAndDispatch can rebuild a whole MSG, time
  // and cursor position included; they assume the message they get is the one last peeked.
  MSG lastMessage{};  // what PeekMessageA took, with its time and position

  bool RegisterWindowClass(const WindowClassSpec& c) override {
    // An icon of 0 means none. A negative background picks the stock black brush; any other value
    // is passed as the brush handle unchanged.
    HICON icon = c.icon ? LoadIconA(Module(), MAKEINTRESOURCEA(c.icon)) : nullptr;
    HCURSOR cursor = c.arrowCursor ? LoadCursorA(nullptr, IDC_ARROW) : nullptr;
    HBRUSH brush = c.background < 0 ? static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))
                                    : reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(c.background));
    // Both structures are zero-filled first, so the small icon, menu name and extra bytes stay
    // zero. The extended form differs only in needing cbSize. The procedure is registered as its
    // stdcall adapter, not as the program's own function.
    if (c.extended) {
      WNDCLASSEXA w{};
      w.cbSize = sizeof w;
      w.style = c.style;
      w.lpfnWndProc = AdapterFor(c.procedure);
      w.hInstance = Module();
      w.hIcon = icon;
      w.hCursor = cursor;
      w.hbrBackground = brush;
      w.lpszClassName = c.name;
      return RegisterClassExA(&w) != 0;
    }
    WNDCLASSA w{};
    w.style = c.style;
    w.lpfnWndProc = AdapterFor(c.procedure);
    w.hInstance = Module();
    w.hIcon = icon;
    w.hCursor = cursor;
    w.hbrBackground = brush;
    w.lpszClassName = c.name;
    return RegisterClassA(&w) != 0;
  }
  bool UnregisterWindowClass(const char* name) override {
    return UnregisterClassA(name, Module()) != 0;
  }
  WindowHandle CreateWindowOf(uint32_t extendedStyle, const char* className, const char* title,
                              uint32_t style, int32_t x, int32_t y, int32_t width, int32_t height,
                              WindowHandle parent) override {
    // No menu and no creation parameter are passed; a null parent makes a top-level window.
    return CreateWindowExA(extendedStyle, className, title, style, x, y, width, height, W(parent),
                           nullptr, Module(), nullptr);
  }
  bool DestroyWindowOf(WindowHandle window) override { return DestroyWindow(W(window)) != 0; }
  bool ShowWindowOf(WindowHandle window, int32_t command) override {
    return ShowWindow(W(window), command) != 0;
  }
  int32_t SetWindowPosition(WindowHandle window, intptr_t insertAfter, int32_t x, int32_t y,
                            int32_t width, int32_t height, uint32_t flags) override {
    // insertAfter carries either a window or one of the special insert-after values as an integer.
    return SetWindowPos(W(window), reinterpret_cast<HWND>(insertAfter), x, y, width, height, flags);
  }
  bool AdjustWindowRectangle(WindowRect* rect, uint32_t style, uint32_t extendedStyle) override {
    // FALSE: the rectangle is grown for borders and caption only, never for a menu bar.
    return AdjustWindowRectEx(R(rect), style, FALSE, extendedStyle) != 0;
  }
  bool GetClientRectangle(WindowHandle window, WindowRect* rect) override {
    return GetClientRect(W(window), R(rect)) != 0;
  }
  bool InvalidateWindow(WindowHandle window) override {
    // The whole client area is invalidated with erasing, so the next paint sends WM_ERASEBKGND,
    // which the library procedure turns into EventRepaint.
    return InvalidateRect(W(window), nullptr, TRUE) != 0;
  }
  WindowHandle GetOwnerOf(WindowHandle window) override { return GetWindow(W(window), GW_OWNER); }
  WindowHandle GetParentOf(WindowHandle window) override { return GetParent(W(window)); }
  bool BelongsToThisProcess(WindowHandle window) override {
    DWORD process = 0;
    // When the handle is not a window, process stays 0, which never equals the current process id,
    // so the answer is false.
    GetWindowThreadProcessId(W(window), &process);
    return process == GetCurrentProcessId();
  }
  intptr_t GetProperty(WindowHandle window, const char* name) override {
    return reinterpret_cast<intptr_t>(GetPropA(W(window), name));
  }
  bool SetProperty(WindowHandle window, const char* name, intptr_t value) override {
    return SetPropA(W(window), name, reinterpret_cast<HANDLE>(value)) != 0;
  }
  intptr_t RemoveProperty(WindowHandle window, const char* name) override {
    return reinterpret_cast<intptr_t>(RemovePropA(W(window), name));
  }
  WindowProcedure ReplaceProcedure(WindowHandle window, WindowProcedure procedure) override {
    // The new procedure goes in as its adapter. A previous adapter is mapped back to the program's
    // procedure so it can be called directly; any other previous WNDPROC is returned as is, and
    // CallProcedure sends it through CallWindowProcA.
    auto previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
        W(window), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(AdapterFor(procedure))));
    if (WindowProcedure own = ProcedureBehind(previous)) return own;
    return reinterpret_cast<WindowProcedure>(previous);
  }
  intptr_t CallProcedure(WindowProcedure procedure, WindowHandle window, uint32_t message,
                         uintptr_t wParam, intptr_t lParam) override {
    // Only procedures bound to an adapter are called directly; a foreign one may be a value that
    // only CallWindowProcA knows how to call.
    if (IsProgramProcedure(procedure)) return procedure(window, message, wParam, lParam);
    return CallWindowProcA(reinterpret_cast<WNDPROC>(procedure), W(window), message, wParam,
                           lParam);
  }
  intptr_t DefaultProcedure(WindowHandle window, uint32_t message, uintptr_t wParam,
                            intptr_t lParam) override {
    return DefWindowProcA(W(window), message, wParam, lParam);
  }
  intptr_t SendMessageTo(WindowHandle window, uint32_t message, uintptr_t wParam,
                         intptr_t lParam) override {
    return SendMessageA(W(window), message, wParam, lParam);
  }
  void ValidatePaint(WindowHandle window) override {
    // BeginPaint and EndPaint with nothing drawn between them validate the update region, so
    // WM_PAINT stops arriving for it.
    PAINTSTRUCT paint;
    BeginPaint(W(window), &paint);
    EndPaint(W(window), &paint);
  }
  WindowHandle GetActiveWindowOf() override { return GetActiveWindow(); }
  WindowHandle SetActiveWindowOf(WindowHandle window) override {
    return SetActiveWindow(W(window));
  }
  WindowHandle GetFocusWindow() override { return GetFocus(); }
  WindowHandle SetFocusWindow(WindowHandle window) override { return SetFocus(W(window)); }
  bool PeekNextMessage(WindowMessage* message) override {
    // Returns false at once when the queue is empty; it never waits.
    if (!PeekMessageA(&lastMessage, nullptr, 0, 0, PM_REMOVE | PM_NOYIELD)) return false;
    *message = WindowMessage{lastMessage.hwnd, lastMessage.message, lastMessage.wParam,
                             lastMessage.lParam};
    return true;
  }
  bool TranslateAcceleratorFor(WindowHandle window, AcceleratorTable table,
                               const WindowMessage& message) override {
    MSG m = MessageOf(message);
    return TranslateAcceleratorA(W(window), static_cast<HACCEL>(table), &m) != 0;
  }
  void TranslateAndDispatch(const WindowMessage& message) override {
    MSG m = MessageOf(message);
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  AcceleratorTable CreateAccelerators(const AcceleratorEntry* entries, int32_t count) override {
    // The entries are read, not changed: the ACCEL pointer is non-const in the SDK only.
    return CreateAcceleratorTableA(reinterpret_cast<ACCEL*>(const_cast<AcceleratorEntry*>(entries)),
                                   count);
  }
  void DestroyAccelerators(AcceleratorTable table) override {
    DestroyAcceleratorTable(static_cast<HACCEL>(table));
  }
  int32_t PrimaryDisplayWidth() override { return GetSystemMetrics(SM_CXSCREEN); }
  int32_t PrimaryDisplayHeight() override { return GetSystemMetrics(SM_CYSCREEN); }
  // ShowCursor moves a display counter rather than setting a state: each hide must be matched by a
  // show for the pointer to come back.
  void ShowMousePointer(bool show) override { ShowCursor(show ? TRUE : FALSE); }
  int32_t ListChildWindows(WindowHandle parent, WindowHandle* children, int32_t capacity) override {
    int32_t count = 0;
    // Only direct children are walked, topmost first. count keeps rising past capacity, so the
    // result is the total and only the first capacity handles are written; with 300 children and
    // capacity 256 it returns 300, and callers must clamp.
    for (HWND child = GetWindow(W(parent), GW_CHILD); child;
         child = GetWindow(child, GW_HWNDNEXT)) {
      if (count < capacity) children[count] = child;
      ++count;
    }
    return count;
  }
  uint32_t GetStyleOf(WindowHandle window) override {
    return static_cast<uint32_t>(GetWindowLongA(W(window), GWL_STYLE));
  }

  // The message as PeekMessageA took it, with the fields the pump may have changed.
  MSG MessageOf(const WindowMessage& message) const {
    // Starting from the peeked message keeps its time and cursor position; only the four fields
    // the pump carries are replaced.
    MSG m = lastMessage;
    m.hwnd = W(message.window);
    m.message = message.message;
    m.wParam = message.wParam;
    m.lParam = message.lParam;
    return m;
  }
};
}  // namespace

namespace {
Win32Windows windows;
}

// Returns the same object every time.
HostWindowSystem* Win32HostWindows() {
  return &windows;
}
