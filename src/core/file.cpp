/*
 * Reads and writes game data through a disk handle or an image in memory. With the length prefix
 * on, blocks carry their stored size, so one saved with another size is cut or zero-filled to what
 * the caller asks for. File notes where a block starts and returns there before a retry, while
 * FileMem checks bounds and moves a cursor through its image. A null cursor_ means there is no
 * image, and reads go to the source File if one is set. A FileMem copied from another source moves
 * that source on at close(), so the source must outlive it and keep its position until then.
 */
#include "core/file.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/err.h"
#include "core/mem.h"
#include "platform/bytes.h"

namespace {

constexpr const char* kMemSource = "engine-source\\ilib\\filemem";

bool ask_retry(const char* name) {
  char text[400];
  std::snprintf(text, sizeof text, "Error reading file %s, Retry ?", name);
  return msg_box.ask(text) != 0;
}

// Moves fixed-size records from stored size y to size z inside dest (n records).
void respace(u8* dest, u32 n, u32 y, u32 z) {
  if (z > y) {
    // Growing goes from the last record to the first. With y 4, z 6 and n 3, record 2 moves from 8
    // to 12 before record 1 lands on bytes 6 to 9, which would have overwritten it.
    for (u32 i = n; i-- > 0;) {
      std::memmove(dest + size_t(i) * z, dest + size_t(i) * y, y);
      std::memset(dest + size_t(i) * z + y, 0, z - y);
    }
  } else if (z < y) {
    // Shrinking goes front to back, because each record moves down into space already vacated.
    for (u32 i = 0; i < n; ++i) std::memmove(dest + size_t(i) * z, dest + size_t(i) * y, z);
  }
}

}  // namespace

// ---------------------------------------------------------------- File

void File::set_name(const char* name) {
  if (!name) name = "";
  // name_ has one byte more than kMaxName, so 260 characters still fit with their terminator. A
  // longer name ends in a fatal report instead of being cut.
  if (std::strlen(name) > size_t(kMaxName)) err.fatal("File : file name is too long.");
  std::snprintf(name_, sizeof name_, "%s", name);
}

// The name and both flags are stored before the open is tried, so the callers' reports can print
// name_ when it fails.
bool File::open_mode(const char* name, u32 error_handling, u8 length_prefix, plat::OpenMode mode) {
  close();
  set_name(name);
  error_handling_ = error_handling;
  length_prefix_ = length_prefix;
  return handle_.open(name_, mode);
}

// Returns 1 or does not return: a failed open is fatal even with error_handling 0. The flag
// governs only the later reads and writes.
int File::open(const char* name, u32 error_handling, u8 length_prefix) {
  if (!open_mode(name, error_handling, length_prefix, plat::OpenMode::read)) err.fatal("Error opening file %s.", name_);
  return 1;
}

int File::open_rw(const char* name, u32 error_handling, u8 length_prefix) {
  if (!open_mode(name, error_handling, length_prefix, plat::OpenMode::read_write))
    err.fatal("Error opening file %s.", name_);
  return 1;
}

int File::create(const char* name, u32 error_handling, u8 length_prefix) {
  if (!open_mode(name, error_handling, length_prefix, plat::OpenMode::create))
    err.fatal("Error creating file %s", name_);
  return 1;
}

int File::append(const char* name, u32 error_handling, u8 length_prefix) {
  // The handle starts wherever the open leaves it, so the seek to the end is part of opening and
  // its failure is reported the same way.
  if (!open_mode(name, error_handling, length_prefix, plat::OpenMode::open_always) ||
      handle_.seek(0, plat::seek_end) < 0)
    err.fatal("Error appending file %s.", name_);
  return 1;
}

void File::close() { handle_.close(); }

// A short write counts as a failure. With error handling on, the fatal report comes from here, so
// callers see false only when it is off.
bool File::write_raw(const void* data, u32 n) {
  bool ok = handle_.write(data, n) == i64(n);
  if (!ok && error_handling_) err.fatal("Error writing file %s", name_);
  return ok;
}

// A short read is a failure too, but it is not reported here: callers still have to rewind, ask
// for a retry or fill with zeros.
bool File::read_raw(void* dest, u32 n) { return handle_.read(dest, n) == i64(n); }

bool File::skip(u32 n) { return n == 0 || handle_.seek(n, plat::seek_current) >= 0; }

int File::write_u16(u16 v) {
  u8 b[2];
  le::put(b, v);
  return write_raw(b, 2) ? 1 : 0;
}

