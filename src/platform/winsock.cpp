/*
 * Implements Windows-style sockets, events and waits over non-blocking POSIX sockets. Socket
 * records and event handles sit in one shared Net under one mutex, while last errors and name
 * lookup results are kept per thread. No background thread runs: wait_any calls look, which polls
 * the sockets, moves pending overlapped data through progress and turns readiness into network
 * events through record_events. A pending operation therefore advances only while the thread that
 * started it is inside one of the waits. Completion routines are queued under the lock, and
 * wait_any runs them outside it, in alertable waits only.
 */
#include "platform/winsock.h"

// The shaped constants the POSIX headers below would hide behind their own
// macros of the same names.
namespace {
// Two sets of values are in use from here on: the k names are compared with what callers pass, and
// the plain names, once the headers below are in, are what the system calls take.
constexpr int kWinAfInet = plat::AF_INET;
constexpr int kWinSolSocket = plat::SOL_SOCKET;
constexpr int kWinSoLinger = plat::SO_LINGER;
constexpr int kWinSoSndBuf = plat::SO_SNDBUF;
constexpr int kWinSoRcvBuf = plat::SO_RCVBUF;
constexpr int kWinSoError = plat::SO_ERROR;
constexpr int kWinSockStream = plat::SOCK_STREAM;
constexpr int kWinTcp = plat::IPPROTO_TCP;
constexpr u32 kWinNoAddress = plat::INADDR_NONE;
}  // namespace

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/messages.h"

namespace plat {

struct WaitHandle {
  bool network;  // made by WSACreateEvent
  // Stays signalled until it is reset explicitly; when false, the wait that the event satisfies
  // clears the signal.
  bool manual;
  bool signalled;
};

namespace {

// An overlapped send or receive that may have to wait for the socket. Only the buffer descriptors
// are copied, so the caller's memory must stay valid until the operation finishes.
struct Operation {
  std::thread::id owner;
  bool send;
  std::vector<WSABUF> buffers;
  u32 total;
  u32 done;
  WSAOVERLAPPED* overlapped;
  LPWSAOVERLAPPED_COMPLETION_ROUTINE routine;
};

// State of one open socket. read_armed and accept_armed keep FD_READ and FD_ACCEPT from repeating:
// posting the event clears the flag, and a recv, a finished receive, an accept call or a new event
// selection sets it again.
struct Socket {
  int fd = -1;
  HANDLE event = nullptr;
  long mask = 0;
  // Events posted since the last WSAEnumNetworkEvents, one bit each; codes holds the error of each
  // event at the same bit number.
  long recorded = 0;
  int codes[FD_MAX_EVENTS] = {};
  bool read_armed = true;
  bool accept_armed = true;
  bool connecting = false;
  bool connected = false;
  bool listening = false;
  // Set with the first FD_CLOSE and not cleared again, so a socket reports its close at most once.
  bool close_posted = false;
  bool reset = false;  // a call met the peer's reset
  std::deque<Operation> operations;
};

struct Net {
  std::mutex lock;
  std::set<HANDLE> handles;
  std::map<SOCKET, Socket> sockets;
  std::set<int> wake_fds;  // of the threads in a wait
  int starts = 0;
};

// Never destroyed: sockets may be closed by destructors of globals.
Net& net() {
  static Net& n = *new Net;
  return n;
}

thread_local int t_last_error = 0;

int wsa_error_of(int e) {
  switch (e) {
    case 0:
      return 0;
    case EAGAIN:
      return WSAEWOULDBLOCK;
    case EINPROGRESS:
      return WSAEINPROGRESS;
    case EALREADY:
      return WSAEALREADY;
    case EBADF:
      return WSAEBADF;
    case ENOTSOCK:
      return WSAENOTSOCK;
    case EACCES:
      return WSAEACCES;
    case EFAULT:
      return WSAEFAULT;
    case EINVAL:
      return WSAEINVAL;
    case EMFILE:
    case ENFILE:
      return WSAEMFILE;
    case EMSGSIZE:
      return WSAEMSGSIZE;
    case EAFNOSUPPORT:
      return WSAEAFNOSUPPORT;
    case EADDRINUSE:
      return WSAEADDRINUSE;
    case EADDRNOTAVAIL:
      return WSAEADDRNOTAVAIL;
    case ENETUNREACH:
      return WSAENETUNREACH;
    case ECONNABORTED:
      return WSAECONNABORTED;
    // Sending on a connection that is already gone gives EPIPE here, which callers are told as a
    // reset.
    case ECONNRESET:
    case EPIPE:
      return WSAECONNRESET;
    case ENOBUFS:
    case ENOMEM:
      return WSAENOBUFS;
    case EISCONN:
      return WSAEISCONN;
    case ENOTCONN:
      return WSAENOTCONN;
    case ETIMEDOUT:
      return WSAETIMEDOUT;
    case ECONNREFUSED:
      return WSAECONNREFUSED;
    case EHOSTUNREACH:
      return WSAEHOSTUNREACH;
    default:
      return WSASYSCALLFAILURE;
  }
}

// Returns SOCKET_ERROR so that int calls can end with it directly; calls with another result type
// ignore it and return their own failure value.
int wsa_fail(int wsa_error) {
  t_last_error = wsa_error;
  return SOCKET_ERROR;
}

int wsa_fail_errno() { return wsa_fail(wsa_error_of(errno)); }

// The error of a failed call on the socket, noting a reset for its close event.
int socket_failure(Socket& s) {
  // errno must still be that of the failed call, so nothing may run in between. The code is only
  // returned; setting the last error is left to the caller.
  int e = wsa_error_of(errno);
  if (e == WSAECONNRESET) s.reset = true;
  return e;
}

// The socket's record; null (and WSAENOTSOCK) when it is not open. Callers
// hold the lock.
Socket* find(SOCKET s) {
  // The pointer is good only while the lock is held, because closesocket on another thread can
  // erase the record afterwards.
  auto it = net().sockets.find(s);
  if (it == net().sockets.end()) {
    t_last_error = WSAENOTSOCK;
    return nullptr;
  }
  return &it->second;
}

// Looks the pointer up without dereferencing it, so a handle that was already closed is refused
// rather than read.
bool open_handle(HANDLE h) { return h && net().handles.count(h); }

int socket_error_code(int fd) {
  int e = 0;
  socklen_t n = sizeof e;
  // Reading SO_ERROR also clears it, so a pending error reaches only its first reader.
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &e, &n) != 0) return wsa_error_of(errno);
  return wsa_error_of(e);
}

