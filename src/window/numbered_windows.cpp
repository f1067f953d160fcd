// Opening, raising and closing numbered top-level windows, and the library's
// start and end steps.
#include <cstdio>

#include "runtime/heap.h"
#include "window/messages.h"
#include "window/window.h"
#include "window/window_library.h"

namespace {
constexpr int32_t kClassBackground = COLOR_BTNFACE + 1;
constexpr int32_t kProgramIcon = 1;
// Bits of a window's flags that carry the library's own options, not window
// style: 0 to 3 (0x0000000F) and 28 (0x10000000, which as a style would be
// WS_VISIBLE; OpenHostWindow shows a window itself once it is made). The saver
// sets none of them.
constexpr uint32_t kLibraryOptionBits = 0x1000000Fu;
constexpr int32_t kAcceleratorCount = 2;

struct ClassName {
  char text[32];
};

ClassName ClassNameOf(ObjectNumber number) {
  ClassName name;
  std::snprintf(name.text, sizeof name.text, "WindowClass_%d", static_cast<int>(number));
  return name;
}

// The library's options live in bits 0 to 3 and 28; what remains is the window
// style, and a window that asks for no style gets a caption.
uint32_t StyleOf(uint32_t flags) {
  uint32_t style = flags & ~kLibraryOptionBits;
  return style ? style : WS_CAPTION | WS_SYSMENU;
}

void MakeAccelerators(WindowRecord* record) {
  auto* entries =
      static_cast<AcceleratorEntry*>(AllocateZeroed(sizeof(AcceleratorEntry) * kAcceleratorCount));
  if (!entries) return;
  entries[0] = AcceleratorEntry{FVIRTKEY | FNOINVERT, VK_TAB, kNextTabStopCommand};
  entries[1] = AcceleratorEntry{FVIRTKEY | FNOINVERT | FSHIFT, VK_TAB, kPreviousTabStopCommand};
  record->acceleratorEntries = entries;
  record->entryCount = kAcceleratorCount;
  record->acceleratorTable = HostWindows().CreateAccelerators(entries, kAcceleratorCount);
}
}  // namespace

void InitWindowLibrary() {
  CreateWindowTable();
}

void EndWindowLibrary() {
  for (ObjectNumber number = 0; number < WindowTableCapacity(); ++number) {
    CloseHostWindow(number);
  }
  DestroyWindowTable();
  DropAllWindowEvents();
}

WindowHandle OpenHostWindow(ObjectNumber number, int32_t x, int32_t y, int32_t width,
                            int32_t height, const char* title, uint32_t flags) {
  HostWindowSystem& host = HostWindows();
  CloseHostWindow(number);
  WindowRecord* record = TakeWindowRecord(number);
  if (!record) return nullptr;

  ClassName name = ClassNameOf(number);
  WindowClassSpec windowClass{
      name.text, CS_DBLCLKS, LibraryWindowProcedure, kClassBackground, false, kProgramIcon, true};
  host.RegisterWindowClass(windowClass);

  uint32_t style = StyleOf(flags);
  WindowRect outer{0, 0, width, height};
  host.AdjustWindowRectangle(&outer, style, 0);
  WindowHandle window =
      host.CreateWindowOf(0, name.text, title ? title : "", style, x, y, outer.right - outer.left,
                          outer.bottom - outer.top, nullptr);
  if (!window) {
    host.UnregisterWindowClass(name.text);
    *record = {};
    return nullptr;
  }
  record->window = window;
  host.SetProperty(window, kNumberProperty, number + 1);
  host.ShowWindowOf(window, SW_SHOWNORMAL);
  record->minimizedOrMaximized = 0;
  MakeAccelerators(record);
  return window;
}

int32_t SetWindowTopmost(ObjectNumber number, int32_t on) {
  WindowRecord* record = FindWindowRecord(number);
  if (!record) return 0;
  return HostWindows().SetWindowPosition(record->window, on ? InsertTopmost : InsertNotTopmost, 0,
                                         0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void CloseHostWindow(ObjectNumber number) {
  HostWindowSystem& host = HostWindows();
  WindowRecord* record = FindWindowRecord(number);
  if (!record) return;
  WindowHandle owner = host.GetOwnerOf(record->window);
  if (owner) host.SetActiveWindowOf(owner);
  host.RemoveProperty(record->window, kNumberProperty);
  host.DestroyWindowOf(record->window);
  host.UnregisterWindowClass(ClassNameOf(number).text);
  FreeBlock(record->acceleratorEntries);
  if (record->acceleratorTable) host.DestroyAccelerators(record->acceleratorTable);
  DropWindowEvents(number);
  *record = {};
}
