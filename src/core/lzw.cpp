/*
 * Compresses and expands byte streams with LZW, and builds and unpacks folder archives on top of
 * that. Compression and expansion share one table, but compress addresses it by hash while expand
 * addresses it by code, so each starts by resetting it. Sizes are found by a first pass with a
 * null destination, after which a second pass fills a buffer of that size. Folder work runs
 * through collect, which walks the tree and records entries that compress_folder or pack_folder
 * then write out. One object holds the table, stack and entry list between calls, so calls on it
 * must not overlap.
 */
#include "core/lzw.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/file.h"
#include "core/mem.h"
#include "core/misc.h"
#include "platform/bytes.h"
#include "platform/file_io.h"
#include "platform/path.h"

namespace {

// Marks a free slot; it cannot clash with a real code, which stays below 32768.
constexpr u16 kEmpty = 0xFFFF;
constexpr u32 kCodeLimit = 32768;  // codes are at most 15 bits

// With n at most 15 and a shift of at most 7, the value lies within 22 bits, so four bytes are
// enough. Bytes past the end of the data count as zero.
u32 get_bits(const u8* data, u32 size, u32 pos, u32 n) {
  u32 v = 0;
  u32 byte = pos >> 3, shift = pos & 7;
  for (u32 k = 0; k < 4 && byte + k < size; ++k) v |= u32(data[byte + k]) << (8 * k);
  return (v >> shift) & ((1u << n) - 1);
}

// Writes the n-bit value at the bit position; bits above it in the bytes it
// touches are cleared, as a sequential writer expects.
void put_bits(u8* dest, u32 pos, u32 value, u32 n) {
  u32 byte = pos >> 3, shift = pos & 7;
  u32 last = (pos + n - 1) >> 3;
  u64 v = u64(value) << shift;
  // Keeps the low bits already written by the previous code and replaces the rest of the byte.
  dest[byte] = u8((dest[byte] & ((1u << shift) - 1)) | (v & 0xFF));
  for (u32 k = byte + 1; k <= last; ++k) dest[k] = u8(v >> (8 * (k - byte)));
}

// Reads a whole file into a debug-heap block with room to spare; null when
// it is not a readable file.
u8* read_whole(const char* name, u32& size) {
  // The caller owns the returned block and frees it with MEM_DEL. An empty file gives a valid
  // block with size 0, so null means failure only. The size limit keeps the length within i32 and
  // the extra 5 bytes within u32.
  plat::FileInfo info;
  if (!plat::get_file_info(name, info) || info.is_dir() || info.size > 0x7FFFFFF0u) return nullptr;
  File f;
  f.open(name, 0, 0);
  i32 n = f.size();
  if (n < 0) return nullptr;
  u8* data = static_cast<u8*>(MEM_ADD(u32(n) + 5));
  if (n > 0 && !f.read(data, u32(n))) {
    MEM_DEL(data);
    return nullptr;
  }
  size = u32(n);
  return data;
}

bool name_equal_nocase(const char* a, const char* b) { return plat::names_equal_nocase(a, b); }

const char* base_name(const char* path) {
  const char* b = path;
  for (const char* p = path; *p; ++p)
    if (*p == '\\' || *p == '/') b = p + 1;
  return b;
}

bool has_lzw_extension(const char* name) {
  // Looks only after the last separator, so a dot in a folder name is not taken for an extension.
  const char* dot = std::strrchr(base_name(name), '.');
  return dot && std::strcmp(dot, ".lzw") == 0;
}

// A stored pack name may not leave the folder it is unpacked in.
bool safe_component_path(const char* text, bool allow_separators) {
  // An empty folder means the current one, while an empty file name is refused later in this scan
  // only by the caller's own test.
  if (!*text && allow_separators) return true;
  if (text[0] == '\\' || text[0] == '/' || std::strchr(text, ':')) return false;
  std::string part;
  for (const char* p = text;; ++p) {
    if (*p == '\\' || *p == '/' || !*p) {
      // Whole components are compared, so "a\..\b" is refused while "a..b" passes.
      if (part == "." || part == "..") return false;
      if (!*p) break;
      if (!allow_separators) return false;
      part.clear();
    } else {
      part += *p;
    }
  }
  return true;
}

// Written field by field because the record is packed: 100 + 50 + 4 + 4 = 158 bytes. The struct in
// memory has padding before offset, so it cannot be dumped whole.
void write_entry(ByteWriter& out, const Lzw::PackEntry& e) {
  out.put_bytes(e.folder, sizeof e.folder);
  out.put_bytes(e.name, sizeof e.name);
  out.put_u32(e.offset);
  out.put_u32(e.size);
}

}  // namespace

