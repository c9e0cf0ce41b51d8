#pragma once
// A whole text file (or text image) held in memory and handed out as tokens,
// lines or paragraphs. Lines end in CR (LF optional after it); tokens are
// separated by blanks, commas, colons, tabs and equals signs; the byte 0x1A
// ends the text. The reader moves a cursor and never changes the text.
#include "core/file.h"
#include "platform/types.h"

class FileTxt : public File {
 public:
  static constexpr char kEnd = 0x1A;
  static constexpr int kTokenMax = 256;

  // A missing file is the fatal open report.
  explicit FileTxt(const char* name);
  // `count` bytes from the file's current position.
  FileTxt(File& file, u32 count);
  FileTxt(const void* data, u32 count);
  ~FileTxt();
  FileTxt(const FileTxt&) = delete;
  FileTxt& operator=(const FileTxt&) = delete;

  bool is_eof() const { return *cursor_ == kEnd; }
  // To the start of the next line, past its leading separators; 0 at the end.
  int next_line();
  // The next token, or null at the end; advance 0 peeks.
  const char* get_token(int advance = 1);
  // The rest of the line, separators included, or null at the end.
  const char* get_line_token(int advance = 1);
  // Copies the rest of the line (at most n characters and a NUL, so dest
  // holds n + 1 bytes) and moves to the next line; gives the length copied.
  int read_line(char* dest, int n);
  // Copies text up to a '~' (consumed); CR LF becomes a blank, a vertical tab
  // a line feed. At most n bytes are stored, NUL included; gives that count.
  int read_paragraph(char* dest, int n);
  void rewind() { cursor_ = text_; }
  // Moves past the next occurrence of `what` and the separators after it and
  // returns the cursor; null (cursor at the end) when there is none.
  const char* find(const char* what);

  int get_char(int advance = 1);
  double get_float();
  // LF characters from text + offset up to the cursor; offset becomes the cursor's.
  int count_lines(u32& offset) const;
  const char* peek_token() { return get_token(0); }
  bool has_token() { return get_token(0) != nullptr; }
  bool skip_token() { return get_token(1) != nullptr; }
  bool match_token(const char* text);

  const char* text() const { return text_; }
  const char* cursor() const { return cursor_; }
  u32 text_size() const { return size_; }

  static bool is_separator(char c) { return c == ' ' || c == ',' || c == ':' || c == '\t' || c == '='; }

 private:
  void take(const void* data, u32 count);
  void skip_separators();
  const char* token(int advance, bool whole_line);

  char* cursor_ = nullptr;
  char* text_ = nullptr;
  char token_[kTokenMax + 1] = {};
  u32 size_ = 0;
};
