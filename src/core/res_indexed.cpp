/*
 * Loads an archive's index, checks it, and serves records by number or name. open builds two
 * tables: index_ in file order, whose neighbouring offsets give record sizes, and sorted_ in name
 * order, which find searches for a record number. read then takes the bytes from the preloaded
 * block, the shared buffer, a private one-record cache or, during read_into, the caller's buffer.
 * Record numbers are 1-based outside and 0-based in the tables.
 */
#include "core/res_indexed.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/err.h"
#include "core/mem.h"
#include "core/scratch_buffer.h"
#include "platform/bytes.h"

namespace {

template <class Entry>
int compare_entries(const void* a, const void* b) {
  return std::strcmp(static_cast<const Entry*>(a)->name, static_cast<const Entry*>(b)->name);
}

}  // namespace

template <class Entry>
void ResIndexed<Entry>::damaged() {
  close();
  err.fatal("Error reading file %s: the archive is damaged.", name());
}

template <class Entry>
void ResIndexed<Entry>::open(const char* file_name, int preload, int shared) {
  close();
  File::open(file_name, 1, 0);
  const u64 file_size = u64(File::size() < 0 ? 0 : File::size());

  u32 n;
  if (file_size < Entry::kCountSize) damaged();
  if constexpr (Entry::kCountSize == 2) {
    i16 c = read_i16();
    if (c < 0) damaged();
    n = u32(c);
  } else {
    n = u32(read_i32());
  }
  // Worked in 64 bits so a huge count cannot wrap, and compared with the file size before anything
  // is allocated from it. Three ResX records need 4 * 13 = 52 index bytes, so data starts at 54 or
  // later.
  const u64 index_bytes = (u64(n) + 1) * Entry::kDiskSize;
  const u64 data_start = Entry::kCountSize + index_bytes;
  if (data_start > file_size) damaged();

  std::vector<u8> raw(index_bytes);
  if (!File::read(raw.data(), u32(index_bytes))) damaged();
  index_ = static_cast<Entry*>(mem.add(u32((n + 1) * sizeof(Entry)), Entry::kSource, __LINE__));
  for (u32 i = 0; i <= n; ++i) {
    const u8* e = &raw[size_t(i) * Entry::kDiskSize];
    // Copied field by field because the stored entries are packed: 13 bytes for ResX, while the
    // struct is padded to align its u32.
    std::memcpy(index_[i].name, e, Entry::kNameSize);
    index_[i].name[Entry::kNameSize - 1] = 0;  // a full-width name still ends
    index_[i].offset = le::u32_at(e + Entry::kNameSize);
  }
  count_ = i32(n);
  // Records lie back to back after the index and within the file.
  if (index_[0].offset < data_start || index_[n].offset > file_size) damaged();
  // Ascending offsets keep the subtraction in rec_size from wrapping and, with the check on both
  // ends, keep every record inside the file.
  for (u32 i = 0; i < n; ++i)
    if (index_[i].offset > index_[i + 1].offset) damaged();

  if (n > 0) {
    sorted_ = static_cast<Entry*>(mem.add(u32(n * sizeof(Entry)), Entry::kSource, __LINE__));
    for (u32 i = 0; i < n; ++i) {
      sorted_[i] = index_[i];
      // In sorted_ the offset member holds the entry's position in index_, not a file offset; find
      // adds 1 to make it a record number.
      sorted_[i].offset = i;
    }
    if (n > 1) std::qsort(sorted_, n, sizeof(Entry), compare_entries<Entry>);
  }

  if (preload) {
    // Only the record bytes are loaded, without the index, so read subtracts index_[0].offset to
    // get a position in data_.
    u32 bytes = index_[n].offset - index_[0].offset;
    data_ = static_cast<u8*>(mem.add(bytes ? bytes : 1, Entry::kSource, __LINE__));
    if (File::seek(i32(index_[0].offset), 0) < 0 || (bytes && !File::read(data_, bytes))) damaged();
    File::close();
    preload_ = 1;
  } else if (shared) {
    shared_ = 1;
  }
  open_ = 1;
}

template <class Entry>
void ResIndexed<Entry>::close() {
  if (index_) mem.del(index_, Entry::kSource, __LINE__);
  if (sorted_) mem.del(sorted_, Entry::kSource, __LINE__);
  if (data_) mem.del(data_, Entry::kSource, __LINE__);
  index_ = sorted_ = nullptr;
  data_ = nullptr;
  own_capacity_ = 0;
  open_ = preload_ = shared_ = 0;
  count_ = 0;
  cached_ = -1;
  File::close();
}

