/*
 * Reads files and archive records in one of three ways: on a worker thread, through completions
 * delivered to the calling thread, or directly inside file_read. A request is opened, which only
 * records its source, and file_read then resets it and hands it to the manager according to the
 * mode. Waiting requests sit in a linked list ordered by priority, and in worker mode one of them
 * at a time becomes the current request. The read's outcome ends in finish, which publishes it to
 * the polling client. Requests are taken back before their fields or buffers are reused, because
 * another thread or a pending completion may still be using them.
 */
#include "core/async_file.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "core/err.h"
#include "core/misc.h"
#include "platform/bytes.h"
#include "platform/alertable.h"
#include "platform/disk_info.h"
#include "platform/event_group.h"
#include "platform/sync.h"
#include "platform/ascii_text.h"

// Constant initialisation makes the manager usable from constructors of other globals, whatever
// order those run in.
constinit AsyncFileMan async_file_man;

namespace {

// Error numbers of the original platform, kept so that the mapping of a
// failure to the request's `error` byte stays the documented one.
constexpr u32 kErrorFileNotFound = 2;
constexpr u32 kErrorPathNotFound = 3;
constexpr u32 kErrorAccessDenied = 5;
constexpr u32 kErrorNotEnoughMemory = 8;
constexpr u32 kErrorSeek = 25;
constexpr u32 kErrorReadFault = 30;
constexpr u32 kErrorHandleEof = 38;

// The worker's group of events; `done` and `exited` are waited on alone.
enum : u32 { kWork = 0, kWake = 1, kQuit = 2, kGroupSize = 3 };

// Why an open failed: a missing file, a missing folder on the way, or
// something that is there but cannot be read.
u32 open_error(const char* path) {
  // Callers turn only kErrorFileNotFound into kNotFound; the other results all become kFailed, so
  // this choice decides what the client sees.
  if (plat::file_exists(path)) return kErrorAccessDenied;
  std::string p(path);
  size_t cut = p.find_last_of("\\/");
  if (cut == std::string::npos || cut == 0) return kErrorFileNotFound;
  p.resize(cut);
  if (p.size() == 2 && p[1] == ':') return kErrorFileNotFound;  // a drive root
  return plat::dir_exists(p.c_str()) ? kErrorFileNotFound : kErrorPathNotFound;
}

// The root folder of a path for the sector-size query: "X:\", a share
// "\\server\share\", or else the root of the current folder's volume.
bool root_of(const char* path, std::string& root) {
  if (!path || !*path) return false;
  // "D:\data\a.bin" gives "D:\".
  if (const char* p = std::strstr(path, ":\\")) {
    root.assign(path, size_t(p + 2 - path));
    return true;
  }
  // "\\srv\pub\a.bin" gives "\\srv\pub\", and a path that stops after the share name gets its
  // closing backslash added. An empty server or share name is refused.
  if (const char* q = std::strstr(path, "\\\\")) {
    const char* server_end = std::strchr(q + 2, '\\');
    if (!server_end || server_end == q + 2) return false;
    const char* share_end = std::strchr(server_end + 1, '\\');
    if (share_end == server_end + 1) return false;
    if (share_end) {
      root.assign(q, size_t(share_end + 1 - q));
    } else {
      root.assign(q);
      root += '\\';
    }
    return true;
  }
  root = "\\";
  return true;
}

}  // namespace

struct AsyncFileMan::State {
  // Code that holds both locks takes current_lock first, as take_next, cancel and deinit do; the
  // opposite order could deadlock the two threads.
  plat::CriticalSection queue_lock;
  plat::CriticalSection current_lock;
  AsyncFile* front = nullptr;  // served next
  AsyncFile* back = nullptr;
  AsyncFile* current = nullptr;
  plat::Thread thread;
  plat::EventGroup signals{kGroupSize};
  plat::Event done{false, false};
  plat::Event exited{false, false};
  i32 quit_pending = 0;   // worker thread only
  plat::FileHandle file;  // worker thread only
};

// ---------------------------------------------------------------- AsyncFile