int File::write_i32(i32 v) {
  u8 b[4];
  le::put(b, v);
  return write_raw(b, 4) ? 1 : 0;
}

int File::write(const void* data, u32 n) {
  if (length_prefix_) {
    u8 prefix[2];
    // The prefix is a u16, so a block of 65536 bytes or more stores 0. The reader takes 0 as "size
    // not stored" and trusts the size it was asked for, so such a block must be read back with the
    // same n.
    le::put(prefix, u16(n >= 65536 ? 0 : n));
    if (!write_raw(prefix, 2)) return 0;
  }
  return write_raw(data, n) ? 1 : 0;
}

// One attempt at a block. For n 16, a stored size of 10 reads 10 bytes and zeroes 6, while a
// stored size of 20 reads 16 and skips 4 so that the file stands at the next block.
bool File::read_once(void* dest, u32 n) {
  u32 amount = n, stored = 0;
  if (length_prefix_) {
    u8 s[2];
    if (!read_raw(s, 2)) return false;
    stored = le::u16_at(s);
    if (stored != 0 && stored < amount) amount = stored;
  }
  // Read into a scratch copy so a failed read leaves the destination alone.
  std::vector<u8> tmp(amount);
  if (amount && !read_raw(tmp.data(), amount)) return false;
  if (amount < stored && !skip(stored - amount)) return false;
  if (amount) std::memcpy(dest, tmp.data(), amount);  // an empty scratch copy has no address
  if (amount < n) std::memset(static_cast<u8*>(dest) + amount, 0, n - amount);
  return true;
}

// Each retry starts again at the prefix, since the failed attempt may have moved the file. Without
// error handling, the first failure returns 0 with no question.
int File::read(void* dest, u32 n) {
  i64 start = handle_.tell();
  for (;;) {
    if (read_once(dest, n)) return 1;
    if (!error_handling_ || !ask_retry(name_)) return 0;
    handle_.seek(start, plat::seek_begin);
  }
}

int File::write_array(const void* records, u32 count, u32 size) {
  if (!length_prefix_) return write(records, count * size);
  u8 head[12] = {};
  u32 head_size = 4;
  // The short header is a u16 count and a u16 size. Four zero bytes announce the long form with
  // two u32 values, so an array with both values zero must use the long form as well. A count of
  // 70000 with size 8 writes 0, 0, 70000, 8 in 12 bytes.
  if (count >= 65536 || size >= 65536 || (count == 0 && size == 0)) {
    le::put(head + 4, count);
    le::put(head + 8, size);
    head_size = 12;
  } else {
    le::put(head, u16(count));
    le::put(head + 2, u16(size));
  }
  if (!write_raw(head, head_size)) return 0;
  return write_raw(records, count * size) ? 1 : 0;
}

// k and y are the stored count and record size, count and z the wanted ones. Records are read
// straight into dest, so a failed attempt can leave it partly filled.
bool File::read_array_once(u8* dest, u32 count, u32 z) {
  u8 head[8];
  if (!read_raw(head, 4)) return false;
  u32 k = le::u16_at(head), y = le::u16_at(head + 2);
  if (k == 0 && y == 0) {
    if (!read_raw(head, 8)) return false;
    k = le::u32_at(head);
    y = le::u32_at(head + 4);
  }
  u32 n = count < k ? count : k;
  // Stored records may be larger than the wanted ones, so the bulk read is limited to what dest
  // can hold. With 10 records of 6 bytes read into 10 of 4, 40 / 6 gives n = 6. Those are respaced
  // to 4 bytes each, and the loop below reads the other 4 one at a time.
  if (y && u64(count) * z < u64(n) * y) n = u32(u64(count) * z / y);
  // Records stored with size 0 have no bytes to read; the loop below zeroes them one by one.
  if (y == 0) n = 0;
  if (n && !read_raw(dest, n * y)) return false;
  respace(dest, n, y, z);
  u32 part = y < z ? y : z;
  std::vector<u8> rest(y);
  while (n < k && n < count) {
    if (y && !read_raw(rest.data(), y)) return false;
    u8* rec = dest + size_t(n) * z;
    std::memcpy(rec, rest.data(), part);
    if (z > part) std::memset(rec + part, 0, z - part);
    ++n;
  }
  // Surplus stored records are passed over so that the next read starts after the array.
  if (k > n && !skip((k - n) * y)) return false;
  if (count > n) std::memset(dest + size_t(n) * z, 0, size_t(count - n) * z);
  return true;
}

