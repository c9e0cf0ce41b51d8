#pragma once
// The blocks of a saved game's sections: an image of N bytes is a u16
// length, then the N bytes.
#include "platform/bytes.h"

inline void put_saved_image(ByteWriter& w, const u8* bytes, u16 n) {
  w.put_u16(n);
  w.put_bytes(bytes, n);
}

// The N bytes of an image of exactly N bytes; null (the reader failed) when
// the stream ends first or the stored length differs.
inline const u8* take_saved_image(ByteReader& r, u16 n) {
  if (r.take_u16() != n) {
    r.fail();
    return nullptr;
  }
  return r.take_span(n);
}
