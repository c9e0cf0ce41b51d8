/*
 * Opens a dBASE table from a file or a memory image, hands out records by number from 1, and
 * writes changed copies as new files. The 32-byte header is kept in header_, and record count and
 * lengths are read from it each time. Records come either from image_, which holds the table, or
 * through record_buffer_, which holds one record read from the open file. The writers collect rows
 * without their deletion flags and pass them to write_table, which builds the new header and
 * flags.
 */
#include "core/data_base.h"

#include <cstring>
#include <vector>

#include "core/err.h"
#include "core/mem.h"
#include "platform/bytes.h"

namespace {

constexpr const char* kDataBaseSource = "ilib\\db";

// Folds ASCII letters alone, so matching does not depend on the locale.
int fold(int c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }

bool same_field_name(const u8* stored, const char* name) {
  // A stored name of the full 11 characters has no terminating zero, hence the bounded length.
  size_t n = strnlen(reinterpret_cast<const char*>(stored), 11);
  if (std::strlen(name) != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (fold(stored[i]) != fold(u8(name[i]))) return false;
  return true;
}

}  // namespace

DataBase::DataBase(const char* name, int whole_table, int descriptors) {
  if (name) open(name, whole_table, descriptors);
}

void DataBase::damaged() {
  close();
  err.fatal("Error reading file %s: the table is damaged.", name());
}

// Done in 64 bits so that a large count cannot wrap; a negative count turns into a huge one.
// Header 97 and 10 records of 21 bytes need 307 bytes. The lower bounds keep the later h -
// kHeaderSize and r - 1 from going below 0.
bool DataBase::header_fits(u64 size) const {
  u64 h = header_length(), r = record_length();
  return h >= kHeaderSize && r >= 1 && h + u64(u32(rec_count())) * r <= size;
}

void DataBase::take_descriptors(const u8* block, u32 length) {
  // At least one byte is allocated, so an empty block still counts as loaded: field_count gives 0
  // then, and -1 when descriptors_ is null.
  descriptors_ = static_cast<u8*>(mem.add(length ? length : 1, kDataBaseSource, __LINE__));
  if (length) std::memcpy(descriptors_, block, length);
  field_count_ = 0;
  // Stops at the end mark or where a full descriptor no longer fits. A 65-byte block with two
  // descriptors and the mark gives 2.
  while (u32(field_count_ + 1) * kDescriptorSize <= length &&
         descriptors_[field_count_ * kDescriptorSize] != kHeaderEnd)
    ++field_count_;
}

void DataBase::open(const char* file_name, int whole_table, int descriptors) {
  close();
  File::open(file_name, 1, 0);
  file_size_ = u64(File::size() < 0 ? 0 : File::size());
  // damaged does not return, so the code below can rely on a header that fits the file.
  if (file_size_ < kHeaderSize || !File::read(header_, kHeaderSize) || !header_fits(file_size_)) damaged();
  const u32 h = header_length(), r = record_length();
  const u32 count = u32(rec_count());

  if (descriptors) {
    // The file position is just past the header here, so the descriptors must be read before any
    // seek.
    std::vector<u8> block(h - kHeaderSize);
    if (!block.empty() && !File::read(block.data(), u32(block.size()))) damaged();
    take_descriptors(block.data(), u32(block.size()));
  }

  if (whole_table) {
    // Record n's field bytes start at image + (n - 1) * r; the byte after the
    // last record (the end mark) may be missing from the file.
    u32 bytes = count * r;
    image_ = static_cast<u8*>(mem.add(bytes ? bytes : 1, kDataBaseSource, __LINE__));
    // Set before the read below, so that close, called by damaged, frees the block if the read
    // fails.
    owns_image_ = 1;
    // The image starts after the first record's deletion flag and so runs one byte past the last
    // record. A 307-byte file with header 97 has 209 of the 210 bytes, and the last one is set to
    // 0.
    u64 there = file_size_ > h + 1u ? file_size_ - h - 1 : 0;
    u32 avail = there < bytes ? u32(there) : bytes;
    if (File::seek(i32(h + 1), 0) < 0 || (avail && !File::read(image_, avail))) damaged();
    std::memset(image_ + avail, 0, bytes - avail);
    // The image serves later reads. In one-record mode the file stays open instead.
    File::close();
  } else {
    record_buffer_ = static_cast<u8*>(mem.add(r, kDataBaseSource, __LINE__));
  }
  current_ = 1;
}

// The caller keeps ownership of the image and must keep it alive while the table is open.
// Descriptors are copied, but read returns addresses inside the image itself.
int DataBase::open_mem(const void* image, u32 size, int descriptors) {
  close();
  if (!image || size < kHeaderSize) return 0;
  const u8* p = static_cast<const u8*>(image);
  std::memcpy(header_, p, kHeaderSize);
  if (!header_fits(size)) {
    // With the header zeroed the record count is 0, so read returns null after a failed open.
    std::memset(header_, 0, kHeaderSize);
    return 0;
  }
  if (descriptors) take_descriptors(p + kHeaderSize, header_length() - kHeaderSize);
  image_ = const_cast<u8*>(p) + header_length() + 1;
  owns_image_ = 0;
  current_ = 1;
  return 1;
}

i32 DataBase::rec_count() const { return le::i32_at(header_ + 4); }
u32 DataBase::header_length() const { return le::u16_at(header_ + 8); }
u32 DataBase::record_length() const { return le::u16_at(header_ + 10); }

u8* DataBase::read(i32 n) {
  // open, open_mem and close set current_ to 1, and reading another record does not move it.
  if (n < 1) n = current_;
  if (n < 1 || n > rec_count()) return nullptr;
  const u32 r = record_length();
  if (image_) return image_ + size_t(n - 1) * r;
  if (!record_buffer_) return nullptr;
  // Asking for the same record again costs no file access and keeps any changes made in the
  // buffer.
  if (buffered_ == n) return record_buffer_;
  // Forgets the old number before the buffer is overwritten, so a failed read cannot later pass
  // for a valid record.
  buffered_ = -1;
  // The record's field bytes and the byte after them, which the last record
  // may lack.
  u64 pos = u64(header_length()) + u64(n - 1) * r + 1;
  u32 avail = file_size_ > pos ? u32(file_size_ - pos < r ? file_size_ - pos : r) : 0;
  if (File::seek(i32(pos), 0) < 0 || (avail && !File::read(record_buffer_, avail))) return nullptr;
  std::memset(record_buffer_ + avail, 0, r - avail);
  buffered_ = n;
  return record_buffer_;
}

// Works on a table that is already closed, which both open functions count on. A borrowed image is
// dropped without being freed, and the cleared header makes the record count 0.
void DataBase::close() {
  if (record_buffer_) mem.del(record_buffer_, kDataBaseSource, __LINE__);
  if (descriptors_) mem.del(descriptors_, kDataBaseSource, __LINE__);
  if (owns_image_ && image_) mem.del(image_, kDataBaseSource, __LINE__);
  record_buffer_ = nullptr;
  descriptors_ = nullptr;
  image_ = nullptr;
  owns_image_ = 0;
  field_count_ = 0;
  buffered_ = -1;
  current_ = 1;
  file_size_ = 0;
  std::memset(header_, 0, kHeaderSize);
  File::close();
}

const u8* DataBase::descriptor(i32 i) const {
  if (!descriptors_ || i < 0 || i >= field_count_) return nullptr;
  return descriptors_ + size_t(i) * kDescriptorSize;
}

const u8* DataBase::find_descriptor(const char* field) const {
  if (!field) return nullptr;
  // Without loaded descriptors field_count is -1, so the loop does not run and the result is null.
  for (i32 i = 0; i < field_count(); ++i)
    if (same_field_name(descriptor(i), field)) return descriptor(i);
  return nullptr;
}

// Returns -1 when no descriptors are loaded and 0 when the field does not exist.
int DataBase::field_type(const char* field) const {
  if (!descriptors_) return -1;
  const u8* d = find_descriptor(field);
  return d ? d[11] : 0;
}

i32 DataBase::field_offset(const char* field) const {
  // Stored offsets count the deletion flag, while read returns the byte after it: a stored 1
  // becomes 0.
  const u8* d = find_descriptor(field);
  // In unsigned arithmetic: a stored 0 gives -1, as no field does.
  return d ? i32(le::u32_at(d + 12) - 1u) : -1;
}

i32 DataBase::field_length(const char* field) const {
  const u8* d = find_descriptor(field);
  if (!d) return -1;
  // Type N keeps its length in byte 16 and its decimals in byte 17. Other types use both as one
  // number, so bytes 0x2C 0x01 mean 300.
  return d[11] == 'N' ? d[16] : i32(le::u16_at(d + 16));
}

i32 DataBase::field_decimals(const char* field) const {
  const u8* d = find_descriptor(field);
  return d && d[11] == 'N' ? d[17] : -1;
}

void DataBase::require_writable() const {
  // A table opened in one-record mode has no image_ and is refused here.
  if (!descriptors_ || !image_) err.fatal("Cannot write DataBase");
}

int DataBase::write_table(const char* file_name, const u8* descriptors, i32 field_count, u32 record_length,
                          const std::vector<u8>& rows, i32 row_count) {
  std::vector<u8> out(kHeaderSize);
  // Starts from the old header so that bytes other than the count and the two lengths carry over.
  std::memcpy(out.data(), header_, kHeaderSize);
  le::put(&out[4], u32(row_count));
  // The header length includes the end mark: two fields give 2 * 32 + 32 + 1 = 97.
  le::put(&out[8], u16(kDescriptorSize * u32(field_count) + kHeaderSize + 1));
  le::put(&out[10], u16(record_length));
  if (field_count > 0) out.insert(out.end(), descriptors, descriptors + size_t(field_count) * kDescriptorSize);
  out.push_back(kHeaderEnd);
  // Rows of record_length - 1 field bytes, back to back (none at all in a
  // table without field bytes): each gets its deletion flag.
  const size_t width = record_length - 1;
  for (i32 i = 0; i < row_count; ++i) {
    // Rows arrive without flags, so each one is written as not deleted, whatever its flag was in
    // the source table.
    out.push_back(' ');
    const size_t at = size_t(i) * width;
    if (width && at + width <= rows.size())
      out.insert(out.end(), rows.begin() + std::ptrdiff_t(at), rows.begin() + std::ptrdiff_t(at + width));
  }
  out.push_back(kFileEnd);
  // A separate File object leaves this table's own file alone. The output is complete in memory
  // before the file is created.
  File f;
  f.create(file_name, 1, 0);
  return f.write(out.data(), u32(out.size()));
}

int DataBase::save(const char* file_name) {
  require_writable();
  const u32 r = record_length();
  std::vector<u8> rows;
  // Takes r - 1 bytes because the byte after them is the next record's deletion flag.
  for (i32 n = 1; n <= rec_count(); ++n) rows.insert(rows.end(), record_fields(n), record_fields(n) + r - 1);
  return write_table(file_name, descriptors_, field_count_, r, rows, rec_count());
}

int DataBase::save_append(const void* record, const char* file_name) {
  require_writable();
  const u32 r = record_length();
  std::vector<u8> rows;
  for (i32 n = 1; n <= rec_count(); ++n) rows.insert(rows.end(), record_fields(n), record_fields(n) + r - 1);
  // The record must hold r - 1 field bytes without a flag. Null appends a record of spaces.
  const u8* add = static_cast<const u8*>(record);
  if (add)
    rows.insert(rows.end(), add, add + r - 1);
  else
    rows.insert(rows.end(), r - 1, ' ');
  return write_table(file_name, descriptors_, field_count_, r, rows, rec_count() + 1);
}

int DataBase::save_without(i32 skip, const char* file_name) {
  require_writable();
  // A number outside the table returns 0 before any file is created.
  if (skip < 1 || skip > rec_count()) return 0;
  const u32 r = record_length();
  std::vector<u8> rows;
  for (i32 n = 1; n <= rec_count(); ++n)
    if (n != skip) rows.insert(rows.end(), record_fields(n), record_fields(n) + r - 1);
  return write_table(file_name, descriptors_, field_count_, r, rows, rec_count() - 1);
}

int DataBase::add_field(const char* field, char type, u16 length, const char* file_name) {
  require_writable();
  const u32 r = record_length();
  // The header stores the record length in 16 bits, so a longer record is refused.
  if (!field || r + length > 0xFFFF) return 0;
  std::vector<u8> descs(descriptors_, descriptors_ + size_t(field_count_) * kDescriptorSize);
  u8 d[kDescriptorSize] = {};
  std::strncpy(reinterpret_cast<char*>(d), field, 11);
  d[11] = u8(type);
  // The old record length counts the flag, so it is also the new field's stored offset: with 21
  // bytes the old fields fill 1 to 20 and the new one starts at 21.
  le::put(d + 12, r);  // after the old last field
  le::put(d + 16, length);
  descs.insert(descs.end(), d, d + kDescriptorSize);
  std::vector<u8> rows;
  for (i32 n = 1; n <= rec_count(); ++n) {
    rows.insert(rows.end(), record_fields(n), record_fields(n) + r - 1);
    rows.insert(rows.end(), length, ' ');
  }
  return write_table(file_name, descs.data(), field_count_ + 1, r + length, rows, rec_count());
}

int DataBase::save_without_field(const char* field, const char* file_name) {
  require_writable();
  const u8* gone = find_descriptor(field);
  if (!gone) return 0;
  const u32 r = record_length();
  // A stored 0 wraps here; the check below rejects it before start is used.
  const u32 start = le::u32_at(gone + 12) - 1;
  const u32 length = u32(field_length(field));
  if (le::u32_at(gone + 12) < 1 || u64(start) + length > r - 1) return 0;
  std::vector<u8> descs;
  for (i32 i = 0; i < field_count_; ++i) {
    const u8* d = descriptor(i);
    // Compared by address, so another field with the same name would stay.
    if (d == gone) continue;
    descs.insert(descs.end(), d, d + kDescriptorSize);
    // Fields after the removed one move forward by its length.
    u8* copy = &descs[descs.size() - kDescriptorSize];
    // With fields at 1, 11 and 16 and the 5-byte one at 11 removed, start is 10 and the field at
    // 16 moves to 11.
    if (le::u32_at(copy + 12) > start + 1) le::put(copy + 12, le::u32_at(copy + 12) - length);
  }
  std::vector<u8> rows;
  for (i32 n = 1; n <= rec_count(); ++n) {
    const u8* f = record_fields(n);
    // Copies each row in two pieces, around the removed bytes.
    rows.insert(rows.end(), f, f + start);
    rows.insert(rows.end(), f + start + length, f + r - 1);
  }
  return write_table(file_name, descs.data(), field_count_ - 1, r - length, rows, rec_count());
}
