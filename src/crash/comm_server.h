#pragma once
// The listening side of the message layer: accepts TCP connections from many
// clients ("players"), gives each a player id, reassembles their framed
// messages for the receive handler and sends framed messages to a player by
// id. Like the client it has no thread of its own: its listening socket and
// the close notification all players share sit in an EventWaiter's table,
// whose dispatch calls on_listen_event and on_connection_event; receives and
// sends are overlapped and complete in the owner's alertable waits. Framing,
// queues, buffers and the send path are the client's (comm_frames.h,
// comm_send.h). It listens on 127.0.0.1 unless told another address.
#include <functional>
#include <memory>
#include <vector>

#include "crash/comm_buffers.h"
#include "crash/comm_frames.h"
#include "crash/comm_players.h"
#include "crash/comm_send.h"
#include "crash/event_waiter.h"
#include "platform/types.h"
#include "platform/winsock.h"

class CommServer final : public WaiterServer, public CommSendOwner {
 public:
  using AcceptHandler = void (*)(CommServer* server, u32 player, u32 index);
  using ReceiveHandler = void (*)(CommServer* server, u32 player, const u8* data, u32 length);
  using DisconnectHandler = void (*)(CommServer* server, u32 player, u32 index, u32 closing);
  using LogFunction = CommLog::Function;
  // Seconds since 1970; tests replace it.
  using Clock = std::function<u32()>;

  // A released id is handed out again only after this many seconds.
  static constexpr u32 kReuseSeconds = 600;
  // A connection that has held part of a message this many seconds (since
  // it came, or since its last whole one) is dropped.
  static constexpr u32 kStalledSeconds = 60;

  // Player records of at least 20 bytes.
  explicit CommServer(u32 record_size = 20);
  ~CommServer() override;
  CommServer(const CommServer&) = delete;
  CommServer& operator=(const CommServer&) = delete;

  // 1 listening, 0 failed, 3 the LZO library failed its start-up test.
  // Port 0 takes a free port (port() tells which).
  int start(EventWaiter* waiter, u16 port, AcceptHandler accept, ReceiveHandler receive, DisconnectHandler disconnect,
            void* user_data, u32 mode);
  void close();
  // 1 when the message was queued.
  int write(u32 player, const void* data, u16 length);
  // 1 when the player existed.
  int disconnect_player(u32 player);
  int disconnect_all();
  bool get_player_socket(u32 player, plat::SOCKET* socket) const;
  // The player's record (its first words the server's, the rest the
  // owner's); null for an id that is no valid player.
  CommPlayerWords* find_player(u32 player);
  bool is_player(u32 player) const { return players_.valid(player); }
  u32 first_player() const { return players_.first(); }
  u32 next_player(u32 player) const { return players_.next(player); }

  void set_log_function(LogFunction f) { log_.set_function(f); }
  void set_log_level(i32 level) { log_.set_level(level); }
  LogFunction log_function() const { return log_.function(); }
  i32 log_level() const { return log_.level(); }
  // Send records and bytes, receive records and bytes in flight.
  void get_statistics(u32* send_records, u32* send_bytes, u32* receive_records, u32* receive_bytes) const;
  // Takes a word and does nothing (kept for callers of the interface).
  void notify(u32) {}
  // Drops the stalled connections (see kStalledSeconds); the owner's loop
  // calls it now and then, the server's events do too. The count dropped.
  u32 drop_stalled();
  // True while out of descriptors: accepting waits for one to free.
  bool accepting_paused() const { return accept_paused_; }

  // Before start: the dotted IPv4 address to listen on (127.0.0.1 by
  // default); false, and nothing changed, for text that is no address.
  bool set_bind_address(const char* address);
  void set_clock(Clock clock);
  // The clock used unless replaced.
  static u32 seconds_since_1970();
  void set_scales(u32 recv_scale, u32 send_scale);
  void set_backlog(i32 backlog) { backlog_ = backlog; }