AsyncFile::AsyncFile() = default;

AsyncFile::~AsyncFile() {
  file_close();
  ov_file_.close();
}

// Nothing is opened here. With `no_check`, a missing file shows up only later, as kNotFound from
// the read.
int AsyncFile::file_open(const char* path, int no_check) {
  copy_text(name_, sizeof name_, path);
  if (!no_check && !Misc::file_exists(name_)) {
    err.message("Cannot open %s", name_);
    return 0;
  }
  source_ = 0;
  record_offset_ = 0;
  record_size_ = 0;
  return 1;
}

int AsyncFile::file_open_from_res_index(ResLx* res, i32 n) {
  if (!res) {
    err.message("null pointer resourceFile in AsyncFile::file_open_from_res_index");
    return 0;
  }
  const ResLxEntry* entry = res->index_entry(n);
  if (!entry) return 0;  // no such record
  copy_text(name_, sizeof name_, res->name());
  source_ = 1;
  record_offset_ = entry->offset;
  record_size_ = res->rec_size(n);
  return 1;
}

int AsyncFile::file_open_from_res_name(const char* res_path, const char* rec_name) {
  if (!Misc::file_exists(res_path)) {
    err.message("Cannot open %s", res_path);
    return 0;
  }
  ResLx res;
  res.open(res_path, 0, 0);
  const i32 n = res.find(rec_name);
  // Records count from 1, so 0 means the name was not found; the request then keeps its previous
  // source.
  if (!n) return 0;
  copy_text(name_, sizeof name_, res_path);
  source_ = 1;
  record_offset_ = res.index_entry(n)->offset;
  record_size_ = res.rec_size(n);
  res.close();
  return 1;
}

void AsyncFile::take_back() {
  AsyncFileMan& man = async_file_man;
  if (!man.inited_) return;
  if (man.mode_ == AsyncFileMan::kWorker) {
    // A new request also has done_ at 0 and reaches cancel, where unlink ignores it because it is
    // not queued. Synchronous mode needs no step, as its reads end inside file_read.
    if (!is_done()) man.cancel(this);
  } else if (man.mode_ == AsyncFileMan::kOverlapped) {
    close_overlapped();
  }
}

void AsyncFile::take_buffer(void* buffer) {
  if (buffer) {
    // Passing the request's own buffer back in hands it to the caller: it is not freed, and the
    // request stops owning it.
    if (buffer != buffer_) free_buffer();
    buffer_ = buffer;
    owns_buffer_ = 0;
    buffer_capacity_ = 0;
  } else {
    // The caller's pointer must go before ownership is switched on, or a later free_buffer would
    // free memory the request never allocated. A buffer already owned stays for alloc_buffer to
    // reuse.
    if (!owns_buffer_) {
      buffer_ = nullptr;
      buffer_capacity_ = 0;
    }
    owns_buffer_ = 1;
  }
}

int AsyncFile::file_read(void* buffer, u32 offset, i32 size, OnDone on_done, u32 user) {
  // A request that is still queued or being read is taken back first, so the
  // worker never reads into a request that is being reset.
  take_back();
  if (block_mode_) {
    free_buffer();
    block_mode_ = 0;
  }
  take_buffer(buffer);
  bytes_read_ = 0;
  error_ = kOk;
  // Relaxed order is enough: after take_back no other thread works on this request, and in worker
  // mode the manager's locks pass the fields on to the worker.
  done_.store(0, std::memory_order_relaxed);
  on_done_ = on_done;
  user_ = user;

  bool allocated = true;
  if (source_ == 0) {
    offset_ = offset;
    size_ = size;
    // With size -1 the length is unknown until the file is open, so the allocation is left to the
    // code that opens it.
    if (owns_buffer_ && size >= 0) allocated = alloc_buffer(size);
  } else {
    size_ = size == -1 ? i32(record_size_) : size;
    if (size_ < 0) size_ = 0;
    if (owns_buffer_) allocated = alloc_buffer(size_);
    offset_ = record_offset_ + offset;
  }
  // The return value stays 1; the client learns of the failure from `error` once the request is
  // done.
  if (!allocated) {
    finish(kFailed);
    return 1;
  }

  AsyncFileMan& man = async_file_man;
  if (man.inited_ && man.mode_ == AsyncFileMan::kWorker) {
    man.enqueue(this);
  } else if (man.inited_ && man.mode_ == AsyncFileMan::kOverlapped) {
    man.start_read_overlapped(this);
  } else {
    // Synchronous mode, and any read while no manager is running.
    plat::FileHandle fh;
    i64 count = 0;
    u32 e = read_source(fh, &count);
    fh.close();
    finish_read(e, count);
  }
  return 1;
}

