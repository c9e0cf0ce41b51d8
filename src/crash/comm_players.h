#pragma once
// Player records by id, shared by the message server and its threaded
// wrapper's owner side: record id - 1 of one block, each starting with the
// five words below (the rest is the owner's, cleared when the record is
// taken), the list of records in use in order of arrival and, for the
// server, the list of released ones in order of release.
#include <vector>

#include "platform/types.h"

struct CommPlayerWords {
  u32 next;      // next id of its list, 0 = none
  u32 previous;  // previous id of its list
  u32 in_use;    // 1 in use, 0 released
  u32 index;     // connection index of the player
  u32 time;      // seconds: when taken, later when released
};

class CommPlayerTable {
 public:
  // Records of at least `minimum` bytes, rounded up to whole words.
  CommPlayerTable(u32 record_size, u32 minimum);

  u32 record_size() const { return words_per_record_ * 4; }
  u32 capacity() const { return capacity_; }
  // The highest id made so far.
  u32 count() const { return count_; }
  u32 first() const { return used_.head; }
  u32 last() const { return used_.tail; }
  u32 first_free() const { return free_.head; }
  // The record of a made id (in use or released); null outside 1..count.
  CommPlayerWords* record(u32 id);
  const CommPlayerWords* record(u32 id) const;
  // In 1..count and in use.
  bool valid(u32 id) const;
  // The next id of the used list, 0 at its end or for an id not in use.
  u32 next(u32 id) const;

  // Makes room for `records` records (new ones cleared).
  void grow_to(u32 records);
  // Clears the record `id` (made, and the block grown, when new), flags it
  // in use with `index` and `now`, takes it off the free list when it heads
  // it and appends it to the used list.
  void take(u32 id, u32 index, u32 now);
  // The id the server hands out next: the longest-released record once it
  // was released more than `reuse_after` seconds before `now`, else a new
  // one (the block growing by 10 records when full).
  u32 next_id(u32 now, u32 reuse_after) const;
  // Clears the in-use word, stamps `now`, unlinks the record from the used
  // list and, when `keep_free` is set, appends it to the free list.
  void release(u32 id, u32 now, bool keep_free);
  // Frees every record.
  void clear();

 private:
  struct List {
    u32 head = 0;
    u32 tail = 0;
  };
  void append(List& list, u32 id);
  void unlink(List& list, u32 id);

  u32 words_per_record_;
  u32 capacity_ = 0;
  u32 count_ = 0;
  std::vector<u32> block_;
  List used_;
  List free_;
};
