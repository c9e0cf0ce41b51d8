/*
 * Provides the low-level steps for a crash report: bounded text, module lookup, memory reads, file
 * facts, and starting the program again. crash_find_module reads the process's memory map in
 * chunks and feeds them to a MapsScanner, which rebuilds the lines and keeps the first match.
 * Results go into blocks the caller supplies, except in the two folder and path helpers that
 * return std::string and may use the heap.
 */
#include "platform/crash_io.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <cerrno>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

#include <cstring>

// The sanitizers' own vfork assumes the thread's normal stack; the report
// starts the reporter from the fault handler's alternate stack, so their
// builds call the C library's entry directly.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KV_SANITIZED_VFORK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KV_SANITIZED_VFORK 1
#endif
#endif
#ifdef KV_SANITIZED_VFORK
extern "C" pid_t __vfork(void);
#define KV_VFORK __vfork
#else
#define KV_VFORK vfork
#endif

namespace plat {

void CrashText::put(char c) {
  // One byte stays reserved for the zero: a capacity of 4 holds three characters, and a capacity
  // of 0 is never written.
  if (size_ + 1 >= capacity_) return;
  block_[size_++] = c;
  block_[size_] = 0;
}

void CrashText::text(const char* s) {
  if (!s) return;
  while (*s) put(*s++);
}

void CrashText::text(const char* s, size_t n) {
  if (!s) return;
  for (size_t i = 0; i < n && s[i]; ++i) put(s[i]);
}

// Prints the low digits, zero-padded: hex(0x1F, 4) gives 001F. Higher digits that do not fit
// `digits` are left out.
void CrashText::hex(u64 value, int digits) {
  char b[16];
  if (digits > 16) digits = 16;
  for (int i = digits - 1; i >= 0; --i, value >>= 4) b[i] = "0123456789ABCDEF"[value & 15];
  for (int i = 0; i < digits; ++i) put(b[i]);
}

// Digits come out lowest first, then padding, and are put in reverse: dec(7, 2) stores 7, 0 and
// prints 07. The largest u64 has 20 digits, so 24 places suffice.
void CrashText::dec(u64 value, int min_digits) {
  char b[24];
  int n = 0;
  do {
    b[n++] = char('0' + value % 10);
    value /= 10;
  } while (value && n < 24);
  while (n < min_digits && n < 24) b[n++] = '0';
  while (n > 0) put(b[--n]);
}

void CrashText::drop_front(size_t n) {
  if (n > size_) n = size_;
  // Runs up to and including size_ so that the closing zero moves as well.
  for (size_t i = n; i <= size_; ++i) block_[i - n] = block_[i];
  size_ -= n;
}

namespace {

// Moves `p` past the digits; with no digit it returns false and leaves `p` in place.
bool parse_hex(const char*& p, u64& out) {
  out = 0;
  const char* start = p;
  for (;; ++p) {
    char c = *p;
    u64 d;
    if (c >= '0' && c <= '9')
      d = u64(c - '0');
    else if (c >= 'a' && c <= 'f')
      d = u64(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
      d = u64(c - 'A' + 10);
    else
      break;
    out = out << 4 | d;
  }
  return p != start;
}

// Stops at the closing zero, so a line with too few fields just yields an empty path.
void skip_field(const char*& p) {
  while (*p && *p != ' ') ++p;
  while (*p == ' ') ++p;
}

bool same_text(const char* a, const char* b) {
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}

void copy_text(char* out, size_t size, const char* s) {
  size_t i = 0;
  for (; i + 1 < size && s[i]; ++i) out[i] = s[i];
  out[i] = 0;
}

}  // namespace

void MapsScanner::feed(const char* data, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (data[i] == '\n') {
      take_line();
      continue;
    }
    // A longer line keeps its start: the path is cut at 259 characters anyway.
    if (line_size_ + 1 < sizeof line_) line_[line_size_++] = data[i];
  }
}

void MapsScanner::finish() {
  if (line_size_) take_line();
}

// Handles one complete line and resets the buffer for the next. A line that does not parse is
// ignored and leaves the current run as it was.
void MapsScanner::take_line() {
  line_[line_size_] = 0;
  line_size_ = 0;
  const char* p = line_;
  u64 start, end, offset;
  if (!parse_hex(p, start) || *p++ != '-' || !parse_hex(p, end)) return;
  while (*p == ' ') ++p;
  skip_field(p);  // permissions
  if (!parse_hex(p, offset)) return;
  while (*p == ' ') ++p;
  skip_field(p);  // device
  skip_field(p);  // inode
  const char* path = p;
  // Only files: anonymous memory, the stack, the heap and the like are no module.
  const bool file = *path == '/';
  if (!file) {
    // Ends the run: if the same file is mapped again after this gap, its base is worked out anew.
    run_path_[0] = 0;
  } else if (!same_text(run_path_, path) || run_path_[0] == 0) {
    copy_text(run_path_, sizeof run_path_, path);
    // A first mapping at 0x5000 with file offset 0x1000 gives base 0x4000; following mappings of
    // the same file keep it.
    run_base_ = start - offset;
  }
  // `end` is exclusive. The test comes after the run update, so a match in a file's first mapping
  // already has the right base.
  if (!found_ && file && address_ >= start && address_ < end) {
    found_ = true;
    base_ = run_base_;
    copy_text(path_, sizeof path_, run_path_);
  }
}

bool crash_find_module(u64 address, char* path, size_t path_size, u64* base) {
  if (path_size) path[0] = 0;
  int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  MapsScanner scan(address);
  char chunk[1024];
  for (;;) {
    ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    scan.feed(chunk, size_t(n));
    if (scan.found()) break;
  }
  close(fd);
  // Needed for a last line without a line end; after a match it alters no result, because
  // take_line keeps the first.
  scan.finish();
  if (!scan.found()) return false;
  copy_text(path, path_size, scan.path());
  if (base) *base = scan.base();
  return true;
}

// For an unreadable address the kernel returns an error where a direct access would fault again. A
// range that runs into unmapped memory yields the part before it.
size_t crash_read_memory(u64 address, void* out, size_t n) {
  int fd = open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  size_t done = 0;
  while (done < n) {
    ssize_t r = pread(fd, static_cast<char*>(out) + done, n - done, off_t(address + done));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    done += size_t(r);
  }
  close(fd);
  return done;
}

bool crash_system_name(char* out, size_t size) {
  struct utsname u;
  if (size == 0 || uname(&u) != 0) return false;
  CrashText t(out, size);
  t.text(u.sysname);
  t.text(" ");
  t.text(u.release);
  return true;
}

bool crash_file_time(const char* path, i64* seconds) {
  struct stat st;
  if (stat(path, &st) != 0) return false;
  *seconds = i64(st.st_mtime);
  return true;
}

bool crash_program_path(char* out, size_t size) {
  if (size == 0) return false;
  // readlink adds no closing zero, hence the spare byte and the next line; failure leaves an empty
  // string.
  const ssize_t n = readlink("/proc/self/exe", out, size - 1);
  out[n > 0 ? n : 0] = 0;
  return n > 0;
}

bool crash_regular_file_size(const char* path, u64* size) {
  struct stat st;
  if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  *size = u64(st.st_size);
  return true;
}

char** crash_environment() { return environ; }

std::string crash_working_folder() {
  char buf[PATH_MAX];
  return getcwd(buf, sizeof buf) ? std::string(buf) : std::string();
}

std::string crash_real_path(const std::string& path) {
  char buf[PATH_MAX];
  return realpath(path.c_str(), buf) ? std::string(buf) : std::string();
}

i64 crash_now() {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return i64(ts.tv_sec);
}

int crash_create_file(const char* path) {
  return open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
}

// Short and interrupted writes are continued. On false, part of the data may already be written.
bool crash_write_all(int fd, const void* data, size_t n) {
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    ssize_t w = write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= size_t(w);
  }
  return true;
}