int File::read_array(void* records, u32 count, u32 size) {
  if (!length_prefix_) return read(records, count * size);
  i64 start = handle_.tell();
  for (;;) {
    if (read_array_once(static_cast<u8*>(records), count, size)) return 1;
    if (!error_handling_ || !ask_retry(name_)) return 0;
    handle_.seek(start, plat::seek_begin);
  }
}

bool File::read_word(u8* bytes, u32 n) {
  if (read_raw(bytes, n)) return true;
  if (error_handling_) err.fatal("Error reading file %s", name_);
  // read_i16, read_u16 and read_i32 ignore the result, so this fill is what makes them return 0
  // after a failed read.
  std::memset(bytes, 0, n);
  return false;
}

i16 File::read_i16() {
  u8 b[2];
  read_word(b, 2);
  return le::i16_at(b);
}

u16 File::read_u16() {
  u8 b[2];
  read_word(b, 2);
  return le::u16_at(b);
}

i32 File::read_i32() {
  u8 b[4];
  read_word(b, 4);
  return le::i32_at(b);
}

i32 File::seek(i32 offset, int origin) {
  plat::SeekFrom from = origin == 1 ? plat::seek_current : origin == 2 ? plat::seek_end : plat::seek_begin;
  return i32(handle_.seek(offset, from));
}

i32 File::tell() const { return i32(handle_.tell()); }
i32 File::size() const { return i32(handle_.size()); }

int File::remove(const char* name) { return plat::delete_file(name) ? 1 : 0; }

int File::write_chunk(const void* data, u32 length, const void* header8) {
  // The stored total counts its own 2 bytes, the 8 header bytes and the data. The longest data is
  // 65525 bytes, as 65525 + 10 = 65535 just fits a u16.
  if (length >= 65526) return 0;
  i64 start = handle_.tell();
  u8 total[2];
  le::put(total, u16(length + 10));
  for (;;) {
    // Writes through the handle and not write_raw, whose fatal report would come before the retry
    // question could be asked.
    bool ok =
        handle_.write(total, 2) == 2 && handle_.write(header8, 8) == 8 && handle_.write(data, length) == i64(length);
    if (ok) return 1;
    if (!error_handling_) return 0;
    char text[400];
    std::snprintf(text, sizeof text, "Error reading/writing the header of file %s, Retry ?", name_);
    if (!msg_box.ask(text)) return 0;
    // The whole chunk is written again from its total, over whatever the failed attempt left.
    handle_.seek(start, plat::seek_begin);
  }
}

// Usually called twice: once with null data to learn the length, then with a buffer of that size.
// Failures restore the position and return 0 without a report, whatever the error handling. A
// length of 0 can also mean a chunk with empty data.
int File::read_chunk(void* data, void* header8) {
  i64 start = handle_.tell();
  u8 total_bytes[2];
  u16 total = read_raw(total_bytes, 2) ? le::u16_at(total_bytes) : 0;
  if (total < 10) {
    handle_.seek(start, plat::seek_begin);
    return 0;
  }
  if (!data) {
    handle_.seek(start, plat::seek_begin);
    return total - 10;
  }
  u8 head[8];
  if (!read_raw(head, 8) || !read_raw(data, total - 10u)) {
    handle_.seek(start, plat::seek_begin);
    return 0;
  }
  if (header8) std::memcpy(header8, head, 8);
  return 1;
}

// ---------------------------------------------------------------- FileMem

int FileMem::open(const char* name, u32 error_handling, u8 length_prefix) {
  close();
  File f;
  // The file is opened without a prefix because the image keeps the raw bytes, stored prefixes
  // included; read() interprets them later by length_prefix_.
  f.open(name, error_handling, 0);
  std::snprintf(name_, sizeof name_, "%s", f.name());
  length_prefix_ = length_prefix;
  error_handling_ = u8(error_handling != 0);
  i32 n = f.size();
  if (n < 0) err.fatal("Error reading file %s", name_);
  image_ = static_cast<u8*>(mem.add(u32(n), kMemSource, __LINE__));
  owns_image_ = 1;
  size_ = u32(n);
  cursor_ = image_;
  if (n > 0 && !f.read_raw(image_, u32(n))) {
    // The block is released first because fatal() does not return. close() leaves name_ alone, so
    // the report can still print it.
    close();
    err.fatal("Error reading file %s", name_);
  }
  return 1;
}

