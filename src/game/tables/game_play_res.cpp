/*
 * Turns the text of the gameplay file into sorted arrays of sections and keys, and answers lookups
 * by binary search. The loaders hand each text to parse(), which appends what it reads and sorts
 * at the end; lookups by name rely on that sorting. Loading adds to the store without emptying it,
 * and the entry read first wins among equal names. Sections, keys and the pointer arrays belong to
 * the store until release(), so value pointers handed out end there too. The conversions at the
 * end turn value texts into numbers and flags.
 */
#include "game/tables/game_play_res.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/err.h"
#include "core/file.h"
#include "core/mem.h"
#include "core/res_lx.h"
#include "core/res_x.h"

GamePlayRes game_play_res;

namespace {

constexpr const char* kGamePlayResTag = "GamePlay";

// Sorting and searching both use this order; changing it for one alone would make the binary
// search miss entries.
bool name_less(const char* a, const char* b) { return std::strcmp(a, b) < 0; }

// The name of `length` bytes equals the zero-terminated `name`.
bool same_name(const char* name, const char* text, size_t length) {
  // The second test rejects longer names that merely begin alike: with "UNIT" and length 4,
  // "UNITMDL" passes the first test but has 'M' at index 4.
  return std::strncmp(name, text, length) == 0 && name[length] == 0;
}

// The array must be sorted by name. The lower bound is the first of several equal names, which
// after a stable sort is the one added first.
template <class Record>
Record* find_sorted(Record* const* records, u16 count, const char* name) {
  if (!records || !name) return nullptr;
  Record* const* end = records + count;
  Record* const* at =
      std::lower_bound(records, end, name, [](const Record* r, const char* n) { return name_less(r->name, n); });
  // The lower bound is only where the name would stand, so the name found there still has to be
  // compared.
  return at != end && std::strcmp((*at)->name, name) == 0 ? *at : nullptr;
}

// Appends one pointer, growing the array by one entry.
template <class Record>
void append(Record**& records, u16& count, Record* r) {
  // The array may move, hence the reassignment, but the records it points to stay in place, so a
  // section pointer outlives later appends and sorts.
  records = static_cast<Record**>(mem.resize(records, u32(count + 1) * sizeof(Record*), kGamePlayResTag, __LINE__));
  records[count++] = r;
}

}  // namespace

// ---- sections ----------------------------------------------------------------

GamePlayKey* GamePlaySection::find_key(const char* key_name) const { return find_sorted(keys, key_count, key_name); }

GamePlayKey* GamePlaySection::key(i32 i) const { return keys && i >= 1 && i <= key_count ? keys[i - 1] : nullptr; }

// The key goes to the end without a check for duplicates; find_key() can be relied on again only
// after sort_keys().
GamePlayKey* GamePlaySection::add_key(const char* key_name, size_t name_length, const char* value,
                                      size_t value_length) {
  // The count has 16 bits: one more key after 65535 would wrap it to 0.
  if (key_count == 0xFFFF) err.fatal("GAMEPLAY.RES: too many keys in section %s", name);
  auto* k = static_cast<GamePlayKey*>(mem.add_clear(sizeof(GamePlayKey), kGamePlayResTag, __LINE__));
  // The record starts cleared and the copy stops one byte short of the field, so the text stays
  // zero-terminated even when cut.
  std::memcpy(k->name, key_name, std::min<size_t>(name_length, GamePlayKey::kNameSize - 1));
  std::memcpy(k->value, value, std::min<size_t>(value_length, GamePlayKey::kValueSize - 1));
  append(keys, key_count, k);
  return k;
}

void GamePlaySection::sort_keys() {
  if (keys)
    std::stable_sort(keys, keys + key_count,
                     [](const GamePlayKey* a, const GamePlayKey* b) { return name_less(a->name, b->name); });
}

// ---- the store -----------------------------------------------------------------

GamePlaySection* GamePlayRes::find_section(const char* name) const {
  return find_sorted(sections, section_count, name);
}

GamePlaySection* GamePlayRes::section(i32 i) const {
  return sections && i >= 1 && i <= section_count ? sections[i - 1] : nullptr;
}

// Searches linearly because sections appended during a parse are not in order until it ends.
GamePlaySection* GamePlayRes::find_or_add_section(const char* name, size_t length) {
  for (u16 i = 0; i < section_count; ++i)
    if (same_name(sections[i]->name, name, length)) return sections[i];
  if (section_count == 0xFFFF) err.fatal("%s: too many sections", source_);
  auto* s = static_cast<GamePlaySection*>(mem.add_clear(sizeof(GamePlaySection), kGamePlayResTag, __LINE__));
  std::memcpy(s->name, name, std::min<size_t>(length, GamePlaySection::kNameSize - 1));
  append(sections, section_count, s);
  return s;
}

void GamePlayRes::sort_sections() {
  if (sections)
    std::stable_sort(sections, sections + section_count,
                     [](const GamePlaySection* a, const GamePlaySection* b) { return name_less(a->name, b->name); });
}

// Keeps what follows the last slash of either kind, so RESOURCE\GAMEPLAY.RES is reported as
// GAMEPLAY.RES; names over 63 characters are cut.
void GamePlayRes::set_source(const char* path) {
  const char* base = path;
  for (const char* p = path; *p; ++p)
    if (*p == '\\' || *p == '/') base = p + 1;
  std::snprintf(source_, sizeof source_, "%s", base);
}

void GamePlayRes::malformed(const char* record, int line, const char* what) const {
  err.fatal("%s: record %s, line %d: %s", source_, record, line, what);
}

