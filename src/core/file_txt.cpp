/*
 * Walks through a text held in memory and hands out tokens, lines, paragraphs and single
 * characters. The constructors copy their input into one block closed by an end byte, and the
 * readers share a cursor into it, so each call goes on where the last one stopped. Scans rely on
 * that end byte to stop.
 */
#include "core/file_txt.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/code_page.h"
#include "core/err.h"
#include "core/mem.h"
#include "platform/ascii_text.h"

// The text is followed by the end byte and two zero bytes, so that a
// double-byte step from a damaged last character still stays in the block.
void FileTxt::take(const void* data, u32 count) {
  text_ = static_cast<char*>(MEM_ADD(count + 3));
  if (count) std::memcpy(text_, data, count);
  text_[count] = kEnd;
  text_[count + 1] = 0;
  text_[count + 2] = 0;
  size_ = count;
  cursor_ = text_;
}

FileTxt::FileTxt(const char* name) {
  open(name, 1, 0);
  i32 n = size();
  std::vector<u8> data(n > 0 ? size_t(n) : 0);
  if (n > 0 && !read(data.data(), u32(n))) err.fatal("Error reading file %s", this->name());
  // The file is no longer needed: the readers work on the block made by take().
  close();
  take(data.data(), u32(data.size()));
}

FileTxt::FileTxt(File& file, u32 count) {
  std::vector<u8> data(count);
  if (count && !file.read(data.data(), count)) err.fatal("Error reading file %s", file.name());
  take(data.data(), count);
}

FileTxt::FileTxt(const void* data, u32 count) { take(data, count); }

FileTxt::~FileTxt() {
  if (text_) MEM_DEL(text_);
}

void FileTxt::skip_separators() {
  while (is_separator(*cursor_)) ++cursor_;
}

// A line ends at '\r', with or without '\n' after it; a lone '\n' does not end one. Leading
// separators of the new line are skipped, and 0 means the text is used up.
int FileTxt::next_line() {
  while (*cursor_ != '\r' && *cursor_ != kEnd) ++cursor_;
  if (*cursor_ == '\r') ++cursor_;
  if (*cursor_ == '\n') ++cursor_;
  skip_separators();
  return *cursor_ == kEnd ? 0 : 1;
}

// The result points to token_, which the next call overwrites. Blank lines are passed over, and
// null means no token is left.
const char* FileTxt::token(int advance, bool whole_line) {
  char* saved = cursor_;
  const char* result = nullptr;
  skip_separators();
  bool more = true;
  while (*cursor_ == '\r')
    if (!next_line()) {
      more = false;
      break;
    }
  if (more) {
    int n = 0;
    while (*cursor_ != kEnd && *cursor_ != '\r' && (whole_line || !is_separator(*cursor_))) {
      // Characters beyond kTokenMax are dropped, but the cursor still passes the whole token.
      if (n < kTokenMax) token_[n++] = *cursor_;
      ++cursor_;
    }
    if (n > 0 || *cursor_ != kEnd) {
      token_[n] = 0;
      skip_separators();
      result = token_;
    }
  }
  if (!advance) cursor_ = saved;
  return result;
}

const char* FileTxt::get_token(int advance) { return token(advance, false); }
const char* FileTxt::get_line_token(int advance) { return token(advance, true); }

// n does not count the terminator, so dest needs n + 1 bytes. With n 5, "abcdefg" stores "abcde"
// and the rest of the line is dropped.
int FileTxt::read_line(char* dest, int n) {
  skip_separators();
  if (*cursor_ == '\r') next_line();
  int len = 0;
  while (len < n && *cursor_ != '\r' && *cursor_ != kEnd) dest[len++] = *cursor_++;
  dest[len] = 0;
  next_line();
  return len;
}

// Here n is the whole buffer and the result includes the terminator of one unit. A '~' ends the
// paragraph and is consumed, a "\r\n" becomes a space, and 0x0B becomes a line feed that swallows
// a line break after it.
int FileTxt::read_paragraph(char* dest, int n) {
  u32 unit = code_page.unit_size;
  if (n <= 0) return 0;
  if (u32(n) < unit) {
    std::memset(dest, 0, size_t(n));
    return n;
  }
  skip_separators();
  if (*cursor_ == '\r') next_line();
  const char* end = text_ + size_;
  u32 stored = 0;
  CharPtr out(dest);
  while (cursor_ < end && *cursor_ != kEnd) {
    CharPtr in(cursor_);
    u32 c = in.get();
    char* after = CharPtr(in).next().address();
    // A character never reaches past the end byte, and a stray zero byte
    // still moves the walk on.
    if (after > end || after == cursor_ || (after - cursor_ == 2 && cursor_[1] == kEnd)) {
      c = u8(*cursor_);
      after = cursor_ + 1;
    }
    cursor_ = after;
    if (c == '~') break;
    if (c == '\r' && *cursor_ == '\n') {
      ++cursor_;
      c = ' ';
    } else if (c == 0x0B) {
      c = '\n';
      if (*cursor_ == '\r') {
        ++cursor_;
        if (*cursor_ == '\n') ++cursor_;
      }
    }
    u32 width = c > 0xFF ? 2 : unit;
    if (stored + width + unit > u32(n)) break;
    out = out.put(c);
    stored = u32(out.address() - dest);
    // With unit 1 and n 10, the walk stops after 8 single bytes and returns 9.
    if (stored + 2 >= u32(n)) break;
  }
  std::memset(dest + stored, 0, unit);
  return int(stored + unit);
}

// Success leaves the cursor after the match and its separators; failure leaves it at an end byte,
// so later reads find nothing.
const char* FileTxt::find(const char* what) {
  size_t n = std::strlen(what);
  for (char* p = cursor_; *p != kEnd && p < text_ + size_; ++p) {
    if (size_t(text_ + size_ - p) >= n && std::memcmp(p, what, n) == 0 && std::memchr(p, kEnd, n) == nullptr) {
      cursor_ = p + n;
      skip_separators();
      return cursor_;
    }
  }
  while (*cursor_ != kEnd) ++cursor_;
  return nullptr;
}

int FileTxt::get_char(int advance) {
  while (*cursor_ == '\r')
    if (!next_line()) return 0;
  if (*cursor_ == kEnd) return 0;
  // The cast keeps bytes above 127 positive, apart from the 0 that means the end.
  int c = u8(*cursor_);
  if (advance) ++cursor_;
  return c;
}

double FileTxt::get_float() {
  const char* t = get_token(1);
  return t ? std::strtod(t, nullptr) : 0.0;
}

int FileTxt::count_lines(u32& offset) const {
  int lines = 0;
  for (const char* p = text_ + offset; p < cursor_; ++p)
    if (*p == '\n') ++lines;
  // Moves offset to the cursor, so the next call counts only the lines passed since.
  offset = u32(cursor_ - text_);
  return lines;
}

bool FileTxt::match_token(const char* text) {
  // Looks without advancing, so a token that does not match stays for the next reader.
  const char* t = get_token(0);
  if (!t) return false;
  if (!equal_nocase(t, text)) return false;
  get_token(1);
  return true;
}
