/*
 * Supplies a pseudo-random generator, number formatting, fixed-width field parsing, rounding, grid
 * geometry, file queries, 1-based array searches, text editing and scaled multiplication. The
 * random helpers draw through rand15, which advances the seed one step per call, so the order of
 * calls decides the sequence. Formatted results live in static areas and field parsing works in
 * field_buffer_, so a returned pointer holds its text only until the next call that uses the same
 * area. Copies into a caller's buffer go through bounded_copy, which cuts to fit and terminates.
 * Searches report a position from 1, with 0 for no match.
 */
#include "core/misc.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "core/str.h"
#include "platform/file_io.h"
#include "platform/local_time.h"
#include "platform/system_memory.h"
#include "platform/timer.h"

// Constant initialisation makes both objects usable from constructors of other globals, whatever
// order those run in.
constinit Misc misc;
constinit Misc misc_effects;

namespace {

// Shared result areas: each call overwrites the previous result.
char g_int_result[40];
char g_real_result[64];
char g_int_text[16];
char g_guid_text[40];
char g_numeral[64];

// The table covers k from 1 to 900, leaving index 0 unused. Cell 900 lies in the ring of side 31,
// so no offset exceeds 15 and a signed char holds each one.
constexpr int kSpiralCells = 900;
signed char g_spiral_x[kSpiralCells + 1];
signed char g_spiral_y[kSpiralCells + 1];
int g_spiral_count = 0;

// Fills the table on the first call. The count is set last and doubles as the done flag for later
// calls.
void build_spiral() {
  if (g_spiral_count == kSpiralCells) return;
  for (int k = 1; k <= kSpiralCells; ++k) {
    int dx, dy;
    Misc::spiral_compute(k, dx, dy);
    g_spiral_x[k] = static_cast<signed char>(dx);
    g_spiral_y[k] = static_cast<signed char>(dy);
  }
  g_spiral_count = kSpiralCells;
}

// Appends digits with a ',' before each digit whose count of digits still to
// come (itself included) is a multiple of 3, except the first.
void misc_put_grouped(std::string& out, const char* digits, bool group) {
  int n = int(std::strlen(digits));
  for (int i = 0; i < n; ++i) {
    int left = n - i;
    // For "1234567" the commas fall where 6 and 3 digits remain, giving "1,234,567". The test on i
    // keeps a number such as "123" from starting with a comma.
    if (group && i > 0 && left % 3 == 0) out += ',';
    out += digits[i];
  }
}

void store(char* area, size_t size, const std::string& s) { std::snprintf(area, size, "%s", s.c_str()); }

// Returns the number of characters written without the terminator, which lets replace_extension
// append behind them. A null or zero-sized destination is left untouched, and memmove allows
// source and destination to overlap.
size_t bounded_copy(char* dest, size_t dest_size, const char* src, size_t n) {
  if (!dest || dest_size == 0) return 0;
  if (n > dest_size - 1) n = dest_size - 1;
  std::memmove(dest, src, n);
  dest[n] = 0;
  return n;
}

}  // namespace

// ---------------------------------------------------------------- random

// Through the platform's calendar clock, which a replay can fix.
void Misc::seed_from_time() { seed_ = plat::calendar_seconds(); }

// Steps the seed modulo 2^32 by unsigned wraparound and returns bits 16 to 30, a value from 0 to
// 32767. From seed 0 the first two draws are 0 and 346.
int Misc::rand15() {
  seed_ = seed_ * 22695477u + 1u;
  return int((seed_ >> 16) & 0x7FFF);
}

// Scales a draw to 0 through n - 1 without division: for n = 100 a draw of 16384 gives 50. The
// product is 32 bits wide, which is enough for n up to 131072.
int Misc::random(int n) { return int((u32(n) * u32(rand15())) >> 15); }

// Both ends can occur, since a draw of 32767 gives 1.0; random_unit_open divides by 32768 and
// stays below 1.
float Misc::random_unit() { return float(rand15()) * (1.0f / 32767.0f); }

// Both lo and hi can be returned. Because the scaled draw is rounded to nearest, the two ends get
// about half the share of an inner value: for 1 to 3 the shares are roughly 1/4, 1/2 and 1/4.
int Misc::random_range(int lo, int hi) {
  long double v = rand15();
  return lo + int(v / 32767.0L * (long double)(hi - lo) + 0.5L);
}

float Misc::random_real(float a, float b) {
  float v = float(rand15());
  return a + v / 32767.0f * (b - a);
}

// Returns the whole new state, so the value also fixes every later draw. Its lowest bit alternates
// from call to call because multiplier and increment are both odd.
u32 Misc::rand32() {
  rand15();
  return seed_;
}

float Misc::random_unit_open() { return float(rand15()) * (1.0f / 32768.0f); }

