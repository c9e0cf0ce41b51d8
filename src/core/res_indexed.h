#pragma once
// Archives of named records with an index: a record count, then count + 1
// entries {name, u32 offset}, the last carrying only the end offset, then the
// records back to back. ResX (8-character names) and ResLx (33-character
// names) differ only in the entry and count sizes. A record read is valid
// until the next read of the same archive (or, with the shared buffer, the
// next use of that buffer); callers copy what they keep.
#include "core/file.h"
#include "platform/types.h"

struct ResXEntry {
  static constexpr u32 kNameSize = 9;
  static constexpr u32 kDiskSize = 13;
  static constexpr u32 kCountSize = 2;
  static constexpr const char* kSource = "ilib\\resx";
  char name[kNameSize];
  u32 offset;
};

struct ResLxEntry {
  static constexpr u32 kNameSize = 34;
  static constexpr u32 kDiskSize = 38;
  static constexpr u32 kCountSize = 4;
  static constexpr const char* kSource = "ilib\\reslx";
  char name[kNameSize];
  u32 offset;
};

template <class Entry>
class ResIndexed : public File {
 public:
  ResIndexed() = default;
  ~ResIndexed() { close(); }

  // A missing file is fatal; so is a damaged index (counts or offsets that
  // do not fit the file).
  void open(const char* name, int preload, int shared);
  void close();
  bool opened() const { return open_ != 0; }
  bool preloaded() const { return preload_ != 0; }
  i32 rec_count() const { return count_; }

  // 1-based record number by exact, case-sensitive name; 0 when absent.
  i32 find(const char* name) const;
  // The record's bytes; null for numbers outside 1..count, a record too
  // large for the shared buffer, or a failed read.
  u8* read(i32 i);
  u8* read_by_name(const char* name) { return read(find(name)); }
  u32 rec_size(i32 i) const;
  u32 size_by_name(const char* name) const { return rec_size(find(name)); }
  // Positions the file at the record's first byte and gives its size; null
  // when the record is absent.
  File* seek_name(const char* name, u32* size);
  File* seek_rec(i32 i, u32* size);
  const Entry* index_entry(i32 i) const;
  // The named record without its first `skip` bytes into the caller's
  // buffer: 1 when it fitted, 0 when absent or too large.
  int read_into(const char* name, void* buffer, u32 buffer_size, u32 skip);

 private:
  [[noreturn]] void damaged();
  bool valid(i32 i) const { return open_ && i >= 1 && i <= count_; }

  Entry* index_ = nullptr;
  u8* data_ = nullptr;
  u32 own_capacity_ = 0;
  Entry* sorted_ = nullptr;
  u8 open_ = 0;
  u8 preload_ = 0;
  u8 shared_ = 0;
  i32 count_ = 0;
  i32 cached_ = -1;
  u8* user_buffer_ = nullptr;
  u32 user_size_ = 0;
  u32 skip_ = 0;
};

extern template class ResIndexed<ResXEntry>;
extern template class ResIndexed<ResLxEntry>;
