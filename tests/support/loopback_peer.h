#pragma once
// A plain TCP peer on 127.0.0.1 made with the platform's socket stand-in,
// for tests and benchmarks of the message layer: a listener, the one
// connection it accepted, and the bytes it read. Every loop is bounded.
#include <functional>
#include <vector>

#include "platform/winsock.h"

namespace kvtest {

class LoopbackPeer {
 public:
  // Listening on a free port; `receive_buffer` > 0 sets the accepted
  // socket's receive buffer (inherited from the listener).
  explicit LoopbackPeer(int receive_buffer = 0);
  ~LoopbackPeer();
  LoopbackPeer(const LoopbackPeer&) = delete;
  LoopbackPeer& operator=(const LoopbackPeer&) = delete;

  u16 port() const { return port_; }
  bool connected() const { return peer_ != plat::INVALID_SOCKET; }
  plat::SOCKET socket() const { return peer_; }

  // Takes the connection when one waits; true once there is one.
  bool try_accept();
  // Reads at most `limit` bytes of what has arrived into `received`; the
  // count read, -1 once the other side closed or reset.
  int read(int limit = 1 << 20);
  // Sends every byte (the socket takes them on loopback at once, or the
  // call carries on for up to `rounds` short waits).
  bool send(const void* data, size_t n, int rounds = 2000);
  // Ends the connection with a reset.
  void reset();
  // Ends it in order.
  void close_connection();

  std::vector<u8> received;

 private:
  plat::SOCKET listener_ = plat::INVALID_SOCKET;
  plat::SOCKET peer_ = plat::INVALID_SOCKET;
  u16 port_ = 0;
};

// A local port nobody listens on.
u16 closed_loopback_port();

// Runs `step` until `done` holds, at most `rounds` times; whether it held.
bool pump_until(const std::function<bool()>& done, const std::function<void()>& step, int rounds = 2000);

}  // namespace kvtest
