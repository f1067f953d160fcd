// The window event FIFO: filled by the window procedure, emptied by the pump,
// oldest first. Nodes come from the runtime heap.
#include "runtime/heap.h"
#include "window/window_library.h"

namespace {
constexpr int32_t kFirstUndroppableCode = 65536;

struct EventNode {
  WindowEvent event;
  EventNode* next;
};

struct WindowEventQueue {
  EventNode* head;
  EventNode* tail;
};
WindowEventQueue queue;

bool SameEvent(const WindowEvent& a, const WindowEvent& b) {
  return a.code == b.code && a.object == b.object && a.window == b.window && a.type == b.type;
}
}  // namespace

void QueueWindowEvent(const WindowEvent& event) {
  // A repeat of the event still waiting at the tail carries nothing new.
  if (event.code < kFirstUndroppableCode && queue.tail && SameEvent(queue.tail->event, event)) {
    return;
  }
  auto* node = AllocateRecord<EventNode>();
  if (!node) return;
  node->event = event;
  if (queue.tail)
    queue.tail->next = node;
  else
    queue.head = node;
  queue.tail = node;
}

bool TakeWindowEvent(WindowEvent* event) {
  EventNode* node = queue.head;
  if (!node) return false;
  *event = node->event;
  queue.head = node->next;
  if (!queue.head) queue.tail = nullptr;
  FreeBlock(node);
  return true;
}

void DropWindowEvents(int32_t window) {
  EventNode* previous = nullptr;
  EventNode* node = queue.head;
  while (node) {
    EventNode* next = node->next;
    if (node->event.window == window) {
      if (previous)
        previous->next = next;
      else
        queue.head = next;
      if (queue.tail == node) queue.tail = previous;
      FreeBlock(node);
    } else {
      previous = node;
    }
    node = next;
  }
}

void DropAllWindowEvents() {
  WindowEvent event;
  while (TakeWindowEvent(&event)) {
  }
}
