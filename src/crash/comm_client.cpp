/*
 * Runs the client's end of one TCP connection, whose socket events arrive through a slot in an
 * EventWaiter. connect sets up the socket, slot and event; write frames messages into the link's
 * queue, which flush_send passes to the sender; on_network_event turns socket events into state
 * changes, received data and closing. The receive handler may itself ask for a disconnect or
 * close, so both are put off while kInReceive is set, and on_network_event carries them out once
 * the handling ends.
 */
#include "crash/comm_client.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/err.h"
#include "core/misc.h"
#include "crash/event_waiter.h"
#include "platform/lzo.h"

namespace {

// Client objects that started the socket layer; the last one stops it.
int g_socket_users = 0;

// WSAEventSelect makes the socket non-blocking, so a connect that has merely started reports one
// of these codes.
bool connect_under_way(int e) {
  return e == plat::WSAEWOULDBLOCK || e == plat::WSAEINPROGRESS || e == plat::WSAEALREADY;
}

}  // namespace

CommClient::CommClient() = default;

CommClient::~CommClient() {
  close();
  sender_.records().release();
  // socket_user_ makes an object count once however often it connects, so the count reaches 0 only
  // with the last user.
  if (socket_user_ && --g_socket_users == 0) plat::WSACleanup();
}

int CommClient::slot() const { return waiter_ ? waiter_->client_slot(this) : -1; }

// ------------------------------------------------------------ connecting

int CommClient::connect(EventWaiter* waiter, const char* address, u16 port, ReceiveHandler handler, u32 user_data,
                        u32 mode) {
  close();
  if (!socket_user_) {
    plat::WSADATA data;
    if (g_socket_users++ == 0 && plat::WSAStartup(plat::MAKEWORD(2, 0), &data) != 0) err.fatal("cannot load winsock");
    socket_user_ = true;
  }
  receive_handler_ = handler;
  user_data_ = user_data;
  waiter_ = waiter;
  mode_ = mode;
  sends_completed_ = 0;
  receive_events_ = 0;

  socket_ = plat::WSASocket(plat::AF_INET, plat::SOCK_STREAM, plat::IPPROTO_TCP, nullptr, 0, plat::WSA_FLAG_OVERLAPPED);
  if (socket_ == plat::INVALID_SOCKET) {
    log_(2, "socket error");
    return 0;
  }
  int size = int(4096 * recv_scale_);
  plat::setsockopt(socket_, plat::SOL_SOCKET, plat::SO_RCVBUF, reinterpret_cast<const char*>(&size), sizeof size);
  int length = sizeof size;
  plat::getsockopt(socket_, plat::SOL_SOCKET, plat::SO_RCVBUF, reinterpret_cast<char*>(&size), &length);
  size = int(32768 * send_scale_);
  plat::setsockopt(socket_, plat::SOL_SOCKET, plat::SO_SNDBUF, reinterpret_cast<const char*>(&size), sizeof size);
  length = sizeof size;
  plat::getsockopt(socket_, plat::SOL_SOCKET, plat::SO_SNDBUF, reinterpret_cast<char*>(&size), &length);

  // Without a slot of its own in the waiter the client could not hear its
  // socket: the connect fails.
  if (!add_connection(plat::inet_addr(address ? address : ""), port)) {
    plat::closesocket(socket_);
    socket_ = plat::INVALID_SOCKET;
    return 0;
  }
  // Must follow add_connection, which sets state_ to 0.
  state_ = kCreated;

  plat::SOCKADDR_IN to{};
  to.sin_family = plat::AF_INET;
  to.sin_port = plat::htons(port);
  to.sin_addr.s_addr = address_;
  int r = plat::connect(socket_, reinterpret_cast<const plat::SOCKADDR*>(&to), sizeof to);
  if (r == 0) {
    log_(302, "[server connected immediately]");
    set_state(kConnected);
    active_ = 2;
    // The result is 2 for a connection made at once and 1, further down, for one under way. Either
    // becomes 3 when comm_lzo_ready reports false, though the connection is kept; 0 means that
    // connecting failed.
    return comm_lzo_ready() ? 2 : 3;
  }
  int e = plat::WSAGetLastError();
  if (connect_under_way(e)) {
    log_(302, "[connecting server...]");
    set_state(kConnecting);
    active_ = 1;
    return comm_lzo_ready() ? 1 : 3;
  }
  log_(3, "connect server error, errno=%d", e);
  plat::closesocket(socket_);
  remove_connection();
  return 0;
}

