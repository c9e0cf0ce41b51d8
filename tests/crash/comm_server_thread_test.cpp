/*
 * Drives a CommServerThread over loopback sockets and checks what its owner sees while a worker
 * thread runs the server underneath. The test thread is the owner: pumping the two waiters, or
 * calling on_ready directly, runs the handlers, which append to the global event list. Worker log
 * lines arrive from the other thread, so that record alone sits behind a mutex. A new rig clears
 * the shared records, so tests use one rig at a time. The server must be in the waiter's object
 * slot before start, and join needs a started server.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "crash/comm_client.h"
#include "crash/comm_server.h"
#include "crash/comm_server_thread.h"
#include "crash/event_waiter.h"
#include "platform/timer.h"
#include "support/loopback_peer.h"

namespace {

using ThreadBytes = std::vector<u8>;

// The i / 251 term breaks the 256-byte period that i * 7 has in a byte. With seed 1, byte 0 is 13,
// while byte 256 is 1792 + 13 + 1 = 1806, which is 14 in a byte, so data shifted by 256 bytes does
// not compare equal.
ThreadBytes thread_pattern(size_t n, u32 seed) {
  ThreadBytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = u8(i * 7 + seed * 13 + i / 251);
  return b;
}

// The owner's handlers' record, in order (owner thread only).
struct ThreadEvent {
  char what;  // 'a' accepted, 'm' message, 'd' disconnected
  u32 player;
  u32 index;
  // 1 for the removals that stop() causes, 0 when a single player leaves or is disconnected.
  u32 closing;
  ThreadBytes data;
  // Equality covers all five fields, so the handlers leave those an event does not use at zero or
  // empty, and a test can compare with a whole brace-built event.
  bool operator==(const ThreadEvent&) const = default;
};

std::vector<ThreadEvent> g_thread_events;
std::vector<std::string> g_owner_log;
// Keyed by address, which a later rig's client may get again; the rig empties the map so that old
// messages are not counted for the new client.
std::map<const CommClient*, std::vector<ThreadBytes>> g_thread_client_messages;

// The worker's log, written on its thread.
std::mutex g_worker_log_lock;
std::vector<std::string> g_worker_log;

void owner_accepted(CommServerThread*, u32 player, u32 index) {
  g_thread_events.push_back({'a', player, index, 0, {}});
}
void owner_received(CommServerThread*, u32 player, const u8* data, u32 n) {
  // The bytes are copied, so the record does not depend on data staying valid after the handler
  // returns.
  g_thread_events.push_back({'m', player, 0, 0, ThreadBytes(data, data + n)});
}
void owner_removed(CommServerThread*, u32 player, u32 index, u32 closing) {
  g_thread_events.push_back({'d', player, index, closing, {}});
}
void owner_log(const char* text) { g_owner_log.emplace_back(text); }
void worker_log(const char* text) {
  std::lock_guard<std::mutex> g(g_worker_log_lock);
  g_worker_log.emplace_back(text);
}
// The lock is held for the whole search, because an append by the worker could move the strings
// while they are compared.
bool worker_logged(const std::string& text) {
  std::lock_guard<std::mutex> g(g_worker_log_lock);
  for (const std::string& t : g_worker_log)
    if (t == text) return true;
  return false;
}
bool owner_logged(const std::string& text) {
  for (const std::string& t : g_owner_log)
    if (t == text) return true;
  return false;
}
void thread_client_keeps(CommClient* client, const u8* data, u32 n) {
  g_thread_client_messages[client].emplace_back(data, data + n);
}

size_t thread_events(char what) {
  size_t n = 0;
  for (const ThreadEvent& e : g_thread_events) n += e.what == what;
  return n;
}

// The wrapper in the owner's waiter, and clients on a waiter of their own;
// the worker is the only other thread.
struct ThreadRig {
  EventWaiter waiter;
  CommServerThread server;
  std::vector<std::unique_ptr<CommClient>> clients;
  EventWaiter client_waiter;

  // Creates the clients without connecting them; join(i) does that later. The raw pointers stay
  // good while the vector grows, because each client is its own heap object.
  explicit ThreadRig(int client_count = 0) {
    g_thread_events.clear();
    g_owner_log.clear();
    g_thread_client_messages.clear();
    {
      std::lock_guard<std::mutex> g(g_worker_log_lock);
      g_worker_log.clear();
    }
    WaitObject* objects[] = {&server};
    waiter.init(0, nullptr, 0, nullptr, 1, objects);
    server.set_log_function(owner_log);
    std::vector<CommClient*> raw;
    for (int i = 0; i < client_count; ++i) {
      clients.push_back(std::make_unique<CommClient>());
      raw.push_back(clients.back().get());
    }
    client_waiter.init(client_count, raw.data(), 0, nullptr, 0, nullptr);
  }
  // Both ends are shut down before the waiters they are registered in are released. A test may
  // have stopped the server already; the second stop does nothing.
  ~ThreadRig() {
    for (auto& c : clients) c->close();
    server.stop();
    waiter.release();
    client_waiter.release();
  }
  // Port 0 lets the system pick a free port, which join reads back through server.port(). The mode
  // must be given to join as well; the tests use the same value at both ends.
  int start(u16 port = 0, u32 mode = 1) {
    return server.start(&waiter, port, owner_accepted, owner_received, owner_removed, this, mode);
  }
  // Both ends are served from this thread, so a round has to run both waiters; with one alone, the
  // other end's handlers would not get their turn.
  bool until(const std::function<bool()>& done, int rounds = 4000) {
    return kvtest::pump_until(
        done,
        [&] {
          waiter.wait(2);
          client_waiter.wait(2);
        },
        rounds);
  }
  // Returns the new player's id, or 0 if the connection fails or does not complete. The accepts
  // are counted before connecting, so an earlier player cannot satisfy the wait: for a second
  // client the count is 1 and the wait wants 2. The id comes from the last event, so nothing else
  // may be reported after the accept.
  u32 join(size_t i, u32 mode = 1) {
    size_t accepted = thread_events('a');
    if (clients[i]->connect(&client_waiter, "127.0.0.1", server.port(), thread_client_keeps, 0, mode) < 1) return 0;
    if (!until([&] { return thread_events('a') > accepted && clients[i]->get_state() == CommClient::kConnected; }))
      return 0;
    return g_thread_events.back().player;
  }
  // Waits on the ready event itself, without handing the blocks on, until
  // the outbox holds `n` blocks.
  bool outbox_holds(u32 n) {
    plat::HANDLE ready = server.get_ready_event();
    return kvtest::pump_until([&] { return server.outbox_count() >= n; },
                              [&] { plat::WaitForMultipleObjectsEx(1, &ready, false, 10, false); });
  }
};

TEST(CommServerThread, AStartOnATakenPortFailsAndLeavesNoThreadOrEvent) {
  ThreadRig rig;
  CommServer holder;
  EventWaiter holder_waiter;
  WaiterServer* servers[] = {&holder};
  holder_waiter.init(0, nullptr, 1, servers, 0, nullptr);
  // The system picks the holder's port, so the start below collides with a port that is certainly
  // in use.
  ASSERT_EQ(holder.start(&holder_waiter, 0, nullptr, nullptr, nullptr, nullptr, 1), 1);

  EXPECT_EQ(rig.start(holder.port()), 0);
  EXPECT_FALSE(rig.server.worker_running());
  EXPECT_EQ(rig.server.enabled, 0u);
  EXPECT_EQ(rig.server.get_ready_event(), nullptr);
  // The slot holds an open plain event again.
  EXPECT_TRUE(plat::ResetEvent(rig.waiter.get_handle(0)));
  EXPECT_EQ(rig.server.write(1, "x", 1), 0);

  // Without an object slot in the waiter there is nothing to start.
  CommServerThread lone;
  EXPECT_EQ(lone.start(&rig.waiter, 0, nullptr, nullptr, nullptr, nullptr, 1), 0);
  EXPECT_FALSE(lone.worker_running());

  // The same object starts after the failed attempt, and its slot now carries the ready event,
  // which is how the owner's waiter wakes for it.
  ASSERT_EQ(rig.start(0), 1);
  EXPECT_TRUE(rig.server.worker_running());
  EXPECT_NE(rig.server.port(), 0);
  EXPECT_EQ(rig.waiter.get_handle(0), rig.server.get_ready_event());
  rig.server.stop();
  EXPECT_FALSE(rig.server.worker_running());
  holder.close();
  holder_waiter.release();
}

TEST(CommServerThread, MessagesAreCutToTheBlocksTwoThousandAndFortyEightBytes) {
  ThreadRig rig(1);
  ASSERT_EQ(rig.start(), 1);
  // The log settings reach the worker's server in blocks.
  rig.server.set_worker_log_function(worker_log);
  rig.server.set_log_level(400);
  u32 id = rig.join(0);
  ASSERT_EQ(id, 1u);
  EXPECT_EQ(g_thread_events[0], (ThreadEvent{'a', 1, 0, 0, {}}));
  // Checked without pumping, so the worker must have logged this line by the time the owner
  // handled the accept.
  EXPECT_TRUE(worker_logged("[accept connection success]"));
  // Logged by the worker after it posted the block.
  EXPECT_TRUE(rig.until([] { return worker_logged("[a connection start, player id : 1]"); }));
  EXPECT_TRUE(owner_logged("[a connection start, player id : 1]"));

  plat::SOCKADDR_IN local{};
  int n = sizeof local;
  plat::getsockname(rig.clients[0]->socket(), reinterpret_cast<plat::SOCKADDR*>(&local), &n);
  u32 address = 0;
  u16 port = 0;
  // Address and port come back in network byte order: they are compared unconverted with inet_addr
  // and sin_port.
  ASSERT_TRUE(rig.server.get_player_address(id, &address, &port));
  EXPECT_EQ(address, plat::inet_addr("127.0.0.1"));
  EXPECT_EQ(port, local.sin_port);
  EXPECT_EQ(rig.server.find_player(id)->words.index, 0u);
  EXPECT_EQ(rig.server.player_record_size(), 28u);

  ThreadBytes up = thread_pattern(3000, 1), down = thread_pattern(3000, 2);
  // The write succeeds although the message is longer than a block; the event holds bytes 0 to
  // 2047 and not the last 952.
  ASSERT_EQ(rig.clients[0]->write(up.data(), 3000), 1);
  ASSERT_TRUE(rig.until([&] { return thread_events('m') == 1; }));
  EXPECT_EQ(g_thread_events.back().data, ThreadBytes(up.begin(), up.begin() + 2048));
  ASSERT_EQ(rig.server.write(id, down.data(), 3000), 1);
  const CommClient* c = rig.clients[0].get();
  ASSERT_TRUE(rig.until([&] { return g_thread_client_messages[c].size() == 1; }));
  EXPECT_EQ(g_thread_client_messages[c][0], ThreadBytes(down.begin(), down.begin() + 2048));
  EXPECT_TRUE(rig.until([&] { return rig.server.sends_completed() >= 1 && rig.server.receives_completed() >= 1; }));
}

// Atomic because the time source is process-wide and may be read from either thread.
std::atomic<u32> g_thread_tick{0};

TEST(CommServerThread, ACallHandlesBlocksInThirtyTwosWithinItsBudgetAndTheNextGoesOn) {
  ThreadRig rig(1);
  ASSERT_EQ(rig.start(), 1);
  u32 id = rig.join(0);
  ASSERT_EQ(id, 1u);
  std::vector<ThreadBytes> sent;
  for (u32 i = 0; i < 100; ++i) {
    sent.push_back(thread_pattern(10, i));
    ASSERT_EQ(rig.clients[0]->write(sent.back().data(), 10), 1);
  }
  // All 100 blocks must be waiting before the first on_ready; if some arrived later, the counts
  // per call would depend on timing.
  ASSERT_TRUE(rig.outbox_holds(100));
  // A clock that moves on at every look: a budget of 0 ms is spent by the
  // first check.
  plat::set_time_source([] { return g_thread_tick.fetch_add(1); });
  std::vector<size_t> handled;
  // Each call takes one batch and then finds its budget spent: 32, 64, 96, and the last 4 make
  // 100, which ends the loop after four calls. The limit of five keeps a stalled server from
  // looping forever.
  for (int call = 0; call < 5 && thread_events('m') < 100; ++call) {
    rig.server.on_ready(0);
    handled.push_back(thread_events('m'));
    // A total that is no multiple of 32 means the call ran out of blocks inside a batch, so
    // nothing may be left pending.
    if (thread_events('m') % 32) {
      EXPECT_EQ(rig.server.pending_count(), 0u);
    }
  }
  plat::set_time_source({});
  EXPECT_EQ(handled, (std::vector<size_t>{32, 64, 96, 100}));
  std::vector<ThreadBytes> got;
  for (const ThreadEvent& e : g_thread_events)
    if (e.what == 'm') got.push_back(e.data);
  EXPECT_EQ(got, sent);

  // Without the clock moving, one call takes all.
  for (u32 i = 0; i < 40; ++i) ASSERT_EQ(rig.clients[0]->write("abc", 3), 1);
  ASSERT_TRUE(rig.outbox_holds(40));
  rig.server.on_ready(1000);
  EXPECT_EQ(thread_events('m'), 140u);
  EXPECT_EQ(rig.server.pending_count(), 0u);
}

TEST(CommServerThread, AnOwnerSideDisconnectIsImmediateAndTheWorkersNoticeChangesNothing) {
  ThreadRig rig(2);
  ASSERT_EQ(rig.start(), 1);
  rig.server.set_log_level(400);
  u32 first = rig.join(0), second = rig.join(1);
  ASSERT_EQ(second, 2u);
  EXPECT_EQ(rig.server.disconnect_player(first), 1);
  // No pumping in between: the removal is reported inside disconnect_player itself.
  EXPECT_EQ(g_thread_events.back(), (ThreadEvent{'d', first, 0, 0, {}}));
  EXPECT_TRUE(owner_logged("[disconnecting player 1]"));
  EXPECT_FALSE(rig.server.is_player(first));
  // The list closes up, so the second player moves from index 1 to index 0 but keeps its id.
  EXPECT_EQ(rig.server.player_at(0), second);
  EXPECT_EQ(rig.server.find_player(second)->words.index, 0u);
  EXPECT_EQ(rig.server.disconnect_player(first), 0);
  EXPECT_EQ(rig.server.write(first, "x", 1), 0);
  EXPECT_TRUE(owner_logged("[cannot write, unknown player id 1]"));
  EXPECT_EQ(rig.server.disconnect_player(77), 0);
  EXPECT_EQ(rig.server.first_player(), second);
  EXPECT_EQ(rig.server.next_player(second), 0u);

  // The worker sends the player away; its notice finds no player.
  ASSERT_TRUE(rig.until([&] { return owner_logged("[client disconnect]"); }));
  EXPECT_TRUE(rig.until([&] { return rig.clients[0]->connection_count() == 0; }));
  // Still the one event from disconnect_player; the worker's late notice must not report the same
  // player twice.
  EXPECT_EQ(thread_events('d'), 1u);
  EXPECT_TRUE(rig.server.is_player(second));

  // A player that closes its end is removed through the worker's notice.
  rig.clients[1]->disconnect();
  ASSERT_TRUE(rig.until([&] { return !rig.server.is_player(second); }));
  EXPECT_EQ(g_thread_events.back(), (ThreadEvent{'d', second, 0, 0, {}}));
}

TEST(CommServerThread, StopWithAThousandMessagesInFlightJoinsTheWorkerAndFreesEverything) {
  ThreadRig rig(2);
  ASSERT_EQ(rig.start(0, 2), 1);
  u32 first = rig.join(0, 2), second = rig.join(1, 2);
  ThreadBytes m = thread_pattern(500, 3);
  // The server writes to one player while the other player's client writes to the server, 500
  // messages for each. Nothing is pumped here, so the incoming ones cannot reach the owner's
  // handlers before the stop.
  for (int i = 0; i < 1000; ++i) {
    ASSERT_EQ(rig.server.write(i % 2 ? first : second, m.data(), u32(m.size())), 1);
    ASSERT_EQ(rig.clients[size_t(i % 2)]->write(m.data(), u16(m.size())), 1);
  }
  g_thread_events.clear();
  rig.server.stop();
  // Players are removed from the last index to the first, with closing set. No 'm' event appears,
  // so messages still on their way are dropped and not handed over during the stop.
  EXPECT_EQ(g_thread_events, (std::vector<ThreadEvent>{{'d', second, 1, 1, {}}, {'d', first, 0, 1, {}}}));
  EXPECT_FALSE(rig.server.worker_running());
  EXPECT_EQ(rig.server.enabled, 0u);
  EXPECT_EQ(rig.server.connection_count(), 0u);
  EXPECT_EQ(rig.server.outbox_count() + rig.server.pending_count(), 0u);
  EXPECT_FALSE(rig.server.is_player(first));
  EXPECT_EQ(rig.server.write(first, m.data(), 10), 0);
  rig.server.stop();     // a second stop does nothing
  rig.server.notify(3);  // nor does this

  // It starts again from fresh state.
  g_thread_events.clear();
  ASSERT_EQ(rig.start(0, 2), 1);
  // The old connections belonged to the stopped server, so the clients are closed before one of
  // them joins again. The ids start from 1 once more.
  for (auto& c : rig.clients) c->close();
  EXPECT_EQ(rig.join(0, 2), 1u);
}

}  // namespace
