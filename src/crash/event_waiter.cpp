/*
 * Waits on one table of event handles together with window messages and passes a signalled slot to
 * its owner. The table holds clients, servers, objects and then the servers' connections, grouped
 * by server, and the base indexes tell hand_on whose slot fired. EventWaiter::init lays out the
 * fixed part, set_connection_slots resizes one server's group and shifts those behind it, and
 * release closes the handles. Slot numbers of connections are therefore valid only until the next
 * resize.
 */
#include "crash/event_waiter.h"

#include <algorithm>

#include "core/misc.h"
#include "crash/comm_client.h"

namespace {
// Auto-reset and unsignalled: a wait that is satisfied clears the event, so it need not be reset
// by hand.
plat::HANDLE new_auto_event() { return plat::CreateEvent(nullptr, false, false, nullptr); }
}  // namespace

void EventWaiter::init(int client_count, CommClient* const* clients, int server_count, WaiterServer* const* servers,
                       int object_count, WaitObject* const* objects) {
  client_base_ = 0;
  // Negative counts are taken as zero. The lists hold the callers' pointers and do not own the
  // objects.
  clients_.assign(clients, clients + std::max(client_count, 0));
  server_base_ = client_base_ + int(clients_.size());
  servers_.assign(servers, servers + std::max(server_count, 0));
  server_connection_counts_.assign(servers_.size(), 0);
  object_base_ = server_base_ + int(servers_.size());
  objects_.assign(objects, objects + std::max(object_count, 0));
  // With one client, two servers and one object the bases are 0, 1, 3 and 4; connections start at
  // 4.
  connection_base_ = object_base_ + int(objects_.size());
  extra_count_ = 0;
  handle_count_ = connection_base_;
  handles_.assign(size_t(handle_count_), nullptr);
  for (plat::HANDLE& h : handles_) h = new_auto_event();
}

void EventWaiter::release() {
  for (int i = handle_count_ - 1; i >= 0; --i)
    if (handles_[size_t(i)]) plat::CloseHandle(handles_[size_t(i)]);
  handles_.clear();
  clients_.clear();
  servers_.clear();
  server_connection_counts_.clear();
  objects_.clear();
  handle_count_ = extra_count_ = 0;
  client_base_ = server_base_ = object_base_ = connection_base_ = 0;
}

int EventWaiter::wait(u32 timeout_ms) {
  u32 start = Misc::get_time();
  u32 r = plat::MsgWaitForMultipleObjectsEx(u32(handle_count_), handles_.data(), timeout_ms, plat::QS_ALLINPUT,
                                            plat::MWMO_ALERTABLE);
  // Unsigned subtraction stays right when the millisecond clock wraps. Of a 50 ms timeout, 20 ms
  // spent leave 30; 80 spent leave 1, the least unless the timeout itself was 0.
  i64 remaining = i64(timeout_ms) - i64(u32(Misc::get_time() - start));
  remaining = std::min<i64>(std::max<i64>(remaining, 1), timeout_ms);
  return dispatch(r, u32(remaining));
}

// Gives 1 for a signalled handle or a completion, 0 for window messages or a timeout, and
// otherwise the raw wait code. With 4 handles and 2 extras, results 0 to 3 are table slots, 4 and
// 5 extras, and 6 means a window message.
int EventWaiter::dispatch(u32 r, u32 remaining_ms) {
  u32 count = u32(handle_count_);
  u32 e = u32(extra_count_);
  // Cleared before any handler runs, so extras count for one dispatch and those a handler appends
  // are kept for the next.
  extra_count_ = 0;
  if (r < count) {
    hand_on(int(r), remaining_ms);
    return 1;
  }
  if (e > 0 && r >= count && r < count + e) return 1;
  if (r == count + e) return 0;
  if (r >= plat::WAIT_ABANDONED_0 && r < plat::WAIT_ABANDONED_0 + count) {
    hand_on(int(r - plat::WAIT_ABANDONED_0), remaining_ms);
    return 1;
  }
  if (e > 0 && r >= plat::WAIT_ABANDONED_0 + count && r < plat::WAIT_ABANDONED_0 + count + e) return 1;
  if (r == plat::WAIT_IO_COMPLETION) return 1;
  if (r == plat::WAIT_TIMEOUT) return 0;
  return int(r);
}

// Owners that are null, inactive or disabled are skipped, though their event has been used up.
void EventWaiter::hand_on(int slot, u32 remaining_ms) {
  if (slot < server_base_) {
    CommClient* c = clients_[size_t(slot - client_base_)];
    if (c && c->active()) c->on_network_event();
    return;
  }
  if (slot < object_base_) {
    WaiterServer* s = servers_[size_t(slot - server_base_)];
    if (s && s->started()) s->on_listen_event();
    return;
  }
  if (slot < connection_base_) {
    WaitObject* o = objects_[size_t(slot - object_base_)];
    if (o && o->enabled) o->on_signal(remaining_ms);
    return;
  }
  // Walks the groups to find the server: with base 4 and counts 2 and 3, slot 7 is connection 1 of
  // the second server.
  int start = connection_base_;
  for (size_t i = 0; i < servers_.size(); ++i) {
    int k = server_connection_counts_[i];
    if (slot < start + k) {
      if (servers_[i] && servers_[i]->started()) servers_[i]->on_connection_event(slot - start);
      return;
    }
    start += k;
  }
}

