/*
 * Runs a CommServer on a worker thread and replays its events on the owner's thread, so the
 * owner's handlers never run on the worker. Owner requests become blocks in the inbox, which the
 * worker's loop applies to its server between waits. The server's callbacks copy what they are
 * told into outbox blocks, and on_ready turns those into changes of the owner's player table and
 * handler calls. The two tables therefore agree only once the blocks in between are handled, and
 * both sides ignore requests for ids they no longer know. Handled blocks return to a pool both
 * threads share.
 */
#include "crash/comm_server_thread.h"

#include <algorithm>
#include <cstring>

#include "core/misc.h"

namespace {

// Gives every block of a chain back to the heap.
void free_block_chain(CommBlock* b) {
  while (b) {
    CommBlock* next = b->next;
    delete b;
    b = next;
  }
}

}  // namespace

// ------------------------------------------------------------ block lists

void CommBlockList::push(CommBlock* b) {
  // One producer: while its head is out, the other thread's take finds the
  // list empty, and no one else stores a head.
  CommBlock* old = head_.exchange(nullptr, std::memory_order_acq_rel);
  b->next = old;
  // Only with a single producer is nothing lost here: a second one could have stored a head since
  // the first exchange, and this store would drop its blocks.
  head_.exchange(b, std::memory_order_acq_rel);
}

// Pushing leaves the newest block first, so the detached chain is reversed: pushes of A, B, C are
// stored as C, B, A and returned as A, B, C. After the exchange the chain belongs to the caller
// alone.
CommBlock* CommBlockList::take_all() {
  CommBlock* b = head_.exchange(nullptr, std::memory_order_acq_rel);
  CommBlock* in_order = nullptr;
  while (b) {
    CommBlock* next = b->next;
    b->next = in_order;
    in_order = b;
    b = next;
  }
  return in_order;
}

CommBlock* CommBlockPool::take() {
  CommBlock* b;
  {
    std::lock_guard<std::mutex> g(lock_);
    b = head_;
    if (b) head_ = b->next;
  }
  // Allocation happens outside the lock. A block, new or reused, carries undefined or old contents
  // apart from its link, so make_block sets every header field.
  if (!b) b = new CommBlock;
  b->next = nullptr;
  return b;
}

// The tail is found before locking, since the caller still owns the chain; the lock then covers
// only the splice.
void CommBlockPool::give(CommBlock* first) {
  if (!first) return;
  CommBlock* last = first;
  while (last->next) last = last->next;
  std::lock_guard<std::mutex> g(lock_);
  last->next = head_;
  head_ = first;
}

// Detaches the spare list under the lock and frees it afterwards. The pool stays usable: the next
// take simply allocates.
void CommBlockPool::release() {
  CommBlock* b;
  {
    std::lock_guard<std::mutex> g(lock_);
    b = head_;
    head_ = nullptr;
  }
  free_block_chain(b);
}

// ------------------------------------------------------------ owner side

CommServerThread::CommServerThread(u32 record_size)
    : players_(record_size, u32(sizeof(CommThreadPlayer))), clock_(CommServer::seconds_since_1970) {}

CommServerThread::~CommServerThread() { stop(); }

bool CommServerThread::set_bind_address(const char* address) {
  if (plat::inet_addr(address) == plat::INADDR_NONE) return false;
  bind_address_ = address;
  return true;
}

// An empty clock restores the default. The worker gets its own copy at start while the owner keeps
// calling this one, so a replacement must bear calls from both threads.
void CommServerThread::set_clock(CommServer::Clock clock) {
  clock_ = clock ? std::move(clock) : CommServer::Clock(CommServer::seconds_since_1970);
}

void CommServerThread::set_scales(u32 recv_scale, u32 send_scale) {
  recv_scale_ = recv_scale;
  send_scale_ = send_scale;
}

