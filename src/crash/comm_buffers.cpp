/*
 * Manages the memory behind one connection's traffic: framed chunks wait in a send queue, received
 * bytes gather in a buffer until they are read, and short-lived blocks come from a ring. Popped
 * chunks are recycled through a free list, so release, not clear, gives all of the queue's memory
 * back. A buffer read takes a lock that end_read must drop; in between, new bytes go to a separate
 * block so that the pointer handed out stays good.
 */
#include "crash/comm_buffers.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "core/err.h"

// The message layer takes its blocks from the system heap: the threaded
// server fills them on its worker while the owner's thread uses the debug
// heap, which has no lock.
namespace {

void* comm_alloc(size_t size) {
  void* p = std::malloc(size);
  if (!p) err.out_of_memory();
  return p;
}

void* comm_resize(void* block, size_t size) {
  // A null block makes realloc act as malloc, which is how an empty receive buffer gets its first
  // block.
  void* p = std::realloc(block, size);
  if (!p) err.out_of_memory();
  return p;
}

}  // namespace

// ------------------------------------------------------------ send queue

u8* CommSendQueue::push(u32 length) {
  Chunk* c = nullptr;
  // Walks the links rather than the chunks, so that a match can be unlinked the same way at the
  // front of the list as further in.
  for (Chunk** link = &free_; *link; link = &(*link)->next) {
    if ((*link)->capacity >= length) {
      c = *link;
      *link = c->next;
      break;
    }
  }
  if (!c) {
    // A 100-byte message still gets a 2092-byte chunk, which a later push of up to that size can
    // reuse.
    u32 capacity = length > kCommBlock ? length : kCommBlock;
    c = static_cast<Chunk*>(comm_alloc(sizeof(Chunk) + capacity));
    c->capacity = capacity;
  }
  c->next = nullptr;
  c->length = length;
  c->consumed = 0;
  if (tail_)
    tail_->next = c;
  else
    head_ = c;
  tail_ = c;
  return c->bytes();
}

void CommSendQueue::pop() {
  Chunk* c = head_;
  if (!c) return;
  head_ = c->next;
  // A tail left on the popped chunk would make the next push link behind a free chunk.
  if (!head_) tail_ = nullptr;
  c->length = 0;
  c->consumed = 0;
  c->next = free_;
  free_ = c;
}

const u8* CommSendQueue::peek(u32* count) const {
  if (!head_) {
    *count = 0;
    return nullptr;
  }
  *count = head_->length - head_->consumed;
  return head_->bytes() + head_->consumed;
}

void CommSendQueue::consume(u32 n) {
  if (!head_) return;
  u32 left = head_->length - head_->consumed;
  // The clamp keeps consumed from passing length, so the subtraction in peek cannot wrap.
  head_->consumed += n < left ? n : left;
}

void CommSendQueue::take(u32 n) {
  if (!head_) return;
  // With 10 bytes of which 4 are consumed, take(6) pops the chunk and take(5) leaves one byte. A
  // surplus is not carried into the next chunk.
  if (head_->consumed + n >= head_->length)
    pop();
  else
    consume(n);
}

void CommSendQueue::clear() {
  while (head_) {
    Chunk* next = head_->next;
    std::free(head_);
    head_ = next;
  }
  tail_ = nullptr;
}

void CommSendQueue::release() {
  clear();
  while (free_) {
    Chunk* next = free_->next;
    std::free(free_);
    free_ = next;
  }
}

// ------------------------------------------------------------ receive buffer

