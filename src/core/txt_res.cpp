/*
 * Loads a table of texts from a file of '|'-separated lines and finds them by key and number or by
 * id. init works in stages: it reads the count, skips to the header, gathers the lines, checks
 * them and only then fills entries; a file it refuses ends in err.fatal. get_raw and get_raw_by_id
 * answer a missing entry with an empty text and a debug line. The date and time functions split a
 * span into units and choose the entry whose wording suits it.
 */
#include "core/txt_res.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/date.h"
#include "core/err.h"
#include "core/file_txt.h"
#include "core/mem.h"
#include "core/misc.h"
#include "platform/debug_output.h"

namespace {

constexpr int kNumberFieldMax = 11;

[[noreturn]] void bad_file(const char* name, const char* what) {
  err.fatal("Text Resource File name : %s\n%s", name, what);
}

}  // namespace

void TxtRes::init(const char* name) {
  deinit();
  std::snprintf(path_, sizeof path_, "%s", name);
  FileTxt txt(name);
  char line[kLineMax + 2];
  txt.read_line(line, 10);
  // The first line is overwritten unused; the second holds the number of texts.
  txt.read_line(line, 10);
  int declared = std::atoi(line);
  if (declared < 0) bad_file(name, "The entry count is negative.");

  bool header = false;
  while (!txt.is_eof()) {
    txt.read_line(line, kLineMax + 1);
    if (line[0] == '#') {
      header = true;
      break;
    }
  }
  if (!header) bad_file(name, "The file has no '#' header line.");

  std::vector<std::string> lines;
  while (!txt.is_eof()) {
    std::memset(line, 0, sizeof line);
    // The limit is one more than a line may have, so that a line that is too long can be told from
    // one that just fits.
    int len = txt.read_line(line, kLineMax + 1);
    if (len > kLineMax) {
      // Shown as plain text, never read as a format.
      char shown[kLineMax + 1];
      std::memcpy(shown, line, kLineMax);
      shown[kLineMax] = 0;
      err.fatal("Text too long!\nText Resource File name : %s\nText : %s", name, shown);
    }
    // An empty line ends the list. Texts behind it are not read, so the count check below then
    // refuses the file.
    if (len == 0) break;
    lines.emplace_back(line, size_t(len));
  }
  if (int(lines.size()) != declared) {
    char what[120];
    std::snprintf(what, sizeof what, "The count line says %d texts but the file holds %d.", declared,
                  int(lines.size()));
    bad_file(name, what);
  }

  // Every line is checked before anything is kept, so a refused file
  // leaves the table empty.
  struct Fields {
    size_t bar1, bar2, bar3;
  };
  std::vector<Fields> fields;
  for (int k = 0; k < declared; ++k) {
    const std::string& l = lines[size_t(k)];
    // Each search starts behind the previous bar and a failed one passes npos on, so testing bar3
    // covers all three. Further bars belong to the text. For "12|HELLO|3|Hi there" the bars are at
    // 2, 8 and 10, which gives a key of 8 - 2 - 1 = 5 characters.
    size_t bar1 = l.find('|');
    size_t bar2 = bar1 == std::string::npos ? bar1 : l.find('|', bar1 + 1);
    size_t bar3 = bar2 == std::string::npos ? bar2 : l.find('|', bar2 + 1);
    char what[160];
    if (bar3 == std::string::npos) {
      std::snprintf(what, sizeof what, "Text line %d has fewer than three '|'.", k + 1);
      bad_file(name, what);
    }
    if (bar1 > size_t(kNumberFieldMax) || bar3 - bar2 - 1 > size_t(kNumberFieldMax)) {
      std::snprintf(what, sizeof what, "Text line %d has an id or number longer than %d characters.", k + 1,
                    kNumberFieldMax);
      bad_file(name, what);
    }
    if (bar2 - bar1 - 1 > size_t(TxtEntry::kKeyMax)) {
      std::snprintf(what, sizeof what, "Text line %d has a key longer than %d characters.", k + 1, TxtEntry::kKeyMax);
      bad_file(name, what);
    }
    fields.push_back({bar1, bar2, bar3});
  }

  // The cleared entries start with null texts, which deinit skips. An empty file still gets one
  // entry's worth of memory.
  entries = static_cast<TxtEntry*>(MEM_ADD_CLEAR(u32(sizeof(TxtEntry)) * u32(declared > 0 ? declared : 1)));
  count = declared;
  for (int k = 0; k < count; ++k) {
    const std::string& l = lines[size_t(k)];
    const Fields& f = fields[size_t(k)];
    TxtEntry& e = entries[k];
    // atoi stops at the '|', so the number fields need no cutting out.
    e.id = std::atoi(l.c_str());
    std::memcpy(e.key, l.data() + f.bar1 + 1, f.bar2 - f.bar1 - 1);
    e.key[f.bar2 - f.bar1 - 1] = 0;
    e.number = std::atoi(l.c_str() + f.bar2 + 1);
    size_t text_len = l.size() - f.bar3 - 1;
    e.text = static_cast<char*>(MEM_ADD(u32(text_len + 1)));
    std::memcpy(e.text, l.data() + f.bar3 + 1, text_len);
    e.text[text_len] = 0;
    Misc::collapse_spaces(e.text, int(text_len));
  }
  loaded = 1;
}