  // What the waiter asks.
  bool started() const override { return started_ != 0; }
  void on_listen_event() override;
  void on_connection_event(int offset) override;
  // Does nothing: the range start is asked of the waiter when needed.
  void set_connection_base(int) override {}

  u16 port() const { return port_; }
  u32 mode() const { return mode_; }
  void* user_data() const { return user_data_; }
  plat::SOCKET listen_socket() const { return listen_socket_; }
  u32 connection_count() const { return u32(connections_.size()); }
  u32 connection_capacity() const { return connection_capacity_; }
  // The player of a connection index, 0 outside the table.
  u32 player_at(u32 index) const { return index < connections_.size() ? connections_[index]->player : 0; }
  const CommLink* link_of(u32 player) const;
  u32 player_count() const { return players_.count(); }
  u32 player_capacity() const { return players_.capacity(); }
  u32 player_record_size() const { return players_.record_size(); }
  u32 first_free_player() const { return players_.first_free(); }
  u32 sends_completed() const { return sends_completed_; }
  u32 receives_completed() const { return receives_completed_; }
  void clear_completion_counts() { sends_completed_ = receives_completed_ = 0; }
  u32 pooled_send_records() const { return sender_.records().pooled(); }
  u32 pooled_receive_records() const { return receives_.pooled(); }

 private:
  struct Connection {
    plat::SOCKET socket = plat::INVALID_SOCKET;
    u32 player = 0;
    CommLink link;
    CommRecvBuffer buffer;
    bool removing = false;  // its disconnect handler runs
    u32 quiet_since = 0;    // when it came, last sent a whole message or held nothing
  };

  static void receive_routine(u32 error, u32 bytes, plat::WSAOVERLAPPED* overlapped, u32 flags);
  static void deliver(void* context, const u8* data, u32 n);

  void on_send_completed(CommSendRecord* record, u32 error) override;
  void on_receive_completed(CommSendRecord* record, u32 error, u32 bytes);
  // The connection of a live player whose socket is `socket` (any socket
  // when INVALID_SOCKET); null when there is none.
  Connection* connection_of(u32 player, plat::SOCKET socket = plat::INVALID_SOCKET) const;
  // The new player's id.
  u32 add_player(plat::SOCKET socket);
  // Closes the player's socket and removes it (true); inside its receive
  // handling only asks for that.
  bool drop(u32 index);
  void remove_player(u32 index);
  // Out of descriptors: stops the accept events until one frees.
  void pause_accepting();
  void resume_accepting();
  // 0 posted (finished or pending), else the error of a post that failed.
  int post_receive(Connection& c);
  void flush(Connection& c, int reason);

  u32 started_ = 0;
  u32 mode_ = 0;
  u32 recv_scale_ = 1;
  u32 send_scale_ = 1;
  i32 backlog_ = 128;
  AcceptHandler accept_handler_ = nullptr;
  ReceiveHandler receive_handler_ = nullptr;
  DisconnectHandler disconnect_handler_ = nullptr;
  void* user_data_ = nullptr;
  plat::SOCKET listen_socket_ = plat::INVALID_SOCKET;
  plat::WSAEVENT listen_event_ = nullptr;
  bool accept_paused_ = false;
  u32 paused_at_ = 0;
  plat::WSAEVENT shared_event_ = nullptr;  // every player's close notification
  EventWaiter* waiter_ = nullptr;
  u32 bind_address_;
  u16 port_ = 0;
  u32 connection_capacity_ = 0;
  std::vector<std::unique_ptr<Connection>> connections_;
  CommLog log_;
  u32 sends_completed_ = 0;
  u32 receives_completed_ = 0;
  CommPlayerTable players_;
  Clock clock_;
  CommScratch scratch_;
  CommPacker packer_;
  CommSender sender_{kCommServerRecordHeader, 32};
  CommRecordPool receives_{kCommRecvGuardHead, kCommRecvGuardTail, kCommServerRecordHeader, 16};
  int receiving_ = 0;         // receive handlings under way
  bool close_asked_ = false;  // close was called inside one
  bool socket_user_ = false;
};