// The buffer is borrowed: it must stay valid until close(), which does not free it. The const is
// cast away only to share image_ with owned blocks; reading does not write to it.
int FileMem::open_mem(const void* buffer, u32 size, u32 error_handling, u8 length_prefix) {
  close();
  name_[0] = 0;
  image_ = static_cast<u8*>(const_cast<void*>(buffer));
  cursor_ = image_;
  size_ = size;
  owns_image_ = 0;
  length_prefix_ = length_prefix;
  error_handling_ = u8(error_handling != 0);
  return 1;
}

// Overwrites image_ without freeing it, so callers must have called close() before.
bool FileMem::copy_window(const u8* data, u32 n) {
  image_ = static_cast<u8*>(mem.add(n, kMemSource, __LINE__));
  owns_image_ = 1;
  size_ = n;
  cursor_ = image_;
  if (n) std::memcpy(image_, data, n);
  return true;
}

// Copies up to count bytes from the file's position; a negative or too large count takes the rest.
// At 100 in a file of 150, a count of 80 copies 50. The position is put back, and if 20 bytes are
// then read, close() moves the file to 120.
int FileMem::open_from_file(File* file, i32 count) {
  close();
  if (!file) return 0;
  i32 pos = file->tell();
  i32 rest = file->size() - pos;
  if (rest < 0) rest = 0;
  u32 n = (count < 0 || count > rest) ? u32(rest) : u32(count);
  std::vector<u8> tmp(n);
  // Raw bytes: the file's own length prefix does not apply to the copy.
  bool ok = n == 0 || file->read_raw(tmp.data(), n);
  file->seek(pos, 0);
  if (!ok) return 0;
  copy_window(tmp.data(), n);
  std::snprintf(name_, sizeof name_, "%s", file->name());
  length_prefix_ = file->length_prefix();
  error_handling_ = u8(file->error_handling() != 0);
  source_file_ = file;
  return 1;
}

int FileMem::open_from_filemem(FileMem* source, i32 count) {
  close();
  // A source without an image, whether closed or in pass-through mode, is refused. So is the
  // object itself, since the close() above has just cleared its image.
  if (!source || !source->image_) return 0;
  u32 rest = source->remaining();
  u32 n = (count < 0 || u32(count) > rest) ? rest : u32(count);
  copy_window(source->cursor_, n);
  std::snprintf(name_, sizeof name_, "%s", source->name_);
  length_prefix_ = source->length_prefix_;
  error_handling_ = source->error_handling_;
  source_mem_ = source;
  return 1;
}

// Pass-through mode: cursor_ stays null, so the readers call the file directly and its own
// position moves with each read.
int FileMem::open_file(File* file) {
  close();
  if (!file) return 0;
  source_file_ = file;
  std::snprintf(name_, sizeof name_, "%s", file->name());
  length_prefix_ = file->length_prefix();
  error_handling_ = u8(file->error_handling() != 0);
  return 1;
}

void FileMem::close() {
  // Must run before the pointers are cleared. In pass-through mode cursor_ is null and the file is
  // not moved, as the reads have already moved it.
  if (cursor_) {
    u32 consumed = u32(cursor_ - image_);
    if (source_file_) source_file_->seek(i32(consumed), 1);
    if (source_mem_) source_mem_->seek(i32(consumed), 1);
  }
  source_file_ = nullptr;
  source_mem_ = nullptr;
  cursor_ = nullptr;
  if (owns_image_ && image_) mem.del(image_, kMemSource, __LINE__);
  image_ = nullptr;
  owns_image_ = 0;
  size_ = 0;
}

bool FileMem::read_fail() {
  if (error_handling_) err.fatal("Error reading file %s", name_);
  return false;
}

// All or nothing: the cursor moves only when all n bytes are there.
bool FileMem::take(void* dest, u32 n) {
  if (n > remaining()) return false;
  std::memcpy(dest, cursor_, n);
  cursor_ += n;
  return true;
}

bool FileMem::skip(u32 n) {
  if (n > remaining()) return false;
  cursor_ += n;
  return true;
}

int FileMem::read(void* dest, u32 n) {
  if (!cursor_) return source_file_ ? source_file_->read(dest, n) : source_mem_ ? source_mem_->read(dest, n) : 0;
  u8* start = cursor_;
  u32 amount = n, stored = 0;
  if (length_prefix_) {
    u8 s[2];
    if (!take(s, 2)) {
      cursor_ = start;
      return read_fail();
    }
    stored = le::u16_at(s);
    if (stored != 0 && stored < amount) amount = stored;
  }
  // The surplus of a longer stored block must be present too. With a prefix of 20, n 16 and 18
  // bytes left, the read fails before dest is touched.
  u32 need = stored > amount ? stored : amount;
  if (need > remaining()) {
    cursor_ = start;
    return read_fail();
  }
  take(dest, amount);
  if (amount < stored) skip(stored - amount);
  if (amount < n) std::memset(static_cast<u8*>(dest) + amount, 0, n - amount);
  return 1;
}