void TxtRes::deinit() {
  if (entries) {
    for (int k = 0; k < count; ++k)
      if (entries[k].text) MEM_DEL(entries[k].text);
    MEM_DEL(entries);
  }
  entries = nullptr;
  count = 0;
  loaded = 0;
  // Forgetting the reports lets a newly loaded file report its own missing texts.
  missing_logged_.clear();
}

// A linear search in file order, so the first of two entries with the same key and number wins.
const TxtEntry* TxtRes::find(const char* key, i32 number) const {
  for (int k = 0; k < count; ++k)
    if (entries[k].number == number && std::strcmp(entries[k].key, key) == 0) return &entries[k];
  return nullptr;
}

// A binary search, so the ids must rise through the file: init keeps the file's order and does not
// sort. With ids 10, 20, 30 and 40, looking for 40 visits 20, 30 and 40. An empty table starts
// with high at -1 and gives null.
const TxtEntry* TxtRes::find_id(i32 id) const {
  int low = 0, high = count - 1;
  while (low <= high) {
    int mid = (low + high) / 2;
    if (entries[mid].id == id) return &entries[mid];
    if (id > entries[mid].id)
      low = mid + 1;
    else
      high = mid - 1;
  }
  return nullptr;
}

void TxtRes::note_missing(const char* key, i32 number) const {
  // Once per entry while the file is loaded: a missing text shows as an
  // empty one.
  char line[kMaxPath + 64];
  if (key)
    std::snprintf(line, sizeof line, "Text missing: %s %s %d\n", path_, key, int(number));
  else
    std::snprintf(line, sizeof line, "Text missing: %s id %d\n", path_, int(number));
  // The finished line itself is the key of the set, and second is true only when it was not there
  // yet.
  if (missing_logged_.insert(line).second) plat::output_debug_string(line);
}

// The pointer is into the table and ends with deinit or the next init. A null key is reported as
// an empty one.
const char* TxtRes::get_raw(const char* key, i32 number) const {
  const TxtEntry* e = key ? find(key, number) : nullptr;
  if (!e) note_missing(key ? key : "", number);
  return e ? e->text : "";
}

const char* TxtRes::get_raw_by_id(i32 id) const {
  const TxtEntry* e = find_id(id);
  if (!e) note_missing(nullptr, id);
  return e ? e->text : "";
}

const char* TxtRes::get_text_v(const char* key, i32 number, FmtList args) {
  return format_text(get_raw(key, number), args);
}

