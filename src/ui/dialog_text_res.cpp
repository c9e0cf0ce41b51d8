/*
 * Loads a text file of dialogue records into memory and looks up replacement texts by code or by
 * tag. The load function reads the file into one buffer, and parse builds entries whose code and
 * text point straight into it, so the buffer must live as long as they do. Tags hold their own
 * name but merely refer to entries, which the table owns. Entries made by add_entry carry their
 * own copies instead, and unload tells the two kinds apart by owns_strings. Lookups are linear and
 * return the first match.
 */
#include "ui/dialog_text_res.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/err.h"
#include "core/file.h"
#include "core/mem.h"
#include "core/misc.h"

DialogTextRes dialog_text_res;

namespace {

// Folds just a to z; other bytes, accented letters included, must match exactly.
inline char fold(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// Compares exactly n bytes and looks for no terminator, as strings from the file have none.
// Callers compare the lengths first.
bool same_nocase(const char* a, const char* b, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (fold(a[i]) != fold(b[i])) return false;
  return true;
}

inline bool ends_line(char c) { return c == '\r' || c == '\n' || c == '~' || c == 0; }
inline bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Caps a length so that it fits 16 bits instead of wrapping: 70,000 becomes 65,535, where a plain
// cast would give 4,464.
u16 stored_length(size_t n) { return u16(std::min<size_t>(n, DialogTextRes::kMaxLength)); }

// The copy is terminated and belongs to the caller; unload is where the table's copies are freed.
char* copy_of(const char* s, size_t n) {
  char* p = static_cast<char*>(MEM_ADD(u32(n + 1)));
  std::memcpy(p, s, n);
  p[n] = 0;
  return p;
}

// Grows a pointer array of i16 count by `growth`; false when it is full.
template <class T>
bool make_room(T**& items, i16 count, i16& capacity, i16 growth) {
  if (count < capacity) return true;
  if (count >= DialogTextRes::kMaxCount) return false;
  // Worked out in 32 bits because the last step would overflow an i16: 32,752 + 16 is 32,768,
  // which is then cut to 32,767.
  const i32 grown = std::min<i32>(i32(capacity) + growth, DialogTextRes::kMaxCount);
  items = static_cast<T**>(MEM_RESIZE(items, u32(sizeof(T*)) * u32(grown)));
  capacity = i16(grown);
  return true;
}

}  // namespace

// ---- tags ---------------------------------------------------------------------

bool DialogTextTag::add(DialogTextEntry* entry) { return !contains(entry) && append(entry); }

bool DialogTextTag::append(DialogTextEntry* entry) {
  if (!make_room(entries, count, capacity, kGrowth)) return false;
  entries[count++] = entry;
  return true;
}

// Compares pointers, so two entries with equal codes count as different.
bool DialogTextTag::contains(const DialogTextEntry* entry) const {
  for (i16 i = 0; i < count; ++i)
    if (entries[i] == entry) return true;
  return false;
}

DialogTextEntry* DialogTextTag::find(const char* code) const {
  // A null code counts as an empty one. With length 0 the comparison reads no byte, so the null is
  // never followed, and an entry with an empty code matches.
  const size_t n = code ? std::strlen(code) : 0;
  for (i16 i = 0; i < count; ++i)
    if (entries[i]->code_length == n && same_nocase(entries[i]->code, code, n)) return entries[i];
  return nullptr;
}

// ---- the table ----------------------------------------------------------------

int DialogTextRes::load(const char* file_name) {
  // Emptying the table first means that each failure return below leaves it empty rather than half
  // replaced.
  unload();
  if (!file_name || !Misc::file_exists(file_name)) return 0;
  File f;
  if (!f.open(file_name, 0)) return 0;
  const i32 n = f.size();
  if (n < 0 || n == 0x7FFFFFFF) return 0;
  // The extra byte holds the terminator, written at buffer[n] after the read.
  buffer = static_cast<char*>(MEM_ADD(u32(n) + 1));
  if (n > 0 && !f.read(buffer, u32(n))) {
    MEM_DEL(buffer);
    // Reset so that a later unload does not free the block again.
    buffer = nullptr;
    return 0;
  }
  buffer[n] = 0;
  size = n;
  // The parser may stop early at a limit; what it has read by then stays, and the table still
  // counts as loaded.
  parse(file_name);
  loaded = 1;
  return 1;
}

void DialogTextRes::parse(const char* file_name) {
  const char* b = buffer;
  const i32 n = size;
  i32 pos = 0;
  auto skip_empty = [&] {
    while (pos < n && ends_line(b[pos])) ++pos;
  };
  // The non-empty line at pos: its start and length; pos moves past it.
  auto take_line = [&](i32& start) {
    start = pos;
    while (pos < n && !ends_line(b[pos])) ++pos;
    return size_t(pos - start);
  };
  // Reports a line over 400 characters but shortens nothing: the entry keeps it, up to the 16-bit
  // limit.
  auto check_length = [&](i32 start, size_t length, const char* what) {
    if (length <= size_t(kMaxStrLen)) return;
    char text[255];
    // The precision stops the print at the end of the buffer, and snprintf cuts it to the 255-byte
    // array. What follows the long line may appear in the message too.
    std::snprintf(text, sizeof text, "DialogTextRes:: Dialog %s - String Length longer then MAX_STR_LEN %d\n%.*s", what,
                  kMaxStrLen, int(n - start), b + start);
    // Passed as an argument, not as the format, because text from the file may contain percent
    // signs.
    err.message("%s", text);
  };
  auto too_many = [&](const char* what) {
    err.message("DialogTextRes:: %.160s holds more than %d %s; the rest is not read.", file_name, kMaxCount, what);
  };

  while (pos < n) {
    skip_empty();
    if (pos >= n) break;
    i32 tag_start;
    const size_t tag_length = take_line(tag_start);
    // Checked before append_entry, which returns null when the list is full; the lines below use
    // the entry without testing it.
    if (entry_count >= kMaxCount) {
      too_many("records");
      return;
    }
    DialogTextEntry* e = append_entry();
    // Both start at the final zero byte, so a record that the end of the file cuts short has an
    // empty code or text instead of a null pointer. Such an entry stays in the list, but without
    // tags.
    e->code = e->text = b + n;

    skip_empty();
    if (pos >= n) return;
    i32 start;
    size_t length = take_line(start);
    e->code = b + start;
    e->code_length = stored_length(length);
    check_length(start, length, "Code");

    skip_empty();
    if (pos >= n) return;
    length = take_line(start);
    e->text = b + start;
    e->text_length = stored_length(length);
    check_length(start, length, "Text");
    skip_empty();

    // Tags: the items between commas of the tag line, trimmed.
    for (size_t item = 0; item <= tag_length;) {
      // For "a, b", of length 4, the items start at 0 and 2 and the loop ends at 5. For "a," the
      // second item starts at 2, equal to the length, and yields a tag with an empty name.
      size_t end = item;
      while (end < tag_length && b[tag_start + i32(end)] != ',') ++end;
      size_t first = item, last = end;
      while (first < last && is_blank(b[tag_start + i32(first)])) ++first;
      while (last > first && is_blank(b[tag_start + i32(last) - 1])) --last;
      const char* name = b + tag_start + i32(first);
      DialogTextTag* tag = find_tag_n(name, last - first);
      // A tag is created the first time its name turns up; later records with that name join the
      // same one.
      if (!tag && !(tag = add_tag_n(name, last - first))) {
        too_many("tags");
        return;
      }
      // The entry is the newest: a repeat within this tag line is the only
      // way it can be there already.
      if (!tag->count || tag->entries[tag->count - 1] != e) tag->append(e);
      item = end + 1;
    }
  }
}

void DialogTextRes::unload() {
  // Everything present goes, also entries added to a table with no file.
  for (i16 i = 0; i < tag_count; ++i) {
    DialogTextTag* t = tags[i];
    MEM_DEL(t->name);
    if (t->entries) MEM_DEL(t->entries);
    MEM_DEL(t);
  }
  if (tags) MEM_DEL(tags);
  for (i16 i = 0; i < entry_count; ++i) {
    DialogTextEntry* e = entries[i];
    // Strings of entries read from the file lie inside buffer and go with it; freeing them one by
    // one would be wrong.
    if (e->owns_strings) {
      MEM_DEL(const_cast<char*>(e->code));
      MEM_DEL(const_cast<char*>(e->text));
    }
    MEM_DEL(e);
  }
  if (entries) MEM_DEL(entries);
  if (buffer) MEM_DEL(buffer);
  // Resetting pointers and counts lets unload run again, as it does when load is called or the
  // table is destroyed.
  tags = nullptr;
  entries = nullptr;
  buffer = nullptr;
  tag_count = tag_capacity = entry_count = entry_capacity = 0;
  size = 0;
  loaded = 0;
}

DialogTextEntry* DialogTextRes::append_entry() {
  if (!make_room(entries, entry_count, entry_capacity, kGrowth)) return nullptr;
  // Cleared memory matters: owns_strings must be 0 unless add_entry sets it, and both lengths
  // start at 0.
  auto* e = static_cast<DialogTextEntry*>(MEM_ADD_CLEAR(u32(sizeof(DialogTextEntry))));
  entries[entry_count++] = e;
  return e;
}

i32 DialogTextRes::find_code(const char* code) const {
  const size_t n = code ? std::strlen(code) : 0;
  for (i16 i = 0; i < entry_count; ++i)
    if (entries[i]->code_length == n && same_nocase(entries[i]->code, code, n)) return i + 1;
  return 0;
}

// A failed search gives 0, which entry() turns into null, so no separate test is needed.
DialogTextEntry* DialogTextRes::find_entry(const char* code) const { return entry(find_code(code)); }

DialogTextEntry* DialogTextRes::entry(i32 index) const {
  return index >= 1 && index <= entry_count ? entries[index - 1] : nullptr;
}

DialogTextTag* DialogTextRes::find_tag_n(const char* name, size_t length) const {
  for (i16 i = 0; i < tag_count; ++i)
    if (tags[i]->name_length == length && same_nocase(tags[i]->name, name, length)) return tags[i];
  return nullptr;
}

DialogTextTag* DialogTextRes::find_tag(const char* name) const {
  return find_tag_n(name, name ? std::strlen(name) : 0);
}

// Does not look for a duplicate; callers search with find_tag_n first.
DialogTextTag* DialogTextRes::add_tag_n(const char* name, size_t length) {
  if (!make_room(tags, tag_count, tag_capacity, kGrowth)) return nullptr;
  auto* t = static_cast<DialogTextTag*>(MEM_ADD_CLEAR(u32(sizeof(DialogTextTag))));
  length = stored_length(length);
  t->name = copy_of(name, length);
  t->name_length = u16(length);
  tags[tag_count++] = t;
  return t;
}

DialogTextTag* DialogTextRes::add_tag(const char* name) {
  const size_t n = name ? std::strlen(name) : 0;
  return find_tag_n(name, n) ? nullptr : add_tag_n(name ? name : "", n);
}

DialogTextEntry* DialogTextRes::add_entry(const char* code) {
  if (!code || find_code(code)) return nullptr;
  DialogTextEntry* e = append_entry();
  if (!e) return nullptr;
  const size_t n = stored_length(std::strlen(code));
  // Code and text get separate copies because unload frees each of them.
  e->code = copy_of(code, n);
  e->text = copy_of(code, n);
  e->code_length = e->text_length = u16(n);
  e->owns_strings = 1;
  return e;
}

DialogTextRes* new_dialog_text_res(const char* file_name) {
  auto* texts = new DialogTextRes;
  if (texts->load(file_name)) return texts;
  delete texts;
  return nullptr;
}

void delete_dialog_text_res(DialogTextRes* texts) {
  if (!texts) return;
  texts->unload();
  delete texts;
}
