// The message layer: 10,000 mode-1 messages of 2,101 bytes from a client to
// a loopback listener (messages a second, the client's sends, waits and
// completions with the listener's reads); the frame reader over the same
// framed bytes in memory, block by block, against a plain memcpy of them
// (ratio printed at the end); mode-2 packing of a 10 KB report text; 100
// clients sending 100 such messages each to a message server, and the same
// through the threaded server, with the owner's cost per block.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench_main.h"
#include "crash/comm_client.h"
#include "crash/comm_frames.h"
#include "crash/comm_server.h"
#include "crash/comm_server_thread.h"
#include "crash/event_waiter.h"
#include "support/loopback_peer.h"

namespace {

// Each message takes 2,105 bytes on the wire in mode 1, the 4 extra bytes being its framing; the
// drain target in client_to_listener depends on that sum.
constexpr u32 kMessageBytes = 2101;

// Fills the message with a byte ramp that wraps at 256: with seed 1 it runs 1, 14, 27, and byte 20
// is 261, stored as 5. Seeds that differ by 256 give the same message.
std::vector<u8> comm_bench_message(u32 seed) {
  std::vector<u8> m(kMessageBytes);
  for (u32 i = 0; i < kMessageBytes; ++i) m[i] = u8(i * 13 + seed);
  return m;
}

// Peer, client and waiter are built anew in each pass with the timer running, so connecting and
// closing are part of the measured time. A fresh peer also means its received bytes start from
// nothing, which the byte count below relies on.
void client_to_listener(benchmark::State& state) {
  const int messages = kvbench::smoke() ? 100 : 10000;
  std::vector<u8> m = comm_bench_message(1);
  for (auto _ : state) {
    kvtest::LoopbackPeer peer;
    CommClient client;
    EventWaiter waiter;
    CommClient* clients[] = {&client};
    waiter.init(1, clients, 0, nullptr, 0, nullptr);
    client.connect(&waiter, "127.0.0.1", peer.port(), nullptr, 0, 1);
    auto pump = [&] {
      waiter.wait(0);
      peer.read();
    };
    kvtest::pump_until([&] { return client.get_state() == CommClient::kConnected; }, [&] { waiter.wait(10); });
    for (int i = 0; i < messages; ++i) {
      if (!client.write(m.data(), kMessageBytes)) state.SkipWithError("write refused");
      // Pumping after every eighth write completes sends and empties the peer while writing goes
      // on, so the loopback connection does not fill up. With 100 messages the last pump falls
      // after message 96, and the loop below drains the other four.
      if (i % 8 == 7) pump();
    }
    // For 10,000 messages this is 10,000 * 2,105 = 21,050,000 bytes. The pass ends only when the
    // peer has read them all, so the rate covers delivery and not just queued writes.
    size_t total = size_t(messages) * (kMessageBytes + 4);
    if (!kvtest::pump_until([&] { return peer.received.size() >= total; }, pump, 1000000))
      state.SkipWithError("bytes missing");
    client.close();
    waiter.release();
  }
  state.SetItemsProcessed(state.iterations() * messages);
}

// The framed bytes of 1,000 messages, as a peer would receive them.
const std::vector<u8>& comm_bench_stream() {
  // Built once, on the first call. Both users fetch it ahead of their timed loops, so the framing
  // done here is not measured.
  static const std::vector<u8> stream = [] {
    CommSendQueue q;
    CommPacker packer;
    std::vector<u8> out;
    for (u32 i = 0; i < 1000; ++i) {
      std::vector<u8> m = comm_bench_message(i);
      comm_frame_message(q, 1, m.data(), kMessageBytes, packer);
      u32 n = 0;
      // One peek per message takes the whole frame, and the bytes are copied out before pop gives
      // up the block that p points to.
      const u8* p = q.peek(&n);
      out.insert(out.end(), p, p + n);
      q.pop();
    }
    return out;
  }();
  return stream;
}

// The context is the caller's u64 total. Adding up lengths without touching the payload keeps the
// handler's own cost out of the reader's time.
void comm_bench_count(void* context, const u8*, u32 n) { *static_cast<u64*>(context) += n; }

void frame_reader(benchmark::State& state) {
  const std::vector<u8>& stream = comm_bench_stream();
  CommRecvBuffer buffer;
  CommScratch scratch;
  for (auto _ : state) {
    u64 delivered = 0;
    for (size_t at = 0; at < stream.size(); at += kCommBlock) {
      u32 n = u32(std::min<size_t>(kCommBlock, stream.size() - at));
      // Blocks are cut without regard to message boundaries, so a frame can be split between two
      // appends and its first part has to wait in the buffer for the next one. The stream ends on
      // a whole frame, so no partial frame carries over into the next pass.
      buffer.append(stream.data() + at, n);
      comm_read_frames(buffer, 1, scratch, comm_bench_count, &delivered);
    }
    benchmark::DoNotOptimize(delivered);
  }
  state.SetBytesProcessed(state.iterations() * i64(stream.size()));
}

// The baseline walks the same stream in the same block size as frame_reader, so the ratio of the
// two shows what parsing adds to a bare copy.
void plain_copy(benchmark::State& state) {
  const std::vector<u8>& stream = comm_bench_stream();
  std::vector<u8> into(stream.size());
  for (auto _ : state) {
    for (size_t at = 0; at < stream.size(); at += kCommBlock) {
      size_t n = std::min<size_t>(kCommBlock, stream.size() - at);
      std::memcpy(into.data() + at, stream.data() + at, n);
    }
    benchmark::DoNotOptimize(into.data());
    // Nothing reads the copy, so without this and the line above the compiler could drop the
    // memcpy calls.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * i64(stream.size()));
}

void pack_report(benchmark::State& state) {
  std::string text;
  for (int i = 0; text.size() < 10000; ++i) {
    char line[96];
    std::snprintf(line, sizeof line, "\r\n  %08X  kelvora+%06X  (%d, %d, %d)  frame %d", 0x401000 + i * 52,
                  0x1000 + i * 52, i, i * 3, i % 7, i);
    text += line;
  }
  // The loop stops at the first line that reaches 10,000 bytes or passes it; the cut makes the
  // size exactly what the packing call and the byte rate assume.
  text.resize(10000);
  CommSendQueue q;
  CommPacker packer;
  u32 framed = 0;
  for (auto _ : state) {
    comm_frame_message(q, 2, reinterpret_cast<const u8*>(text.data()), 10000, packer);
    // Popping in every pass leaves the queue empty, so peek always reports the frame just packed.
    // The text never changes, so the last length stands for all passes, while the byte rate counts
    // input text and not packed output.
    q.peek(&framed);
    q.pop();
  }
  state.counters["frame_bytes"] = framed;
  state.SetBytesProcessed(state.iterations() * 10000);
}

// Clients on waiters of 50 (a wait takes at most 64 handles), each
// connected to `port` in mode 1.
struct BenchClients {
  // Held by pointer so that a client's address stays the same while the vector grows; the waiters
  // are given raw pointers to them.
  std::vector<std::unique_ptr<CommClient>> clients;
  std::vector<std::unique_ptr<EventWaiter>> waiters;

  // With 100 clients this makes two waiters, for clients 0 to 49 and 50 to 99; with 10 it makes
  // one. A group's waiter is initialised before its clients connect, because connect takes that
  // waiter.
  BenchClients(int count, u16 port) {
    for (int first = 0; first < count; first += 50) {
      std::vector<CommClient*> group;
      for (int i = first; i < count && i < first + 50; ++i) {
        clients.push_back(std::make_unique<CommClient>());
        group.push_back(clients.back().get());
      }
      waiters.push_back(std::make_unique<EventWaiter>());
      waiters.back()->init(int(group.size()), group.data(), 0, nullptr, 0, nullptr);
      for (CommClient* c : group) c->connect(waiters.back().get(), "127.0.0.1", port, nullptr, 0, 1);
    }
  }
  // Clients are closed while their waiters still exist, and only then are the waiters released.
  ~BenchClients() {
    for (auto& c : clients) c->close();
    for (auto& w : waiters) w->release();
  }
  void pump() {
    for (auto& w : waiters) w->wait(0);
  }
  bool connected() const {
    for (const auto& c : clients)
      if (c->get_state() != CommClient::kConnected) return false;
    return true;
  }
  // Every client writes `each` messages, round by round, with `pump` run
  // between rounds.
  bool send(int each, const std::vector<u8>& m, const std::function<void()>& pump_all) {
    // Each round puts one message per client in flight before pumping. The first refused write
    // ends the whole send with false, leaving earlier messages sent. The length is passed as u16,
    // so m must not exceed 65,535 bytes.
    for (int k = 0; k < each; ++k) {
      for (auto& c : clients)
        if (!c->write(m.data(), u16(m.size()))) return false;
      pump_all();
    }
    return true;
  }
};

int bench_client_count() { return kvbench::smoke() ? 10 : 100; }
int bench_messages_each() { return kvbench::smoke() ? 10 : 100; }

u64 g_bench_server_messages = 0;
void bench_server_counts(CommServer*, u32, const u8*, u32) { ++g_bench_server_messages; }
// A plain counter without locking: it relies on the handler running on the owner's thread, the
// same one that reads and resets it.
u64 g_bench_thread_messages = 0;
void bench_thread_counts(CommServerThread*, u32, const u8*, u32) { ++g_bench_thread_messages; }

void clients_to_server(benchmark::State& state) {
  const int count = bench_client_count(), each = bench_messages_each();
  const u64 total = u64(count) * u64(each);
  std::vector<u8> m = comm_bench_message(2);
  for (auto _ : state) {
    // Set-up and teardown are kept out of the time. The timer must be running again when the pass
    // ends, since the next pass starts by pausing it; hence the resume after the server has
    // closed.
    state.PauseTiming();
    CommServer server;
    EventWaiter waiter;
    WaiterServer* servers[] = {&server};
    waiter.init(0, nullptr, 1, servers, 0, nullptr);
    server.start(&waiter, 0, nullptr, bench_server_counts, nullptr, nullptr, 1);
    g_bench_server_messages = 0;
    {
      BenchClients clients(count, server.port());
      auto pump = [&] {
        waiter.wait(0);
        clients.pump();
      };
      // Both sides are checked because a client can see its connection established before the
      // server has accepted it.
      if (!kvtest::pump_until([&] { return clients.connected() && server.connection_count() == u32(count); },
                              [&] {
                                waiter.wait(1);
                                clients.pump();
                              },
                              100000))
        state.SkipWithError("clients not connected");
      state.ResumeTiming();
      if (!clients.send(each, m, pump)) state.SkipWithError("write refused");
      if (!kvtest::pump_until([&] { return g_bench_server_messages >= total; }, pump, 10000000))
        state.SkipWithError("messages missing");
      state.PauseTiming();
    }
    // The clients are already closed here, as their scope ended above, so the server shuts down
    // after them.
    server.close();
    waiter.release();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * i64(total));
}

// The whole way through the worker to the owner's handler, and then the
// owner's part alone: the outbox filled with every message's block, one call
// of the owner's handler over all of them.
void clients_to_thread_server(benchmark::State& state) {
  const int count = bench_client_count(), each = bench_messages_each();
  const u64 total = u64(count) * u64(each);
  std::vector<u8> m = comm_bench_message(3);
  double owner_seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    EventWaiter waiter;
    CommServerThread server;
    WaitObject* objects[] = {&server};
    waiter.init(0, nullptr, 0, nullptr, 1, objects);
    server.start(&waiter, 0, nullptr, bench_thread_counts, nullptr, nullptr, 1);
    {
      BenchClients clients(count, server.port());
      auto pump = [&] {
        waiter.wait(0);
        clients.pump();
      };
      if (!kvtest::pump_until([&] { return clients.connected() && server.connection_count() == u32(count); },
                              [&] {
                                waiter.wait(1);
                                clients.pump();
                              },
                              100000))
        state.SkipWithError("clients not connected");
      g_bench_thread_messages = 0;
      state.ResumeTiming();
      if (!clients.send(each, m, pump)) state.SkipWithError("write refused");
      if (!kvtest::pump_until([&] { return g_bench_thread_messages >= total; }, pump, 10000000))
        state.SkipWithError("messages missing");
      state.PauseTiming();

      // The owner's part: every block waiting, then one call.
      g_bench_thread_messages = 0;
      // Only the clients are pumped, never the owner's waiter, so the worker's blocks pile up in
      // the outbox instead of being handled as they arrive.
      clients.send(each, m, [&] { clients.pump(); });
      kvtest::pump_until([&] { return server.outbox_count() >= total; }, [&] { clients.pump(); }, 10000000);
      auto begin = std::chrono::steady_clock::now();
      // Called directly and not through the waiter, so the clock sees only the owner's handling.
      // The benchmark timer is paused, which is why this span is timed by hand.
      server.on_ready(1000000);
      owner_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
      // The counter was reset before this second batch, so an exact match shows that the single
      // call handled every block.
      if (g_bench_thread_messages != total) state.SkipWithError("blocks missing");
    }
    server.stop();
    waiter.release();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * i64(total));
  // An average over all passes: 0.003 seconds over 3 passes of 10,000 blocks would give 100 ns per
  // block.
  state.counters["owner_ns_per_block"] = owner_seconds * 1e9 / double(state.iterations() * total);
}

}  // namespace

