#pragma once
// Text in the game's code page, walked one character at a time. Every
// character operation goes through the global table `code_page`, filled once
// at start-up by set_code_page, so a double-byte code page is honoured by all
// text code without changes at the call sites.
//
// Character codes: a single-byte character is its byte value; a double-byte
// character is lead byte * 256 + trail byte. Stepping never moves past the
// terminator, and a lead byte right before the terminator is a character of
// its own.
#include "platform/types.h"

struct CodePage {
  // Size in bytes of one text unit and of the terminator: 2 for set 2, else 1.
  u32 unit_size;
  u32 (*get)(const char* p);                                     // 0
  char* (*next)(const char* p);                                  // 1
  char* (*put)(char* p, u32 code);                               // 2
  u32 (*length)(const char* p);                                  // 3
  u32 (*byte_length)(const char* p);                             // 4
  char* (*copy)(char* dest, const char* src);                    // 5
  char* (*copy_n)(char* dest, const char* src, u32 n);           // 6
  char* (*copy_n_bytes)(char* dest, const char* src, u32 n);     // 7
  char* (*append)(char* dest, const char* src);                  // 8
  char* (*append_n)(char* dest, const char* src, u32 n);         // 9
  char* (*append_n_bytes)(char* dest, const char* src, u32 n);   // 10
  char* (*find)(const char* p, u32 code);                        // 11
  char* (*find_last)(const char* p, u32 code);                   // 12
  char* (*find_text)(const char* p, const char* text);           // 13
  int (*compare)(const char* a, const char* b);                  // 14
  int (*compare_n)(const char* a, const char* b, u32 n);         // 15
  int (*compare_n_bytes)(const char* a, const char* b, u32 n);   // 16
  int (*collate)(const char* a, const char* b);                  // 17
  int (*collate_n)(const char* a, const char* b, u32 n);         // 18
  int (*collate_nocase)(const char* a, const char* b);           // 19
  int (*collate_n_nocase)(const char* a, const char* b, u32 n);  // 20
  u32 (*to_lower)(u32 code);                                     // 21
  u32 (*to_upper)(u32 code);                                     // 22
  char* (*lower)(char* p);                                       // 23
  char* (*upper)(char* p);                                       // 24
};

// Set 0 (single bytes) until set_code_page selects another.
extern CodePage code_page;

// Selects the character set from the four lines of RESOURCE\CODEPAGE.RES: a
// locale the platform accepts, or else a code page it accepts, gives set 1
// (the platform's multi-byte characters); otherwise the message "Code Page %u
// not supported" is shown and `mode` decides (0 bytes, 1 multi-byte, 2 16-bit
// units, 3 the lead bytes of `lead_bytes`, e.g. "81-9F,E0-FC"). A mode outside
// 0 to 3 leaves the table as it was.
void set_code_page(const char* locale, u32 code_page_number, int mode, const char* lead_bytes);
// Reads RESOURCE\CODEPAGE.RES (when it exists) and passes its lines on.
void load_code_page();
// The set installed in `code_page` (0 to 3).
int code_page_mode();
// Back to set 0 and the platform's "C" locale.
void reset_code_page();

class CharPtr {
 public:
  constexpr CharPtr() = default;
  constexpr CharPtr(const char* p) : p_(const_cast<char*>(p)) {}  // NOLINT: addresses convert freely
  CharPtr(const CharPtr&) = default;
  CharPtr& operator=(const CharPtr&) = default;
  CharPtr& operator=(const char* p) {
    p_ = const_cast<char*>(p);
    return *this;
  }

  char* address() const { return p_; }
  bool is_set() const { return p_ != nullptr; }
  bool operator==(const char* p) const { return p_ == p; }
  bool operator<(const char* p) const { return p_ < p; }
  bool operator<=(const char* p) const;
  bool operator>(const char* p) const;
  bool operator>=(const char* p) const;

  u32 get() const { return code_page.get(p_); }
  CharPtr& next() {
    p_ = code_page.next(p_);
    return *this;
  }
  CharPtr post_next() {
    CharPtr old = *this;
    p_ = code_page.next(p_);
    return old;
  }
  CharPtr advance(int n) const;
  // Writes the character here; the result points just after it.
  CharPtr put(u32 code) const { return CharPtr(code_page.put(p_, code)); }
  u32 length() const { return code_page.length(p_); }
  u32 byte_length() const { return code_page.byte_length(p_); }
  u32 byte_size() const { return byte_length() + code_page.unit_size; }

  char* copy(const char* src) const { return code_page.copy(p_, src); }
  char* copy_n(const char* src, u32 n) const { return code_page.copy_n(p_, src, n); }
  char* copy_n_bytes(const char* src, u32 n) const { return code_page.copy_n_bytes(p_, src, n); }
  char* append(const char* src) const { return code_page.append(p_, src); }
  char* append_n(const char* src, u32 n) const { return code_page.append_n(p_, src, n); }
  char* append_n_bytes(const char* src, u32 n) const { return code_page.append_n_bytes(p_, src, n); }
  // Copies the source here; the result points at the copy's terminator.
  CharPtr copy_end(const char* src) const;
  // Moves the bytes [from, to) here (overlap allowed) and ends them with a
  // terminator; a null `to` copies the whole of `from`.
  CharPtr copy_range(const char* from, const char* to) const;
  // Copies at most n bytes of the source, leaving out a run of blanks at the
  // end of the copied stretch.
  void copy_trimmed(const char* src, u32 n) const;

  CharPtr find(u32 code) const { return CharPtr(code_page.find(p_, code)); }
  CharPtr find_last(u32 code) const { return CharPtr(code_page.find_last(p_, code)); }
  CharPtr find_text(const char* text) const { return CharPtr(code_page.find_text(p_, text)); }
  int compare(const char* t) const { return code_page.compare(p_, t); }
  int compare_n(const char* t, u32 n) const { return code_page.compare_n(p_, t, n); }
  int compare_n_bytes(const char* t, u32 n) const { return code_page.compare_n_bytes(p_, t, n); }
  int collate(const char* t) const { return code_page.collate(p_, t); }
  int collate_n(const char* t, u32 n) const { return code_page.collate_n(p_, t, n); }
  int collate_nocase(const char* t) const { return code_page.collate_nocase(p_, t); }
  int collate_n_nocase(const char* t, u32 n) const { return code_page.collate_n_nocase(p_, t, n); }
  static u32 to_lower(u32 code) { return code_page.to_lower(code); }
  static u32 to_upper(u32 code) { return code_page.to_upper(code); }
  char* lower() const { return code_page.lower(p_); }
  char* upper() const { return code_page.upper(p_); }

  CharPtr find_any(const char* set) const;
  u32 span_not(const char* set) const;
  u32 span(const char* set) const;
  CharPtr skip_set(const char* set) const;
  // The next token of the text, the delimiters written over with a
  // terminator; this pointer keeps the position between calls.
  CharPtr token(const char* delimiters);

 private:
  char* p_ = nullptr;
};
