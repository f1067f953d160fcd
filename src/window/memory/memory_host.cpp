// Binds the window system to windows kept in memory. Nothing is shown: there is
// no display but a size, and messages come only from scripts and from the
// program's own calls.
#include "window/memory/memory_host.h"

#include <memory>

#include "window/messages.h"
#include "window/recorded_windows.h"

namespace {
struct MemoryHost {
  std::unique_ptr<RecordedWindows> windows = std::make_unique<RecordedWindows>();
};
MemoryHost host;
}  // namespace

HostWindowSystem* MemoryHostWindows() {
  return host.windows.get();
}

void SetMemoryDisplaySize(int32_t width, int32_t height) {
  host.windows->displayWidth = width;
  host.windows->displayHeight = height;
}

void PostMemoryMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  host.windows->pending.push_back(WindowMessage{window, message, wParam, lParam});
}

void SetMemoryKeyModifiers(uint8_t modifiers) {
  host.windows->keyModifiers = modifiers;
}

void ResetMemoryHostWindows() {
  // The installed seam keeps pointing at the same object: only its content starts afresh.
  RecordedWindows& w = *host.windows;
  while (!w.windows.empty()) w.DestroyWindowOf(w.windows.front());
  w.classes.clear();
  for (RecordedAccelerators* a : w.acceleratorTables) delete a;
  w.acceleratorTables.clear();
  w.pending.clear();
  w.active = nullptr;
  w.focus = nullptr;
  w.displayWidth = 1024;
  w.displayHeight = 768;
  w.pointerCount = 0;
  w.keyModifiers = 0;
}

bool IsMemoryClassRegistered(const char* name) {
  return host.windows->FindClass(name) != nullptr;
}

bool IsMemoryWindowOpen(WindowHandle window) {
  return host.windows->Find(window) != nullptr;
}

bool GetMemoryWindowRect(WindowHandle window, WindowRect* rect) {
  RecordedWindow* w = host.windows->Find(window);
  if (!w) return false;
  *rect = w->rect;
  for (RecordedWindow* p = w->parent; p && (w->style & WS_CHILD); w = p, p = p->parent) {
    rect->left += p->rect.left;
    rect->right += p->rect.left;
    rect->top += p->rect.top;
    rect->bottom += p->rect.top;
  }
  return true;
}

bool IsMemoryWindowTopmost(WindowHandle window) {
  RecordedWindow* w = host.windows->Find(window);
  return w && w->topmost;
}

bool IsMemoryWindowVisible(WindowHandle window) {
  RecordedWindow* w = host.windows->Find(window);
  return w && (w->style & WS_VISIBLE);
}

uint32_t GetMemoryWindowStyle(WindowHandle window) {
  return host.windows->GetStyleOf(window);
}

bool IsMemoryPointerShown() {
  return host.windows->pointerCount >= 0;
}