Lzw::~Lzw() {
  if (dict_) MEM_DEL(dict_);
  if (stack_) MEM_DEL(stack_);
  if (entries_) MEM_DEL(entries_);
}

// Allocated on first use and kept until destruction. Both tables have 35023 places, more than the
// 32768 possible codes, so neither a code index nor the longest prefix chain runs past them.
void Lzw::alloc_tables() {
  if (!dict_) dict_ = static_cast<Slot*>(MEM_ADD(u32(sizeof(Slot)) * kTableSize));
  if (!stack_) stack_ = static_cast<u8*>(MEM_ADD(kTableSize));
}

void Lzw::reset_dictionary() {
  // Clearing the code alone is enough: compress tests it before the other fields, and expand
  // accepts only codes that have been defined since the reset.
  for (u32 i = 0; i < kTableSize; ++i) dict_[i].code = kEmpty;
  next_free_ = kFirstFree;
  width_ = 9;
  threshold_ = 511;
}

// Rebuilds the compressor's dictionary one step behind it: every code after the first defines a
// new string, the previous string plus the first byte of the present one. For "abab" the codes are
// 97, 98, 259, 256; reading 98 defines 259 as "ab", which the third code then gives out.
i32 Lzw::expand(const u8* data, u32 size, u8* dest, u32 dest_size) {
  alloc_tables();
  ended_ = false;
  if (!data) size = 0;
  u64 total_bits = u64(size) * 8;
  u64 pos = 0;
  u32 count = 0;
  auto read = [&](u32& code) {
    // Fewer bits left than one code means the data has run out. The count so far is returned and
    // ended_ stays false.
    if (pos + width_ > total_bits) return false;
    code = get_bits(data, size, u32(pos), width_);
    pos += width_;
    return true;
  };
  auto out = [&](u8 b) {
    if (dest) {
      if (count >= dest_size) return false;
      dest[count] = b;
    }
    // Keeps the count representable in the signed result, also when only counting.
    if (count >= 0x7FFFFFFF) return false;
    ++count;
    return true;
  };

  for (;;) {  // one round per dictionary reset
    reset_dictionary();
    u32 code;
    if (!read(code)) return i32(count);
    if (code == kEnd) {
      ended_ = true;
      return i32(count);
    }
    // The first code after a reset has no predecessor to build on, so it must be a plain byte.
    if (code > 255 || !out(u8(code))) return -1;
    u32 prev = code;
    u8 last = u8(code);
    for (;;) {
      if (!read(code)) return i32(count);
      if (code == kEnd) {
        ended_ = true;
        return i32(count);
      }
      if (code == kReset) break;
      if (code == kWiden) {
        if (width_ >= kMaxWidth) return -1;
        ++width_;
        continue;
      }
      if (code > next_free_ || (code > 255 && code < kFirstFree)) return -1;
      u32 sp = 0;
      u32 c = code;
      // The code may name the very string this step is about to define. That string is the
      // previous one followed by its own first byte: "aaa" is sent as 97, 259, and 259 arrives
      // while it is still next_free_, giving "aa".
      if (code == next_free_) {
        stack_[sp++] = last;
        c = prev;
      }
      // Walking the prefixes yields the bytes last to first, hence the stack. A prefix is a
      // smaller code than its string, so the walk ends at a byte, which is also the first byte of
      // the string.
      while (c > 255) {
        stack_[sp++] = dict_[c].character;
        c = dict_[c].prefix;
      }
      stack_[sp++] = u8(c);
      last = u8(c);
      while (sp)
        if (!out(stack_[--sp])) return -1;
      if (next_free_ >= kCodeLimit) return -1;
      dict_[next_free_].prefix = u16(prev);
      dict_[next_free_].character = last;
      dict_[next_free_].code = next_free_;
      ++next_free_;
      prev = code;
    }
  }
}

