// Runtime heap elsewhere: blocks are chained so that destroying the heap
// frees every block still allocated, as a private Win32 heap would.
#include "runtime/heap.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
struct BlockHeader {
  BlockHeader* previous;
  BlockHeader* next;
  // The payload is aligned for any type, so kHeaderSize is the offset a block's address lies past
  // its header.
  alignas(std::max_align_t) unsigned char payload[1];
};

constexpr size_t kHeaderSize = offsetof(BlockHeader, payload);

struct HeapState {
  bool created;
  BlockHeader* first;
};
HeapState state;

BlockHeader* HeaderOf(void* block) {
  return reinterpret_cast<BlockHeader*>(static_cast<unsigned char*>(block) - kHeaderSize);
}
}  // namespace

bool CreateRuntimeHeap() {
  state.created = true;
  return true;
}

void* AllocateZeroed(size_t bytes) {
  // Without this guard, kHeaderSize + bytes could wrap to a small allocation.
  if (bytes > SIZE_MAX - kHeaderSize) return nullptr;
  auto* header = static_cast<BlockHeader*>(std::calloc(1, kHeaderSize + bytes));
  if (!header) return nullptr;
  // calloc leaves previous null, and the new block becomes the head of the chain.
  header->next = state.first;
  if (state.first) state.first->previous = header;
  state.first = header;
  return header->payload;
}

void FreeBlock(void* block) {
  if (!block) return;
  // This works only for a pointer that AllocateZeroed returned.
  BlockHeader* header = HeaderOf(block);
  if (header->previous)
    header->previous->next = header->next;
  else
    state.first = header->next;
  if (header->next) header->next->previous = header->previous;
  std::free(header);
}

void DestroyRuntimeHeap() {
  // Every block still chained is freed, so any pointer into one dangles afterwards.
  while (state.first) {
    BlockHeader* next = state.first->next;
    std::free(state.first);
    state.first = next;
  }
  state.created = false;
}
