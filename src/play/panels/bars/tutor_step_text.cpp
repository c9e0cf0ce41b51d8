#include "play/panels/bars/tutor_step_text.h"

#include <cstring>

#include "play/script/campaign_vars.h"
#include "play/script/tutorial.h"

namespace {

// A width beyond any record: the padding stops at the record anyway.
constexpr size_t kStepTextMaxWidth = 1u << 20;

// Writes into a buffer and stops one byte short of its end.
struct StepTextOut {
  char* out;
  size_t size, at = 0;

  bool full() const { return at + 1 >= size; }
  void put(char c) {
    if (!full()) out[at++] = c;
  }
  void put(const char* s, size_t n) {
    for (size_t i = 0; i < n && !full(); ++i) out[at++] = s[i];
  }
  void put(const char* s) {
    for (; *s && !full(); ++s) out[at++] = *s;
  }
};

// The decimal digits of a number with its sign, padded to the width with
// blanks, or with zeros after the sign.
void step_text_number(StepTextOut& o, i32 v, bool zero, size_t width) {
  char digits[12];
  size_t n = 0;
  const bool negative = v < 0;
  u32 m = negative ? 0u - u32(v) : u32(v);
  do {
    digits[n++] = char('0' + m % 10);
    m /= 10;
  } while (m);
  const size_t len = n + (negative ? 1 : 0);
  const size_t pad = width > len ? width - len : 0;
  if (!zero)
    for (size_t i = 0; i < pad && !o.full(); ++i) o.put(' ');
  if (negative) o.put('-');
  if (zero)
    for (size_t i = 0; i < pad && !o.full(); ++i) o.put('0');
  while (n) o.put(digits[--n]);
}

}  // namespace

size_t tutor_fill_text(char* out, size_t size, const char* format, std::span<const TutorStepArg> args) {
  if (!out || size == 0) return 0;
  StepTextOut o{out, size};
  size_t next = 0;
  const char* p = format ? format : "";
  while (*p && !o.full()) {
    if (*p != '%') {
      o.put(*p++);
      continue;
    }
    if (p[1] == '%') {
      o.put(p, 2);
      p += 2;
      continue;
    }
    // "%s", or "%" with an optional zero, a width and "d".
    const char* q = p + 1;
    const bool zero = *q == '0';
    if (zero) ++q;
    size_t width = 0;
    while (*q >= '0' && *q <= '9') {
      if (width < kStepTextMaxWidth) width = width * 10 + size_t(*q - '0');
      ++q;
    }
    const bool plain = q == p + 1;
    const TutorStepArg* arg = next < args.size() ? &args[next] : nullptr;
    if (*q == 's' && plain && arg && arg->text) {
      o.put(arg->text);
      ++next;
      p = q + 1;
    } else if (*q == 'd' && arg && !arg->text) {
      step_text_number(o, arg->number, zero, width);
      ++next;
      p = q + 1;
    } else {
      // Not one of ours: the "%" as it stands, the rest as plain text.
      o.put('%');
      ++p;
    }
  }
  out[o.at] = 0;
  return o.at;
}

void tutor_fill_step(TutorialStep& step, std::span<const TutorStepArg> args) {
  char format[TutorialStep::kTextSize];
  std::memcpy(format, step.text, sizeof format);
  format[sizeof format - 1] = 0;
  tutor_fill_text(step.text, sizeof step.text, format, args);
}

const char* tutor_var_text(const char* name) {
  const char* t = campaign_vars.get_text(name);
  return t ? t : "";
}

i32 tutor_var_number(const char* name, bool* valid) { return tutor_decimal(tutor_var_text(name), valid); }

i32 tutor_decimal(const char* text, bool* valid) {
  if (valid) *valid = false;
  if (!text) return 0;
  const char* p = text;
  const bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  if (!*p) return 0;
  i64 v = 0;
  for (; *p; ++p) {
    if (*p < '0' || *p > '9') return 0;
    v = v * 10 + (*p - '0');
    if (v > i64(0x80000000)) return 0;
  }
  if (negative) v = -v;
  if (v > 0x7fffffff) return 0;
  if (valid) *valid = true;
  return i32(v);
}

bool tutor_code_is(const char* code, const char* var_text) {
  return code && var_text && *var_text && std::strcmp(code, var_text) == 0;
}
