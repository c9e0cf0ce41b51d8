/*
 * Edits a NUL-terminated text in a fixed array, cutting whatever passes kCapacity. assign and
 * append do the copying for the assignment and += forms. repeat also writes the scratch buffer
 * behind substr, upper and lower, so it overwrites their earlier results too.
 */
#include "core/str.h"

#include <cctype>
#include <cstring>

#include "core/misc.h"

namespace {
char g_scratch[Str::kCapacity + 1];
}

void Str::assign(const char* s) {
  if (!s) s = "";
  std::strncpy(text_, s, kCapacity);  // NUL-fills the rest
  text_[kCapacity] = 0;
}

Str& Str::operator=(i32 value) {
  assign(misc.format_int(value, 1));
  return *this;
}

Str& Str::operator+=(i32 value) { return append(misc.format_int(value, 1)); }

Str& Str::append(const char* s) {
  if (!s) return *this;
  int have = len();
  int room = kCapacity - have;
  // Measured before anything is written, so appending a text to itself adds it just once. With 390
  // characters held, 25 more are cut to 10.
  int n = int(strnlen(s, size_t(room)));
  std::memmove(text_ + have, s, size_t(n));
  text_[have + n] = 0;
  text_[kCapacity] = 0;
  return *this;
}

Str& Str::append_char(char c) {
  int have = len();
  if (have < kCapacity) {
    text_[have] = c;
    text_[have + 1] = 0;
  }
  return *this;
}

void Str::repeat(int n) {
  if (n < 2) return;
  // append changes text_, so the copies are taken from a snapshot of the original.
  std::memcpy(g_scratch, text_, sizeof g_scratch);
  for (int i = 1; i < n && len() < kCapacity; ++i) append(g_scratch);
}

const char* Str::substr(int start, int length) const {
  int n = len();
  if (start < 0) start = 0;
  if (start >= n) {
    g_scratch[0] = 0;
    return g_scratch;
  }
  // A length below 1 means the rest. The tail already ends in a NUL, so it is returned in place
  // and changes with this text.
  if (length < 1 || start + length > n) return text_ + start;
  std::memcpy(g_scratch, text_ + start, size_t(length));
  g_scratch[length] = 0;
  return g_scratch;
}

const char* Str::upper() const {
  int i = 0;
  for (; text_[i]; ++i) g_scratch[i] = char(std::toupper(static_cast<unsigned char>(text_[i])));
  g_scratch[i] = 0;
  return g_scratch;
}

const char* Str::lower() const {
  int i = 0;
  for (; text_[i]; ++i) g_scratch[i] = char(std::tolower(static_cast<unsigned char>(text_[i])));
  g_scratch[i] = 0;
  return g_scratch;
}

int Str::find(const char* s) const {
  if (!s) return -1;
  const char* p = std::strstr(text_, s);
  return p ? int(p - text_) : -1;
}

int Str::len() const { return int(strnlen(text_, kCapacity)); }
