/*
 * Moves a connection's queued bytes into overlapped sends and books their outcome. The flush
 * copies the queue's front into a pooled record and starts a send; when that pends, the link stays
 * busy until the completion routine hands the record to its owner. The owner passes it to the
 * completing step, which returns the record to the pool, updates the link and says whether to
 * flush again.
 */
#include "crash/comm_send.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/misc.h"

namespace {

const char* const kFlushReasons[] = {"sending message", "send message after connect", "send during event",
                                     "flush send message"};

bool connection_reset(int e) { return e == plat::WSAECONNABORTED || e == plat::WSAECONNRESET; }

}  // namespace

void CommLog::operator()(i32 threshold, const char* format, ...) const {
  // At the default level of 300 a text with threshold 201 is passed on and one with 301 is not.
  if (!function_ || level_ <= threshold) return;
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  function_(text);
}

// ------------------------------------------------------------ record pool

CommSendRecord* CommRecordPool::take(void* owner, plat::SOCKET socket, u32 player) {
  CommSendRecord* r;
  if (!pool_.empty()) {
    r = pool_.back();
    pool_.pop_back();
  } else {
    r = CommSendRecord::make(kCommBlock);
  }
  r->guard_head = guard_head_;
  r->guard_tail = guard_tail_;
  r->refs = 1;
  r->owner = owner;
  r->status = plat::WSA_IO_PENDING;
  r->socket = socket;
  r->player = player;
  r->buffer = plat::WSABUF{r->capacity, reinterpret_cast<char*>(r->data())};
  r->overlapped = plat::WSAOVERLAPPED{};
  // The count uses the record's full capacity, not the bytes sent, so that giving it back
  // subtracts exactly what was added.
  ++records_in_flight_;
  bytes_in_flight_ += r->capacity + header_bytes_;
  return r;
}

void CommRecordPool::give(CommSendRecord* r) {
  --records_in_flight_;
  bytes_in_flight_ -= r->capacity + header_bytes_;
  r->guard_head = r->guard_tail = 0;
  if (pool_.size() < limit_)
    pool_.push_back(r);
  else
    CommSendRecord::free(r);
}

void CommRecordPool::release() {
  for (CommSendRecord* r : pool_) CommSendRecord::free(r);
  pool_.clear();
}

// ------------------------------------------------------------ sender

void CommSender::flush(CommLink& link, CommSendOwner* owner, plat::SOCKET socket, u32 player, int reason,
                       const CommLog& log) {
  const char* name = kFlushReasons[reason];
  for (;;) {
    if (link.busy || link.queue.empty()) return;
    CommSendRecord* r = records_.take(owner, socket, player);
    u32 count = 0;
    const u8* bytes = link.queue.peek(&count);
    u32 n = count < r->capacity ? count : r->capacity;
    // The bytes are copied because a pending send needs its buffer to stay put while the queue
    // moves on.
    std::memcpy(r->data(), bytes, n);
    r->buffer.len = n;
    u32 sent = 0;
    int result = plat::WSASend(socket, &r->buffer, 1, &sent, 0, &r->overlapped, routine);
    r->status = result == 0 ? 0 : plat::WSAGetLastError();
    // A send that finishes at once still gets its completion routine in a later alertable wait, so
    // the record stays out and the loop goes on with another one.
    if (result == 0) {
      // Only what went out leaves the queue; the rest goes with the next send.
      link.queue.take(sent < n ? sent : n);
      if (sent < n) {
        // Shortened so that the completion subtracts the same number of bytes as is added below.
        r->buffer.len = sent;
        log(201, "[%s, finish partially, queue out partial message]", name);
      } else {
        log(501, "[%s, finish immediately]", name);
      }
      link.last_send = Misc::get_time();
      link.bytes_pending += r->buffer.len;
      link.sends_pending += 1;
      continue;
    }
    int e = r->status;
    if (e == plat::WSA_IO_PENDING) {
      link.queue.take(n);
      log(202, "[%s, pend success]", name);
      link.last_send = Misc::get_time();
      link.bytes_pending += n;
      link.sends_pending += 1;
      link.busy = 1;
      return;
    }
    // A send that failed to start gets no completion, so its record goes back here.
    records_.give(r);
    if (e == plat::WSAEWOULDBLOCK) {
      log(201, "[%s busy, too many messages pending]", name);
      // The bytes stay queued, and further flushes return at once while the link is busy.
      link.busy = 1;
    } else if (connection_reset(e)) {
      log(103, "[%s fail, connection reset]", name);
      link.queue.clear();
      link.reset = 1;
    } else {
      log(103, "[%s fail, errno=%d]", name, e);
    }
    return;
  }
}

void CommSender::routine(u32 error, u32, plat::WSAOVERLAPPED* overlapped, u32) {
  CommSendRecord* r = CommSendRecord::of(overlapped);
  if (!r->live()) return;
  // A record without an owner goes to no pool; it is freed with its last reference.
  if (!r->owner) {
    if (--r->refs == 0) CommSendRecord::free(r);
    return;
  }
  static_cast<CommSendOwner*>(r->owner)->on_send_completed(r, error);
}

bool CommSender::complete(CommSendRecord* r, u32 error, CommLink* link, const CommLog& log, u32* sends_completed) {
  // Status and length are read before the record is given back, which may free it.
  bool pended = r->status == plat::WSA_IO_PENDING;
  u32 bytes = r->buffer.len;
  records_.give(r);
  if (!link) return false;
  if (connection_reset(int(error))) {
    link->queue.clear();
    link->reset = 1;
    log(201, "[async send message fails, connection reset]");
    return false;
  }
  if (error) {
    link->busy = 0;
    log(201, "[async send message fails, %d]", int(error));
    return false;
  }
  ++*sends_completed;
  if (pended) log(501, "[async send message finish]");
  link->busy = 0;
  link->last_completion = Misc::get_time();
  link->bytes_pending -= bytes < link->bytes_pending ? bytes : link->bytes_pending;
  link->sends_pending -= 1;
  // The signed comparison also catches a count that went below zero: 0 - 1 reads as -1, and both
  // counters restart at 0.
  if (i32(link->sends_pending) < 1) {
    link->sends_pending = 0;
    link->bytes_pending = 0;
  }
  return true;
}
