/*
 * Tests the message framing of the comm client by itself, then the client over a real loopback
 * connection. The frame tests build byte streams with framed(), damage or split them, and compare
 * what unframed() gets back. The connection tests go through Link, which ties a client, its waiter
 * and a peer together on one thread, so connects, sends and receives finish only while a test
 * pumps the waiter. Handlers and log texts land in the globals g_messages and g_log, which Link
 * clears when it is built.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "crash/comm_client.h"
#include "crash/comm_frames.h"
#include "crash/event_waiter.h"
#include "platform/lzo.h"
#include "support/loopback_peer.h"

namespace {

using Bytes = std::vector<u8>;

// Copies only the front chunk of the queue, so it relies on a frame lying in one chunk, even for
// the 60,000-byte messages. The copy is made before q and its chunks go away.
Bytes framed(u32 mode, const Bytes& message) {
  CommSendQueue q;
  CommPacker packer;
  comm_frame_message(q, mode, message.data(), u32(message.size()), packer);
  u32 n = 0;
  const u8* p = q.peek(&n);
  return Bytes(p, p + n);
}

// The context is the vector to fill. The bytes are copied, so the result outlives the reader's
// buffer and scratch space.
void collect_message(void* context, const u8* data, u32 n) {
  static_cast<std::vector<Bytes>*>(context)->emplace_back(data, data + n);
}

// Every message the frame reader takes from the bytes.
std::vector<Bytes> unframed(u32 mode, const Bytes& stream) {
  // Buffer and scratch are new for each call, so an incomplete frame at the end of the stream
  // yields no message and is not carried into a later call.
  CommRecvBuffer buffer;
  CommScratch scratch;
  std::vector<Bytes> out;
  buffer.append(stream.data(), u32(stream.size()));
  comm_read_frames(buffer, mode, scratch, collect_message, &out);
  return out;
}

// The same seed gives the same bytes on every run. Such bytes do not shrink when packed, which is
// how the mode 2 tests get frames carried as they are.
Bytes noise(size_t n, u32 seed) {
  std::mt19937 random(seed);
  Bytes b(n);
  for (u8& x : b) x = u8(random());
  return b;
}

// The log function gets only a text and no context pointer, so what it records has to be global.
std::vector<Bytes> g_messages;
std::vector<std::string> g_log;
void keep_message(CommClient*, const u8* data, u32 n) { g_messages.emplace_back(data, data + n); }
void keep_log(const char* text) { g_log.emplace_back(text); }
bool logged(const std::string& text) {
  for (const std::string& t : g_log)
    if (t == text) return true;
  return false;
}

// A client connected to a loopback peer through its own waiter.
struct Link {
  kvtest::LoopbackPeer peer;
  CommClient client;
  EventWaiter waiter;
  int connected = 0;

  // The waiter must list the client before connect() runs, because connect() refuses a waiter that
  // does not know its client.
  explicit Link(u32 mode, int peer_receive_buffer = 0) : peer(peer_receive_buffer) {
    g_messages.clear();
    g_log.clear();
    CommClient* clients[] = {&client};
    waiter.init(1, clients, 0, nullptr, 0, nullptr);
    client.set_log_function(keep_log);
    connected = client.connect(&waiter, "127.0.0.1", peer.port(), keep_message, 7, mode);
  }
  // The client closes while its waiter is still set up; only then is the waiter released.
  ~Link() {
    client.close();
    waiter.release();
  }
  // Each round handles the client's events and then reads at the peer, so data keeps moving in
  // both directions without a second thread.
  bool until(const std::function<bool()>& done) {
    return kvtest::pump_until(done, [&] {
      waiter.wait(10);
      peer.read();
    });
  }
  // Waits for both ends, since on TCP the client can see the connection as made before the peer
  // has accepted it.
  bool up() {
    return until([&] { return client.get_state() == CommClient::kConnected && peer.connected(); });
  }
};

TEST(CommClientFrames, CheckWordAndScramblingFollowTheWireRules) {
  const u8 abc[] = {'a', 'b', 'c'};
  u16 check = comm_check_word(abc, 3);
  // The high byte is the sum of the running xors: 97 + 3 + 96 = 196.
  EXPECT_EQ(check >> 8, 196);  // running xor 97, 3, 96
  EXPECT_EQ(check & 0xFF, 3 ^ kCommCheckMask);

  for (size_t n : {0u, 1u, 2u, 3u, 100u, 2101u}) {
    Bytes in = noise(n, u32(n)), out(n);
    u16 c = comm_check_word(in.data(), u32(n));
    comm_scramble(in.data(), out.data(), u32(n), c);
    if (n > 2) {
      EXPECT_NE(out, in);
    }
    EXPECT_TRUE(comm_unscramble(out.data(), u32(n), c));
    EXPECT_EQ(out, in);
    if (n) {
      // The successful unscramble above restored the bytes in place, so they are scrambled anew
      // before one is changed.
      comm_scramble(in.data(), out.data(), u32(n), c);
      out[0] ^= 1;
      EXPECT_FALSE(comm_unscramble(out.data(), u32(n), c));
    }
  }

  Bytes empty = framed(1, {});
  ASSERT_EQ(empty.size(), 4u);
  EXPECT_EQ(empty[3], 0);  // high byte of the check word
  // Mode 1 adds four bytes to the message, with the check word as the last two: 2101 + 4 = 2105.
  EXPECT_EQ(framed(1, Bytes(2101, 'x')).size(), 2105u);

  // Mode 2: packed when shorter, else carried as it is (P = N).
  Bytes random = noise(100, 3);
  Bytes unpackable = framed(2, random);
  // Mode 2 adds six bytes: P, N and the check word, two bytes each and low byte first. So 100 + 6
  // = 106.
  ASSERT_EQ(unpackable.size(), 106u);
  EXPECT_EQ(unpackable[0] | unpackable[1] << 8, 100);
  EXPECT_EQ(unpackable[2] | unpackable[3] << 8, 100);
  Bytes packable = framed(2, Bytes(20000, 'k'));
  EXPECT_LT(packable.size(), 1000u);
  EXPECT_EQ(packable[2] | packable[3] << 8, 20000);
  EXPECT_EQ(framed(3, random), random);
}

TEST(CommClientFrames, TheReaderDeliversWholeFramesInOrderAndSkipsDamagedOnes) {
  for (u32 mode : {1u, 2u}) {
    Bytes a = noise(2101, 1), b = {'a', 'b', 'c'}, big = noise(60000, 2), repeated(20000, 'r');
    Bytes stream = framed(mode, a);
    Bytes fb = framed(mode, b);
    stream.insert(stream.end(), fb.begin(), fb.end());
    EXPECT_EQ(unframed(mode, stream), (std::vector<Bytes>{a, b})) << mode;

    Bytes damaged = framed(mode, a);
    damaged[damaged.size() - 2] ^= 0x40;  // the check word's low byte
    // An intact frame follows the damaged one, to show that the reader finds the next frame after
    // dropping one.
    damaged.insert(damaged.end(), fb.begin(), fb.end());
    EXPECT_EQ(unframed(mode, damaged), std::vector<Bytes>{b}) << mode;

    for (const Bytes* m : {&big, &repeated}) EXPECT_EQ(unframed(mode, framed(mode, *m)), std::vector<Bytes>{*m});

    // A frame split in two is delivered once, after its second part.
    CommRecvBuffer buffer;
    CommScratch scratch;
    std::vector<Bytes> out;
    Bytes one = framed(mode, a);
    buffer.append(one.data(), 1000);
    comm_read_frames(buffer, mode, scratch, collect_message, &out);
    EXPECT_TRUE(out.empty());
    buffer.append(one.data() + 1000, u32(one.size() - 1000));
    comm_read_frames(buffer, mode, scratch, collect_message, &out);
    EXPECT_EQ(out, std::vector<Bytes>{a});
  }
  // A packed payload that does not unpack to N bytes is dropped.
  Bytes packed = framed(2, Bytes(5000, 'q'));
  // 5000 is 0x1388, so raising the low byte from 0x88 to 0x89 makes N 5001 without a carry.
  packed[2] = u8(packed[2] + 1);  // N one more than the packed message holds
  EXPECT_TRUE(unframed(2, packed).empty());
}

TEST(CommClientFrames, TheReceiveBufferKeepsTheBytesBeingReadInPlace) {
  CommRecvBuffer buffer;
  Bytes first = noise(3000, 5), second = noise(4000, 6);
  buffer.append(first.data(), u32(first.size()));
  u32 n = 0;
  // read() locks the buffer until end_read(), so p stays valid while more bytes are appended.
  u8* p = buffer.read(&n);
  ASSERT_EQ(n, 3000u);
  buffer.append(second.data(), u32(second.size()));  // locked: to the overflow block
  EXPECT_EQ(buffer.overflow_length(), 4000u);
  EXPECT_EQ(std::memcmp(p, first.data(), n), 0);
  // Advancing past the end stops at the write position: only 3000 bytes were there to read.
  buffer.advance(5000);
  EXPECT_EQ(buffer.read_position(), buffer.write_position());
  buffer.end_read();
  EXPECT_FALSE(buffer.locked());
  // With the lock gone, the next read gets the 4000 bytes that had waited in the overflow block.
  p = buffer.read(&n);
  ASSERT_EQ(n, 4000u);
  EXPECT_EQ(std::memcmp(p, second.data(), n), 0);
  buffer.advance(n);
  buffer.end_read();
  EXPECT_EQ(buffer.read(&n), nullptr);

  // The send queue takes popped chunks again, first fit.
  CommSendQueue q;
  q.push(100);
  q.push(5000);
  q.pop();
  // A small push still gets a chunk of a full block, so the one made for 100 bytes can later hold
  // 2000.
  EXPECT_EQ(q.free_list()->capacity, kCommBlock);
  q.push(2000);  // reuses the 2,092-byte chunk
  EXPECT_EQ(q.free_list(), nullptr);
  // Consuming part of the front chunk leaves the rest in place: 5000 - 4000 = 1000.
  q.consume(4000);
  u32 left = 0;
  q.peek(&left);
  EXPECT_EQ(left, 1000u);

  // The scratch ring hands out slots in turn; big blocks are the heap's.
  CommScratch scratch;
  u8* s0 = scratch.take(10);
  // 4184 bytes are exactly two slots of 2,092, so this takes slots 1 and 2 and the next one is 3.
  u8* s1 = scratch.take(4184);
  EXPECT_EQ(s1, s0 + kCommBlock);
  EXPECT_EQ(scratch.next(), 3u);
  scratch.take(4000);
  // The take of 4000 used slots 3 and 4 and this one uses slot 5, so the next 4000 would need
  // slots 6 and 7.
  scratch.take(10);
  EXPECT_EQ(scratch.take(4000), s0);  // would pass the last slot: starts again at the first
  EXPECT_EQ(scratch.next(), 2u);
  u8* heap = scratch.take(5000);
  scratch.give(heap);

  CommMessage m(9, "abc", 3);
  EXPECT_EQ(m.code(), 9u);
  EXPECT_EQ(std::memcmp(m.data(), "abc", 3), 0);
}

TEST(CommClient, ALongMessageGoesOutInTwoSendRecordsAndCompletesInTheWait) {
  Link l(1);
  ASSERT_GE(l.connected, 1);
  ASSERT_TRUE(l.up());
  l.client.set_log_level(600);
  Bytes m = noise(2101, 11);
  ASSERT_EQ(l.client.write(m.data(), u16(m.size())), 1);
  // The 2105 framed bytes exceed one block of 2,092, so they go out as 2,092 + 13. Both records
  // still count as pending because no wait has run since the write.
  EXPECT_EQ(l.client.link().sends_pending, 2u);
  EXPECT_EQ(l.client.link().bytes_pending, 2105u);
  EXPECT_TRUE(logged("[sending message, finish immediately]"));
  u32 records = 0, bytes = 0;
  l.client.get_statistics(&records, &bytes, nullptr, nullptr);
  EXPECT_EQ(records, 2u);
  // The statistics count the full size of each record, not the bytes it carries: 2 * (2092 + 56) =
  // 4296.
  EXPECT_EQ(bytes, 2u * (kCommBlock + 56));
  ASSERT_TRUE(l.until([&] { return l.peer.received.size() == 2105u && l.client.sends_completed() == 2; }));
  EXPECT_EQ(unframed(1, l.peer.received), std::vector<Bytes>{m});
  l.client.get_statistics(&records, &bytes, nullptr, nullptr);
  EXPECT_EQ(records, 0u);
  EXPECT_EQ(l.client.link().sends_pending, 0u);
  // Finished records leave the statistics but stay in the pool.
  EXPECT_EQ(l.client.pooled_records(), 2u);
}

TEST(CommClient, ReceivedFramesAreReassembledFromReadEvents) {
  Link l(2);
  ASSERT_TRUE(l.up());
  Bytes a = noise(1500, 21), b = Bytes(20000, 'z');
  Bytes fa = framed(2, a), fb = framed(2, b);
  // Split across two read events: delivered once, after the second.
  ASSERT_TRUE(l.peer.send(fa.data(), 700));
  // The first part must be handled before the second is sent; otherwise TCP could deliver both in
  // one read and the split would go untested.
  ASSERT_TRUE(l.until([&] { return l.client.receive_events() == 1; }));
  EXPECT_TRUE(g_messages.empty());
  ASSERT_TRUE(l.peer.send(fa.data() + 700, fa.size() - 700));
  ASSERT_TRUE(l.until([&] { return g_messages.size() == 1; }));
  EXPECT_EQ(g_messages[0], a);

  // Two frames in one read, the first damaged, then a packed one.
  Bytes two = fa;
  two[fa.size() - 2] ^= 0x10;
  two.insert(two.end(), fa.begin(), fa.end());
  two.insert(two.end(), fb.begin(), fb.end());
  ASSERT_TRUE(l.peer.send(two.data(), two.size()));
  ASSERT_TRUE(l.until([&] { return g_messages.size() == 3; }));
  EXPECT_EQ(g_messages[1], a);
  EXPECT_EQ(g_messages[2], b);
}

TEST(CommClient, BigMessagesArriveIntactInMode2) {
  Link l(2);
  ASSERT_TRUE(l.up());
  Bytes random = noise(60000, 31), repeated(20000, 'p');
  // write() takes its length as a u16, so 60,000 bytes is close to the limit of 65,535.
  ASSERT_EQ(l.client.write(random.data(), u16(random.size())), 1);
  ASSERT_EQ(l.client.write(repeated.data(), u16(repeated.size())), 1);
  size_t total = framed(2, random).size() + framed(2, repeated).size();
  ASSERT_TRUE(l.until([&] { return l.peer.received.size() == total; }));
  EXPECT_EQ(unframed(2, l.peer.received), (std::vector<Bytes>{random, repeated}));
}

TEST(CommClient, WritingWhileConnectingQueuesUntilTheConnectEvent) {
  Link l(1);
  ASSERT_EQ(l.connected, 1);
  EXPECT_EQ(l.client.get_state(), CommClient::kConnecting);
  EXPECT_EQ(l.client.active(), 1u);
  EXPECT_EQ(l.client.user_data(), 7u);
  Bytes m = {'h', 'i'};
  // No wait has run since connect(), so the client is still connecting and has to queue the
  // message, whatever the socket has done meanwhile.
  ASSERT_EQ(l.client.write(m.data(), 2), 1);
  EXPECT_FALSE(l.client.link().queue.empty());
  // The default level keeps the texts above 300 back.
  EXPECT_TRUE(logged("[socket not connected, queueing out whole message]"));
  EXPECT_FALSE(logged("[connecting server...]"));
  // Two message bytes and the four that mode 1 adds.
  ASSERT_TRUE(l.until([&] { return l.peer.received.size() == 6; }));
  EXPECT_EQ(unframed(1, l.peer.received), std::vector<Bytes>{m});
  EXPECT_EQ(l.client.get_state(), CommClient::kConnected);
}

TEST(CommClient, APeerResetEndsTheConnectionAndWritesAreRefused) {
  Link l(1);
  ASSERT_TRUE(l.up());
  l.client.set_log_level(303);
  l.peer.reset();
  Bytes m = {'x'};
  // Writes can still succeed just after the reset, so the write is repeated until the client has
  // learned of it.
  bool refused = kvtest::pump_until([&] { return l.client.write(m.data(), 1) == 0; }, [&] { l.waiter.wait(10); });
  EXPECT_TRUE(refused);
  ASSERT_TRUE(l.until([&] { return l.client.connection_count() == 0; }));
  // 10054 is the Winsock code for a connection reset by the peer.
  EXPECT_TRUE(logged("[server disconnect, 10054]"));
  EXPECT_EQ(l.client.disconnect(), 0);
  // Earlier refused writes may have logged the same text; clearing the log ties the next check to
  // this write.
  g_log.clear();
  EXPECT_EQ(l.client.write(m.data(), 1), 0);
  EXPECT_TRUE(logged("[cannot write, invalid server]"));
}

TEST(CommClient, AConnectToAClosedPortEndsInTheFailedState) {
  g_log.clear();
  CommClient client;
  EventWaiter waiter;
  CommClient* clients[] = {&client};
  waiter.init(1, clients, 0, nullptr, 0, nullptr);
  client.set_log_function(keep_log);
  int r = client.connect(&waiter, "127.0.0.1", kvtest::closed_loopback_port(), keep_message, 0, 1);
  ASSERT_NE(r, 2);
  EXPECT_TRUE(kvtest::pump_until([&] { return client.connection_count() == 0; }, [&] { waiter.wait(10); }));
  EXPECT_EQ(client.get_state(), CommClient::kFailed);
  // The refusal can come at once, with result 0, or later in a wait, with result 1. Only the
  // second way has to log this error, where 10061 is Winsock's connection refused.
  if (r == 1) {
    EXPECT_TRUE(logged("connect server error, errno=10061"));
  }
  // Not an address, and a client its waiter does not know: refused at once.
  EXPECT_EQ(client.connect(&waiter, "no such host", 2907, keep_message, 0, 1), 0);
  EventWaiter other;
  other.init(0, nullptr, 0, nullptr, 0, nullptr);
  EXPECT_EQ(client.connect(&other, "127.0.0.1", 2907, keep_message, 0, 1), 0);
  EXPECT_EQ(client.get_state(), CommClient::kFailed);
  // Closing a second time must do no harm.
  client.close();
  client.close();
}

TEST(CommClient, ASlowReaderGetsEveryByteOfAHundredMessagesInOrder) {
  Link l(1, 4096);
  ASSERT_TRUE(l.up());
  std::vector<Bytes> sent;
  // All hundred writes are made before any pumping, 210,500 framed bytes in total, so the client
  // must hold whatever the socket does not take and keep it in order.
  for (int i = 0; i < 100; ++i) {
    sent.push_back(noise(2101, u32(100 + i)));
    ASSERT_EQ(l.client.write(sent.back().data(), 2101), 1) << i;
  }
  size_t total = 100 * 2105;
  ASSERT_TRUE(kvtest::pump_until([&] { return l.peer.received.size() == total; },
                                 [&] {
                                   l.waiter.wait(1);
                                   l.peer.read(1500);
                                 },
                                 20000));
  EXPECT_EQ(unframed(1, l.peer.received), sent);
}

// Runs inside the client's own receive handling, where the disconnect must not take effect yet.
void disconnect_on_receive(CommClient* client, const u8* data, u32 n) {
  keep_message(client, data, n);
  client->disconnect();
}

TEST(CommClient, ADisconnectInsideTheReceiveHandlerWaitsForTheHandlingToEnd) {
  Link l(3);
  ASSERT_TRUE(l.up());
  // The handler is set by connect(), so the link's first connection is closed and a new one made
  // with the disconnecting handler.
  l.client.close();
  ASSERT_GE(l.client.connect(&l.waiter, "127.0.0.1", l.peer.port(), disconnect_on_receive, 0, 3), 1);
  // The peer gives up its old connection first, so that it can accept the new one.
  l.peer.close_connection();
  ASSERT_TRUE(kvtest::pump_until([&] { return l.peer.try_accept(); }, [&] { l.waiter.wait(10); }));
  ASSERT_TRUE(l.peer.send("plain", 5));
  ASSERT_TRUE(l.until([&] { return l.client.connection_count() == 0; }));
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0], (Bytes{'p', 'l', 'a', 'i', 'n'}));
  EXPECT_EQ(l.client.get_state(), CommClient::kFailed);
}

}  // namespace
