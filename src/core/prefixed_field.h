#pragma once
// The file service's "field" write and read over a byte stream: in
// record-prefix mode a field is a u16 length, then the bytes (File::write,
// FileMem::read); otherwise the bytes alone. Reading a prefixed field copies
// min(size, stored length) bytes (all of them when the stored length is 0),
// skips what the stored field has beyond the size and zero-fills what it
// lacks, so records that changed size still read. The value is
// little-endian (anything le::get and le::put know).
#include <cstring>

#include "platform/bytes.h"

template <typename T>
void put_prefixed_field(ByteWriter& w, const T& v, bool prefixed) {
  if (prefixed) w.put_u16(u16(sizeof(T)));
  w.put(v);
}

// False (reader failed, value zeroed) when the stream ends inside the field.
template <typename T>
bool take_prefixed_field(ByteReader& r, T& v, bool prefixed) {
  if (!prefixed) return r.take_into(v);
  u8 bytes[sizeof(T)] = {};
  u32 stored = r.take_u16();
  u32 amount = stored != 0 && stored < sizeof(T) ? stored : u32(sizeof(T));
  u32 need = stored > amount ? stored : amount;
  const u8* p = r.take_span(need);
  if (p) std::memcpy(bytes, p, amount);
  le::get(bytes, v);
  return p != nullptr;
}

// A block of `size` bytes behind its u16 length (0 when the block is 65536
// bytes or longer).
inline void put_prefixed_block(ByteWriter& w, const void* data, u32 size) {
  w.put_u16(size >= 65536 ? 0 : u16(size));
  w.put_bytes(data, size);
}

// Reads a block stored as above into `out` (`size` bytes) by the same rule
// as a field: a shorter stored block is zero-filled, a longer one's excess
// skipped. False (reader failed) when the stream ends inside it.
inline bool take_prefixed_block(ByteReader& r, void* out, u32 size) {
  u32 stored = r.take_u16();
  u32 amount = stored != 0 && stored < size ? stored : size;
  u32 need = stored > amount ? stored : amount;
  const u8* p = r.take_span(need);
  if (!p) amount = 0;
  if (amount) std::memcpy(out, p, amount);
  if (amount < size) std::memset(static_cast<u8*>(out) + amount, 0, size - amount);
  return p != nullptr;
}