u32 AsyncFile::read_source(plat::FileHandle& fh, i64* count) {
  *count = 0;
  if (!fh.open(name_, plat::OpenMode::read)) return open_error(name_);
  if (size_ == -1) {
    const i64 file_size = fh.size();
    if (file_size < 0) return kErrorAccessDenied;
    // A file of 1000 bytes read from offset 900 leaves 100.
    i64 rest = file_size - i64(offset_);
    if (rest < 0) rest = 0;  // starting past the end reads nothing
    if (rest > std::numeric_limits<i32>::max()) return kErrorNotEnoughMemory;
    size_ = i32(rest);
    if (owns_buffer_ && !alloc_buffer(size_)) return kErrorNotEnoughMemory;
  }
  if (offset_ != 0) {
    // A block read leaves its length in continue_at_, and that position then replaces any nonzero
    // offset: after a block of 300 bytes, a read at offset 1 starts at 300.
    const i64 at = continue_at_ > 0 ? i64(continue_at_) : i64(offset_);
    if (fh.seek(at, plat::seek_begin) < 0) return kErrorSeek;
  }
  const i64 r = size_ > 0 ? fh.read(buffer_, size_t(size_)) : 0;
  if (r < 0) return kErrorReadFault;
  *count = r;
  // Fewer bytes than asked for is a failed read, never a success.
  return r < size_ ? kErrorHandleEof : 0;
}

void AsyncFile::finish_read(u32 win32_error, i64 count) {
  // Zero bytes count as success only at offset 0, as for an empty file; a read to the end that
  // starts past the end gets zero bytes and fails.
  if (win32_error == 0 && (count > 0 || offset_ == 0)) {
    bytes_read_ = i32(count);
    finish(kOk);
  } else {
    finish(win32_error == kErrorFileNotFound ? kNotFound : kFailed);
  }
}

int AsyncFile::file_read_block(void* buffer, OnDone on_done, u32 user) {
  // Block reads work on plain files only; for a record the call returns 1 and leaves the request
  // untouched.
  if (source_ != 0) return 1;
  take_back();
  take_buffer(buffer);
  block_mode_ = 1;
  continue_at_ = 0;
  bytes_read_ = 0;
  error_ = kOk;
  done_.store(0, std::memory_order_relaxed);
  on_done_ = on_done;
  user_ = user;
  priority_ = kDefaultPriority;
  plat::FileHandle fh;
  return read_block(fh);
}

int AsyncFile::read_block(plat::FileHandle& fh) {
  if (!fh.open(name_, plat::OpenMode::read)) {
    finish(open_error(name_) == kErrorFileNotFound ? kNotFound : kFailed);
    return 0;
  }
  u8 head[2];
  i64 r = fh.read(head, 2);
  if (r < 0) {
    finish(kFailed);
    return 0;
  }
  if (r != 2) return 0;
  const u16 length = le::u16_at(head);
  // The length counts itself and the 8 bytes after it.
  if (length < 10) {
    finish(kFailed);
    return 0;
  }
  size_ = length;
  // A buffer passed in by the caller is filled without a check of its room, so it must hold the
  // whole block, up to 65535 bytes.
  if (owns_buffer_ && !alloc_buffer(length)) {
    finish(kFailed);
    return 0;
  }
  u8* b = static_cast<u8*>(buffer_);
  b[0] = head[0];
  b[1] = head[1];
  // A block of 300 bytes is read as 2, then 8, then 290; the shortest, 10 bytes, ends with a read
  // of zero bytes.
  const u32 parts[2][2] = {{2, 8}, {10, u32(length) - 10}};  // {at, bytes}
  for (const auto& part : parts) {
    r = fh.read(b + part[0], part[1]);
    if (r < 0) {
      finish(kFailed);
      return 0;
    }
    if (r != i64(part[1])) return 0;
  }
  bytes_read_ = length;
  continue_at_ = length;
  finish(kOk);
  return 1;
}

