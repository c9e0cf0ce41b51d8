/*
 * Implements the character operations behind `code_page` for four character sets, and the CharPtr
 * helpers built on them. Set 0 works on bytes, sets 1 and 3 share the Mb template but test lead
 * bytes differently, and set 2 works on 16-bit units. Each set is a table of functions;
 * set_code_page copies one into the global table, through which CharPtr reads, steps and writes.
 * Set 3 also depends on the g_lead3 flags, which are filled when that set is selected. Text
 * prepared under one set may have other character widths, or another terminator size, after a
 * switch.
 */
#include "core/code_page.h"

#include <cstdlib>
#include <cstring>

#include "core/err.h"
#include "core/file_txt.h"
#include "core/misc.h"
#include "platform/locale.h"

namespace {

// The cast to u8 matters where char is signed: byte 0xE0 would otherwise widen to 0xFFFFFFE0 and
// match no code.
inline u8 byte_at(const char* p) { return u8(*p); }

// ------------------------------------------------------------ set 0: bytes

u32 b_get(const char* p) { return byte_at(p); }
char* b_next(const char* p) { return const_cast<char*>(*p ? p + 1 : p); }
char* b_put(char* p, u32 code) {
  *p = char(code & 0xFF);
  return p + 1;
}
u32 b_length(const char* p) { return u32(std::strlen(p)); }
char* b_copy(char* d, const char* s) { return std::strcpy(d, s); }
// strncpy fills the rest of the n bytes with zeros, but writes no terminator when s has n or more
// bytes. b_append_n differs: strncat ends the result with one, so it may write n + 1 bytes.
char* b_copy_n(char* d, const char* s, u32 n) { return std::strncpy(d, s, n); }
char* b_append(char* d, const char* s) { return std::strcat(d, s); }
char* b_append_n(char* d, const char* s, u32 n) { return std::strncat(d, s, n); }
// The match is tested before the end, so code 0 finds the terminator. Codes above 0xFF cannot
// equal a byte and give null.
char* b_find(const char* p, u32 code) {
  for (;; ++p) {
    if (byte_at(p) == code) return const_cast<char*>(p);
    if (!*p) return nullptr;
  }
}
char* b_find_last(const char* p, u32 code) {
  const char* found = nullptr;
  for (;; ++p) {
    if (byte_at(p) == code) found = p;
    if (!*p) return const_cast<char*>(found);
  }
}
char* b_find_text(const char* p, const char* t) { return const_cast<char*>(std::strstr(p, t)); }
int b_compare(const char* a, const char* b) { return std::strcmp(a, b); }
int b_compare_n(const char* a, const char* b, u32 n) { return std::strncmp(a, b, n); }
// Testing only ca for zero is enough: the codes are equal by then, so both texts end together. The
// result is the difference of the lowered codes, not just -1 or 1.
int b_collate_nocase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    int ca = int(plat::locale_to_lower(byte_at(a))), cb = int(plat::locale_to_lower(byte_at(b)));
    if (ca != cb || !ca) return ca - cb;
  }
}
int b_collate_n_nocase(const char* a, const char* b, u32 n) {
  for (; n; --n, ++a, ++b) {
    int ca = int(plat::locale_to_lower(byte_at(a))), cb = int(plat::locale_to_lower(byte_at(b)));
    if (ca != cb || !ca) return ca - cb;
  }
  return 0;
}
char* b_lower(char* p) {
  for (char* q = p; *q; ++q) *q = char(plat::locale_to_lower(byte_at(q)));
  return p;
}
char* b_upper(char* p) {
  for (char* q = p; *q; ++q) *q = char(plat::locale_to_upper(byte_at(q)));
  return p;
}

// ------------------------------------------------- characters of sets 1, 3

// Sets 1 and 3 differ only in how lead bytes are known.
bool g_lead3[256] = {};
bool lead1(u8 b) { return plat::is_lead_byte(b); }
bool lead3(u8 b) { return g_lead3[b]; }