int main(int argc, char** argv) {
  install_seams();
  benchmark::AddCustomContext("measures",
                              "10,000 mode-1 messages of 2,101 bytes from a client to a loopback listener; the frame "
                              "reader over 1,000 framed messages in memory against a plain memcpy of them (ratio at "
                              "the end); mode-2 packing of a 10 KB report text; 100 clients sending 100 "
                              "such messages each to a message server and to the threaded server (whose "
                              "owner_ns_per_block is one call of the owner's handler over every block)");
  benchmark::RegisterBenchmark("comm/client_to_listener", client_to_listener)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(kvbench::iterations(3));
  benchmark::RegisterBenchmark("comm/clients_to_server", clients_to_server)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Iterations(kvbench::iterations(3));
  // Real time matters here because the worker thread does part of the work, which the main
  // thread's CPU time would not include.
  benchmark::RegisterBenchmark("comm/clients_to_thread_server", clients_to_thread_server)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Iterations(kvbench::iterations(3));
  benchmark::RegisterBenchmark("comm/frame_reader", frame_reader)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("comm/plain_copy", plain_copy)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("comm/pack_report", pack_report)->Unit(benchmark::kMicrosecond);
  benchmark::Initialize(&argc, argv);
  kvbench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n");
  // The two names must match the registered ones exactly, as the reporter finds the times by name.
  reporter.print_ratio("frame reader / plain memcpy", "comm/frame_reader", "comm/plain_copy");
  benchmark::Shutdown();
  return 0;
}