// Extends the current string s for as long as the table knows it. When s plus the next byte is
// new, it sends s, stores the longer string and starts again from that byte.
i64 Lzw::compress(const u8* src, u32 n, u8* dest, u32 dest_size) {
  alloc_tables();
  reset_dictionary();
  u64 bits = 0;
  bool overflow = false;
  auto put = [&](u32 value) {
    // Bits are counted even when nothing is stored, so a null destination gives the exact length.
    if (dest) {
      if ((bits + width_ + 7) / 8 > dest_size)
        overflow = true;
      else
        put_bits(dest, u32(bits), value, width_);
    }
    bits += width_;
  };
  // Empty input sends the end code twice, 18 bits in all; expand stops at the first.
  u32 s = n ? src[0] : kEnd;
  for (u32 k = 1; k < n; ++k) {
    u8 b = src[k];
    // The start index is at most 32767, inside the table. For s = 97 and b = 98 it is 12544 ^ 97 =
    // 12641 with step 22382, so a collision moves on to 12641 - 22382 + 35023 = 25282. The table
    // size is prime and at most 32509 slots fill up, so the probe reaches a match or a free slot.
    i32 i = i32((u32(b) << 7) ^ s);
    i32 step = i == 0 ? 1 : i32(kTableSize) - i;
    for (;;) {
      const Slot& slot = dict_[i];
      if (slot.code == kEmpty || (slot.prefix == s && slot.character == b)) break;
      i -= step;
      if (i < 0) i += i32(kTableSize);
    }
    Slot& slot = dict_[i];
    if (slot.code != kEmpty) {
      s = slot.code;
      continue;
    }
    slot.code = next_free_++;
    slot.prefix = u16(s);
    slot.character = b;
    put(s);
    s = b;
    // The reset code goes out at the old width before the width drops to 9, because the decoder
    // reads it at the old width too. The same order holds for widening: at next_free_ = 512 the
    // widen code takes 9 bits and the next code 10. Testing the reset first keeps the width at 15
    // or below.
    if (next_free_ > 32767) {
      put(kReset);
      reset_dictionary();
    } else if (next_free_ > threshold_) {
      put(kWiden);
      ++width_;
      threshold_ = u16(threshold_ * 2 + 1);
    }
  }
  put(s);
  put(kEnd);
  return overflow ? -1 : i64(bits);
}

int Lzw::expand_file(const char* name) {
  u32 size = 0;
  u8* data = read_whole(name, size);
  if (!data) return 0;
  // A stream without its end code decodes to the end of its input.
  i32 n = expand(data, size, nullptr, 0);
  if (n < 0) {
    MEM_DEL(data);
    return 0;
  }
  // The counting pass has already proved the stream, so damage is found before the output is
  // allocated.
  u8* result = static_cast<u8*>(MEM_ADD(u32(n) + 5));
  i32 m = expand(data, size, result, u32(n));
  MEM_DEL(data);
  if (m != n) {
    MEM_DEL(result);
    return 0;
  }
  // X.SAV.LZW gives X.SAV; a name with one extension (or none) is replaced.
  std::string out = name;
  // The search for a second dot starts at the file name, so dots in folder names do not count.
  size_t base = size_t(base_name(name) - name);
  size_t dot = out.rfind('.');
  if (dot != std::string::npos && dot >= base && out.substr(base, dot - base).find('.') != std::string::npos)
    out.resize(dot);
  bool ok = plat::write_file_atomic(out.c_str(), result, size_t(n));
  MEM_DEL(result);
  return ok ? 1 : 0;
}

