/*
 * Hands out numbered records from equal blocks, reached through a table of block pointers. A new
 * number comes from the free list first, then from the running count, which adds a block once it
 * passes what the blocks hold. Only the pointer tables are ever resized, so record addresses
 * survive growth. The list class keeps record numbers in position order and leaves storage to the
 * base.
 */
#include "path/block_array_b.h"

#include <cstring>

#include "core/err.h"
#include "core/mem.h"
#include "core/misc.h"

namespace {

constexpr const char* kSource = "blkarrb";

// Byte count of n elements of `size`, refusing what the heap cannot hold.
u32 byte_count(u64 n, u64 size) {
  // Multiplied in 64 bits, so two large 32-bit factors cannot wrap past the limit test.
  u64 bytes = n * size;
  if (bytes > 0x7FFFFFFFull) err.out_of_memory();
  return u32(bytes);
}

}  // namespace

BlockArrayB::BlockArrayB(u32 record_size, u32 records_per_block)
    : record_size_(record_size ? record_size : 1), per_block_(records_per_block ? records_per_block : 1) {}

BlockArrayB::~BlockArrayB() { release(); }

void BlockArrayB::add_blocks(u32 needed) {
  if (needed > block_capacity_) {
    // The 15 spare entries belong to the pointer table alone; blocks are allocated only up to
    // `needed`.
    block_capacity_ = needed + 15;
    blocks_ = static_cast<u8**>(mem.resize(blocks_, byte_count(block_capacity_, sizeof(u8*)), kSource, __LINE__));
  }
  u32 block_bytes = byte_count(per_block_, record_size_);
  for (; block_count_ < needed; ++block_count_)
    blocks_[block_count_] = static_cast<u8*>(mem.add(block_bytes, kSource, __LINE__));
}

u32 BlockArrayB::alloc(const void* source) {
  u32 number;
  if (free_count_ >= 1) {
    number = free_list_[--free_count_];
  } else {
    if (count_ == 0xFFFFFFFFu) err.out_of_memory();
    number = ++count_;
    // Rounds up to whole blocks: with 4 records per block, number 5 needs (5 + 3) / 4 = 2.
    if (u64(count_) > u64(per_block_) * block_count_) add_blocks((count_ + per_block_ - 1) / per_block_);
  }
  set(number, source);
  return number;
}

void BlockArrayB::set(u32 number, const void* source) {
  void* record = get(number);
  if (source)
    std::memmove(record, source, record_size_);
  else
    std::memset(record, 0, record_size_);
}

void BlockArrayB::free(u32 number) {
  if (free_count_ >= free_capacity_) {
    free_capacity_ = free_count_ + per_block_ + 1;
    free_list_ = static_cast<u32*>(mem.resize(free_list_, byte_count(free_capacity_, sizeof(u32)), kSource, __LINE__));
  }
  free_list_[free_count_++] = number;
}

// Numbering restarts at 1 over the blocks already held, so old numbers become stale.
void BlockArrayB::clear() {
  count_ = 0;
  free_count_ = 0;
}

void BlockArrayB::release() {
  while (block_count_ > 0) mem.del(blocks_[--block_count_], kSource, __LINE__);
  if (blocks_) mem.del(blocks_, kSource, __LINE__);
  if (free_list_) mem.del(free_list_, kSource, __LINE__);
  blocks_ = nullptr;
  free_list_ = nullptr;
  block_capacity_ = 0;
  free_capacity_ = 0;
  free_count_ = 0;
  count_ = 0;
}

BlockArrayBList::~BlockArrayBList() { release(); }

void BlockArrayBList::reserve_index(u32 capacity) {
  index_capacity_ = capacity;
  index_ = static_cast<u32*>(mem.resize(index_, byte_count(index_capacity_, sizeof(u32)), kSource, __LINE__));
}

u32 BlockArrayBList::add(const void* source) {
  // Grows to twice the size plus one block's worth: with 8 records per block, 0, 8, 24, 56.
  if (index_count_ >= index_capacity_) reserve_index(index_capacity_ + index_count_ + records_per_block());
  index_[index_count_++] = alloc(source);
  return index_count_;
}

u32 BlockArrayBList::add_zeroed(u32 n) {
  if (n == 0) return 0;
  if (u64(index_count_) + n > index_capacity_) reserve_index(index_capacity_ + index_count_ + n + records_per_block());
  // The n positions are consecutive, but the record numbers behind them need not be, since freed
  // ones are reused.
  u32 first = index_count_ + 1;
  for (u32 i = 0; i < n; ++i) index_[index_count_++] = alloc(nullptr);
  return first;
}

void BlockArrayBList::remove(u32 position) {
  // Must come first: closing the gap overwrites the entry that holds the number.
  BlockArrayB::free(index_[position - 1]);
  Misc::array_remove(index_, int(index_count_), int(sizeof(u32)), int(position));
  --index_count_;
}

void BlockArrayBList::clear() {
  index_count_ = 0;
  BlockArrayB::clear();
}

void BlockArrayBList::release() {
  if (index_) mem.del(index_, kSource, __LINE__);
  index_ = nullptr;
  index_capacity_ = 0;
  index_count_ = 0;
  BlockArrayB::release();
}
