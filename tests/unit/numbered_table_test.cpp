// The numbered table that windows and sprites share: what a number takes,
// what the heap is asked for, and that a refused block leaves the table as it was.
#include "runtime/numbered_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "runtime/heap.h"

namespace {
// Hands out blocks from the heap up to a limit and notes every request.
struct Allocations {
  size_t limit;
  std::vector<uint64_t> asked;
};
Allocations allocations;

void* AllocateWithinLimit(size_t bytes) {
  allocations.asked.push_back(bytes);
  return bytes <= allocations.limit ? AllocateZeroed(bytes) : nullptr;
}

struct Entry {
  int32_t value;
  int32_t other;
};
using Table = NumberedTable<Entry, 4, AllocateWithinLimit>;
constexpr uint64_t kEntryBytes = sizeof(Entry);
constexpr size_t kEnough = 1 << 20;

class NumberedTableTest : public testing::Test {
 protected:
  Table table{};

  void SetUp() override { allocations = {kEnough, {}}; }
  void TearDown() override { FreeNumberedTable(table); }
};

TEST_F(NumberedTableTest, TakingANumberGrowsTheTableToThatNumberPlusTheStep) {
  struct Case {
    ObjectNumber number;
    int32_t capacity;             // afterwards
    std::vector<uint64_t> asked;  // entries asked of the heap
  };
  const Case cases[] = {
      {0, 4, {4}},        // made on first use with room for the step
      {3, 4, {}},         // last number of the first block
      {4, 8, {8}},        // one past: grown to number + step
      {100, 104, {104}},  // far past
      {50, 104, {}},      // below the capacity
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    allocations.asked.clear();
    Entry* entry = TakeNumberedEntry(table, c.number);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry, &table.entries[c.number]);
    EXPECT_EQ(table.capacity, c.capacity);
    std::vector<uint64_t> bytes;
    for (uint64_t count : c.asked) bytes.push_back(count * kEntryBytes);
    EXPECT_EQ(allocations.asked, bytes);
    entry->value = c.number + 1;
  }
  // Growth keeps what the entries held and zero-fills the new ones.
  for (ObjectNumber number : {0, 3, 4, 100, 50}) {
    EXPECT_EQ(FindNumberedEntry(table, number)->value, number + 1) << number;
  }
  EXPECT_EQ(FindNumberedEntry(table, 103)->value, 0);
  EXPECT_EQ(FindNumberedEntry(table, 5)->other, 0);
}

TEST_F(NumberedTableTest, BadNumbersFindAndTakeNothingAndLeaveTheTableAlone) {
  ASSERT_NE(TakeNumberedEntry(table, 2), nullptr);
  FindNumberedEntry(table, 2)->value = 7;
  allocations.asked.clear();
  for (ObjectNumber number : {-1, INT32_MIN, INT32_MAX - 3, INT32_MAX}) {
    SCOPED_TRACE(number);
    EXPECT_EQ(FindNumberedEntry(table, number), nullptr);
    EXPECT_EQ(TakeNumberedEntry(table, number), nullptr);  // number + 4 would wrap
  }
  EXPECT_EQ(FindNumberedEntry(table, 4), nullptr);  // past the capacity
  EXPECT_TRUE(allocations.asked.empty());
  EXPECT_EQ(table.capacity, 4);
  EXPECT_EQ(FindNumberedEntry(table, 2)->value, 7);
}

TEST_F(NumberedTableTest, ARefusedBlockLeavesTheTableAsItWas) {
  struct Case {
    const char* what;
    ObjectNumber number;
    uint64_t entriesAsked;  // what the table may ask for, never a wrapped-around count
  };
  const Case cases[] = {
      {"growth", 1000, 1004},
      {"largest number", INT32_MAX - 4, INT32_MAX},
  };
  ASSERT_NE(TakeNumberedEntry(table, 1), nullptr);
  FindNumberedEntry(table, 1)->value = 9;
  Entry* const entries = table.entries;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    allocations = {0, {}};
    EXPECT_EQ(TakeNumberedEntry(table, c.number), nullptr);
    EXPECT_EQ(table.entries, entries);
    EXPECT_EQ(table.capacity, 4);
    EXPECT_EQ(FindNumberedEntry(table, 1)->value, 9);
    // Where size_t is 32 bits wide the largest number's bytes do not fit: no block is asked.
    if (c.entriesAsked <= SIZE_MAX / kEntryBytes) {
      EXPECT_EQ(allocations.asked, std::vector<uint64_t>{c.entriesAsked * kEntryBytes});
    } else {
      EXPECT_TRUE(allocations.asked.empty());
    }
  }
}

TEST_F(NumberedTableTest, ATableThatCouldNotBeMadeIsEmptyAndIsMadeOnTheNextTake) {
  allocations.limit = 0;
  EXPECT_FALSE(MakeNumberedTable(table));
  EXPECT_EQ(table.entries, nullptr);
  EXPECT_EQ(table.capacity, 0);
  EXPECT_EQ(FindNumberedEntry(table, 0), nullptr);
  EXPECT_EQ(TakeNumberedEntry(table, 0), nullptr);

  allocations.limit = kEnough;
  EXPECT_NE(TakeNumberedEntry(table, 0), nullptr);
  EXPECT_EQ(table.capacity, 4);
  EXPECT_TRUE(MakeNumberedTable(table));  // already made: nothing asked
  EXPECT_EQ(allocations.asked.size(), 3u);

  FreeNumberedTable(table);
  EXPECT_EQ(table.entries, nullptr);
  EXPECT_EQ(table.capacity, 0);
  EXPECT_EQ(FindNumberedEntry(table, 0), nullptr);
}
}  // namespace