int unread_bytes(int fd) {
  int n = 0;
  return ::ioctl(fd, FIONREAD, &n) == 0 ? n : 0;
}

// The bit and the code are recorded whether or not the event handle is still open; only the signal
// depends on it. Callers hold the lock.
void post(Socket& s, int bit, int code) {
  s.recorded |= 1L << bit;
  s.codes[bit] = code;
  if (s.event && open_handle(s.event)) s.event->signalled = true;
}

// Records the network events the socket's state shows now.
void record_events(Socket& s, short revents) {
  // A non-blocking connect ends by turning writable or by failing, and SO_ERROR tells which: 0
  // means connected. The attempt is over either way, so connecting is cleared even when FD_CONNECT
  // was not selected.
  if (s.connecting && (revents & (POLLOUT | POLLERR | POLLHUP))) {
    int code = socket_error_code(s.fd);
    s.connecting = false;
    s.connected = code == 0;
    if (s.mask & FD_CONNECT) post(s, FD_CONNECT_BIT, code);
    return;
  }
  if (s.listening) {
    if ((revents & POLLIN) && s.accept_armed && (s.mask & FD_ACCEPT)) {
      s.accept_armed = false;
      post(s, FD_ACCEPT_BIT, 0);
    }
    return;
  }
  if (!s.connected) return;
  // POLLIN alone is not enough: poll also reports it at the peer's close with no bytes to read,
  // and that must not become an FD_READ.
  bool waiting_bytes = (revents & POLLIN) && unread_bytes(s.fd) > 0;
  if (waiting_bytes && s.read_armed && (s.mask & FD_READ)) {
    s.read_armed = false;
    post(s, FD_READ_BIT, 0);
  }
  if (s.close_posted || !(s.mask & FD_CLOSE)) return;
  if (revents & POLLERR) {
    s.close_posted = true;
    int code = socket_error_code(s.fd);
    // An earlier call may have consumed the pending error and left 0 here; the close is reported
    // as a reset then.
    post(s, FD_CLOSE_BIT, code ? code : WSAECONNRESET);
  } else if ((revents & (POLLRDHUP | POLLHUP)) && !waiting_bytes) {
    s.close_posted = true;
    // A call that failed with a reset has used up the socket's error, so the hang-up alone would
    // look like an orderly close. The reset flag keeps the right code.
    post(s, FD_CLOSE_BIT, s.reset ? WSAECONNRESET : 0);
  }
}

// What a poll of the socket should report for it to make progress.
short wanted(const Socket& s, bool network) {
  short want = 0;
  // Pending operations count even when the socket's event is not waited for, but only those of the
  // calling thread, since progress skips the others.
  for (const Operation& op : s.operations)
    if (op.owner == std::this_thread::get_id()) want |= op.send ? POLLOUT : POLLIN;
  if (!network) return want;
  if (s.connecting) return short(want | POLLOUT);
  // After FD_ACCEPT is posted its poll bit is dropped until an accept re-arms it, and FD_READ
  // works the same way below. Otherwise a connection or bytes left waiting would end each blocking
  // poll at once.
  if (s.listening) return short(want | (s.accept_armed && (s.mask & FD_ACCEPT) ? POLLIN : 0));
  if (!s.connected) return want;
  if (s.read_armed && (s.mask & FD_READ)) want |= POLLIN;
  if (!s.close_posted && (s.mask & FD_CLOSE)) want |= POLLRDHUP;
  return want;
}

