#pragma once
// Fixed-capacity text of up to 400 characters held inside the object. Every
// copy and concatenation is cut at 400 characters.
#include "platform/types.h"

class Str {
 public:
  static constexpr int kCapacity = 400;

  Str() = default;
  Str(const char* s) { assign(s); }  // NOLINT: texts convert freely, as in the game code
  Str(const Str& other) = default;
  Str& operator=(const Str& other) = default;
  Str& operator=(const char* s) {
    assign(s);
    return *this;
  }
  Str& operator=(i32 value);

  Str& operator+=(const char* s) { return append(s); }
  Str& operator+=(const Str& s) { return append(s.c_str()); }
  Str& operator+=(i32 value);
  Str& append(const char* s);
  Str& append_char(char c);

  // The text becomes n copies of itself, cut at 400 characters.
  void repeat(int n);

  // The results of these three live in one shared buffer that the next call
  // of any of them overwrites (substr may also return this text itself).
  const char* substr(int start, int length) const;
  const char* upper() const;
  const char* lower() const;

  int find(const char* s) const;
  int len() const;
  const char* c_str() const { return text_; }
  operator const char*() const { return text_; }  // NOLINT

 private:
  void assign(const char* s);
  char text_[kCapacity + 1] = {};
};
