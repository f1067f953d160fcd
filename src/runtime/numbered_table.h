// Tables of records indexed by ObjectNumber, as windows and sprites keep them:
// zero-filled from the runtime heap, made with room for kStep numbers and grown
// to number + kStep when a larger number is taken. Entries are copied bytewise
// when the table grows, so a pointer to an entry lasts only until the next growth.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "runtime/heap.h"
#include "runtime/types.h"

// The allocator is a parameter so that a failing one can stand in for the heap;
// whatever it returns goes back through FreeBlock.
template <typename Entry, int32_t kStep, void* (*kAllocate)(size_t) = AllocateZeroed>
struct NumberedTable {
  static_assert(std::is_trivially_copyable_v<Entry>, "entries move with memcpy");
  static_assert(kStep > 0);
  Entry* entries;    // null until made
  int32_t capacity;  // numbers 0 to capacity - 1 have an entry
};

// Replaces the entries by capacity zero-filled ones that start with the old
// ones; false, with the table unchanged, when the memory is not there.
template <typename Entry, int32_t kStep, void* (*kAllocate)(size_t)>
bool GrowNumberedTable(NumberedTable<Entry, kStep, kAllocate>& table, int32_t capacity) {
  // Where size_t is 32 bits wide the byte count could wrap to a small block.
  if (static_cast<size_t>(capacity) > SIZE_MAX / sizeof(Entry)) return false;
  auto* entries = static_cast<Entry*>(kAllocate(sizeof(Entry) * static_cast<size_t>(capacity)));
  if (!entries) return false;
  if (table.entries) {
    std::memcpy(entries, table.entries, sizeof(Entry) * static_cast<size_t>(table.capacity));
    FreeBlock(table.entries);
  }
  table.entries = entries;
  table.capacity = capacity;
  return true;
}

// Gives the table its first kStep entries unless it has them; false when memory ran out.
template <typename Entry, int32_t kStep, void* (*kAllocate)(size_t)>
bool MakeNumberedTable(NumberedTable<Entry, kStep, kAllocate>& table) {
  return table.entries || GrowNumberedTable(table, kStep);
}

// The entry of number, or null when the table has none for it (a negative
// number, one past the capacity, or no table yet).
template <typename Entry, int32_t kStep, void* (*kAllocate)(size_t)>
Entry* FindNumberedEntry(const NumberedTable<Entry, kStep, kAllocate>& table, ObjectNumber number) {
  if (number < 0 || number >= table.capacity) return nullptr;
  return &table.entries[number];
}

// The entry of number, the table made or grown to number + kStep as needed;
// null, with the table unchanged, for a negative number, for one whose
// number + kStep would wrap past INT32_MAX, and when memory ran out.
template <typename Entry, int32_t kStep, void* (*kAllocate)(size_t)>
Entry* TakeNumberedEntry(NumberedTable<Entry, kStep, kAllocate>& table, ObjectNumber number) {
  if (number < 0 || number > INT32_MAX - kStep) return nullptr;
  if (!MakeNumberedTable(table)) return nullptr;
  if (number >= table.capacity && !GrowNumberedTable(table, number + kStep)) return nullptr;
  return &table.entries[number];
}

// Frees the entries (not what they point to) and leaves the table as never made.
template <typename Entry, int32_t kStep, void* (*kAllocate)(size_t)>
void FreeNumberedTable(NumberedTable<Entry, kStep, kAllocate>& table) {
  FreeBlock(table.entries);
  table = {};
}
