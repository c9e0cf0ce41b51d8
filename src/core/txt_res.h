#pragma once
// One interface text file (.TXR) in memory: short texts addressed by a
// section key and a number, or by an id, expanded by the text formatter.
//
// File format (CR LF lines, read with FileTxt::read_line, which drops leading
// separators and passes over a single empty line): a title line, the entry
// count, any lines up to a header line beginning with '#', then one entry per
// line as id|key|number|text. Two empty lines end the entries.
#include <set>
#include <string>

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

  // ---- the interface's accessors ----
  // text_<section>_<n>(arguments): entry n of the section; entry_<id>: the
  // entry of that id; load_<stem>: fills the table from RESOURCE\T_<STEM>.TXR.
  // The entry always comes from the table the accessor is called on. A text
  // stays valid until eight more have been formatted.
#define KV_TXT_FILE(stem, file) \
  void load_##stem() { init("RESOURCE\\" file); }
#define KV_TXT_ENTRY(section, key, n, args) \
  template <typename... A>                  \
  requires(sizeof...(A) <= args) const char* text_##section##_##n(const A&... a) { return get_text(key, n, a...); }
#define KV_TXT_ID(id, args) \
  template <typename... A>  \
  requires(sizeof...(A) <= args) const char* entry_##id(const A&... a) { return get_by_id(id, a...); }
#include "core/txt_res_entries.h"
#undef KV_TXT_FILE
#undef KV_TXT_ENTRY
#undef KV_TXT_ID

  // Numbered families: OPENAL n (one argument), DMUSIC n, TUTORIAL n, and
  // TGAME n + 5 and n + 10.
  const char* text_openal(i32 n, FmtArg a) { return get_text("OPENAL", n, a); }
  const char* text_dmusic(i32 n) { return get_text("DMUSIC", n); }
  const char* text_tutorial(i32 n) { return get_text("TUTORIAL", n); }
  const char* text_tgame_plus5(i32 n) { return get_text("TGAME", n + 5); }
  const char* text_tgame_plus10(i32 n) { return get_text("TGAME", n + 10); }

  // Choosers. DATE 3 (flag1 alone), 7 (both), 4 (neither) or 8 (flag2
  // alone) of the argument a; DATE 5 when flag, else 6.
  const char* date_text(FmtArg a, bool flag1, bool flag2);
  const char* text_date_5_or_6(FmtArg a, bool flag) { return get_text("DATE", flag ? 5 : 6, a); }
  // Entry 1 of GROUP_P or GROUP_AI when flag, else 2.
  const char* group_p_text(bool flag) { return get_text("GROUP_P", flag ? 1 : 2); }
  const char* group_ai_text(bool flag) { return get_text("GROUP_AI", flag ? 1 : 2); }
  // WINLOSE n below 4, else WINLOSE 1.
  const char* winlose_text(i32 n) { return get_text("WINLOSE", n < 4 ? n : 1); }
  // TIPSIN 1 to 9, TIPSIN 10 for any other n.
  const char* tipsin_text(i32 n) { return get_text("TIPSIN", n >= 1 && n <= 9 ? n : 10); }
  // MESS n unformatted; null outside 1 .. the entry count.
  const char* mess_text(i32 n) const { return n < 1 || n > count ? nullptr : get_raw("MESS", n); }

  // Spans. Variant 1 reads the sections T, TS, D and DS, variant 0 T-A, TSA,
  // D-A and DSA; the short form picks the entry by the largest unit present.
  const char* hours_minutes_text(i32 hours, i32 minutes, i32 seconds, u8 short_form, u8 variant, u8 no_seconds);
  // The text gets years, months, days in that order.
  const char* years_months_days_text(i32 days, i32 months, i32 years, u8 short_form, u8 variant);
  // The span between two times in minutes, in either order.
  const char* time_span_text(double a, double b, u8 short_form, u8 variant, u8 no_seconds);
  // The span between two day numbers of the calendar, in either order.
  const char* date_span_text(i32 day_a, i32 day_b, u8 short_form, u8 variant);

  u8 loaded = 0;
  i32 count = 0;
  TxtEntry* entries = nullptr;

 private:
  static constexpr int kMaxPath = 260;
  void note_missing(const char* key, i32 number) const;
  const TxtEntry* find(const char* key, i32 number) const;
  const TxtEntry* find_id(i32 id) const;

  char path_[kMaxPath + 1] = {};
  mutable std::set<std::string> missing_logged_;
};
