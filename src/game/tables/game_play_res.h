#pragma once
// GamePlayRes: the gameplay constants of RESOURCE\GAMEPLAY.RES by section
// and key. The file is a ResX archive of plain texts, parsed from its last
// record to its first into one store, so a section may go on in another
// record. Inside a record, line by line (CR, LF or a zero byte ends a line;
// a line holds at most 265 characters, and after 265 without an end the
// next character is lost):
//
//   / comment            {NAME} a section      [KEY]value a key
//   blank, tab or empty: ignored        ~ or any other first character: the
//   record ends
//
// The section name runs to the last "}" of its line, the key name to the
// first "]", and the value (verbatim, cut to 255 characters) from there to
// the end of the line. Names hold at most 8 characters and compare as exact
// bytes; sections and keys are kept sorted (stable, so of two equal keys
// the one read first is found). A name over 8 characters, a section line
// without "}", a key line without "]" or one before any section is fatal,
// naming the record and the line.
#include "platform/types.h"

struct GamePlayKey {
  static constexpr int kNameSize = 9;
  static constexpr int kValueSize = 256;
  char name[kNameSize];
  char value[kValueSize];
};

struct GamePlaySection {
  static constexpr int kNameSize = 9;
  char name[kNameSize];
  GamePlayKey** keys;
  u16 key_count;

  // Binary search; null when absent.
  GamePlayKey* find_key(const char* key_name) const;
  // Key i (1-based) of the present order; null outside 1..count.
  GamePlayKey* key(i32 i) const;
  GamePlayKey* add_key(const char* key_name, size_t name_length, const char* value, size_t value_length);
  void sort_keys();
};

class GamePlayRes {
 public:
  static constexpr const char* kFile = "RESOURCE\\GAMEPLAY.RES";
  static constexpr int kMaxLine = 265;
  static constexpr int kMaxName = 8;
  static constexpr int kMaxValue = 255;

  GamePlayRes() = default;
  ~GamePlayRes() { release(); }
  GamePlayRes(const GamePlayRes&) = delete;
  GamePlayRes& operator=(const GamePlayRes&) = delete;

  // Parses every record of the archive, from the last to the first (a
  // ResLx archive when `long_names`).
  void load(const char* path, bool long_names);
  // A plain text file parsed whole.
  void load_text_file(const char* path);
  // The line reader over `length` bytes; `record` names the text in error
  // reports. A zero byte ends a line, not the text.
  void parse(const char* text, u32 length, const char* record = "");
  void release();

  // Binary search; null when absent.
  GamePlaySection* find_section(const char* name) const;
  // Section i (1-based) of the present order; null outside 1..count.
  GamePlaySection* section(i32 i) const;
  // The section of that name (linear search in the present order), or a
  // new empty one appended.
  GamePlaySection* find_or_add_section(const char* name, size_t length);
  void sort_sections();

  // The value text of a key; a missing section or key is fatal.
  const char* value(const char* section_name, const char* key_name) const;
  // The value text, null when the section or the key is missing.
  const char* find_value(const char* section_name, const char* key_name) const;

  bool is_loaded() const { return section_count != 0; }
  // Changes whenever the table is parsed into or released: values read
  // once and kept stay right while it holds.
  u32 generation() const { return generation_; }

  GamePlaySection** sections = nullptr;
  u16 section_count = 0;

 private:
  u32 generation_ = 0;
  // The file name in reports ("GAMEPLAY.RES").
  char source_[64] = "GAMEPLAY.RES";
  void set_source(const char* path);
  [[noreturn]] void malformed(const char* record, int line, const char* what) const;
};

extern GamePlayRes game_play_res;

// The standard conversions of a value text: decimal real and integer
// (leading blanks skipped, 0 when no number), and a flag that is true when
// the first character is 'y' or 'Y'.
double gameplay_real(const char* text);
i32 gameplay_int(const char* text);
bool gameplay_flag(const char* text);
