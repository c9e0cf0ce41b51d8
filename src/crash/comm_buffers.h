#pragma once
// The per-connection records of the message layer, shared by its client and
// its server: the queue of framed messages waiting to go out, the buffer that
// collects received bytes until frames are whole, the link that holds one
// connection's send state, the scratch ring for short-lived blocks, the send
// record of an overlapped send, and a message copied for later.
#include "platform/types.h"
#include "platform/winsock.h"

// The block every receive and send record moves at most.
constexpr u32 kCommBlock = 2092;

// Chunks of framed bytes, in order. A popped chunk goes to the front of the
// free list and is taken again by the first push it is big enough for.
class CommSendQueue {
 public:
  struct Chunk {
    Chunk* next;
    u32 length;
    u32 consumed;
    u32 capacity;
    u8* bytes() { return reinterpret_cast<u8*>(this + 1); }
  };

  CommSendQueue() = default;
  ~CommSendQueue() { release(); }
  CommSendQueue(const CommSendQueue&) = delete;
  CommSendQueue& operator=(const CommSendQueue&) = delete;

  // Appends a chunk of `length` bytes for the caller to fill.
  u8* push(u32 length);
  // Moves the head chunk to the free list.
  void pop();
  // The head chunk's bytes not yet consumed and their count; null when empty.
  const u8* peek(u32* count) const;
  // `n` more bytes of the head chunk went out.
  void consume(u32 n);
  // Consumes `n`, popping the head chunk when they were its last bytes.
  void take(u32 n);
  bool empty() const { return head_ == nullptr; }
  // Frees every queued chunk (the free list stays).
  void clear();
  // Frees the queued chunks and the free list.
  void release();

  const Chunk* head() const { return head_; }
  const Chunk* free_list() const { return free_; }

 private:
  Chunk* head_ = nullptr;
  Chunk* tail_ = nullptr;
  Chunk* free_ = nullptr;
};

// Received bytes until frames are whole. While a read holds the lock,
// appended bytes wait in the overflow block, so the bytes being read never
// move.
class CommRecvBuffer {
 public:
  CommRecvBuffer() = default;
  ~CommRecvBuffer() { release(); }
  CommRecvBuffer(const CommRecvBuffer&) = delete;
  CommRecvBuffer& operator=(const CommRecvBuffer&) = delete;

  void append(const u8* data, u32 n);
  // The unread bytes, taking the lock; null (and the lock untouched) when
  // nothing is unread.
  u8* read(u32* count);
  // `n` bytes were used, at most up to what was written.
  void advance(u32 n);
  // Drops the lock and appends what came in meanwhile.
  void end_read();
  bool locked() const { return locked_; }
  void release();

  u32 capacity() const { return capacity_; }
  u32 read_position() const { return read_; }
  u32 write_position() const { return write_; }
  u32 overflow_length() const { return overflow_length_; }

 private:
  u32 capacity_ = 0;
  u32 read_ = 0;
  u32 write_ = 0;
  u8* block_ = nullptr;
  bool locked_ = false;
  u8* overflow_ = nullptr;
  u32 overflow_capacity_ = 0;
  u32 overflow_length_ = 0;
};

// One connection's send state.
struct CommLink {
  // Bits of `flags`.
  static constexpr u8 kInReceive = 1;
  static constexpr u8 kDisconnectAsked = 2;

  CommSendQueue queue;
  u8 busy = 0;   // an overlapped send is out, or the socket refused one
  u8 reset = 0;  // the peer reset the connection during a send
  u8 flags = 0;
  u32 last_send = 0;
  u32 last_completion = 0;
  u32 bytes_pending = 0;
  u32 sends_pending = 0;

  // Empty queue, flags cleared, both times `now`, counters 0.
  void init(u32 now);
};

// Seven blocks of kCommBlock bytes handed out in turn. A request of at most
// two blocks takes consecutive slots from the next one (starting again at the
// first when they would pass the last); a larger one is a heap block.
class CommScratch {
 public:
  static constexpr u32 kSlots = 7;

  CommScratch() = default;
  CommScratch(const CommScratch&) = delete;
  CommScratch& operator=(const CommScratch&) = delete;

  u8* take(u32 size);
  // Frees a heap block; a ring slot needs nothing.
  void give(u8* block);
  u32 next() const { return next_; }

 private:
  u32 next_ = 0;
  alignas(8) u8 ring_[kSlots][kCommBlock];
};

// The live-record marks of a send record and of the server's receive record.
constexpr u32 kCommSendGuardHead = 0x53454E44;  // "SEND"
constexpr u32 kCommSendGuardTail = 0x444E4553;
constexpr u32 kCommRecvGuardHead = 0x52454356;  // "RECV"
constexpr u32 kCommRecvGuardTail = 0x56434552;
// Bytes a send record counts for its header in the client's statistics, and
// a send or receive record in the server's.
constexpr u32 kCommSendRecordHeader = 56;
constexpr u32 kCommServerRecordHeader = 64;

// One overlapped send or receive: its header and then `capacity` data bytes.
struct CommSendRecord {
  u32 guard_head;
  u32 refs;
  void* owner;  // the client or server that sent it; null: only freed
  i32 status;   // WSA_IO_PENDING when made, then the call's error code
  u32 capacity;
  plat::SOCKET socket;
  u32 player;  // the server's player the bytes go to or come from
  plat::WSABUF buffer;
  plat::WSAOVERLAPPED overlapped;
  u32 guard_tail;

  u8* data() { return reinterpret_cast<u8*>(this + 1); }
  bool live(u32 head = kCommSendGuardHead, u32 tail = kCommSendGuardTail) const {
    return guard_head == head && guard_tail == tail;
  }
  static CommSendRecord* make(u32 capacity);
  static void free(CommSendRecord* record);
  // The record whose overlapped block this is.
  static CommSendRecord* of(plat::WSAOVERLAPPED* overlapped);
};

class CommMessageBase {
 public:
  virtual ~CommMessageBase() = default;
};

// A message code with a private copy of its bytes.
class CommMessage : public CommMessageBase {
 public:
  CommMessage(u32 code, const void* data, u32 size);
  ~CommMessage() override;
  CommMessage(const CommMessage&) = delete;
  CommMessage& operator=(const CommMessage&) = delete;

  u32 code() const { return code_; }
  const u8* data() const { return data_; }
  u32 size() const { return size_; }

 private:
  u32 code_;
  u8* data_;
  u32 size_;
};
