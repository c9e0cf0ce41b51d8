// The message layer: 10,000 mode-1 messages of 2,101 bytes from a client to
// a loopback listener (messages a second, the client's sends, waits and
// completions with the listener's reads); the frame reader over the same
// framed bytes in memory, block by block, against a plain memcpy of them
// (ratio printed at the end); mode-2 packing of a 10 KB report text.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench_main.h"
#include "crash/comm_client.h"
#include "crash/comm_frames.h"
#include "crash/event_waiter.h"
#include "support/loopback_peer.h"

namespace {

constexpr u32 kMessageBytes = 2101;

std::vector<u8> comm_bench_message(u32 seed) {
  std::vector<u8> m(kMessageBytes);
  for (u32 i = 0; i < kMessageBytes; ++i) m[i] = u8(i * 13 + seed);
  return m;
}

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
      if (i % 8 == 7) pump();
    }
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
  static const std::vector<u8> stream = [] {
    CommSendQueue q;
    CommPacker packer;
    std::vector<u8> out;
    for (u32 i = 0; i < 1000; ++i) {
      std::vector<u8> m = comm_bench_message(i);
      comm_frame_message(q, 1, m.data(), kMessageBytes, packer);
      u32 n = 0;
      const u8* p = q.peek(&n);
      out.insert(out.end(), p, p + n);
      q.pop();
    }
    return out;
  }();
  return stream;
}

void comm_bench_count(void* context, const u8*, u32 n) { *static_cast<u64*>(context) += n; }

void frame_reader(benchmark::State& state) {
  const std::vector<u8>& stream = comm_bench_stream();
  CommRecvBuffer buffer;
  CommScratch scratch;
  for (auto _ : state) {
    u64 delivered = 0;
    for (size_t at = 0; at < stream.size(); at += kCommBlock) {
      u32 n = u32(std::min<size_t>(kCommBlock, stream.size() - at));
      buffer.append(stream.data() + at, n);
      comm_read_frames(buffer, 1, scratch, comm_bench_count, &delivered);
    }
    benchmark::DoNotOptimize(delivered);
  }
  state.SetBytesProcessed(state.iterations() * i64(stream.size()));
}

void plain_copy(benchmark::State& state) {
  const std::vector<u8>& stream = comm_bench_stream();
  std::vector<u8> into(stream.size());
  for (auto _ : state) {
    for (size_t at = 0; at < stream.size(); at += kCommBlock) {
      size_t n = std::min<size_t>(kCommBlock, stream.size() - at);
      std::memcpy(into.data() + at, stream.data() + at, n);
    }
    benchmark::DoNotOptimize(into.data());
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
  text.resize(10000);
  CommSendQueue q;
  CommPacker packer;
  u32 framed = 0;
  for (auto _ : state) {
    comm_frame_message(q, 2, reinterpret_cast<const u8*>(text.data()), 10000, packer);
    q.peek(&framed);
    q.pop();
  }
  state.counters["frame_bytes"] = framed;
  state.SetBytesProcessed(state.iterations() * 10000);
}

}  // namespace

int main(int argc, char** argv) {
  install_seams();
  benchmark::AddCustomContext("measures",
                              "10,000 mode-1 messages of 2,101 bytes from a client to a loopback listener; the frame "
                              "reader over 1,000 framed messages in memory against a plain memcpy of them (ratio at "
                              "the end); mode-2 packing of a 10 KB report text");
  benchmark::RegisterBenchmark("comm/client_to_listener", client_to_listener)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(kvbench::iterations(3));
  benchmark::RegisterBenchmark("comm/frame_reader", frame_reader)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("comm/plain_copy", plain_copy)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("comm/pack_report", pack_report)->Unit(benchmark::kMicrosecond);
  benchmark::Initialize(&argc, argv);
  kvbench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n");
  reporter.print_ratio("frame reader / plain memcpy", "comm/frame_reader", "comm/plain_copy");
  benchmark::Shutdown();
  return 0;
}
