#pragma once
// One table of event handles for a set of message clients, message servers
// and other waitable objects: waits on all of them at once and hands each
// signalled handle to its owner. Slots: the clients, the servers, the
// objects, then each server's connections in turn (a growing range at the
// end). An owner puts its socket's network event into its slot and a fresh
// plain event back when its connection goes; the waiter only waits and
// dispatches. A waiter belongs to the one thread that waits on it.
#include <vector>

#include "platform/types.h"
#include "platform/winsock.h"

class CommClient;

// What the waiter asks of a message server.
class WaiterServer {
 public:
  virtual ~WaiterServer() = default;
  virtual bool started() const = 0;
  // Its listening slot was signalled.
  virtual void on_listen_event() = 0;
  // The slot `offset` of its connection range was signalled.
  virtual void on_connection_event(int offset) = 0;
  // Its connection range now starts at `slot`.
  virtual void set_connection_base(int slot) = 0;
};

// A waitable object of the third kind, served while `enabled` is non-zero.
class WaitObject {
 public:
  // Its slot was signalled; `remaining_ms` is what is left of the wait.
  virtual void on_signal(u32 remaining_ms) = 0;
  virtual ~WaitObject() = default;
  u32 enabled = 0;
};

class EventWaiter {
 public:
  EventWaiter() = default;
  ~EventWaiter() { release(); }
  EventWaiter(const EventWaiter&) = delete;
  EventWaiter& operator=(const EventWaiter&) = delete;

  // Registers the owners (arrays may be null when their count is 0) and
  // fills every slot with a new auto-reset event. Only on an empty waiter.
  void init(int client_count, CommClient* const* clients, int server_count, WaiterServer* const* servers,
            int object_count, WaitObject* const* objects);
  // Closes every handle and forgets every owner.
  void release();

  // Waits up to `timeout_ms` on the slots (and for window input, running
  // completion routines), then dispatches.
  int wait(u32 timeout_ms);
  // 1 when a slot, an extra handle or a completion routine ended the wait
  // (a signalled slot handed to its owner); 0 for window input or a
  // time-out; else the wait's own result (a failed wait).
  int dispatch(u32 result, u32 remaining_ms);
  // Room for `n` handles behind the slots, set to INVALID_HANDLE_VALUE for
  // the caller to fill before its own wait; counted by the next dispatch.
  plat::HANDLE* append_extra(int n);

  int client_slot(const CommClient* client) const;
  int server_slot(const WaiterServer* server) const;
  int object_slot(const WaitObject* object) const;
  // First slot of the server's connections, -1 when it is not registered.
  int connection_slot(const WaiterServer* server) const;
  // Resizes the server's connection range, moving the handles behind it and
  // telling each server its range start; always -1.
  int set_connection_slots(const WaiterServer* server, int n);

  // Closes the slot's handle and stores `handle`.
  void replace_handle(int slot, plat::HANDLE handle);
  plat::HANDLE get_handle(int slot) const;
  // Stores a new auto-reset event without closing what was there.
  void new_event(int slot);
  void swap_handles(int a, int b);
  // An owner takes its network event back: a fresh plain event goes into
  // the slot in its place (closing it); it is only closed when the slot no
  // longer holds it.
  void give_back_slot(int slot, plat::HANDLE event);

  int capacity() const { return int(handles_.size()); }
  int handle_count() const { return handle_count_; }
  int extra_count() const { return extra_count_; }
  int client_base() const { return client_base_; }
  int server_base() const { return server_base_; }
  int object_base() const { return object_base_; }
  int connection_base() const { return connection_base_; }
  int connection_count(int server) const { return server_connection_counts_[size_t(server)]; }
  plat::HANDLE* handles() { return handles_.data(); }

 private:
  void hand_on(int slot, u32 remaining_ms);
  bool in_table(int slot) const { return slot >= 0 && slot < handle_count_; }

  int handle_count_ = 0;
  int extra_count_ = 0;
  int client_base_ = 0;
  int server_base_ = 0;
  int object_base_ = 0;
  int connection_base_ = 0;
  std::vector<CommClient*> clients_;
  std::vector<WaiterServer*> servers_;
  std::vector<int> server_connection_counts_;
  std::vector<WaitObject*> objects_;
  std::vector<plat::HANDLE> handles_;
};
