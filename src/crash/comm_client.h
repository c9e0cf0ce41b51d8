#pragma once
// A TCP client that keeps one connection to a message server, without
// threads of its own: its socket's network event sits in the handle table of
// an EventWaiter, whose waits call on_network_event; sends are overlapped and
// complete in the owner's alertable waits. Messages go out framed in the
// connection's mode (comm_frames.h), queued and sent one send record at a
// time, and come in reassembled from the byte stream, each handed to the
// receive handler. Failures show only in return values, the state and the
// optional log hook.
#include "crash/comm_buffers.h"
#include "crash/comm_frames.h"
#include "crash/comm_send.h"
#include "platform/types.h"
#include "platform/winsock.h"

class EventWaiter;

class CommClient final : public CommSendOwner {
 public:
  using ReceiveHandler = void (*)(CommClient* client, const u8* data, u32 length);
  using LogFunction = CommLog::Function;

  // Connection states.
  static constexpr i32 kFailed = -2;
  static constexpr i32 kRemoved = -1;
  static constexpr i32 kCreated = 0;
  static constexpr i32 kConnecting = 1;
  static constexpr i32 kConnected = 2;

  // Starts nothing: the socket layer needs no start here.
  CommClient();
  ~CommClient();
  CommClient(const CommClient&) = delete;
  CommClient& operator=(const CommClient&) = delete;

  // 0 failed, 1 a connect is under way, 2 connected at once, 3 the LZO
  // library failed its start-up test. `address` is a dotted IPv4 address.
  int connect(EventWaiter* waiter, const char* address, u16 port, ReceiveHandler handler, u32 user_data, u32 mode);
  // 1 when the message was queued, 0 when refused.
  int write(const void* data, u16 length);
  // 1 when there was a connection to drop.
  int disconnect();
  // Drops everything; safe at any time.
  void close();
  // The state of the connection, -2 when there is none.
  i32 get_state() const;
  // The waiter's call when the socket's event is signalled: -1 when the
  // connection was closed by it, else 0.
  int on_network_event();

  void set_log_function(LogFunction f) { log_.set_function(f); }
  void set_log_level(i32 level) { log_.set_level(level); }
  // Records and bytes in flight, and two counters that stay zero.
  void get_statistics(u32* records, u32* bytes, u32* unused1, u32* unused2) const;

  u32 active() const { return active_; }
  u32 mode() const { return mode_; }
  u32 user_data() const { return user_data_; }
  u32 connection_count() const { return connection_count_; }
  u32 sends_completed() const { return sends_completed_; }
  u32 receive_events() const { return receive_events_; }
  plat::SOCKET socket() const { return socket_; }
  const CommLink& link() const { return links_[0]; }
  u32 pooled_records() const { return sender_.records().pooled(); }

 private:
  static void deliver(void* context, const u8* data, u32 n);

  int slot() const;
  bool add_connection(u32 address, u16 port);
  void drop_event();
  void remove_connection();
  void set_state(i32 state);
  void flush_send(int reason);
  void on_send_completed(CommSendRecord* record, u32 error) override;
  // Reads one block in the event; a close code (or 0) through `close`.
  void receive(int read_error, int* close);

  u32 active_ = 0;
  u32 mode_ = 0;
  u32 recv_scale_ = 1;
  u32 send_scale_ = 1;
  ReceiveHandler receive_handler_ = nullptr;
  u32 user_data_ = 0;
  u32 connection_count_ = 0;
  u32 address_ = 0;
  u16 port_ = 0;
  plat::SOCKET socket_ = plat::INVALID_SOCKET;
  i32 state_ = 0;
  u32 state_words_[2] = {};
  plat::WSAEVENT event_ = nullptr;
  // One connection at most.
  CommRecvBuffer recv_buffers_[1];
  CommLink links_[1];
  EventWaiter* waiter_ = nullptr;
  CommLog log_;
  u32 sends_completed_ = 0;
  u32 receive_events_ = 0;
  bool close_asked_ = false;  // close was called inside the receive handling
  bool socket_user_ = false;  // counted among the socket layer's users
  CommScratch scratch_;
  CommPacker packer_;
  CommSender sender_{kCommSendRecordHeader, 16 * recv_scale_};
};