// ---------------------------------------------------------------- formatting

const char* Misc::format_int(i32 value, i32 type) {
  // Types 5 and 6 show a sign, type 6 also a plus for zero and above; the others put negatives in
  // parentheses. For -1234567, type 1 gives "(1,234,567)", type 2 "($1,234,567)", type 4
  // "(1234567)" and type 5 "-1,234,567".
  bool negative = value < 0;
  // Widening before the negation keeps the lowest 32-bit value representable.
  long long mag = negative ? -(long long)value : (long long)value;
  char digits[24];
  std::snprintf(digits, sizeof digits, "%lld", mag);
  std::string out;
  if (type == 5 || type == 6) {
    if (negative)
      out += '-';
    else if (type == 6)
      out += '+';
  } else if (negative) {
    out += '(';
  }
  if (type == 2) out += '$';
  misc_put_grouped(out, digits, type != 4);
  if (type == 3) out += '%';
  if (negative && type != 5 && type != 6) out += ')';
  store(g_int_result, sizeof g_int_result, out);
  return g_int_result;
}

const char* Misc::format_real(double value, i32 type) {
  // Two rounded decimals of the magnitude, as the runtime's fixed conversion.
  char conv[400];
  // The largest double has 309 integer digits, so the conversion fits the buffer.
  std::snprintf(conv, sizeof conv, "%.2f", std::fabs(value));
  char* point = std::strchr(conv, '.');
  std::string int_digits = point ? std::string(conv, point) : std::string(conv);
  std::string decimals = point ? std::string(point + 1) : std::string();
  while (decimals.size() < 2) decimals += '0';
  // The conversion gives no integer digits for a magnitude below 1.
  if (int_digits == "0") int_digits.clear();

  std::string out;
  if (value < 0) out += '(';
  if (type == 2) out += '$';
  if (int_digits.empty())
    out += '0';
  else
    misc_put_grouped(out, int_digits.c_str(), true);
  // Decimals appear only for magnitudes below 1000, so 1234.5 loses them. The test uses the
  // unrounded value: 999.999 still prints as "1,000.00".
  if (value > -1000.0 && value < 1000.0) {
    out += '.';
    out += decimals.substr(0, 2);
  }
  if (type == 3) out += '%';
  if (value < 0) out += ')';
  store(g_real_result, sizeof g_real_result, out);
  return g_real_result;
}

// Builds on type 1, so -1234 becomes "(1,234).". The call also overwrites the area that format_int
// returns.
const char* Misc::format_int_dot(i32 value) {
  static Str result;
  result = format_int(value, 1);
  result += ".";
  return result.c_str();
}

const char* Misc::int_text(i32 value) {
  std::snprintf(g_int_text, sizeof g_int_text, "%d", value);
  return g_int_text;
}

// The first three groups are read as native integers and the last eight bytes in storage order.
// memcpy lets the source be unaligned.
const char* Misc::guid_text(const void* guid) {
  const u8* g = static_cast<const u8*>(guid);
  u32 a;
  u16 b, c;
  std::memcpy(&a, g, 4);
  std::memcpy(&b, g + 4, 2);
  std::memcpy(&c, g + 6, 2);
  std::snprintf(g_guid_text, sizeof g_guid_text, "{%08X-%04X-%04X-%02X%02X%02X%02X%02X%02X%02X%02X}", a, b, c, g[8],
                g[9], g[10], g[11], g[12], g[13], g[14], g[15]);
  return g_guid_text;
}

// ---------------------------------------------------------------- fields

const char* Misc::trim_field(const char* field, int width) {
  // A negative width counts as 0 and anything above 120 is cut to 120. The result shares
  // field_buffer_ with field_to_int and field_to_real, so either of those overwrites it.
  int n = width < 0 ? 0 : (width > 120 ? 120 : width);
  int i = 0;
  for (; i < n && field[i]; ++i) field_buffer_[i] = field[i];
  // A field is fixed width: a NUL inside it ends the text early.
  field_buffer_[i] = 0;
  while (i > 0 && field_buffer_[i - 1] == ' ') field_buffer_[--i] = 0;
  return field_buffer_;
}

// A negative width means the field is NUL-terminated. Trailing blanks are dropped before the copy,
// so they take no room in the destination.
char* Misc::copy_field(char* dest, size_t dest_size, const char* field, int width) {
  size_t n = width < 0 ? std::strlen(field) : strnlen(field, size_t(width));
  while (n > 0 && field[n - 1] == ' ') --n;
  bounded_copy(dest, dest_size, field, n);
  return dest;
}

