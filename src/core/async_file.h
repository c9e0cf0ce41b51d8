#pragma once
// The background file reader. A client creates one AsyncFile per file (with
// `new`; requests and their buffers use the general allocator, not the
// tagged heap), opens it on a path or an archive record, starts the read and
// polls `is_done` once a frame; once done it takes `buffer` and `bytes_read`.
// One global manager, `async_file_man`, keeps the queue of waiting requests
// and the worker thread that serves them.
//
// Threads: the main thread calls every AsyncFile operation and the manager's
// init/deinit; the worker reads a request's source fields and writes its
// buffer, size, byte count and error before it publishes `done` (release),
// so a client that sees `is_done` (acquire) sees the data.
#include <atomic>

#include "core/res_lx.h"
#include "platform/file_io.h"
#include "platform/types.h"

class AsyncFileMan;

class AsyncFile {
 public:
  using OnDone = void (*)(u32 user, void* buffer, i32 bytes_read);

  static constexpr int kMaxName = 260;
  static constexpr i32 kDefaultPriority = 100;
  // Values of `error`.
  static constexpr u8 kOk = 0;
  static constexpr u8 kNotFound = 1;  // also a failed overlapped transfer
  static constexpr u8 kFailed = 2;

  AsyncFile();
  ~AsyncFile();
  AsyncFile(const AsyncFile&) = delete;
  AsyncFile& operator=(const AsyncFile&) = delete;

  // Unless `no_check`, a missing file is reported in a box and gives 0.
  int file_open(const char* path, int no_check);
  // Record n (1-based) of an open archive.
  int file_open_from_res_index(ResLx* res, i32 n);
  int file_open_from_res_name(const char* res_path, const char* rec_name);

  // Starts reading `size` bytes (-1: to the end of the file or the whole
  // record) from `offset` into `buffer`, or into a buffer of the request's own
  // when `buffer` is null. `on_done` is only stored: the client calls it.
  int file_read(void* buffer, u32 offset, i32 size, OnDone on_done, u32 user);
  // Reads, synchronously, one block that starts with its own u16 length.
  int file_read_block(void* buffer, OnDone on_done, u32 user);
  // Cancels a queued read or waits for one in progress, then frees an owned
  // buffer.
  void file_close();

  bool is_done() const { return done_.load(std::memory_order_acquire) != 0; }
  bool succeeded() const { return error_ == kOk; }
  i32 set_priority(i32 priority);
  bool alloc_buffer(i32 size);
  void finish(u8 code);

  const char* name() const { return name_; }
  u8 source() const { return source_; }
  u8 error() const { return error_; }
  void* buffer() const { return buffer_; }
  bool owns_buffer() const { return owns_buffer_ != 0; }
  u32 record_offset() const { return record_offset_; }
  u32 record_size() const { return record_size_; }
  u32 offset() const { return offset_; }
  i32 size() const { return size_; }
  i32 bytes_read() const { return bytes_read_; }
  i32 priority() const { return priority_; }
  OnDone on_done() const { return on_done_; }
  u32 user() const { return user_; }
  bool is_queued() const { return queued_ != 0; }
  i32 continue_at() const { return continue_at_; }

 private:
  friend class AsyncFileMan;

  // Opens, sizes, seeks and reads this request's source on `fh`; gives the
  // platform error (0 on success) and the bytes read.
  u32 read_source(plat::FileHandle& fh, i64* count);
  // Ends the read with the outcome of read_source.
  void finish_read(u32 win32_error, i64 count);
  // The length-prefixed block read; 1 when the block was read.
  int read_block(plat::FileHandle& fh);
  // Makes a request that may still be queued or reading idle again.
  void take_back();
  void take_buffer(void* buffer);
  void free_buffer();
  void close_overlapped();

  char name_[kMaxName + 1] = {};
  u8 source_ = 0;  // 0 plain file, 1 ResLx record
  std::atomic<u8> done_{0};
  u8 error_ = kOk;
  u8 owns_buffer_ = 0;
  void* buffer_ = nullptr;
  i32 buffer_capacity_ = 0;
  u32 record_offset_ = 0;
  u32 record_size_ = 0;
  u32 offset_ = 0;
  i32 size_ = 0;
  i32 bytes_read_ = 0;
  i32 priority_ = kDefaultPriority;
  OnDone on_done_ = nullptr;
  u32 user_ = 0;

  // Overlapped unbuffered mode.
  plat::FileHandle ov_file_;
  u32 ov_sector_ = 0;
  u8* ov_bounce_ = nullptr;        // the allocation
  u8* ov_bounce_start_ = nullptr;  // its first sector-aligned byte
  u64 ov_aligned_start_ = 0;
  u32 ov_aligned_length_ = 0;
  u32 ov_transferred_ = 0;
  u8 ov_pending_ = 0;  // a completion is queued and has not run

  AsyncFile* next_to_back_ = nullptr;
  AsyncFile* next_to_front_ = nullptr;
  u32 queued_ = 0;

  u8 block_mode_ = 0;
  i32 continue_at_ = 0;
};

class AsyncFileMan {
 public:
  // Values of `mode`.
  static constexpr i32 kUndecided = -1;
  static constexpr i32 kSynchronous = 0;
  static constexpr i32 kWorker = 1;
  static constexpr i32 kOverlapped = 2;

  static constexpr u32 kIdleWaitMs = 5000;
  static constexpr u32 kBurstMs = 500;
  static constexpr u32 kCancelWaitMs = 1000;
  static constexpr u32 kExitWaitMs = 10000;
  static constexpr int kMaxInFlight = 16;

  constexpr AsyncFileMan() = default;
  ~AsyncFileMan();
  AsyncFileMan(const AsyncFileMan&) = delete;
  AsyncFileMan& operator=(const AsyncFileMan&) = delete;

  void init();
  void deinit();

  bool inited() const { return inited_ != 0; }
  i32 mode() const { return mode_; }
  // Chooses the mode for the next init (init probes for a thread only while
  // the mode is undecided).
  void set_mode(i32 mode) { mode_ = mode; }
  // Overlapped mode: reads started and not yet completed.
  int in_flight() const { return in_flight_; }

  // Main thread, mode 1.
  void enqueue(AsyncFile* f);
  void cancel(AsyncFile* f);
  // Modes 1 and 2: moves a queued request to the place `priority` gives.
  void requeue(AsyncFile* f, i32 priority);

 private:
  friend class AsyncFile;
  struct State;

  // Worker side.
  static void take_next(State& s);
  static void complete_current(State& s, u32 win32_error, i64 count);
  static void read_current(State& s);
  static void worker(State& s);

  // Queue links; callers hold the queue lock.
  static void insert_from_back(State& s, AsyncFile* f, i32 priority);
  static void insert_from_front(State& s, AsyncFile* f, i32 priority);
  static void unlink(State& s, AsyncFile* f);

  // Overlapped mode.
  void start_read_overlapped(AsyncFile* f);
  bool start_overlapped(AsyncFile* f);
  void on_overlapped_done(AsyncFile* f, u32 win32_error, u32 transferred);
  void start_queued();
  u32 sector_size(const char* root);

  u8 inited_ = 0;
  i32 mode_ = kUndecided;
  // The locks, events, queue, current request and worker thread live apart
  // so that a worker that does not exit in time keeps them while it runs.
  State* s_ = nullptr;
  int in_flight_ = 0;
  u32 sector_cache_[26] = {};
};

extern AsyncFileMan async_file_man;