template <class Entry>
i32 ResIndexed<Entry>::find(const char* name) const {
  if (!open_ || count_ == 0 || !name) return 0;
  i32 lo = 0, hi = count_ - 1;
  // Narrows to at most two candidates, which are then compared directly. Finding D in A B C D E:
  // mid 2 (C) sets lo to 2, mid 3 (D) sets lo to 3, the loop ends with hi at 4, and lo matches. Of
  // duplicate names, one is found, with no promise which.
  while (hi - lo >= 2) {
    i32 mid = (lo + hi) / 2;
    if (std::strcmp(sorted_[mid].name, name) > 0)
      hi = mid;
    else
      lo = mid;
  }
  if (std::strcmp(sorted_[lo].name, name) == 0) return i32(sorted_[lo].offset) + 1;
  if (std::strcmp(sorted_[hi].name, name) == 0) return i32(sorted_[hi].offset) + 1;
  return 0;
}

template <class Entry>
u32 ResIndexed<Entry>::rec_size(i32 i) const {
  // The extra last entry supplies the end of the final record: offsets 41, 47, 62 give sizes 6 and
  // 15.
  return valid(i) ? index_[i].offset - index_[i - 1].offset : 0;
}

template <class Entry>
u8* ResIndexed<Entry>::read(i32 i) {
  if (!valid(i)) return nullptr;
  const u32 offset = index_[i - 1].offset;
  const u32 size = rec_size(i);
  if (user_buffer_) {
    // The first test keeps size - skip_ from wrapping; a 10-byte record with skip 4 needs 6 bytes
    // of room.
    if (skip_ > size || size - skip_ > user_size_) return nullptr;
    u32 part = size - skip_;
    if (preload_) {
      std::memcpy(user_buffer_, data_ + (offset - index_[0].offset) + skip_, part);
      return user_buffer_;
    }
    if (File::seek(i32(offset + skip_), 0) < 0 || !File::read(user_buffer_, part)) return nullptr;
    return user_buffer_;
  }
  if (preload_) return data_ + (offset - index_[0].offset);
  if (shared_) {
    if (size > kScratchBufferSize) return nullptr;
    u8* buffer = scratch_buffer();
    if (File::seek(i32(offset), 0) < 0 || !File::read(buffer, size)) return nullptr;
    return buffer;
  }
  if (cached_ == i - 1) return data_;
  // An empty record still gets an address, so it reads as present.
  u32 need = size ? size : 1;
  if (own_capacity_ < need) {
    data_ = static_cast<u8*>(mem.resize(data_, need, Entry::kSource, __LINE__));
    own_capacity_ = need;
  }
  // Forget the cached record before overwriting its bytes, or a failed read would leave a later
  // call returning damaged data as a hit.
  cached_ = -1;
  if (File::seek(i32(offset), 0) < 0 || !File::read(data_, size)) return nullptr;
  cached_ = i - 1;
  return data_;
}

template <class Entry>
File* ResIndexed<Entry>::seek_rec(i32 i, u32* size) {
  if (!valid(i)) return nullptr;
  File::seek(i32(index_[i - 1].offset), 0);
  if (size) *size = rec_size(i);
  return this;
}

template <class Entry>
File* ResIndexed<Entry>::seek_name(const char* name, u32* size) {
  i32 i = find(name);
  return i ? seek_rec(i, size) : nullptr;
}

template <class Entry>
const Entry* ResIndexed<Entry>::index_entry(i32 i) const {
  return valid(i) ? &index_[i - 1] : nullptr;
}

template <class Entry>
int ResIndexed<Entry>::read_into(const char* name, void* buffer, u32 buffer_size, u32 skip) {
  i32 i = find(name);
  if (!i || !buffer) return 0;
  // These three members act as extra arguments to read and are cleared after it; left set, the
  // next plain read would write into this caller's buffer.
  user_buffer_ = static_cast<u8*>(buffer);
  user_size_ = buffer_size;
  skip_ = skip;
  u8* r = read(i);
  user_buffer_ = nullptr;
  user_size_ = 0;
  skip_ = 0;
  return r ? 1 : 0;
}

// The method bodies are visible only in this source file, so each entry type in use must be
// instantiated here.
template class ResIndexed<ResXEntry>;
template class ResIndexed<ResLxEntry>;