// The copy gives atoi a terminator, without which it would read on into the next field: "12345678"
// with width 4 gives 1234. A width outside 0 to 120 is taken as 120, unlike trim_field, where a
// negative one is 0.
int Misc::field_to_int(const char* field, int width) {
  if (width < 0 || width > 120) width = 120;
  size_t n = strnlen(field, size_t(width));
  std::memcpy(field_buffer_, field, n);
  field_buffer_[n] = 0;
  return std::atoi(field_buffer_);
}

double Misc::field_to_real(const char* field, int width) {
  if (width < 0 || width > 120) width = 120;
  size_t n = strnlen(field, size_t(width));
  std::memcpy(field_buffer_, field, n);
  field_buffer_[n] = 0;
  return std::atof(field_buffer_);
}

// start counts from 1 and a negative width means the rest of the text. A given width must lie
// inside the text's storage, because the scan begins at its last column without looking for a
// terminator.
int Misc::field_len(const char* text, int start, int width) {
  const char* f = text + (start > 0 ? start - 1 : 0);
  if (width < 0) width = int(std::strlen(f));
  int n = width;
  while (n > 0 && f[n - 1] == ' ') --n;
  return n;
}

// ---------------------------------------------------------------- rounding

int Misc::round_to_int(double x) { return x >= 0 ? int(std::floor(x + 0.5)) : -int(std::floor(-x + 0.5)); }

// Mode 1 rounds down, mode 2 rounds up, and others go to the nearest with exact halves toward
// zero. modf gives the fraction the sign of x, so with no decimals -2.5 yields -3, -2 and -2 in
// turn.
float Misc::round_decimals(float x, int decimals, int mode) {
  double s = 1.0;
  for (int i = 0; i < decimals; ++i) s *= 10.0;
  double i_part;
  double f = std::modf(double(x) * s, &i_part);
  double r;
  if (mode == 1)
    r = f < 0 ? (i_part - 1) / s : i_part / s;
  else if (mode == 2)
    r = f > 0 ? (i_part + 1) / s : i_part / s;
  else if (f > 0.5)
    r = (i_part + 1) / s;
  else if (f < -0.5)
    r = (i_part - 1) / s;
  else
    r = i_part / s;
  return float(r);
}

// An exact half goes toward zero: 0.125 scales to 12.5 and gives 0.12.
float Misc::round_cents(float x) {
  double i_part;
  double f = std::modf(double(x) * 100.0, &i_part);
  if (f > 0.5) return float((i_part + 1) * 0.01);
  if (f < -0.5) return float((i_part - 1) * 0.01);
  return float(i_part * 0.01);
}

// Halves go upward, not away from zero: with n = 0, 2.5 gives 3 but -2.5 gives -2, where
// round_to_int gives -3. A negative n acts as 0.
double Misc::round_digits(double x, i16 n) {
  double v = x;
  for (int i = 0; i < n; ++i) v *= 10.0;
  v = std::floor(v + 0.5);
  for (int i = 0; i < n; ++i) v /= 10.0;
  return v;
}

// ---------------------------------------------------------------- geometry

namespace {

// The floor of the square root of v below 2^62: the double root, moved to
// the exact integer (it is off by at most one).
u64 misc_floor_sqrt(u64 v) {
  u64 r = u64(std::sqrt(double(v)));
  // Below 2^52 the value converts exactly and the rounded root is at most
  // one above the floor, never below it.
  if (v < (u64(1) << 52)) return r * r > v ? r - 1 : r;
  while (r * r > v) --r;
  while ((r + 1) * (r + 1) <= v) ++r;
  return r;
}

}  // namespace

int Misc::isqrt(i32 v) { return v < 1 ? 0 : int(misc_floor_sqrt(u64(v))); }

// Gives the length rounded down, so 3 and 4 give 5, and INT32_MAX when the length does not fit an
// int.
int Misc::vector_length(i64 dx, i64 dy) {
  const u64 ax = u64(dx < 0 ? -dx : dx), ay = u64(dy < 0 ? -dy : dy);
  constexpr u64 kBeyond = u64(1) << 31;  // a side this long is past the int range alone
  // Checked before squaring: sides below 2^31 keep the sum of squares below 2^63.
  if (ax >= kBeyond || ay >= kBeyond) return INT32_MAX;
  const u64 square = ax * ax + ay * ay;
  // A sum of 2^62 or more has a root of at least 2^31. Stopping here also keeps the range
  // misc_floor_sqrt requires.
  if (square >= kBeyond * kBeyond) return INT32_MAX;
  return int(misc_floor_sqrt(square));
}

// The larger axis difference, which is the number of steps when diagonal steps count as one.
int Misc::box_distance(int x1, int y1, int x2, int y2) {
  int dx = std::abs(x1 - x2), dy = std::abs(y1 - y2);
  return dx > dy ? dx : dy;
}