// Null text leaves the store and its generation as they are. Names and values are copied, so the
// caller may free the text afterwards.
void GamePlayRes::parse(const char* text, u32 length, const char* record) {
  if (!text) return;
  ++generation_;
  if (!record) record = "";
  char line[kMaxLine + 1];
  GamePlaySection* current = nullptr;
  u32 pos = 0;
  int line_number = 1;  // counted by line feeds, as an editor shows them

  bool reading = true;
  while (reading && pos < length) {
    // Taken before the line's own line feed is counted, so that an error names the line itself and
    // not the next.
    const int at = line_number;
    int n = 0;
    while (pos < length) {
      const char c = text[pos];
      // CR LF ends two lines, the second one empty and skipped, but only the LF raises the number.
      if (c == '\r' || c == '\n' || c == 0) {
        ++pos;
        if (c == '\n') ++line_number;
        break;
      }
      if (n == kMaxLine) {
        ++pos;  // the character after a full line is lost
        break;
      }
      line[n++] = c;
      ++pos;
    }
    line[n] = 0;

    switch (line[0]) {
      case 0:
      case '\t':
      case ' ':
      case '/':
        break;
      case '{': {
        const char* close = std::strrchr(line, '}');
        if (!close) malformed(record, at, "a section line without \"}\"");
        // For "{UNIT}" the brace stands at index 5 and the name starts at 1, giving a length of 4.
        const size_t name_length = size_t(close - (line + 1));
        if (name_length > size_t(kMaxName)) malformed(record, at, "a section name longer than 8 characters");
        current = find_or_add_section(line + 1, name_length);
        break;
      }
      case '[': {
        if (!current) malformed(record, at, "a key before any section");
        const char* close = std::strchr(line + 1, ']');
        if (!close) malformed(record, at, "a key line without \"]\"");
        const size_t name_length = size_t(close - (line + 1));
        if (name_length > size_t(kMaxName)) malformed(record, at, "a key name longer than 8 characters");
        const char* value = close + 1;
        // A repeated key is kept as well, but the earlier one is found.
        current->add_key(line + 1, name_length, value, std::min<size_t>(std::strlen(value), kMaxValue));
        break;
      }
      default:  // "~" ends the record's text, and so does anything unexpected
        reading = false;
        break;
    }
  }
  // Runs even when the text ended early, since the lookups need the order after every parse.
  sort_sections();
  for (u16 i = 0; i < section_count; ++i) sections[i]->sort_keys();
}

namespace {

template <class Archive>
void parse_archive(GamePlayRes& res, const char* path) {
  Archive archive;
  archive.open(path, 0, 0);
  // Going from last to first lets a key in a later record take precedence over the same key in an
  // earlier one.
  for (i32 i = archive.rec_count(); i >= 1; --i) {
    const u32 size = archive.rec_size(i);
    const auto* entry = archive.index_entry(i);
    const u8* data = archive.read(i);
    if (data) res.parse(reinterpret_cast<const char*>(data), size, entry ? entry->name : "");
  }
  archive.close();
}

}  // namespace

void GamePlayRes::load(const char* path, bool long_names) {
  set_source(path);
  if (long_names)
    parse_archive<ResLx>(*this, path);
  else
    parse_archive<ResX>(*this, path);
}

void GamePlayRes::load_text_file(const char* path) {
  set_source(path);
  File file;
  file.open(path);
  const i32 size = file.size();
  if (size <= 0) return;
  char* buffer = static_cast<char*>(mem.add(u32(size), kGamePlayResTag, __LINE__));
  if (file.read(buffer, u32(size))) parse(buffer, u32(size), "");
  mem.del(buffer, kGamePlayResTag, __LINE__);
  file.close();
}

// Keys go before the array that lists them, and sections before theirs. Clearing the pointer and
// count makes a second call, such as the destructor's, find nothing to free.
void GamePlayRes::release() {
  ++generation_;
  for (u16 i = 0; i < section_count; ++i) {
    GamePlaySection* s = sections[i];
    for (u16 k = 0; k < s->key_count; ++k) mem.del(s->keys[k], kGamePlayResTag, __LINE__);
    if (s->keys) mem.del(s->keys, kGamePlayResTag, __LINE__);
    mem.del(s, kGamePlayResTag, __LINE__);
  }
  if (sections) mem.del(sections, kGamePlayResTag, __LINE__);
  sections = nullptr;
  section_count = 0;
}

const char* GamePlayRes::find_value(const char* section_name, const char* key_name) const {
  const GamePlaySection* s = find_section(section_name);
  const GamePlayKey* k = s ? s->find_key(key_name) : nullptr;
  return k ? k->value : nullptr;
}

// The pointer leads into the store's own record and must not be kept past release().
const char* GamePlayRes::value(const char* section_name, const char* key_name) const {
  const char* v = find_value(section_name, key_name);
  if (!v) err.fatal("GAMEPLAY.RES: key %s missing in section %s", key_name, section_name);
  return v;
}

// ---- conversions -------------------------------------------------------------

double gameplay_real(const char* text) { return text ? std::strtod(text, nullptr) : 0.0; }

// Reads up to the first character that is no digit, so "12.7" gives 12.
i32 gameplay_int(const char* text) {
  if (!text) return 0;
  const long v = std::strtol(text, nullptr, 10);
  // Matters where long has 64 bits: 3000000000 becomes 2147483647 instead of wrapping.
  return i32(std::clamp<long>(v, INT_MIN, INT_MAX));
}

// Looks at the first character alone, so a leading blank reads as false.
bool gameplay_flag(const char* text) { return text && (text[0] == 'y' || text[0] == 'Y'); }
