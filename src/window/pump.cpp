// The non-waiting pump: queued events first, then at most one system message.
#include "window/window.h"
#include "window/window_library.h"

namespace {
// The record of the active window when it is one of this process's library windows.
WindowRecord* ActiveLibraryWindow() {
  HostWindowSystem& host = HostWindows();
  WindowHandle active = host.GetActiveWindowOf();
  if (!active) return nullptr;
  intptr_t property = host.GetProperty(active, kNumberProperty);
  if (!property || !host.BelongsToThisProcess(active)) return nullptr;
  WindowRecord* record = FindWindowRecord(static_cast<ObjectNumber>(property - 1));
  return record && record->window == active ? record : nullptr;
}
}  // namespace

int32_t PollWindowEvent() {
  WindowEvent event;
  if (TakeWindowEvent(&event)) return event.code;

  HostWindowSystem& host = HostWindows();
  WindowMessage message;
  if (!host.PeekNextMessage(&message)) return 0;
  WindowRecord* active = ActiveLibraryWindow();
  bool consumed = active && active->acceleratorTable &&
                  host.TranslateAcceleratorFor(active->window, active->acceleratorTable, message);
  if (!consumed) host.TranslateAndDispatch(message);
  return static_cast<int32_t>(message.message);
}