void crash_close(int fd) {
  if (fd >= 0) close(fd);
}

int crash_start_self(char* const argv[], char* const envp[]) {
  // Not fork: its handlers take the allocator's lock, which the fault may hold.
  // Made before the child runs: it shares this stack and does no more than
  // system calls.
  static sigset_t none;
  sigemptyset(&none);
  pid_t pid = KV_VFORK();
  if (pid == 0) {
    // execve keeps the signal mask, so the fault signal blocked during the handler would stay
    // blocked in the new program.
    sigprocmask(SIG_SETMASK, &none, nullptr);
#ifdef SYS_close_range
    // Closes everything from 3 up in one call; if the kernel refuses, the loop covers the numbers
    // below 1024.
    if (syscall(SYS_close_range, 3u, ~0u, 0u) != 0)
#endif
      for (int fd = 3; fd < 1024; ++fd) close(fd);
    execve("/proc/self/exe", argv, envp);
    // _exit, because the vfork child still shares the parent's memory and must not run its exit
    // handlers. The parent gets a valid process id even then; the failure shows only as status
    // 127.
    _exit(127);
  }
  return pid > 0 ? int(pid) : -1;
}

void crash_name_process(const char* path) {
  if (!path || !*path) return;
  const char* slash = std::strrchr(path, '/');
  // The kernel keeps the first 15 bytes.
  prctl(PR_SET_NAME, slash ? slash + 1 : path, 0, 0, 0);
}

CrashDate crash_date(i64 seconds) {
  i64 days = seconds / 86400;
  i64 rest = seconds % 86400;
  // Division rounds toward zero, so -1 gives day 0 and rest -1; this turns it into day -1 and
  // 86399, which is 23:59:59 on 31 December 1969.
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  // Days to the civil calendar, in eras of 400 years from 1 March 0000.
  const i64 z = days + 719468;
  // Rounds down for negative days too; an era has 146097 days.
  const i64 era = (z >= 0 ? z : z - 146096) / 146097;
  const i64 doe = z - era * 146097;
  // Year within the era, with leap days taken out. For second 0, z is 719468, era 4 and doe
  // 135080, which gives yoe 369 and doy 306.
  const i64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const i64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March, so the leap day falls at the year's end. With doy 306, mp is 10, day
  // 1 and month 1.
  const i64 mp = (5 * doy + 2) / 153;
  const int day = int(doy - (153 * mp + 2) / 5 + 1);
  const int month = int(mp < 10 ? mp + 3 : mp - 9);
  // January and February belong to the next calendar year: 369 + 1600 + 1 = 1970.
  const int year = int(yoe + era * 400 + (month <= 2 ? 1 : 0));
  return {year, month, day, int(rest / 3600), int(rest / 60 % 60), int(rest % 60)};
}

}  // namespace plat
