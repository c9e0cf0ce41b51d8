// The section table of a saved game and its walk: markers, sections in file
// order, the end marker.
#include "play/save/save_sections.h"

#include <cstdio>
#include <cstring>
#include <type_traits>

#include "app/seams/panel_seam.h"
#include "app/sys.h"
#include "core/err.h"
#include "core/misc.h"
#include "core/prefixed_field.h"
#include "game/economy.h"
#include "game/game.h"
#include "game/game_clock.h"
#include "game/message.h"
#include "game/message_trigger.h"
#include "game/tables/award_res.h"
#include "game/tables/staff_res.h"
#include "play/save/game_file.h"
#include "play/save/game_file_array.h"
#include "play/script/campaign_vars.h"
#include "play/script/game_event_sys.h"
#include "play/script/tips_a.h"
#include "view/city_view.h"
#include "world/city/city_array.h"
#include "world/city/decor.h"
#include "world/city/occupier_array.h"
#include "world/firm/firm_array.h"
#include "world/firm/floor_array.h"
#include "world/firm/food_lift.h"
#include "world/firm/franchise.h"
#include "world/firm/group.h"
#include "world/firm/item_array.h"
#include "world/firm/item_set.h"
#include "world/firm/pop_rank.h"
#include "world/firm/room.h"
#include "world/food/food_menu.h"
#include "world/food/food_order.h"
#include "world/food/ingredient_array.h"
#include "world/food/inventory_array.h"
#include "world/food/mysterious_item_array.h"
#include "world/food/recipe_array.h"
#include "world/food/recipe_research.h"
#include "world/food/supplier_link_array.h"
#include "world/staff/opinion_array.h"
#include "world/traffic/car_array.h"
#include "world/traffic/street_light.h"
#include "world/traffic/traffic_light.h"
#include "world/traffic/visitor.h"
#include "world/traffic/walker.h"
#include "world/traffic/walker_emitter.h"
#include "world/staff/perform_group.h"
#include "world/staff/rand_cust.h"
#include "world/unit/unit_array.h"