// Fills in the overlapped block at once but queues the routine instead of calling it: callers hold
// the lock, and a routine that used a socket would try to take the same non-recursive mutex again.
// Values are captured by copy because the Operation does not outlive the caller's step.
void queue_finished(const Operation& op, int error, u32 bytes) {
  WSAOVERLAPPED* ov = op.overlapped;
  LPWSAOVERLAPPED_COMPLETION_ROUTINE routine = op.routine;
  if (ov) {
    ov->Internal = u64(error);
    ov->InternalHigh = bytes;
  }
  if (routine) queue_completion([routine, error, bytes, ov] { routine(u32(error), bytes, ov, 0); });
}

// Sends or receives what the socket takes now, from byte `done` of the
// buffers: the count moved, 0 at the peer's close (receives), -1 and errno.
ssize_t transfer(int fd, bool send, const std::vector<WSABUF>& buffers, u32 done) {
  std::vector<iovec> parts;
  for (const WSABUF& b : buffers) {
    // Skips the buffers already finished. With buffers of 10 and 20 bytes and done at 14, the
    // first is passed over, done becomes 4, and the second is offered from its byte 4 with 16
    // bytes left.
    if (done >= b.len) {
      done -= b.len;
      continue;
    }
    parts.push_back(iovec{b.buf + done, size_t(b.len - done)});
    done = 0;
  }
  msghdr m{};
  m.msg_iov = parts.data();
  m.msg_iovlen = parts.size();
  if (send) return ::sendmsg(fd, &m, MSG_NOSIGNAL | MSG_DONTWAIT);
  return ::recvmsg(fd, &m, MSG_DONTWAIT);
}

// Carries on the calling thread's pending operations on the socket, oldest
// first per direction.
void progress(Socket& s) {
  for (bool send : {true, false}) {
    for (auto it = s.operations.begin(); it != s.operations.end();) {
      if (it->send != send || it->owner != std::this_thread::get_id()) {
        ++it;
        continue;
      }
      ssize_t n = transfer(s.fd, send, it->buffers, it->done);
      // The socket takes no more for now. Leaving this direction, rather than trying the next
      // operation, keeps the bytes in the order they were issued.
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) break;
      if (n < 0) {
        queue_finished(*it, socket_failure(s), it->done);
      } else {
        it->done += u32(n);
        // Once queued, a send finishes only when all its bytes are gone, while a receive finishes
        // with whatever arrived, or 0 at the peer's close. With a total of 300 and 100 sent
        // before, a transfer of 150 leaves done at 250 and the send queued.
        if (send && it->done < it->total) break;
        if (!send) s.read_armed = true;
        queue_finished(*it, 0, it->done);
      }
      it = s.operations.erase(it);
    }
  }
}

// Ends a wait of the thread early when an event is set elsewhere.
int wake_fd() {
  // One eventfd per thread, made at its first wait and closed when the thread ends.
  thread_local struct Fd {
    int fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    ~Fd() {
      if (fd >= 0) ::close(fd);
    }
  } t_fd;
  return t_fd.fd;
}

// Wakes each thread registered in a wait; those not concerned just look again. Callers hold the
// lock, which guards wake_fds.
void wake_waiters() {
  u64 one = 1;
  for (int fd : net().wake_fds) [[maybe_unused]] ssize_t r = ::write(fd, &one, sizeof one);
}

using Clock = std::chrono::steady_clock;

// One look at every socket the wait serves: pending operations of the
// thread and the sockets selected into the waited network events. Fills
// `polls` for the blocking poll that follows when nothing was signalled.
void look(u32 count, const HANDLE* handles, std::vector<pollfd>& polls) {
  polls.clear();
  std::vector<SOCKET> ids;
  std::vector<bool> networked;
  for (auto& [id, s] : net().sockets) {
    // Network events are recorded only for sockets whose event is among the handles of this wait.
    bool network = s.event && std::find(handles, handles + count, s.event) != handles + count;
    short want = wanted(s, network);
    if (!want) continue;
    polls.push_back(pollfd{s.fd, want, 0});
    ids.push_back(id);
    networked.push_back(network);
  }
  if (polls.empty()) return;
  ::poll(polls.data(), polls.size(), 0);
  for (size_t i = 0; i < polls.size(); ++i) {
    Socket& s = net().sockets[ids[i]];
    // Operations go first, so that bytes taken by a pending receive are no longer counted when
    // record_events decides on FD_READ.
    if (polls[i].revents) progress(s);
    if (networked[i]) record_events(s, polls[i].revents);
    // The steps above change what the socket still needs, so the request is worked out anew for
    // the blocking poll. An entry that needs nothing gets fd -1, which poll skips.
    polls[i].events = wanted(s, networked[i]);
    if (!polls[i].events) polls[i].fd = -1;
    polls[i].revents = 0;
  }
}

