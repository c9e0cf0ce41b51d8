#pragma once
// A message server on a worker thread of its own. The owner asks for writes
// and disconnects and hears of accepted players, received messages and
// disconnects as message blocks: the two threads exchange blocks through an
// inbox (owner to worker) and an outbox (worker to owner), each a list in
// one atomic word with one producer, and wake each other with two
// auto-reset events. On the owner's side the wrapper is a waitable object of
// the owner's EventWaiter: its ready event sits in the object's slot, and
// each dispatch handles the outbox within the wait's remaining time. The
// owner keeps its own table of players, mirroring the worker's.
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "crash/comm_players.h"
#include "crash/comm_send.h"
#include "crash/comm_server.h"
#include "crash/event_waiter.h"
#include "platform/sync.h"
#include "platform/types.h"
#include "platform/winsock.h"

// One block between the threads; longer messages are cut to its data.
struct CommBlock {
  static constexpr u32 kData = 2048;
  // Kinds.
  static constexpr u8 kAccepted = 1;        // worker: the peer's 16-byte address
  static constexpr u8 kDisconnect = 2;      // worker: player gone; owner: send it away
  static constexpr u8 kWrite = 3;           // owner: the message
  static constexpr u8 kReceived = 4;        // worker: the message
  static constexpr u8 kSetLogLevel = 5;     // owner: the level
  static constexpr u8 kSetLogFunction = 6;  // owner: the function

  u8 kind;
  u8 zero;
  u16 length;
  CommBlock* next;
  u32 player;
  u8 data[kData];
};

// Blocks in one word: one thread pushes, the other takes them all.
class CommBlockList {
 public:
  void push(CommBlock* block);
  // Every block, in the order pushed (null when empty).
  CommBlock* take_all();
  bool empty() const { return head_.load(std::memory_order_acquire) == nullptr; }

 private:
  std::atomic<CommBlock*> head_{nullptr};
};

// Spare blocks, taken and given back by both threads.
class CommBlockPool {
 public:
  CommBlockPool() = default;
  ~CommBlockPool() { release(); }
  CommBlockPool(const CommBlockPool&) = delete;
  CommBlockPool& operator=(const CommBlockPool&) = delete;

  // A spare block, or a new one; its next link cleared.
  CommBlock* take();
  // Gives back a handled chain.
  void give(CommBlock* first);
  void release();

 private:
  std::mutex lock_;
  CommBlock* head_ = nullptr;
};

// The owner's record of a player: the server's five words, two bytes left
// zero, the port and the IPv4 address (both in network order).
struct CommThreadPlayer {
  CommPlayerWords words;
  u16 zero;
  u16 port;
  u32 address;
};

class CommServerThread final : public WaitObject {
 public:
  using AcceptHandler = void (*)(CommServerThread* server, u32 player, u32 index);
  using ReceiveHandler = void (*)(CommServerThread* server, u32 player, const u8* data, u32 length);
  using DisconnectHandler = void (*)(CommServerThread* server, u32 player, u32 index, u32 closing);
  using LogFunction = CommLog::Function;

  // The owner's cost check: after this many blocks.
  static constexpr u32 kBlocksPerCheck = 32;

  // Owner-side records of at least 28 bytes.
  explicit CommServerThread(u32 record_size = 28);
  ~CommServerThread() override;
  CommServerThread(const CommServerThread&) = delete;
  CommServerThread& operator=(const CommServerThread&) = delete;

  // 1 when the worker's server listens; 0 (no thread, socket or event left)
  // when it did not start or this wrapper has no object slot in `waiter`.
  int start(EventWaiter* waiter, u16 port, AcceptHandler accept, ReceiveHandler receive, DisconnectHandler disconnect,
            void* user_data, u32 mode);
  // Sends every player away (closing 1), ends and joins the worker, frees
  // the blocks.
  void stop();
  // 1 when the request (the first 2,048 bytes) was posted.
  int write(u32 player, const void* data, u32 length);
  // 1 when the player was known; its disconnect handler runs at once.
  int disconnect_player(u32 player);
  void set_log_function(LogFunction f) { log_.set_function(f); }
  void set_worker_log_function(LogFunction f);
  void set_log_level(i32 level);

