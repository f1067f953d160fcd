// Runtime heap on Windows: a private Win32 heap created with 4 KiB initial size.
#include "runtime/heap.h"

#include <windows.h>

namespace {
HANDLE heap = nullptr;
}

bool CreateRuntimeHeap() {
  if (!heap) heap = HeapCreate(0, 4096, 0);
  return heap != nullptr;
}

void* AllocateZeroed(size_t bytes) {
  if (!heap) CreateRuntimeHeap();
  return heap ? HeapAlloc(heap, HEAP_ZERO_MEMORY, bytes) : nullptr;
}

void FreeBlock(void* block) {
  if (heap && block) HeapFree(heap, 0, block);
}

void DestroyRuntimeHeap() {
  if (heap) HeapDestroy(heap);
  heap = nullptr;
}
