/*
 * Exercises the Winsock-style calls of plat over real loopback connections, along with the event
 * waits they rest on and the LZO packing. WSAEventSelect ties a client socket to an event; after a
 * signalled wait, WSAEnumNetworkEvents tells what happened and with which error. Overlapped
 * transfers report through count_completion instead, which runs inside an alertable wait and
 * leaves its results in globals. The far end is a LoopbackPeer driven from the same thread, so the
 * tests pump both sides in turn rather than block on one.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "platform/lzo.h"
#include "platform/messages.h"
#include "platform/sync.h"
#include "platform/winsock.h"
#include "support/loopback_peer.h"

namespace {

using namespace plat;

// A client socket with its network event, connecting to the port.
struct EventSocket {
  SOCKET s = WSASocket(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_OVERLAPPED);
  WSAEVENT event = WSACreateEvent();
  ~EventSocket() {
    // The socket goes first, so it is gone before the event it was told to signal.
    if (s != INVALID_SOCKET) closesocket(s);
    WSACloseEvent(event);
  }
  // Returns what connect returns: SOCKET_ERROR with WSAEWOULDBLOCK even when all goes well,
  // because WSAEventSelect makes the socket non-blocking. The real outcome arrives later as
  // FD_CONNECT. The events are selected before connecting, so that outcome cannot be missed.
  int connect_to(u16 port) {
    WSAEventSelect(s, event, FD_READ | FD_CONNECT | FD_CLOSE);
    SOCKADDR_IN a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = inet_addr("127.0.0.1");
    return connect(s, reinterpret_cast<const SOCKADDR*>(&a), sizeof a);
  }
  // The events of the next signalled wait (bounded), 0 when none came.
  long next_events(WSANETWORKEVENTS& ne) {
    // At most 100 waits of 50 ms, about five seconds. A wake-up with no recorded event goes round
    // again.
    for (int i = 0; i < 100; ++i) {
      if (WaitForMultipleObjectsEx(1, &event, false, 50, false) != WAIT_OBJECT_0) continue;
      // This also clears the recorded events and resets the event, so the next call reports only
      // what is new.
      WSAEnumNetworkEvents(s, event, &ne);
      if (ne.lNetworkEvents) return ne.lNetworkEvents;
    }
    return 0;
  }
};

// Results of the last completion. The routine runs on the waiting thread, inside its alertable
// wait, so plain variables are enough. Tests zero the count before the transfer they watch.
int g_completions;
u32 g_completed_bytes;
u32 g_completed_error;
void count_completion(u32 error, u32 bytes, WSAOVERLAPPED*, u32) {
  ++g_completions;
  g_completed_bytes = bytes;
  g_completed_error = error;
}

TEST(PlatformSockets, ConnectReadAndCloseEventsOnALoopbackPair) {
  kvtest::LoopbackPeer peer;
  EventSocket c;
  ASSERT_EQ(c.connect_to(peer.port()), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
  WSANETWORKEVENTS ne{};
  ASSERT_EQ(c.next_events(ne), FD_CONNECT);
  EXPECT_EQ(ne.iErrorCode[FD_CONNECT_BIT], 0);
  ASSERT_TRUE(kvtest::pump_until([&] { return peer.try_accept(); }, [] { SleepEx(1, false); }));

  // The peer's name is the client's own.
  SOCKADDR_IN mine{}, theirs{};
  // The lengths go in as the room available and come back as the size written.
  int n1 = sizeof mine, n2 = sizeof theirs;
  getsockname(c.s, reinterpret_cast<SOCKADDR*>(&mine), &n1);
  getpeername(peer.socket(), reinterpret_cast<SOCKADDR*>(&theirs), &n2);
  // Both ports are in network byte order, so they compare without conversion.
  EXPECT_EQ(mine.sin_port, theirs.sin_port);
  EXPECT_STREQ(inet_ntoa(theirs.sin_addr), "127.0.0.1");

  ASSERT_TRUE(peer.send("hello", 5));
  ASSERT_EQ(c.next_events(ne), FD_READ);
  char got[16] = {};
  EXPECT_EQ(recv(c.s, got, sizeof got, 0), 5);
  EXPECT_STREQ(got, "hello");
  // An open but empty connection gives an error here; a result of 0 is kept for the peer's orderly
  // close, as seen below.
  EXPECT_EQ(recv(c.s, got, sizeof got, 0), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);

  peer.close_connection();
  ASSERT_EQ(c.next_events(ne), FD_CLOSE);
  EXPECT_EQ(ne.iErrorCode[FD_CLOSE_BIT], 0);
  EXPECT_EQ(recv(c.s, got, sizeof got, 0), 0);
  // The close is told once.
  EXPECT_EQ(WaitForMultipleObjectsEx(1, &c.event, false, 20, false), WAIT_TIMEOUT);
}

TEST(PlatformSockets, AConnectToAClosedPortEndsWithConnectionRefused) {
  EventSocket c;
  // Even with nobody listening the call only reports that it has begun; the refusal comes with the
  // event.
  ASSERT_EQ(c.connect_to(kvtest::closed_loopback_port()), SOCKET_ERROR);
  WSANETWORKEVENTS ne{};
  ASSERT_EQ(c.next_events(ne), FD_CONNECT);
  EXPECT_EQ(ne.iErrorCode[FD_CONNECT_BIT], WSAECONNREFUSED);
}

TEST(PlatformSockets, ASendFinishedAtOnceCompletesOnlyInAnAlertableWait) {
  kvtest::LoopbackPeer peer;
  EventSocket c;
  c.connect_to(peer.port());
  WSANETWORKEVENTS ne{};
  ASSERT_EQ(c.next_events(ne), FD_CONNECT);
  // The peer never accepts here. The system finishes the handshake for a listening socket by
  // itself, so a small send still succeeds.
  char text[] = "abc";
  WSABUF b{3, text};
  WSAOVERLAPPED ov{};
  u32 done = 0;
  g_completions = 0;
  // The bytes are taken at once and counted in done, yet the completion routine is still owed. The
  // two non-alertable waits below must not run it.
  ASSERT_EQ(WSASend(c.s, &b, 1, &done, 0, &ov, count_completion), 0);
  EXPECT_EQ(done, 3u);
  EXPECT_EQ(WaitForMultipleObjectsEx(1, &c.event, false, 5, false), WAIT_TIMEOUT);
  EXPECT_EQ(SleepEx(5, false), 0u);
  EXPECT_EQ(g_completions, 0);
  EXPECT_EQ(WaitForMultipleObjectsEx(1, &c.event, false, 5, true), WAIT_IO_COMPLETION);
  EXPECT_EQ(g_completions, 1);
  EXPECT_EQ(g_completed_bytes, 3u);
  EXPECT_EQ(ov.InternalHigh, 3u);
}

TEST(PlatformSockets, ASendIntoAFullBufferGoesPendingAndCompletesAfterThePeerReads) {
  kvtest::LoopbackPeer peer(4096);
  EventSocket c;
  // A small send buffer, set before connecting, helps the megabyte below outgrow what the
  // connection can hold unread.
  int small = 4096;
  setsockopt(c.s, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&small), sizeof small);
  c.connect_to(peer.port());
  WSANETWORKEVENTS ne{};
  ASSERT_EQ(c.next_events(ne), FD_CONNECT);
  ASSERT_TRUE(kvtest::pump_until([&] { return peer.try_accept(); }, [] { SleepEx(1, false); }));

  std::vector<u8> bytes(1 << 20);
  // The second term keeps the pattern from repeating every 256 bytes: byte 0 is 0 and byte 256 is
  // 1, so a lost or swapped block shows in the final comparison.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = u8(i * 7 + i / 251);
  WSABUF b{u32(bytes.size()), reinterpret_cast<char*>(bytes.data())};
  WSAOVERLAPPED ov{};
  u32 done = 0;
  g_completions = 0;
  // The socket takes what it has room for at once; the send that finds no
  // room goes pending.
  size_t sent_at_once = 0;
  int r = 0;
  for (int i = 0; i < 1000 && r == 0; ++i) {
    // Offers all that is left. If the first send took 5000 bytes, the next starts at offset 5000
    // with 1043576 to go.
    b = WSABUF{u32(bytes.size() - sent_at_once), reinterpret_cast<char*>(bytes.data() + sent_at_once)};
    g_completions = 0;
    r = WSASend(c.s, &b, 1, &done, 0, &ov, count_completion);
    if (r == 0) {
      // Something must remain after each immediate send, or none could go pending.
      ASSERT_LT(sent_at_once + done, bytes.size());
      sent_at_once += done;
      // Collects this send's completion before ov is used again; the count is zeroed at the top of
      // each turn, so the pending send starts from 0.
      EXPECT_EQ(SleepEx(0, true), WAIT_IO_COMPLETION);
    }
  }
  ASSERT_EQ(r, SOCKET_ERROR);
  ASSERT_EQ(WSAGetLastError(), WSA_IO_PENDING);
  EXPECT_EQ(SleepEx(1, true), 0u);
  EXPECT_EQ(g_completions, 0);
  EXPECT_TRUE(kvtest::pump_until([&] { return g_completions == 1; },
                                 [&] {
                                   // Reading makes room at the far end, and the alertable sleep
                                   // then lets the pending send advance and report. The buffer and
                                   // ov must stay alive until it does.
                                   peer.read();
                                   SleepEx(1, true);
                                 }));
  EXPECT_EQ(g_completed_error, 0u);
  // The pending send completes once, for its whole remainder, however many pieces it went out in.
  EXPECT_EQ(g_completed_bytes, bytes.size() - sent_at_once);
  // Completion means the bytes were handed over, not read; the rest may still be on its way to the
  // peer.
  EXPECT_TRUE(kvtest::pump_until([&] { return peer.received.size() == bytes.size(); }, [&] { peer.read(); }));
  EXPECT_TRUE(peer.received == bytes);
}

TEST(PlatformSockets, APendingReceiveCompletesWhenBytesArrive) {
  kvtest::LoopbackPeer peer;
  EventSocket c;
  c.connect_to(peer.port());
  WSANETWORKEVENTS ne{};
  ASSERT_EQ(c.next_events(ne), FD_CONNECT);
  ASSERT_TRUE(kvtest::pump_until([&] { return peer.try_accept(); }, [] { SleepEx(1, false); }));
  // The buffer and the overlapped block belong to the pending receive until its completion has
  // run.
  char block[64];
  WSABUF b{sizeof block, block};
  WSAOVERLAPPED ov{};
  u32 done = 0, flags = 0;
  g_completions = 0;
  ASSERT_EQ(WSARecv(c.s, &b, 1, &done, &flags, &ov, count_completion), SOCKET_ERROR);
  ASSERT_EQ(WSAGetLastError(), WSA_IO_PENDING);
  ASSERT_TRUE(peer.send("ping", 4));
  EXPECT_TRUE(kvtest::pump_until([&] { return g_completions == 1; }, [] { SleepEx(1, true); }));
  // Four bytes finish a receive with room for 64; it doesn't wait for the buffer to fill.
  EXPECT_EQ(g_completed_bytes, 4u);
  EXPECT_EQ(std::memcmp(block, "ping", 4), 0);
}

TEST(PlatformSockets, WritingToAResetPeerFailsWithoutASignal) {
  kvtest::LoopbackPeer peer;
  EventSocket c;
  c.connect_to(peer.port());
  WSANETWORKEVENTS ne{};
  ASSERT_EQ(c.next_events(ne), FD_CONNECT);
  ASSERT_TRUE(kvtest::pump_until([&] { return peer.try_accept(); }, [] { SleepEx(1, false); }));
  peer.reset();
  ASSERT_EQ(c.next_events(ne), FD_CLOSE);
  // A reset arrives as FD_CLOSE with an error code, whereas an orderly close carries 0.
  EXPECT_EQ(ne.iErrorCode[FD_CLOSE_BIT], WSAECONNRESET);
  // The default action of the broken-pipe signal would end the program here.
  char text[] = "after the reset";
  int error = 0;
  // The failure may come from the call itself or through its completion, so both are checked, and
  // the send is repeated in case an early one is still accepted.
  for (int i = 0; i < 20 && !error; ++i) {
    WSABUF b{sizeof text, text};
    WSAOVERLAPPED ov{};
    u32 done = 0;
    g_completed_error = 0;
    if (WSASend(c.s, &b, 1, &done, 0, &ov, count_completion) != 0) error = WSAGetLastError();
    SleepEx(1, true);
    if (!error) error = int(g_completed_error);
  }
  EXPECT_EQ(error, WSAECONNRESET);
}

TEST(PlatformSockets, EventWaitsAnswerTheLowestSignalledHandleOrWhyTheyEnded) {
  HANDLE automatic = CreateEvent(nullptr, false, false, nullptr);
  HANDLE manual = CreateEvent(nullptr, true, false, nullptr);
  HANDLE both[] = {automatic, manual};
  EXPECT_EQ(WaitForMultipleObjectsEx(2, both, false, 0, false), WAIT_TIMEOUT);
  // Set in the reverse of their array order: the answer goes by position, not by which was set
  // first. The first wait consumes the automatic event, which leaves index 1 for the next.
  SetEvent(manual);
  SetEvent(automatic);
  EXPECT_EQ(WaitForMultipleObjectsEx(2, both, false, 0, false), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForMultipleObjectsEx(2, both, false, 0, false), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(WaitForMultipleObjectsEx(2, both, false, 0, false), WAIT_OBJECT_0 + 1);  // manual stays set
  ResetEvent(manual);

  // Window input ends a message-aware wait with the handle count.
  discard_messages();
  post_message(nullptr, 0x0400, 0, 0);
  // Neither event is set at this point, so only the posted message can end the wait. Two handles
  // make its answer WAIT_OBJECT_0 + 2.
  EXPECT_EQ(MsgWaitForMultipleObjectsEx(2, both, 1000, QS_ALLINPUT, 0), WAIT_OBJECT_0 + 2);
  discard_messages();
  EXPECT_EQ(MsgWaitForMultipleObjectsEx(2, both, 0, QS_ALLINPUT, 0), WAIT_TIMEOUT);

  // Another thread's SetEvent ends the wait.
  Thread t;
  t.start([&] { SetEvent(automatic); });
  EXPECT_EQ(WaitForMultipleObjectsEx(2, both, false, 10000, false), WAIT_OBJECT_0);
  // Joined before the handles are closed, so the thread cannot still be using one.
  t.join();

  queue_completion([] {});
  // The completion ends this wait only because the alertable flag is given.
  EXPECT_EQ(MsgWaitForMultipleObjectsEx(2, both, 0, QS_ALLINPUT, MWMO_ALERTABLE), WAIT_IO_COMPLETION);

  EXPECT_TRUE(CloseHandle(manual));
  EXPECT_FALSE(CloseHandle(manual));
  // One closed handle in the array fails the whole wait, although the other is still valid.
  EXPECT_EQ(WaitForMultipleObjectsEx(2, both, false, 0, false), WAIT_FAILED);
  CloseHandle(automatic);
}

TEST(PlatformSockets, AddressesAndNames) {
  EXPECT_EQ(htons(0x1234), 0x3412);
  // The address is held in network order, so on a little-endian machine 127 is the lowest byte.
  EXPECT_EQ(inet_addr("127.0.0.1"), 0x0100007Fu);
  EXPECT_EQ(inet_addr("not an address"), INADDR_NONE);
  EXPECT_STREQ(inet_ntoa(IN_ADDR{inet_addr("10.1.2.3")}), "10.1.2.3");
  HOSTENT* h = gethostbyname("127.0.0.1");
  ASSERT_NE(h, nullptr);
  // The host entry gives raw address bytes, copied out here so that no alignment is assumed. A
  // null pointer ends the list.
  u32 first;
  std::memcpy(&first, h->h_addr_list[0], 4);
  EXPECT_EQ(first, 0x0100007Fu);
  EXPECT_EQ(h->h_addr_list[1], nullptr);
  EXPECT_EQ(gethostbyname(""), nullptr);
  EXPECT_EQ(WSAGetLastError(), WSAHOST_NOT_FOUND);

  WSADATA d;
  // Compared with an earlier reading, since other code in the process may have started the library
  // too.
  int before = wsa_start_count();
  EXPECT_EQ(WSAStartup(MAKEWORD(2, 0), &d), 0);
  EXPECT_EQ(wsa_start_count(), before + 1);
  EXPECT_EQ(WSACleanup(), 0);
  EXPECT_EQ(closesocket(SOCKET(123456)), SOCKET_ERROR);
  EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
}

TEST(PlatformLzo, PacksAndUnpacksWithinTheWorstCaseBound) {
  ASSERT_EQ(lzo_init(), LZO_E_OK);
  std::vector<u8> work(LZO1X_1_MEM_COMPRESS);
  // A fixed seed gives the same noise on each run.
  std::mt19937 random(7);
  std::vector<u8> noise(60000), repeated(20000, 'k');
  for (u8& b : noise) b = u8(random());
  for (const std::vector<u8>* input : {&noise, &repeated}) {
    // The compressor isn't told how much room it has, so the buffer must hold the worst case from
    // the start.
    std::vector<u8> packed(lzo1x_worst_case(u32(input->size())));
    u32 p = 0;
    ASSERT_EQ(lzo1x_1_compress(input->data(), u32(input->size()), packed.data(), &p, work.data()), LZO_E_OK);
    EXPECT_LE(p, packed.size());
    std::vector<u8> back(input->size());
    // On entry the room in the output, on return the number of bytes unpacked.
    u32 n = u32(back.size());
    ASSERT_EQ(lzo1x_decompress_safe(packed.data(), p, back.data(), &n, nullptr), LZO_E_OK);
    EXPECT_EQ(n, input->size());
    EXPECT_TRUE(back == *input);
    if (input == &noise) {
      // Incompressible bytes pack longer than they are.
      EXPECT_GT(p, input->size());
      // Too little room is refused, not overrun.
      u32 short_room = n - 1;
      EXPECT_EQ(lzo1x_decompress_safe(packed.data(), p, back.data(), &short_room, nullptr), LZO_E_OUTPUT_OVERRUN);
    }
  }
  // 62 is 1000 / 16 rounded down, so the bound grows by one byte for each 16 of input, plus a
  // fixed 67.
  EXPECT_EQ(lzo1x_worst_case(1000), 1000u + 62 + 67);
  u8 junk[] = {0x11, 0, 0xFF, 0x20, 1, 2};
  u8 out[16];
  u32 n = sizeof out;
  EXPECT_NE(lzo1x_decompress_safe(junk, sizeof junk, out, &n, nullptr), LZO_E_OK);
}

}  // namespace
