#pragma once
// DialogTextRes: the table that replaces the dialogue strings written in the
// event scripts by the texts shown. Each entry maps a dialogue code (the
// string as the script writes it) to a text; entries are also listed under
// the tags their record names.
//
// File format (text, read whole): a line ends at CR, LF, '~' or a zero byte,
// and empty lines are skipped wherever they occur. A record is three
// non-empty lines: the tags (names separated by commas, blanks around each
// removed), the code and the text, each of at most 400 characters. The
// files the developer mode writes tag each record with a running "%03d"
// number and end it with a line "~", every line ending in CR LF.
//
// Counts are 16-bit: a file with more records or tags than that stops being
// read there, with a message naming it. Lengths are 16-bit: a longer line
// keeps its first 65,535 bytes.
#include "platform/types.h"

struct DialogTextEntry {
  const char* code;  // not terminated: code_length delimits it
  u16 code_length;
  const char* text;
  u16 text_length;
  u8 owns_strings;  // made by add_entry: the strings are its own copies
};

struct DialogTextTag {
  static constexpr i16 kGrowth = 16;

  // No duplicates; false when the entry was there already or the list is full.
  bool add(DialogTextEntry* entry);
  // Without the duplicate check; false when the list is full.
  bool append(DialogTextEntry* entry);
  bool contains(const DialogTextEntry* entry) const;
  // The first entry of the tag with this code (ignoring the case of A to Z).
  DialogTextEntry* find(const char* code) const;

  char* name;  // own copy
  u16 name_length;
  DialogTextEntry** entries;
  i16 count;
  i16 capacity;
};

class DialogTextRes {
 public:
  static constexpr int kMaxStrLen = 400;
  static constexpr i16 kGrowth = 16;
  static constexpr i32 kMaxCount = 32767;
  static constexpr i32 kMaxLength = 65535;

  DialogTextRes() = default;
  ~DialogTextRes() { unload(); }
  DialogTextRes(const DialogTextRes&) = delete;
  DialogTextRes& operator=(const DialogTextRes&) = delete;

  // Unloads first; 0 when the file cannot be read (the table stays empty),
  // else 1.
  int load(const char* file_name);
  void unload();

  // 1-based index of the first entry whose code has the same length and
  // equals the code ignoring the case of A to Z; 0 when none.
  i32 find_code(const char* code) const;
  DialogTextEntry* find_entry(const char* code) const;
  // The entry at a 1-based index, null outside 1 .. entry_count.
  DialogTextEntry* entry(i32 index) const;
  DialogTextTag* find_tag(const char* name) const;
  // A new tag; null when one of that name exists or the list is full.
  DialogTextTag* add_tag(const char* name);
  // A new entry whose text is a copy of its code; null when the code exists.
  DialogTextEntry* add_entry(const char* code);

  u8 loaded = 0;
  char* buffer = nullptr;
  i32 size = 0;
  DialogTextTag** tags = nullptr;
  i16 tag_count = 0;
  i16 tag_capacity = 0;
  DialogTextEntry** entries = nullptr;
  i16 entry_count = 0;
  i16 entry_capacity = 0;

 private:
  DialogTextTag* find_tag_n(const char* name, size_t length) const;
  DialogTextTag* add_tag_n(const char* name, size_t length);
  DialogTextEntry* append_entry();
  void parse(const char* file_name);
};

// The table the script commands look their dialogue up in.
extern DialogTextRes dialog_text_res;

// A table of its own loaded from the file, null when the file cannot be read
// (the developer script modes' tables); released with delete_dialog_text_res.
DialogTextRes* new_dialog_text_res(const char* file_name);
void delete_dialog_text_res(DialogTextRes* texts);
