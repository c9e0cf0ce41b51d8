/*
 * Expands numbered codes of the form %n,mt in a text, where n picks the argument, the optional m a
 * number style and t the type. needs_expansion scans first, so plain text is returned or copied
 * without parsing; expand then walks the text, writing through a bounded TextOut and passing lists
 * in braces to write_choice. With 3 as argument 1, "%1d %1p{file|files}" gives "3 files". Results
 * without a caller's buffer live in two rings of eight shared buffers and must be used or copied
 * before they come round again.
 */
#include "core/format_text.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/code_page.h"

namespace {

// A result survives the next seven requests and is overwritten by the eighth.
char g_text_ring[8][kTextBufferSize];
int g_text_next = 0;
// Kept apart from the text ring, so numbers written during an expansion take no text buffers. Each
// such number does use up a slot here.
char g_number_ring[8][kNumberBufferSize];
int g_number_next = 0;

constexpr const char* kUnits[10] = {"", "I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX"};
constexpr const char* kTens[10] = {"", "X", "XX", "XXX", "XL", "L", "LX", "LXX", "LXXX", "XC"};
constexpr const char* kHundreds[10] = {"", "C", "CC", "CCC", "CD", "D", "DC", "DCC", "DCCC", "CM"};
// Entries from 4 up are empty, as these letters go no further than MMM.
constexpr const char* kThousands[10] = {"", "M", "MM", "MMM", "", "", "", "", "", ""};

// Appends to a number buffer, never past its last byte.
struct NumberOut {
  char* buf;
  int len = 0;
  void put(char c) {
    // Stopping one short leaves room for the NUL that done() writes; further characters are
    // dropped.
    if (len < kNumberBufferSize - 1) buf[len++] = c;
  }
  void put(const char* s) {
    while (*s) put(*s++);
  }
  const char* done() {
    buf[len] = 0;
    return buf;
  }
};

// Integer digits with commas before each block of three counted from the right.
void put_grouped(NumberOut& out, const char* digits, int n, bool commas) {
  for (int i = 0; i < n; ++i) {
    // Counts the digits still to come: "1234567" gets commas before the 2 and the 5. The i > 0
    // test keeps "123" from starting with one.
    if (commas && i > 0 && (n - i) % 3 == 0) out.put(',');
    out.put(digits[i]);
  }
}

bool is_digit(u32 c) { return c >= '0' && c <= '9'; }

// Writes characters into the result buffer, cut so that the text and its
// terminator always fit.
struct TextOut {
  char* buf;
  char* pos;
  u32 capacity = kTextBufferSize;
  u32 unit = code_page.unit_size;
  void put(u32 code) {
    u32 width = code > 0xFF ? 2 : unit;
    // The terminator's width is reserved on every write, so done() can clear it without a check.
    if (u32(pos - buf) + width + unit > capacity) return;
    pos = code_page.put(pos, code);
  }
  void put_bytes(const char* s) {
    // The cast keeps bytes above 0x7F from turning into huge codes through sign extension.
    for (; *s; ++s) put(u8(*s));
  }
  void put_text(const char* s) {
    for (CharPtr p(s); p.get(); p.next()) put(p.get());
  }
  const char* done() {
    std::memset(pos, 0, unit);
    return buf;
  }
};

// Reads a run of digits as a number (saturating); false at the end of the text.
bool read_number(CharPtr& p, u32& value) {
  value = 0;
  while (is_digit(p.get())) {
    // Further digits are read but ignored once the value has nine, so it cannot overflow and still
    // fits an int.
    if (value < 100000000) value = value * 10 + (p.get() - '0');
    p.next();
  }
  return p.get() != 0;
}

bool is_choice(u32 t) { return t == '?' || t == 'p' || t == 'q' || t == 'j'; }

// Arguments are numbered from 1. A missing or text argument gives 0; a real one is cut toward
// zero.
i32 arg_int(const FmtList& args, u32 n) {
  if (n < 1 || int(n) > args.count) return 0;
  const FmtArg& a = args.items[n - 1];
  switch (a.kind) {
    case FmtArg::Kind::integer:
      return a.i;
    case FmtArg::Kind::real:
      // NaN and values beyond the i32 range are handled first, because casting them would be
      // undefined.
      if (!(a.f == a.f)) return 0;
      if (a.f >= 2147483647.0) return 2147483647;
      if (a.f <= -2147483648.0) return i32(-2147483647 - 1);
      return i32(a.f);
    default:
      return 0;
  }
}

double arg_real(const FmtList& args, u32 n) {
  if (n < 1 || int(n) > args.count) return 0.0;
  const FmtArg& a = args.items[n - 1];
  if (a.kind == FmtArg::Kind::real) return a.f;
  if (a.kind == FmtArg::Kind::integer) return a.i;
  return 0.0;
}

// Numbers are not converted: a text code given a numeric argument writes nothing.
const char* arg_text(const FmtList& args, u32 n) {
  if (n < 1 || int(n) > args.count) return "";
  const FmtArg& a = args.items[n - 1];
  return (a.kind == FmtArg::Kind::text && a.s) ? a.s : "";
}

// Pass 1: whether the text needs expanding at all.
bool needs_expansion(const char* text) {
  u32 highest = 0;
  bool escaped = false;
  CharPtr p(text);
  while (p.get()) {
    if (p.get() != '%') {
      p.next();
      continue;
    }
    p.next();
    u32 c = p.get();
    if (!c) break;
    if (c == '%') {
      escaped = true;
      p.next();
      continue;
    }
    if (!is_digit(c)) {
      p.next();
      continue;
    }
    u32 n, m;
    if (!read_number(p, n)) break;
    if (p.get() == ',') {
      p.next();
      if (!p.get() || !read_number(p, m)) break;
    }
    if (n > highest) highest = n;
    if (is_choice(p.get())) {
      // Jumps over the list, whose contents cannot change the answer any more.
      CharPtr close = p.find('}');
      if (close.is_set()) p = close;
    }
    p.next();
  }
  return highest > 0 || escaped;
}

// Writes from p up to (not including) the first character of `stops`; false
// when the text ended first.
bool write_until(TextOut& out, CharPtr& p, u32 stop1, u32 stop2) {
  for (;;) {
    u32 c = p.get();
    if (!c) return false;
    if (c == stop1 || c == stop2) return true;
    out.put(c);
    p.next();
  }
}

// The character after the next `code` from p, or null.
CharPtr after_next(CharPtr p, u32 code) {
  CharPtr f = p.find(code);
  if (f.is_set()) f.next();
  return f;
}

// Chooses and writes an alternative of the list starting at `open` ('{').
// Returns where the text goes on; null ends the output.
CharPtr write_choice(TextOut& out, u32 type, i32 value, CharPtr open, CharPtr after_type) {
  CharPtr first = open;
  first.next();
  CharPtr start;
  u32 stop = '|';
  switch (type) {
    case '?':
    case 'p': {
      bool first_alt = type == '?' ? value != 0 : (value == 0 || value == 1);
      if (first_alt) {
        start = first;
      } else {
        start = after_next(first, '|');
        stop = '}';
      }
      break;
    }
    case 'q':
      if (value == 0) {
        start = first;
      } else if (value == 1) {
        start = after_next(first, '|');
      } else {
        CharPtr second = after_next(first, '|');
        if (second.is_set()) start = after_next(second, '|');
        stop = '}';
      }
      break;
    default: {  // 'j'
      int count = 1;
      for (CharPtr q = first; q.get() && q.get() != '}'; q.next())
        if (q.get() == '|') ++count;
      // Out of range means the last alternative: with {a|b|c}, 2 picks b while 0 and 5 both pick
      // c.
      int pick = (value < 1 || value > count) ? count : value;
      start = first;
      for (int k = 1; k < pick && start.is_set(); ++k) start = after_next(start, '|');
      stop = '}';
      if (start.is_set()) {
        CharPtr q = start;
        // The pick may be a middle or the last alternative, so either mark can end it.
        if (!write_until(out, q, '|', '}')) return CharPtr();
        return after_next(q, '}');
      }
      break;
    }
  }
  if (!start.is_set()) return after_type;  // nothing chosen: the list is ordinary text
  CharPtr q = start;
  if (!write_until(out, q, stop, stop)) return CharPtr();
  return after_next(q, '}');
}

}  // namespace

