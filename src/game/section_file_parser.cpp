/*
 * Walks a text record line by line and hands each bracketed section to the derived reader's
 * handle_section. load fetches the record, runs parse and calls set_name last, so a reader learns
 * the file's name only after its sections. next_word is there for splitting a section's text into
 * values.
 */
#include "game/section_file_parser.h"

#include <algorithm>
#include <cstring>

#include "game/script_res.h"

void SectionFileParser::load(const char* file_name) {
  u32 size = 0;
  const u8* bytes = script_res.get_firm_script(file_name, size);
  if (bytes) parse(reinterpret_cast<const char*>(bytes), size);
  const char* base = file_name;
  for (const char* p = file_name; *p; ++p)
    if (*p == '\\') base = p + 1;
  char name[kLineSize];
  const char* dot = std::strrchr(base, '.');
  // The name ends at the last dot after the last backslash: "A\SHOP.TXT" gives base "SHOP.TXT" and
  // n = 4.
  size_t n = std::min<size_t>(dot ? size_t(dot - base) : std::strlen(base), sizeof name - 1);
  std::memcpy(name, base, n);
  name[n] = 0;
  set_name(name);
}

void SectionFileParser::parse(const char* text, u32 length) {
  if (!text || length == 0) return;
  u32 pos = 0;
  while (pos < length) {
    char line[kLineSize + 1];
    const u32 limit = std::min(length - pos, kLineSize);
    u32 n = 0;
    while (n < limit && text[pos + n] != '\r' && text[pos + n] != '\n' && text[pos + n] != 0) {
      line[n] = text[pos + n];
      ++n;
    }
    line[n] = 0;
    if (line[0] == '~') return;
    if (line[0] == '[') {
      // A header without "]" is not a section.
      char* close = std::strchr(line + 1, ']');
      if (close) {
        *close = 0;
        char name[kNameSize];
        std::strncpy(name, line + 1, kNameSize - 1);
        name[kNameSize - 1] = 0;
        const char* rest = close + 1;
        handle_section(name, rest, i32(std::strlen(rest)) + 1);
      }
    }
    // One terminator is skipped, so a CR LF pair yields an empty line, which neither test matches.
    pos += n + 1;
  }
}

i32 SectionFileParser::next_word(const char* text, i32 length, char* word, i32 capacity) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  i32 pos = 0;
  if (capacity > 0) word[0] = 0;
  while (pos < length && blank(text[pos])) ++pos;
  i32 n = 0;
  while (pos < length && !blank(text[pos])) {
    // Characters that do not fit are dropped but still consumed: "kitchen" with capacity 4 stores
    // "kit" and returns 7.
    if (n < capacity - 1) word[n++] = text[pos];
    ++pos;
  }
  if (capacity > 0) word[n] = 0;
  return pos;
}
