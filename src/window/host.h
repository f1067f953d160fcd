// The window-system seam: the subset of a platform's window system that the
// window, screen and keyboard logic call. Win32 passes each call through; the
// SDL and memory bindings provide the same meaning. Installed once at start-up.
#pragma once

#include <cstdint>

#include "runtime/types.h"

using WindowProcedure = intptr_t (*)(WindowHandle window, uint32_t message, uintptr_t wParam,
                                     intptr_t lParam);
using AcceleratorTable = void*;

struct WindowMessage {
  WindowHandle window;
  uint32_t message;
  uintptr_t wParam;
  intptr_t lParam;
};

struct WindowRect {
  int32_t left, top, right, bottom;
};

struct WindowClassSpec {
  const char* name;
  uint32_t style;
  WindowProcedure procedure;
  int32_t background;        // a system colour index + 1, or -1 for the black stock brush
  bool extended;             // registered with RegisterClassExA rather than RegisterClassA
  int32_t icon = 0;          // the program's icon resource of that number, 0 for none
  bool arrowCursor = false;  // the system's arrow cursor, else none
};

struct AcceleratorEntry {  // same layout as ACCEL
  uint8_t virtualFlags;
  uint16_t key;
  uint16_t command;
};

struct HostWindowSystem {
  virtual ~HostWindowSystem() = default;
  // Classes and windows.
  virtual bool RegisterWindowClass(const WindowClassSpec& windowClass) = 0;
  virtual bool UnregisterWindowClass(const char* name) = 0;
  virtual WindowHandle CreateWindowOf(uint32_t extendedStyle, const char* className,
                                      const char* title, uint32_t style, int32_t x, int32_t y,
                                      int32_t width, int32_t height, WindowHandle parent) = 0;
  virtual bool DestroyWindowOf(WindowHandle window) = 0;
  virtual bool ShowWindowOf(WindowHandle window, int32_t command) = 0;
  virtual int32_t SetWindowPosition(WindowHandle window, intptr_t insertAfter, int32_t x, int32_t y,
                                    int32_t width, int32_t height, uint32_t flags) = 0;
  virtual bool AdjustWindowRectangle(WindowRect* rect, uint32_t style, uint32_t extendedStyle) = 0;
  virtual bool GetClientRectangle(WindowHandle window, WindowRect* rect) = 0;
  virtual bool InvalidateWindow(WindowHandle window) = 0;
  virtual WindowHandle GetOwnerOf(WindowHandle window) = 0;
  virtual WindowHandle GetParentOf(WindowHandle window) = 0;
  virtual bool BelongsToThisProcess(WindowHandle window) = 0;
  // Properties.
  virtual intptr_t GetProperty(WindowHandle window, const char* name) = 0;
  virtual bool SetProperty(WindowHandle window, const char* name, intptr_t value) = 0;
  virtual intptr_t RemoveProperty(WindowHandle window, const char* name) = 0;
  // Procedures. The previous procedure that ReplaceProcedure returns may be a
  // system procedure of another calling convention: call it only through CallProcedure.
  virtual WindowProcedure ReplaceProcedure(WindowHandle window, WindowProcedure procedure) = 0;
  virtual intptr_t CallProcedure(WindowProcedure procedure, WindowHandle window, uint32_t message,
                                 uintptr_t wParam, intptr_t lParam) = 0;
  virtual intptr_t DefaultProcedure(WindowHandle window, uint32_t message, uintptr_t wParam,
                                    intptr_t lParam) = 0;
  virtual intptr_t SendMessageTo(WindowHandle window, uint32_t message, uintptr_t wParam,
                                 intptr_t lParam) = 0;
  virtual void ValidatePaint(WindowHandle window) = 0;  // BeginPaint then EndPaint
  // Focus and activation.
  virtual WindowHandle GetActiveWindowOf() = 0;
  virtual WindowHandle SetActiveWindowOf(WindowHandle window) = 0;
  virtual WindowHandle GetFocusWindow() = 0;
  virtual WindowHandle SetFocusWindow(WindowHandle window) = 0;
  // Message pump.
  virtual bool PeekNextMessage(WindowMessage* message) = 0;  // PM_REMOVE | PM_NOYIELD
  virtual bool TranslateAcceleratorFor(WindowHandle window, AcceleratorTable table,
                                       const WindowMessage& message) = 0;
  virtual void TranslateAndDispatch(const WindowMessage& message) = 0;
  virtual AcceleratorTable CreateAccelerators(const AcceleratorEntry* entries, int32_t count) = 0;
  virtual void DestroyAccelerators(AcceleratorTable table) = 0;
  // Display.
  virtual int32_t PrimaryDisplayWidth() = 0;   // SM_CXSCREEN
  virtual int32_t PrimaryDisplayHeight() = 0;  // SM_CYSCREEN
  virtual void ShowMousePointer(bool show) = 0;
  // Children and styles, for moving the keyboard focus between child windows.
  // The number of direct children, in Z order; at most capacity are stored.
  virtual int32_t ListChildWindows(WindowHandle parent, WindowHandle* children,
                                   int32_t capacity) = 0;
  virtual uint32_t GetStyleOf(WindowHandle window) = 0;  // GWL_STYLE
};

void InstallHostWindowSystem(HostWindowSystem* system);
HostWindowSystem& HostWindows();
