// Restaurant layout files (FIRM\NAME.FRM): the file read and applied to a
// fixed player restaurant of two 30 x 40 storeys in the DEMOHALL building,
// then every storey swept and its rooms marked again.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "fuzz_target.h"
#include "game/tables/building_res.h"
#include "game/tables/game_play_res.h"
#include "game/tables/item_res.h"
#include "game/tables/room_res.h"
#include "lib/content_build.h"
#include "lib/firm_layout.h"
#include "support/data_tables.h"
#include "world/city/city_array.h"
#include "world/city/occupier_array.h"
#include "world/firm/firm.h"
#include "world/firm/firm_file.h"
#include "world/firm/floor.h"
#include "world/firm/floor_array.h"
#include "world/firm/food_lift.h"
#include "world/firm/item_array.h"
#include "world/firm/item_set.h"
#include "world/firm/room.h"

namespace {

// Puts the input through two readers: the firmfile parser, whose result only decides whether the
// run counts as reached, and FirmFile, which reads the same bytes from disk into a newly built
// restaurant that is then swept. The tables are loaded once and kept, while the world arrays are
// emptied before and after each run. The seeds come from the content's own layouts.
void firm_layout_tables() {
  if (item_res.initialised()) return;
  kvfuzz::open_demo_set();
  kvtest::write_demo_models(kvfuzz::source_path(""));
  kvtest::load_data_tables(false);
  kvfuzz::write_blank_scene_map("HARBOUR", 6, 5);
  // The demo constants: the city's, the restaurant's, the lamps'.
  std::string text;
  for (const auto& e :
       std::filesystem::directory_iterator(kvfuzz::source_path("content/RESOURCE/GAMEPLAY.RES.gameplay"))) {
    std::string part = kvtools::read_text_file(e.path());
    // Drops the last line that starts with a tilde and all after it, so the joined text does not
    // end early: "a\n~\n" becomes "a\n". A part without one is kept whole.
    if (const size_t end = part.rfind("\n~"); end != std::string::npos) part.resize(end + 1);
    text += part;
  }
  game_play_res.parse(text.c_str(), u32(text.size()), "firm_layout");
  // Heights without models: there is no device to load them on.
  for (i32 id = 1; id <= item_res.count(); ++id) {
    ItemInfo& info = item_res[id];
    info.bounds_computed = 1, info.lowest = 0, info.highest = 4;
  }
}

// Called at the start of a run and again by its guard, so each deinit must also accept an array
// that is already empty.
void firm_layout_clear() {
  food_lift_array.deinit();
  item_set_array.deinit();
  item_array.deinit();
  floor_array.deinit();
  room_array.deinit();
  occupier_array.deinit();
  city_array.deinit();
}

// The city comes first because file_firm needs its number, and the firm is filed before its
// storeys because each takes record_no as its owner. Nothing is deleted here: the firm and floors
// are handed to their arrays.
Firm& firm_layout_restaurant() {
  const u16 city = u16(city_array.add(6, 5, 1));
  auto* firm = new Firm;
  if (!occupier_array.file_firm(firm, city)) std::abort();
  firm->building_type = u16(building_res.search_by_name("DEMOHALL"));
  for (i16 n = 1; n <= 2; ++n) {
    auto* f = new Floor;
    floor_array.add(f);
    f->init_for_place(30, 40, nullptr, Floor::ImageKind::flc);
    f->owner_recno = firm->record_no;
    f->floor_kind = Floor::kFloorStorey;
    f->floor_no = n;
    firm->storey_list.add(&f->floor_recno);
  }
  return *firm;
}

// Given to read_body as its test of a room code: true unless the search answers kNoWalls.
bool firm_layout_has_wall(const char* code) { return room_res.search(code) != Room::kNoWalls; }

void firm_layout_run(const u8* data, size_t size) {
  // Declared first and so destroyed last: the world is emptied after the other locals are gone, on
  // every way out of the function.
  struct Clear {
    ~Clear() { firm_layout_clear(); }
  } clear;
  firm_layout_tables();
  firm_layout_clear();
  std::filesystem::create_directories("FIRM");
  kvfuzz::write_input("FIRM/FUZZ.FRM", data, size);
  ByteReader r(data, size);
  firmfile::Layout layout;
  // A body is parsed only when has_body is exactly 1; with 0 or 2, a good header alone makes the
  // layout whole.
  const bool whole = firmfile::read_header(r, layout) &&
                     (layout.has_body != 1 || firmfile::read_body(r, layout, firm_layout_has_wall));
  Firm& firm = firm_layout_restaurant();
  FirmFile file;
  // Must name the file written above, here with a backslash.
  std::strcpy(file.path, "FIRM\\FUZZ.FRM");
  file.read(firm);
  for (i32 n = 1; n <= firm.get_floor_count(); ++n) {
    Floor& f = *firm.get_floor(n);
    f.revalidate_items(true, true);
    f.remark_rooms();
    for (i32 i = f.room_count(); i >= 1; --i) f.can_remove_room(f.get_room(i));
  }
  if (whole) kvfuzz::reached();
}

// The content's layouts as the tool builds them, the demo one in versions
// 1 and 2 as well, and one cut short.
void firm_layout_seeds(kvfuzz::Seeds& out) {
  for (const auto& e : std::filesystem::directory_iterator(kvfuzz::source_path("content/FIRM"))) {
    const std::string name = e.path().filename().string();
    out.push_back({name, kvtools::firm_layout_from_source(kvtools::read_text_file(e.path()), name)});
  }
  firmfile::Layout demo = kvtools::parse_firm_layout(
      kvtools::read_text_file(kvfuzz::source_path("content/FIRM/DEMOHALL.FRM.layout")), "DEMOHALL");
  for (u16 version : {1, 2}) {
    demo.version = version;
    out.push_back({"demohall_v" + std::to_string(version) + ".frm", kvtools::write_firm_layout(demo)});
  }
  // The loop left demo at version 2, so this is the version 2 file without its last 7 bytes.
  kvfuzz::Bytes cut = kvtools::write_firm_layout(demo);
  cut.resize(cut.size() - 7);
  out.push_back({"cut.frm", cut, true});
}

const int firm_layout_registered = kvfuzz::add_target({"firm_layout", firm_layout_run, firm_layout_seeds, nullptr});

}  // namespace