// Corners are inclusive with the lower one first. Overlapping rectangles give 0 and touching ones
// 1: x ranges 1 to 3 and 4 to 6 are 1 apart. The wider of the two axis gaps counts.
int Misc::rect_gap(int ax1, int ay1, int ax2, int ay2, int bx1, int by1, int bx2, int by2) {
  int gx = 0, gy = 0;
  if (bx1 > ax2)
    gx = bx1 - ax2;
  else if (ax1 > bx2)
    gx = ax1 - bx2;
  if (by1 > ay2)
    gy = by1 - ay2;
  else if (ay1 > by2)
    gy = ay1 - by2;
  return gx > gy ? gx : gy;
}

// Numbers cells outward from the centre in square rings. Cell 1 is (0,0), and cells 2 to 9 run
// (0,1), (1,1), (1,0), (1,-1), (0,-1), (-1,-1), (-1,0), (-1,1).
void Misc::spiral_compute(int k, int& dx, int& dy) {
  if (k <= 1) {
    dx = dy = 0;
    return;
  }
  // Finds the odd side s whose ring holds k, namely cells (s-2)^2 + 1 to s^2. The side stops
  // growing at 211, and a larger k wraps around that ring.
  int s = 1;
  while (s * s < k && s < 210) s += 2;
  int r = (s - 1) / 2;
  int ring = 4 * s - 4;
  // Measures the place in the ring from the cell at dx 0, dy r. Outer rings begin before that
  // cell, so the remainder can be negative: k = 10 gives -1, which becomes 15 and ends as (-1,2).
  int p = (k - (s - 2) * (s - 2) - 1 - (s - 3) / 2) % ring;
  if (p < 0) p += ring;
  int q = p + 1;
  int t;
  if (q < s)
    t = q - 1;
  else if (q <= 3 * s - 3)
    t = 2 * s - 1 - q;
  else
    t = q + 3 - 4 * s;
  // t is a dx that runs on past the corners. Clamping it to the ring radius gives dx, and the
  // excess is taken off the size of dy, which walks down the sides.
  dx = t < -r ? -r : (t > r ? r : t);
  int u = s - 1 - std::abs(t);
  int m = u < r ? u : r;
  dy = (q > s && q <= 3 * s - 3) ? -m : m;
}

// Wraps n after side * side cells, where side is the smaller extent plus one. With w = 2 and h = 4
// that is 9 cells, so n = 10 returns to the centre. A k outside the table is computed directly.
void Misc::spiral_offset(i16 n, i16 w, i16 h, int& dx, int& dy) const {
  build_spiral();
  int side = (w < h ? w : h) + 1;
  int area = side * side;
  int k = area > 0 ? ((n - 1) % area) + 1 : n;
  if (k >= 1 && k <= kSpiralCells) {
    dx = g_spiral_x[k];
    dy = g_spiral_y[k];
  } else {
    spiral_compute(k, dx, dy);
  }
}

// ---------------------------------------------------------------- files, time

bool Misc::file_exists(const char* path) {
  plat::FileInfo info;
  return path && plat::get_file_info(path, info) && !info.is_dir();
}

// One trailing separator is removed before the lookup, so a path made of a single separator
// becomes empty and gives false.
bool Misc::dir_exists(const char* path) {
  if (!path || !*path) return false;
  std::string p(path);
  if (!p.empty() && (p.back() == '\\' || p.back() == '/')) p.pop_back();
  if (p.empty()) return false;
  plat::FindFile find;
  plat::FileInfo info;
  if (!find.first(p.c_str(), info)) return plat::dir_exists(p.c_str());
  return info.is_dir();
}

// 2 means only a was found, -2 only b, and 0 covers both being absent. The times are compared only
// once both lookups have filled them.
int Misc::compare_file_time(const char* a, const char* b) {
  plat::FileInfo fa, fb;
  bool ha = a && plat::get_file_info(a, fa);
  bool hb = b && plat::get_file_info(b, fb);
  if (ha && hb) return plat::compare_file_time(fa.write_time, fb.write_time);
  if (ha) return 2;
  if (hb) return -2;
  return 0;
}

// Accepts both kinds of slash. A path ending in one gives an empty name.
char* Misc::file_name_of(char* dest, size_t dest_size, const char* path) {
  const char* name = path;
  for (const char* p = path; *p; ++p)
    if (*p == '\\' || *p == '/') name = p + 1;
  size_t n = std::strlen(name);
  if (n > 260) n = 260;
  bounded_copy(dest, dest_size, name, n);
  return dest;
}

u32 Misc::get_time() { return plat::time_get_time(); }

// Keeps text through its first dot and appends ext, which therefore comes without one: "a.b.c"
// with "txt" gives "a.txt".
char* Misc::replace_extension(char* dest, size_t dest_size, const char* text, const char* ext) {
  const char* dot = std::strchr(text, '.');
  size_t n = dot ? size_t(dot - text) + 1 : 0;
  size_t w = bounded_copy(dest, dest_size, text, n);
  bounded_copy(dest + w, dest_size - w, ext, std::strlen(ext));
  return dest;
}