// Taking the lead-byte test as a template argument gives each set its own static functions, whose
// plain addresses fit the CodePage fields.
template <bool (*Lead)(u8)>
struct Mb {
  // Bytes of the character at p (0 at the terminator).
  static u32 width(const char* p) {
    if (!*p) return 0;
    return (Lead(byte_at(p)) && p[1]) ? 2 : 1;
  }
  // Bytes 81 40, with 81 a lead byte, give 0x8140. At the terminator width is 0 and the result is
  // 0, which the loops below use as their end mark.
  static u32 get(const char* p) { return width(p) == 2 ? u32(byte_at(p)) << 8 | byte_at(p + 1) : byte_at(p); }
  static char* next(const char* p) { return const_cast<char*>(p + width(p)); }
  static u32 length(const char* p) {
    u32 n = 0;
    for (; *p; p += width(p)) ++n;
    return n;
  }
  // Bytes taken by at most n characters of p.
  static u32 bytes_of(const char* p, u32 n) {
    // With "A" followed by the pair 81 40, n = 2 gives 3 bytes. The walk ends early at the
    // terminator, which is not counted.
    const char* q = p;
    for (; n && *q; --n) q += width(q);
    return u32(q - p);
  }
  // Bytes of whole characters of p that fit in n bytes.
  static u32 fitting_bytes(const char* p, u32 n) {
    // A character that would cross the limit is left out whole: for "A" followed by the pair 81
    // 40, n = 2 gives 1 byte, and n = 3 gives 3.
    const char* q = p;
    for (;;) {
      u32 w = width(q);
      if (!w || u32(q - p) + w > n) return u32(q - p);
      q += w;
    }
  }
  // Stepping by whole characters keeps a trail byte from matching: in 81 5C the code seen is
  // 0x815C, so a search for 0x5C passes over it. Code 0 finds the terminator.
  static char* find(const char* p, u32 code) {
    for (;; p += width(p)) {
      if (get(p) == code) return const_cast<char*>(p);
      if (!*p) return nullptr;
    }
  }
  static char* find_last(const char* p, u32 code) {
    const char* found = nullptr;
    for (;; p += width(p)) {
      if (get(p) == code) found = p;
      if (!*p) return const_cast<char*>(found);
    }
  }
  // Tries a match only at character starts, so t cannot match from a trail byte. An empty t
  // matches at p.
  static char* find_text(const char* p, const char* t) {
    size_t n = std::strlen(t);
    for (;; p += width(p)) {
      if (std::strncmp(p, t, n) == 0) return const_cast<char*>(p);
      if (!*p) return nullptr;
    }
  }
  // Code order over at most n characters (or bytes), optionally folded.
  static int order(const char* a, const char* b, u32 n, bool by_bytes, u32 (*fold)(u32)) {
    // The limit is measured along a alone. When counting bytes, a character that begins before the
    // limit is compared whole, so n = 1 still compares both bytes of a double-byte character.
    u32 used = 0;
    while (used < n) {
      u32 ca = get(a), cb = get(b);
      if (fold) {
        ca = fold(ca);
        cb = fold(cb);
      }
      if (ca != cb) return ca < cb ? -1 : 1;
      if (!ca) return 0;
      used += by_bytes ? width(a) : 1;
      a += width(a);
      b += width(b);
    }
    return 0;
  }
};

using Mb1 = Mb<lead1>;
using Mb3 = Mb<lead3>;

// Code 0x8140 becomes the bytes 81 40, and codes up to 0xFF take one byte. No terminator is
// written; the caller continues from the returned address.
char* mb_put(char* p, u32 code) {
  if (code > 0xFF) {
    *p++ = char(code >> 8);
    *p++ = char(code & 0xFF);
  } else {
    *p++ = char(code);
  }
  return p;
}

// Double-byte codes pass through unchanged, so case folding in set 1 touches single-byte
// characters only.
u32 map_lower(u32 c) { return c > 0xFF ? c : plat::locale_to_lower(c); }
u32 map_upper(u32 c) { return c > 0xFF ? c : plat::locale_to_upper(c); }