int FileMem::read_array(void* records, u32 count, u32 z) {
  if (!cursor_) return source_file_ ? source_file_->read_array(records, count, z) : 0;
  if (!length_prefix_) return read(records, count * z);
  u8* start = cursor_;
  u8* dest = static_cast<u8*>(records);
  // Goes back to before the header, so a failed call leaves the cursor where it found it.
  auto fail = [&] {
    cursor_ = start;
    return read_fail() ? 1 : 0;
  };
  u8 head[8];
  if (!take(head, 4)) return fail();
  u32 k = le::u16_at(head), y = le::u16_at(head + 2);
  if (k == 0 && y == 0) {
    if (!take(head, 8)) return fail();
    k = le::u32_at(head);
    y = le::u32_at(head + 4);
  }
  // Checks the whole array at once, in 64 bits so that the product cannot wrap. The cursor steps
  // below rely on it and make no checks of their own.
  if (u64(k) * y > remaining()) return fail();
  u32 n = count < k ? count : k;
  // The same limit as in File::read_array_once: only as many larger records as dest can hold are
  // copied in bulk.
  if (y && u64(count) * z < u64(n) * y) n = u32(u64(count) * z / y);
  if (y == 0) n = 0;
  take(dest, n * y);
  respace(dest, n, y, z);
  u32 part = y < z ? y : z;
  while (n < k && n < count) {
    u8* rec = dest + size_t(n) * z;
    std::memcpy(rec, cursor_, part);
    cursor_ += y;
    if (z > part) std::memset(rec + part, 0, z - part);
    ++n;
  }
  if (k > n) cursor_ += size_t(k - n) * y;
  if (count > n) std::memset(dest + size_t(n) * z, 0, size_t(count - n) * z);
  return 1;
}

bool FileMem::take_word(u8* bytes, u32 n) {
  if (take(bytes, n)) return true;
  // Zeroed before read_fail(), so the word readers return 0 when error handling is off.
  std::memset(bytes, 0, n);
  return read_fail();
}

i16 FileMem::read_i16() {
  if (!cursor_) return source_file_ ? source_file_->read_i16() : 0;
  u8 b[2];
  take_word(b, 2);
  return le::i16_at(b);
}

u16 FileMem::read_u16() {
  if (!cursor_) return source_file_ ? source_file_->read_u16() : 0;
  u8 b[2];
  take_word(b, 2);
  return le::u16_at(b);
}

i32 FileMem::read_i32() {
  if (!cursor_) return source_file_ ? source_file_->read_i32() : 0;
  u8 b[4];
  take_word(b, 4);
  return le::i32_at(b);
}

i32 FileMem::seek(i32 offset, int origin) {
  if (!cursor_) return source_file_ ? source_file_->seek(offset, origin) : 0;
  i64 base = origin == 1 ? i64(cursor_ - image_) : origin == 2 ? i64(size_) : 0;
  i64 target = base + offset;
  // The cursor stays within the image.
  if (target < 0) target = 0;
  if (target > i64(size_)) target = size_;
  cursor_ = image_ + target;
  return i32(target);
}

i32 FileMem::tell() const {
  if (!cursor_) return source_file_ ? source_file_->tell() : 0;
  return i32(cursor_ - image_);
}

i32 FileMem::size() const {
  if (!cursor_) return source_file_ ? source_file_->size() : 0;
  return i32(size_);
}

int FileMem::read_chunk(void* data, void* header8) {
  if (!cursor_) return source_file_ ? source_file_->read_chunk(data, header8) : 0;
  u8* start = cursor_;
  u8 total_bytes[2];
  u16 total = take(total_bytes, 2) ? le::u16_at(total_bytes) : 0;
  if (total < 10) {
    cursor_ = start;
    return 0;
  }
  if (!data) {
    cursor_ = start;
    return total - 10;
  }
  u8 head[8];
  // The first take may succeed and the second fail, hence the return to start. data must have room
  // for total - 10 bytes.
  if (!take(head, 8) || !take(data, total - 10u)) {
    cursor_ = start;
    return 0;
  }
  if (header8) std::memcpy(header8, head, 8);
  return 1;
}