// Restarts from a stopped state, then blocks until the worker reports through the ready event
// whether its server listens. Settings changed later do not reach the running server, except the
// log settings, which are posted as blocks.
int CommServerThread::start(EventWaiter* waiter, u16 port, AcceptHandler accept, ReceiveHandler receive,
                            DisconnectHandler disconnect, void* user_data, u32 mode) {
  stop();
  accept_handler_ = accept;
  receive_handler_ = receive;
  disconnect_handler_ = disconnect;
  user_data_ = user_data;
  mode_ = mode;
  port_ = port;
  stop_requested_ = false;
  start_failed_ = false;
  sends_completed_ = 0;
  receives_completed_ = 0;
  // Without a slot the ready event would have no place and nothing would
  // hand the blocks on.
  int slot = waiter ? waiter->object_slot(this) : -1;
  if (slot < 0) return 0;
  waiter_ = waiter;
  // Both events are auto-reset, so several posts may merge into one signal; each side therefore
  // takes the whole list when it wakes.
  work_event_ = plat::CreateEvent(nullptr, false, false, nullptr);
  ready_event_ = plat::CreateEvent(nullptr, false, false, nullptr);
  WorkerSettings settings{port,          mode,   recv_scale_,          send_scale_, backlog_,
                          bind_address_, clock_, worker_log_function_, log_.level()};
  // The settings are captured by value because the thread outlives this call's locals.
  if (!thread_.start([this, settings] { run_worker(settings); })) {
    plat::CloseHandle(work_event_);
    plat::CloseHandle(ready_event_);
    work_event_ = ready_event_ = nullptr;
    waiter_ = nullptr;
    return 0;
  }
  waiter->replace_handle(slot, ready_event_);
  // The wait is not alertable, so none of the owner's own completions run inside start. The worker
  // sets start_failed_ before it signals, which makes the flag valid right after.
  plat::WaitForMultipleObjectsEx(1, &ready_event_, false, plat::INFINITE_WAIT, false);
  if (start_failed_) {
    stop_requested_ = true;
    thread_.join();
    waiter->give_back_slot(slot, ready_event_);
    plat::CloseHandle(work_event_);
    work_event_ = ready_event_ = nullptr;
    waiter_ = nullptr;
    return 0;
  }
  enabled = 1;
  // A block posted between the worker's first signal and our wait for it.
  if (!outbox_.empty()) plat::SetEvent(ready_event_);
  return 1;
}

// The owner's handlers are told first, last index to first so the remaining indexes stay true, and
// while each player's record is still valid. Does nothing when not started.
void CommServerThread::stop() {
  if (!enabled) return;
  for (size_t i = player_ids_.size(); i-- > 0;) {
    if (disconnect_handler_) disconnect_handler_(this, player_ids_[i], u32(i), 1);
    players_.release(player_ids_[i], clock_(), false);
  }
  // The flag goes up before the signal, so the worker woken by it sees the request.
  stop_requested_ = true;
  plat::SetEvent(work_event_);
  // Everything below relies on the join: the lists, events and pool may be freed only when the
  // worker can no longer touch them. Requests still in the inbox are dropped unhandled.
  thread_.join();
  waiter_->give_back_slot(waiter_->object_slot(this), ready_event_);
  plat::CloseHandle(work_event_);
  work_event_ = ready_event_ = nullptr;
  free_block_chain(inbox_.take_all());
  free_block_chain(outbox_.take_all());
  free_block_chain(pending_);
  pending_ = pending_tail_ = nullptr;
  pending_count_ = 0;
  outbox_count_ = 0;
  free_blocks_.release();
  players_.clear();
  player_ids_.clear();
  player_ids_.shrink_to_fit();
  connection_capacity_ = 0;
  waiter_ = nullptr;
  enabled = 0;
}

CommBlock* CommServerThread::make_block(u8 kind, u32 player, const void* data, u32 length) {
  CommBlock* b = free_blocks_.take();
  b->kind = kind;
  b->zero = 0;
  b->player = player;
  // Longer data is cut: 3,000 bytes become 2,048, which also keeps the length within its 16 bits.
  b->length = u16(std::min(length, CommBlock::kData));
  if (b->length) std::memcpy(b->data, data, b->length);
  return b;
}

// The block is pushed before the signal; the other way round the worker could wake, find nothing
// and sleep again.
void CommServerThread::post_in(CommBlock* b) {
  inbox_.push(b);
  plat::SetEvent(work_event_);
}

// A result of 1 means only that the request was posted. The worker's server may have lost the
// player by then, and its answer is not passed back.
int CommServerThread::write(u32 player, const void* data, u32 length) {
  if (!enabled || !players_.valid(player)) {
    log_(106, "[cannot write, unknown player id %d]", player);
    return 0;
  }
  post_in(make_block(CommBlock::kWrite, player, data, length));
  return 1;
}

// Removes the player from the owner's table at once and lets the worker follow. Refusing the
// player being removed keeps its disconnect handler from starting the same removal again.
int CommServerThread::disconnect_player(u32 player) {
  if (!enabled || !players_.valid(player) || player == removing_) return 0;
  log_(302, "[disconnecting player %d]", player);
  remove_player(players_.record(player)->index);
  post_in(make_block(CommBlock::kDisconnect, player, nullptr, 0));
  return 1;
}

// Remembered for the next start too. The function is called by the worker's server, so it runs on
// the worker thread.
void CommServerThread::set_worker_log_function(LogFunction f) {
  worker_log_function_ = f;
  if (enabled) post_in(make_block(CommBlock::kSetLogFunction, 0, &f, sizeof f));
}

void CommServerThread::set_log_level(i32 level) {
  log_.set_level(level);
  if (enabled) post_in(make_block(CommBlock::kSetLogLevel, 0, &level, sizeof level));
}