u64 Misc::avail_phys_memory() { return plat::available_memory_bytes(); }

void Misc::wait_seconds(int seconds) {
  u32 start = get_time();
  // Busy-waits. The unsigned difference stays right when the clock value wraps past zero.
  while (get_time() - start < u32(seconds) * 1000u) {
  }
}

// ---------------------------------------------------------------- arrays

void* Misc::array_insert(void* base, int count, int size, int pos, const void* src) {
  // pos counts from 1, and count + 1 appends. The caller must provide room for one more element
  // and raise its own count. src is read after the shift, so it must not point into the array at
  // or behind pos; a null src gives a zeroed element.
  u8* b = static_cast<u8*>(base);
  u8* slot = b + size_t(pos - 1) * size_t(size);
  if (pos <= count) std::memmove(slot + size, slot, size_t(count - pos + 1) * size_t(size));
  if (src)
    std::memcpy(slot, src, size_t(size));
  else
    std::memset(slot, 0, size_t(size));
  return slot;
}

// A position out of range changes nothing. The last slot keeps its old bytes, and the caller
// lowers its own count.
void Misc::array_remove(void* base, int count, int size, int pos) {
  if (pos < 1 || pos > count) return;
  u8* slot = static_cast<u8*>(base) + size_t(pos - 1) * size_t(size);
  std::memmove(slot, slot + size, size_t(count - pos) * size_t(size));
}

// Needs ascending order under cmp. Returns the first equal element, while insert_pos gets the
// place behind the last equal one: in 10, 20, 20, 30 the key 20 returns 2 with insert position 4,
// and 25 returns 0 with 4.
int Misc::binary_search(const void* key, const void* base, int count, int size, Compare cmp, int* insert_pos) {
  auto at = [&](int i) { return static_cast<const u8*>(base) + size_t(i - 1) * size_t(size); };
  if (count <= 0 || cmp(key, at(1)) < 0) {
    if (insert_pos) *insert_pos = 1;
    return 0;
  }
  if (cmp(key, at(count)) > 0) {
    if (insert_pos) *insert_pos = count + 1;
    return 0;
  }
  // From here the key lies between the first and last elements, which both loops rely on. This
  // loop moves right on equality to pass duplicates; the one below moves left to reach the first.
  if (insert_pos) {
    int lo = 1, hi = count;
    while (hi - lo >= 2) {
      int mid = (lo + hi) / 2;
      if (cmp(key, at(mid)) >= 0)
        lo = mid;
      else
        hi = mid;
    }
    *insert_pos = cmp(key, at(hi)) == 0 ? hi + 1 : lo + 1;
  }
  int lo = 1, hi = count;
  while (hi - lo > 1) {
    int mid = (lo + hi) / 2;
    if (cmp(key, at(mid)) > 0)
      lo = mid;
    else
      hi = mid;
  }
  if (cmp(key, at(lo)) == 0) return lo;
  if (cmp(key, at(hi)) == 0) return hi;
  return 0;
}

// Returns the first equal position and stores the last one: 20 in 10, 20, 20, 30 gives 2 and 3.
// Both are 0 when the key is absent.
int Misc::binary_search_range(const void* key, const void* base, int count, int size, Compare cmp, int* last) {
  auto at = [&](int i) { return static_cast<const u8*>(base) + size_t(i - 1) * size_t(size); };
  if (last) *last = 0;
  if (count < 1 || cmp(key, at(1)) < 0 || cmp(key, at(count)) > 0) return 0;
  if (cmp(key, at(1)) == 0 && cmp(key, at(count)) == 0) {
    if (last) *last = count;
    return 1;
  }
  // Find any equal element.
  int lo = 1, hi = count, hit = 0;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    int c = cmp(key, at(mid));
    if (c == 0) {
      hit = mid;
      break;
    }
    if (c > 0)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  if (!hit) return 0;
  // Up to the hit an element is either smaller or equal, so a mismatch sends the search right. The
  // second half mirrors this for the last position.
  int first = hit, a = 1, b = hit;
  while (a <= b) {
    int mid = (a + b) / 2;
    if (cmp(key, at(mid)) == 0) {
      first = mid;
      b = mid - 1;
    } else {
      a = mid + 1;
    }
  }
  int final_pos = hit;
  a = hit;
  b = count;
  while (a <= b) {
    int mid = (a + b) / 2;
    if (cmp(key, at(mid)) == 0) {
      final_pos = mid;
      a = mid + 1;
    } else {
      b = mid - 1;
    }
  }
  if (last) *last = final_pos;
  return first;
}

