/*
 * Runs a TCP message server on its owner's thread, driven by the waiter's events and by completion
 * routines that run in alertable waits. The listening event accepts a player, gives it an id and
 * posts its receives; each receive completion reassembles and delivers messages, then posts a
 * replacement. All players share one event for close notifications. Player records map ids to
 * places in the connection array, and the two must agree at all times. Dropping a player or
 * closing the server during receive handling is only noted, and is carried out when the handling
 * ends.
 */
#include "crash/comm_server.h"

#include <ctime>

#include "core/err.h"
#include "core/misc.h"

namespace {

// A receive that ended with one of these, or with no bytes, means the
// player's end is gone.
bool receive_ended(u32 e) {
  return e == 0 || e == u32(plat::WSAECONNRESET) || e == u32(plat::WSAECONNABORTED) ||
         e == u32(plat::WSA_OPERATION_ABORTED);
}

// Who the frame reader hands a player's messages to.
struct ServerDelivery {
  CommServer* server;
  u32 player;
  CommServer::ReceiveHandler handler;
  u32 delivered = 0;
};

}  // namespace

u32 CommServer::seconds_since_1970() { return u32(std::time(nullptr)); }

// Until another bind address is set, the server listens on the loopback address. The minimum of 20
// bytes holds the five words that each player record starts with.
CommServer::CommServer(u32 record_size)
    : bind_address_(plat::inet_addr("127.0.0.1")), players_(record_size, 20), clock_(seconds_since_1970) {}

CommServer::~CommServer() {
  close();
  sender_.records().release();
  receives_.release();
  if (socket_user_) plat::WSACleanup();
}

bool CommServer::set_bind_address(const char* address) {
  u32 a = plat::inet_addr(address);
  if (a == plat::INADDR_NONE) return false;
  bind_address_ = a;
  return true;
}

// An empty function brings back the default, so the clock can be called without a test.
void CommServer::set_clock(Clock clock) { clock_ = clock ? std::move(clock) : Clock(seconds_since_1970); }

void CommServer::set_scales(u32 recv_scale, u32 send_scale) {
  recv_scale_ = recv_scale;
  send_scale_ = send_scale;
  sender_.records().set_limit(32 * recv_scale);
  // Equals the number of receives posted for a new player. The socket buffer sizes are set from
  // the scales only in start, so a change reaches them at the next start.
  receives_.set_limit(16 * send_scale);
}

void CommServer::get_statistics(u32* send_records, u32* send_bytes, u32* receive_records, u32* receive_bytes) const {
  if (send_records) *send_records = sender_.records().records_in_flight();
  if (send_bytes) *send_bytes = sender_.records().bytes_in_flight();
  if (receive_records) *receive_records = receives_.records_in_flight();
  if (receive_bytes) *receive_bytes = receives_.bytes_in_flight();
}

// ------------------------------------------------------------ starting

