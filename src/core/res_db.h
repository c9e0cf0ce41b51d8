#pragma once
// A file of records addressed by their file offset: each a u32 byte count
// followed by that many bytes. The indexed variant takes the offsets from a
// binary u32 field of a dBASE table. A record read is valid until the next
// read (or the next use of the shared buffer).
#include "core/file.h"
#include "platform/types.h"

class DataBase;

class ResDb : public File {
 public:
  ResDb() = default;
  ~ResDb() { close(); }

  // With preload the whole file is read into memory and the file closed.
  void open(const char* name, int preload, int shared);
  // The record whose count is at `offset`; a record that does not fit the
  // file is fatal, one too large for the shared buffer gives null.
  u8* read(u32 offset);
  void close();
  bool opened() const { return open_ != 0; }
  // Size of the last record read (of the whole file when preloaded).
  u32 last_size() const { return last_size_; }

  void open_indexed(const char* name, DataBase* index, u32 field_offset, int shared);
  // Record n of the index table; null when its offset field is blank.
  u8* read_rec(i32 n);
  // Positions the file at the data of the index table's current record;
  // 0 when its field is blank.
  int seek_current();

 private:
  [[noreturn]] void damaged(u32 offset);

  u8 open_ = 0;
  DataBase* index_ = nullptr;
  u32 field_offset_ = 0;
  i32 shared_ = 0;
  u8* data_ = nullptr;
  u32 last_size_ = 0;
  u8 preload_ = 0;
  u64 file_size_ = 0;
};
