/*
 * Wraps POSIX descriptors, path calls and clocks in the file interface the rest of the program
 * uses. Paths given by callers pass through host_path before a system call sees them, and failures
 * come back as false or -1. Copying runs through read_whole_file and then write_file_atomic, which
 * takes an AtomicFile through open, write and commit in that order. Times from stat and from the
 * system clock share unix_to_file_time, so the two can be compared directly. FindFile takes its
 * whole listing in first() and then hands it out from memory.
 */
#include "platform/file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <limits>

#include "platform/ascii_text.h"
#include "platform/path.h"

namespace plat {

namespace {

constexpr u64 kTicksPerSecond = 10000000ull;
// 11,644,473,600 seconds lie between the two epochs; times ten million ticks a second gives this
// number.
constexpr u64 kUnixEpochTicks = 116444736000000000ull;  // 1970-01-01 in 1601 ticks

void fill_info(const struct stat& st, FileInfo& info) {
  info.attributes = 0;
  if (S_ISDIR(st.st_mode)) info.attributes |= FILE_ATTRIBUTE_DIRECTORY;
  // This looks at the owner's write bit alone, not at what the running user may do: mode 0444
  // gives READONLY, 0644 does not.
  if (!(st.st_mode & S_IWUSR)) info.attributes |= FILE_ATTRIBUTE_READONLY;
  // NORMAL stands for the absence of the other bits and is not combined with them.
  if (info.attributes == 0) info.attributes = FILE_ATTRIBUTE_NORMAL;
  info.size = S_ISDIR(st.st_mode) ? 0 : u64(st.st_size);
  info.write_time = unix_to_file_time(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
  info.access_time = unix_to_file_time(st.st_atim.tv_sec, st.st_atim.tv_nsec);
  info.creation_time = unix_to_file_time(st.st_ctim.tv_sec, st.st_ctim.tv_nsec);
}

// Orders by folded bytes, then shorter name first, then raw bytes. The last step gives names that
// differ just in case a fixed order: "A" and "a" fold alike, and 65 sorts before 97. The unsigned
// type puts bytes above 127 after ASCII.
bool less_nocase(const std::string& a, const std::string& b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = fold_ascii(a[i]), y = fold_ascii(b[i]);
    if (x != y) return x < y;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

}  // namespace

FileHandle::~FileHandle() { close(); }

// The source gives up its descriptor, otherwise both destructors would close the same number.
FileHandle::FileHandle(FileHandle&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  // Without this test a self-move would close the descriptor and then lose it.
  if (this != &other) {
    close();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

bool FileHandle::open(const char* game_path, OpenMode mode) {
  // An earlier file is closed first, even if the new path is then refused.
  close();
  if (!game_path || !*game_path) return false;
  std::string p = host_path(game_path);
  int flags = O_CLOEXEC;
  switch (mode) {
    case OpenMode::read:
      flags |= O_RDONLY;
      break;
    case OpenMode::read_write:
      flags |= O_RDWR;
      break;
    case OpenMode::create:
      flags |= O_RDWR | O_CREAT | O_TRUNC;
      break;
    case OpenMode::open_always:
      flags |= O_RDWR | O_CREAT;
      break;
  }
  fd_ = ::open(p.c_str(), flags, 0644);
  if (fd_ < 0) return false;
  // Unix lets a folder be opened read-only, so the kind is checked on the descriptor and a folder
  // is turned away here.
  struct stat st;
  if (fstat(fd_, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    return false;
  }
  return true;
}

void FileHandle::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

// Loops because one system read may return less than asked. With 60 bytes left and n = 100, the
// first pass gets 60, the next gets 0 and ends the loop, and 60 is returned. An error gives -1
// even after some bytes have arrived, and the file position has then moved.
i64 FileHandle::read(void* buf, size_t n) {
  if (fd_ < 0) return -1;
  size_t done = 0;
  while (done < n) {
    ssize_t r = ::read(fd_, static_cast<char*>(buf) + done, n - done);
    if (r < 0) {
      // A signal came in before any byte was moved; the same request is simply repeated.
      if (errno == EINTR) continue;
      return -1;
    }
    if (r == 0) break;
    done += size_t(r);
  }
  return i64(done);
}

i64 FileHandle::write(const void* buf, size_t n) {
  if (fd_ < 0) return -1;
  size_t done = 0;
  while (done < n) {
    ssize_t r = ::write(fd_, static_cast<const char*>(buf) + done, n - done);
    if (r < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    done += size_t(r);
  }
  return i64(done);
}

i64 FileHandle::seek(i64 offset, SeekFrom from) {
  if (fd_ < 0) return -1;
  int whence = from == seek_begin ? SEEK_SET : from == seek_current ? SEEK_CUR : SEEK_END;
  off_t r = lseek(fd_, offset, whence);
  return r < 0 ? -1 : i64(r);
}

i64 FileHandle::tell() const {
  if (fd_ < 0) return -1;
  // Seeking by zero from the current position reports the position without changing it.
  off_t r = lseek(fd_, 0, SEEK_CUR);
  return r < 0 ? -1 : i64(r);
}

i64 FileHandle::size() const {
  struct stat st;
  if (fd_ < 0 || fstat(fd_, &st) != 0) return -1;
  return i64(st.st_size);
}

// Writes here have no buffer of their own, so flushing means waiting for the kernel to bring the
// file to disk.
bool FileHandle::flush() { return fd_ >= 0 && fsync(fd_) == 0; }

bool get_file_info(const char* game_path, FileInfo& info) {
  if (!game_path || !*game_path) return false;
  std::string p = host_path(game_path);
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  struct stat st;
  if (stat(p.c_str(), &st) != 0) return false;
  // Trailing slashes are gone by now, so "save/" yields the name "save". The root keeps its slash
  // and yields an empty name.
  size_t slash = p.rfind('/');
  info.name = slash == std::string::npos ? p : p.substr(slash + 1);
  fill_info(st, info);
  return true;
}

bool file_exists(const char* game_path) {
  FileInfo info;
  return get_file_info(game_path, info);
}

bool dir_exists(const char* game_path) {
  FileInfo info;
  return get_file_info(game_path, info) && info.is_dir();
}

bool delete_file(const char* game_path) {
  if (!game_path || !*game_path) return false;
  std::string p = host_path(game_path);
  struct stat st;
  // lstat looks at a link itself, so a link to a folder is not taken for a folder and unlink
  // removes just the link.
  if (lstat(p.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  return unlink(p.c_str()) == 0;
}

bool read_whole_file(const char* game_path, std::vector<u8>& out) {
  FileHandle f;
  if (!f.open(game_path, OpenMode::read)) return false;
  i64 n = f.size();
  if (n < 0) return false;
  // The buffer is resized before reading, so a false result can leave partial data in it. A file
  // that shrank after size() fails the comparison below; an empty file reads 0 bytes and succeeds.
  out.resize(size_t(n));
  return f.read(out.data(), out.size()) == n;
}

bool write_file_atomic(const char* game_path, const void* data, size_t n) {
  AtomicFile file;
  // If write fails, commit is skipped and the destructor removes the temporary file.
  return file.open(game_path) && file.write(data, n) && file.commit();
}

bool AtomicFile::open(const char* game_path) {
  // Must come before tmp_ is replaced, since abort() unlinks the file that tmp_ names.
  abort();
  if (!game_path || !*game_path) return false;
  target_ = host_path(game_path);
  // "a.sav" is written as "a.sav.tmp~" in the same folder, which lets commit() rename it without
  // crossing file systems.
  tmp_ = target_ + ".tmp~";
  fd_ = ::open(tmp_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ok_ = fd_ >= 0;
  written_ = 0;
  return ok_;
}

bool AtomicFile::write(const void* data, size_t n) {
  if (fd_ < 0 || !ok_) return false;
  const size_t start = written_;
  for (size_t done = 0; done < n;) {
    const ssize_t r = ::write(fd_, static_cast<const char*>(data) + done, n - done);
    if (r < 0 && errno == EINTR) continue;
    // A write that takes nothing counts as failure too. The cleared flag stays until the next open
    // and makes commit() refuse.
    if (r <= 0) return ok_ = false;
    done += size_t(r);
  }
  // The range below runs from start for n bytes. An empty piece is left out because
  // sync_file_range reads a length of zero as "to the end of the file".
  written_ += n;
  // The disk starts on the piece now, not at the sync.
  if (n) ::sync_file_range(fd_, off_t(start), off_t(n), SYNC_FILE_RANGE_WRITE);
  return true;
}

bool AtomicFile::commit() {
  if (fd_ < 0) return false;
  // The data reaches the disk before the rename, so the target's name is not moved to contents
  // still waiting to be written.
  bool ok = ok_ && ::fsync(fd_) == 0;
  // close stands on the left of the && so that it runs even when an earlier step failed.
  ok = ::close(fd_) == 0 && ok;
  fd_ = -1;
  ok = ok && std::rename(tmp_.c_str(), target_.c_str()) == 0;
  // fd_ is already -1, so abort() would do nothing; the leftover has to be removed here.
  if (!ok) ::unlink(tmp_.c_str());
  return ok;
}

void AtomicFile::abort() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  ::unlink(tmp_.c_str());
}

// Holds the whole source in memory and copies contents, not permissions or times. The source is
// read before the destination is looked at.
bool copy_file(const char* from, const char* to, bool fail_if_exists) {
  std::vector<u8> data;
  if (!read_whole_file(from, data)) return false;
  if (fail_if_exists && file_exists(to)) return false;
  return write_file_atomic(to, data.data(), data.size());
}

bool move_file(const char* from, const char* to) {
  if (!from || !to || !*from || !*to) return false;
  std::string a = host_path(from), b = host_path(to);
  struct stat st;
  if (lstat(a.c_str(), &st) != 0) return false;
  // rename would replace an existing file silently. lstat also counts a link whose target is gone
  // as existing.
  if (lstat(b.c_str(), &st) == 0) return false;
  return rename(a.c_str(), b.c_str()) == 0;
}

bool create_directory(const char* game_path) {
  if (!game_path || !*game_path) return false;
  std::string p = host_path(game_path);
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return mkdir(p.c_str(), 0755) == 0;
}

bool remove_directory(const char* game_path) {
  if (!game_path || !*game_path) return false;
  std::string p = host_path(game_path);
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  // rmdir refuses a folder that still has entries.
  return rmdir(p.c_str()) == 0;
}

// Splits the pattern into folder and mask: "C:\save\*.sav" becomes folder "/save/" and mask
// "*.sav". The folder is read and sorted in full, so later changes on disk don't show in next().
// False means a bad pattern, an unreadable folder or no match.
bool FindFile::first(const char* pattern, FileInfo& out) {
  close();
  if (!pattern || !*pattern) return false;
  std::string pat(pattern);
  for (char& c : pat)
    if (c == '\\') c = '/';
  size_t slash = pat.rfind('/');
  std::string dir_part = slash == std::string::npos ? "" : pat.substr(0, slash + 1);
  std::string mask = slash == std::string::npos ? pat : pat.substr(slash + 1);
  if (dir_part.size() >= 2 && dir_part[1] == ':') dir_part.erase(0, 2);
  if (mask.empty()) return false;

  std::string dir = dir_part.empty() ? "." : host_path(dir_part);
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  DIR* d = opendir(dir.c_str());
  if (!d) return false;
  const bool is_root = dir == "/";
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if ((name == "." || name == "..") && is_root) continue;
    if (!wildcard_match(mask, name)) continue;
    std::string full = (dir == "/" ? "" : dir) + "/" + name;
    struct stat st;
    // stat follows links, so an entry that vanished meanwhile or a link to nothing is left out of
    // the listing.
    if (stat(full.c_str(), &st) != 0) continue;
    FileInfo info;
    info.name = name;
    fill_info(st, info);
    entries_.push_back(std::move(info));
  }
  closedir(d);
  std::sort(entries_.begin(), entries_.end(),
            [](const FileInfo& a, const FileInfo& b) { return less_nocase(a.name, b.name); });
  return next(out);
}

bool FindFile::next(FileInfo& out) {
  if (pos_ >= entries_.size()) return false;
  out = entries_[pos_++];
  return true;
}

void FindFile::close() {
  entries_.clear();
  pos_ = 0;
}

// One second and 500 ns add 10,000,005 ticks. Negative seconds work through unsigned wrap-around:
// -1 takes ten million ticks off the epoch.
u64 unix_to_file_time(i64 seconds, i64 nanoseconds) {
  return kUnixEpochTicks + u64(seconds) * kTicksPerSecond + u64(nanoseconds / 100);
}

namespace {
std::function<u64()>& file_time_source() {
  static std::function<u64()> source;
  return source;
}
}  // namespace

u64 file_time_now() {
  if (file_time_source()) return file_time_source()();
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return unix_to_file_time(ts.tv_sec, ts.tv_nsec);
}

void set_file_time_source(std::function<u64()> source) { file_time_source() = std::move(source); }

i32 compare_file_time(u64 a, u64 b) { return a < b ? -1 : a > b ? 1 : 0; }

namespace {
// The seconds since 1970 of a file time; false for one with the top bit set,
// which no file time holds (a stored time read from a file may).
bool file_time_seconds(u64 file_time, time_t& out) {
  if (file_time > u64(std::numeric_limits<i64>::max())) return false;
  // Signed arithmetic lets times before 1970 come out negative.
  out = time_t((i64(file_time) - i64(kUnixEpochTicks)) / i64(kTicksPerSecond));
  return true;
}
}  // namespace

u64 file_time_to_local(u64 utc) {
  time_t t = 0;
  struct tm lt;
  // A time that cannot be converted is returned as it came. The offset used is the one in force at
  // that moment, summer time included, not today's.
  if (!file_time_seconds(utc, t) || !localtime_r(&t, &lt)) return utc;
  // In unsigned arithmetic: a time near either end wraps, it cannot overflow.
  return utc + u64(i64(lt.tm_gmtoff) * i64(kTicksPerSecond));
}

// For 2024-03-15 13:45:31 the date is 44<<9 | 3<<5 | 15 = 0x586F and the time 13<<11 | 45<<5 | 15
// = 0x6DAF; the odd second is lost. No zone is applied, and the outputs stay untouched on false.
bool file_time_to_dos(u64 file_time, u16& dos_date, u16& dos_time) {
  time_t t = 0;
  if (!file_time_seconds(file_time, t)) return false;
  struct tm tm;
  if (!gmtime_r(&t, &tm)) return false;
  int year = tm.tm_year + 1900;
  // Seven bits hold 0 to 127 years after 1980, hence 2107.
  if (year < 1980 || year > 2107) return false;
  dos_date = u16(((year - 1980) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
  dos_time = u16((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
  return true;
}

}  // namespace plat