int Lzw::compress_file(const char* name) {
  plat::FileInfo info;
  if (!plat::get_file_info(name, info) || info.is_dir() || info.size == 0) return 0;
  if (has_lzw_extension(name) || name_equal_nocase(base_name(name), "compress.exe")) return 0;
  u32 size = 0;
  u8* data = read_whole(name, size);
  if (!data) return 0;
  if (size == 0) {
    MEM_DEL(data);
    return 0;
  }
  i64 bits = compress(data, size, nullptr, 0);
  // The length is rounded up to whole bytes: 36 bits take 5 bytes. The second pass repeats the
  // first exactly, so it fits.
  u32 bytes = u32((bits + 7) / 8);
  u8* packed = static_cast<u8*>(MEM_ADD_CLEAR(bytes));
  compress(data, size, packed, bytes);
  MEM_DEL(data);
  std::string out = std::string(name) + ".lzw";
  bool ok = plat::write_file_atomic(out.c_str(), packed, bytes);
  MEM_DEL(packed);
  return ok ? 1 : 0;
}

// Grows the array by one entry per call, which may move it; pointers from entries() do not survive
// this.
void Lzw::add_entry(const PackEntry& e) {
  entries_ = static_cast<PackEntry*>(entries_ ? MEM_RESIZE(entries_, u32(sizeof(PackEntry)) * (entry_count_ + 1))
                                              : MEM_ADD(u32(sizeof(PackEntry))));
  entries_[entry_count_++] = e;
}

// Compresses every file below `folder` (relative, "" or ending in '\'): beside
// itself, or appended to pack_data.
bool Lzw::collect(const char* folder, bool pack, std::vector<u8>* pack_data) {
  std::string pattern = std::string(folder) + "*.*";
  std::vector<plat::FileInfo> found;
  plat::FindFile ff;
  plat::FileInfo fi;
  // The listing is finished before any file is written, so new ".lzw" files do not turn up in it,
  // and no search stays open during the recursion.
  for (bool more = ff.first(pattern.c_str(), fi); more; more = ff.next(fi)) found.push_back(fi);
  ff.close();
  for (const plat::FileInfo& f : found) {
    if (f.name == "." || f.name == "..") continue;
    std::string path = std::string(folder) + f.name;
    if (f.is_dir()) {
      if (path.size() + 1 >= sizeof(PackEntry::folder)) continue;
      if (!collect((path + "\\").c_str(), pack, pack_data)) return false;
      continue;
    }
    if (f.size == 0 || has_lzw_extension(f.name.c_str()) || name_equal_nocase(f.name.c_str(), "compress.exe")) continue;
    // Strictly shorter than the fields, so the zeroed entry keeps its terminators.
    if (std::strlen(folder) >= sizeof(PackEntry::folder) || f.name.size() >= sizeof(PackEntry::name)) continue;
    PackEntry e = {};
    std::memcpy(e.folder, folder, std::strlen(folder));
    std::memcpy(e.name, f.name.data(), f.name.size());
    if (pack) {
      u32 size = 0;
      u8* data = read_whole(path.c_str(), size);
      if (!data) continue;
      i64 bits = compress(data, size, nullptr, 0);
      u32 bytes = u32((bits + 7) / 8);
      std::vector<u8> packed(bytes);
      compress(data, size, packed.data(), bytes);
      MEM_DEL(data);
      e.offset = u32(pack_data->size());
      e.size = bytes;
      pack_data->insert(pack_data->end(), packed.begin(), packed.end());
    } else {
      if (!compress_file(path.c_str())) continue;
      // Here offset and size describe the uncompressed files laid end to end: sizes 100 and 40
      // give offsets 0 and 100. In pack mode they describe the compressed streams instead.
      e.offset = entry_count_ ? entries_[entry_count_ - 1].offset + entries_[entry_count_ - 1].size : 0;
      e.size = u32(f.size);
      if (*folder)
        std::printf("%s%s compressed\n", folder, f.name.c_str());
      else
        std::printf("%s compressed\n", f.name.c_str());
    }
    add_entry(e);
  }
  return true;
}

