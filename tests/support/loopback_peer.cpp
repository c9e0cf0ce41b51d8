#include "support/loopback_peer.h"

namespace kvtest {

namespace {

plat::SOCKADDR_IN loopback_address(u16 port) {
  plat::SOCKADDR_IN a{};
  a.sin_family = plat::AF_INET;
  a.sin_port = plat::htons(port);
  a.sin_addr.s_addr = plat::inet_addr("127.0.0.1");
  return a;
}

u16 bound_port(plat::SOCKET s) {
  plat::SOCKADDR_IN a{};
  int n = sizeof a;
  plat::getsockname(s, reinterpret_cast<plat::SOCKADDR*>(&a), &n);
  return plat::ntohs(a.sin_port);
}

}  // namespace

LoopbackPeer::LoopbackPeer(int receive_buffer) {
  listener_ = plat::WSASocket(plat::AF_INET, plat::SOCK_STREAM, plat::IPPROTO_TCP, nullptr, 0, 0);
  if (receive_buffer > 0)
    plat::setsockopt(listener_, plat::SOL_SOCKET, plat::SO_RCVBUF, reinterpret_cast<const char*>(&receive_buffer),
                     sizeof receive_buffer);
  // Port 0 lets the system choose a free port, which is why bound_port has to ask for the number
  // after the bind.
  plat::SOCKADDR_IN a = loopback_address(0);
  plat::bind(listener_, reinterpret_cast<const plat::SOCKADDR*>(&a), sizeof a);
  plat::listen(listener_, 4);
  port_ = bound_port(listener_);
}

LoopbackPeer::~LoopbackPeer() {
  if (peer_ != plat::INVALID_SOCKET) plat::closesocket(peer_);
  plat::closesocket(listener_);
  // Sends of the peer still out finish here.
  plat::SleepEx(0, true);
}

bool LoopbackPeer::try_accept() {
  if (peer_ == plat::INVALID_SOCKET) peer_ = plat::accept(listener_, nullptr, nullptr);
  return peer_ != plat::INVALID_SOCKET;
}

int LoopbackPeer::read(int limit) {
  if (!try_accept()) return 0;
  int total = 0;
  char block[4096];
  while (total < limit) {
    int want = limit - total < int(sizeof block) ? limit - total : int(sizeof block);
    int n = plat::recv(peer_, block, want, 0);
    // Bytes gathered before the close are returned first; the next call then reports -1.
    if (n == 0 || (n < 0 && plat::WSAGetLastError() != plat::WSAEWOULDBLOCK)) return total ? total : -1;
    if (n < 0) break;
    received.insert(received.end(), block, block + n);
    total += n;
  }
  return total;
}

bool LoopbackPeer::send(const void* data, size_t n, int rounds) {
  if (!try_accept()) return false;
  plat::WSABUF b{u32(n), const_cast<char*>(static_cast<const char*>(data))};
  // The callback is a plain function pointer and can capture nothing, so it reports through a
  // static.
  static bool finished;
  finished = false;
  u32 done = 0;
  int r = plat::WSASend(peer_, &b, 1, &done, 0, nullptr, [](u32, u32, plat::WSAOVERLAPPED*, u32) { finished = true; });
  // With 600 of 1000 bytes taken, the call below sends 400 from offset 600. The first part's
  // callback must run before that, or it would set the flag for the second.
  if (r == 0 && done < n) {
    // Took part at once: the rest goes as a send of its own.
    plat::SleepEx(0, true);
    return send(static_cast<const u8*>(data) + done, n - done, rounds);
  }
  if (r != 0 && plat::WSAGetLastError() != plat::WSA_IO_PENDING) return false;
  for (int i = 0; i < rounds && !finished; ++i) plat::SleepEx(1, true);
  return finished;
}

void LoopbackPeer::reset() {
  if (!try_accept()) return;
  // Linger on with zero seconds makes the close send a reset.
  plat::LINGER l{1, 0};
  plat::setsockopt(peer_, plat::SOL_SOCKET, plat::SO_LINGER, reinterpret_cast<const char*>(&l), sizeof l);
  close_connection();
}

void LoopbackPeer::close_connection() {
  if (peer_ == plat::INVALID_SOCKET) return;
  plat::closesocket(peer_);
  peer_ = plat::INVALID_SOCKET;
}

u16 closed_loopback_port() {
  plat::SOCKET s = plat::WSASocket(plat::AF_INET, plat::SOCK_STREAM, plat::IPPROTO_TCP, nullptr, 0, 0);
  plat::SOCKADDR_IN a = loopback_address(0);
  plat::bind(s, reinterpret_cast<const plat::SOCKADDR*>(&a), sizeof a);
  u16 port = bound_port(s);
  plat::closesocket(s);
  return port;
}

bool pump_until(const std::function<bool()>& done, const std::function<void()>& step, int rounds) {
  for (int i = 0; i < rounds; ++i) {
    if (done()) return true;
    step();
  }
  return done();
}

}  // namespace kvtest
