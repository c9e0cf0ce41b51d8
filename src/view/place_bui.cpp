/*
 * Joins a building on the city map to the storey behind it through a floor array record number
 * instead of a pointer, so each use looks the place up again and a vanished record reads as null.
 * Making a place stores that number, and deleting it, from deinit or the destructor, clears it.
 * The night glow is computed from the game clock and pushed into the building's actor as
 * overrides. Saving and loading go through the land occupier's part, a fixed block and the word
 * list in that order; loading checks the place number against the floor array, so the storeys must
 * be loaded first.
 */
#include "view/place_bui.h"

#include "core/err.h"
#include "game/game_clock.h"
#include "game/tables/place_res.h"
#include "gfx/sys3d.h"
#include "mesh/actor.h"
#include "view/base_view.h"
#include "view/place.h"
#include "world/city/decor.h"
#include "world/firm/floor_array.h"

// The fields are packed without padding: words_word starts at the odd offset 9, and the last field
// ends at 13 + 2 = 15, which is kSize.
#define KV_PLACE_BUI_LAYOUT(F, Z) \
  F(0, place_id)                  \
  F(2, place_recno)               \
  F(4, actor)                     \
  F(8, default_access)            \
  F(9, words_word)                \
  F(13, word_count)
KV_RECORD_DEFINE(PlaceBuiBlock, PlaceBuiBlock::kSize, KV_PLACE_BUI_LAYOUT)

void PlaceBui::init(u16 city, const Vector3& pos, float heading, u16 place_kind) {
  // The kind goes first because width() and height() look up the footprint by place_id.
  place_id = place_kind;
  place(city, pos, heading);
}

void PlaceBui::deinit() {
  delete_place();
  LandOccupier::deinit();
}

// The side passes through a signed byte, so it holds up to 127.
i32 PlaceBui::width() { return place_res.has_id(place_id) ? i8(place_res[place_id].width) : 0; }

i32 PlaceBui::height() { return place_res.has_id(place_id) ? i8(place_res[place_id].depth) : 0; }

Place* PlaceBui::create_place(i16 w, i16 h) {
  auto* p = new Place;
  const u16 recno = floor_array.add(p);
  if (!recno) err.fatal("Not enough memory for a new place");
  place_recno = recno;
  p->init(record_no, w, h);
  return p;
}

Place* PlaceBui::get_place() const { return place_of_floor(place_recno); }

void PlaceBui::delete_place() {
  // A second call, as when the destructor follows deinit, finds no place and does nothing.
  if (!get_place()) return;
  floor_array.del(place_recno);
  place_recno = 0;
}

// The decor's night curve: white scaled by the time, every channel alike.
i32 PlaceBui::glow_level(float minute) { return Decor::night_brightness(minute); }

void PlaceBui::before_draw() {
  Actor* a = actor ? view_actor_list[i32(actor)] : nullptr;
  if (!a || !sys3d.time_of_day_lighting) return;
  const i32 level = glow_level(game_clock.minute_of_day());
  // At level 0 both overrides are switched off; at midnight the level is 255 and both are on.
  const u8 on = level != 0 ? 1 : 0;
  a->enable_brightness_override(on);
  a->enable_alpha_override(on, 10);
  a->set_brightness_override(u8(level));
  a->set_alpha_override(u8(level));
}

void PlaceBui::write_image(ByteWriter& w) const {
  write_base(w);
  PlaceBuiBlock b;
  b.place_id = i16(place_id);
  b.place_recno = i16(place_recno);
  b.actor = actor;
  b.default_access = default_access;
  // The reader takes words only when this is 1, so an empty list adds no bytes after the block.
  b.words_word = words.empty() ? 0 : 1;
  b.word_count = i16(words.size());
  b.write(w);
  for (u16 word : words) w.put_u16(word);
}

bool PlaceBui::read_image(ByteReader& r) {
  PlaceBuiBlock b;
  if (!read_base(r) || !b.read(r)) return false;
  if (b.place_recno != 0 && !place_of_floor(b.place_recno)) return false;
  std::vector<u16> list;
  if (b.words_word) {
    // The bytes are checked before the loop takes them: a count of 3 needs 6 bytes left.
    if (b.word_count < 0 || !r.has(size_t(b.word_count) * 2)) return false;
    for (i16 i = 0; i < b.word_count; ++i) list.push_back(r.take_u16());
  }
  // The building's own fields change only from here on, after every check has passed; the base
  // part was already read.
  place_id = u16(b.place_id);
  place_recno = u16(b.place_recno);
  // With 0 here before_draw does nothing until the building is given an actor again.
  actor = 0;
  default_access = b.default_access;
  words = std::move(list);
  return true;
}
