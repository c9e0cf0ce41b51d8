/*
 * Keeps fixed-size records in one block of words and links them by id, so the lists survive when
 * the block moves as it grows. An id goes from next_id to take, then through release to the free
 * list, whose head may be handed out again. Record pointers do not survive a take that grows the
 * block.
 */
#include "crash/comm_players.h"

#include <algorithm>
#include <cstring>

CommPlayerTable::CommPlayerTable(u32 record_size, u32 minimum)
    : words_per_record_((std::max(record_size, minimum) + 3) / 4) {}

CommPlayerWords* CommPlayerTable::record(u32 id) {
  // Id 0 ends the lists, so an empty list's head gives null here.
  if (id < 1 || id > count_) return nullptr;
  return reinterpret_cast<CommPlayerWords*>(&block_[size_t(id - 1) * words_per_record_]);
}

const CommPlayerWords* CommPlayerTable::record(u32 id) const { return const_cast<CommPlayerTable*>(this)->record(id); }

bool CommPlayerTable::valid(u32 id) const {
  const CommPlayerWords* r = record(id);
  return r && r->in_use;
}

u32 CommPlayerTable::next(u32 id) const { return valid(id) ? record(id)->next : 0; }

void CommPlayerTable::grow_to(u32 records) {
  if (records <= capacity_) return;
  block_.resize(size_t(records) * words_per_record_, 0);
  capacity_ = records;
}

u32 CommPlayerTable::next_id(u32 now, u32 reuse_after) const {
  const CommPlayerWords* oldest = record(free_.head);
  // With a release at 100 and reuse_after 60, the id is still refused at 160 and reused at 161.
  if (oldest && now - oldest->time > reuse_after) return free_.head;
  return count_ + 1;
}

void CommPlayerTable::take(u32 id, u32 index, u32 now) {
  if (id < 1) return;
  if (id > capacity_) grow_to(std::max(capacity_ + 10, id));
  if (id > count_) count_ = id;
  // Must come before the record is cleared, because unlinking reads its links.
  if (free_.head == id) unlink(free_, id);
  CommPlayerWords* r = record(id);
  std::memset(r, 0, record_size());
  r->in_use = 1;
  r->index = index;
  r->time = now;
  append(used_, id);
}

void CommPlayerTable::release(u32 id, u32 now, bool keep_free) {
  if (!valid(id)) return;
  CommPlayerWords* r = record(id);
  r->in_use = 0;
  r->time = now;
  // This zeroes the record's links, so a walk over the used list must fetch the next id before
  // releasing one.
  unlink(used_, id);
  if (keep_free) append(free_, id);
}

void CommPlayerTable::clear() {
  block_.clear();
  block_.shrink_to_fit();
  capacity_ = count_ = 0;
  used_ = List{};
  free_ = List{};
}

void CommPlayerTable::append(List& list, u32 id) {
  CommPlayerWords* r = record(id);
  r->next = 0;
  r->previous = list.tail;
  if (list.tail)
    record(list.tail)->next = id;
  else
    list.head = id;
  list.tail = id;
}

void CommPlayerTable::unlink(List& list, u32 id) {
  CommPlayerWords* r = record(id);
  if (r->previous)
    record(r->previous)->next = r->next;
  else
    list.head = r->next;
  if (r->next)
    record(r->next)->previous = r->previous;
  else
    list.tail = r->previous;
  r->next = r->previous = 0;
}
