#pragma once
// Fixed-length record access to a dBASE table, from a .DBF file or from a
// table image in memory (a record of a data-table package). Records are
// handed out raw: the address of the byte after the deletion flag, valid
// until the next read of another record (one-record mode) or until the
// table or its image goes away. The deletion flag is never tested.
#include <vector>

#include "core/file.h"
#include "platform/types.h"

class DataBase : public File {
 public:
  static constexpr u32 kHeaderSize = 32;
  static constexpr u32 kDescriptorSize = 32;
  static constexpr u8 kHeaderEnd = 0x0D;
  static constexpr u8 kFileEnd = 0x1A;

  DataBase() = default;
  DataBase(const char* name, int whole_table, int descriptors);
  ~DataBase() { close(); }

  // A missing file is fatal; so is a header whose records do not fit it.
  void open(const char* name, int whole_table, int descriptors);
  // Uses the image in place; 0 (nothing open) when its header does not fit
  // the given size.
  int open_mem(const void* image, u32 size, int descriptors);
  // Record n (below 1: the current record); null outside 1..rec_count.
  u8* read(i32 n);
  i32 rec_count() const;
  void close();

  u32 header_length() const;
  u32 record_length() const;
  const u8* header() const { return header_; }

  i32 rec_data_size() const { return i32(record_length()) - 1; }
  i32 field_count() const { return descriptors_ ? field_count_ : -1; }
  const u8* descriptor(i32 i) const;
  int field_type(const char* field) const;
  i32 field_offset(const char* field) const;
  i32 field_length(const char* field) const;
  i32 field_decimals(const char* field) const;

  // Writers: need loaded descriptors and the table in memory ("Cannot write
  // DataBase" otherwise). The table in memory is left as it was.
  int save(const char* name);
  int save_append(const void* record, const char* name);
  int save_without(i32 n, const char* name);
  int add_field(const char* field, char type, u16 length, const char* name);
  int save_without_field(const char* field, const char* name);

 private:
  [[noreturn]] void damaged();
  bool header_fits(u64 size) const;
  void take_descriptors(const u8* block, u32 length);
  const u8* find_descriptor(const char* field) const;
  void require_writable() const;
  const u8* record_fields(i32 n) const { return image_ + size_t(n - 1) * record_length(); }
  int write_table(const char* name, const u8* descriptors, i32 field_count, u32 record_length,
                  const std::vector<u8>& rows, i32 row_count);

  u8 header_[kHeaderSize] = {};
  u8* record_buffer_ = nullptr;
  i32 current_ = 1;
  i32 buffered_ = -1;
  u8* image_ = nullptr;
  u8 owns_image_ = 0;
  u8* descriptors_ = nullptr;
  i32 field_count_ = 0;
  u64 file_size_ = 0;
};