const char* TxtRes::get_by_id_v(i32 id, FmtList args) { return format_text(get_raw_by_id(id), args); }

// ---- choosers and spans -------------------------------------------------------

const char* TxtRes::date_text(FmtArg a, bool flag1, bool flag2) {
  // flag2 adds 4 to the number and flag1 takes 1 off, so the file needs entries 3, 4, 7 and 8
  // under DATE.
  const i32 n = flag1 ? (flag2 ? 7 : 3) : (flag2 ? 8 : 4);
  return get_text("DATE", n, a);
}

// The long form uses entry 1 even when parts are zero. The short form goes by the largest unit
// present: entry 3 with hours, 2 with minutes, 1 with seconds alone.
const char* TxtRes::hours_minutes_text(i32 h, i32 m, i32 s, u8 short_form, u8 variant, u8 no_seconds) {
  const char* const full = variant == 1 ? "T" : "T-A";
  const char* const brief = variant == 1 ? "TS" : "TSA";
  if (!short_form) return no_seconds ? get_text(full, 1, h, m) : get_text(full, 1, h, m, s);
  if (!no_seconds) return get_text(brief, h > 0 ? 3 : (m > 0 ? 2 : 1), h, m, s);
  if (h > 0) return get_text(brief, 3, h, m);
  // Without hours or seconds the variants take different arguments: for 25 minutes, TS entry 2
  // gets 0 and 25, while TSA entry 4 gets only 25.
  return variant == 1 ? get_text(brief, 2, h, m) : get_text(brief, 4, m);
}

// The parameters come as days, months, years, but the texts receive years first.
const char* TxtRes::years_months_days_text(i32 d, i32 m, i32 y, u8 short_form, u8 variant) {
  if (!short_form) return get_text(variant == 1 ? "D" : "D-A", 1, y, m, d);
  return get_text(variant == 1 ? "DS" : "DSA", y > 0 ? 3 : (m > 0 ? 2 : 1), y, m, d);
}

// Takes two times in minutes, in either order. A difference of 125.5 gives whole 125, so h is 2, m
// is 5 and s is 0.5 * 60 = 30; fractions of a second are dropped.
const char* TxtRes::time_span_text(double a, double b, u8 short_form, u8 variant, u8 no_seconds) {
  const double t = std::fabs(a - b);
  const i32 whole = i32(t);
  const i32 h = whole / 60;
  const i32 m = whole - 60 * h;
  const i32 s = i32((t - 60.0 * h - m) * 60.0);
  return hours_minutes_text(h, m, s, short_form, variant, no_seconds);
}

// Subtracts the dates field by field and then borrows, months before days, so that no part stays
// negative.
const char* TxtRes::date_span_text(i32 a, i32 b, u8 short_form, u8 variant) {
  if (a > b) std::swap(a, b);
  i32 days = Date::get_day(b) - Date::get_day(a);
  i32 months = Date::get_month(b) - Date::get_month(a);
  i32 years = Date::get_year(b) - Date::get_year(a);
  if (months < 0) {
    months += 12;
    --years;
  }
  if (days < 0) {
    // The borrowed month is a's own.
    const int ya = Date::get_year(a), ma = Date::get_month(a);
    // The first of the next month less the first of a's month is the length of a's month; December
    // runs into January of the next year. From 31 January to 1 March, days is 1 - 31 = -30, plus
    // 31 is 1, and months drops from 2 to 1.
    days += Date::julian(ma == 12 ? ya + 1 : ya, ma == 12 ? 1 : ma + 1, 1) - Date::julian(ya, ma, 1);
    // The day borrow can need a year in turn: from 20 May 2020 to 5 May 2021, months falls from 0
    // to -1 and becomes 11, years goes from 1 to 0, and 16 days remain.
    if (--months < 0) {
      months += 12;
      --years;
    }
  }
  return years_months_days_text(days, months, years, short_form, variant);
}