bool CommClient::add_connection(u32 address, u16 port) {
  // Looks the client up in waiter_, so connect has to store the waiter before it calls this.
  int s = slot();
  if (s < 0) return false;
  event_ = plat::WSACreateEvent();
  // Selected before connect is called, so that the event is already in place when the outcome
  // arrives.
  plat::WSAEventSelect(socket_, event_, plat::FD_READ | plat::FD_CONNECT | plat::FD_CLOSE);
  waiter_->replace_handle(s, event_);
  address_ = address;
  port_ = port;
  state_ = 0;
  state_words_[0] = state_words_[1] = 0;
  links_[0].init(Misc::get_time());
  if (mode_ >= 1 && mode_ <= 3) recv_buffers_[0].release();
  connection_count_ = 1;
  return true;
}

void CommClient::drop_event() {
  if (!event_) return;
  // Ends the socket's use of the event before the event is given back to the waiter or closed.
  plat::WSAEventSelect(socket_, nullptr, 0);
  if (waiter_)
    waiter_->give_back_slot(slot(), event_);
  else
    plat::WSACloseEvent(event_);
  event_ = nullptr;
}

void CommClient::remove_connection() {
  // Forgets the socket without closing it, so callers close the handle before they call this.
  if (connection_count_ == 0) return;
  state_ = kRemoved;
  links_[0].queue.release();
  recv_buffers_[0].release();
  drop_event();
  socket_ = plat::INVALID_SOCKET;
  connection_count_ = 0;
}

void CommClient::set_state(i32 state) {
  i32 old = state_;
  state_ = state;
  // Only the step into kConnected flushes; it sends what write queued while the connection was
  // being made.
  if (state == kConnected && old != kConnected) flush_send(1);
}

// Once the connection is removed this reports kFailed, whatever state_ holds.
i32 CommClient::get_state() const { return connection_count_ ? state_ : kFailed; }

int CommClient::disconnect() {
  if (connection_count_ == 0) return 0;
  // The handler runs while receive is still working through the receive buffer, which
  // remove_connection would free. The request is only noted, and 1 is returned as for a disconnect
  // done at once.
  if (links_[0].flags & CommLink::kInReceive) {
    links_[0].flags |= CommLink::kDisconnectAsked;
    return 1;
  }
  log_(302, "[disconnecting from server]");
  drop_event();
  plat::closesocket(socket_);
  remove_connection();
  return 1;
}

void CommClient::close() {
  // remove_connection leaves active_ set, so a close after a disconnect still goes on to release
  // the send records and let go of the waiter.
  if (!active_) return;
  // Inside the receive handling the buffers being read must stay: the close
  // follows when the handling ends.
  if (connection_count_ && (links_[0].flags & CommLink::kInReceive)) {
    close_asked_ = true;
    return;
  }
  if (connection_count_) {
    state_ = kRemoved;
    links_[0].queue.release();
    recv_buffers_[0].release();
    drop_event();
    plat::closesocket(socket_);
    socket_ = plat::INVALID_SOCKET;
  }
  connection_count_ = 0;
  // Sends still out finish (aborted) here and their records come back.
  plat::SleepEx(2, true);
  sender_.records().release();
  links_[0].queue.release();
  recv_buffers_[0].release();
  waiter_ = nullptr;
  active_ = 0;
}

void CommClient::get_statistics(u32* records, u32* bytes, u32* unused1, u32* unused2) const {
  if (records) *records = sender_.records().records_in_flight();
  if (bytes) *bytes = sender_.records().bytes_in_flight();
  if (unused1) *unused1 = 0;
  if (unused2) *unused2 = 0;
}

// ------------------------------------------------------------ writing

int CommClient::write(const void* data, u16 length) {
  if (connection_count_ == 0) {
    log_(106, "[cannot write, invalid server]");
    return 0;
  }
  switch (state_) {
    case kFailed:
      log_(201, "[cannot write, connection failed]");
      return 0;
    case kRemoved:
      log_(201, "[cannot write, connection disconnected]");
      return 0;
    case kCreated:
      log_(201, "[cannot write, connection not initiated]");
      return 0;
    case kConnecting:
      log_(201, "[socket not connected, queueing out whole message]");
      break;
    case kConnected:
      if (links_[0].reset) return 0;
      break;
    default:
      return 0;
  }
  // While connecting, the framed message just stays in the queue until set_state flushes it.
  comm_frame_message(links_[0].queue, mode_, static_cast<const u8*>(data), length, packer_);
  if (state_ == kConnected) flush_send(0);
  return 1;
}

void CommClient::flush_send(int reason) {
  if (connection_count_) sender_.flush(links_[0], this, socket_, 0, reason, log_);
}

void CommClient::on_send_completed(CommSendRecord* r, u32 error) {
  // A completion can arrive after its connection has gone or been replaced. The socket comparison
  // then passes a null link, so the old send is not booked on the new connection.
  bool ours = connection_count_ && r->socket == socket_;
  if (sender_.complete(r, error, ours ? &links_[0] : nullptr, log_, &sends_completed_)) flush_send(CommSender::kFlush);
}

