#include <arpa/inet.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "crash/comm_client.h"
#include "crash/comm_frames.h"
#include "crash/comm_server.h"
#include "crash/event_waiter.h"
#include "support/loopback_peer.h"

namespace {

using ServerBytes = std::vector<u8>;

ServerBytes server_noise(size_t n, u32 seed) {
  std::mt19937 random(seed);
  ServerBytes b(n);
  for (u8& x : b) x = u8(random());
  return b;
}

// The frames of the messages, back to back, as one write of a plain-bytes
// client sends them.
ServerBytes server_frames(u32 mode, const std::vector<ServerBytes>& messages) {
  CommSendQueue q;
  CommPacker packer;
  for (const ServerBytes& m : messages) comm_frame_message(q, mode, m.data(), u32(m.size()), packer);
  ServerBytes stream;
  for (u32 n = 0; !q.empty(); q.pop()) {
    const u8* p = q.peek(&n);
    stream.insert(stream.end(), p, p + n);
  }
  return stream;
}

// What the server's handlers saw, in order.
struct ServerEvent {
  char what;  // 'a' accepted, 'm' message, 'd' disconnected
  u32 player;
  u32 index;  // the connection index; for 'm' unused
  u32 closing;
  ServerBytes data;
  bool operator==(const ServerEvent&) const = default;
};

std::vector<ServerEvent> g_server_events;
std::vector<std::string> g_server_log;
std::map<const CommClient*, std::vector<ServerBytes>> g_client_messages;
u32 g_server_now = 1000;

void server_accepted(CommServer*, u32 player, u32 index) { g_server_events.push_back({'a', player, index, 0, {}}); }
void server_received(CommServer*, u32 player, const u8* data, u32 n) {
  g_server_events.push_back({'m', player, 0, 0, ServerBytes(data, data + n)});
}
void server_removed(CommServer*, u32 player, u32 index, u32 closing) {
  g_server_events.push_back({'d', player, index, closing, {}});
}
void server_keep_log(const char* text) { g_server_log.emplace_back(text); }
bool server_logged(const std::string& text) {
  for (const std::string& t : g_server_log)
    if (t == text) return true;
  return false;
}
void client_keeps(CommClient* client, const u8* data, u32 n) { g_client_messages[client].emplace_back(data, data + n); }

std::vector<ServerEvent> events_of(char what) {
  std::vector<ServerEvent> out;
  for (const ServerEvent& e : g_server_events)
    if (e.what == what) out.push_back(e);
  return out;
}

// A server on 127.0.0.1 with its waiter, and clients on a waiter of their
// own, all on this thread; the server's clock is g_server_now.
struct ServerRig {
  CommServer server;
  EventWaiter waiter;
  std::vector<std::unique_ptr<CommClient>> clients;
  EventWaiter client_waiter;
  u32 mode;