namespace {

// A writer that cannot fail, or one that refuses a count its form cannot
// hold.
template <class T>
bool write_object(T& object, ByteWriter& w) {
  // The branch is picked at compile time, since a void result cannot be returned as a bool. An
  // object whose write returns nothing counts as written.
  if constexpr (std::is_void_v<decltype(object.write(w))>) {
    object.write(w);
    return true;
  } else {
    return object.write(w);
  }
}

// A row over an object's write and read.
#define KV_SECTION_(number, name, object)                                                                             \
  SaveSection {                                                                                                       \
    number, name, [](ByteWriter& w) { return write_object(object, w); }, [](ByteReader& r) { return object.read(r); } \
  }

// Row order is the file format. A marker carries no section number, so reading trusts that the
// next bytes belong to the next row; moving or inserting a row would hand bytes to the wrong
// reader. The numbers only choose the half and name the section in errors. Row 2 alone sets the
// seed flag.
const SaveSection kGameSections[kSaveSectionCount] = {
    KV_SECTION_(1, "game clock", game_clock),
    SaveSection{2, "game speed, frame times and random seeds", [](ByteWriter& w) { return (sys.write(w), true); },
                [](ByteReader& r) { return sys.read(r); }, true},
    KV_SECTION_(3, "economy index", economy),
    KV_SECTION_(4, "message generation", message_trigger),
    SaveSection{5, "game event keys", [](ByteWriter& w) { return game_event_sys.write(w); },
                [](ByteReader& r) { return game_event_sys.read(r); }},
    KV_SECTION_(6, "ingredients", ingredient_array),
    KV_SECTION_(7, "recipes", recipe_array),
    KV_SECTION_(8, "recipe research", recipe_research),
    KV_SECTION_(9, "inventory", inventory_array),
    KV_SECTION_(10, "visitors", visitor_array),
    KV_SECTION_(11, "food menus", food_menu_array),
    KV_SECTION_(12, "food orders", food_order_array),
    KV_SECTION_(13, "placed items", item_array),
    KV_SECTION_(14, "cities", city_array),
    KV_SECTION_(15, "walkers", walker_array),
    KV_SECTION_(16, "cars", car_array),
    KV_SECTION_(17, "storeys and places", floor_array),
    KV_SECTION_(18, "franchises", franchise_array),
    KV_SECTION_(19, "restaurants", firm_array),
    KV_SECTION_(20, "companies", group_array),
    KV_SECTION_(21, "land occupiers", occupier_array),
    KV_SECTION_(22, "units", unit_array),
    KV_SECTION_(23, "rooms", room_array),
    KV_SECTION_(24, "item sets", item_set_array),
    KV_SECTION_(25, "street lights", street_light_array),
    KV_SECTION_(26, "traffic lights", traffic_light_array),
    KV_SECTION_(27, "decor", decor_array),
    KV_SECTION_(28, "city view", city_view),
    KV_SECTION_(29, "city boxes", city_box_array),
    KV_SECTION_(30, "customer opinions", opinion_array),
    KV_SECTION_(31, "walker emitters", walker_emitter_array),
    KV_SECTION_(32, "food lifts", food_lift_array),
    KV_SECTION_(33, "news messages", message_array),
    KV_SECTION_(34, "supplier links", supplier_link_array),
    SaveSection{35, "game object", [](ByteWriter& w) { return (game.write_section(w), true); },
                [](ByteReader& r) { return game.read_section(r); }},
    KV_SECTION_(36, "awards", award_array),
    KV_SECTION_(37, "staff records", staff_res),
    KV_SECTION_(38, "popularity ranking", pop_rank),
    KV_SECTION_(39, "special customers", rand_cust),
    KV_SECTION_(40, "tips", tips_a),
    KV_SECTION_(41, "performance groups", perform_group_array),
    SaveSection{42, "campaign variables", [](ByteWriter& w) { return campaign_vars.write(w); },
                [](ByteReader& r) { return campaign_vars.read(r); }},
    KV_SECTION_(43, "mysterious items", mysterious_item_array),
};
#undef KV_SECTION_

// Empty unless set_save_sections has been given rows. Only the span is kept, so the rows it points
// at must outlive their use here.
std::span<const SaveSection> table_in_use;
// The loading bar's step before each section and the end marker.
constexpr const char* kLoadStep = "Load Game";

// Must put exactly what take_marker expects, a size and then the word.
void put_marker(ByteWriter& w) { put_prefixed_field(w, GameFile::kMarker, true); }

// A marker is an image of exactly 4 bytes holding the marker word.
bool take_marker(ByteReader& r) {
  // Six bytes in all: a u16 size, then the u32 word. A wrong size returns before the word is
  // taken, and r.ok() keeps a reader already in failure from passing on the word's value alone.
  if (r.take_u16() != 4) return false;
  return r.take_u32() == GameFile::kMarker && r.ok();
}

// The end marker has no row in the table, so its errors cannot go through record_section_error,
// though they share heading text 9.
void record_end_error(const char* note) {
  std::string message = save_error_text(9);
  message += "\n";
  message += note;
  game_file_array.record_error(message.c_str());
}

// What a refused section says after its name: the text its reader gave,
// or the fallback.
std::string note_of(const Err::Capture& capture, const char* fallback) {
  // If the ingredients reader reports "bad count", the line ends "section 6 (ingredients): bad
  // count"; with nothing captured the fallback follows the name directly, so it brings its own
  // leading space.
  return capture.text().empty() ? std::string(fallback) : ": " + capture.text();
}

// Goes by number, not position: 18 (franchises) is still in the first half, 19 (restaurants) opens
// the second.
bool in_first_half(const SaveSection& s) { return s.number <= kFirstHalfEnd; }

// Walks the whole table and writes the rows pick accepts, each behind a marker. It stops at the
// first refusal, and what earlier rows put in w stays there, so the caller must not use the buffer
// after false.
template <typename Pick>
bool write_half(ByteWriter& w, Pick&& pick) {
  for (const SaveSection& s : save_sections()) {
    if (!pick(s)) continue;
    if (!s.write) {
      record_section_error(10, s, " is not saved yet");
      return false;
    }
    put_marker(w);
    // Made anew for each section and before its writer runs, so the text note_of finds belongs to
    // this section.
    Err::Capture capture;
    if (!s.write(w)) {
      record_section_error(10, s, note_of(capture, " holds more than its form can count").c_str());
      return false;
    }
  }
  return true;
}

// The mirror of write_half: marker, then reader, in the same row order. Each section is read
// straight into its live object, and a failure further on does not undo the sections already read.
template <typename Pick>
bool read_half(ByteReader& r, Pick&& pick) {
  for (const SaveSection& s : save_sections()) {
    if (!pick(s)) continue;
    // Stepped before the marker is checked. With the game's table a complete load makes 44 steps,
    // 43 for the sections and one for the end marker in read_sections_2.
    panel_seam().step_progress(kLoadStep);
    if (!take_marker(r)) {
      record_section_error(9, s, " has no marker before it");
      return false;
    }
    if (!s.read) {
      record_section_error(9, s, " is not loaded yet");
      return false;
    }
    Err::Capture capture;
    // A reader that draws from the game's generator (a walker's animation
    // chosen again) must not move it: the loaded game goes on with the
    // numbers it was saved with.
    const u32 seed = misc.get_seed();
    // A reader may return true after the bytes ran out, so the stream's own state is asked as
    // well.
    const bool read = s.read(r) && r.ok();
    // Done before the result is looked at, so a failed read leaves the generator unmoved too.
    // Section 2 keeps the seed it loaded, and every later section then saves and restores that
    // one.
    if (!s.sets_seed) misc.set_seed(seed);
    if (!read) {
      record_section_error(9, s, note_of(capture, "").c_str());
      return false;
    }
  }
  return true;
}

}  // namespace