// Set 1: the platform's multi-byte characters.
char* m1_copy_n(char* d, const char* s, u32 n) {
  // The padding is one zero byte for each missing character. For "A" plus the pair 81 40 and n =
  // 5, 3 bytes are copied and 3 zeros follow. When s has n or more characters no terminator is
  // written.
  u32 bytes = Mb1::bytes_of(s, n);
  u32 chars = 0;
  for (const char* q = s; q < s + bytes; q += Mb1::width(q)) ++chars;
  std::memcpy(d, s, bytes);
  if (chars < n) std::memset(d + bytes, 0, n - chars);
  return d;
}
char* m1_copy_n_bytes(char* d, const char* s, u32 n) {
  // Exactly n bytes of d are written. A double-byte character cut by the limit is replaced by zero
  // padding, but a source that fills n bytes exactly leaves no terminator.
  u32 bytes = Mb1::fitting_bytes(s, n);
  std::memcpy(d, s, bytes);
  if (bytes < n) std::memset(d + bytes, 0, n - bytes);
  return d;
}
char* m1_append_n(char* d, const char* s, u32 n) {
  // The terminator is written in addition to the copied characters, so d needs room for up to 2 *
  // n + 1 bytes after its present text.
  char* end = d + std::strlen(d);
  u32 bytes = Mb1::bytes_of(s, n);
  std::memcpy(end, s, bytes);
  end[bytes] = 0;
  return d;
}
char* m1_append_n_bytes(char* d, const char* s, u32 n) {
  char* end = d + std::strlen(d);
  u32 bytes = Mb1::fitting_bytes(s, n);
  std::memcpy(end, s, bytes);
  end[bytes] = 0;
  return d;
}
// ~0u serves as no limit; the comparison then ends at the first difference or at the common
// terminator.
int m1_compare(const char* a, const char* b) { return Mb1::order(a, b, ~0u, false, nullptr); }
int m1_compare_n(const char* a, const char* b, u32 n) { return Mb1::order(a, b, n, false, nullptr); }
int m1_compare_n_bytes(const char* a, const char* b, u32 n) { return Mb1::order(a, b, n, true, nullptr); }
int m1_collate_nocase(const char* a, const char* b) { return Mb1::order(a, b, ~0u, false, map_lower); }
int m1_collate_n_nocase(const char* a, const char* b, u32 n) { return Mb1::order(a, b, n, false, map_lower); }
template <u32 (*Map)(u32)>
char* m1_map_text(char* p) {
  for (char* q = p; *q; q += Mb1::width(q))
    if (Mb1::width(q) == 1) *q = char(Map(byte_at(q)));
  return p;
}

// Set 3: lead bytes from the code-page file, with operations of its own.
char* m3_copy_n(char* d, const char* s, u32 n) {
  // Unlike the set 1 version, this ends the copy with a terminator and adds no other padding, so d
  // needs one byte beyond the copied characters.
  u32 bytes = Mb3::bytes_of(s, n);
  std::memcpy(d, s, bytes);
  d[bytes] = 0;
  return d;
}
char* m3_append_n(char* d, const char* s, u32 n) {
  char* end = d + std::strlen(d);
  u32 bytes = Mb3::bytes_of(s, n);
  std::memcpy(end, s, bytes);
  end[bytes] = 0;
  return d;
}
// Only ASCII letters change, whatever the platform's locale; 'A' (65) becomes 'a' (97).
u32 m3_to_lower(u32 c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }
u32 m3_to_upper(u32 c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }
// Walks while the codes agree, at most n characters: 1 when it stopped early
// on a difference, else 0 (no order is given).
int m3_bounded(const char* a, const char* b, u32 n, u32 (*fold)(u32)) {
  // "AB" against "AC" gives 0 for n = 1 and 1 for n = 2. Texts that end together before n also
  // give 0, as both codes are then zero.
  u32 walked = 0;
  u32 ca = 0, cb = 0;
  while (walked < n) {
    ca = fold(Mb3::get(a));
    cb = fold(Mb3::get(b));
    if (ca != cb || !ca) break;
    a = Mb3::next(a);
    b = Mb3::next(b);
    ++walked;
  }
  return (walked < n && ca != cb) ? 1 : 0;
}
u32 same(u32 c) { return c; }
int m3_compare_n(const char* a, const char* b, u32 n) { return m3_bounded(a, b, n, same); }
int m3_collate_n_nocase(const char* a, const char* b, u32 n) { return m3_bounded(a, b, n, m3_to_lower); }
// Returns the difference of the first unequal codes. A text that is a prefix of the other sorts
// first, because its terminator reads as 0.
int m3_collate_with(const char* a, const char* b, u32 (*fold)(u32)) {
  for (;;) {
    u32 ca = fold(Mb3::get(a)), cb = fold(Mb3::get(b));
    if (ca != cb || !ca) return int(ca) - int(cb);
    a = Mb3::next(a);
    b = Mb3::next(b);
  }
}
int m3_collate(const char* a, const char* b) { return m3_collate_with(a, b, same); }
int m3_collate_nocase(const char* a, const char* b) { return m3_collate_with(a, b, m3_to_lower); }
template <u32 (*Map)(u32)>
char* m3_map_text(char* p) {
  for (char* q = p; *q;) {
    u32 c = Mb3::get(q);
    u32 m = Map(c);
    char* after = Mb3::next(q);
    if (m != c) mb_put(q, m);  // ASCII maps to ASCII, so widths agree
    q = after;
  }
  return p;
}

