/*
 * Encodes and decodes escape-based run-length data. One decoding loop pulls bytes through a
 * callback and one encoding loop pushes pieces through another, so the memory and file variants
 * differ only in the callback they pass. A callback that returns false stops the loop, and the
 * caller gets -1.
 */
#include "core/rle.h"

#include <cstring>
#include <vector>

#include "core/file.h"

namespace {

// Shared decoding loop over a byte source.
template <typename Next>
i32 decode_with(Next next, u8* dest, u32 dest_size, u8 e) {
  u32 n = 0;
  for (;;) {
    u8 b;
    if (!next(b)) return -1;
    if (b != e) {
      if (n >= dest_size) return -1;
      dest[n++] = b;
      continue;
    }
    u8 k, v;
    if (!next(k)) return -1;
    if (k == 0) return i32(n);
    if (!next(v)) return -1;
    // Since n never passes dest_size, the subtraction cannot wrap, as n + k might.
    if (k > dest_size - n) return -1;
    std::memset(dest + n, v, k);
    n += k;
  }
}

// Calls emit(bytes, length) for each literal run and triple, then the end code.
template <typename Emit>
bool encode_with(const u8* data, u32 count, u8 e, Emit emit) {
  u32 i = 0;
  while (i < count) {
    u8 v = data[i];
    u32 run = 1;
    while (i + run < count && data[i + run] == v) ++run;
    i += run;
    // The escape byte needs a triple even when single, as a bare one would start a code. Other
    // values use triples from three copies up, where a triple is no longer than the literals.
    if (v == e || run >= 3) {
      // Stopping at 255 or less leaves a remainder of at least 1, never the 0 that means end: 600
      // copies become 255, 255 and 90.
      while (run > 255) {
        const u8 triple[3] = {e, 255, v};
        if (!emit(triple, 3)) return false;
        run -= 255;
      }
      const u8 triple[3] = {e, u8(run), v};
      if (!emit(triple, 3)) return false;
    } else {
      const u8 lits[2] = {v, v};
      if (!emit(lits, run)) return false;
    }
  }
  const u8 end[2] = {e, 0};
  return emit(end, 2);
}

}  // namespace

i32 Rle::decode_filemem(FileMem& in, u8* dest, u32 dest_size, u8 escape) {
  return decode_with([&](u8& b) { return in.read(&b, 1) != 0; }, dest, dest_size, escape);
}

i32 Rle::decode_file(File& in, u8* dest, u32 dest_size, u8 escape) {
  return decode_with([&](u8& b) { return in.read(&b, 1) != 0; }, dest, dest_size, escape);
}

i32 Rle::decode(const u8* coded, u32 size, u8* dest, u32 dest_size, u8 escape, u32* consumed) {
  u32 pos = 0;
  i32 n = decode_with(
      [&](u8& b) {
        if (pos >= size) return false;
        b = coded[pos++];
        return true;
      },
      dest, dest_size, escape);
  // Set on failure too, to the bytes taken before decoding stopped.
  if (consumed) *consumed = pos;
  return n;
}

u32 Rle::encoded_size(const u8* data, u32 count, u8 escape) {
  u32 size = 0;
  // Running the real encoder keeps this equal to what encode writes; empty input gives 2, the end
  // code alone.
  encode_with(data, count, escape, [&](const u8*, u32 n) {
    size += n;
    return true;
  });
  return size;
}

i32 Rle::encode(const u8* data, u32 count, u8* dest, u32 dest_size, u8 escape) {
  u32 size = 0;
  bool ok = encode_with(data, count, escape, [&](const u8* bytes, u32 n) {
    if (n > dest_size - size) return false;
    std::memcpy(dest + size, bytes, n);
    size += n;
    return true;
  });
  return ok ? i32(size) : -1;
}

// On failure, the pieces already written stay in the file.
i32 Rle::encode_to_file(const u8* data, u32 count, File& out, u8 escape) {
  u32 size = 0;
  bool ok = encode_with(data, count, escape, [&](const u8* bytes, u32 n) {
    if (!out.write(bytes, n)) return false;
    size += n;
    return true;
  });
  return ok ? i32(size) : -1;
}