int CommServer::start(EventWaiter* waiter, u16 port, AcceptHandler accept, ReceiveHandler receive,
                      DisconnectHandler disconnect, void* user_data, u32 mode) {
  close();
  // The socket layer is started once per object, not once per start; the destructor gives it back.
  if (!socket_user_) {
    plat::WSADATA data;
    if (plat::WSAStartup(plat::MAKEWORD(2, 0), &data) != 0) err.fatal("cannot load winsock");
    socket_user_ = true;
  }
  accept_handler_ = accept;
  receive_handler_ = receive;
  disconnect_handler_ = disconnect;
  user_data_ = user_data;
  waiter_ = waiter;
  mode_ = mode;
  clear_completion_counts();

  plat::SOCKET s =
      plat::WSASocket(plat::AF_INET, plat::SOCK_STREAM, plat::IPPROTO_TCP, nullptr, 0, plat::WSA_FLAG_OVERLAPPED);
  if (s == plat::INVALID_SOCKET) {
    log_(2, "socket error");
    return 0;
  }
  // Nothing needs undoing beyond the socket and the waiter, because the listening members and
  // started_ are set only after the last step that can fail this way.
  auto fail = [&] {
    plat::closesocket(s);
    waiter_ = nullptr;
    return 0;
  };
  plat::LINGER linger{};
  int length = sizeof linger;
  plat::getsockopt(s, plat::SOL_SOCKET, plat::SO_LINGER, reinterpret_cast<char*>(&linger), &length);
  // With lingering off, closesocket returns at once and the system goes on sending what is left in
  // the background.
  linger.l_onoff = 0;
  plat::setsockopt(s, plat::SOL_SOCKET, plat::SO_LINGER, reinterpret_cast<const char*>(&linger), sizeof linger);
  int size = int(8192 * recv_scale_);
  plat::setsockopt(s, plat::SOL_SOCKET, plat::SO_RCVBUF, reinterpret_cast<const char*>(&size), sizeof size);
  size = int(16384 * send_scale_);
  plat::setsockopt(s, plat::SOL_SOCKET, plat::SO_SNDBUF, reinterpret_cast<const char*>(&size), sizeof size);

  log_(301, "[attempt binding TCP port %d]", port);
  plat::SOCKADDR_IN at{};
  at.sin_family = plat::AF_INET;
  at.sin_port = plat::htons(port);
  at.sin_addr.s_addr = bind_address_;
  if (plat::bind(s, reinterpret_cast<const plat::SOCKADDR*>(&at), sizeof at) != 0) {
    log_(3, "bind error");
    return fail();
  }
  length = sizeof at;
  // Port 0 lets the system choose, so the real port is read back from the socket.
  plat::getsockname(s, reinterpret_cast<plat::SOCKADDR*>(&at), &length);
  port_ = plat::ntohs(at.sin_port);
  log_(302, "[success binding TCP port %d]", port_);
  if (plat::listen(s, backlog_) != 0) {
    log_(4, "fail listen");
    return fail();
  }
  log_(303, "[success listen TCP port %d]", port_);

  // The waiter must already have a slot for this server before start is called.
  int slot = waiter ? waiter->server_slot(this) : -1;
  if (slot < 0) {
    log_(1, "This CommServer not registered in poll_fd_array");
    return fail();
  }
  listen_socket_ = s;
  listen_event_ = plat::WSACreateEvent();
  plat::WSAEventSelect(s, listen_event_, plat::FD_ACCEPT | plat::FD_CLOSE);
  waiter->replace_handle(slot, listen_event_);
  started_ = 1;
  // A result of 3 still leaves the server started and listening, so it needs a close like a result
  // of 1.
  return comm_lzo_ready() ? 1 : 3;
}

void CommServer::close() {
  if (!started_) return;
  // Inside a receive handling the buffer being read must stay: the close
  // follows when the handling ends.
  if (receiving_) {
    close_asked_ = true;
    return;
  }
  // The handlers run before anything is torn down, so ids and indices still resolve. The last
  // argument is 1 here and 0 when a single player is removed.
  for (size_t i = connections_.size(); i-- > 0;)
    if (disconnect_handler_) disconnect_handler_(this, connections_[i]->player, u32(i), 1);
  for (auto& c : connections_) {
    plat::closesocket(c->socket);
    c->link.queue.release();
    c->buffer.release();
  }
  connections_.clear();
  // The closed sockets' operations finish (aborted) here; their records come
  // back and find no player.
  plat::SleepEx(2, true);
  players_.clear();
  waiter_->set_connection_slots(this, 0);
  shared_event_ = nullptr;
  connection_capacity_ = 0;
  connections_.shrink_to_fit();
  // The event is detached from the socket before the waiter gets it back.
  plat::WSAEventSelect(listen_socket_, nullptr, 0);
  waiter_->give_back_slot(waiter_->server_slot(this), listen_event_);
  listen_event_ = nullptr;
  waiter_ = nullptr;
  accept_paused_ = false;
  plat::closesocket(listen_socket_);
  listen_socket_ = plat::INVALID_SOCKET;
  // Comes after the alertable sleep, so the records that returned to the pools during it are freed
  // too.
  sender_.records().release();
  receives_.release();
  started_ = 0;
}

// ------------------------------------------------------------ players

CommServer::Connection* CommServer::connection_of(u32 player, plat::SOCKET socket) const {
  // Checks the link both ways: the record must be in use and point to a connection that names the
  // same player. The socket, when given, tells a late completion of a removed player from a new
  // player who was handed the same id.
  const CommPlayerWords* r = players_.record(player);
  if (!r || !r->in_use || r->index >= connections_.size()) return nullptr;
  Connection* c = connections_[r->index].get();
  if (c->player != player || (socket != plat::INVALID_SOCKET && c->socket != socket)) return nullptr;
  return c;
}

CommPlayerWords* CommServer::find_player(u32 player) {
  return players_.valid(player) ? players_.record(player) : nullptr;
}