// The cast holds because the constructor gives the table sizeof(CommThreadPlayer) as its minimum
// record size and the server's words come first in that struct.
CommThreadPlayer* CommServerThread::find_player(u32 player) {
  return players_.valid(player) ? reinterpret_cast<CommThreadPlayer*>(players_.record(player)) : nullptr;
}

bool CommServerThread::get_player_address(u32 player, u32* address, u16* port) const {
  if (!players_.valid(player)) return false;
  auto* r = reinterpret_cast<const CommThreadPlayer*>(players_.record(player));
  if (address) *address = r->address;
  if (port) *port = r->port;
  return true;
}

void CommServerThread::add_player(u32 player, const u8* address, u32 length) {
  // An id the owner still holds is removed first, disconnect handler included, so no id stands in
  // the list twice.
  if (players_.valid(player)) remove_player(players_.record(player)->index);
  if (player_ids_.size() == connection_capacity_) {
    connection_capacity_ += 10;
    player_ids_.reserve(connection_capacity_);
  }
  // The worker chooses the ids, so the table must reach the one it sent: id 25 with a capacity of
  // 20 asks for 35.
  if (player > players_.capacity()) players_.grow_to(player + 10);
  u32 index = u32(player_ids_.size());
  players_.take(player, index, clock_());
  // The address is there before the accept handler asks for it.
  plat::SOCKADDR_IN peer{};
  if (length >= sizeof peer) std::memcpy(&peer, address, sizeof peer);
  if (peer.sin_family == plat::AF_INET) {
    CommThreadPlayer* r = find_player(player);
    r->port = peer.sin_port;
    r->address = peer.sin_addr.s_addr;
  }
  // The player is listed before its accept handler runs, so the handler can already look it up or
  // disconnect it.
  player_ids_.push_back(player);
  if (accept_handler_) accept_handler_(this, player, index);
}

// The handler runs before the release and can still read the player's record. The last player then
// fills the gap: removing index 0 from ids 5, 6, 7 leaves 7, 6 and sets 7's index to 0. An index
// is thus good only until the next removal.
void CommServerThread::remove_player(u32 index) {
  u32 player = player_ids_[index];
  removing_ = player;
  if (disconnect_handler_) disconnect_handler_(this, player, index, 0);
  removing_ = 0;
  players_.release(player, clock_(), false);
  if (index + 1 < player_ids_.size()) {
    player_ids_[index] = player_ids_.back();
    players_.record(player_ids_[index])->index = index;
  }
  player_ids_.pop_back();
}

void CommServerThread::handle(const CommBlock& b) {
  switch (b.kind) {
    case CommBlock::kAccepted:
      log_(302, "[accept connection success]");
      add_player(b.player, b.data, b.length);
      log_(302, "[a connection start, player id : %d]", b.player);
      break;
    case CommBlock::kDisconnect:
      log_(302, "[client disconnect]");
      // After the owner's own disconnect_player the worker still reports the player gone; the id
      // is no longer valid here, so the handler is not called twice.
      if (players_.valid(b.player) && b.player != removing_) remove_player(players_.record(b.player)->index);
      break;
    case CommBlock::kReceived:
      // Messages that were under way when the owner removed the player are dropped here.
      if (players_.valid(b.player) && receive_handler_) receive_handler_(this, b.player, b.data, b.length);
      break;
    default:
      break;
  }
}

void CommServerThread::on_ready(u32 budget_ms) {
  if (!enabled) return;
  u32 start = Misc::get_time();
  // New blocks go behind those an earlier call left over, which keeps the worker's order.
  if (CommBlock* taken = outbox_.take_all()) {
    if (pending_tail_)
      pending_tail_->next = taken;
    else
      pending_ = taken;
    for (CommBlock* b = taken; b; b = b->next) {
      // This may run before the worker's matching add and wrap below zero for a moment;
      // outbox_count() reads that as 0.
      outbox_count_.fetch_sub(1);
      ++pending_count_;
      pending_tail_ = b;
    }
  }
  CommBlock* handled = nullptr;
  CommBlock* handled_tail = nullptr;
  u32 count = 0;
  while (pending_) {
    CommBlock* b = pending_;
    // The block leaves the pending list before its handler runs, so a stop from the handler cannot
    // free it while its data is in use.
    pending_ = b->next;
    if (!pending_) pending_tail_ = nullptr;
    --pending_count_;
    b->next = nullptr;
    if (handled_tail)
      handled_tail->next = b;
    else
      handled = b;
    handled_tail = b;
    handle(*b);
    // A handler that stopped the server freed every list but this chain.
    if (!enabled) {
      free_block_chain(handled);
      return;
    }
    // The clock is read only after blocks 32, 64 and so on, so even a budget of 0 handles up to 32
    // blocks per call.
    if (++count % kBlocksPerCheck == 0 && Misc::get_time() - start > budget_ms) break;
  }
  free_blocks_.give(handled);
  // What is left is handled at the next wait, even when nothing else comes.
  if (pending_) plat::SetEvent(ready_event_);
}

