#pragma once
// The send path the message client and the message server share: the log
// hook with its level, the pools of overlapped records with their counts in
// flight, and the sender that flushes one connection's queue one record at a
// time and takes each record's completion. Client and server differ only in
// which connection a record belongs to; they find it and hand it here.
#include <vector>

#include "crash/comm_buffers.h"
#include "platform/types.h"
#include "platform/winsock.h"

// A log text reaches the hook only when the level is above its threshold.
class CommLog {
 public:
  using Function = void (*)(const char* text);

  void set_function(Function f) { function_ = f; }
  void set_level(i32 level) { level_ = level; }
  Function function() const { return function_; }
  i32 level() const { return level_; }
  void operator()(i32 threshold, const char* format, ...) const __attribute__((format(printf, 3, 4)));

 private:
  Function function_ = nullptr;
  i32 level_ = 300;
};

// Finished records kept for reuse (the most recently returned first), up to
// a limit, and the records and bytes (capacity plus header) handed out.
class CommRecordPool {
 public:
  CommRecordPool(u32 guard_head, u32 guard_tail, u32 header_bytes, u32 limit)
      : guard_head_(guard_head), guard_tail_(guard_tail), header_bytes_(header_bytes), limit_(limit) {}
  ~CommRecordPool() { release(); }
  CommRecordPool(const CommRecordPool&) = delete;
  CommRecordPool& operator=(const CommRecordPool&) = delete;

  // A live record of kCommBlock bytes for `owner`, pending, on `socket`.
  CommSendRecord* take(void* owner, plat::SOCKET socket, u32 player);
  // Clears its guards; pooled while the pool is under its limit, else freed.
  void give(CommSendRecord* record);
  bool owns(const CommSendRecord* record) const { return record->live(guard_head_, guard_tail_); }
  // Frees the pooled records.
  void release();
  void set_limit(u32 limit) { limit_ = limit; }

  u32 pooled() const { return u32(pool_.size()); }
  u32 records_in_flight() const { return records_in_flight_; }
  u32 bytes_in_flight() const { return bytes_in_flight_; }

 private:
  u32 guard_head_;
  u32 guard_tail_;
  u32 header_bytes_;
  u32 limit_;
  std::vector<CommSendRecord*> pool_;
  u32 records_in_flight_ = 0;
  u32 bytes_in_flight_ = 0;
};

// What a send record's completion is handed to.
class CommSendOwner {
 public:
  virtual void on_send_completed(CommSendRecord* record, u32 error) = 0;

 protected:
  ~CommSendOwner() = default;
};

class CommSender {
 public:
  // Flush reasons, as they name the sends in the log texts.
  static constexpr int kSending = 0;
  static constexpr int kAfterConnect = 1;
  static constexpr int kDuringEvent = 2;
  static constexpr int kFlush = 3;

  CommSender(u32 header_bytes, u32 pool_limit)
      : records_(kCommSendGuardHead, kCommSendGuardTail, header_bytes, pool_limit) {}

  // Sends the link's queued bytes on `socket` until the link is busy or the
  // queue is empty; each record names `owner` and `player`.
  void flush(CommLink& link, CommSendOwner* owner, plat::SOCKET socket, u32 player, int reason, const CommLog& log);
  // Takes the record back and applies its outcome to `link` (null when its
  // connection is gone); true when the send succeeded and the link may send
  // again (the caller flushes it with kFlush).
  bool complete(CommSendRecord* record, u32 error, CommLink* link, const CommLog& log, u32* sends_completed);

  CommRecordPool& records() { return records_; }
  const CommRecordPool& records() const { return records_; }

  // The completion routine of every send: hands a live record to its owner.
  static void routine(u32 error, u32 bytes, plat::WSAOVERLAPPED* overlapped, u32 flags);

 private:
  CommRecordPool records_;
};