const CommLink* CommServer::link_of(u32 player) const {
  Connection* c = connection_of(player);
  return c ? &c->link : nullptr;
}

bool CommServer::get_player_socket(u32 player, plat::SOCKET* socket) const {
  Connection* c = connection_of(player);
  // The socket pointer may be null when only the yes or no matters.
  if (c && socket) *socket = c->socket;
  return c != nullptr;
}

void CommServer::pause_accepting() {
  if (accept_paused_) return;
  accept_paused_ = true;
  paused_at_ = clock_();
  log_(102, "[out of descriptors: accepting again when one frees]");
  // Until then the waiting connection would signal at every wait, and the
  // players' closes, which free descriptors, would never be seen.
  plat::WSAEventSelect(listen_socket_, listen_event_, plat::FD_CLOSE);
}

void CommServer::resume_accepting() {
  if (!accept_paused_ || !started_) return;
  accept_paused_ = false;
  plat::WSAEventSelect(listen_socket_, listen_event_, plat::FD_ACCEPT | plat::FD_CLOSE);
}

// Drops players who have held an unfinished message for kStalledSeconds. Only connections with
// unread or overflow bytes count; a player who is merely silent stays.
u32 CommServer::drop_stalled() {
  if (!started_) return 0;
  const u32 now = clock_();
  // Descriptors may have freed elsewhere in the process: try again now and
  // then.
  if (accept_paused_ && now != paused_at_) resume_accepting();
  u32 dropped = 0;
  for (size_t i = 0; started_ && i < connections_.size();) {
    Connection& c = *connections_[i];
    const bool part_held = c.buffer.write_position() != c.buffer.read_position() || c.buffer.overflow_length() != 0;
    const bool stalled = part_held && now - c.quiet_since >= kStalledSeconds;
    if (stalled) log_(302, "[player %d held part of a message %d seconds: dropped]", c.player, kStalledSeconds);
    // A removed player's place is taken by the last one: look at it again.
    if (stalled && drop(u32(i)))
      ++dropped;
    else
      ++i;
  }
  return dropped;
}

void CommServer::on_listen_event() {
  // Enumerating also resets the event and clears the socket's recorded events.
  plat::WSANETWORKEVENTS events{};
  if (plat::WSAEnumNetworkEvents(listen_socket_, listen_event_, &events) != 0) return;
  drop_stalled();
  if (!(events.lNetworkEvents & plat::FD_ACCEPT)) return;
  if (int e = events.iErrorCode[plat::FD_ACCEPT_BIT]) {
    log_(102, "[accept error %d]", e);
    return;
  }
  // Takes one connection per event. The accept call arms the notification again, so further
  // waiting connections signal the event once more.
  plat::SOCKET s = plat::accept(listen_socket_, nullptr, nullptr);
  if (s == plat::INVALID_SOCKET) {
    const int e = plat::WSAGetLastError();
    log_(102, "[accept error %d]", e);
    // Only a shortage of descriptors or buffers pauses accepting; after other errors the
    // notification stays selected.
    if (e == plat::WSAEMFILE || e == plat::WSAENOBUFS) pause_accepting();
    return;
  }
  log_(302, "[accept connection success]");
  u32 id = add_player(s);
  log_(302, "[a connection start, player id : %d]", id);
  // Posts 16 receives at scale 1 and 32 at scale 2. Each completion posts one replacement, which
  // keeps that number level.
  for (u32 i = 0; i < 16 * send_scale_; ++i) {
    // The accept handler may have sent the player away already.
    Connection* c = connection_of(id, s);
    if (!c) return;
    if (c->link.flags & CommLink::kDisconnectAsked) {
      disconnect_player(id);
      return;
    }
    if (int e = post_receive(*c)) {
      log_(103, "[read returns fail, errno is %d]", e);
      return;
    }
  }
}