void AsyncFile::close_overlapped() {
  AsyncFileMan& man = async_file_man;
  if (man.s_) {
    plat::CriticalSectionLock lock(man.s_->queue_lock);
    AsyncFileMan::unlink(*man.s_, this);
  }
  if (ov_file_.is_open()) {
    ov_file_.close();
    // The completion runs on this thread, inside the alertable sleep, and clears ov_pending_. The
    // wait gives up after 100 rounds of 100 ms, about ten seconds.
    for (int i = 0; i < 100 && ov_pending_; ++i) plat::sleep_ex(100, true);
  }
  // While a completion is pending it will still copy out of the bounce area, so the area is left
  // for it to free.
  if (!ov_pending_) {
    std::free(ov_bounce_);
    ov_bounce_ = nullptr;
    ov_bounce_start_ = nullptr;
  }
}

void AsyncFile::file_close() {
  AsyncFileMan& man = async_file_man;
  if (man.mode_ == AsyncFileMan::kOverlapped) {
    close_overlapped();
  } else if (man.mode_ == AsyncFileMan::kWorker && man.inited_) {
    if (!is_done()) man.cancel(this);
  }
  // The buffer goes only after the request has been taken back, since the worker may be writing
  // into it until then. Clients must be finished with an owned buffer before closing.
  free_buffer();
}

void AsyncFile::free_buffer() {
  if (owns_buffer_) std::free(buffer_);
  owns_buffer_ = 0;
  buffer_ = nullptr;
  buffer_capacity_ = 0;
}

i32 AsyncFile::set_priority(i32 priority) {
  AsyncFileMan& man = async_file_man;
  if (man.s_ && (man.mode_ == AsyncFileMan::kWorker || man.mode_ == AsyncFileMan::kOverlapped))
    man.requeue(this, priority);
  // Stored after the requeue, which compares the new priority with the old one to choose the place
  // among equals.
  priority_ = priority;
  return 1;
}

bool AsyncFile::alloc_buffer(i32 size) {
  if (size < 0) return false;
  size_ = size;
  // Reuse needs exactly the same size; otherwise the old contents are dropped, not copied.
  if (owns_buffer_ && buffer_ && buffer_capacity_ == size) return true;
  if (owns_buffer_) std::free(buffer_);
  owns_buffer_ = 1;
  // Asking for at least one byte makes a null result mean failure, even for an empty read.
  buffer_ = std::malloc(size_t(size ? size : 1));
  buffer_capacity_ = buffer_ ? size : 0;
  return buffer_ != nullptr;
}

void AsyncFile::finish(u8 code) {
  // Results such as bytes_read_ must be in place before this call, because the client may take
  // them, or delete the request, as soon as done_ is set.
  error_ = code;
  done_.store(1, std::memory_order_release);
}

// ---------------------------------------------------------------- manager

AsyncFileMan::~AsyncFileMan() { deinit(); }

void AsyncFileMan::init() {
  // A second init therefore restarts the manager, closing queued requests first.
  deinit();
  if (mode_ == kUndecided) {
    plat::Thread probe;
    if (probe.start([] {})) {
      probe.join();
      mode_ = kWorker;
    }
  }
  if (mode_ == kUndecided) mode_ = kSynchronous;

  if (mode_ == kWorker) {
    s_ = new State;
    // The worker gets the State itself and never goes through s_, which deinit clears even when
    // the thread has not ended.
    State* s = s_;
    if (!s->thread.start([s] { worker(*s); })) {
      delete s_;
      s_ = nullptr;
      mode_ = kSynchronous;
    }
  } else if (mode_ == kOverlapped) {
    in_flight_ = 0;
    std::memset(sector_cache_, 0, sizeof sector_cache_);
    s_ = new State;
  }
  inited_ = 1;
}