int Lzw::compress_folder(const char* table_name) {
  entry_count_ = 0;
  collect("", false, nullptr);
  ByteWriter out;
  out.put_u32(entry_count_);
  for (u32 k = 0; k < entry_count_; ++k) write_entry(out, entries_[k]);
  return plat::write_file_atomic(table_name, out.data(), out.size()) ? 1 : 0;
}

// Works in two steps because offsets count from the start of the pack and so depend on how many
// entries remain. An existing pack of the same name is dropped first.
int Lzw::pack_folder(const char* pack_name) {
  entry_count_ = 0;
  std::vector<u8> data;
  collect("", true, &data);
  // The pack being written is not part of itself.
  u32 kept = 0;
  std::vector<u8> streams;
  std::vector<PackEntry> list;
  for (u32 k = 0; k < entry_count_; ++k) {
    PackEntry e = entries_[k];
    std::string path = std::string(e.folder) + e.name;
    if (plat::names_equal_nocase(path, pack_name)) continue;
    streams.insert(streams.end(), data.begin() + e.offset, data.begin() + e.offset + e.size);
    e.offset = 0;
    list.push_back(e);
    ++kept;
  }
  ByteWriter out;
  out.put_u32(kept);
  // Two streams of 10 and 20 bytes start at 4 + 2 * 158 = 320 and at 330.
  u32 offset = 4 + kept * kPackEntrySize;
  for (PackEntry& e : list) {
    e.offset = offset;
    offset += e.size;
    write_entry(out, e);
  }
  out.put_bytes(streams.data(), streams.size());
  return plat::write_file_atomic(pack_name, out.data(), out.size()) ? 1 : 0;
}

int Lzw::unpack(const char* pack_name) {
  u32 size = 0;
  u8* data = read_whole(pack_name, size);
  if (!data) return 0;
  int ok = 1;
  u32 count = size >= 4 ? le::u32_at(data) : 0;
  // Dividing the space that is there, rather than multiplying the count, keeps a huge count from
  // wrapping.
  if (size < 4 || count > (size - 4) / kPackEntrySize) ok = 0;
  for (u32 k = 0; ok && k < count; ++k) {
    const u8* rec = data + 4 + size_t(k) * kPackEntrySize;
    PackEntry e = {};
    // One byte less than each field is copied into a zeroed entry, so both texts end in a null
    // whatever the file holds.
    std::memcpy(e.folder, rec, sizeof e.folder - 1);
    std::memcpy(e.name, rec + 100, sizeof e.name - 1);
    e.offset = le::u32_at(rec + 150);
    e.size = le::u32_at(rec + 154);
    // Subtracting after the offset test avoids the wrap that offset + size could have.
    if (e.offset > size || e.size > size - e.offset || !e.name[0] || !safe_component_path(e.folder, true) ||
        !safe_component_path(e.name, false)) {
      ok = 0;
      break;
    }
    // Create the folders one by one.
    std::string folder;
    // The folder text ends in a separator, so its last component is created too.
    for (const char* p = e.folder; *p; ++p) {
      if (*p == '\\' || *p == '/') {
        if (!plat::dir_exists(folder.c_str())) plat::create_directory(folder.c_str());
        folder += '\\';
      } else {
        folder += *p;
      }
    }
    i32 n = expand(data + e.offset, e.size, nullptr, 0);
    if (n < 0) {
      ok = 0;
      break;
    }
    // The spare byte gives even an empty file a real buffer; a null destination would mean
    // counting only. Entries are written one at a time, so files before a bad entry remain.
    std::vector<u8> out(size_t(n) + 1);
    expand(data + e.offset, e.size, out.data(), u32(n));
    std::string path = std::string(e.folder) + e.name;
    if (!plat::write_file_atomic(path.c_str(), out.data(), size_t(n))) ok = 0;
  }
  MEM_DEL(data);
  return ok;
}
