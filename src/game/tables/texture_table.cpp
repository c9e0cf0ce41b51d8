/*
 * Fills a texture list from a table, ties firm types to it from a second table and then appends
 * the usable bitmaps of a user folder. Ids are 1-based throughout, which leaves 0 free to mean no
 * match. Selection works on the finished list: find_sized picks a record by name and size, while
 * next_allowed walks the ids and asks allows about room and firm type.
 */
#include "game/tables/texture_table.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/file_finder.h"
#include "core/misc.h"
#include "game/tables/firm_res.h"
#include "game/tables/item_set_res.h"
#include "gfx/tex_dir.h"
#include "gfx/texture_manager.h"

TextureTable floor_texture_res;
TextureTable wall_texture_res;

void TextureTable::init(const char* table, const char* theme_table, const char* user_folder) {
  deinit();
  load_rows(table, 183, [](TextureInfo& r, const TableRow& row, i16) {
    row.text(r.name, 0, 32);
    row.display_text(r.display, 96, 32);
    r.width = i16(row.number(128, 2));
    r.height = i16(row.number(130, 2));
    for (int p = 0; p < TextureInfo::kPlaces; ++p) r.places[p] = row.placement(132 + p * TableRow::kPlacementWidth);
    r.price = i16(row.number(180, 3));
  });
  // Theme rows find their texture by name, so the table's records must be there first. The user
  // bitmaps come after, so no theme row can match one; their empty firm lists admit every firm
  // type.
  load_themes(theme_table);
  add_user_textures(user_folder);
}

void TextureTable::load_themes(const char* theme_table) {
  each_row_from_last(theme_table, 40, [this](const TableRow& row) {
    // A theme row whose texture name is unknown gets id 0 and is dropped.
    if (const i16 id = search(row.key(0, 32))) (*this)[id].firm_types.push_back(firm_res.search(row.key(32, 8)));
  });
}

void TextureTable::add_user_textures(const char* folder) {
  if (!folder) return;
  FileFinder files;
  // The pattern is joined straight onto the folder, which must therefore end in its separator.
  if (files.find_files((std::string(folder) + "*.bmp").c_str(), 1) == 0) return;
  // The texture directory only looks in folders it knows: the user folder
  // joins them before its bitmaps are asked for.
  const i32 known = tex_dir.add_folder(folder, 0, nullptr, 0);
  if (known >= 0) tex_dir.scan_folder(0, known);
  // Table records count toward the limit too, so a nearly full table leaves room for only some of
  // the bitmaps, taken from the end of the file list.
  for (i32 i = files.size(); i >= 1 && count() < TableReader::kMaxRecords; --i) {
    const char* file = files[i]->name;
    if (file[0] == '.' || file[0] == '_') continue;
    char name[FileFinderEntry::kNameSize];
    std::snprintf(name, sizeof name, "%s", file);
    // Only the last dot is cut, so "a.b.bmp" becomes "a.b".
    if (char* dot = std::strrchr(name, '.')) *dot = 0;
    // Measured without the extension: 32 characters and the terminator just fill the 33 bytes of
    // the record's name.
    if (std::strlen(name) > size_t(kUserNameMax)) continue;
    // Read in the background and waited for, so that a damaged bitmap is
    // skipped rather than ending the game.
    Texture* t = texture_manager.get_texture(name, TextureManager::kKind2D, 1, 0);
    if (!t) continue;
    texture_manager.wait_all_reads();
    const bool usable = t->is_loaded();
    // The texture was fetched only to test it. Its state is read before the release, and the
    // release comes before the skip so that a failed one is given back too.
    texture_manager.release_texture(t);
    if (!usable) continue;
    TextureInfo& r = records_.emplace_back();
    // (The length was checked above; the precision says so to the compiler.)
    std::snprintf(r.name, sizeof r.name, "%.*s", kUserNameMax, name);
    std::snprintf(r.display, sizeof r.display, "%.*s", kUserNameMax, name);
    r.width = r.height = kUserSize;
    for (i16& p : r.places) p = TableRow::kAnyPlace;
  }
}

void TextureTable::deinit() { clear_records(); }

i16 TextureTable::search(const char* name) const { return i16(first_nocase(&TextureInfo::name, name)); }

i16 TextureTable::find_sized(const char* name, i32 width, i32 height, bool exact_only) const {
  if (!name) return 0;
  bool named = false;
  for (i32 id = 1; id <= count(); ++id) {
    const TextureInfo& r = (*this)[id];
    if (!equal_nocase(r.name, name)) continue;
    named = true;
    if (r.width == width && r.height == height) return i16(id);
  }
  // Proportions divide by the record's height and the asked width: a
  // record of height 0 is never the nearest, and an asked size of 0 has none.
  if (!named || exact_only || width == 0 || height == 0) return 0;
  i16 best = 0;
  float best_diff = 0;
  for (i32 id = 1; id <= count(); ++id) {
    const TextureInfo& r = (*this)[id];
    if (!equal_nocase(r.name, name) || r.height == 0) continue;
    // The record's proportions divided by the asked ones, 1 being a perfect match. For an asked 4
    // by 2, a 2 by 2 record gives 0.5 and a 6 by 4 one gives 0.75, so the second is nearer.
    const float ratio = float(r.width * height) / float(r.height) / float(width);
    const float diff = std::fabs(ratio - 1.0f);
    // While best is 0 no candidate has been taken yet, so the first one is accepted whatever its
    // difference.
    if (!best || diff < best_diff) {
      best = i16(id);
      best_diff = diff;
    }
  }
  return best;
}

i16 TextureTable::next_allowed(i32 room, i32 firm_type, i32 start) const {
  const i32 n = count();
  if (n == 0) return 0;
  i32 id = start >= 1 && start <= n ? start : 1;
  // Counting the tries ends the walk after one full round: with five records and a start of 4 the
  // order is 4, 5, 1, 2, 3.
  for (i32 tried = 0; tried < n; ++tried) {
    if (allows(id, room, firm_type)) return i16(id);
    id = id == n ? 1 : id + 1;
  }
  return 0;
}

bool TextureTable::allows(i32 id, i32 room, i32 firm_type) const {
  return ItemSetRes::places_allow((*this)[id].places, room) && allows_firm_type(id, firm_type);
}

bool TextureTable::allows_firm_type(i32 id, i32 firm_type) const {
  return firm_res.unthemed_type(firm_type) || theme_allows((*this)[id].firm_types, firm_type);
}

const char* TextureTable::small_name(const char* name) {
  // One buffer serves all calls, so two results held together both show the later name. A null
  // name gives "-s" alone, and the text is cut at 63 characters.
  static char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%s-s", name ? name : "");
  return buffer;
}