void AsyncFileMan::deinit() {
  if (!inited_) return;
  if (mode_ == kWorker && s_) {
    State& s = *s_;
    {
      // Both locks, in their order: closing a queued request takes them too.
      plat::CriticalSectionLock current(s.current_lock);
      // file_close unlinks the request, so the loop ends. It enters the same locks again on this
      // thread, so they have to allow nested entry.
      plat::CriticalSectionLock queue(s.queue_lock);
      while (s.back) s.back->file_close();
    }
    AsyncFile* current;
    {
      plat::CriticalSectionLock lock(s.current_lock);
      current = s.current;
    }
    if (current) {
      // Without the lock: the worker needs it to finish the request.
      while (!current->is_done()) s.done.wait(kCancelWaitMs);
      current->file_close();
    }
    s.signals.set(kQuit);
    // The join comes only after the worker has reported its exit, so shutdown waits here for at
    // most kExitWaitMs instead of blocking on a stuck read.
    if (s.exited.wait(kExitWaitMs) == plat::WAIT_OBJECT_0) {
      s.thread.join();
      delete s_;
    }
    // Otherwise the worker still runs: its state is left to it rather than
    // freed under it.
    s_ = nullptr;
  } else if (mode_ == kOverlapped && s_) {
    {
      plat::CriticalSectionLock lock(s_->queue_lock);
      while (s_->back) s_->back->file_close();
    }
    delete s_;
    s_ = nullptr;
  }
  inited_ = 0;
}

// Smaller numbers are served first. With 50, 100, 100 from the front, a new 70 goes behind the 50
// and a new 100 goes last.
void AsyncFileMan::insert_from_back(State& s, AsyncFile* f, i32 priority) {
  // Behind every request of the same or a smaller priority.
  AsyncFile* ahead = s.back;
  while (ahead && ahead->priority_ > priority) ahead = ahead->next_to_front_;
  f->next_to_front_ = ahead;
  // With nobody ahead, the request becomes the new front and the old front moves behind it.
  f->next_to_back_ = ahead ? ahead->next_to_back_ : s.front;
  if (f->next_to_back_)
    f->next_to_back_->next_to_front_ = f;
  else
    s.back = f;
  if (ahead)
    ahead->next_to_back_ = f;
  else
    s.front = f;
  f->queued_ = 1;
}

// Keeps the same ascending order but wins ties: a 100 put into 50, 100, 100 lands directly behind
// the 50.
void AsyncFileMan::insert_from_front(State& s, AsyncFile* f, i32 priority) {
  // In front of every request of the same or a greater priority.
  AsyncFile* behind = s.front;
  while (behind && behind->priority_ < priority) behind = behind->next_to_back_;
  f->next_to_back_ = behind;
  f->next_to_front_ = behind ? behind->next_to_front_ : s.back;
  if (f->next_to_front_)
    f->next_to_front_->next_to_back_ = f;
  else
    s.front = f;
  if (behind)
    behind->next_to_front_ = f;
  else
    s.back = f;
  f->queued_ = 1;
}

void AsyncFileMan::unlink(State& s, AsyncFile* f) {
  // Lets callers unlink without asking first, and keeps a request outside the queue from
  // overwriting front and back with its null links.
  if (!f->queued_) return;
  if (f->next_to_front_)
    f->next_to_front_->next_to_back_ = f->next_to_back_;
  else
    s.front = f->next_to_back_;
  if (f->next_to_back_)
    f->next_to_back_->next_to_front_ = f->next_to_front_;
  else
    s.back = f->next_to_front_;
  f->next_to_front_ = nullptr;
  f->next_to_back_ = nullptr;
  f->queued_ = 0;
}