// With null the buffer still holds an older result, and the caller must fill it.
char* get_text_buffer(const char* text) {
  char* b = g_text_ring[g_text_next];
  // The mask wraps 7 to 0 and relies on the ring having eight entries.
  g_text_next = (g_text_next + 1) & 7;
  if (text) {
    std::strncpy(b, text, kTextBufferSize - 1);
    b[kTextBufferSize - 1] = 0;
  }
  return b;
}

char* get_number_buffer(const char* text) {
  char* b = g_number_ring[g_number_next];
  g_number_next = (g_number_next + 1) & 7;
  if (text) {
    std::strncpy(b, text, kNumberBufferSize - 1);
    b[kNumberBufferSize - 1] = 0;
  }
  return b;
}

// Negative values go in brackets: -1234 in style 2 gives "($1,234)". Style 3 adds a percent sign
// and style 4 leaves out the commas.
const char* format_styled_int(i32 value, int style) {
  NumberOut out{get_number_buffer()};
  bool negative = value < 0;
  // Widened first, since -2147483648 has no positive i32.
  i64 v = negative ? -i64(value) : i64(value);
  char digits[16];
  int n = std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(v));
  if (negative) out.put('(');
  if (style == 2) out.put('$');
  put_grouped(out, digits, n, style != 4);
  if (style == 3) out.put('%');
  if (negative) out.put(')');
  return out.done();
}

