// The runtime's private heap: every record comes from it zero-filled, and
// destroying it at the end of the process releases whatever is left.
#pragma once

#include <cstddef>

bool CreateRuntimeHeap();
void* AllocateZeroed(size_t bytes);
void FreeBlock(void* block);
void DestroyRuntimeHeap();

// Typed helper: a zero-filled T, or null when memory ran out.
template <typename T>
T* AllocateRecord() {
  return static_cast<T*>(AllocateZeroed(sizeof(T)));
}