// ------------------------------------------------------------ events

void CommClient::deliver(void* context, const u8* data, u32 n) {
  auto* c = static_cast<CommClient*>(context);
  if (c->receive_handler_) c->receive_handler_(c, data, n);
}

void CommClient::receive(int read_error, int* close) {
  u8* block = scratch_.take(kCommBlock);
  // An event error sets n to 0 without reading, so read_error has to be tested before n == 0 is
  // taken as the peer's close.
  int n = read_error ? 0 : plat::recv(socket_, reinterpret_cast<char*>(block), int(kCommBlock), 0);
  if (read_error) {
    // The event carried an error: nothing is read.
  } else if (n > 0) {
    ++receive_events_;
    CommLink& link = links_[0];
    link.flags |= CommLink::kInReceive;
    // TCP keeps no message borders, so in modes 1 and 2 the bytes are collected until frames are
    // whole. In other modes the handler gets each piece just as recv returned it.
    if (mode_ == 1 || mode_ == 2) {
      recv_buffers_[0].append(block, u32(n));
      comm_read_frames(recv_buffers_[0], mode_, scratch_, deliver, this);
    } else {
      deliver(this, block, u32(n));
    }
    link.flags &= u8(~CommLink::kInReceive);
  } else if (n == 0) {
    // A recv of 0 bytes is the peer's orderly close and carries no error code; a nonzero one is
    // supplied because the caller takes 0 to mean no close.
    if (!*close) *close = plat::WSAECONNRESET;
  } else {
    int e = plat::WSAGetLastError();
    if (e == plat::WSAENOTCONN) {
      log_(203, "[read before connection established]");
      if (!*close) *close = plat::WSAECONNABORTED;
    } else if (e == plat::WSAECONNRESET) {
      log_(103, "[read return errno is %d, disconnect now]", e);
      if (!*close) *close = plat::WSAECONNRESET;
    } else if (e != plat::WSAEWOULDBLOCK) {
      // WSAEWOULDBLOCK only means that nothing is there to read. Other errors that reach this
      // branch are logged and leave the connection open.
      log_(103, "[read returns fail, errno is %d]", e);
    }
  }
  scratch_.give(block);
}

int CommClient::on_network_event() {
  if (connection_count_ == 0) return 0;
  plat::WSANETWORKEVENTS events{};
  // This call also clears the socket's recorded events and resets the event object, so whatever it
  // reports has to be handled in this pass.
  if (plat::WSAEnumNetworkEvents(socket_, event_, &events) != 0) return 0;
  int close_code = 0;
  bool closing = false;
  // The first code noted stands. closing is kept apart from the code because FD_CLOSE can come
  // with code 0 for an orderly close.
  auto note_close = [&](int code) {
    if (!closing) close_code = code;
    closing = true;
  };
  // Handled before FD_READ, so that when both come together the state is already kConnected and
  // the receive handler can write.
  if ((events.lNetworkEvents & plat::FD_CONNECT) && state_ == kConnecting) {
    int e = events.iErrorCode[plat::FD_CONNECT_BIT];
    if (e == 0) {
      log_(302, "[server connected]");
      set_state(kConnected);
    } else if (!connect_under_way(e)) {
      state_ = kFailed;
      log_(102, "connect server error, errno=%d", e);
      note_close(plat::WSAECONNABORTED);
    }
  }
  if (connection_count_ && (events.lNetworkEvents & plat::FD_READ)) {
    int code = 0;
    receive(events.iErrorCode[plat::FD_READ_BIT], &code);
    if (code) note_close(code);
    // A close outranks a disconnect asked for in the same handling: it removes the connection as
    // well, and the next init clears the flag left behind. Both paths return -1, since the
    // connection is gone.
    if (close_asked_) {
      close_asked_ = false;
      close();
      return -1;
    }
    if (links_[0].flags & CommLink::kDisconnectAsked) {
      links_[0].flags &= u8(~CommLink::kDisconnectAsked);
      disconnect();
      return -1;
    }
  }
  if (events.lNetworkEvents & plat::FD_CLOSE) note_close(events.iErrorCode[plat::FD_CLOSE_BIT]);
  // Gives waiting bytes another chance to go out on each event, unless the connection is about to
  // be dropped.
  if (connection_count_ && state_ == kConnected && !closing) flush_send(2);
  // 0 tells the caller that this pass dropped nothing, -1 that the connection was removed.
  if (!closing || connection_count_ == 0) return 0;
  log_(302, "[server disconnect, %d]", close_code);
  drop_event();
  plat::closesocket(socket_);
  remove_connection();
  return -1;
}
