// The message layer's receive path over a real loopback connection: the
// input's stream sent by a plain peer to a CommClient (CommClient::receive)
// or to a CommServer's player (CommServer::on_receive_completed), then the
// peer closes; both sides' waits run until the connection is gone. Byte 0
// picks the mode (1, 2, plain) and the side; the rest is the stream. Every
// message delivered is at most 65,535 bytes, and the server keeps the
// player until it has handed over what arrived before the close.
#include <cstdlib>
#include <vector>

#include "crash/comm_client.h"
#include "crash/comm_frames.h"
#include "crash/comm_send.h"
#include "crash/comm_server.h"
#include "crash/event_waiter.h"
#include "fuzz_target.h"
#include "support/loopback_peer.h"

namespace {

constexpr int kCommSocketRounds = 4000;
u32 comm_socket_messages = 0;

void comm_socket_check(const u8* data, u32 n) {
  if (n > kCommMaxMessage || (n && !data)) std::abort();
  ++comm_socket_messages;
}
void comm_socket_client_got(CommClient*, const u8* data, u32 n) { comm_socket_check(data, n); }
void comm_socket_server_got(CommServer*, u32, const u8* data, u32 n) { comm_socket_check(data, n); }
void comm_socket_accepted(CommServer*, u32, u32) {}
void comm_socket_removed(CommServer*, u32, u32, u32) {}

// The stream to a client in `mode`, from a plain loopback peer.
void comm_socket_to_client(u32 mode, const u8* stream, size_t n) {
  kvtest::LoopbackPeer peer;
  CommClient client;
  EventWaiter waiter;
  CommClient* clients[] = {&client};
  waiter.init(1, clients, 0, nullptr, 0, nullptr);
  if (client.connect(&waiter, "127.0.0.1", peer.port(), comm_socket_client_got, 0, mode) >= 1 &&
      kvtest::pump_until([&] { return peer.try_accept() && client.get_state() == CommClient::kConnected; },
                         [&] { waiter.wait(2); }, kCommSocketRounds) &&
      peer.send(stream, n)) {
    peer.close_connection();
    kvtest::pump_until([&] { return client.get_state() != CommClient::kConnected; }, [&] { waiter.wait(2); },
                       kCommSocketRounds);
    kvfuzz::reached();
  }
  client.close();
  waiter.release();
}

// The stream to a server in `mode`, from a client sending plain bytes.
void comm_socket_to_server(u32 mode, const u8* stream, size_t n) {
  CommServer server;
  EventWaiter waiter, client_waiter;
  WaiterServer* servers[] = {&server};
  waiter.init(0, nullptr, 1, servers, 0, nullptr);
  CommClient client;
  CommClient* clients[] = {&client};
  client_waiter.init(1, clients, 0, nullptr, 0, nullptr);
  auto pump = [&] {
    waiter.wait(2);
    client_waiter.wait(2);
  };
  if (server.start(&waiter, 0, comm_socket_accepted, comm_socket_server_got, comm_socket_removed, nullptr, mode) == 1 &&
      client.connect(&client_waiter, "127.0.0.1", server.port(), nullptr, 0, 3) >= 1 &&
      kvtest::pump_until([&] { return server.player_count() == 1 && client.get_state() == CommClient::kConnected; },
                         pump, kCommSocketRounds)) {
    const u32 player = server.first_player();
    // A write takes at most 65,535 bytes.
    bool sent = true;
    for (size_t at = 0; at < n && sent; at += kCommMaxMessage) {
      const size_t piece = n - at < kCommMaxMessage ? n - at : kCommMaxMessage;
      sent = client.write(stream + at, u16(piece)) == 1;
    }
    if (sent) {
      kvtest::pump_until([&] { return client.link().queue.empty() && !client.link().busy; }, pump, kCommSocketRounds);
      client.disconnect();
      kvtest::pump_until([&] { return !server.is_player(player); }, [&] { waiter.wait(2); }, kCommSocketRounds);
      kvfuzz::reached();
    }
  }
  client.close();
  server.close();
  waiter.release();
  client_waiter.release();
}

void comm_socket_run(const u8* data, size_t size) {
  if (size < 1) return;
  static const u32 modes[] = {1, 2, 3};
  const u32 mode = modes[data[0] % 3];
  comm_socket_messages = 0;
  if ((data[0] / 3) % 2 == 0)
    comm_socket_to_client(mode, data + 1, size - 1);
  else
    comm_socket_to_server(mode, data + 1, size - 1);
}

kvfuzz::Bytes comm_socket_seed(u8 pick, u32 mode, const std::vector<kvfuzz::Bytes>& messages) {
  kvfuzz::Bytes out{pick};
  CommSendQueue q;
  CommPacker packer;
  for (const kvfuzz::Bytes& m : messages) comm_frame_message(q, mode, m.data(), u32(m.size()), packer);
  for (u32 n = 0; !q.empty(); q.pop()) {
    const u8* p = q.peek(&n);
    out.insert(out.end(), p, p + n);
  }
  return out;
}

void comm_socket_seeds(kvfuzz::Seeds& out) {
  kvfuzz::Bytes text(300, 0);
  for (size_t i = 0; i < text.size(); ++i) text[i] = u8("report line "[i % 12]);
  kvfuzz::Bytes noise(5000);
  u32 x = 12345;
  for (u8& b : noise) b = u8((x = x * 1103515245u + 12345u) >> 16);
  const std::vector<kvfuzz::Bytes> messages = {{'h', 'i'}, text, noise, {}};
  for (u8 side = 0; side < 2; ++side)
    for (u32 mode : {1u, 2u}) {
      const u8 pick = u8(side * 3 + mode - 1);
      const char* where = side ? "server" : "client";
      out.push_back(
          {std::string(where) + "_mode" + std::to_string(mode) + ".bin", comm_socket_seed(pick, mode, messages)});
    }
  kvfuzz::Bytes plain{2};
  plain.insert(plain.end(), text.begin(), text.end());
  out.push_back({"client_plain.bin", plain});
  plain[0] = 5;
  out.push_back({"server_plain.bin", plain});
}

const int comm_socket_registered = kvfuzz::add_target({"comm_socket", comm_socket_run, comm_socket_seeds, nullptr});

}  // namespace
