// A window system kept as records in memory: classes, windows, properties,
// procedures, activation, focus, accelerators and a queue of pending messages,
// with the default handling Win32 gives. The headless binding is this as is; the
// SDL binding adds real top-level windows and turns SDL events into messages.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "window/host.h"

struct RecordedWindow {
  std::string className;
  std::string title;
  uint32_t style;  // WS_VISIBLE follows ShowWindowOf
  uint32_t extendedStyle;
  WindowRect rect;         // in the parent's client area, or on the display
  RecordedWindow* parent;  // parent of a child window, owner of a top-level one
  WindowProcedure procedure;
  std::vector<std::pair<std::string, intptr_t>> properties;
  uint32_t uiState;  // UISF_ bits
  bool topmost;
  bool shownOnce;
  bool needsPaint;
  void* platform;  // what a binding attaches, such as its SDL window
};

struct RecordedClass {
  std::string name;
  uint32_t style;
  WindowProcedure procedure;
  int32_t background;
  int32_t icon;
  bool arrowCursor;
};

struct RecordedAccelerators {
  std::vector<AcceleratorEntry> entries;
};

struct RecordedWindows : HostWindowSystem {
  std::vector<RecordedClass> classes;
  std::vector<RecordedWindow*> windows;  // live windows in creation order
  std::vector<RecordedAccelerators*> acceleratorTables;
  std::deque<WindowMessage> pending;
  RecordedWindow* active = nullptr;
  RecordedWindow* focus = nullptr;
  int32_t displayWidth = 1024;
  int32_t displayHeight = 768;
  int32_t pointerCount = 0;  // the pointer shows while this is 0 or more
  uint8_t keyModifiers = 0;  // FSHIFT, FCONTROL and FALT held now

  ~RecordedWindows() override;
  RecordedWindow* Find(WindowHandle window) const;
  const RecordedClass* FindClass(const char* name) const;
  std::vector<RecordedWindow*> ChildrenOf(const RecordedWindow* parent) const;
  // Paint requests of this window and its visible children.
  void RequestPaint(RecordedWindow* window);

  bool RegisterWindowClass(const WindowClassSpec& windowClass) override;
  bool UnregisterWindowClass(const char* name) override;
  WindowHandle CreateWindowOf(uint32_t extendedStyle, const char* className, const char* title,
                              uint32_t style, int32_t x, int32_t y, int32_t width, int32_t height,
                              WindowHandle parent) override;
  bool DestroyWindowOf(WindowHandle window) override;
  bool ShowWindowOf(WindowHandle window, int32_t command) override;
  int32_t SetWindowPosition(WindowHandle window, intptr_t insertAfter, int32_t x, int32_t y,
                            int32_t width, int32_t height, uint32_t flags) override;
  bool AdjustWindowRectangle(WindowRect* rect, uint32_t style, uint32_t extendedStyle) override;
  bool GetClientRectangle(WindowHandle window, WindowRect* rect) override;
  bool InvalidateWindow(WindowHandle window) override;
  WindowHandle GetOwnerOf(WindowHandle window) override;
  WindowHandle GetParentOf(WindowHandle window) override;
  bool BelongsToThisProcess(WindowHandle window) override;
  intptr_t GetProperty(WindowHandle window, const char* name) override;
  bool SetProperty(WindowHandle window, const char* name, intptr_t value) override;
  intptr_t RemoveProperty(WindowHandle window, const char* name) override;
  WindowProcedure ReplaceProcedure(WindowHandle window, WindowProcedure procedure) override;
  intptr_t CallProcedure(WindowProcedure procedure, WindowHandle window, uint32_t message,
                         uintptr_t wParam, intptr_t lParam) override;
  intptr_t DefaultProcedure(WindowHandle window, uint32_t message, uintptr_t wParam,
                            intptr_t lParam) override;
  intptr_t SendMessageTo(WindowHandle window, uint32_t message, uintptr_t wParam,
                         intptr_t lParam) override;
  void ValidatePaint(WindowHandle window) override;
  WindowHandle GetActiveWindowOf() override;
  WindowHandle SetActiveWindowOf(WindowHandle window) override;
  WindowHandle GetFocusWindow() override;
  WindowHandle SetFocusWindow(WindowHandle window) override;
  bool PeekNextMessage(WindowMessage* message) override;
  bool TranslateAcceleratorFor(WindowHandle window, AcceleratorTable table,
                               const WindowMessage& message) override;
  void TranslateAndDispatch(const WindowMessage& message) override;
  AcceleratorTable CreateAccelerators(const AcceleratorEntry* entries, int32_t count) override;
  void DestroyAccelerators(AcceleratorTable table) override;
  int32_t PrimaryDisplayWidth() override;
  int32_t PrimaryDisplayHeight() override;
  void ShowMousePointer(bool show) override;
  int32_t ListChildWindows(WindowHandle parent, WindowHandle* children, int32_t capacity) override;
  uint32_t GetStyleOf(WindowHandle window) override;
};

// Packs two 16-bit values as WM_SIZE and WM_MOVE carry them.
intptr_t PackWords(int32_t low, int32_t high);
