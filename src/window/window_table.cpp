// The table of numbered windows: records indexed by number, zero-filled from
// the runtime heap, starting with room for 16 and growing to number + 16.
#include "runtime/numbered_table.h"
#include "window/window_library.h"

namespace {
NumberedTable<WindowRecord, 16> table;
}  // namespace

void CreateWindowTable() {
  MakeNumberedTable(table);
}

void DestroyWindowTable() {
  FreeNumberedTable(table);
}

int32_t WindowTableCapacity() {
  return table.capacity;
}

WindowRecord* FindWindowRecord(ObjectNumber number) {
  WindowRecord* record = FindNumberedEntry(table, number);
  return record && record->window ? record : nullptr;
}

WindowRecord* TakeWindowRecord(ObjectNumber number) {
  return TakeNumberedEntry(table, number);
}