// ------------------------------------------------- set 2: 16-bit units

inline u16 unit(const char* p) {
  // Copying through memcpy lets p be any byte address, with no need for 2-byte alignment.
  u16 v;
  std::memcpy(&v, p, 2);
  return v;
}
inline void set_unit(char* p, u16 v) { std::memcpy(p, &v, 2); }

u32 w_units(const char* p) {
  u32 n = 0;
  while (unit(p + 2 * n)) ++n;
  return n;
}
u32 w_get(const char* p) { return u32(byte_at(p)) << 8 | byte_at(p + 1); }
char* w_next(const char* p) { return const_cast<char*>(unit(p) ? p + 2 : p); }
char* w_put(char* p, u32 code) {
  p[0] = char(code >> 8 & 0xFF);
  p[1] = char(code & 0xFF);
  return p + 2;
}
u32 w_byte_length(const char* p) { return w_units(p) * 2; }
char* w_copy(char* d, const char* s) {
  // The added unit carries the terminator along, and memmove allows d and s to overlap.
  std::memmove(d, s, size_t(w_units(s) + 1) * 2);
  return d;
}
char* w_copy_n(char* d, const char* s, u32 n) {
  // The whole of s is measured first, so it must end in a zero unit even when n is small. Exactly
  // n units are written, with no terminator when s has n or more.
  u32 len = w_units(s);
  u32 take = len < n ? len : n;
  std::memmove(d, s, size_t(take) * 2);
  if (take < n) std::memset(d + size_t(take) * 2, 0, size_t(n - take) * 2);
  return d;
}
// An odd byte limit is rounded down to whole units: n = 5 copies 2 units and leaves the fifth byte
// alone.
char* w_copy_n_bytes(char* d, const char* s, u32 n) { return w_copy_n(d, s, n / 2); }
char* w_append(char* d, const char* s) {
  w_copy(d + size_t(w_units(d)) * 2, s);
  return d;
}
char* w_append_n(char* d, const char* s, u32 n) {
  // The terminator comes on top of the n units, so up to n + 1 units are written after the present
  // text.
  char* end = d + size_t(w_units(d)) * 2;
  u32 len = w_units(s);
  u32 take = len < n ? len : n;
  std::memmove(end, s, size_t(take) * 2);
  set_unit(end + size_t(take) * 2, 0);
  return d;
}
char* w_append_n_bytes(char* d, const char* s, u32 n) { return w_append_n(d, s, n / 2); }
char* w_find(const char* p, u32 code) {
  for (;; p += 2) {
    if (unit(p) == code) return const_cast<char*>(p);
    if (!unit(p)) return nullptr;
  }
}
char* w_find_last(const char* p, u32 code) {
  const char* found = nullptr;
  for (;; p += 2) {
    if (unit(p) == code) found = p;
    if (!unit(p)) return const_cast<char*>(found);
  }
}
char* w_find_text(const char* p, const char* t) {
  u32 n = w_units(t);
  for (;; p += 2) {
    if (std::memcmp(p, t, size_t(n) * 2) == 0) {
      bool match = true;
      for (u32 i = 0; i < n && match; ++i)
        if (!unit(p + 2 * i)) match = false;
      if (match) return const_cast<char*>(p);
    }
    if (!unit(p)) return nullptr;
  }
}
u32 w_lower(u32 c) { return plat::locale_to_lower(c); }
int w_order(const char* a, const char* b, u32 n, u32 (*fold)(u32)) {
  for (; n; --n, a += 2, b += 2) {
    u32 ca = unit(a), cb = unit(b);
    if (fold) {
      ca = fold(ca);
      cb = fold(cb);
    }
    if (ca != cb) return ca < cb ? -1 : 1;
    if (!ca) return 0;
  }
  return 0;
}
int w_compare(const char* a, const char* b) { return w_order(a, b, ~0u, nullptr); }
int w_compare_n(const char* a, const char* b, u32 n) { return w_order(a, b, n, nullptr); }
int w_compare_n_bytes(const char* a, const char* b, u32 n) { return w_order(a, b, n / 2, nullptr); }
int w_collate_nocase(const char* a, const char* b) { return w_order(a, b, ~0u, w_lower); }
int w_collate_n_nocase(const char* a, const char* b, u32 n) { return w_order(a, b, n, w_lower); }
template <u32 (*Map)(u32)>
char* w_map_text(char* p) {
  for (char* q = p; unit(q); q += 2) set_unit(q, u16(Map(unit(q))));
  return p;
}