// Each round checks in a fixed order: queued completions, the handles from the lowest index up,
// window input, then the time limit. Input answers WAIT_OBJECT_0 + count, one past the last
// handle, so with two handles it is WAIT_OBJECT_0 + 2. Too many handles, or one that is not open,
// gives WAIT_FAILED.
u32 wait_any(u32 count, const HANDLE* handles, u32 ms, bool input, bool alertable) {
  if (count > MAXIMUM_WAIT_OBJECTS || (count && !handles)) {
    t_last_error = WSAEINVAL;
    return WAIT_FAILED;
  }
  Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
  int wake = wake_fd();
  std::vector<pollfd> polls;
  bool idle_wake = false;
  for (;;) {
    if (alertable && run_completions()) return WAIT_IO_COMPLETION;
    {
      std::lock_guard<std::mutex> g(net().lock);
      look(count, handles, polls);
      for (u32 i = 0; i < count; ++i) {
        HANDLE h = handles[i];
        if (!open_handle(h)) {
          t_last_error = WSAEINVAL;
          return WAIT_FAILED;
        }
        if (!h->signalled) continue;
        // Cleared while the lock is still held, so one SetEvent on an auto-reset event releases a
        // single waiter.
        if (!h->manual) h->signalled = false;
        return WAIT_OBJECT_0 + i;
      }
      // Registered under the same hold of the lock as the check above, so no SetEvent can slip
      // between them unseen. A later one writes to the eventfd, and the write stays there to end
      // the poll below at once.
      net().wake_fds.insert(wake);
    }
    // look may just have finished operations and queued their routines, so this is asked again
    // before blocking.
    if (alertable && run_completions()) {
      std::lock_guard<std::mutex> g(net().lock);
      net().wake_fds.erase(wake);
      return WAIT_IO_COMPLETION;
    }
    Msg m;
    if (input && peek_message(m, false)) {
      std::lock_guard<std::mutex> g(net().lock);
      net().wake_fds.erase(wake);
      return WAIT_OBJECT_0 + count;
    }
    // A wait without limit blocks for at most a second at a time and then goes round again;
    // otherwise the time left is computed afresh in each round.
    i64 left =
        ms == INFINITE_WAIT ? 1000 : std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    if (left <= 0 && ms != INFINITE_WAIT) {
      std::lock_guard<std::mutex> g(net().lock);
      net().wake_fds.erase(wake);
      return WAIT_TIMEOUT;
    }
    // Window input and a socket that woke the poll without news are seen
    // by looking again every few milliseconds.
    if (input || idle_wake) left = std::min<i64>(left, 5);
    // Sockets ended the last poll, yet the look after it gave no result, so they could end the
    // next one at once too. Waiting on the eventfd alone, for 5 ms at most, avoids a busy loop.
    if (idle_wake) polls.clear();
    polls.push_back(pollfd{wake, POLLIN, 0});
    int ready = ::poll(polls.data(), polls.size(), int(std::max<i64>(left, 0)));
    u64 drained;
    // The eventfd is non-blocking, so the read fails once it is empty and ends the loop. A count
    // left in it would end the next poll early.
    while (::read(wake, &drained, sizeof drained) > 0) {
    }
    idle_wake = ready > 0 && !(polls.back().revents & POLLIN);
    std::lock_guard<std::mutex> g(net().lock);
    net().wake_fds.erase(wake);
  }
}

HANDLE make_handle(bool network, bool manual, bool set) {
  HANDLE h = new WaitHandle{network, manual, set};
  std::lock_guard<std::mutex> g(net().lock);
  net().handles.insert(h);
  return h;
}

bool set_handle(HANDLE h, bool signalled) {
  std::lock_guard<std::mutex> g(net().lock);
  if (!open_handle(h)) return false;
  h->signalled = signalled;
  if (signalled) wake_waiters();
  return true;
}

bool close_handle(HANDLE h) {
  std::lock_guard<std::mutex> g(net().lock);
  if (!open_handle(h)) return false;
  net().handles.erase(h);
  // Sockets that selected this event must let go of it before the delete; a later event could get
  // the same address and be signalled on their behalf.
  for (auto& entry : net().sockets)
    if (entry.second.event == h) entry.second.event = nullptr;
  delete h;
  return true;
}

