/*
 * Keeps the user's head-and-body combinations in memory and converts them to and from a file
 * image. init reads the file through read_image, which turns fixed-width records into terminated
 * entries; image does the reverse for save. An entry's id is its 1-based position, and loading,
 * adding and removing all maintain that. Unit kinds are stored as codes, so the unit table must be
 * loaded both for reading and for writing.
 */
#include "game/tables/model_head_body_res.h"

#include <cstdio>
#include <cstring>

#include "core/misc.h"
#include "game/tables/unit_res.h"
#include "platform/ascii_text.h"
#include "platform/debug_output.h"
#include "platform/file_io.h"

ModelHeadBodyRes model_head_body_res;

// The fields are packed without gaps: person starts at 49 and takes 31 bytes, up to campaign at
// 80, and free_play at 81 completes the 82 bytes.
#define KV_HEAD_BODY_LAYOUT(F, Z) \
  F(0, body)                      \
  F(20, head)                     \
  F(40, unit_code)                \
  F(48, gender)                   \
  F(49, person)                   \
  F(80, campaign)                 \
  F(81, free_play)
KV_RECORD_DEFINE(HeadBodyRecord, HeadBodyRecord::kSize, KV_HEAD_BODY_LAYOUT)

namespace {

// A text field that fills its width has no terminator.
template <size_t N, size_t W>
void take_field(char (&dest)[N], const char (&field)[W]) {
  // The destination needs one byte more than the field: a name of 20 characters fills body
  // completely and its terminator goes in dest[20].
  static_assert(N > W);
  size_t n = 0;
  while (n < W && field[n]) ++n;
  std::memcpy(dest, field, n);
  dest[n] = 0;
}

template <size_t W>
void put_field(char (&field)[W], const char* text) {
  // Clearing first pads short text with zeros and makes a null text an empty field. Longer text is
  // cut to the width and then has no terminator, which take_field accepts.
  std::memset(field, 0, W);
  if (text) std::memcpy(field, text, std::min(std::strlen(text), W));
}

// Names become paths under the user's folder: they must stay in it.
bool safe_model_name(const char* name) {
  if (!name[0] || std::strstr(name, "..")) return false;
  return !std::strpbrk(name, "\\/:");
}

}  // namespace

void ModelHeadBodyRes::init() {
  read();
  loaded_ = 1;
}

void ModelHeadBodyRes::deinit() {
  entries_.release();
  loaded_ = 0;
}

bool ModelHeadBodyRes::file_exists() { return Misc::file_exists(kFile) && !Misc::dir_exists(kFile); }

void ModelHeadBodyRes::read() {
  // Having no file is a normal start, and init marks the table loaded all the same.
  if (!file_exists()) return;
  std::vector<u8> bytes;
  if (!plat::read_whole_file(kFile, bytes)) return;
  read_image(bytes.data(), bytes.size());
}