// ------------------------------------------------------------ worker

void CommServerThread::post_out(CommBlock* b) {
  outbox_.push(b);
  outbox_count_.fetch_add(1);
  plat::SetEvent(ready_event_);
}

// When the peer's address cannot be read, a zeroed one is sent; its family is not AF_INET, so the
// owner adds the player without setting an address.
void CommServerThread::worker_accepted(CommServer* server, u32 player, u32) {
  auto* self = static_cast<CommServerThread*>(server->user_data());
  plat::SOCKADDR_IN peer{};
  plat::SOCKET s = plat::INVALID_SOCKET;
  int n = sizeof peer;
  if (!server->get_player_socket(player, &s) || plat::getpeername(s, reinterpret_cast<plat::SOCKADDR*>(&peer), &n))
    peer = plat::SOCKADDR_IN{};
  self->post_out(self->make_block(CommBlock::kAccepted, player, &peer, sizeof peer));
}

// The message is copied into the block because the owner handles it after this call has returned.
void CommServerThread::worker_received(CommServer* server, u32 player, const u8* data, u32 length) {
  auto* self = static_cast<CommServerThread*>(server->user_data());
  self->post_out(self->make_block(CommBlock::kReceived, player, data, length));
}

void CommServerThread::worker_removed(CommServer* server, u32 player, u32, u32 closing) {
  // While the server closes nothing is posted: stop has already told the owner's handlers, with
  // closing 1.
  if (closing) return;
  auto* self = static_cast<CommServerThread*>(server->user_data());
  self->post_out(self->make_block(CommBlock::kDisconnect, player, nullptr, 0));
}

// Requests run in the order posted, so a write followed by a disconnect of the same player reaches
// the server that way round.
void CommServerThread::handle_inbox(CommServer& server) {
  CommBlock* chain = inbox_.take_all();
  for (CommBlock* b = chain; b; b = b->next) {
    switch (b->kind) {
      case CommBlock::kDisconnect:
        server.disconnect_player(b->player);
        break;
      case CommBlock::kWrite:
        server.write(b->player, b->data, b->length);
        break;
      case CommBlock::kSetLogLevel: {
        i32 level;
        std::memcpy(&level, b->data, sizeof level);
        server.set_log_level(level);
        break;
      }
      case CommBlock::kSetLogFunction: {
        LogFunction f;
        std::memcpy(&f, b->data, sizeof f);
        server.set_log_function(f);
        break;
      }
      default:
        break;
    }
  }
  free_blocks_.give(chain);
}

// The waiter and server live on this thread's stack and are used by it alone; the server, declared
// later, is destroyed before the waiter.
void CommServerThread::run_worker(const WorkerSettings& s) {
  EventWaiter waiter;
  CommServer server(20);
  server.set_scales(s.recv_scale, s.send_scale);
  server.set_backlog(s.backlog);
  server.set_bind_address(s.bind_address.c_str());
  server.set_clock(s.clock);
  WaiterServer* servers[] = {&server};
  waiter.init(0, nullptr, 1, servers, 0, nullptr);
  server.set_log_function(s.log_function);
  server.set_log_level(s.log_level);
  if (server.start(&waiter, s.port, worker_accepted, worker_received, worker_removed, this, s.mode) != 1) {
    server.close();
    waiter.release();
    start_failed_ = true;
    plat::SetEvent(ready_event_);
    return;
  }
  // The port is stored before the signal, so port() is right as soon as start returns 1, even when
  // port 0 was asked for.
  bound_port_ = server.port();
  start_failed_ = false;
  plat::SetEvent(ready_event_);
  while (!stop_requested_) {
    // The handle array is fetched anew each round, since accepted and lost connections may change
    // the waiter's table; the work event takes the place just past its handles.
    plat::HANDLE* handles = waiter.append_extra(1);
    u32 count = u32(waiter.handle_count());
    handles[count] = work_event_;
    // The wait is alertable so that overlapped sends and receives can complete in it. Its 10 ms
    // limit keeps the stalled check and the stop flag looked at on a quiet server.
    u32 r = plat::WaitForMultipleObjectsEx(count + 1, handles, false, 10, true);
    // The inbox is looked at every round: a wait that ran completions
    // returns before it sees the work event.
    handle_inbox(server);
    waiter.dispatch(r, 10);
    server.drop_stalled();
    // Counts move into running totals and are then cleared, so none is added twice: rounds of 3
    // and 2 sends give 5.
    sends_completed_ += server.sends_completed();
    receives_completed_ += server.receives_completed();
    server.clear_completion_counts();
  }
  server.close();
  waiter.release();
}