  CommThreadPlayer* find_player(u32 player);
  bool is_player(u32 player) const { return players_.valid(player); }
  u32 first_player() const { return players_.first(); }
  u32 next_player(u32 player) const { return players_.next(player); }
  bool get_player_address(u32 player, u32* address, u16* port) const;
  plat::HANDLE get_ready_event() const { return ready_event_; }
  // Handles the outbox, checking after every 32 blocks whether more than
  // `budget_ms` passed; what is left is handled first by the next call.
  void on_ready(u32 budget_ms);
  void on_signal(u32 remaining_ms) override { on_ready(remaining_ms); }
  // Takes a word and does nothing (kept for callers of the interface).
  void notify(u32) {}

  // Before start, handed to the worker's server.
  bool set_bind_address(const char* address);
  void set_clock(CommServer::Clock clock);
  void set_scales(u32 recv_scale, u32 send_scale);
  void set_backlog(i32 backlog) { backlog_ = backlog; }

  // The port the worker's server listens on.
  u16 port() const { return bound_port_.load(); }
  void* user_data() const { return user_data_; }
  u32 mode() const { return mode_; }
  bool worker_running() const { return thread_.running(); }
  u32 connection_count() const { return u32(player_ids_.size()); }
  u32 player_at(u32 index) const { return index < player_ids_.size() ? player_ids_[index] : 0; }
  u32 player_record_size() const { return players_.record_size(); }
  i32 log_level() const { return log_.level(); }
  // Blocks the worker posted and the owner has not taken yet, and blocks
  // taken but not yet handled.
  u32 outbox_count() const {
    // The owner may take a block before the worker has counted it.
    i32 n = i32(outbox_count_.load());
    return n < 0 ? 0 : u32(n);
  }
  u32 pending_count() const { return pending_count_; }
  u32 sends_completed() const { return sends_completed_.load(); }
  u32 receives_completed() const { return receives_completed_.load(); }

 private:
  // What the worker starts its server with, copied when it starts.
  struct WorkerSettings {
    u16 port;
    u32 mode;
    u32 recv_scale;
    u32 send_scale;
    i32 backlog;
    std::string bind_address;
    CommServer::Clock clock;
    LogFunction log_function;
    i32 log_level;
  };

  void run_worker(const WorkerSettings& settings);
  void handle_inbox(CommServer& server);
  static void worker_accepted(CommServer* server, u32 player, u32 index);
  static void worker_received(CommServer* server, u32 player, const u8* data, u32 length);
  static void worker_removed(CommServer* server, u32 player, u32 index, u32 closing);
  // A block of `kind` for `player` with up to 2,048 bytes of `data`.
  CommBlock* make_block(u8 kind, u32 player, const void* data, u32 length);
  void post_out(CommBlock* block);
  void post_in(CommBlock* block);

  void handle(const CommBlock& block);
  void add_player(u32 player, const u8* address, u32 length);
  void remove_player(u32 index);

  u32 recv_scale_ = 1;
  u32 send_scale_ = 1;
  i32 backlog_ = 128;
  u32 mode_ = 0;
  AcceptHandler accept_handler_ = nullptr;
  ReceiveHandler receive_handler_ = nullptr;
  DisconnectHandler disconnect_handler_ = nullptr;
  void* user_data_ = nullptr;
  u16 port_ = 0;
  std::atomic<bool> stop_requested_{false};
  std::atomic<bool> start_failed_{false};
  EventWaiter* waiter_ = nullptr;
  u32 connection_capacity_ = 0;
  std::vector<u32> player_ids_;
  CommLog log_;
  LogFunction worker_log_function_ = nullptr;
  std::atomic<u32> sends_completed_{0};
  std::atomic<u32> receives_completed_{0};
  CommPlayerTable players_;
  u32 removing_ = 0;  // the player whose disconnect handler runs
  CommBlockList inbox_;
  CommBlockList outbox_;
  CommBlockPool free_blocks_;
  CommBlock* pending_ = nullptr;
  CommBlock* pending_tail_ = nullptr;
  u32 pending_count_ = 0;
  std::atomic<u32> outbox_count_{0};
  plat::HANDLE work_event_ = nullptr;
  plat::HANDLE ready_event_ = nullptr;
  plat::Thread thread_;
  std::atomic<u16> bound_port_{0};
  std::string bind_address_ = "127.0.0.1";
  CommServer::Clock clock_;
};
