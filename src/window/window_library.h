// What the parts of the window library share among themselves: the window
// table, the event queue and the library's window procedure.
#pragma once

#include <cstdint>

#include "runtime/types.h"
#include "window/host.h"

struct WindowRecord {
  WindowHandle window;  // null marks a free record
  AcceleratorEntry* acceleratorEntries;
  AcceleratorTable acceleratorTable;
  int32_t entryCount;
  int32_t minimizedOrMaximized;
};

struct WindowEvent {
  int32_t code;
  int32_t object;
  int32_t window;
  int32_t type;
};

// Property that holds a library window's number plus one.
constexpr const char* kNumberProperty = "vennark_number";
// The commands of the accelerators every library window gets: Tab and Shift+Tab
// move the focus between its tab-stop children.
constexpr uint16_t kNextTabStopCommand = 64001;
constexpr uint16_t kPreviousTabStopCommand = 64002;
// Property that remembers the focus window while a library window is inactive.
constexpr const char* kFocusProperty = "vennark_focus";

// The record of an open window, or null for a free or unknown number.
WindowRecord* FindWindowRecord(ObjectNumber number);
// The record for number, the table grown to number + 16 when needed; null when
// the number is negative, number + 16 passes INT32_MAX or memory ran out.
WindowRecord* TakeWindowRecord(ObjectNumber number);
int32_t WindowTableCapacity();
void CreateWindowTable();
void DestroyWindowTable();

// Appends an event unless it repeats the waiting tail event (codes below 65536).
void QueueWindowEvent(const WindowEvent& event);
// Removes the oldest waiting event into *event; false when none waits.
bool TakeWindowEvent(WindowEvent* event);
void DropWindowEvents(int32_t window);
void DropAllWindowEvents();

// The procedure of every library window.
intptr_t LibraryWindowProcedure(WindowHandle window, uint32_t message, uintptr_t wParam,
                                intptr_t lParam);
