#pragma once
// Small text helpers every folder shares. Names of files, textures, models
// and script entries are compared without regard to case: ASCII letters
// fold to lower case, other bytes compare as unsigned values.
#include <cstddef>
#include <cstring>

#include "platform/types.h"

namespace plat {

constexpr char fold_ascii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

}  // namespace plat

// Negative, zero or positive as `a` sorts before, with or after `b`.
inline int compare_nocase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    const int ca = u8(plat::fold_ascii(*a)), cb = u8(plat::fold_ascii(*b));
    if (ca != cb) return ca - cb;
    if (!ca) return 0;
  }
}

inline bool equal_nocase(const char* a, const char* b) { return compare_nocase(a, b) == 0; }

// Copies `text` (null: empty) into a field of `size` bytes, cut to fit and
// always terminated.
inline void copy_text(char* dest, size_t size, const char* text) {
  if (size == 0) return;
  size_t n = text ? std::strlen(text) : 0;
  if (n > size - 1) n = size - 1;
  if (n) std::memcpy(dest, text, n);
  dest[n] = 0;
}
