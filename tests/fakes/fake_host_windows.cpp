/*
 * Implements the fake window system. A handle is the address of a FakeWindow kept in a deque,
 * classes are stored by name, and the calls that change something are appended as text lines.
 * Messages queued with Post come out of PeekNextMessage in order. TranslateAndDispatch,
 * SendMessageTo and accelerator hits reach a window's procedure through Deliver. Destroyed windows
 * stay in the deque marked dead, so handles stay unique, names stay stable, and Find rejects those
 * handles.
 */
#include "fakes/fake_host_windows.h"

#include <cstdio>

#include "window/messages.h"

namespace {
// Unpadded upper-case hex: 16 gives "0x10".
std::string Hex(uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
  return text;
}

std::string Number(int64_t value) {
  return std::to_string(value);
}
}  // namespace

// Names the messages the tests look for. Any other message appears as hex, so 0x401 shows as
// "0x401".
std::string MessageName(uint32_t message) {
  switch (message) {
    case WM_NULL:
      return "WM_NULL";
    case WM_MOVE:
      return "WM_MOVE";
    case WM_SIZE:
      return "WM_SIZE";
    case WM_ACTIVATE:
      return "WM_ACTIVATE";
    case WM_PAINT:
      return "WM_PAINT";
    case WM_CLOSE:
      return "WM_CLOSE";
    case WM_ERASEBKGND:
      return "WM_ERASEBKGND";
    case WM_SYSCOLORCHANGE:
      return "WM_SYSCOLORCHANGE";
    case WM_NCDESTROY:
      return "WM_NCDESTROY";
    case WM_KEYDOWN:
      return "WM_KEYDOWN";
    case WM_COMMAND:
      return "WM_COMMAND";
    case WM_UPDATEUISTATE:
      return "WM_UPDATEUISTATE";
    case WM_QUERYUISTATE:
      return "WM_QUERYUISTATE";
    default:
      return Hex(message);
  }
}

// Matches by address and skips windows marked dead, so a destroyed window's handle yields null.
FakeWindow* FakeHostWindows::Find(WindowHandle window) {
  for (FakeWindow& w : windows) {
    if (&w == window && w.alive) return &w;
  }
  return nullptr;
}

// Names by 1-based position in the deque, dead windows included, so the first window made is "w1"
// for the whole test. A handle not in the deque gives "unknown".
std::string FakeHostWindows::NameOf(WindowHandle window) {
  if (!window) return "null";
  for (size_t i = 0; i < windows.size(); ++i) {
    // Appended rather than added: g++ 12 warns wrongly about "w" + a temporary.
    if (&windows[i] == window) return std::string("w").append(Number(static_cast<int64_t>(i) + 1));
  }
  return "unknown";
}

WindowHandle FakeHostWindows::MakeWindow(const std::string& className, WindowHandle parent,
                                         uint32_t style) {
  // The window has no procedure and an empty rect, is alive and belongs to this process.
  windows.push_back(FakeWindow{className, "", style, 0, {}, parent, nullptr, {}, true, false});
  return &windows.back();
}

void FakeHostWindows::Post(WindowHandle window, uint32_t message, uintptr_t wParam,
                           intptr_t lParam) {
  messages.push_back(WindowMessage{window, message, wParam, lParam});
}

intptr_t FakeHostWindows::Deliver(WindowHandle window, uint32_t message, uintptr_t wParam,
                                  intptr_t lParam) {
  FakeWindow* w = Find(window);
  // Returns 0 without calling anything when the window is dead or has no procedure.
  return w && w->procedure ? w->procedure(window, message, wParam, lParam) : 0;
}

// Swapping leaves calls empty, so each step of a test sees only its new calls.
std::vector<std::string> FakeHostWindows::TakeCalls() {
  std::vector<std::string> taken;
  taken.swap(calls);
  return taken;
}