// count is in 16-bit units, and memcpy allows an odd destination address.
void Misc::fill16(void* dest, u16 value, int count) {
  u8* d = static_cast<u8*>(dest);
  for (int i = 0; i < count; ++i) std::memcpy(d + size_t(i) * 2, &value, 2);
}

// Writes value to the bytes that the n listed ranges leave uncovered. With length 10 and ranges at
// offset 2 for 3 bytes and 6 for 2 bytes, it fills offsets 0, 1, 5, 8 and 9. Ranges in order
// without overlap need one pass; others are searched again for each step.
void Misc::fill_gaps(u8* start, u8 value, int length, int n, const u8* const* addrs, const int* lengths) {
  u8* end = start + length;
  bool ordered = true;
  for (int i = 1; i < n; ++i)
    if (addrs[i] < addrs[i - 1] + lengths[i - 1]) ordered = false;
  if (ordered) {
    u8* pos = start;
    for (int i = 0; i < n; ++i) {
      u8* a = const_cast<u8*>(addrs[i]);
      if (a > pos) std::memset(pos, value, size_t(a - pos));
      if (a + lengths[i] > pos) pos = a + lengths[i];
    }
    if (end > pos) std::memset(pos, value, size_t(end - pos));
    return;
  }
  u8* pos = start;
  for (;;) {
    int best = -1;
    for (int i = 0; i < n; ++i) {
      // An empty range at pos could be picked over and over without moving pos.
      if (lengths[i] <= 0) continue;
      const u8* a = addrs[i];
      const u8* e = a + lengths[i];
      bool ahead = a >= pos && a < end;
      bool covers = a <= pos && e > pos;
      if (!ahead && !covers) continue;
      // Takes the lowest address, then the longest range. Whatever is picked ends beyond pos, so
      // each round advances and the loop finishes.
      if (best < 0 || a < addrs[best] || (a == addrs[best] && e > addrs[best] + lengths[best])) best = i;
    }
    if (best < 0) {
      if (end > pos) std::memset(pos, value, size_t(end - pos));
      return;
    }
    u8* a = const_cast<u8*>(addrs[best]);
    if (a > pos) std::memset(pos, value, size_t(a - pos));
    u8* e = a + lengths[best];
    if (e >= end) return;
    if (e > pos) pos = e;
  }
}

// ---------------------------------------------------------------- text

char* Misc::rtrim(char* text) {
  size_t n = std::strlen(text);
  while (n > 0 && text[n - 1] == ' ') text[--n] = 0;
  return text;
}

char* Misc::ltrim(char* text) {
  size_t lead = 0;
  while (text[lead] == ' ') ++lead;
  if (lead) std::memmove(text, text + lead, std::strlen(text + lead) + 1);
  return text;
}

// start counts from 1 and a negative n takes the rest, so "abcdef" from 3 for 2 gives "cd". A
// start past the end gives an empty text.
char* Misc::copy_sub(char* dest, size_t dest_size, const char* src, int start, int n) {
  size_t len = std::strlen(src);
  size_t from = start > 0 ? size_t(start - 1) : 0;
  if (from > len) from = len;
  size_t count = len - from;
  if (n >= 0 && size_t(n) < count) count = size_t(n);
  bounded_copy(dest, dest_size, src + from, count);
  return dest;
}

// The match must end at a blank or at the end of text: "open" matches "open file" but not
// "opened".
bool Misc::word_equal(const char* text, const char* word) {
  size_t n = std::strlen(word);
  if (std::strncmp(text, word, n) != 0) return false;
  return text[n] == 0 || text[n] == ' ';
}

// Shrinks each inner run of blanks to one and returns how many were removed: "a   b" becomes "a b"
// and gives 2.
int Misc::collapse_spaces(char* text, int length) {
  if (!text || !*text || length < 1) return 0;
  int removed = 0;
  int len = int(std::strlen(text));
  int i = 0;
  // Leading blanks stay.
  while (i < len && text[i] == ' ') ++i;
  while (i < len) {
    if (text[i] != ' ') {
      ++i;
      continue;
    }
    int run = i;
    while (run < len && text[run] == ' ') ++run;
    if (run >= len) break;  // trailing blanks stay
    int extra = run - i - 1;
    if (extra > 0) {
      // The extra byte carries the terminator along.
      std::memmove(text + i + 1, text + run, size_t(len - run) + 1);
      removed += extra;
      len = int(std::strlen(text));
    }
    i += 1;
  }
  return removed;
}

int Misc::find_char(const char* text, char c, int start, int end) {
  int len = int(std::strlen(text));
  if (end < 0 || end > len) end = len;
  for (int i = start > 0 ? start : 1; i <= end; ++i)
    if (text[i - 1] == c) return i;
  return 0;
}

