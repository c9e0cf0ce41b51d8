#pragma once
// Sockets, event handles and the handle waits in the calling shape of the
// original platform's socket library, over POSIX sockets.
//
// Every socket is non-blocking from the start; sends never raise SIGPIPE.
// A socket selected into a network event (WSAEventSelect) has its network
// events found by one poll over the waited handles' sockets at wait time:
// a connect completes when the socket turns writable (its SO_ERROR is the
// event's code), FD_READ and FD_ACCEPT are posted again only after the next
// recv or accept, FD_CLOSE once, when the peer closed and nothing is left to
// read or when it reset the connection.
//
// Overlapped sends and receives (WSASend, WSARecv with a completion routine)
// belong to the thread that started them. A send that the socket takes whole
// at once, or a receive that finds bytes, finishes at once; a send that can
// take only part of its bytes at once finishes with the count that went out
// (the caller sends the rest); one that finds no room, or a receive that
// finds nothing, goes pending and is carried on whenever its socket is ready
// during a wait of its thread, a pending send until every byte is out. Either
// way the completion routine is queued with plat::queue_completion and runs
// only inside an alertable wait of that thread. Closing a socket finishes
// its pending operations with WSA_OPERATION_ABORTED.
//
// Names shared with the POSIX headers (connect, recv, AF_INET, htons) live
// in namespace plat; include this header before any system socket header.
#include "platform/alertable.h"
#include "platform/sync.h"
#include "platform/types.h"