void AsyncFileMan::enqueue(AsyncFile* f) {
  if (!s_) return;
  State& s = *s_;
  s.current_lock.enter();
  // With nothing being read or waiting, the request skips the queue and becomes current at once;
  // kWork tells the worker to read it.
  if (!s.current && !s.front) {
    s.current = f;
    s.current_lock.leave();
    s.signals.set(kWork);
    return;
  }
  s.current_lock.leave();
  {
    plat::CriticalSectionLock lock(s.queue_lock);
    // A request already in the list is taken out first, since linking it twice would corrupt the
    // chain.
    unlink(s, f);
    insert_from_back(s, f, f->priority_);
  }
  // The worker may have finished its request and looked at the queue just
  // before this one arrived; waking it keeps the request from waiting out
  // the idle wait.
  s.signals.set(kWake);
}

void AsyncFileMan::cancel(AsyncFile* f) {
  if (!s_) return;
  State& s = *s_;
  s.current_lock.enter();
  if (s.current != f) {
    // The queue lock is taken before the current lock is released. In a gap between them take_next
    // could make this request current, and it would be read after the caller believed it
    // cancelled.
    s.queue_lock.enter();
    s.current_lock.leave();
    unlink(s, f);
    s.queue_lock.leave();
    return;
  }
  // A read in progress is not interrupted but waited for, and the worker needs this lock to finish
  // it. A request removed from the queue, by contrast, never becomes done.
  s.current_lock.leave();
  while (!f->is_done()) s.done.wait(kCancelWaitMs);
}

void AsyncFileMan::requeue(AsyncFile* f, i32 priority) {
  if (!s_) return;
  State& s = *s_;
  plat::CriticalSectionLock lock(s.queue_lock);
  // The current request and finished ones are not in the list, so their place cannot change.
  if (!f->queued_) return;
  unlink(s, f);
  // Setting the same priority again moves a request ahead of its equals; a changed priority puts
  // it behind them.
  if (priority == f->priority_)
    insert_from_front(s, f, priority);
  else
    insert_from_back(s, f, priority);
}

void AsyncFileMan::take_next(State& s) {
  // Once quitting, the worker finishes the current request but takes no further ones.
  if (s.quit_pending) return;
  bool taken = false;
  {
    plat::CriticalSectionLock current(s.current_lock);
    plat::CriticalSectionLock queue(s.queue_lock);
    // Both locks cover the move from queue to current, so cancel finds the request in one place or
    // the other, never between them.
    if (!s.current && s.front) {
      AsyncFile* f = s.front;
      unlink(s, f);
      s.current = f;
      taken = true;
    }
  }
  if (taken) s.signals.set(kWork);
}

void AsyncFileMan::complete_current(State& s, u32 win32_error, i64 count) {
  plat::CriticalSectionLock lock(s.current_lock);
  if (AsyncFile* f = s.current) {
    s.current = nullptr;
    // This is the last use of the request here: once done is published, the client may delete it
    // or start it again.
    f->finish_read(win32_error, count);
  }
  s.file.close();
  // Wakes cancel and deinit, which check is_done again after each wait.
  s.done.set();
  if (s.quit_pending) s.signals.set(kQuit);
}

void AsyncFileMan::read_current(State& s) {
  AsyncFile* f;
  {
    plat::CriticalSectionLock lock(s.current_lock);
    f = s.current;
  }
  // The current request can be null: the worker may find and serve it before its kWork signal
  // arrives, and the late signal then leads here with nothing to read.
  if (!f || f->source_ > 1) return;
  if (f->block_mode_) {
    plat::CriticalSectionLock lock(s.current_lock);
    f->read_block(s.file);
    s.current = nullptr;
    s.file.close();
    s.done.set();
    if (s.quit_pending) s.signals.set(kQuit);
    return;
  }
  // The read runs without the lock, so that the main thread can queue and
  // cancel meanwhile; the request stays current until it is finished.
  i64 count = 0;
  const u32 e = f->read_source(s.file, &count);
  complete_current(s, e, count);
}