u32 CommServer::add_player(plat::SOCKET s) {
  if (connections_.size() == connection_capacity_) {
    bool first = connection_capacity_ == 0;
    // Growing moves only the pointers, so references to Connection objects stay valid. The first
    // growth also asks the waiter for the slot of the shared event.
    connection_capacity_ += 10;
    connections_.reserve(connection_capacity_);
    if (first) waiter_->set_connection_slots(this, 1);
  }
  // Every player's close notification goes to one shared event.
  if (connections_.empty()) {
    shared_event_ = plat::WSACreateEvent();
    waiter_->replace_handle(waiter_->connection_slot(this), shared_event_);
  }
  // An accepted socket inherits the listening socket's event selection; this call replaces it with
  // the shared event and close notifications only.
  plat::WSAEventSelect(s, shared_event_, plat::FD_CLOSE);
  auto c = std::make_unique<Connection>();
  c->link.init(Misc::get_time());
  c->socket = s;
  u32 now = clock_();
  c->quiet_since = now;
  u32 index = u32(connections_.size());
  // The id must be chosen before the take, which removes a reused id from the free list.
  c->player = players_.next_id(now, kReuseSeconds);
  players_.take(c->player, index, now);
  u32 id = c->player;
  connections_.push_back(std::move(c));
  // Runs last, when the id, record and connection are all linked, so the handler can already write
  // to the player or disconnect it.
  if (accept_handler_) accept_handler_(this, id, index);
  return id;
}

void CommServer::on_connection_event(int) {
  // Bytes a player sent before it closed its end are handled before it goes.
  plat::SleepEx(0, true);
  // The shared event does not tell whose end closed, so every socket is asked. Resetting the event
  // for one loses nothing, because each socket keeps its own record until it is enumerated.
  for (size_t i = 0; started_ && i < connections_.size();) {
    Connection& c = *connections_[i];
    plat::WSANETWORKEVENTS events{};
    bool closed =
        plat::WSAEnumNetworkEvents(c.socket, shared_event_, &events) == 0 && (events.lNetworkEvents & plat::FD_CLOSE);
    if (closed) log_(302, "[client disconnect, %d]", events.iErrorCode[plat::FD_CLOSE_BIT]);
    // A removed player's place is taken by the last one: look at it again.
    if (!closed || !drop(u32(i))) ++i;
  }
  drop_stalled();
}

// Returns true only when the player was removed, and then another connection may stand at `index`.
// A player already being removed is left alone; one in receive handling is flagged, and
// on_receive_completed finishes the job.
bool CommServer::drop(u32 index) {
  Connection& c = *connections_[index];
  if (c.removing) return false;
  if (c.link.flags & CommLink::kInReceive) {
    c.link.flags |= CommLink::kDisconnectAsked;
    return false;
  }
  // Closing the socket aborts its outstanding receives. Their completions come later, find no
  // connection and just return their records.
  plat::closesocket(c.socket);
  remove_player(index);
  // A descriptor freed.
  resume_accepting();
  return true;
}

void CommServer::remove_player(u32 index) {
  Connection* c = connections_[index].get();
  // Keeps a disconnect handler that disconnects this same player from starting a second removal.
  c->removing = true;
  if (disconnect_handler_) disconnect_handler_(this, c->player, index, 0);
  c->link.queue.release();
  c->buffer.release();
  // Stamps the release time that next_id measures kReuseSeconds from.
  players_.release(c->player, clock_(), true);
  if (connections_.size() == 1) {
    // Gives the waiter a fresh, unsignalled event to hold in the slot until the next first player
    // brings a new shared one.
    waiter_->replace_handle(waiter_->connection_slot(this), plat::CreateEvent(nullptr, false, false, nullptr));
    shared_event_ = nullptr;
  }
  if (index + 1 < connections_.size()) {
    // The last connection fills the gap, and its record must follow. With four connections,
    // removing index 1 moves the one at 3 to 1 and sets its player's index to 1.
    connections_[index] = std::move(connections_.back());
    players_.record(connections_[index]->player)->index = index;
  }
  connections_.pop_back();
}

int CommServer::disconnect_player(u32 player) {
  Connection* c = connection_of(player);
  if (!c || c->removing) return 0;
  if (c->link.flags & CommLink::kInReceive) {
    // Answers 1 although the player is still connected; the removal follows when the handling
    // ends.
    c->link.flags |= CommLink::kDisconnectAsked;
    return 1;
  }
  log_(302, "[disconnecting player %d]", player);
  drop(players_.record(player)->index);
  return 1;
}

int CommServer::disconnect_all() {
  log_(302, "[disconnecting all players]");
  // Goes backward, so the connection moved into a gap is one already visited. Players in receive
  // handling are only flagged.
  for (size_t i = connections_.size(); i-- > 0;)
    if (i < connections_.size()) drop(u32(i));
  return 1;
}

// ------------------------------------------------------------ sending