namespace plat {

// ------------------------------------------------------------ handles

struct WaitHandle;
using HANDLE = WaitHandle*;
using WSAEVENT = HANDLE;
inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(~uintptr_t(0));
inline HANDLE const WSA_INVALID_EVENT = nullptr;

constexpr u32 WAIT_ABANDONED_0 = 0x80;
constexpr u32 WAIT_FAILED = 0xFFFFFFFFu;
constexpr u32 MAXIMUM_WAIT_OBJECTS = 64;
// Wake mask of MsgWaitForMultipleObjectsEx: any window message or input.
constexpr u32 QS_ALLINPUT = 0x04FF;
constexpr u32 MWMO_ALERTABLE = 0x0002;

// Plain events; a null handle when the table is full (never here).
HANDLE CreateEvent(void* attributes, bool manual_reset, bool initially_set, const char* name);
bool SetEvent(HANDLE h);
bool ResetEvent(HANDLE h);
// Closes an event of either kind; false for a handle that is not open.
bool CloseHandle(HANDLE h);

// Waits until one of `count` handles is signalled (WAIT_OBJECT_0 + its
// index; an auto-reset event is then cleared), `ms` pass (WAIT_TIMEOUT) or,
// when alertable, completion routines of the thread ran
// (WAIT_IO_COMPLETION). WAIT_FAILED for more than MAXIMUM_WAIT_OBJECTS
// handles or one that is not open. `wait_all` is not supported (false only).
u32 WaitForMultipleObjectsEx(u32 count, const HANDLE* handles, bool wait_all, u32 ms, bool alertable);
// The same, also ending with WAIT_OBJECT_0 + count when the wake mask holds
// QS_ALLINPUT and a window message is waiting; MWMO_ALERTABLE in `flags`
// makes the wait alertable.
u32 MsgWaitForMultipleObjectsEx(u32 count, const HANDLE* handles, u32 ms, u32 wake_mask, u32 flags);
// Sleeps `ms`, carrying on the thread's overlapped operations; when
// alertable, returns WAIT_IO_COMPLETION as soon as completion routines ran.
u32 SleepEx(u32 ms, bool alertable);

// ------------------------------------------------------------ sockets

using SOCKET = u64;
constexpr SOCKET INVALID_SOCKET = ~SOCKET(0);
constexpr int SOCKET_ERROR = -1;

constexpr int AF_INET = 2;
constexpr int SOCK_STREAM = 1;
constexpr int IPPROTO_TCP = 6;
constexpr u32 WSA_FLAG_OVERLAPPED = 0x01;
constexpr u32 INADDR_ANY = 0;
constexpr u32 INADDR_NONE = 0xFFFFFFFFu;

constexpr int SOL_SOCKET = 0xFFFF;
constexpr int SO_LINGER = 0x0080;
constexpr int SO_SNDBUF = 0x1001;
constexpr int SO_RCVBUF = 0x1002;
constexpr int SO_ERROR = 0x1007;

// Network events and their bits in WSANETWORKEVENTS::iErrorCode.
constexpr int FD_READ_BIT = 0;
constexpr int FD_WRITE_BIT = 1;
constexpr int FD_OOB_BIT = 2;
constexpr int FD_ACCEPT_BIT = 3;
constexpr int FD_CONNECT_BIT = 4;
constexpr int FD_CLOSE_BIT = 5;
constexpr int FD_MAX_EVENTS = 10;
constexpr long FD_READ = 1 << FD_READ_BIT;
constexpr long FD_ACCEPT = 1 << FD_ACCEPT_BIT;
constexpr long FD_CONNECT = 1 << FD_CONNECT_BIT;
constexpr long FD_CLOSE = 1 << FD_CLOSE_BIT;

// Error numbers (WSAGetLastError, event codes, completion errors).
constexpr int WSA_IO_PENDING = 997;
constexpr int WSA_OPERATION_ABORTED = 995;
constexpr int WSAEBADF = 10009;
constexpr int WSAEACCES = 10013;
constexpr int WSAEFAULT = 10014;
constexpr int WSAEINVAL = 10022;
constexpr int WSAEMFILE = 10024;
constexpr int WSAEWOULDBLOCK = 10035;
constexpr int WSAEINPROGRESS = 10036;
constexpr int WSAEALREADY = 10037;
constexpr int WSAENOTSOCK = 10038;
constexpr int WSAEMSGSIZE = 10040;
constexpr int WSAEAFNOSUPPORT = 10047;
constexpr int WSAEADDRINUSE = 10048;
constexpr int WSAEADDRNOTAVAIL = 10049;
constexpr int WSAENETUNREACH = 10051;
constexpr int WSAECONNABORTED = 10053;
constexpr int WSAECONNRESET = 10054;
constexpr int WSAENOBUFS = 10055;
constexpr int WSAEISCONN = 10056;
constexpr int WSAENOTCONN = 10057;
constexpr int WSAETIMEDOUT = 10060;
constexpr int WSAECONNREFUSED = 10061;
constexpr int WSAEHOSTUNREACH = 10065;
constexpr int WSANOTINITIALISED = 10093;
constexpr int WSASYSCALLFAILURE = 10107;
constexpr int WSAHOST_NOT_FOUND = 11001;

struct WSADATA {
  u16 wVersion;
  u16 wHighVersion;
  char szDescription[257];
  char szSystemStatus[129];
};

struct IN_ADDR {
  u32 s_addr;  // network order
};

struct SOCKADDR {
  u16 sa_family;
  char sa_data[14];
};

struct SOCKADDR_IN {
  i16 sin_family;
  u16 sin_port;  // network order
  IN_ADDR sin_addr;
  char sin_zero[8];
};

struct LINGER {
  u16 l_onoff;
  u16 l_linger;
};

struct HOSTENT {
  char* h_name;
  char** h_aliases;
  i16 h_addrtype;
  i16 h_length;
  char** h_addr_list;  // IPv4 addresses in network order, null-terminated
};

struct WSANETWORKEVENTS {
  long lNetworkEvents;
  int iErrorCode[FD_MAX_EVENTS];
};

struct WSABUF {
  u32 len;
  char* buf;
};

struct WSAOVERLAPPED {
  u64 Internal;      // the operation's error code once it finished
  u64 InternalHigh;  // its byte count
  u32 Offset;
  u32 OffsetHigh;
  HANDLE hEvent;
};

using LPWSAOVERLAPPED_COMPLETION_ROUTINE = void (*)(u32 error, u32 bytes, WSAOVERLAPPED* overlapped, u32 flags);

constexpr u16 MAKEWORD(u8 low, u8 high) { return u16(low | (high << 8)); }

// Always succeed: there is nothing to start.
int WSAStartup(u16 version, WSADATA* data);
int WSACleanup();
// Starts minus cleanups so far.
int wsa_start_count();

int WSAGetLastError();
void WSASetLastError(int error);

// An IPv4 stream socket; `protocol_info` and `group` are unused.
SOCKET WSASocket(int family, int type, int protocol, void* protocol_info, u32 group, u32 flags);
int closesocket(SOCKET s);
int setsockopt(SOCKET s, int level, int name, const char* value, int length);
int getsockopt(SOCKET s, int level, int name, char* value, int* length);

int bind(SOCKET s, const SOCKADDR* address, int length);
int listen(SOCKET s, int backlog);
SOCKET accept(SOCKET s, SOCKADDR* address, int* length);
int connect(SOCKET s, const SOCKADDR* address, int length);
int getsockname(SOCKET s, SOCKADDR* address, int* length);
int getpeername(SOCKET s, SOCKADDR* address, int* length);

// Bytes received, 0 when the peer closed, SOCKET_ERROR (WSAEWOULDBLOCK when
// nothing waits).
int recv(SOCKET s, char* buffer, int length, int flags);
// 0 when finished at once (`done` holds the count), else SOCKET_ERROR with
// WSA_IO_PENDING or the error. `flags` is unused.
int WSASend(SOCKET s, WSABUF* buffers, u32 count, u32* done, u32 flags, WSAOVERLAPPED* overlapped,
            LPWSAOVERLAPPED_COMPLETION_ROUTINE routine);
int WSARecv(SOCKET s, WSABUF* buffers, u32 count, u32* done, u32* flags, WSAOVERLAPPED* overlapped,
            LPWSAOVERLAPPED_COMPLETION_ROUTINE routine);

// A manual-reset network event.
WSAEVENT WSACreateEvent();
bool WSACloseEvent(WSAEVENT event);
bool WSASetEvent(WSAEVENT event);
bool WSAResetEvent(WSAEVENT event);
// Selects the socket's network events in `mask` into `event` (a null event
// and 0 deselect) and clears the socket's event record.
int WSAEventSelect(SOCKET s, WSAEVENT event, long mask);
// The events recorded since the last call and their codes; clears the
// record, and resets `event` when given.
int WSAEnumNetworkEvents(SOCKET s, WSAEVENT event, WSANETWORKEVENTS* events);

// The first IPv4 address of a host name or dotted address; null with
// WSAHOST_NOT_FOUND when it does not resolve. The record is the thread's
// own until its next call.
HOSTENT* gethostbyname(const char* name);
// The dotted address in network order, INADDR_NONE when it is not one.
u32 inet_addr(const char* text);
// Dotted text of the address in a buffer of the thread's own.
char* inet_ntoa(IN_ADDR address);
u16 htons(u16 value);
u16 ntohs(u16 value);

}  // namespace plat
