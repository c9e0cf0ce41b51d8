#pragma once
// One interface text file (.TXR) in memory: short texts addressed by a
// section key and a number, or by an id, expanded by the text formatter.
//
// File format (CR LF lines, read with FileTxt::read_line, which drops leading
// separators and passes over a single empty line): a title line, the entry
// count, any lines up to a header line beginning with '#', then one entry per
// line as id|key|number|text. Two empty lines end the entries.
#include "core/format_text.h"
#include "platform/types.h"

struct TxtEntry {
  static constexpr int kKeyMax = 8;
  i32 id;
  i32 number;
  char key[kKeyMax + 1];
  char* text;  // own block on the debug heap
};

class TxtRes {
 public:
  // Longest entry line, after its leading separators.
  static constexpr int kLineMax = 511;

  TxtRes() = default;
  ~TxtRes() { deinit(); }
  TxtRes(const TxtRes&) = delete;
  TxtRes& operator=(const TxtRes&) = delete;

  // Loads the file; a file whose entries do not match its count line, or
  // whose entry lines are malformed or too long, is a fatal report.
  void init(const char* name);
  void deinit();

  // The text of the first entry with exactly this key and number, expanded
  // with the arguments; an empty text when there is none.
  template <typename... A>
  const char* get_text(const char* key, i32 number, const A&... args) {
    const FmtArg list[sizeof...(A) + 1] = {FmtArg(args)...};
    return get_text_v(key, number, FmtList{list, int(sizeof...(A))});
  }
  template <typename... A>
  const char* get_by_id(i32 id, const A&... args) {
    const FmtArg list[sizeof...(A) + 1] = {FmtArg(args)...};
    return get_by_id_v(id, FmtList{list, int(sizeof...(A))});
  }
  const char* get_text_v(const char* key, i32 number, FmtList args);
  const char* get_by_id_v(i32 id, FmtList args);
  // The stored text, unexpanded.
  const char* get_raw(const char* key, i32 number) const;
  const char* get_raw_by_id(i32 id) const;

  u8 loaded = 0;
  i32 count = 0;
  TxtEntry* entries = nullptr;

 private:
  const TxtEntry* find(const char* key, i32 number) const;
  const TxtEntry* find_id(i32 id) const;
};