void CommRecvBuffer::append(const u8* data, u32 n) {
  if (n == 0) return;
  if (u64(write_) + n > capacity_) {
    if (locked_) {
      if (u64(overflow_length_) + n > overflow_capacity_) {
        overflow_capacity_ = overflow_length_ + n + kCommBlock;
        overflow_ = static_cast<u8*>(comm_resize(overflow_, overflow_capacity_));
      }
      std::memcpy(overflow_ + overflow_length_, data, n);
      overflow_length_ += n;
      return;
    }
    u32 unread = write_ - read_;
    // Sliding is tried before growing. With capacity 3000, read 2000 and write 2900, 500 new bytes
    // fit after the 900 unread ones move to the front, and write ends at 1400.
    if (u64(unread) + n <= capacity_) {
      std::memmove(block_, block_ + read_, unread);
      read_ = 0;
      write_ = unread;
    } else {
      capacity_ = write_ + n + kCommBlock;
      block_ = static_cast<u8*>(comm_resize(block_, capacity_));
    }
  }
  std::memcpy(block_ + write_, data, n);
  write_ += n;
}

u8* CommRecvBuffer::read(u32* count) {
  *count = write_ - read_;
  if (*count == 0) return nullptr;
  // Under a lock already held, the waiting bytes are kept for end_read.
  if (!locked_) overflow_length_ = 0;
  locked_ = true;
  return block_ + read_;
}

void CommRecvBuffer::advance(u32 n) { read_ = n < write_ - read_ ? read_ + n : write_; }

void CommRecvBuffer::end_read() {
  // The lock must go first, or append would put the bytes back into the overflow block they come
  // from.
  locked_ = false;
  if (overflow_length_) append(overflow_, overflow_length_);
  if (overflow_) std::free(overflow_);
  overflow_ = nullptr;
  overflow_capacity_ = 0;
  overflow_length_ = 0;
}

void CommRecvBuffer::release() {
  if (block_) std::free(block_);
  if (overflow_) std::free(overflow_);
  block_ = overflow_ = nullptr;
  capacity_ = read_ = write_ = overflow_capacity_ = overflow_length_ = 0;
  locked_ = false;
}

// ------------------------------------------------------------ link

void CommLink::init(u32 now) {
  queue.clear();
  busy = 0;
  reset = 0;
  flags = 0;
  last_send = now;
  last_completion = now;
  bytes_pending = 0;
  sends_pending = 0;
}

// ------------------------------------------------------------ scratch ring

u8* CommScratch::take(u32 size) {
  if (size > 2 * kCommBlock) return static_cast<u8*>(comm_alloc(size + 4));
  u32 slots = size <= kCommBlock ? 1 : 2;
  // Two slots must be adjacent: with next_ at 6 the request would need 6 and 7, so it takes 0 and
  // 1 and slot 6 is passed over. Nothing marks a slot as taken, so its bytes last only until the
  // ring comes round again.
  if (next_ + slots > kSlots) next_ = 0;
  u8* block = ring_[next_];
  next_ += slots;
  if (next_ >= kSlots) next_ = 0;
  return block;
}

void CommScratch::give(u8* block) {
  u8* ring = &ring_[0][0];
  // The address alone tells a ring slot from a heap block.
  if (block && (block < ring || block >= ring + sizeof ring_)) std::free(block);
}

// ------------------------------------------------------------ send record

CommSendRecord* CommSendRecord::make(u32 capacity) {
  // The zeroed guards keep live() false until the caller sets the marks.
  auto* r = static_cast<CommSendRecord*>(std::calloc(1, sizeof(CommSendRecord) + capacity));
  if (!r) err.out_of_memory();
  r->capacity = capacity;
  return r;
}

void CommSendRecord::free(CommSendRecord* record) { std::free(record); }

CommSendRecord* CommSendRecord::of(plat::WSAOVERLAPPED* overlapped) {
  return reinterpret_cast<CommSendRecord*>(reinterpret_cast<u8*>(overlapped) - offsetof(CommSendRecord, overlapped));
}

// ------------------------------------------------------------ message

CommMessage::CommMessage(u32 code, const void* data, u32 size) : code_(code), data_(nullptr), size_(size) {
  if (size) {
    data_ = static_cast<u8*>(comm_alloc(size));
    std::memcpy(data_, data, size);
  }
}

CommMessage::~CommMessage() {
  if (data_) std::free(data_);
}