// Port and address are in network byte order on both sides and are copied unchanged. False covers
// a null address, a short one and another family, and callers report all three as WSAEFAULT.
bool to_posix(const SOCKADDR* address, int length, sockaddr_in& out) {
  if (!address || length < int(sizeof(SOCKADDR_IN))) return false;
  SOCKADDR_IN in;
  std::memcpy(&in, address, sizeof in);
  if (in.sin_family != kWinAfInet) return false;
  out = sockaddr_in{};
  out.sin_family = AF_INET;
  out.sin_port = in.sin_port;
  out.sin_addr.s_addr = in.sin_addr.s_addr;
  return true;
}

int from_posix(const sockaddr_in& in, SOCKADDR* address, int* length) {
  // length holds the room available on entry and the size written on return.
  if (!address || !length || *length < int(sizeof(SOCKADDR_IN))) return wsa_fail(WSAEFAULT);
  SOCKADDR_IN out{};
  out.sin_family = i16(kWinAfInet);
  out.sin_port = in.sin_port;
  out.sin_addr.s_addr = in.sin_addr.s_addr;
  std::memcpy(address, &out, sizeof out);
  *length = sizeof out;
  return 0;
}

SOCKET add_socket(int fd) {
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  Socket s;
  s.fd = fd;
  std::lock_guard<std::mutex> g(net().lock);
  // The id is the fd number itself, so a number the system hands out again gets a fresh record
  // here.
  net().sockets[SOCKET(fd)] = std::move(s);
  return SOCKET(fd);
}

// The fd of an open socket, -1 (and WSAENOTSOCK) otherwise.
int fd_of(SOCKET s) {
  std::lock_guard<std::mutex> g(net().lock);
  Socket* r = find(s);
  return r ? r->fd : -1;
}

int name_of(SOCKET s, SOCKADDR* address, int* length, bool peer) {
  int fd = fd_of(s);
  if (fd < 0) return SOCKET_ERROR;
  sockaddr_in in{};
  socklen_t n = sizeof in;
  if ((peer ? ::getpeername(fd, reinterpret_cast<sockaddr*>(&in), &n)
            : ::getsockname(fd, reinterpret_cast<sockaddr*>(&in), &n)) != 0)
    return wsa_fail_errno();
  return from_posix(in, address, length);
}

int overlapped(SOCKET id, bool send, WSABUF* buffers, u32 count, u32* done, WSAOVERLAPPED* ov,
               LPWSAOVERLAPPED_COMPLETION_ROUTINE routine) {
  if (!buffers && count) return wsa_fail(WSAEFAULT);
  std::lock_guard<std::mutex> g(net().lock);
  Socket* s = find(id);
  if (!s) return SOCKET_ERROR;
  Operation op{std::this_thread::get_id(), send, std::vector<WSABUF>(buffers, buffers + count), 0, 0, ov, routine};
  for (u32 i = 0; i < count; ++i) op.total += buffers[i].len;
  // An operation already queued in the same direction, by whichever thread, has to go first;
  // transferring now would put these bytes ahead of it.
  bool queued_before =
      std::any_of(s->operations.begin(), s->operations.end(), [&](const Operation& o) { return o.send == send; });
  if (!queued_before) {
    ssize_t n = transfer(s->fd, send, op.buffers, 0);
    if (n < 0 && errno != EAGAIN && errno != EINTR) return wsa_fail(socket_failure(*s));
    // A receive of 0 bytes is the peer's close and finishes the operation. A send of 0 bytes
    // counts as finished only when there was nothing to send.
    if (n >= 0 && (n > 0 || !send || op.total == 0)) {
      if (!send) s->read_armed = true;
      if (done) *done = u32(n);
      // The routine is queued here as well, so a caller that passes one gets its completion call
      // even after success at once.
      queue_finished(op, 0, u32(n));
      t_last_error = 0;
      return 0;
    }
  }
  s->operations.push_back(std::move(op));
  // The result is SOCKET_ERROR, but WSA_IO_PENDING means the operation was accepted and will be
  // carried on in this thread's waits.
  return wsa_fail(WSA_IO_PENDING);
}

// Storage behind the pointers that gethostbyname and inet_ntoa return. It is kept per thread, and
// the next such call on the same thread overwrites it.
thread_local HOSTENT t_host;
thread_local u32 t_host_address;
thread_local char* t_host_list[2];
thread_local char t_host_name[256];
thread_local char t_dotted[16];

}  // namespace

// The name is ignored, so two calls with the same name give two separate events.
HANDLE CreateEvent(void*, bool manual_reset, bool initially_set, const char*) {
  return make_handle(false, manual_reset, initially_set);
}
bool SetEvent(HANDLE h) { return set_handle(h, true); }
bool ResetEvent(HANDLE h) { return set_handle(h, false); }
bool CloseHandle(HANDLE h) { return close_handle(h); }

