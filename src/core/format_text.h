#pragma once
// The formatter of interface texts. Placeholders name their argument by
// number (%1 to %9) so a translation may reorder them, and their type by a
// letter: %1d number, %1z number or nothing for 0, %1f two decimals, %1r Roman
// numeral, %1s text, and the choice lists %1?{yes|no}, %1p{one|many},
// %1q{zero|one|many}, %1j{a|b|c}. "%1,2d" selects number style 2 ($), 3 (%)
// or 4 (no commas); negative numbers stand in brackets. "%%" is one '%'.
//
// The placeholders come from files a user can edit, so arguments are typed:
// a placeholder asking for another type than the one passed gets a harmless
// stand-in (numbers convert to each other, a text asked of a number is empty,
// a number asked of a text or of a missing argument is 0), never memory read
// as the wrong type. Results live in a ring of eight 256-byte buffers and are
// cut to fit; a text without placeholders comes back as it is.
#include <concepts>
#include <cstddef>

#include "platform/types.h"

struct FmtArg {
  enum class Kind : u8 { none, integer, text, real };
  Kind kind = Kind::none;
  i32 i = 0;
  double f = 0.0;
  const char* s = nullptr;

  constexpr FmtArg() = default;
  template <std::integral T>
  constexpr FmtArg(T v) : kind(Kind::integer), i(i32(v)) {}  // NOLINT: arguments convert freely
  template <std::floating_point T>
  constexpr FmtArg(T v) : kind(Kind::real), f(double(v)) {}    // NOLINT
  constexpr FmtArg(const char* t) : kind(Kind::text), s(t) {}  // NOLINT
};

// The arguments of one request, argument 1 first.
struct FmtList {
  const FmtArg* items = nullptr;
  int count = 0;
};

constexpr int kTextBufferSize = 256;
constexpr int kNumberBufferSize = 32;

const char* format_text(const char* text, FmtList args);

// The same into the caller's buffer of `size` bytes, for results longer than
// the ring's: a result that does not fit is cut (never split inside a
// character) and always terminated. A text without placeholders is copied.
const char* format_text_into(char* buf, size_t size, const char* text, FmtList args);

template <typename... A>
const char* format_text_alt(const char* text, const A&... args) {
  const FmtArg list[sizeof...(A) + 1] = {FmtArg(args)...};
  return format_text(text, FmtList{list, int(sizeof...(A))});
}

// The next buffer of the result ring (256 bytes) or of the number ring (32
// bytes), holding a copy of `text` when one is given.
char* get_text_buffer(const char* text = nullptr);
char* get_number_buffer(const char* text = nullptr);

const char* format_styled_int(i32 value, int style);
const char* format_styled_float(double value, int style);
const char* format_roman(i32 value);
