// A window system for tests that sits in front of another one (normally
// MemoryHostWindows()): it forwards every call, records each one as a line of
// text in order, and answers chosen calls with a refusal instead of forwarding.
//
// Windows are named in the lines by their class and their place among the
// windows made through this wrapper ("host1", "STATIC2"); accelerator tables as
// "a1", "a2"; no window as "null" and one made elsewhere as "unknown"; a window
// that hears messages while it is being made is named as it will be. Messages
// are decimal numbers. The lines:
//   RegisterWindowClass(name,style,background,ex|plain,iconN)
//   UnregisterWindowClass(name)
//   CreateWindowOf(extendedStyle,class,"title",0xSTYLE,x,y,width,height,parent)
//   DestroyWindowOf(w)  ShowWindowOf(w,command)
//   SetWindowPosition(w,insertAfter,x,y,width,height,flags)
//   AdjustWindowRectangle(left,top,right,bottom,0xSTYLE,extendedStyle)
//   GetClientRectangle(w)  InvalidateWindow(w)  ValidatePaint(w)
//   GetOwnerOf(w)  GetParentOf(w)  BelongsToThisProcess(w)  GetStyleOf(w)  ListChildWindows(w)
//   GetProperty(w,name)  SetProperty(w,name,value)  RemoveProperty(w,name)
//   ReplaceProcedure(w)  CallProcedure(procedure,w,message)  DefaultProcedure(w,message)
//   SendMessageTo(w,message,wParam)
//   GetActiveWindowOf()  SetActiveWindowOf(w)  GetFocusWindow()  SetFocusWindow(w)
//   PeekNextMessage()  TranslateAcceleratorFor(w,message)  TranslateAndDispatch(w,message)
//   CreateAccelerators({flags,key,command},...)  DestroyAccelerators(a1)
//   PrimaryDisplayWidth()  PrimaryDisplayHeight()  ShowMousePointer(0|1)
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "doubles/call_log.h"
#include "window/host.h"

struct MadeWindow {
  WindowHandle window;
  std::string className;
};

struct RecordingWindows : HostWindowSystem, CallLog<intptr_t> {
  explicit RecordingWindows(HostWindowSystem* inner);

  HostWindowSystem* inner;

  // Fail(call, result, after): the call named `call` ("CreateWindowOf", "SetProperty", ...) answers
  // `result` once, without reaching the inner system, after `after` more calls of that name have
  // been forwarded; several Fail()s of one name queue, each counting from the one before. The
  // result takes the call's type: a bool is result != 0, a handle, table or procedure is null for
  // 0, and a call that returns nothing is only not forwarded. The call is recorded all the same.

  // Standing refusals, recorded like any call.
  bool refuseRegistration = false;             // every RegisterWindowClass answers false
  std::set<std::string> refusedClasses;        // RegisterWindowClass of these names answers false
  std::set<std::string> refusedWindowClasses;  // CreateWindowOf of these classes answers null
  std::set<WindowHandle> foreignWindows;       // BelongsToThisProcess answers false for these

  // Every window made through this wrapper, in order, destroyed ones included.
  std::vector<MadeWindow> made;
  std::vector<AcceleratorTable> acceleratorsMade;
  std::string NameOf(WindowHandle window) const;
  // A procedure that CallProcedure lines show by this name; any other shows as "other".
  void NameProcedure(WindowProcedure procedure, const std::string& name);
  // Sends a message through the inner system as the system itself would, unrecorded.
  intptr_t Deliver(WindowHandle window, uint32_t message, uintptr_t wParam = 0,
                   intptr_t lParam = 0);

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

 private:
  std::vector<std::pair<WindowProcedure, std::string>> procedureNames;
  const char* making = nullptr;  // the class of the window CreateWindowOf is making

  // Records the line; true with the answer when a queued Fail() takes this call.
  bool Refuses(const std::string& call, const std::string& line, intptr_t* result);
  std::string TableName(AcceleratorTable table) const;
};
