#pragma once
// Files, folders and folder listings in the shape the game's file code expects
// of the original platform: paths are game paths (see path.h), file times are
// 100-ns ticks since 1601-01-01 UTC, and listings report names as on disk.
#include <functional>
#include <string>
#include <vector>

#include "platform/types.h"

namespace plat {

enum class OpenMode {
  read,         // existing file, read only
  read_write,   // existing file, read and write
  create,       // create or truncate, read and write
  open_always,  // open or create without truncating, read and write
};

enum SeekFrom { seek_begin = 0, seek_current = 1, seek_end = 2 };

class FileHandle {
 public:
  FileHandle() = default;
  ~FileHandle();
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  FileHandle(FileHandle&& other) noexcept;
  FileHandle& operator=(FileHandle&& other) noexcept;

  bool open(const char* game_path, OpenMode mode);
  void close();
  bool is_open() const { return fd_ >= 0; }

  // Bytes moved, or -1 on error. A short count at the end of the file is not
  // an error here; callers that need all bytes compare the count.
  i64 read(void* buf, size_t n);
  i64 write(const void* buf, size_t n);
  // New position, or -1 on error.
  i64 seek(i64 offset, SeekFrom from);
  i64 tell() const;
  i64 size() const;
  bool flush();

 private:
  int fd_ = -1;
};

constexpr u32 FILE_ATTRIBUTE_READONLY = 0x01;
constexpr u32 FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr u32 FILE_ATTRIBUTE_NORMAL = 0x80;

struct FileInfo {
  std::string name;  // the name as on disk, without folder
  u32 attributes = 0;
  u64 size = 0;
  u64 creation_time = 0;
  u64 access_time = 0;
  u64 write_time = 0;
  bool is_dir() const { return attributes & FILE_ATTRIBUTE_DIRECTORY; }
};

bool get_file_info(const char* game_path, FileInfo& info);
bool file_exists(const char* game_path);  // a file or folder is there
bool dir_exists(const char* game_path);
bool delete_file(const char* game_path);
bool copy_file(const char* from, const char* to, bool fail_if_exists);
// Renames a file or folder; fails when the destination exists, as on the
// original platform.
bool move_file(const char* from, const char* to);
bool create_directory(const char* game_path);  // false when it already exists
bool remove_directory(const char* game_path);
// Writes `data` to a temporary file beside `game_path` and renames it into
// place, so that a failed write leaves the previous file untouched.
bool write_file_atomic(const char* game_path, const void* data, size_t n);
// The same, written piece by piece as the bytes are made: each piece is
// handed to the disk at once, so that a large file's writing overlaps its
// making and the sync at the end waits only for the last pieces. The file
// takes the target's name at commit(); a writer dropped or aborted before
// that removes its temporary file.
class AtomicFile {
 public:
  AtomicFile() = default;
  ~AtomicFile() { abort(); }
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  bool open(const char* game_path);
  // False once any write has failed (the later ones do nothing).
  bool write(const void* data, size_t n);
  // Synced, closed and renamed over the target; false leaves the target as
  // it was.
  bool commit();
  void abort();
  bool is_open() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
  bool ok_ = true;
  size_t written_ = 0;
  std::string target_, tmp_;
};
bool read_whole_file(const char* game_path, std::vector<u8>& out);

// Folder listing: the pattern is a game path whose last component may hold
// '*' and '?'. Entries come sorted by name without regard to case, which is
// the order the original platform's file system reported; "." and ".." are
// listed for folders other than the root when the pattern matches them.
class FindFile {
 public:
  bool first(const char* pattern, FileInfo& out);
  bool next(FileInfo& out);
  void close();

 private:
  std::vector<FileInfo> entries_;
  size_t pos_ = 0;
};

// File time helpers.
u64 unix_to_file_time(i64 seconds, i64 nanoseconds);
// The current time as a UTC file time, from a replaceable source (tests
// script it; an empty function restores the real clock).
u64 file_time_now();
void set_file_time_source(std::function<u64()> source);
i32 compare_file_time(u64 a, u64 b);  // -1, 0, 1
u64 file_time_to_local(u64 utc);      // applies the local zone offset
// DOS date (bits 9-15 year-1980, 5-8 month, 0-4 day) and time (bits 11-15
// hours, 5-10 minutes, 0-4 seconds/2) of a file time taken as it is.
bool file_time_to_dos(u64 file_time, u16& dos_date, u16& dos_time);

}  // namespace plat
