/*
 * Stands in for the host window system in screen tests. Each call the screen makes is appended to
 * calls as text, with windows named by NameOf, and the windows live in a deque whose element
 * addresses serve as handles. Registering a class stores its procedure, and CreateWindowOf gives a
 * new window that procedure or else the original one. Deliver and SendMessageTo then run a
 * window's current procedure, which ReplaceProcedure may have swapped, so a test can check both
 * the log and what the screen's procedures answer.
 */
#include "fakes/fake_host_windows_for_screen.h"

#include <cstdio>

// Every window whose class has no registered procedure starts with this one. CallProcedure logs it
// as "original", so tests can see the screen chaining to the procedure it replaced.
intptr_t ScreenTestOriginalProcedure(WindowHandle, uint32_t, uintptr_t, intptr_t) {
  return kOriginalAnswer;
}

// Not logged, so a test's own setup leaves calls empty. The host is named "host" plus its place,
// e.g. "host1" when it is the first window. A deque's push_back leaves earlier elements in place,
// so handles given out before stay valid.
WindowHandle ScreenTestWindows::MakeHost(int32_t width, int32_t height) {
  windows.push_back(ScreenTestWindow{
      "host", nullptr, WindowRect{0, 0, width, height}, ScreenTestOriginalProcedure, {}, true});
  return &windows.back();
}

// Matches by address, so only handles this fake gave out are found. Destroyed windows are still
// found, since they are only marked not alive.
ScreenTestWindow* ScreenTestWindows::Find(WindowHandle window) {
  for (ScreenTestWindow& w : windows) {
    if (&w == window) return &w;
  }
  return nullptr;
}

// The number is the window's one-based place in windows: a STATIC window made after the host is
// "STATIC2". Destroyed windows stay in the deque, so names never shift during a test.
std::string ScreenTestWindows::NameOf(WindowHandle window) {
  if (!window) return "null";
  for (size_t i = 0; i < windows.size(); ++i) {
    if (&windows[i] == window) return windows[i].className + std::to_string(i + 1);
  }
  return "unknown";
}

intptr_t ScreenTestWindows::Deliver(WindowHandle window, uint32_t message, uintptr_t wParam,
                                    intptr_t lParam) {
  // Runs the procedure stored now, so after ReplaceProcedure the screen's procedure answers
  // instead of the original.
  return Find(window)->procedure(window, message, wParam, lParam);
}

std::vector<std::string> ScreenTestWindows::CallsStartingWith(const std::string& prefix) const {
  std::vector<std::string> found;
  for (const std::string& call : calls) {
    // rfind from position 0 can only match at the start, so this keeps the calls that begin with
    // prefix, in order; an empty prefix keeps them all.
    if (call.rfind(prefix, 0) == 0) found.push_back(call);
  }
  return found;
}

std::vector<std::string> ScreenTestWindows::TakeCalls() {
  std::vector<std::string> taken;
  // Swapping empties calls, so each TakeCalls returns only what was logged since the previous one.
  taken.swap(calls);
  return taken;
}

bool ScreenTestWindows::RegisterWindowClass(const WindowClassSpec& windowClass) {
  // Logged before the checks, so refused and duplicate registrations show in calls too.
  calls.push_back(std::string("RegisterWindowClass(") + windowClass.name + "," +
                  std::to_string(windowClass.style) + "," + std::to_string(windowClass.background) +
                  "," + (windowClass.extended ? "ex" : "plain") + ",icon" +
                  std::to_string(windowClass.icon) + ")");
  // A second registration of a name fails and keeps the first procedure, as does every
  // registration while registrationFails is set.
  if (registrationFails || registeredClasses.count(windowClass.name)) return false;
  registeredClasses[windowClass.name] = windowClass.procedure;
  return true;
}

bool ScreenTestWindows::UnregisterWindowClass(const char* name) {
  calls.push_back(std::string("UnregisterWindowClass(") + name + ")");
  // True only if the name was registered.
  return registeredClasses.erase(name) > 0;
}

WindowHandle ScreenTestWindows::CreateWindowOf(uint32_t extendedStyle, const char* className,
                                               const char* title, uint32_t style, int32_t x,
                                               int32_t y, int32_t width, int32_t height,
                                               WindowHandle parent) {
  char styleText[16];
  // "0x", eight hex digits and the terminator take 11 of the 16 bytes, e.g. style 5 prints as
  // "0x00000005".
  std::snprintf(styleText, sizeof styleText, "0x%08X", style);
  calls.push_back(std::string("CreateWindowOf(") + std::to_string(extendedStyle) + "," + className +
                  ",\"" + title + "\"," + styleText + "," + std::to_string(x) + "," +
                  std::to_string(y) + "," + std::to_string(width) + "," + std::to_string(height) +
                  "," + NameOf(parent) + ")");
  // A listed class fails after its call is logged and adds no window, so window numbering skips
  // nothing.
  if (failingClasses.count(className)) return nullptr;
  auto registered = registeredClasses.find(className);
  WindowProcedure procedure =
      registered == registeredClasses.end() ? ScreenTestOriginalProcedure : registered->second;
  // Position is not kept: the client rectangle starts at 0,0 with the asked width and height.
  windows.push_back(
      ScreenTestWindow{className, parent, WindowRect{0, 0, width, height}, procedure, {}, true});
  return &windows.back();
}