u32 WaitForMultipleObjectsEx(u32 count, const HANDLE* handles, bool wait_all, u32 ms, bool alertable) {
  // Waiting for all handles together is refused; wait_any answers at the first one it finds
  // signalled.
  if (wait_all) {
    t_last_error = WSAEINVAL;
    return WAIT_FAILED;
  }
  return wait_any(count, handles, ms, false, alertable);
}

u32 MsgWaitForMultipleObjectsEx(u32 count, const HANDLE* handles, u32 ms, u32 wake_mask, u32 flags) {
  // Any bit of QS_ALLINPUT turns on the watch for input; the kinds of input are not told apart.
  return wait_any(count, handles, ms, (wake_mask & QS_ALLINPUT) != 0, (flags & MWMO_ALERTABLE) != 0);
}

// Waits on no handles, so only a completion or the time limit ends it, the latter giving 0. The
// thread's pending socket operations advance meanwhile even when the sleep is not alertable.
u32 SleepEx(u32 ms, bool alertable) {
  u32 r = wait_any(0, nullptr, ms, false, alertable);
  return r == WAIT_IO_COMPLETION ? r : 0;
}

int WSAStartup(u16 version, WSADATA* data) {
  if (data) {
    *data = WSADATA{};
    data->wVersion = version;
    data->wHighVersion = MAKEWORD(2, 2);
    std::strcpy(data->szDescription, "POSIX sockets");
    std::strcpy(data->szSystemStatus, "Running");
  }
  std::lock_guard<std::mutex> g(net().lock);
  ++net().starts;
  return 0;
}

// Takes back one WSAStartup and fails when none is left. Only the count changes; sockets still
// open stay open even at 0.
int WSACleanup() {
  std::lock_guard<std::mutex> g(net().lock);
  if (net().starts == 0) return wsa_fail(WSANOTINITIALISED);
  --net().starts;
  return 0;
}

int wsa_start_count() {
  std::lock_guard<std::mutex> g(net().lock);
  return net().starts;
}

int WSAGetLastError() { return t_last_error; }
void WSASetLastError(int error) { t_last_error = error; }

SOCKET WSASocket(int family, int type, int protocol, void*, u32, u32) {
  // Only IPv4 stream sockets are made, and protocol 0 is taken to mean TCP.
  if (family != kWinAfInet || type != kWinSockStream || (protocol != 0 && protocol != kWinTcp)) {
    wsa_fail(WSAEAFNOSUPPORT);
    return INVALID_SOCKET;
  }
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
  if (fd < 0) {
    wsa_fail_errno();
    return INVALID_SOCKET;
  }
  return add_socket(fd);
}

int closesocket(SOCKET id) {
  std::lock_guard<std::mutex> g(net().lock);
  Socket* s = find(id);
  if (!s) return SOCKET_ERROR;
  // The calling thread's pending operations end as aborted, with the bytes moved so far as their
  // count.
  for (const Operation& op : s->operations)
    if (op.owner == std::this_thread::get_id()) queue_finished(op, WSA_OPERATION_ABORTED, op.done);
  ::close(s->fd);
  // The close and the erase share one hold of the lock. The system may hand out the fd number
  // again right after the close, and add_socket must not store the new record before the old one
  // is erased.
  net().sockets.erase(id);
  return 0;
}

int setsockopt(SOCKET s, int level, int name, const char* value, int length) {
  int fd = fd_of(s);
  if (fd < 0) return SOCKET_ERROR;
  if (level != kWinSolSocket || !value) return wsa_fail(WSAEINVAL);
  if (name == kWinSoLinger) {
    if (length < int(sizeof(LINGER))) return wsa_fail(WSAEFAULT);
    LINGER w;
    std::memcpy(&w, value, sizeof w);
    // The values are carried over field by field, and any nonzero l_onoff becomes 1.
    linger l{w.l_onoff ? 1 : 0, w.l_linger};
    return ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l) == 0 ? 0 : wsa_fail_errno();
  }
  if (name != kWinSoRcvBuf && name != kWinSoSndBuf) return wsa_fail(WSAEINVAL);
  if (length < int(sizeof(int))) return wsa_fail(WSAEFAULT);
  int v;
  std::memcpy(&v, value, sizeof v);
  int posix = name == kWinSoRcvBuf ? SO_RCVBUF : SO_SNDBUF;
  return ::setsockopt(fd, SOL_SOCKET, posix, &v, sizeof v) == 0 ? 0 : wsa_fail_errno();
}