int CommServer::write(u32 player, const void* data, u16 length) {
  Connection* c = connection_of(player);
  if (!c) {
    log_(106, "[cannot write, unknown player id %d]", player);
    return 0;
  }
  if (c->link.reset) return 0;
  // The message joins the queue behind unsent bytes. A result of 1 means queued, not sent: while
  // the link is busy the flush returns at once, and a later completion sends the rest.
  comm_frame_message(c->link.queue, mode_, static_cast<const u8*>(data), length, packer_);
  flush(*c, CommSender::kSending);
  return 1;
}

void CommServer::flush(Connection& c, int reason) { sender_.flush(c.link, this, c.socket, c.player, reason, log_); }

void CommServer::on_send_completed(CommSendRecord* r, u32 error) {
  Connection* c = connection_of(r->player, r->socket);
  // Without a connection the record is still taken back, and complete then answers false, so the
  // flush never sees a null connection.
  if (sender_.complete(r, error, c ? &c->link : nullptr, log_, &sends_completed_)) flush(*c, CommSender::kFlush);
}

// ------------------------------------------------------------ receiving

int CommServer::post_receive(Connection& c) {
  // These records carry guards of their own, which receive_routine tests before it trusts the
  // owner pointer.
  CommSendRecord* r = receives_.take(this, c.socket, c.player);
  u32 done = 0, flags = 0;
  // Bytes found at once still reach the completion routine only, so every
  // block is handled once, there.
  if (plat::WSARecv(c.socket, &r->buffer, 1, &done, &flags, &r->overlapped, receive_routine) == 0) {
    r->status = 0;
    return 0;
  }
  r->status = plat::WSAGetLastError();
  if (r->status == plat::WSA_IO_PENDING) return 0;
  int e = r->status;
  // A receive that failed to start gets no completion, so its record is returned here.
  receives_.give(r);
  return e;
}

void CommServer::receive_routine(u32 error, u32 bytes, plat::WSAOVERLAPPED* overlapped, u32) {
  CommSendRecord* r = CommSendRecord::of(overlapped);
  if (!r->live(kCommRecvGuardHead, kCommRecvGuardTail) || !r->owner) return;
  static_cast<CommServer*>(r->owner)->on_receive_completed(r, error, bytes);
}

void CommServer::deliver(void* context, const u8* data, u32 n) {
  auto* d = static_cast<ServerDelivery*>(context);
  ++d->delivered;
  if (d->handler) d->handler(d->server, d->player, data, n);
}

void CommServer::on_receive_completed(CommSendRecord* r, u32 error, u32 bytes) {
  u32 id = r->player;
  plat::SOCKET s = r->socket;
  Connection* c = connection_of(id, s);
  // No error and no bytes means the player closed its end in the ordinary way. The link is only
  // marked reset, which stops writes and new receives; the close notification removes the player.
  if (c && (error || bytes == 0)) {
    if (receive_ended(error) && !c->link.reset) {
      c->link.reset = 1;
      log_(302, "[async receive disconnect message]");
    }
  } else if (c) {
    log_(501, "[async receive message finish]");
    ++receives_completed_;
    // Removing the player and closing the server wait for the handling.
    c->link.flags |= CommLink::kInReceive;
    // This is a count, because a handler that waits alertably can run another completion inside
    // this one.
    ++receiving_;
    ServerDelivery d{this, id, receive_handler_};
    if (mode_ == 1 || mode_ == 2) {
      // A part of a frame stays in the buffer until later blocks complete it, and one block may
      // also finish several frames.
      c->buffer.append(r->data(), bytes);
      comm_read_frames(c->buffer, mode_, scratch_, deliver, &d);
    } else {
      deliver(&d, r->data(), bytes);
    }
    --receiving_;
    c->link.flags &= u8(~CommLink::kInReceive);
    // Bytes that finish no message do not renew the time, so a player trickling in a long message
    // still counts as stalled.
    if (d.delivered || c->buffer.write_position() == c->buffer.read_position()) c->quiet_since = clock_();
  }
  receives_.give(r);
  // Only the outermost handling carries out a close that was asked for meanwhile.
  if (close_asked_ && receiving_ == 0) {
    close_asked_ = false;
    close();
    return;
  }
  // Looked up afresh, as the receive may belong to a player already removed; then nothing more is
  // posted.
  c = connection_of(id, s);
  if (!c) return;
  if (c->link.flags & CommLink::kDisconnectAsked) {
    // The in-receive flag is already cleared, so this disconnect removes the player directly.
    c->link.flags &= u8(~CommLink::kDisconnectAsked);
    disconnect_player(id);
    return;
  }
  if (!c->link.reset) post_receive(*c);
}