// Extras lie behind handle_count_ without raising it. The result points at the table's start and
// holds only until the table is next resized.
plat::HANDLE* EventWaiter::append_extra(int n) {
  n = std::max(n, 0);
  if (handle_count_ + n > capacity()) handles_.resize(size_t(handle_count_ + n), nullptr);
  std::fill(handles_.begin() + handle_count_, handles_.begin() + handle_count_ + n, plat::INVALID_HANDLE_VALUE);
  extra_count_ = n;
  return handles_.data();
}

int EventWaiter::client_slot(const CommClient* client) const {
  auto it = std::find(clients_.begin(), clients_.end(), client);
  return it == clients_.end() ? -1 : client_base_ + int(it - clients_.begin());
}

int EventWaiter::server_slot(const WaiterServer* server) const {
  auto it = std::find(servers_.begin(), servers_.end(), server);
  return it == servers_.end() ? -1 : server_base_ + int(it - servers_.begin());
}

int EventWaiter::object_slot(const WaitObject* object) const {
  auto it = std::find(objects_.begin(), objects_.end(), object);
  return it == objects_.end() ? -1 : object_base_ + int(it - objects_.begin());
}

int EventWaiter::connection_slot(const WaiterServer* server) const {
  int start = connection_base_;
  for (size_t i = 0; i < servers_.size(); ++i) {
    if (servers_[i] == server) return start;
    start += server_connection_counts_[i];
  }
  return -1;
}

// Resizes one server's group from k to n slots. With s = 4, k = 2, n = 3 and 9 handles, slots 6 to
// 8 move to 7 to 9 and slot 6 gets a new event.
int EventWaiter::set_connection_slots(const WaiterServer* server, int n) {
  auto it = std::find(servers_.begin(), servers_.end(), server);
  if (it == servers_.end()) return -1;
  size_t index = size_t(it - servers_.begin());
  int s = connection_slot(server);
  (*it)->set_connection_base(s);
  n = std::max(n, 0);
  int k = server_connection_counts_[index];
  if (n == k) return -1;
  int old_count = handle_count_;
  int new_count = old_count + n - k;
  if (new_count > capacity()) handles_.resize(size_t(new_count + 10), nullptr);
  // Surplus events are closed before the move below overwrites their slots.
  for (int i = s + k - 1; i >= s + n; --i) plat::CloseHandle(handles_[size_t(i)]);
  // The handles behind the range follow its new end.
  auto behind = handles_.begin() + s + k;
  auto behind_end = handles_.begin() + old_count;
  // The ranges may overlap, so growing copies from the back and shrinking from the front; the
  // other direction would overwrite handles not yet moved.
  if (n > k)
    std::move_backward(behind, behind_end, behind_end + (n - k));
  else
    std::move(behind, behind_end, handles_.begin() + s + n);
  // The vacated tail still holds copies of moved handles, which must not stay behind as second
  // owners.
  if (n < k) std::fill(handles_.begin() + new_count, handles_.begin() + old_count, nullptr);
  handle_count_ = new_count;
  for (int i = s + k; i < s + n; ++i) handles_[size_t(i)] = new_auto_event();
  server_connection_counts_[index] = n;
  // Later groups have shifted by n - k, so their servers are told their new bases.
  int start = s + n;
  for (size_t i = index + 1; i < servers_.size(); ++i) {
    servers_[i]->set_connection_base(start);
    start += server_connection_counts_[i];
  }
  return -1;
}

// Takes ownership of the handle: the slot's old one is closed, and a handle for a slot outside the
// table is closed at once.
void EventWaiter::replace_handle(int slot, plat::HANDLE handle) {
  if (!in_table(slot)) {
    if (handle) plat::CloseHandle(handle);
    return;
  }
  if (handles_[size_t(slot)]) plat::CloseHandle(handles_[size_t(slot)]);
  handles_[size_t(slot)] = handle;
}

plat::HANDLE EventWaiter::get_handle(int slot) const { return in_table(slot) ? handles_[size_t(slot)] : nullptr; }

// Unlike replace_handle this does not close the old handle, which must already belong to someone
// else.
void EventWaiter::new_event(int slot) {
  if (in_table(slot)) handles_[size_t(slot)] = new_auto_event();
}

void EventWaiter::swap_handles(int a, int b) {
  if (in_table(a) && in_table(b)) std::swap(handles_[size_t(a)], handles_[size_t(b)]);
}

// Closes the event either way. If it still sits in the slot, a fresh one takes its place; if the
// slot holds another by now, that one is left alone.
void EventWaiter::give_back_slot(int slot, plat::HANDLE event) {
  if (in_table(slot) && handles_[size_t(slot)] == event)
    replace_handle(slot, new_auto_event());
  else
    plat::CloseHandle(event);
}
