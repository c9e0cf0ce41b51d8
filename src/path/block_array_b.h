#pragma once
// Stores of fixed-size records that never move.
//
// BlockArrayB hands out 1-based record numbers; records live in equal blocks
// allocated as the store grows, so an address taken from get() stays valid
// until release(). Freed numbers are reused (the most recently freed first)
// before new ones are issued. clear() forgets every record but keeps the
// memory, so a store that is rebuilt again and again allocates nothing.
//
// BlockArrayBList adds a dense 1-based position over the records: removing a
// position closes the gap, and the record's number goes back to the store.
//
// Neither class checks numbers or positions: callers hold only those the
// store gave them. All memory comes from the debug heap and belongs to the
// store.
#include "platform/types.h"

class BlockArrayB {
 public:
  BlockArrayB(u32 record_size, u32 records_per_block);
  virtual ~BlockArrayB();
  BlockArrayB(const BlockArrayB&) = delete;
  BlockArrayB& operator=(const BlockArrayB&) = delete;

  // A new record filled from `source` (record_size bytes) or with zeros;
  // returns its number.
  u32 alloc(const void* source = nullptr);
  void* get(u32 number) const {
    u32 i = number - 1;
    return blocks_[i / per_block_] + size_t(i % per_block_) * record_size_;
  }
  template <typename T>
  T* get_as(u32 number) const {
    return static_cast<T*>(get(number));
  }
  void set(u32 number, const void* source);
  // The highest number issued so far (freed numbers still count).
  u32 get_count() const { return count_; }
  // Queues the number for reuse; the record's bytes stay as they are.
  void free(u32 number);
  // No records, memory kept.
  void clear();
  // Frees every block, the block table and the free list.
  void release();

  u32 record_size() const { return record_size_; }
  u32 records_per_block() const { return per_block_; }
  u32 block_count() const { return block_count_; }
  u32 free_count() const { return free_count_; }

 private:
  void add_blocks(u32 needed);

  u8** blocks_ = nullptr;
  u32 block_capacity_ = 0;
  u32 record_size_;
  u32 per_block_;
  u32 count_ = 0;
  u32 block_count_ = 0;
  u32* free_list_ = nullptr;
  u32 free_count_ = 0;
  u32 free_capacity_ = 0;
};

class BlockArrayBList : public BlockArrayB {
 public:
  BlockArrayBList(u32 record_size, u32 records_per_block) : BlockArrayB(record_size, records_per_block) {}
  ~BlockArrayBList() override;

  // Appends a record (from `source` or zeros); returns its position.
  u32 add(const void* source = nullptr);
  // Appends n zero records; returns the position of the first (0 for n 0).
  u32 add_zeroed(u32 n);
  u32 count() const { return index_count_; }
  void* get(u32 position) const { return BlockArrayB::get(index_[position - 1]); }
  template <typename T>
  T* get_as(u32 position) const {
    return static_cast<T*>(get(position));
  }
  // The record number at a position (for callers that keep numbers).
  u32 number_at(u32 position) const { return index_[position - 1]; }
  void set(u32 position, const void* source) { BlockArrayB::set(index_[position - 1], source); }
  // Frees the record at the position; the later positions move down by one.
  void remove(u32 position);
  void clear();
  void release();

 private:
  void reserve_index(u32 capacity);

  u32* index_ = nullptr;
  u32 index_capacity_ = 0;
  u32 index_count_ = 0;
};
