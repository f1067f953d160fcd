// A window system for the screen's unit tests: records the calls the screen
// makes, keeps windows with their procedures and properties, and lets a test
// deliver a message as the system would (through the window's procedure now).
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "window/host.h"

struct ScreenTestWindow {
  std::string className;
  WindowHandle parent;
  WindowRect client;
  WindowProcedure procedure;
  std::map<std::string, intptr_t> properties;
  bool alive;
};

struct ScreenTestWindows : HostWindowSystem {
  std::vector<std::string> calls;
  std::deque<ScreenTestWindow> windows;
  std::map<std::string, WindowProcedure> registeredClasses;  // name, procedure
  std::set<std::string> failingClasses;                      // CreateWindowOf fails for these
  bool registrationFails = false;

  // A top-level window, as the window module would have opened it.
  WindowHandle MakeHost(int32_t width, int32_t height);
  // Delivers a message to the window's current procedure.
  intptr_t Deliver(WindowHandle window, uint32_t message, uintptr_t wParam = 0,
                   intptr_t lParam = 0);
  ScreenTestWindow* Find(WindowHandle window);
  std::vector<std::string> CallsStartingWith(const std::string& prefix) const;
  std::vector<std::string> TakeCalls();

  bool RegisterWindowClass(const WindowClassSpec& windowClass) override;
  bool UnregisterWindowClass(const char* name) override;
  WindowHandle CreateWindowOf(uint32_t extendedStyle, const char* className, const char* title,
                              uint32_t style, int32_t x, int32_t y, int32_t width, int32_t height,
                              WindowHandle parent) override;
  bool DestroyWindowOf(WindowHandle window) override;
  bool ShowWindowOf(WindowHandle, int32_t) override { return true; }
  int32_t SetWindowPosition(WindowHandle window, intptr_t insertAfter, int32_t x, int32_t y,
                            int32_t width, int32_t height, uint32_t flags) override;
  bool AdjustWindowRectangle(WindowRect*, uint32_t, uint32_t) override { return true; }
  bool GetClientRectangle(WindowHandle window, WindowRect* rect) override;
  bool InvalidateWindow(WindowHandle window) override;
  WindowHandle GetOwnerOf(WindowHandle) override { return nullptr; }
  WindowHandle GetParentOf(WindowHandle window) override;
  bool BelongsToThisProcess(WindowHandle window) override { return Find(window) != nullptr; }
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
  WindowHandle GetActiveWindowOf() override { return nullptr; }
  WindowHandle SetActiveWindowOf(WindowHandle) override { return nullptr; }
  WindowHandle GetFocusWindow() override { return nullptr; }
  WindowHandle SetFocusWindow(WindowHandle) override { return nullptr; }
  bool PeekNextMessage(WindowMessage*) override { return false; }
  bool TranslateAcceleratorFor(WindowHandle, AcceleratorTable, const WindowMessage&) override {
    return false;
  }
  void TranslateAndDispatch(const WindowMessage&) override {}
  AcceleratorTable CreateAccelerators(const AcceleratorEntry*, int32_t) override { return nullptr; }
  void DestroyAccelerators(AcceleratorTable) override {}
  int32_t PrimaryDisplayWidth() override { return 1024; }
  int32_t PrimaryDisplayHeight() override { return 768; }
  void ShowMousePointer(bool) override {}

  // The name a handle is shown with in the calls: "host1", "STATIC2", ...
  std::string NameOf(WindowHandle window);
};

// The procedure every window starts with; it answers kOriginalAnswer.
constexpr intptr_t kOriginalAnswer = 7777;
intptr_t ScreenTestOriginalProcedure(WindowHandle window, uint32_t message, uintptr_t wParam,
                                     intptr_t lParam);
