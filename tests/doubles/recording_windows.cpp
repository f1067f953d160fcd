/*
 * Forwards each HostWindowSystem call to inner after turning it into one text line through
 * Refuses, which appends the line to calls and lets the CallLog failure queue replace the answer.
 * Window and table names in the lines come from made and acceleratorsMade, which in this file only
 * CreateWindowOf and CreateAccelerators extend, and only with non-null results from inner. The
 * making pointer lets NameOf name a window whose messages arrive before CreateWindowOf returns.
 * Standing refusals in the public sets are checked after the line is written and after the queued
 * failures. Deliver is the one path to inner that leaves no line.
 */
#include "doubles/recording_windows.h"

#include <cstdio>

namespace {
// Gives the decimal text for every number in the lines. int64_t holds any int32_t, uint32_t,
// intptr_t or bool unchanged, so a bool shows as 0 or 1.
std::string Number(int64_t value) {
  return std::to_string(value);
}

// Style 1 gives "0x00000001", and the ten characters plus the terminator fit the 16-byte buffer.
std::string Hex8(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

// Turns a queued integer answer into a handle, so a queued 0 answers null.
WindowHandle AsHandle(intptr_t result) {
  return reinterpret_cast<WindowHandle>(result);
}
}  // namespace

RecordingWindows::RecordingWindows(HostWindowSystem* inner) : inner(inner) {}

// The line is pushed before the failure check, so refused calls appear in calls just like
// forwarded ones.
bool RecordingWindows::Refuses(const std::string& call, const std::string& line, intptr_t* result) {
  calls.push_back(line);
  return TakeFailure(call, result);
}

std::string RecordingWindows::NameOf(WindowHandle window) const {
  if (!window) return "null";
  // Newest first: a destroyed window's handle may come back for a new one.
  for (size_t i = made.size(); i-- > 0;) {
    // Numbers count all windows made through this wrapper, not per class: a "host" window followed
    // by a "STATIC" one gives host1 and STATIC2.
    if (made[i].window == window) return made[i].className + Number(static_cast<int64_t>(i) + 1);
  }
  // Messages a window hears while it is made come before its handle is known.
  if (making) return making + Number(static_cast<int64_t>(made.size()) + 1);
  return "unknown";
}

// A table is named by its place in acceleratorsMade plus one, so the second table made is "a2".
std::string RecordingWindows::TableName(AcceleratorTable table) const {
  for (size_t i = acceleratorsMade.size(); i-- > 0;) {
    // Appended rather than added: g++ 12 warns wrongly about "a" + a temporary.
    if (acceleratorsMade[i] == table) return std::string("a").append(Number(int64_t(i) + 1));
  }
  return table ? "unknown" : "null";
}

// Entries are appended, not replaced. CallProcedure keeps the last matching entry, so naming a
// procedure again overrides its earlier name.
void RecordingWindows::NameProcedure(WindowProcedure procedure, const std::string& name) {
  procedureNames.emplace_back(procedure, name);
}

intptr_t RecordingWindows::Deliver(WindowHandle window, uint32_t message, uintptr_t wParam,
                                   intptr_t lParam) {
  // Goes straight to inner, so the message neither writes a line nor takes a queued failure.
  return inner->SendMessageTo(window, message, wParam, lParam);
}

bool RecordingWindows::RegisterWindowClass(const WindowClassSpec& windowClass) {
  intptr_t result = 0;
  // A queued failure is checked before the standing refusals, so it wins even when
  // refuseRegistration is set; either way the line is written once.
  if (Refuses("RegisterWindowClass",
              std::string("RegisterWindowClass(") + windowClass.name + "," +
                  Number(windowClass.style) + "," + Number(windowClass.background) + "," +
                  (windowClass.extended ? "ex" : "plain") + ",icon" + Number(windowClass.icon) +
                  ")",
              &result)) {
    // Any nonzero queued result reads as true, so Fail can also fake a success that never reached
    // inner.
    return result != 0;
  }
  // count turns the name into a std::string, so classes match by text, not by pointer.
  if (refuseRegistration || refusedClasses.count(windowClass.name)) return false;
  return inner->RegisterWindowClass(windowClass);
}

bool RecordingWindows::UnregisterWindowClass(const char* name) {
  intptr_t result = 0;
  if (Refuses("UnregisterWindowClass", std::string("UnregisterWindowClass(") + name + ")",
              &result)) {
    return result != 0;
  }
  return inner->UnregisterWindowClass(name);
}

WindowHandle RecordingWindows::CreateWindowOf(uint32_t extendedStyle, const char* className,
                                              const char* title, uint32_t style, int32_t x,
                                              int32_t y, int32_t width, int32_t height,
                                              WindowHandle parent) {
  intptr_t result = 0;
  // The line, with a null title as "" and the parent named through NameOf, is built before making
  // is set.
  if (Refuses("CreateWindowOf",
              "CreateWindowOf(" + Number(extendedStyle) + "," + className + ",\"" +
                  (title ? title : "") + "\"," + Hex8(style) + "," + Number(x) + "," + Number(y) +
                  "," + Number(width) + "," + Number(height) + "," + NameOf(parent) + ")",
              &result)) {
    // A nonzero queued answer comes back as a handle that is never added to made, so later lines
    // name it "unknown".
    return AsHandle(result);
  }
  if (refusedWindowClasses.count(className)) return nullptr;
  // Set only around the inner call. Messages that inner sends while making the window are named by
  // NameOf with this class and the number the window gets once pushed below.
  making = className;
  WindowHandle window =
      inner->CreateWindowOf(extendedStyle, className, title, style, x, y, width, height, parent);
  // Cleared before the push, so afterwards NameOf finds the window through made instead.
  making = nullptr;
  // Only windows that exist get an entry, so a failed creation uses up no number and the next
  // window takes it.
  if (window) made.push_back(MadeWindow{window, className});
  return window;
}

bool RecordingWindows::DestroyWindowOf(WindowHandle window) {
  intptr_t result = 0;
  if (Refuses("DestroyWindowOf", "DestroyWindowOf(" + NameOf(window) + ")", &result)) {
    return result != 0;
  }
  // The entry in made is kept, so later lines still name the window by its old number.
  return inner->DestroyWindowOf(window);
}

bool RecordingWindows::ShowWindowOf(WindowHandle window, int32_t command) {
  intptr_t result = 0;
  if (Refuses("ShowWindowOf", "ShowWindowOf(" + NameOf(window) + "," + Number(command) + ")",
              &result)) {
    return result != 0;
  }
  return inner->ShowWindowOf(window, command);
}

int32_t RecordingWindows::SetWindowPosition(WindowHandle window, intptr_t insertAfter, int32_t x,
                                            int32_t y, int32_t width, int32_t height,
                                            uint32_t flags) {
  intptr_t result = 0;
  if (Refuses("SetWindowPosition",
              "SetWindowPosition(" + NameOf(window) + "," + Number(insertAfter) + "," + Number(x) +
                  "," + Number(y) + "," + Number(width) + "," + Number(height) + "," +
                  Number(flags) + ")",
              &result)) {
    return static_cast<int32_t>(result);
  }
  return inner->SetWindowPosition(window, insertAfter, x, y, width, height, flags);
}

bool RecordingWindows::AdjustWindowRectangle(WindowRect* rect, uint32_t style,
                                             uint32_t extendedStyle) {
  intptr_t result = 0;
  // rect is read before inner adjusts it, so the line shows the rectangle as given; it must not be
  // null.
  if (Refuses("AdjustWindowRectangle",
              "AdjustWindowRectangle(" + Number(rect->left) + "," + Number(rect->top) + "," +
                  Number(rect->right) + "," + Number(rect->bottom) + "," + Hex8(style) + "," +
                  Number(extendedStyle) + ")",
              &result)) {
    return result != 0;
  }
  return inner->AdjustWindowRectangle(rect, style, extendedStyle);
}

bool RecordingWindows::GetClientRectangle(WindowHandle window, WindowRect* rect) {
  intptr_t result = 0;
  if (Refuses("GetClientRectangle", "GetClientRectangle(" + NameOf(window) + ")", &result)) {
    return result != 0;
  }
  return inner->GetClientRectangle(window, rect);
}

bool RecordingWindows::InvalidateWindow(WindowHandle window) {
  intptr_t result = 0;
  if (Refuses("InvalidateWindow", "InvalidateWindow(" + NameOf(window) + ")", &result)) {
    return result != 0;
  }
  return inner->InvalidateWindow(window);
}

WindowHandle RecordingWindows::GetOwnerOf(WindowHandle window) {
  intptr_t result = 0;
  if (Refuses("GetOwnerOf", "GetOwnerOf(" + NameOf(window) + ")", &result)) {
    return AsHandle(result);
  }
  return inner->GetOwnerOf(window);
}

WindowHandle RecordingWindows::GetParentOf(WindowHandle window) {
  intptr_t result = 0;
  if (Refuses("GetParentOf", "GetParentOf(" + NameOf(window) + ")", &result)) {
    return AsHandle(result);
  }
  return inner->GetParentOf(window);
}

bool RecordingWindows::BelongsToThisProcess(WindowHandle window) {
  intptr_t result = 0;
  if (Refuses("BelongsToThisProcess", "BelongsToThisProcess(" + NameOf(window) + ")", &result)) {
    return result != 0;
  }
  // foreignWindows answer false only when no queued failure took the call first.
  if (foreignWindows.count(window)) return false;
  return inner->BelongsToThisProcess(window);
}

intptr_t RecordingWindows::GetProperty(WindowHandle window, const char* name) {
  intptr_t result = 0;
  if (Refuses("GetProperty", "GetProperty(" + NameOf(window) + "," + name + ")", &result)) {
    return result;
  }
  return inner->GetProperty(window, name);
}

bool RecordingWindows::SetProperty(WindowHandle window, const char* name, intptr_t value) {
  intptr_t result = 0;
  if (Refuses("SetProperty",
              "SetProperty(" + NameOf(window) + "," + name + "," + Number(value) + ")", &result)) {
    return result != 0;
  }
  return inner->SetProperty(window, name, value);
}

intptr_t RecordingWindows::RemoveProperty(WindowHandle window, const char* name) {
  intptr_t result = 0;
  if (Refuses("RemoveProperty", "RemoveProperty(" + NameOf(window) + "," + name + ")", &result)) {
    return result;
  }
  return inner->RemoveProperty(window, name);
}

WindowProcedure RecordingWindows::ReplaceProcedure(WindowHandle window, WindowProcedure procedure) {
  intptr_t result = 0;
  if (Refuses("ReplaceProcedure", "ReplaceProcedure(" + NameOf(window) + ")", &result)) {
    return reinterpret_cast<WindowProcedure>(result);
  }
  return inner->ReplaceProcedure(window, procedure);
}

intptr_t RecordingWindows::CallProcedure(WindowProcedure procedure, WindowHandle window,
                                         uint32_t message, uintptr_t wParam, intptr_t lParam) {
  std::string procedureName = "other";
  // The scan runs in full without a break, so the last pair for a procedure decides its name.
  for (const auto& named : procedureNames) {
    if (named.first == procedure) procedureName = named.second;
  }
  intptr_t result = 0;
  if (Refuses("CallProcedure",
              "CallProcedure(" + procedureName + "," + NameOf(window) + "," + Number(message) + ")",
              &result)) {
    return result;
  }
  return inner->CallProcedure(procedure, window, message, wParam, lParam);
}

intptr_t RecordingWindows::DefaultProcedure(WindowHandle window, uint32_t message, uintptr_t wParam,
                                            intptr_t lParam) {
  intptr_t result = 0;
  if (Refuses("DefaultProcedure",
              "DefaultProcedure(" + NameOf(window) + "," + Number(message) + ")", &result)) {
    return result;
  }
  return inner->DefaultProcedure(window, message, wParam, lParam);
}

intptr_t RecordingWindows::SendMessageTo(WindowHandle window, uint32_t message, uintptr_t wParam,
                                         intptr_t lParam) {
  intptr_t result = 0;
  // Only wParam is logged; lParam reaches inner but leaves no trace in the line.
  if (Refuses("SendMessageTo",
              "SendMessageTo(" + NameOf(window) + "," + Number(message) + "," +
                  Number(static_cast<int64_t>(wParam)) + ")",
              &result)) {
    return result;
  }
  return inner->SendMessageTo(window, message, wParam, lParam);
}

void RecordingWindows::ValidatePaint(WindowHandle window) {
  intptr_t result = 0;
  if (Refuses("ValidatePaint", "ValidatePaint(" + NameOf(window) + ")", &result)) return;
  inner->ValidatePaint(window);
}

WindowHandle RecordingWindows::GetActiveWindowOf() {
  intptr_t result = 0;
  if (Refuses("GetActiveWindowOf", "GetActiveWindowOf()", &result)) return AsHandle(result);
  return inner->GetActiveWindowOf();
}

WindowHandle RecordingWindows::SetActiveWindowOf(WindowHandle window) {
  intptr_t result = 0;
  if (Refuses("SetActiveWindowOf", "SetActiveWindowOf(" + NameOf(window) + ")", &result)) {
    return AsHandle(result);
  }
  return inner->SetActiveWindowOf(window);
}

WindowHandle RecordingWindows::GetFocusWindow() {
  intptr_t result = 0;
  if (Refuses("GetFocusWindow", "GetFocusWindow()", &result)) return AsHandle(result);
  return inner->GetFocusWindow();
}

WindowHandle RecordingWindows::SetFocusWindow(WindowHandle window) {
  intptr_t result = 0;
  if (Refuses("SetFocusWindow", "SetFocusWindow(" + NameOf(window) + ")", &result)) {
    return AsHandle(result);
  }
  return inner->SetFocusWindow(window);
}

bool RecordingWindows::PeekNextMessage(WindowMessage* message) {
  intptr_t result = 0;
  // On a refusal the message is left untouched, so with a nonzero queued answer the caller sees
  // whatever the WindowMessage held before.
  if (Refuses("PeekNextMessage", "PeekNextMessage()", &result)) return result != 0;
  return inner->PeekNextMessage(message);
}

bool RecordingWindows::TranslateAcceleratorFor(WindowHandle window, AcceleratorTable table,
                                               const WindowMessage& message) {
  intptr_t result = 0;
  if (Refuses("TranslateAcceleratorFor",
              "TranslateAcceleratorFor(" + NameOf(window) + "," + Number(message.message) + ")",
              &result)) {
    return result != 0;
  }
  return inner->TranslateAcceleratorFor(window, table, message);
}

void RecordingWindows::TranslateAndDispatch(const WindowMessage& message) {
  intptr_t result = 0;
  if (Refuses(
          "TranslateAndDispatch",
          "TranslateAndDispatch(" + NameOf(message.window) + "," + Number(message.message) + ")",
          &result)) {
    return;
  }
  inner->TranslateAndDispatch(message);
}

AcceleratorTable RecordingWindows::CreateAccelerators(const AcceleratorEntry* entries,
                                                      int32_t count) {
  std::string line = "CreateAccelerators(";
  // Each entry becomes {flags,key,command}, e.g. two entries give
  // "CreateAccelerators({1,65,100},{0,27,2})". A count of 0 or less gives "CreateAccelerators()".
  for (int32_t i = 0; i < count; ++i) {
    // Appended piece by piece: g++ 12 warns wrongly about "{" + a temporary.
    line.append(i > 0 ? ",{" : "{").append(Number(entries[i].virtualFlags)).append(",");
    line.append(Number(entries[i].key)).append(",").append(Number(entries[i].command)).append("}");
  }
  intptr_t result = 0;
  // A refused call returns before the push, so its answer, even a nonzero one, gets no "a" number
  // and later shows as "unknown".
  if (Refuses("CreateAccelerators", line + ")", &result)) return AsHandle(result);
  AcceleratorTable table = inner->CreateAccelerators(entries, count);
  if (table) acceleratorsMade.push_back(table);
  return table;
}

void RecordingWindows::DestroyAccelerators(AcceleratorTable table) {
  intptr_t result = 0;
  if (Refuses("DestroyAccelerators", "DestroyAccelerators(" + TableName(table) + ")", &result)) {
    return;
  }
  // The table stays in acceleratorsMade and keeps its name for any later line.
  inner->DestroyAccelerators(table);
}

int32_t RecordingWindows::PrimaryDisplayWidth() {
  intptr_t result = 0;
  if (Refuses("PrimaryDisplayWidth", "PrimaryDisplayWidth()", &result)) {
    return static_cast<int32_t>(result);
  }
  return inner->PrimaryDisplayWidth();
}

int32_t RecordingWindows::PrimaryDisplayHeight() {
  intptr_t result = 0;
  if (Refuses("PrimaryDisplayHeight", "PrimaryDisplayHeight()", &result)) {
    return static_cast<int32_t>(result);
  }
  return inner->PrimaryDisplayHeight();
}

void RecordingWindows::ShowMousePointer(bool show) {
  intptr_t result = 0;
  if (Refuses("ShowMousePointer", "ShowMousePointer(" + Number(show) + ")", &result)) return;
  inner->ShowMousePointer(show);
}

int32_t RecordingWindows::ListChildWindows(WindowHandle parent, WindowHandle* children,
                                           int32_t capacity) {
  intptr_t result = 0;
  // A queued answer stands for the child count, and children is left unfilled.
  if (Refuses("ListChildWindows", "ListChildWindows(" + NameOf(parent) + ")", &result)) {
    return static_cast<int32_t>(result);
  }
  return inner->ListChildWindows(parent, children, capacity);
}

uint32_t RecordingWindows::GetStyleOf(WindowHandle window) {
  intptr_t result = 0;
  if (Refuses("GetStyleOf", "GetStyleOf(" + NameOf(window) + ")", &result)) {
    // A queued answer is narrowed to uint32_t, keeping its low 32 bits.
    return static_cast<uint32_t>(result);
  }
  return inner->GetStyleOf(window);
}