int getsockopt(SOCKET s, int level, int name, char* value, int* length) {
  int fd = fd_of(s);
  if (fd < 0) return SOCKET_ERROR;
  if (level != kWinSolSocket || !value || !length) return wsa_fail(WSAEINVAL);
  if (name == kWinSoLinger) {
    if (*length < int(sizeof(LINGER))) return wsa_fail(WSAEFAULT);
    linger l{};
    socklen_t n = sizeof l;
    if (::getsockopt(fd, SOL_SOCKET, SO_LINGER, &l, &n) != 0) return wsa_fail_errno();
    LINGER w{u16(l.l_onoff ? 1 : 0), u16(l.l_linger)};
    std::memcpy(value, &w, sizeof w);
    *length = sizeof w;
    return 0;
  }
  if (*length < int(sizeof(int))) return wsa_fail(WSAEFAULT);
  int v = 0;
  if (name == kWinSoError) {
    // Converted to a WSA code. The read clears the pending error, so asking again gives 0 unless a
    // new one has come up.
    v = socket_error_code(fd);
  } else if (name == kWinSoRcvBuf || name == kWinSoSndBuf) {
    socklen_t n = sizeof v;
    // Linux doubles a buffer size when it is set, so the value read here can be larger than the
    // one passed to setsockopt.
    if (::getsockopt(fd, SOL_SOCKET, name == kWinSoRcvBuf ? SO_RCVBUF : SO_SNDBUF, &v, &n) != 0)
      return wsa_fail_errno();
  } else {
    return wsa_fail(WSAEINVAL);
  }
  std::memcpy(value, &v, sizeof v);
  *length = sizeof v;
  return 0;
}

int bind(SOCKET s, const SOCKADDR* address, int length) {
  int fd = fd_of(s);
  if (fd < 0) return SOCKET_ERROR;
  sockaddr_in in;
  if (!to_posix(address, length, in)) return wsa_fail(WSAEFAULT);
  // A port whose old connections wait out their close can be bound again
  // at once, as there; one still listening is refused all the same.
  const int reuse = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
  return ::bind(fd, reinterpret_cast<sockaddr*>(&in), sizeof in) == 0 ? 0 : wsa_fail_errno();
}

int listen(SOCKET id, int backlog) {
  std::lock_guard<std::mutex> g(net().lock);
  Socket* s = find(id);
  if (!s) return SOCKET_ERROR;
  if (::listen(s->fd, backlog) != 0) return wsa_fail_errno();
  // From here on wanted and record_events take readiness on this socket as an incoming connection,
  // not as data.
  s->listening = true;
  return 0;
}

SOCKET accept(SOCKET id, SOCKADDR* address, int* length) {
  sockaddr_in in{};
  HANDLE event;
  long mask;
  int fd;
  {
    std::lock_guard<std::mutex> g(net().lock);
    Socket* s = find(id);
    if (!s) return INVALID_SOCKET;
    socklen_t n = sizeof in;
    fd = ::accept4(s->fd, reinterpret_cast<sockaddr*>(&in), &n, SOCK_NONBLOCK | SOCK_CLOEXEC);
    // Re-armed even when no connection was taken, so the next one waiting posts FD_ACCEPT again.
    s->accept_armed = true;
    if (fd < 0) {
      wsa_fail_errno();
      return INVALID_SOCKET;
    }
    // Copied out because the listener's record may be gone once the lock is released, and
    // add_socket takes the lock itself.
    event = s->event;
    mask = s->mask;
  }
  if (address && length && from_posix(in, address, length) != 0) {
    ::close(fd);
    return INVALID_SOCKET;
  }
  SOCKET out = add_socket(fd);
  std::lock_guard<std::mutex> g(net().lock);
  // An accepted socket starts with its listener's event selection.
  Socket& s = net().sockets[out];
  s.connected = true;
  s.event = event;
  s.mask = mask;
  return out;
}

int connect(SOCKET id, const SOCKADDR* address, int length) {
  sockaddr_in in;
  if (!to_posix(address, length, in)) return wsa_fail(WSAEFAULT);
  std::lock_guard<std::mutex> g(net().lock);
  Socket* s = find(id);
  if (!s) return SOCKET_ERROR;
  if (s->connecting) return wsa_fail(WSAEALREADY);
  if (::connect(s->fd, reinterpret_cast<sockaddr*>(&in), sizeof in) == 0) {
    s->connected = true;
    return 0;
  }
  // The usual case for a non-blocking socket. The outcome is picked up by record_events in a wait
  // that includes the socket's event.
  if (errno == EINPROGRESS) {
    s->connecting = true;
    return wsa_fail(WSAEWOULDBLOCK);
  }
  return wsa_fail_errno();
}

int getsockname(SOCKET s, SOCKADDR* address, int* length) { return name_of(s, address, length, false); }
int getpeername(SOCKET s, SOCKADDR* address, int* length) { return name_of(s, address, length, true); }