bool ScreenTestWindows::DestroyWindowOf(WindowHandle window) {
  calls.push_back("DestroyWindowOf(" + NameOf(window) + ")");
  ScreenTestWindow* w = Find(window);
  // Destroying twice, or an unknown handle, returns false; the element stays so its handle and
  // name remain usable in the log.
  if (!w || !w->alive) return false;
  w->alive = false;
  return true;
}

int32_t ScreenTestWindows::SetWindowPosition(WindowHandle window, intptr_t insertAfter, int32_t x,
                                             int32_t y, int32_t width, int32_t height,
                                             uint32_t flags) {
  calls.push_back("SetWindowPosition(" + NameOf(window) + "," + std::to_string(insertAfter) + "," +
                  std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(width) + "," +
                  std::to_string(height) + "," + std::to_string(flags) + ")");
  ScreenTestWindow* w = Find(window);
  // Only the size is kept, with the origin at 0,0, and it is set even on a destroyed window; the
  // result is 1 for a known window, else 0.
  if (w) w->client = WindowRect{0, 0, width, height};
  return w != nullptr;
}

bool ScreenTestWindows::GetClientRectangle(WindowHandle window, WindowRect* rect) {
  calls.push_back("GetClientRectangle(" + NameOf(window) + ")");
  ScreenTestWindow* w = Find(window);
  // Destroyed windows fail here, and rect is then left untouched.
  if (!w || !w->alive) return false;
  *rect = w->client;
  return true;
}

bool ScreenTestWindows::InvalidateWindow(WindowHandle window) {
  calls.push_back("InvalidateWindow(" + NameOf(window) + ")");
  ScreenTestWindow* w = Find(window);
  // True only for a known window not yet destroyed; nothing is repainted.
  return w && w->alive;
}

WindowHandle ScreenTestWindows::GetParentOf(WindowHandle window) {
  // Not logged, unlike most calls; an unknown window has no parent.
  ScreenTestWindow* w = Find(window);
  return w ? w->parent : nullptr;
}

intptr_t ScreenTestWindows::GetProperty(WindowHandle window, const char* name) {
  calls.push_back("GetProperty(" + NameOf(window) + "," + name + ")");
  ScreenTestWindow* w = Find(window);
  // An unknown window and a missing name both give 0.
  if (!w) return 0;
  auto found = w->properties.find(name);
  return found == w->properties.end() ? 0 : found->second;
}

bool ScreenTestWindows::SetProperty(WindowHandle window, const char* name, intptr_t value) {
  calls.push_back("SetProperty(" + NameOf(window) + "," + name + "," + std::to_string(value) + ")");
  ScreenTestWindow* w = Find(window);
  if (!w) return false;
  // Overwrites any earlier value of the same name.
  w->properties[name] = value;
  return true;
}

intptr_t ScreenTestWindows::RemoveProperty(WindowHandle window, const char* name) {
  calls.push_back("RemoveProperty(" + NameOf(window) + "," + name + ")");
  ScreenTestWindow* w = Find(window);
  if (!w) return 0;
  // operator[] inserts 0 for a missing name before the erase, so a missing name returns 0 and
  // leaves the map as it was.
  intptr_t value = w->properties[name];
  w->properties.erase(name);
  return value;
}

WindowProcedure ScreenTestWindows::ReplaceProcedure(WindowHandle window,
                                                    WindowProcedure procedure) {
  calls.push_back("ReplaceProcedure(" + NameOf(window) + ")");
  ScreenTestWindow* w = Find(window);
  if (!w) return nullptr;
  // The previous procedure is returned so the caller can later pass it to CallProcedure or put it
  // back; an unknown window gets nullptr and nothing changes.
  WindowProcedure previous = w->procedure;
  w->procedure = procedure;
  return previous;
}

intptr_t ScreenTestWindows::CallProcedure(WindowProcedure procedure, WindowHandle window,
                                          uint32_t message, uintptr_t wParam, intptr_t lParam) {
  // Any procedure other than ScreenTestOriginalProcedure is logged as "other".
  calls.push_back("CallProcedure(" +
                  std::string(procedure == ScreenTestOriginalProcedure ? "original" : "other") +
                  "," + NameOf(window) + "," + std::to_string(message) + ")");
  // A null procedure is logged but not run, and answers 0.
  return procedure ? procedure(window, message, wParam, lParam) : 0;
}

intptr_t ScreenTestWindows::DefaultProcedure(WindowHandle window, uint32_t message, uintptr_t,
                                             intptr_t) {
  // Only logs; answers 0 for every message.
  calls.push_back("DefaultProcedure(" + NameOf(window) + "," + std::to_string(message) + ")");
  return 0;
}

intptr_t ScreenTestWindows::SendMessageTo(WindowHandle window, uint32_t message, uintptr_t wParam,
                                          intptr_t lParam) {
  // Not logged, unlike CallProcedure, and runs the window's current procedure directly.
  return Deliver(window, message, wParam, lParam);
}

void ScreenTestWindows::ValidatePaint(WindowHandle window) {
  // Only logs; the window's state does not change.
  calls.push_back("ValidatePaint(" + NameOf(window) + ")");
}
