#pragma once
// Calls a fault handler may make: no heap, no locks, only system calls that
// are safe inside a signal handler. The text writer fills a fixed block.
#include <cstddef>
#include <string>

#include "platform/types.h"

namespace plat {

// Appends to a caller's block and always leaves it zero-terminated; what
// does not fit is dropped.
class CrashText {
 public:
  CrashText(char* block, size_t capacity) : block_(block), capacity_(capacity) {
    if (capacity_) block_[0] = 0;
  }
  void text(const char* s);
  // At most `n` bytes of `s` (less at a zero byte).
  void text(const char* s, size_t n);
  void hex(u64 value, int digits);
  // At least `min_digits` digits, zeros in front.
  void dec(u64 value, int min_digits = 1);
  size_t size() const { return size_; }
  const char* c_str() const { return block_; }
  // Drops the first n bytes (the text moves to the front).
  void drop_front(size_t n);

 private:
  void put(char c);
  char* block_;
  size_t capacity_;
  size_t size_ = 0;
};

// Finds the mapped file holding an address in a maps text
// ("start-end perms offset dev inode path" lines) fed in pieces of any size.
// The base is where the file's first mapping of the run holding the address
// starts, less that mapping's file offset.
class MapsScanner {
 public:
  static constexpr size_t kPathSize = 260;
  explicit MapsScanner(u64 address) : address_(address) {}
  void feed(const char* data, size_t n);
  // Takes a last line without its line end.
  void finish();
  bool found() const { return found_; }
  u64 base() const { return base_; }
  // Cut at 259 characters.
  const char* path() const { return path_; }

 private:
  void take_line();
  u64 address_;
  char line_[600] = {};
  size_t line_size_ = 0;
  char run_path_[kPathSize] = {};
  u64 run_base_ = 0;
  bool found_ = false;
  char path_[kPathSize] = {};
  u64 base_ = 0;
};

// The file of /proc/self/maps holding `address`: its path (at most
// path_size - 1 bytes) and base; false when none holds it or the list
// cannot be read.
bool crash_find_module(u64 address, char* path, size_t path_size, u64* base);
// Copies up to n bytes at `address` without touching the memory directly
// (a read of /proc/self/mem); the count copied, 0 when none is readable.
size_t crash_read_memory(u64 address, void* out, size_t n);
// The kernel's name and release ("Linux 6.1.0"); false when unknown.
bool crash_system_name(char* out, size_t size);
// The file's modification time in seconds since 1970.
bool crash_file_time(const char* path, i64* seconds);
// The running program's file, as the kernel names it.
bool crash_program_path(char* out, size_t size);
// The size of a regular file; false for anything else or none.
bool crash_regular_file_size(const char* path, u64* size);
// The clock in seconds since 1970.
i64 crash_now();
// Creates or empties a file for writing, owner-only, not through a symbolic
// link; -1 when it cannot.
int crash_create_file(const char* path);
bool crash_write_all(int fd, const void* data, size_t n);
void crash_close(int fd);
// Starts this program again with `argv` and `envp` (vfork and execve of
// /proc/self/exe, so also when its file was replaced or removed; the child
// has the signals unblocked and only the standard streams open); its process
// id, or -1 when it could not start.
int crash_start_self(char* const argv[], char* const envp[]);
// Names this process after the file of `path` (started through
// /proc/self/exe it would be called "exe" in process lists).
void crash_name_process(const char* path);

// Calendar fields of a count of seconds since 1970 (already shifted to the
// local time), without the C library's time zone state.
struct CrashDate {
  int year, month, day, hour, minute, second;
};
CrashDate crash_date(i64 seconds);

// Not for the handler: they may take the heap.
// The process's environment as it stands.
char** crash_environment();
// The working folder; empty when unknown.
std::string crash_working_folder();
// The absolute path without links, "." or ".."; empty when it does not exist.
std::string crash_real_path(const std::string& path);

}  // namespace plat
