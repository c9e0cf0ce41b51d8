/*
 * Packs texts one behind another into a chain of malloc'd blocks. add only moves forward from
 * current_, so space left in a block it has passed stays unused until reset. reset marks the
 * blocks empty and keeps them for refilling, while free_all releases them.
 */
#include "core/str_pool.h"

#include <cstdlib>
#include <cstring>

#include "core/err.h"

bool StrPool::put(Block* b, const char* text, u32 length, char** out) {
  // The NUL counts too: with 3990 bytes used, 9 characters fill the block exactly and 10 are
  // refused.
  if (b->used + length + 1 > kBlockText) return false;
  char* dst = b->text + b->used;
  // A reserved run is left unwritten, so the caller has to fill and terminate it.
  if (text) {
    std::memcpy(dst, text, length);
    dst[length] = 0;
  }
  b->used += length + 1;
  *out = dst;
  return true;
}

char* StrPool::add(const char* text, int length) {
  if (length < 0) length = text ? int(std::strlen(text)) : 0;
  if (u32(length) + 1 > kBlockText) return nullptr;
  char* out = nullptr;
  while (current_) {
    if (put(current_, text, u32(length), &out)) return out;
    if (!current_->next) break;
    current_ = current_->next;
  }
  // The blocks come from the general allocator: they hold only texts.
  Block* b = static_cast<Block*>(std::malloc(sizeof(Block)));
  if (!b) err.out_of_memory();
  b->next = nullptr;
  b->used = 0;
  if (last_)
    last_->next = b;
  else
    first_ = b;
  last_ = b;
  current_ = b;
  put(b, text, u32(length), &out);
  return out;
}

void StrPool::reset() {
  for (Block* b = first_; b; b = b->next) b->used = 0;
  current_ = first_;
}

void StrPool::free_all() {
  Block* b = first_;
  while (b) {
    Block* next = b->next;
    std::free(b);
    b = next;
  }
  first_ = current_ = last_ = nullptr;
}

u32 StrPool::used_bytes() const {
  u32 n = 0;
  for (Block* b = first_; b; b = b->next) n += b->used;
  return n;
}

const char* StrPool::owns(const char* p) const {
  for (Block* b = first_; b; b = b->next)
    if (p >= b->text && p < b->text + b->used) return p;
  return nullptr;
}