void AsyncFileMan::worker(State& s) {
  auto has_current = [&s] {
    plat::CriticalSectionLock lock(s.current_lock);
    return s.current != nullptr;
  };
  u32 burst_start = Misc::get_time();
  bool burst = false;
  for (;;) {
    if (s.quit_pending && !has_current()) break;
    take_next(s);
    u32 r;
    // With nothing to read the worker sleeps until signalled, or until the idle wait runs out and
    // the queue is looked at again.
    if (!has_current()) {
      burst = false;
      r = s.signals.wait_any(kIdleWaitMs, true);
    } else if (burst && Misc::get_time() - burst_start > kBurstMs) {
      burst = false;
      r = s.signals.wait_any(kIdleWaitMs, true);
    } else {
      // Serve queued requests back to back for a while.
      if (!burst) burst_start = Misc::get_time();
      burst = true;
      // The request is served without waiting for its event, so the event is cleared here; left
      // set, it would cause an extra pass with nothing to read.
      s.signals.reset(kWork);
      r = plat::WAIT_OBJECT_0 + kWork;
    }
    if (r == plat::WAIT_OBJECT_0 + kWork) {
      read_current(s);
      take_next(s);
    } else if (r == plat::WAIT_OBJECT_0 + kWake || r == plat::WAIT_TIMEOUT) {
      continue;
    } else if (r == plat::WAIT_OBJECT_0 + kQuit) {
      // A quit that arrives during a request is only noted; the check at the top of the loop ends
      // the thread once that request is finished.
      if (!has_current()) break;
      s.quit_pending = 1;
    } else if (r == plat::WAIT_IO_COMPLETION) {
      if (s.quit_pending) break;
      take_next(s);
    } else {
      break;
    }
  }
  // Must stay the worker's last use of the state, because deinit deletes it after this event and
  // the join.
  s.exited.set();
}

// ---------------------------------------------------------------- overlapped mode

void AsyncFileMan::start_read_overlapped(AsyncFile* f) {
  if (!s_) return;
  plat::CriticalSectionLock lock(s_->queue_lock);
  if (in_flight_ < kMaxInFlight) {
    // A request that cannot start has already been finished with an error and takes up no slot;
    // beyond kMaxInFlight, requests wait in priority order.
    if (start_overlapped(f)) ++in_flight_;
  } else {
    unlink(*s_, f);
    insert_from_back(*s_, f, f->priority_);
  }
}

u32 AsyncFileMan::sector_size(const char* root) {
  const int letter = Misc::to_upper(u8(root[0]));
  const bool drive = letter >= 'A' && letter <= 'Z' && root[1] == ':';
  // A cached 0 means not known yet, so a failed query is tried again next time. Shares and the
  // current volume's root have no slot and are queried on each call.
  if (drive && sector_cache_[letter - 'A']) return sector_cache_[letter - 'A'];
  const u32 n = plat::bytes_per_sector(root);
  if (drive) sector_cache_[letter - 'A'] = n;
  return n;
}