// ------------------------------------------------------------ the sets

constexpr CodePage kSet0 = {
    1,
    b_get,
    b_next,
    b_put,
    b_length,
    b_length,
    b_copy,
    b_copy_n,
    b_copy_n,
    b_append,
    b_append_n,
    b_append_n,
    b_find,
    b_find_last,
    b_find_text,
    b_compare,
    b_compare_n,
    b_compare_n,
    b_compare,
    b_compare_n,
    b_collate_nocase,
    b_collate_n_nocase,
    plat::locale_to_lower,
    plat::locale_to_upper,
    b_lower,
    b_upper,
};

// The entries are positional and must follow the field order of CodePage; many neighbours share a
// type, so a swapped pair would still compile. Whole-string copy and append can reuse the byte
// versions, since they never need to know where a character begins.
const CodePage kSet1 = {
    1,
    Mb1::get,
    Mb1::next,
    mb_put,
    Mb1::length,
    b_length,
    b_copy,
    m1_copy_n,
    m1_copy_n_bytes,
    b_append,
    m1_append_n,
    m1_append_n_bytes,
    Mb1::find,
    Mb1::find_last,
    Mb1::find_text,
    m1_compare,
    m1_compare_n,
    m1_compare_n_bytes,
    m1_compare,
    m1_compare_n,
    m1_collate_nocase,
    m1_collate_n_nocase,
    map_lower,
    map_upper,
    m1_map_text<map_lower>,
    m1_map_text<map_upper>,
};

// The leading 2 is the unit size, which makes CharPtr write two zero bytes as a terminator. Length
// counts units here, while byte length is twice that.
const CodePage kSet2 = {
    2,
    w_get,
    w_next,
    w_put,
    w_units,
    w_byte_length,
    w_copy,
    w_copy_n,
    w_copy_n_bytes,
    w_append,
    w_append_n,
    w_append_n_bytes,
    w_find,
    w_find_last,
    w_find_text,
    w_compare,
    w_compare_n,
    w_compare_n_bytes,
    w_compare,
    w_compare_n,
    w_collate_nocase,
    w_collate_n_nocase,
    plat::locale_to_lower,
    plat::locale_to_upper,
    w_map_text<plat::locale_to_lower>,
    w_map_text<plat::locale_to_upper>,
};

// The byte-limited entries are those of set 0 and count plain bytes without regard to characters.
// The bounded comparisons report only equal or different, so they cannot serve for sorting.
const CodePage kSet3 = {
    1,
    Mb3::get,
    Mb3::next,
    mb_put,
    Mb3::length,
    b_length,
    b_copy,
    m3_copy_n,
    b_copy_n,
    b_append,
    m3_append_n,
    b_append_n,
    Mb3::find,
    Mb3::find_last,
    b_find_text,
    b_compare,
    m3_compare_n,
    b_compare_n,
    m3_collate,
    m3_compare_n,
    m3_collate_nocase,
    m3_collate_n_nocase,
    m3_to_lower,
    m3_to_upper,
    m3_map_text<m3_to_lower>,
    m3_map_text<m3_to_upper>,
};

