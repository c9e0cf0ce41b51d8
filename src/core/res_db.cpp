/*
 * Reads length-prefixed records by file offset, from a preloaded copy, into the shared buffer or
 * into a block of its own. open picks the mode and notes the file size, against which read checks
 * each record. read_rec and seek_current first fetch the offset from a field of the index table.
 */
#include "core/res_db.h"

#include <cstring>

#include "core/data_base.h"
#include "core/err.h"
#include "core/mem.h"
#include "core/scratch_buffer.h"
#include "platform/bytes.h"

namespace {
constexpr const char* kResDbSource = "ilib\\resdb";

// An unfilled field holds spaces, which would otherwise decode as the offset 0x20202020.
bool blank(const u8* p, u32 n) {
  for (u32 i = 0; i < n; ++i)
    if (p[i] != ' ') return false;
  return true;
}
}  // namespace

void ResDb::damaged(u32 offset) { err.fatal("Error reading file %s: no record fits at offset %u.", name(), offset); }

void ResDb::open(const char* file_name, int preload, int shared) {
  close();
  File::open(file_name, 1, 0);
  file_size_ = u64(File::size() < 0 ? 0 : File::size());
  if (preload) {
    u32 n = u32(file_size_);
    data_ = static_cast<u8*>(mem.add(n ? n : 1, kResDbSource, __LINE__));
    if (n && !File::read(data_, n)) {
      close();
      err.fatal("Error reading file %s", name());
    }
    File::close();
    preload_ = 1;
    last_size_ = n;
  }
  shared_ = preload ? 0 : shared;
  open_ = 1;
}

u8* ResDb::read(u32 offset) {
  if (!open_) return nullptr;
  // The sum is taken in 64 bits: in 32, offset 0xFFFFFFFE plus 4 would wrap to 2 and pass.
  if (u64(offset) + 4 > file_size_) damaged(offset);
  if (preload_) {
    // last_size_ stays the whole file's size here; the record's own count is in the four bytes
    // before the returned pointer.
    if (u64(offset) + 4 + le::u32_at(data_ + offset) > file_size_) damaged(offset);
    return data_ + offset + 4;
  }
  u8 count[4];
  if (File::seek(i32(offset), 0) < 0 || !File::read(count, 4)) return nullptr;
  u32 size = le::u32_at(count);
  if (u64(offset) + 4 + size > file_size_) damaged(offset);
  u8* dest;
  if (shared_) {
    if (size > kScratchBufferSize) return nullptr;
    dest = scratch_buffer();
  } else {
    // The resize may move the block, so a pointer from an earlier read must not be used after
    // this.
    data_ = static_cast<u8*>(mem.resize(data_, size ? size : 1, kResDbSource, __LINE__));
    dest = data_;
  }
  if (size && !File::read(dest, size)) return nullptr;
  last_size_ = size;
  return dest;
}

void ResDb::close() {
  if (data_) mem.del(data_, kResDbSource, __LINE__);
  data_ = nullptr;
  open_ = preload_ = 0;
  shared_ = 0;
  last_size_ = 0;
  file_size_ = 0;
  index_ = nullptr;
  field_offset_ = 0;
  File::close();
}

void ResDb::open_indexed(const char* file_name, DataBase* index, u32 field_offset, int shared) {
  // open calls close, which clears index_ and field_offset_, so both are set only afterwards.
  open(file_name, 0, shared);
  index_ = index;
  field_offset_ = field_offset;
}

u8* ResDb::read_rec(i32 n) {
  if (!index_) return nullptr;
  const u8* rec = index_->read(n);
  if (!rec || u64(field_offset_) + 4 > u64(index_->rec_data_size() < 0 ? 0 : index_->rec_data_size())) return nullptr;
  if (blank(rec + field_offset_, 4)) return nullptr;
  return read(le::u32_at(rec + field_offset_));
}

int ResDb::seek_current() {
  if (!index_ || preload_) return 0;
  const u8* rec = index_->read(0);
  if (!rec || u64(field_offset_) + 8 > u64(index_->rec_data_size() < 0 ? 0 : index_->rec_data_size())) return 0;
  if (blank(rec + field_offset_, 8)) return 0;
  u32 offset = le::u32_at(rec + field_offset_);
  if (u64(offset) + 4 > file_size_) damaged(offset);
  // Steps over the count: a record at offset 100 has its data at 104.
  return File::seek(i32(offset + 4), 0) >= 0 ? 1 : 0;
}