int recv(SOCKET id, char* buffer, int length, int flags) {
  std::lock_guard<std::mutex> g(net().lock);
  Socket* s = find(id);
  if (!s) return SOCKET_ERROR;
  if (!buffer || length < 0) return wsa_fail(WSAEFAULT);
  // Re-arms FD_READ whatever the outcome. If 100 bytes wait and the caller takes 40, the next look
  // finds 60 unread and posts the event again.
  s->read_armed = true;
  ssize_t n = ::recv(s->fd, buffer, size_t(length), (flags & ~MSG_DONTWAIT) | MSG_DONTWAIT);
  if (n < 0) return wsa_fail(socket_failure(*s));
  return int(n);
}

int WSASend(SOCKET s, WSABUF* buffers, u32 count, u32* done, u32, WSAOVERLAPPED* ov,
            LPWSAOVERLAPPED_COMPLETION_ROUTINE routine) {
  return overlapped(s, true, buffers, count, done, ov, routine);
}

int WSARecv(SOCKET s, WSABUF* buffers, u32 count, u32* done, u32* flags, WSAOVERLAPPED* ov,
            LPWSAOVERLAPPED_COMPLETION_ROUTINE routine) {
  if (flags) *flags = 0;
  return overlapped(s, false, buffers, count, done, ov, routine);
}

// Manual reset: the event stays signalled until WSAResetEvent or WSAEnumNetworkEvents clears it.
WSAEVENT WSACreateEvent() { return make_handle(true, true, false); }
bool WSACloseEvent(WSAEVENT event) { return close_handle(event); }
bool WSASetEvent(WSAEVENT event) { return set_handle(event, true); }
bool WSAResetEvent(WSAEVENT event) { return set_handle(event, false); }

int WSAEventSelect(SOCKET id, WSAEVENT event, long mask) {
  std::lock_guard<std::mutex> g(net().lock);
  Socket* s = find(id);
  if (!s) return SOCKET_ERROR;
  if (event && !open_handle(event)) return wsa_fail(WSAEINVAL);
  s->event = event;
  // Replaces the earlier selection; a null event ends it. Events recorded so far are dropped, but
  // both flags are armed again, so a state that still holds is posted anew under the new mask.
  s->mask = event ? mask : 0;
  s->recorded = 0;
  std::memset(s->codes, 0, sizeof s->codes);
  s->read_armed = true;
  s->accept_armed = true;
  return 0;
}

int WSAEnumNetworkEvents(SOCKET id, WSAEVENT event, WSANETWORKEVENTS* events) {
  std::lock_guard<std::mutex> g(net().lock);
  Socket* s = find(id);
  if (!s) return SOCKET_ERROR;
  if (!events) return wsa_fail(WSAEFAULT);
  if (event && !open_handle(event)) return wsa_fail(WSAEINVAL);
  events->lNetworkEvents = s->recorded;
  std::memcpy(events->iErrorCode, s->codes, sizeof s->codes);
  // Handing over and clearing happen under one hold of the lock, so an event posted afterwards is
  // kept for the next call and signals the handle again.
  s->recorded = 0;
  std::memset(s->codes, 0, sizeof s->codes);
  if (event) event->signalled = false;
  return 0;
}

HOSTENT* gethostbyname(const char* name) {
  if (!name) {
    wsa_fail(WSAEFAULT);
    return nullptr;
  }
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(name, nullptr, &hints, &found) != 0 || !found) {
    wsa_fail(WSAHOST_NOT_FOUND);
    return nullptr;
  }
  // Only the first address found is kept.
  t_host_address = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
  ::freeaddrinfo(found);
  // Copies at most 255 characters. The last byte of the zero-initialised array is not written, so
  // a longer name is cut but still terminated.
  std::strncpy(t_host_name, name, sizeof t_host_name - 1);
  t_host_list[0] = reinterpret_cast<char*>(&t_host_address);
  t_host_list[1] = nullptr;
  // The null entry at index 1 serves twice: it ends the address list and, on its own, is the empty
  // alias list.
  t_host = HOSTENT{t_host_name, &t_host_list[1], i16(kWinAfInet), 4, t_host_list};
  return &t_host;
}

u32 inet_addr(const char* text) {
  in_addr a{};
  // inet_pton takes only the full form of four decimal parts, so a short form such as 127.1 gives
  // the no-address value. The result is in network byte order.
  if (!text || ::inet_pton(AF_INET, text, &a) != 1) return kWinNoAddress;
  return a.s_addr;
}

char* inet_ntoa(IN_ADDR address) {
  in_addr a{};
  a.s_addr = address.s_addr;
  ::inet_ntop(AF_INET, &a, t_dotted, sizeof t_dotted);
  return t_dotted;
}

// The parentheses around the name keep a macro of the same name in the system headers from
// expanding here. The two bytes are swapped, so 0x1234 becomes 0x3412.
u16(htons)(u16 value) { return u16((value >> 8) | (value << 8)); }
u16(ntohs)(u16 value) { return u16((value >> 8) | (value << 8)); }

}  // namespace plat