// Changed together with `code_page` by the functions below, so that code_page_mode names the
// installed set.
int g_mode = 0;

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads a hexadecimal number at p; false when none begins there.
bool read_hex(const char*& p, const char* end, u32& value) {
  // On false, p and value keep what they had, and the caller relies on this for its defaults.
  if (p >= end || hex_digit(*p) < 0) return false;
  value = 0;
  while (p < end && hex_digit(*p) >= 0) {
    // The cap stops value at 0xFFFFFFF at most, so the multiplication cannot overflow; further
    // digits are still consumed.
    if (value < 0x1000000) value = value * 16 + u32(hex_digit(*p));
    ++p;
  }
  return true;
}

// Flags are cleared first, so a null or empty list leaves set 3 with single-byte characters only.
void fill_lead_bytes(const char* list) {
  std::memset(g_lead3, 0, sizeof g_lead3);
  if (!list) return;
  const char* p = list;
  while (*p) {
    const char* end = std::strchr(p, ',');
    if (!end) end = p + std::strlen(p);
    const char* q = p;
    while (q < end && (*q == ' ' || *q == '\t')) ++q;
    u32 first = 0, last = 0;
    if (read_hex(q, end, first)) {
      last = first;
      if (q < end && *q == '-') {
        // "81-9F" marks 0x81 to 0x9F. A dash with no number after it leaves a range of one byte,
        // and a range whose end is below its start marks nothing.
        const char* r = q + 1;
        u32 second = 0;
        if (read_hex(r, end, second)) last = second;
      }
      // Stopping at 0xFF keeps the index inside the 256 flags even when a larger number was read.
      for (u32 b = first; b <= last && b <= 0xFF; ++b) g_lead3[b] = true;
    }
    // Moving past the comma only when there is one keeps p from stepping over the terminator.
    p = *end ? end + 1 : end;
  }
}

}  // namespace

// kSet0 is constexpr so that this can be initialized at compile time; text code run by static
// constructors already finds a filled table.
constinit CodePage code_page = kSet0;

void set_code_page(const char* locale, u32 code_page_number, int mode, const char* lead_bytes) {
  u32 locale_cp = 0;
  // The conditions run in order: the code page number is passed on only after the locale was
  // accepted. If either step fails, the caller's own number is tried next.
  if (locale && plat::select_locale(locale, locale_cp) && plat::set_multibyte_code_page(locale_cp)) {
    mode = 1;
  } else if (plat::set_multibyte_code_page(code_page_number)) {
    mode = 1;
  } else {
    err.message("Code Page %u not supported", code_page_number);
  }
  switch (mode) {
    case 0:
      code_page = kSet0;
      break;
    case 1:
      code_page = kSet1;
      break;
    case 2:
      code_page = kSet2;
      break;
    case 3:
      code_page = kSet3;
      fill_lead_bytes(lead_bytes);
      break;
    default:
      // Returning here also leaves g_mode alone, so it still matches the table in use.
      return;
  }
  g_mode = mode;
}

void load_code_page() {
  const char* name = "RESOURCE\\CODEPAGE.RES";
  if (!Misc::file_exists(name)) return;
  FileTxt txt(name);
  // Each buffer has one byte more than the limit passed to read_line.
  char locale[81], cp[81], mode[81], leads[121];
  txt.read_line(locale, 80);
  txt.read_line(cp, 80);
  txt.read_line(mode, 80);
  txt.read_line(leads, 120);
  // Text that does not start with a number converts to 0, which as a mode means set 0.
  set_code_page(locale, u32(std::strtoul(cp, nullptr, 10)), std::atoi(mode), leads);
}

int code_page_mode() { return g_mode; }

void reset_code_page() {
  plat::reset_locale();
  std::memset(g_lead3, 0, sizeof g_lead3);
  code_page = kSet0;
  g_mode = 0;
}