// rfind at position 0 only matches at the start of a line.
std::vector<std::string> FakeHostWindows::CallsStartingWith(const std::string& prefix) const {
  std::vector<std::string> found;
  for (const std::string& call : calls) {
    if (call.rfind(prefix, 0) == 0) found.push_back(call);
  }
  return found;
}

bool FakeHostWindows::RegisterWindowClass(const WindowClassSpec& windowClass) {
  // Recorded even when the name is already registered.
  calls.push_back(
      "RegisterWindowClass " + std::string(windowClass.name) +
      " style=" + Number(windowClass.style) + " background=" + Number(windowClass.background) +
      " icon=" + Number(windowClass.icon) + " arrow=" + Number(windowClass.arrowCursor) +
      " extended=" + Number(windowClass.extended));
  // A second registration of a name fails and keeps the first class.
  if (classes.count(windowClass.name)) return false;
  FakeClass& c = classes[windowClass.name];
  c.name = windowClass.name;
  c.windowClass = windowClass;
  // Points the stored spec at the map's own copy of the name. Map nodes do not move, so the
  // pointer stays valid while the class is registered.
  c.windowClass.name = c.name.c_str();
  return true;
}

bool FakeHostWindows::UnregisterWindowClass(const char* name) {
  calls.push_back("UnregisterWindowClass " + std::string(name));
  // Returns false for a name that is not registered.
  return classes.erase(name) > 0;
}

WindowHandle FakeHostWindows::CreateWindowOf(uint32_t extendedStyle, const char* className,
                                             const char* title, uint32_t style, int32_t x,
                                             int32_t y, int32_t width, int32_t height,
                                             WindowHandle parent) {
  calls.push_back("CreateWindowOf ex=" + Hex(extendedStyle) + " " + className + " \"" + title +
                  "\" style=" + Hex(style) + " " + Number(x) + "," + Number(y) + " " +
                  Number(width) + "x" + Number(height) + " parent=" + NameOf(parent));
  auto c = classes.find(className);
  // Fails when creationFails is set or the class is not registered, after the call is recorded.
  if (creationFails || c == classes.end()) return nullptr;
  // The rect spans position plus size: 10,20 with 640×480 gives {10,20,650,500}. The window takes
  // its class's procedure.
  windows.push_back(FakeWindow{className,
                               title,
                               style,
                               extendedStyle,
                               WindowRect{x, y, x + width, y + height},
                               parent,
                               c->second.windowClass.procedure,
                               {},
                               true,
                               false});
  return &windows.back();
}

bool FakeHostWindows::DestroyWindowOf(WindowHandle window) {
  calls.push_back("DestroyWindowOf " + NameOf(window));
  FakeWindow* w = Find(window);
  if (!w) return false;
  // Only marks the window dead and clears focus and active if they pointed at it. No message
  // reaches its procedure.
  w->alive = false;
  if (focus == window) focus = nullptr;
  if (active == window) active = nullptr;
  return true;
}

bool FakeHostWindows::ShowWindowOf(WindowHandle window, int32_t command) {
  calls.push_back("ShowWindowOf " + NameOf(window) + " " + Number(command));
  // Only recorded, and it always reports false.
  return false;
}

int32_t FakeHostWindows::SetWindowPosition(WindowHandle window, intptr_t insertAfter, int32_t x,
                                           int32_t y, int32_t width, int32_t height,
                                           uint32_t flags) {
  calls.push_back("SetWindowPosition " + NameOf(window) + " after=" + Number(insertAfter) + " " +
                  Number(x) + "," + Number(y) + " " + Number(width) + "x" + Number(height) +
                  " flags=" + Number(flags));
  // Returns 1 for a live window and 0 otherwise, and moves nothing.
  return Find(window) ? 1 : 0;
}

bool FakeHostWindows::AdjustWindowRectangle(WindowRect* rect, uint32_t style,
                                            uint32_t extendedStyle) {
  calls.push_back("AdjustWindowRectangle " + Number(rect->left) + "," + Number(rect->top) + "," +
                  Number(rect->right) + "," + Number(rect->bottom) + " style=" + Hex(style) +
                  " ex=" + Hex(extendedStyle));
  // The rectangle is left unchanged.
  return true;
}