std::span<const SaveSection> game_save_sections() { return kGameSections; }

// An empty span means no table was set, so a table of zero rows cannot be walked.
std::span<const SaveSection> save_sections() { return table_in_use.empty() ? game_save_sections() : table_in_use; }

void set_save_sections(std::span<const SaveSection> table) { table_in_use = table; }

// A row lacking either function counts, so a game that could be written but not loaded again is
// reported as well. The pointer leads into the table in use and lasts as long as that table.
const SaveSection* first_unsaved_section() {
  for (const SaveSection& s : save_sections())
    if (!s.write || !s.read) return &s;
  return nullptr;
}

// Here text 10 heads the writing errors and text 9 the reading ones. A finished line reads, after
// the heading, "section 5 (game event keys) is not saved yet".
void record_section_error(int text, const SaveSection& section, const char* note) {
  char line[GameFileArray::kErrorSize];
  // snprintf cuts the line to the buffer, so a long captured note loses its end and not the
  // section's name before it. A null note adds nothing.
  std::snprintf(line, sizeof line, "%s\nsection %d (%s)%s", save_error_text(text), section.number, section.name,
                note ? note : "");
  game_file_array.record_error(line);
}

bool GameFile::write_sections_1(ByteWriter& w) { return write_half(w, in_first_half); }

// Must follow write_sections_1 on the same writer, since the file has no other division between
// the halves.
bool GameFile::write_sections_2(ByteWriter& w) {
  if (!write_half(w, [](const SaveSection& s) { return !in_first_half(s); })) return false;
  // The same word as before a section: only its place after the last row makes it the end marker.
  put_marker(w);
  return true;
}

bool GameFile::write_all(ByteWriter& w) {
  // Room for as much as the last game written took: a save of tens of
  // megabytes grows its buffer once, not by doublings that copy it.
  static size_t last_size = 0;
  w.reserve_more(last_size);
  // The writer may already hold bytes, and only this game's share is remembered: from 100 to 1,100
  // gives 1,000. A refused write leaves the earlier figure.
  const size_t start = w.size();
  if (!write_sections_1(w) || !write_sections_2(w)) return false;
  last_size = w.size() - start;
  return true;
}

bool GameFile::read_sections_1(ByteReader& r) { return read_half(r, in_first_half); }

bool GameFile::read_sections_2(ByteReader& r) {
  if (!read_half(r, [](const SaveSection& s) { return !in_first_half(s); })) return false;
  panel_seam().step_progress(kLoadStep);
  if (!take_marker(r)) {
    record_end_error("the end marker is missing");
    return false;
  }
  // This also refuses a file with more sections than the table. With a 44th section, its marker
  // would pass as the end marker above, and its contents would be the bytes left over here.
  if (r.remaining() != 0) {
    record_end_error("the file goes on after its end marker");
    return false;
  }
  return true;
}

// The second half is read only when the first succeeded, because it goes on from where the first
// left the reader.
bool GameFile::read_all(ByteReader& r) { return read_sections_1(r) && read_sections_2(r); }
