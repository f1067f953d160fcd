// A window system for the window library's unit tests: records the calls that
// change something, keeps windows with their procedures and properties, hands
// out scripted messages and dispatches them through the window's procedure.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "window/host.h"

struct FakeWindow {
  std::string className;
  std::string title;
  uint32_t style;
  uint32_t extendedStyle;
  WindowRect rect;
  WindowHandle parent;
  WindowProcedure procedure;
  std::map<std::string, intptr_t> properties;
  bool alive;
  bool foreign;  // belongs to another process
};

struct FakeClass {
  WindowClassSpec windowClass;
  std::string name;
};

struct FakeHostWindows : HostWindowSystem {
  std::vector<std::string> calls;
  std::deque<FakeWindow> windows;
  std::map<std::string, FakeClass> classes;
  std::deque<WindowMessage> messages;  // what PeekNextMessage takes, in order
  std::deque<std::vector<AcceleratorEntry>> acceleratorTables;
  WindowHandle active = nullptr;
  WindowHandle focus = nullptr;
  bool creationFails = false;
  bool shiftHeld = false;
  uint32_t uiState = 0;  // what WM_QUERYUISTATE answers

  FakeWindow* Find(WindowHandle window);
  std::string NameOf(WindowHandle window);
  // A window of another kind (no library property), made without a call record.
  WindowHandle MakeWindow(const std::string& className, WindowHandle parent, uint32_t style);
  void Post(WindowHandle window, uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0);
  // Delivers a message to the window's procedure now, as a sent message would be.
  intptr_t Deliver(WindowHandle window, uint32_t message, uintptr_t wParam = 0,
                   intptr_t lParam = 0);
  std::vector<std::string> TakeCalls();
  std::vector<std::string> CallsStartingWith(const std::string& prefix) const;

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
  WindowHandle GetActiveWindowOf() override { return active; }
  WindowHandle SetActiveWindowOf(WindowHandle window) override;
  WindowHandle GetFocusWindow() override { return focus; }
  WindowHandle SetFocusWindow(WindowHandle window) override;
  bool PeekNextMessage(WindowMessage* message) override;
  bool TranslateAcceleratorFor(WindowHandle window, AcceleratorTable table,
                               const WindowMessage& message) override;
  void TranslateAndDispatch(const WindowMessage& message) override;
  AcceleratorTable CreateAccelerators(const AcceleratorEntry* entries, int32_t count) override;
  void DestroyAccelerators(AcceleratorTable table) override;
  int32_t PrimaryDisplayWidth() override { return 1024; }
  int32_t PrimaryDisplayHeight() override { return 768; }
  void ShowMousePointer(bool show) override;
  int32_t ListChildWindows(WindowHandle parent, WindowHandle* children, int32_t capacity) override;
  uint32_t GetStyleOf(WindowHandle window) override;
};

// The message text used in the call records: "WM_CLOSE", or the number in hex.
std::string MessageName(uint32_t message);