bool FakeHostWindows::GetClientRectangle(WindowHandle window, WindowRect* rect) {
  FakeWindow* w = Find(window);
  if (!w) return false;
  *rect = WindowRect{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
  return true;
}

bool FakeHostWindows::InvalidateWindow(WindowHandle window) {
  calls.push_back("InvalidateWindow " + NameOf(window));
  return Find(window) != nullptr;
}

WindowHandle FakeHostWindows::GetOwnerOf(WindowHandle window) {
  FakeWindow* w = Find(window);
  // A child window has no owner. A non-child reports its parent as owner.
  return w && !(w->style & WS_CHILD) ? w->parent : nullptr;
}

WindowHandle FakeHostWindows::GetParentOf(WindowHandle window) {
  FakeWindow* w = Find(window);
  return w ? w->parent : nullptr;
}

bool FakeHostWindows::BelongsToThisProcess(WindowHandle window) {
  FakeWindow* w = Find(window);
  // Dead and unknown windows count as not belonging.
  return w && !w->foreign;
}

intptr_t FakeHostWindows::GetProperty(WindowHandle window, const char* name) {
  FakeWindow* w = Find(window);
  // Reading is not recorded. Missing windows and missing names both give 0.
  if (!w) return 0;
  auto p = w->properties.find(name);
  return p == w->properties.end() ? 0 : p->second;
}

bool FakeHostWindows::SetProperty(WindowHandle window, const char* name, intptr_t value) {
  calls.push_back("SetProperty " + NameOf(window) + " " + name + "=" + Number(value));
  FakeWindow* w = Find(window);
  if (!w) return false;
  w->properties[name] = value;
  return true;
}

intptr_t FakeHostWindows::RemoveProperty(WindowHandle window, const char* name) {
  calls.push_back("RemoveProperty " + NameOf(window) + " " + name);
  FakeWindow* w = Find(window);
  if (!w) return 0;
  auto p = w->properties.find(name);
  // Returns the removed value, or 0 when the window or name is missing.
  if (p == w->properties.end()) return 0;
  intptr_t value = p->second;
  w->properties.erase(p);
  return value;
}

WindowProcedure FakeHostWindows::ReplaceProcedure(WindowHandle window, WindowProcedure procedure) {
  calls.push_back("ReplaceProcedure " + NameOf(window));
  FakeWindow* w = Find(window);
  if (!w) return nullptr;
  // Hands back the previous procedure so the caller can forward to it. A dead window gives null
  // and keeps its procedure.
  WindowProcedure previous = w->procedure;
  w->procedure = procedure;
  return previous;
}

intptr_t FakeHostWindows::CallProcedure(WindowProcedure procedure, WindowHandle window,
                                        uint32_t message, uintptr_t wParam, intptr_t lParam) {
  return procedure ? procedure(window, message, wParam, lParam) : 0;
}

intptr_t FakeHostWindows::DefaultProcedure(WindowHandle window, uint32_t message, uintptr_t wParam,
                                           intptr_t) {
  calls.push_back("DefaultProcedure " + NameOf(window) + " " + MessageName(message) + " " +
                  Number(static_cast<int64_t>(wParam)));
  // Only WM_QUERYUISTATE gets a non-zero answer, namely uiState.
  if (message == WM_QUERYUISTATE) return uiState;
  return 0;
}

intptr_t FakeHostWindows::SendMessageTo(WindowHandle window, uint32_t message, uintptr_t wParam,
                                        intptr_t lParam) {
  // wParam is recorded in hex.
  calls.push_back("SendMessageTo " + NameOf(window) + " " + MessageName(message) + " " +
                  Hex(wParam));
  return Deliver(window, message, wParam, lParam);
}

void FakeHostWindows::ValidatePaint(WindowHandle window) {
  calls.push_back("ValidatePaint " + NameOf(window));
}

WindowHandle FakeHostWindows::SetActiveWindowOf(WindowHandle window) {
  calls.push_back("SetActiveWindowOf " + NameOf(window));
  WindowHandle previous = active;
  active = window;
  return previous;
}

WindowHandle FakeHostWindows::SetFocusWindow(WindowHandle window) {
  calls.push_back("SetFocusWindow " + NameOf(window));
  WindowHandle previous = focus;
  focus = window;
  return previous;
}

bool FakeHostWindows::PeekNextMessage(WindowMessage* message) {
  // Messages come out first in, first out, and this is not recorded. It returns false once the
  // queue is empty.
  if (messages.empty()) return false;
  *message = messages.front();
  messages.pop_front();
  return true;
}

bool FakeHostWindows::TranslateAcceleratorFor(WindowHandle window, AcceleratorTable table,
                                              const WindowMessage& message) {
  calls.push_back("TranslateAcceleratorFor " + NameOf(window) + " " + MessageName(message.message));
  // Only WM_KEYDOWN can match.
  if (message.message != WM_KEYDOWN) return false;
  // The table handle is the vector made by CreateAccelerators.
  for (const AcceleratorEntry& entry : *static_cast<std::vector<AcceleratorEntry>*>(table)) {
    bool wantsShift = (entry.virtualFlags & FSHIFT) != 0;
    // An entry matches when its key equals wParam and its FSHIFT bit agrees with shiftHeld.
    if (entry.key == message.wParam && wantsShift == shiftHeld) {
      // The first match delivers WM_COMMAND with 1 in the high word and the command in the low
      // word, so command 0x20 gives wParam 0x10020.
      Deliver(window, WM_COMMAND, (uintptr_t{1} << 16) | entry.command, 0);
      return true;
    }
  }
  return false;
}

void FakeHostWindows::TranslateAndDispatch(const WindowMessage& message) {
  calls.push_back("TranslateAndDispatch " + NameOf(message.window) + " " +
                  MessageName(message.message));
  Deliver(message.window, message.message, message.wParam, message.lParam);
}

AcceleratorTable FakeHostWindows::CreateAccelerators(const AcceleratorEntry* entries,
                                                     int32_t count) {
  std::string text = "CreateAccelerators";
  for (int32_t i = 0; i < count; ++i) {
    text += " {" + Number(entries[i].virtualFlags) + "," + Number(entries[i].key) + "," +
            Number(entries[i].command) + "}";
  }
  calls.push_back(text);
  // The entries are copied, so the caller's array can go. The deque keeps the returned address
  // valid as more tables are added.
  acceleratorTables.emplace_back(entries, entries + count);
  return &acceleratorTables.back();
}

void FakeHostWindows::DestroyAccelerators(AcceleratorTable table) {
  // Only records the table as a1, a2, ... by position and keeps its entries. An unknown table
  // records nothing.
  for (size_t i = 0; i < acceleratorTables.size(); ++i) {
    if (&acceleratorTables[i] == table) {
      calls.push_back(
          std::string("DestroyAccelerators a").append(Number(static_cast<int64_t>(i) + 1)));
    }
  }
}

void FakeHostWindows::ShowMousePointer(bool show) {
  calls.push_back("ShowMousePointer " + Number(show));
}

int32_t FakeHostWindows::ListChildWindows(WindowHandle parent, WindowHandle* children,
                                          int32_t capacity) {
  int32_t count = 0;
  for (FakeWindow& w : windows) {
    // Only live windows with WS_CHILD and exactly this parent are listed.
    if (!w.alive || w.parent != parent || !(w.style & WS_CHILD)) continue;
    // Counts every match but writes only the first capacity. With 3 children and capacity 2 it
    // fills 2 slots and returns 3, so a call with capacity 0 gives the size needed.
    if (count < capacity) children[count] = &w;
    ++count;
  }
  return count;
}

uint32_t FakeHostWindows::GetStyleOf(WindowHandle window) {
  FakeWindow* w = Find(window);
  // Dead and unknown windows report style 0.
  return w ? w->style : 0;
}