// The whole match must fit in the window of length characters from start. In "abcabc", "bc" from 3
// is found at 5 with length 4 but not with 3. An empty sub matches at start.
int Misc::find_text(const char* text, const char* sub, int start, int length) {
  int len = int(std::strlen(text));
  int from = start > 0 ? start - 1 : 0;
  int limit = length < 0 ? len : (from + length < len ? from + length : len);
  int m = int(std::strlen(sub));
  for (int i = from; i + m <= limit; ++i)
    if (std::strncmp(text + i, sub, size_t(m)) == 0) return i + 1;
  return 0;
}

int Misc::len_without_lead(const char* text, int width) {
  int i = 0;
  while (i < width && text[i] == ' ') ++i;
  return width - i;
}

char* Misc::rtrim_copy(char* dest, size_t dest_size, const char* text) {
  size_t n = std::strlen(text);
  while (n > 0 && text[n - 1] == ' ') --n;
  bounded_copy(dest, dest_size, text, n);
  return dest;
}

// Returns the length written, which is shorter than the trimmed text when the buffer cuts it.
int Misc::ltrim_copy(char* dest, size_t dest_size, const char* text) {
  while (*text == ' ') ++text;
  return int(bounded_copy(dest, dest_size, text, std::strlen(text)));
}

char* Misc::first_word_copy(char* dest, size_t dest_size, const char* text) {
  while (*text == ' ') ++text;
  size_t n = 0;
  while (text[n] && text[n] != ' ') ++n;
  bounded_copy(dest, dest_size, text, n);
  return dest;
}

char* Misc::first_word(char* text) {
  char* s = text;
  while (*s == ' ') ++s;
  size_t n = 0;
  while (s[n] && s[n] != ' ') ++n;
  // memmove is needed because the word may overlap its new place when leading blanks were skipped.
  std::memmove(text, s, n);
  text[n] = 0;
  return text;
}

char* Misc::blank_field(char* dest, size_t dest_size, int n) {
  if (dest_size == 0) return dest;
  size_t count = n < 0 ? 0 : size_t(n);
  if (count > dest_size - 1) count = dest_size - 1;
  std::memset(dest, ' ', count);
  dest[count] = 0;
  return dest;
}

// An n of 0 checks the whole text. An empty text counts as blank.
bool Misc::is_blank(const char* text, int n) {
  int len = int(std::strlen(text));
  int limit = n == 0 ? len : (n < len ? n : len);
  for (int i = 0; i < limit; ++i)
    if (text[i] != ' ') return false;
  return true;
}

// Blanks run from the terminator, or from the first from_char if present, up to width n, and a
// longer text is cut there. "ab;cd" with ';' and n = 6 becomes "ab" and four blanks.
char* Misc::pad_blanks(char* text, size_t text_size, int n, char from_char) {
  if (text_size == 0) return text;
  size_t width = n < 0 ? 0 : size_t(n);
  if (width > text_size - 1) width = text_size - 1;
  size_t from = std::strlen(text);
  if (from_char) {
    const char* c = std::strchr(text, from_char);
    if (c) from = size_t(c - text);
  }
  for (size_t i = from; i < width; ++i) text[i] = ' ';
  text[width] = 0;
  return text;
}

bool Misc::is_name_char(int c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '\\' || c == '.' ||
         c == '_' || c == ':';
}

