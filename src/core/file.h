#pragma once
// Files with the game's two conventions: an error-handling flag that turns
// failures into fatal reports or a retry question, and a length-prefix flag
// that makes every block write carry its u16 length so that records whose
// size has changed can still be read. FileMem reads the same way from a
// memory image.
#include "platform/file_io.h"
#include "platform/types.h"

class File {
 public:
  static constexpr int kMaxName = 260;

  File() = default;
  ~File() { close(); }
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  int open(const char* name, u32 error_handling = 1, u8 length_prefix = 0);
  int open_rw(const char* name, u32 error_handling = 1, u8 length_prefix = 0);
  int create(const char* name, u32 error_handling = 1, u8 length_prefix = 0);
  int append(const char* name, u32 error_handling = 1, u8 length_prefix = 0);
  void close();
  bool is_open() const { return handle_.is_open(); }

  int write(const void* data, u32 n);
  // A read that cannot deliver what was asked (including one at the end of
  // the file) fails; it never reports success over stale bytes.
  int read(void* dest, u32 n);
  int write_array(const void* records, u32 count, u32 size);
  int read_array(void* records, u32 count, u32 size);

  int write_i16(i16 v) { return write_u16(u16(v)); }
  int write_u16(u16 v);
  int write_i32(i32 v);
  i16 read_i16();
  u16 read_u16();
  i32 read_i32();

  // origin -1 or 0 from the start, 1 from the current position, 2 from the end.
  i32 seek(i32 offset, int origin);
  i32 tell() const;
  i32 size() const;
  static int remove(const char* name);

  int write_chunk(const void* data, u32 length, const void* header8);
  // With a null data pointer, returns the data length and stays in place.
  int read_chunk(void* data, void* header8);

  const char* name() const { return name_; }
  u32 error_handling() const { return error_handling_; }
  u8 length_prefix() const { return length_prefix_; }
  void set_length_prefix(u8 on) { length_prefix_ = on; }

 private:
  friend class FileMem;
  bool open_mode(const char* name, u32 error_handling, u8 length_prefix, plat::OpenMode mode);
  void set_name(const char* name);
  bool write_raw(const void* data, u32 n);
  bool read_raw(void* dest, u32 n);
  bool skip(u32 n);
  bool read_once(void* dest, u32 n);
  bool read_array_once(u8* dest, u32 count, u32 size);
  // A little-endian word: zeros (and a fatal report with error handling on)
  // when the file ends first.
  bool read_word(u8* bytes, u32 n);

  char name_[kMaxName + 1] = {};
  plat::FileHandle handle_;
  u32 error_handling_ = 0;
  u8 length_prefix_ = 0;
};

class FileMem {
 public:
  FileMem() = default;
  ~FileMem() { close(); }
  FileMem(const FileMem&) = delete;
  FileMem& operator=(const FileMem&) = delete;

  int open(const char* name, u32 error_handling = 1, u8 length_prefix = 0);
  int open_mem(const void* buffer, u32 size, u32 error_handling = 0, u8 length_prefix = 0);
  int open_from_file(File* file, i32 count);
  int open_from_filemem(FileMem* source, i32 count);
  int open_file(File* file);
  void close();

  int read(void* dest, u32 n);
  int read_array(void* records, u32 count, u32 size);
  i16 read_i16();
  u16 read_u16();
  i32 read_i32();
  i32 seek(i32 offset, int origin);
  i32 tell() const;
  i32 size() const;
  int read_chunk(void* data, void* header8);

  const char* name() const { return name_; }
  u8 length_prefix() const { return length_prefix_; }
  // The whole image (null in pass-through mode).
  const u8* image() const { return image_; }

 private:
  bool copy_window(const u8* data, u32 n);
  bool take(void* dest, u32 n);
  bool skip(u32 n);
  bool read_fail();
  bool take_word(u8* bytes, u32 n);
  u32 remaining() const { return u32(image_ + size_ - cursor_); }

  char name_[File::kMaxName + 1] = {};
  u8 length_prefix_ = 0;
  u8 error_handling_ = 0;
  u8 owns_image_ = 0;
  u8* cursor_ = nullptr;
  u8* image_ = nullptr;
  u32 size_ = 0;
  File* source_file_ = nullptr;
  FileMem* source_mem_ = nullptr;
};
