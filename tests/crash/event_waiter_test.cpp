/*
 * Signals slots of an EventWaiter by hand and checks what wait or dispatch answers and which owner
 * was called. The table holds the clients first, then one listening slot for each server, the
 * objects, the servers' connections in server order, and last any extra handles. The answer is 1
 * when a handle or a completion routine ended the wait, 0 for a time-out or window input, and -1
 * for a failed wait. The fakes only record their calls, so a test can also show that an owner was
 * left alone.
 */
#include <gtest/gtest.h>

#include <vector>

#include "crash/comm_client.h"
#include "crash/event_waiter.h"
#include "platform/messages.h"
#include "support/loopback_peer.h"

namespace {

class FakeServer final : public WaiterServer {
 public:
  bool on = true;
  int listens = 0;
  // Offsets count from the server's own first connection slot, not from the start of the table.
  std::vector<int> offsets;
  // One entry for each time the waiter tells the server its base, so an empty list after a clear
  // means it was not told again.
  std::vector<int> bases;
  bool started() const override { return on; }
  void on_listen_event() override { ++listens; }
  void on_connection_event(int offset) override { offsets.push_back(offset); }
  void set_connection_base(int slot) override { bases.push_back(slot); }
};

class FakeObject final : public WaitObject {
 public:
  std::vector<u32> calls;
  void on_signal(u32 remaining_ms) override { calls.push_back(remaining_ms); }
};

TEST(EventWaiter, OneClientHasOneSlotAndWaitsAnswerWhatEndedThem) {
  kvtest::LoopbackPeer peer;
  CommClient client;
  CommClient* clients[] = {&client};
  EventWaiter w;
  w.init(1, clients, 0, nullptr, 0, nullptr);
  EXPECT_EQ(w.handle_count(), 1);
  EXPECT_EQ(w.client_slot(&client), 0);
  EXPECT_EQ(w.server_slot(nullptr), -1);

  // Messages left from earlier would end the wait as window input, which also answers 0 and would
  // hide the time-out.
  plat::discard_messages();
  EXPECT_EQ(w.wait(5), 0);  // time-out
  plat::post_message(nullptr, 0x0400, 0, 0);
  EXPECT_EQ(w.wait(1000), 0);  // window input
  plat::discard_messages();

  ASSERT_GE(client.connect(&w, "127.0.0.1", peer.port(), nullptr, 0, 1), 1);
  EXPECT_TRUE(kvtest::pump_until([&] { return client.get_state() == CommClient::kConnected; }, [&] { w.wait(10); }));
  // Set by hand, so the slot is ready without any traffic from the peer.
  plat::SetEvent(w.get_handle(0));
  EXPECT_EQ(w.wait(1000), 1);  // the client's slot
  client.close();
}

TEST(EventWaiter, OwnersAreCalledOnlyWhileTheyCanBe) {
  CommClient client;  // never connected: not active
  CommClient* clients[] = {&client};
  FakeServer server;
  WaiterServer* servers[] = {&server};
  FakeObject object;
  WaitObject* objects[] = {&object};
  EventWaiter w;
  w.init(1, clients, 1, servers, 1, objects);
  ASSERT_EQ(w.handle_count(), 3);
  EXPECT_EQ(w.object_slot(&object), 2);
  // Slots 0, 1 and 2 are the client, the server and the object. With no connections yet, the
  // server's base is 3, one past the end.
  EXPECT_EQ(w.connection_slot(&server), 3);

  plat::SetEvent(w.get_handle(0));
  EXPECT_EQ(w.wait(1000), 1);
  EXPECT_EQ(client.receive_events(), 0u);

  // A signal for a stopped server still ends the wait with 1 but is dropped: after the restart and
  // one more signal the count is 1, not 2.
  server.on = false;
  plat::SetEvent(w.get_handle(1));
  EXPECT_EQ(w.wait(1000), 1);
  EXPECT_EQ(server.listens, 0);
  server.on = true;
  plat::SetEvent(w.get_handle(1));
  EXPECT_EQ(w.wait(1000), 1);
  EXPECT_EQ(server.listens, 1);

  plat::SetEvent(w.get_handle(2));
  EXPECT_EQ(w.wait(1000), 1);
  EXPECT_TRUE(object.calls.empty());
  object.enabled = 1;
  plat::SetEvent(w.get_handle(2));
  EXPECT_EQ(w.wait(1000), 1);
  ASSERT_EQ(object.calls.size(), 1u);
  // The object is given what is left of the 1000 ms wait.
  EXPECT_GE(object.calls[0], 1u);
  EXPECT_LE(object.calls[0], 1000u);

  // The two connections take slots 3 and 4, so handle 4 is offset 1.
  w.set_connection_slots(&server, 2);
  plat::SetEvent(w.get_handle(4));
  EXPECT_EQ(w.wait(1000), 1);
  EXPECT_EQ(server.offsets, std::vector<int>{1});
}

TEST(EventWaiter, GrowingAServersConnectionsMovesTheFollowingHandles) {
  FakeServer first, second;
  WaiterServer* servers[] = {&first, &second};
  EventWaiter w;
  w.init(0, nullptr, 2, servers, 0, nullptr);
  ASSERT_EQ(w.connection_base(), 2);
  w.set_connection_slots(&first, 2);
  w.set_connection_slots(&second, 3);
  // Two listening slots, then the first server's connections at 2 and 3 and the second's at 4 to
  // 6.
  ASSERT_EQ(w.handle_count(), 7);
  std::vector<plat::HANDLE> before(w.handles(), w.handles() + 7);
  second.bases.clear();

  EXPECT_EQ(w.set_connection_slots(&first, 5), -1);
  EXPECT_EQ(w.handle_count(), 10);
  EXPECT_GE(w.capacity(), 10);
  // Three more slots for the first server push the second's from 4 to 7. The handles themselves
  // move along unchanged, and the gap at 4 to 6 gets new ones.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(w.get_handle(7 + i), before[size_t(4 + i)]);
  for (int i = 4; i < 7; ++i) EXPECT_NE(w.get_handle(i), nullptr);
  EXPECT_EQ(second.bases, std::vector<int>{7});
  EXPECT_EQ(first.bases.back(), 2);
  EXPECT_EQ(w.connection_slot(&second), 7);

  // The same count changes nothing.
  std::vector<plat::HANDLE> grown(w.handles(), w.handles() + 10);
  second.bases.clear();
  w.set_connection_slots(&first, 5);
  EXPECT_EQ(std::vector<plat::HANDLE>(w.handles(), w.handles() + 10), grown);
  EXPECT_TRUE(second.bases.empty());

  // Shrinking closes the dropped slots and moves the rest down.
  w.set_connection_slots(&first, 1);
  EXPECT_EQ(w.handle_count(), 6);
  // Four slots fewer bring the second server's same three handles down to 3, 4 and 5.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(w.get_handle(3 + i), before[size_t(4 + i)]);
  EXPECT_EQ(second.bases, std::vector<int>{3});
  EXPECT_EQ(w.get_handle(6), nullptr);

  w.release();
  EXPECT_EQ(w.handle_count(), 0);
  EXPECT_EQ(w.connection_slot(&first), -1);
}

TEST(EventWaiter, DispatchAnswersEveryKindOfWaitResult) {
  FakeServer server;
  WaiterServer* servers[] = {&server};
  EventWaiter w;
  w.init(0, nullptr, 1, servers, 0, nullptr);
  struct Case {
    int extras;
    u32 result;
    int answer;
  };
  // A result is an index over the slots and the extras together, and one past the last means
  // window input. So 1 is input with no extras but the first extra when there are two; an
  // abandoned handle adds 0x80 to its index.
  const Case cases[] = {
      {0, 0, 1},     // the server's slot
      {0, 1, 0},     // window input behind one slot
      {2, 1, 1},     // an extra handle
      {2, 3, 0},     // window input behind the extras
      {0, 0x80, 1},  // an abandoned slot
      {2, 0x82, 1},  // an abandoned extra
      {0, 192, 1},   // completion routines ran
      {0, 258, 0},   // time-out
      {0, 0xFFFFFFFFu, -1},
  };
  for (const Case& c : cases) {
    if (c.extras) {
      plat::HANDLE* table = w.append_extra(c.extras);
      EXPECT_EQ(table[1], plat::INVALID_HANDLE_VALUE);
      EXPECT_EQ(w.extra_count(), c.extras);
    }
    EXPECT_EQ(w.dispatch(c.result, 1), c.answer) << c.result;
    // Extras last for one dispatch whatever its answer, so they have to be appended again before
    // the next.
    EXPECT_EQ(w.extra_count(), 0);
  }
  // From results 0 and 0x80: an abandoned listening slot is handled like a signalled one.
  EXPECT_EQ(server.listens, 2);
}

TEST(EventWaiter, SlotHandlesAreReplacedSwappedAndRenewed) {
  FakeObject a, b;
  WaitObject* objects[] = {&a, &b};
  EventWaiter w;
  w.init(0, nullptr, 0, nullptr, 2, objects);
  plat::HANDLE h0 = w.get_handle(0), h1 = w.get_handle(1);
  w.swap_handles(0, 1);
  EXPECT_EQ(w.get_handle(0), h1);
  EXPECT_EQ(w.get_handle(1), h0);
  plat::HANDLE fresh = plat::CreateEvent(nullptr, true, false, nullptr);
  w.replace_handle(0, fresh);
  EXPECT_EQ(w.get_handle(0), fresh);
  // After the swap slot 0 held h1, so that is the handle the replacement closed, and a second
  // close fails.
  EXPECT_FALSE(plat::CloseHandle(h1));  // closed by the replacement
  // The slot still names this closed handle until new_event puts a live one there, which the
  // SetEvent below confirms.
  plat::CloseHandle(fresh);
  w.new_event(0);
  EXPECT_TRUE(plat::SetEvent(w.get_handle(0)));
  EXPECT_EQ(w.get_handle(5), nullptr);
}

}  // namespace