const char* format_styled_float(double value, int style) {
  NumberOut out{get_number_buffer()};
  if (!std::isfinite(value)) value = 0.0;
  // The digits of the absolute value rounded to two places.
  char digits[400];
  std::snprintf(digits, sizeof digits, "%.2f", std::fabs(value));
  int int_len = 0;
  while (is_digit(u8(digits[int_len]))) ++int_len;
  const char* decimals = digits + int_len + (digits[int_len] ? 1 : 0);
  // Leading zeros of "0.xx" are no integer digits.
  const char* int_digits = digits;
  // "0.50" is left with no integer digits, and the single '0' is put back below.
  while (int_len > 0 && *int_digits == '0') {
    ++int_digits;
    --int_len;
  }
  bool negative = value < 0.0;
  if (negative) out.put('(');
  if (style == 2) out.put('$');
  if (int_len == 0)
    out.put('0');
  else
    put_grouped(out, int_digits, int_len, true);
  // Decimals are shown only below 1000 in size, judged before rounding: 999.999 gives "1,000.00",
  // while 1234.99 gives "1,234".
  if (value > -1000.0 && value < 1000.0) {
    out.put('.');
    out.put(is_digit(u8(decimals[0])) ? decimals[0] : '0');
    out.put(is_digit(u8(decimals[0])) && is_digit(u8(decimals[1])) ? decimals[1] : '0');
  }
  if (style == 3) out.put('%');
  if (negative) out.put(')');
  return out.done();
}

// Turns each decimal digit into its letters by place: 1994 is M, CM, XC, IV. Zero and negative
// values give an empty string.
const char* format_roman(i32 value) {
  NumberOut out{get_number_buffer()};
  if (value > 0) {
    char digits[16];
    int n = std::snprintf(digits, sizeof digits, "%d", value);
    for (int i = 0; i < n; ++i) {
      int place = n - 1 - i;
      int d = digits[i] - '0';
      if (place == 0) out.put(kUnits[d]);
      if (place == 1) out.put(kTens[d]);
      if (place == 2) out.put(kHundreds[d]);
      if (place == 3) out.put(kThousands[d]);
    }
  }
  return out.done();
}

namespace {

const char* expand(TextOut& out, const char* text, FmtList args) {
  CharPtr p(text);
  while (p.get()) {
    u32 c = p.get();
    if (c != '%') {
      out.put(c);
      p.next();
      continue;
    }
    p.next();
    c = p.get();
    if (!c) break;
    if (c == '%') {
      out.put('%');
      p.next();
      continue;
    }
    if (!is_digit(c)) {  // a lone '%' stays; the character after it is dropped
      out.put('%');
      p.next();
      continue;
    }
    u32 n, m = 0;
    // A code cut off by the end of the text ends the output. Past this point a type character is
    // known to exist, so stepping over it is sound.
    if (!read_number(p, n)) break;
    if (p.get() == ',') {
      p.next();
      if (!p.get() || !read_number(p, m)) break;
    }
    // A missing or empty style, as in "%1d" or "%1,d", becomes style 1.
    int style = m == 0 ? 1 : int(m);
    u32 t = p.get();
    bool valid = n >= 1 && n <= 9;
    CharPtr after_type = p;
    after_type.next();
    if (is_choice(t)) {
      if (!valid) {
        CharPtr skip = after_next(after_type, '}');
        // A list with an unusable argument number vanishes whole; without a closing brace only the
        // code itself does.
        p = skip.is_set() ? skip : after_type;
        continue;
      }
      if (after_type.get() != '{') {
        p = after_type;
        continue;
      }
      CharPtr next = write_choice(out, t, arg_int(args, n), after_type, after_type);
      if (!next.is_set()) break;
      p = next;
      continue;
    }
    if (valid) {
      switch (t) {
        case 's':
          out.put_text(arg_text(args, n));
          break;
        case 'd':
          out.put_bytes(format_styled_int(arg_int(args, n), style));
          break;
        case 'z':
          // Same as 'd', except that zero writes nothing.
          if (arg_int(args, n) != 0) out.put_bytes(format_styled_int(arg_int(args, n), style));
          break;
        case 'f':
          out.put_bytes(format_styled_float(arg_real(args, n), style));
          break;
        case 'r':
          if (arg_int(args, n) != 0) out.put_bytes(format_roman(arg_int(args, n)));
          break;
        default:
          break;
      }
    }
    // Unknown types and argument numbers outside 1 to 9 are consumed without output.
    p = after_type;
  }
  return out.done();
}

}  // namespace

const char* format_text(const char* text, FmtList args) {
  if (!text) return "";
  // The caller gets its own pointer back here, so the result lives only as long as the text does.
  if (!needs_expansion(text)) return text;
  char* buf = get_text_buffer();
  TextOut out{buf, buf};
  return expand(out, text, args);
}

// Always copies into buf, even when nothing needs expanding. buf must not overlap the text or its
// arguments, which are still being read while it is written.
const char* format_text_into(char* buf, size_t size, const char* text, FmtList args) {
  if (!buf || size == 0) return "";
  // Room for at least one terminator of the code page's width.
  if (size < code_page.unit_size) {
    buf[0] = 0;
    return buf;
  }
  // The cap keeps the sums in TextOut::put within 32 bits.
  TextOut out{buf, buf, u32(size < 0x7FFFFFFF ? size : 0x7FFFFFFF)};
  if (!text) return out.done();
  if (!needs_expansion(text)) {
    out.put_text(text);
    return out.done();
  }
  return expand(out, text, args);
}