  explicit ServerRig(u32 mode_, int client_count = 0, u32 record_size = 20) : server(record_size), mode(mode_) {
    g_server_events.clear();
    g_server_log.clear();
    g_client_messages.clear();
    g_server_now = 1000;
    WaiterServer* servers[] = {&server};
    waiter.init(0, nullptr, 1, servers, 0, nullptr);
    server.set_log_function(server_keep_log);
    server.set_clock([] { return g_server_now; });
    std::vector<CommClient*> raw;
    for (int i = 0; i < client_count; ++i) {
      clients.push_back(std::make_unique<CommClient>());
      raw.push_back(clients.back().get());
    }
    client_waiter.init(client_count, raw.data(), 0, nullptr, 0, nullptr);
  }
  ~ServerRig() {
    for (auto& c : clients) c->close();
    server.close();
    waiter.release();
    client_waiter.release();
  }
  int start(u16 port = 0) {
    return server.start(&waiter, port, server_accepted, server_received, server_removed, this, mode);
  }
  void pump() {
    waiter.wait(2);
    client_waiter.wait(2);
  }
  bool until(const std::function<bool()>& done, int rounds = 4000) {
    return kvtest::pump_until(
        done, [&] { pump(); }, rounds);
  }
  // Connects client i (in `client_mode`, the server's unless given) and
  // waits for the server to accept it; its player id.
  u32 join(size_t i, u32 client_mode = 0) {
    size_t accepted = events_of('a').size();
    if (clients[i]->connect(&client_waiter, "127.0.0.1", server.port(), client_keeps, 0,
                            client_mode ? client_mode : mode) < 1)
      return 0;
    if (!until([&] { return events_of('a').size() > accepted && clients[i]->get_state() == CommClient::kConnected; }))
      return 0;
    return events_of('a').back().player;
  }
  // Client i closes its end; true once the server removed its player.
  bool leave(size_t i, u32 player) {
    clients[i]->disconnect();
    return until([&] { return !server.is_player(player); });
  }
};

TEST(CommServer, ListensOnLoopbackOnAFreePortAndAFailedStartLeavesNoSocket) {
  ServerRig rig(1);
  rig.server.set_log_level(400);
  ASSERT_EQ(rig.start(0), 1);
  EXPECT_TRUE(rig.server.started());
  u16 port = rig.server.port();
  EXPECT_NE(port, 0);
  EXPECT_TRUE(server_logged("[attempt binding TCP port 0]"));
  EXPECT_TRUE(server_logged("[success binding TCP port " + std::to_string(port) + "]"));
  EXPECT_TRUE(server_logged("[success listen TCP port " + std::to_string(port) + "]"));
  plat::SOCKADDR_IN bound{};
  int n = sizeof bound;
  plat::getsockname(rig.server.listen_socket(), reinterpret_cast<plat::SOCKADDR*>(&bound), &n);
  EXPECT_EQ(bound.sin_addr.s_addr, plat::inet_addr("127.0.0.1"));

  // A taken port, and a server its waiter does not know: both fail.
  CommServer other;
  EventWaiter other_waiter;
  WaiterServer* servers[] = {&other};
  other_waiter.init(0, nullptr, 1, servers, 0, nullptr);
  other.set_log_function(server_keep_log);
  EXPECT_EQ(other.start(&other_waiter, port, nullptr, nullptr, nullptr, nullptr, 1), 0);
  EXPECT_TRUE(server_logged("bind error"));
  CommServer unknown;
  unknown.set_log_function(server_keep_log);
  u16 free_port = kvtest::closed_loopback_port();
  EXPECT_EQ(unknown.start(&other_waiter, free_port, nullptr, nullptr, nullptr, nullptr, 1), 0);
  EXPECT_TRUE(server_logged("This CommServer not registered in poll_fd_array"));
  EXPECT_FALSE(unknown.started());
  EXPECT_EQ(unknown.listen_socket(), plat::INVALID_SOCKET);
  // Its socket was closed: the port is free again.
  EXPECT_EQ(other.start(&other_waiter, free_port, nullptr, nullptr, nullptr, nullptr, 1), 1);
  other.close();
  EXPECT_FALSE(other.set_bind_address("no address"));
  EXPECT_TRUE(other.set_bind_address("127.0.0.1"));
  other_waiter.release();
}

TEST(CommServer, PlayerIdsAreHandedOutAgainOnlyAfterSixHundredSeconds) {
  ServerRig rig(1, 5, 24);
  rig.server.set_log_level(400);
  ASSERT_EQ(rig.start(), 1);
  EXPECT_EQ(rig.server.player_record_size(), 24u);
  ASSERT_EQ(rig.join(0), 1u);
  ASSERT_EQ(rig.join(1), 2u);
  g_server_now = 1100;
  ASSERT_EQ(rig.join(2), 3u);
  EXPECT_EQ(rig.server.find_player(3)->time, 1100u);
  u32 sends = 0, send_bytes = 0, receives = 0, receive_bytes = 0;
  rig.server.get_statistics(&sends, &send_bytes, &receives, &receive_bytes);
  EXPECT_EQ(receives, 3u * 16);
  EXPECT_EQ(receive_bytes, 3u * 16 * (kCommBlock + 64));

  // Player 1 closes its end: removed at the next dispatch, not closing; the
  // last player takes its index.
  g_server_now = 2000;
  ASSERT_TRUE(rig.leave(0, 1));
  EXPECT_EQ(events_of('d'), (std::vector<ServerEvent>{{'d', 1, 0, 0, {}}}));
  for (const char* text : {"[accept connection success]", "[a connection start, player id : 3]",
                           "[async receive disconnect message]", "[client disconnect, 0]"})
    EXPECT_TRUE(server_logged(text)) << text;
  EXPECT_EQ(rig.server.player_at(0), 3u);
  EXPECT_EQ(rig.server.find_player(3)->index, 0u);
  EXPECT_EQ(rig.server.find_player(1), nullptr);
  EXPECT_EQ(rig.server.first_free_player(), 1u);
  EXPECT_EQ(rig.server.first_player(), 2u);
  EXPECT_EQ(rig.server.next_player(2), 3u);
  EXPECT_EQ(rig.server.next_player(3), 0u);

  g_server_now = 2600;  // 600 s after the release: not yet
  ASSERT_EQ(rig.join(3), 4u);
  g_server_now = 2601;
  ASSERT_EQ(rig.join(4), 1u);
  EXPECT_EQ(rig.server.find_player(1)->index, 3u);
  EXPECT_EQ(rig.server.first_free_player(), 0u);
  EXPECT_EQ(rig.server.player_count(), 4u);
  EXPECT_EQ(rig.server.connection_count(), 4u);
  EXPECT_EQ(rig.waiter.connection_count(0), 1);  // one slot shared by all

  // Closing calls the handler for every player, from the last, closing 1.
  g_server_events.clear();
  rig.server.close();
  EXPECT_EQ(events_of('d'),
            (std::vector<ServerEvent>{{'d', 1, 3, 1, {}}, {'d', 4, 2, 1, {}}, {'d', 2, 1, 1, {}}, {'d', 3, 0, 1, {}}}));
  EXPECT_FALSE(rig.server.started());
  EXPECT_EQ(rig.waiter.connection_count(0), 0);
  EXPECT_EQ(rig.server.player_capacity(), 0u);
  rig.server.get_statistics(&sends, &send_bytes, &receives, &receive_bytes);
  EXPECT_EQ(receives + sends + receive_bytes + send_bytes, 0u);
}

TEST(CommServer, TwentyClientsExchangeMessagesEachDeliveredOnceAndInOrder) {
  for (u32 mode : {1u, 2u}) {
    ServerRig rig(mode, 20);
    ASSERT_EQ(rig.start(), 1) << mode;
    std::vector<u32> ids;
    for (size_t i = 0; i < 20; ++i) ids.push_back(rig.join(i));
    ASSERT_EQ(rig.server.connection_count(), 20u);
    // Each side sends each peer five messages: short, the report size, one
    // that spans many receive blocks, one packable and one empty.
    std::map<u32, std::vector<ServerBytes>> to_server, to_client;
    for (size_t i = 0; i < 20; ++i) {
      for (int k = 0; k < 5; ++k) {
        size_t sizes[] = {3, 2101, 9000, 5000, 0};
        ServerBytes up = k == 3 ? ServerBytes(sizes[k], u8('a' + i)) : server_noise(sizes[k], u32(i * 10 + k));
        ServerBytes down = server_noise(sizes[k], u32(1000 + i * 10 + k));
        ASSERT_EQ(rig.clients[i]->write(up.data(), u16(up.size())), 1);
        ASSERT_EQ(rig.server.write(ids[i], down.data(), u16(down.size())), 1);
        to_server[ids[i]].push_back(up);
        to_client[u32(i)].push_back(down);
      }
    }
    size_t total = 20 * 5;
    auto delivered = [&] {
      size_t down = 0;
      for (auto& [c, list] : g_client_messages) down += list.size();
      return events_of('m').size() >= total && down >= total;
    };
    ASSERT_TRUE(rig.until(delivered, 20000)) << mode;
    std::map<u32, std::vector<ServerBytes>> got;
    for (const ServerEvent& e : events_of('m')) got[e.player].push_back(e.data);
    EXPECT_EQ(got, to_server) << mode;
    for (size_t i = 0; i < 20; ++i) EXPECT_EQ(g_client_messages[rig.clients[i].get()], to_client[u32(i)]) << mode;
    EXPECT_EQ(events_of('m').size(), total);
    // Every send finished; its records wait in the pool for the next.
    u32 sends = 1, send_bytes = 1;
    EXPECT_TRUE(rig.until([&] {
      rig.server.get_statistics(&sends, &send_bytes, nullptr, nullptr);
      return sends == 0 && send_bytes == 0;
    }));
    EXPECT_GT(rig.server.pooled_send_records(), 0u);
    EXPECT_LE(rig.server.pooled_send_records(), 32u);
    EXPECT_GE(rig.server.sends_completed(), total);
    EXPECT_GE(rig.server.receives_completed(), 20u);
  }
}

TEST(CommServer, PlainBytesGoBothWaysAsTheyCame) {
  ServerRig rig(3, 1);
  ASSERT_EQ(rig.start(), 1);
  u32 id = rig.join(0);
  ASSERT_EQ(rig.clients[0]->write("plain", 5), 1);
  ASSERT_TRUE(rig.until([&] { return !events_of('m').empty(); }));
  EXPECT_EQ(events_of('m')[0].data, (ServerBytes{'p', 'l', 'a', 'i', 'n'}));
  ASSERT_EQ(rig.server.write(id, "back", 4), 1);
  const CommClient* c = rig.clients[0].get();
  ASSERT_TRUE(rig.until([&] { return !g_client_messages[c].empty(); }));
  EXPECT_EQ(g_client_messages[c][0], (ServerBytes{'b', 'a', 'c', 'k'}));
  rig.server.notify(7);  // does nothing
  // Sending everyone away from outside a handling: each at once, not closing.
  EXPECT_EQ(rig.server.disconnect_all(), 1);
  EXPECT_EQ(rig.server.connection_count(), 0u);
  EXPECT_EQ(events_of('d'), (std::vector<ServerEvent>{{'d', id, 0, 0, {}}}));
  EXPECT_TRUE(rig.until([&] { return rig.clients[0]->connection_count() == 0; }));
}

TEST(CommServer, UnknownPlayersAreRefusedAndADamagedFrameIsSkipped) {
  ServerRig rig(1, 1);
  ASSERT_EQ(rig.start(), 1);
  // The client sends plain bytes: the frames are made by hand.
  u32 id = rig.join(0, 3);
  ASSERT_EQ(id, 1u);
  EXPECT_EQ(rig.server.write(99, "x", 1), 0);
  EXPECT_TRUE(server_logged("[cannot write, unknown player id 99]"));
  EXPECT_EQ(rig.server.disconnect_player(99), 0);
  EXPECT_EQ(rig.server.disconnect_player(0), 0);
  EXPECT_FALSE(rig.server.is_player(2));
  plat::SOCKET s = plat::INVALID_SOCKET;
  EXPECT_FALSE(rig.server.get_player_socket(7, &s));
  EXPECT_TRUE(rig.server.get_player_socket(id, &s));
  EXPECT_NE(s, plat::INVALID_SOCKET);

  ServerBytes b = {'o', 'k'};
  ServerBytes stream = server_frames(1, {server_noise(300, 5), b});
  stream[10] ^= 0x21;  // inside the first payload
  ASSERT_EQ(rig.clients[0]->write(stream.data(), u16(stream.size())), 1);
  ASSERT_TRUE(rig.until([&] { return !events_of('m').empty(); }));
  EXPECT_EQ(events_of('m'), (std::vector<ServerEvent>{{'m', id, 0, 0, b}}));
  EXPECT_TRUE(rig.server.is_player(id));
}

TEST(CommServer, WhatAPlayerSentBeforeClosingArrivesBeforeItIsRemoved) {
  ServerRig rig(2, 1);
  ASSERT_EQ(rig.start(), 1);
  u32 id = rig.join(0);
  ServerBytes last = server_noise(4000, 9);
  ASSERT_EQ(rig.clients[0]->write(last.data(), u16(last.size())), 1);
  rig.clients[0]->disconnect();
  // Only the server's waits run from here, as on a thread of its own.
  ASSERT_TRUE(kvtest::pump_until([&] { return !rig.server.is_player(id); }, [&] { rig.waiter.wait(2); }));
  ASSERT_EQ(g_server_events.size(), 3u);
  EXPECT_EQ(g_server_events[1], (ServerEvent{'m', id, 0, 0, last}));
  EXPECT_EQ(g_server_events[2], (ServerEvent{'d', id, 0, 0, {}}));
  // The shared slot holds a plain event again.
  EXPECT_EQ(rig.server.connection_count(), 0u);
}

// What the receive handler does with the message "bye", "all" or "end".
void server_acts_on(CommServer* server, u32 player, const u8* data, u32 n) {
  server_received(server, player, data, n);
  std::string text(reinterpret_cast<const char*>(data), n);
  if (text == "bye") {
    EXPECT_EQ(server->disconnect_player(player), 1);
  }
  if (text == "all") server->disconnect_all();
  if (text == "end") server->close();
  // Still there while its handling runs.
  EXPECT_TRUE(server->is_player(player));
}

TEST(CommServer, DisconnectsAndACloseInsideTheReceiveHandlerWaitForTheHandling) {
  for (const char* word : {"bye", "all", "end"}) {
    ServerRig rig(1, 2);
    ASSERT_EQ(rig.server.start(&rig.waiter, 0, server_accepted, server_acts_on, server_removed, nullptr, 1), 1);
    u32 first = rig.join(0, 3), second = rig.join(1);
    // Two messages in one block: the second is still delivered.
    ServerBytes stream = server_frames(1, {ServerBytes(word, word + 3), ServerBytes{'a', 'n', 'd'}});
    ASSERT_EQ(rig.clients[0]->write(stream.data(), u16(stream.size())), 1);
    ASSERT_TRUE(rig.until([&] { return !rig.server.is_player(first); })) << word;
    EXPECT_EQ(events_of('m').size(), 2u) << word;
    bool end = std::string(word) == "end";
    EXPECT_EQ(rig.server.started(), !end) << word;
    EXPECT_EQ(rig.server.is_player(second), std::string(word) == "bye") << word;
    for (const ServerEvent& e : events_of('d')) EXPECT_EQ(e.closing, end ? 1u : 0u) << word;
  }
}

// A plain client socket connected to the server's port; -1 when the process
// has no descriptor left.
int raw_client(u16 port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(port);
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

int open_descriptors() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (readdir(d)) ++n;
    closedir(d);
  }
  return n;
}

