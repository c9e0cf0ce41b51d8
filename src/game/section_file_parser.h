#pragma once
// Base of the readers of section files (FSCRIPT.RES records): every line
// that opens with "[NAME]" carries that entry's values on the same line; a
// line opening with "~" ends the file. A derived reader handles one entry.
#include "platform/types.h"

class SectionFileParser {
 public:
  static constexpr u32 kLineSize = 265;
  static constexpr u32 kNameSize = 20;

  virtual ~SectionFileParser() = default;
  // The file's base name after a load.
  virtual void set_name(const char*) {}
  // One section: its name, the rest of its line and that rest's length
  // counting the line's terminating zero.
  virtual i32 handle_section(const char* name, const char* text, i32 length) = 0;

  // Parses the FSCRIPT.RES record `file_name`, then passes its base name
  // (no folders, no extension) to set_name, also when the record is missing.
  void load(const char* file_name);
  void parse(const char* text, u32 length);
  // The next word of `text` into `word` (cut to `capacity`); the position of
  // the separator after it, or `length` when the text runs out.
  static i32 next_word(const char* text, i32 length, char* word, i32 capacity);
};