// ------------------------------------------------------------ CharPtr

bool CharPtr::operator<=(const char* p) const { return (!p_ || !p) ? (!p_ && !p) : p_ <= p; }
bool CharPtr::operator>(const char* p) const { return (!p_ || !p) ? (!p_ && !p) : p_ > p; }
bool CharPtr::operator>=(const char* p) const { return (!p_ || !p) ? (!p_ && !p) : p_ >= p; }

// Counts characters, not bytes. Stepping stays put at the terminator, so a large n ends there, and
// a negative n does not move.
CharPtr CharPtr::advance(int n) const {
  CharPtr r = *this;
  for (int i = 0; i < n; ++i) r.next();
  return r;
}

CharPtr CharPtr::copy_end(const char* src) const {
  // The source is measured in bytes even under double-byte sets, because the result is a byte
  // address.
  u32 n = code_page.byte_length(src);
  code_page.copy(p_, src);
  return CharPtr(p_ + n);
}

CharPtr CharPtr::copy_range(const char* from, const char* to) const {
  if (!to) return copy_end(from);
  size_t n = size_t(to - from);
  std::memmove(p_, from, n);
  std::memset(p_ + n, 0, code_page.unit_size);
  return CharPtr(p_ + n);
}

void CharPtr::copy_trimmed(const char* src, u32 n) const {
  const char* q = src;
  // Marks where the current run of blanks began; a later non-blank character clears it, so only a
  // run reaching the end survives. For "ab  c  " it ends at offset 5, and "ab  c" is kept.
  const char* blank_run = nullptr;
  while (u32(q - src) < n && code_page.get(q)) {
    u32 c = code_page.get(q);
    if (c == ' ') {
      if (!blank_run) blank_run = q;
    } else {
      blank_run = nullptr;
    }
    q = code_page.next(q);
  }
  if (!blank_run) {
    // Without trailing blanks the copy follows copy_n_bytes, which writes no terminator when the
    // source fills the n bytes.
    code_page.copy_n_bytes(p_, src, n);
  } else {
    u32 keep = u32(blank_run - src);
    code_page.copy_n_bytes(p_, src, keep);
    std::memset(p_ + keep, 0, code_page.unit_size);
  }
}

CharPtr CharPtr::find_any(const char* set) const {
  for (CharPtr q = *this; q.get(); q.next())
    if (CharPtr(set).find(q.get()).is_set()) return q;
  return CharPtr();
}

u32 CharPtr::span_not(const char* set) const {
  u32 n = 0;
  for (CharPtr q = *this; q.get() && !CharPtr(set).find(q.get()).is_set(); q.next()) ++n;
  return n;
}

u32 CharPtr::span(const char* set) const {
  // The test of q.get() must come first: code 0 is found at the set's own terminator, and next()
  // stays at the end, so the count would never stop.
  u32 n = 0;
  for (CharPtr q = *this; q.get() && CharPtr(set).find(q.get()).is_set(); q.next()) ++n;
  return n;
}

// Gives a null pointer when the rest of the text holds only characters of the set; token uses this
// to see that nothing is left.
CharPtr CharPtr::skip_set(const char* set) const {
  for (CharPtr q = *this; q.get(); q.next())
    if (!CharPtr(set).find(q.get()).is_set()) return q;
  return CharPtr();
}

CharPtr CharPtr::token(const char* delimiters) {
  // A null position marks the end of the text, so further calls keep returning null.
  if (!p_) return CharPtr();
  CharPtr start = skip_set(delimiters);
  if (!start.is_set()) {
    p_ = nullptr;
    return CharPtr();
  }
  CharPtr end = start.find_any(delimiters);
  if (end.is_set()) {
    // The step past the delimiter must precede the memset, since next() does not move from a
    // terminator. For "a,,b" split at commas, the first call returns "a" and leaves the position
    // at "b", so no empty token appears.
    CharPtr after = end;
    after.next();
    p_ = after.skip_set(delimiters).address();
    std::memset(end.address(), 0, code_page.unit_size);
  } else {
    p_ = nullptr;
  }
  return start;
}