TEST(CommServer, OutOfDescriptorsItSeesItsClientsCloseAndAcceptsAgainWhenOneFrees) {
  ServerRig rig(1);
  ASSERT_EQ(rig.start(), 1);
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
  rlimit low = before;
  low.rlim_cur = rlim_t(open_descriptors() + 40);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  // Clients and accepted ends share the limit: connect until it is reached,
  // faster than the server takes them, so that some wait unaccepted.
  std::vector<int> clients;
  for (int i = 0; i < 200; ++i) {
    if (i % 2 == 0) rig.waiter.wait(1);
    const int fd = raw_client(rig.server.port());
    if (fd < 0) break;
    clients.push_back(fd);
  }
  for (int i = 0; i < 50; ++i) rig.waiter.wait(2);
  const bool paused = rig.server.accepting_paused();
  const size_t accepted = events_of('a').size();
  for (int fd : clients) ::close(fd);
  // Every close is seen, also of those accepted only now.
  const bool all_gone =
      rig.until([&] { return rig.server.connection_count() == 0 && events_of('a').size() == clients.size(); }, 2000);
  const int next = all_gone ? raw_client(rig.server.port()) : -1;
  const bool served = next >= 0 && rig.until([&] { return rig.server.connection_count() == 1; }, 2000);
  if (next >= 0) ::close(next);
  setrlimit(RLIMIT_NOFILE, &before);
  EXPECT_TRUE(paused);
  EXPECT_LT(accepted, clients.size());
  EXPECT_TRUE(all_gone) << rig.server.connection_count() << " connections left of " << clients.size();
  EXPECT_TRUE(served);
  EXPECT_TRUE(server_logged("[out of descriptors: accepting again when one frees]"));
  // It waits for a descriptor instead of trying again at every wait.
  EXPECT_LE(std::count(g_server_log.begin(), g_server_log.end(), "[accept error 10024]"), 2);
}

