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