bool Misc::starts_with(const char* text, const char* prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

bool Misc::starts_with_nocase(const char* text, const char* prefix) {
  for (; *prefix; ++prefix, ++text)
    if (to_upper(static_cast<unsigned char>(*text)) != to_upper(static_cast<unsigned char>(*prefix))) return false;
  return true;
}

// Characters are sign-extended explicitly so bytes above 127 hash alike whether plain char is
// signed or not. "AB" gives 65, then 65 + 66 * 67 = 4487; sums wrap modulo 2^32.
u32 Misc::hash_text(const char* text) {
  u32 h = 0;
  for (u32 i = 0; text[i]; ++i) {
    u32 c = u32(i32(static_cast<signed char>(text[i])));
    h = h + c * (i + h + 1);
  }
  return h;
}

// "hello big world" cut at 12 would end in "wo", so the result is "hello big". Testing the length
// written also covers a cut made by dest_size. A single long word has no blank to fall back to and
// stays cut.
char* Misc::copy_word_cut(char* dest, size_t dest_size, const char* src, int n) {
  size_t len = std::strlen(src);
  size_t count = n < 0 ? 0 : size_t(n);
  if (count > len) count = len;
  size_t w = bounded_copy(dest, dest_size, src, count);
  // Cut inside a word: drop the partial word and the blank before it.
  if (w < len && src[w] != ' ' && w > 0 && dest[w - 1] != ' ') {
    char* blank = std::strrchr(dest, ' ');
    if (blank) *blank = 0;
  }
  return dest;
}

// ---------------------------------------------------------------- other

u32 Misc::set_bit(u32 word, int bit) { return (bit >= 0 && bit < 20) ? (word | (1u << bit)) : word; }

const char* Misc::numeral_text(int n) {
  static const char* const kLetters[11] = {"", "I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX", "X"};
  std::string out;
  int rest = n;
  if (rest > 100) {
    int h = rest / 100;
    out += kLetters[h > 10 ? 10 : h];
    rest %= 100;
  }
  if (rest > 10) {
    // Subtracting 1 first leaves a last part of 1 to 10, not 0 to 9: 20 splits into 1 and 10,
    // while 21 splits into 2 and 1.
    int t = (rest - 1) / 10;
    out += kLetters[t > 10 ? 10 : t];
    rest -= t * 10;
  }
  out += kLetters[rest < 0 ? 0 : (rest > 10 ? 10 : rest)];
  store(g_numeral, sizeof g_numeral, out);
  return g_numeral;
}

// Angles start at dx 1 and grow toward dy 1, which is 90. No step and steps outside -1 to 1 give
// 0, the same as a step along dx 1.
int Misc::step_degrees(int dy, int dx) {
  static const int kTable[3][3] = {{225, 270, 315}, {180, 0, 0}, {135, 90, 45}};
  if (dx < -1 || dx > 1 || dy < -1 || dy > 1) return 0;
  return kTable[dy + 1][dx + 1];
}

// Here 0 degrees is dy 1 and 90 is dx 1, so this does not invert step_degrees. Negative angles are
// brought into 0 to 359 first.
void Misc::degrees_step(int degrees, int& dx, int& dy) {
  int d = degrees % 360;
  if (d < 0) d += 360;
  dx = (d >= 45 && d <= 135) ? 1 : (d >= 186 && d <= 353) ? -1 : 0;
  if (d >= 96 && d <= 264)
    dy = -1;
  else if ((d >= 85 && d <= 95) || (d >= 265 && d <= 273))
    dy = 0;
  else
    dy = 1;
}

// Draws a limit from 1 to 100 and clears the total; call it before each series of chance_add.
void Misc::chance_start() {
  chance_limit_ = random(100) + 1;
  chance_sum_ = 0;
}

// Returns true once the running total exceeds the limit: with a limit of 30, a total of 30 fails
// and 31 passes.
bool Misc::chance_add(int v) {
  chance_sum_ += v;
  return chance_sum_ > chance_limit_;
}

// Directions form a circle of eight, so 0 and 7 are 1 apart and the result is at most 4.
int Misc::dir8_distance(int a, int b) {
  int d = std::abs(a - b) % 8;
  return d > 4 ? 8 - d : d;
}

// The tolerance is a fraction of the value with the larger magnitude: for 100 and t = 0.01 the
// other must lie strictly between 99 and 101.
bool Misc::nearly_equal(double a, double b, double t) {
  double small = std::fabs(a) < std::fabs(b) ? a : b;
  double large = std::fabs(a) < std::fabs(b) ? b : a;
  double lo = (1 - t) * large, hi = (1 + t) * large;
  // A negative value reverses the bounds: -100 gives -99 and -101 until they are swapped.
  if (lo > hi) std::swap(lo, hi);
  return small > lo && small < hi;
}

// ---------------------------------------------------------------- mul_div

i32 mul_div(i32 a, i32 b, i32 d) { return i32(i64(a) * i64(b) / i64(d)); }

// The 64-bit product cannot overflow. The quotient drops its fraction and is cut to 32 bits; d
// must not be 0.
u32 mul_div_unsigned(u32 a, u32 b, u32 d) { return u32(u64(a) * u64(b) / u64(d)); }

// Divides magnitudes and restores the sign last, so halves go away from zero: -7 * 1 / 2 gives -4.
i32 mul_div_round(i32 a, i32 b, i32 d) {
  i64 p = i64(a) * i64(b);
  u64 mag = u64(p < 0 ? -p : p);
  u64 ad = u64(d < 0 ? -i64(d) : i64(d));
  u64 q = mag / ad, r = mag % ad;
  // True when the remainder is at least half the divisor: for 10 it takes 5, for 5 it takes 3.
  if (r > (ad - 1) / 2) ++q;
  bool negative = p != 0 && (((a < 0) != (b < 0)) != (d < 0));
  return negative ? -i32(q) : i32(q);
}

// Rounds halves up, so 5 * 1 / 2 gives 3. As in the signed form, d must not be 0.
u32 mul_div_round_unsigned(u32 a, u32 b, u32 d) {
  u64 p = u64(a) * u64(b);
  u64 q = p / d, r = p % d;
  if (r > (u64(d) - 1) / 2) ++q;
  return u32(q);
}
