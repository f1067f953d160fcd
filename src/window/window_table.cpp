// The table of numbered windows: records indexed by number, zero-filled from
// the runtime heap, starting with room for 16 and growing to number + 16.
#include <cstring>

#include "runtime/heap.h"
#include "window/window_library.h"

namespace {
constexpr int32_t kInitialCapacity = 16;
constexpr int32_t kGrowth = 16;

struct WindowTable {
  WindowRecord* records;
  int32_t capacity;
};
WindowTable table;

bool GrowTo(int32_t capacity) {
  auto* records = static_cast<WindowRecord*>(AllocateZeroed(sizeof(WindowRecord) * capacity));
  if (!records) return false;
  if (table.records) {
    std::memcpy(records, table.records, sizeof(WindowRecord) * table.capacity);
    FreeBlock(table.records);
  }
  table.records = records;
  table.capacity = capacity;
  return true;
}
}  // namespace

void CreateWindowTable() {
  if (!table.records) GrowTo(kInitialCapacity);
}

void DestroyWindowTable() {
  FreeBlock(table.records);
  table = {};
}

int32_t WindowTableCapacity() {
  return table.capacity;
}

WindowRecord* FindWindowRecord(ObjectNumber number) {
  if (number < 0 || number >= table.capacity) return nullptr;
  WindowRecord* record = &table.records[number];
  return record->window ? record : nullptr;
}

WindowRecord* TakeWindowRecord(ObjectNumber number) {
  if (number < 0 || number > INT32_MAX - kGrowth) return nullptr;
  if (!table.records && !GrowTo(kInitialCapacity)) return nullptr;
  if (number >= table.capacity && !GrowTo(number + kGrowth)) return nullptr;
  return &table.records[number];
}