bool AsyncFileMan::start_overlapped(AsyncFile* f) {
  if (f->source_ > 1) return false;
  std::string root;
  if (!root_of(f->name_, root)) {
    err.message("cannot get root directory name of %s", f->name_);
    f->finish(AsyncFile::kFailed);  // never left waiting
    return false;
  }
  const u32 sector = sector_size(root.c_str());
  if (!sector) {
    err.message("cannot get sector size of file %s", f->name_);
    f->finish(AsyncFile::kFailed);
    return false;
  }
  f->ov_sector_ = sector;
  plat::FileHandle& fh = f->ov_file_;
  if (!fh.open(f->name_, plat::OpenMode::read)) {
    f->finish(open_error(f->name_) == kErrorFileNotFound ? AsyncFile::kNotFound : AsyncFile::kFailed);
    return false;
  }
  auto fail = [&](u8 code) {
    fh.close();
    f->finish(code);
    return false;
  };
  if (f->size_ == -1) {
    const i64 file_size = fh.size();
    if (file_size < 0) return fail(AsyncFile::kFailed);
    i64 rest = file_size - i64(f->offset_);
    if (rest < 0) rest = 0;
    if (rest > std::numeric_limits<i32>::max()) return fail(AsyncFile::kFailed);
    f->size_ = i32(rest);
    if (f->owns_buffer_ && !f->alloc_buffer(f->size_)) return fail(AsyncFile::kFailed);
  }

  // Whole sectors around the wanted bytes, into a sector-aligned bounce area.
  const u64 start = u64(f->offset_) / sector * sector;
  const u64 end = (u64(f->offset_) + u64(f->size_) + sector - 1) / sector * sector;
  // Leaves room for the extra sector that the allocation adds for alignment.
  if (end - start > u64(std::numeric_limits<i32>::max()) - sector) return fail(AsyncFile::kFailed);
  f->ov_aligned_start_ = start;
  f->ov_aligned_length_ = u32(end - start);
  std::free(f->ov_bounce_);
  f->ov_bounce_ = static_cast<u8*>(std::malloc(size_t(f->ov_aligned_length_) + sector));
  if (!f->ov_bounce_) return fail(AsyncFile::kFailed);
  const uintptr_t base = reinterpret_cast<uintptr_t>(f->ov_bounce_);
  // An address 100 past a sector boundary skips 412 bytes; the outer remainder turns a full sector
  // into 0 when the address is already aligned.
  f->ov_bounce_start_ = f->ov_bounce_ + ((sector - base % sector) % sector);

  // The transfer itself is an ordinary read; its completion is delivered
  // as the original's is, in the next alertable wait of this thread.
  u32 error = 0;
  i64 got = 0;
  if (fh.seek(i64(start), plat::seek_begin) < 0) {
    error = kErrorSeek;
  } else {
    got = fh.read(f->ov_bounce_start_, f->ov_aligned_length_);
    if (got < 0) {
      error = kErrorReadFault;
      got = 0;
    } else if (got < i64(f->ov_aligned_length_)) {
      error = kErrorHandleEof;
    }
  }
  f->ov_transferred_ = u32(got);
  // Set before the completion is queued, since the completion clears it. Until then the request
  // must stay alive, which close_overlapped provides for by waiting.
  f->ov_pending_ = 1;
  plat::queue_completion([this, f, error, got] { on_overlapped_done(f, error, u32(got)); });
  return true;
}

void AsyncFileMan::on_overlapped_done(AsyncFile* f, u32 win32_error, u32 transferred) {
  f->ov_pending_ = 0;
  const i64 lead = i64(f->offset_) - i64(f->ov_aligned_start_);
  // A transfer that ended before the wanted bytes delivers none of them.
  i64 n = i64(transferred) - lead;
  if (n < 0) n = 0;
  if (n > f->size_) n = f->size_;
  if (n > 0 && f->buffer_) std::memcpy(f->buffer_, f->ov_bounce_start_ + lead, size_t(n));
  std::free(f->ov_bounce_);
  f->ov_bounce_ = nullptr;
  f->ov_bounce_start_ = nullptr;
  // Rounding up can run past the end of the file, so a short transfer may still hold everything.
  // In the example above, a file of 1800 bytes transfers 1288; less 188 that leaves 1100, capped
  // to the wanted 1000.
  if ((win32_error == 0 || win32_error == kErrorHandleEof) && n == f->size_) {
    f->bytes_read_ = i32(n);
    f->finish(AsyncFile::kOk);
  } else {
    f->finish(AsyncFile::kNotFound);
  }
  // init sets the count to 0, and a completion queued before that can still arrive, so it must not
  // go below zero.
  if (in_flight_ > 0) --in_flight_;
  start_queued();
}

void AsyncFileMan::start_queued() {
  if (!s_) return;
  plat::CriticalSectionLock lock(s_->queue_lock);
  // One completion frees one slot, so the loop stops at the first request that starts; those that
  // fail are already finished and are passed over.
  while (AsyncFile* f = s_->front) {
    unlink(*s_, f);
    if (start_overlapped(f)) {
      ++in_flight_;
      break;
    }
  }
}