void ModelHeadBodyRes::read_image(const u8* data, size_t size) {
  entries_.release();
  ByteReader r(data, size);
  u8 magic[sizeof kMagic];
  if (!r.take_bytes(magic, sizeof magic) || std::memcmp(magic, kMagic, sizeof kMagic) != 0) return;
  if (r.take_u16() != kVersion || !r.ok()) return;
  const i16 count = r.take_i16();
  // The count comes from the file, so it is checked against the remaining bytes before it sizes
  // the array; three entries need 3 * 82 = 246 bytes.
  if (!r.check_count(count, HeadBodyRecord::kSize, 0x7FFF)) {
    char line[96];
    std::snprintf(line, sizeof line, "%s: %d entries do not fit the file, none read", kFile, count);
    plat::log_line(line);
    return;
  }
  entries_.resize(count);
  i32 kept = 0;
  for (i32 i = 0; i < count; ++i) {
    HeadBodyRecord rec;
    // Each record is read in full even if it is then skipped, which keeps the reader in step for
    // the next one.
    rec.read(r);
    // kept moves on only when an entry is accepted, so the next record overwrites a skipped one.
    // Good, bad, good gives ids 1 and 2.
    HeadBodyEntry& e = entries_[kept];
    // Clears what a skipped record left in this slot and sets the two model numbers to 0.
    e = HeadBodyEntry{};
    take_field(e.body, rec.body);
    take_field(e.head, rec.head);
    if (!safe_model_name(e.body) || !safe_model_name(e.head)) continue;
    char code[sizeof rec.unit_code + 1];
    take_field(code, rec.unit_code);
    // Trailing blanks would spoil the code search: AB followed by six blanks becomes AB.
    for (size_t n = std::strlen(code); n > 0 && code[n - 1] == ' ';) code[--n] = 0;
    e.unit_kind = unit_res.search(code);
    e.gender = rec.gender;
    take_field(e.person, rec.person);
    e.campaign = rec.campaign;
    e.free_play = rec.free_play;
    e.id = i16(++kept);
  }
  // Drops the slots that skipped records left unused at the end.
  entries_.resize(kept);
}

void ModelHeadBodyRes::write_header(ByteWriter& w, i16 count) {
  w.put_bytes(kMagic, sizeof kMagic);
  w.put_u16(kVersion);
  w.put_i16(count);
}

std::vector<u8> ModelHeadBodyRes::image() const {
  ByteWriter w;
  write_header(w, i16(count()));
  for (const HeadBodyEntry& e : entries_) {
    HeadBodyRecord rec;
    put_field(rec.body, e.body);
    put_field(rec.head, e.head);
    put_field(rec.unit_code, unit_res.has_id(e.unit_kind) ? unit_res[e.unit_kind].code : "");
    rec.gender = e.gender;
    put_field(rec.person, e.person);
    rec.campaign = e.campaign;
    rec.free_play = e.free_play;
    rec.write(w);
  }
  return w.take();
}

bool ModelHeadBodyRes::save() const {
  const std::vector<u8> bytes = image();
  return plat::write_file_atomic(kFile, bytes.data(), bytes.size());
}

i32 ModelHeadBodyRes::add_entry(const char* body, const char* head, const char* person, i16 unit_kind, u8 campaign,
                                u8 free_play, char gender) {
  HeadBodyEntry e{};
  // Taken before the append, so it equals the position the entry is about to get.
  e.id = i16(count() + 1);
  copy_text(e.body, sizeof e.body, body);
  copy_text(e.head, sizeof e.head, head);
  copy_text(e.person, sizeof e.person, person);
  e.unit_kind = unit_kind;
  e.campaign = unit_kind == 2 ? 0 : campaign;
  e.free_play = free_play;
  e.gender = gender;
  entries_.push_back(e);
  return e.id;
}

void ModelHeadBodyRes::remove_entry(i32 i) {
  if (i < 1 || i > count()) return;
  entries_.erase(i - 1);
  // Restores id equals position after the gap closes: removing 2 of 4 turns entries 3 and 4 into 2
  // and 3.
  for (i32 n = i; n <= count(); ++n) entries_[n - 1].id = i16(n);
  if (count() == 0) {
    entries_.release();
    plat::delete_file(kFile);
  }
}

bool ModelHeadBodyRes::has_combination(const char* body, const char* head, i16 unit_kind) const {
  for (const HeadBodyEntry& e : entries_)
    if (equal_nocase(e.body, body) && equal_nocase(e.head, head) && e.unit_kind == unit_kind) return true;
  return false;
}

bool ModelHeadBodyRes::name_in_use(i8 except, i32 which, const char* name) const {
  if (which != kHeadName && which != kBodyName) return false;
  // Ids start at 1, so an except of 0 leaves no entry out of the comparison.
  for (const HeadBodyEntry& e : entries_)
    if (e.id != except && equal_nocase(which == kHeadName ? e.head : e.body, name)) return true;
  return false;
}