TEST(CommServer, AConnectionHoldingHalfAMessageForAMinuteIsDropped) {
  ServerRig rig(1, 2);
  ASSERT_EQ(rig.start(), 1);
  const u32 talker = rig.join(0);
  const ServerBytes whole = server_frames(1, {ServerBytes{'h', 'i'}});
  ASSERT_EQ(rig.clients[0]->write(whole.data(), u16(whole.size())), 1);
  ASSERT_TRUE(rig.until([] { return events_of('m').size() == 1; }));
  // The other sends the first half of a message and no more.
  const int half = raw_client(rig.server.port());
  ASSERT_GE(half, 0);
  ASSERT_TRUE(rig.until([&] { return rig.server.connection_count() == 2; }));
  const ServerBytes frame = server_frames(1, {server_noise(100, 4)});
  ASSERT_EQ(::send(half, frame.data(), frame.size() / 2, 0), ssize_t(frame.size() / 2));
  for (int i = 0; i < 20; ++i) rig.pump();
  g_server_now += CommServer::kStalledSeconds - 1;
  EXPECT_EQ(rig.server.drop_stalled(), 0u);
  g_server_now += 1;
  EXPECT_EQ(rig.server.drop_stalled(), 1u);
  EXPECT_TRUE(rig.server.is_player(talker));
  EXPECT_EQ(rig.server.connection_count(), 1u);
  ::close(half);
}

TEST(CommServer, ItsPortOpensAgainAtOnceWhileOldConnectionsWaitOutTheirClose) {
  u16 port = 0;
  {
    ServerRig rig(1, 1);
    ASSERT_EQ(rig.start(), 1);
    port = rig.server.port();
    rig.join(0);
    // The server's end closes first and waits out the close.
    rig.server.close();
  }
  ServerRig again(1);
  EXPECT_EQ(again.start(port), 1);
}

}  // namespace
