// A saved game loaded from disk as the load page loads it: the file in
// SAVE\ of the save folder, entered in the save list and loaded by
// GameFileArray::load_game over a running game. The file is read and
// checked first (its size, an LZW-packed file expanded, the header, the end
// marker); a load the sections refuse puts the running game back, which
// must then save again. A game that loads saves too.
// Seeds: games written by the game's own writers (an empty one, one with
// tips, campaign variables and mysterious items, packed and plain), and cut
// and damaged copies that are refused before or after the running game
// is released.
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "core/lzw.h"
#include "fuzz_target.h"
#include "game/game.h"
#include "game/game_clock.h"
#include "game/tables/game_play_res.h"
#include "lib/gameplay_source.h"
#include "platform/bytes.h"
#include "play/save/game_file.h"
#include "play/save/game_file_array.h"
#include "api/script_api.h"
#include "play/script/campaign_vars.h"
#include "play/script/tips_a.h"
#include "support/data_tables.h"
#include "support/silent_seams.h"
#include "world/city/city_game_link.h"
#include "world/firm/firm_game_link.h"
#include "world/food/game_food_link.h"
#include "world/food/mysterious_item_array.h"
#include "world/staff/staff_links.h"
#include "world/traffic/traffic_links.h"
#include "world/unit/unit_links.h"

namespace {

constexpr const char* kSaveFileName = "SAVE\\KV0000.SAV";

// The script layer's release steps as the game runs them: they free the
// tips and campaign variables a load read (the rest of the layer is quiet).
class SaveFileScripts : public SilentScriptApi {
 public:
  void deinit_ingame(IngameStep step) override {
    if (step == IngameStep::campaign_variables) campaign_vars.clear();
    if (step == IngameStep::tips_manager) tips_a.clear();
  }
};

void save_file_world() {
  static CityGameLink city;
  static GameTrafficLink traffic;
  static FirmGameLink firm;
  static UnitGameLink unit;
  static StaffGameLink staff;
  install_game_city_seam(city);
  install_game_traffic_seam(traffic);
  install_game_food_seam(game_food_link);
  install_game_firm_seam(firm);
  install_game_unit_seam(unit);
  install_game_staff_seam(staff);
  static SaveFileScripts script;
  install_script_api(script);
  kvfuzz::load_demo_game_tables();
}

// A fresh running game whose clock's calendar agrees with its day.
void save_file_new_game() {
  game.deinit_ingame_data();
  game.init_ingame_data();
  game_clock.day = game_clock.start_day = 2452276;  // 1 January 2002
  game_clock.year = game_clock.start_year = 2002;
  game_clock.month = game_clock.day_of_month = 1;
  game.ingame_ready = 1;
}

kvfuzz::Bytes save_file_image() {
  GameFile file;
  file.set_name(kSaveFileName);
  file.fill_header("fuzz");
  ByteWriter w;
  file.write_header(w);
  if (!GameFile::write_all(w)) {
    std::fprintf(stderr, "save_file: the game does not save: %s\n", game_file_array.error_text());
    std::abort();
  }
  return w.take();
}

void save_file_run(const u8* data, size_t size) {
  save_file_world();
  save_file_new_game();
  std::filesystem::create_directories("SAVE");
  kvfuzz::write_input("SAVE/KV0000.SAV", data, size);
  game_file_array.clear();
  const i32 recno = game_file_array.add(kSaveFileName, false);
  const bool loaded = game_file_array.load_game(recno, 0);
  // Loaded or put back, the running game saves.
  ByteWriter again;
  if (!game.ingame_ready || !GameFile::write_all(again)) std::abort();
  if (loaded) kvfuzz::reached();
  game_file_array.clear();
  game.deinit_ingame_data();
}

void save_file_seeds(kvfuzz::Seeds& out) {
  save_file_world();
  save_file_new_game();
  const kvfuzz::Bytes empty = save_file_image();
  out.push_back({"empty_game.sav", empty});

  // The late sections hold something: tips offered (40), campaign variables
  // (42) and mysterious items (43).
  tips_a.add_at(2, 100);
  tips_a.add_at(5, 200);
  campaign_vars.add_value("met_critic", 1, "1");
  campaign_vars.add_value("best_price", 2, "12.5");
  campaign_vars.add_value("best_dish", 3, "Harbour Chowder");
  mysterious_item_array.add_all(2);
  const kvfuzz::Bytes late = save_file_image();
  out.push_back({"late_sections.sav", late});
  std::vector<u8> packed(late.size() * 2 + 64);
  Lzw lzw;
  const i64 bits = lzw.compress(late.data(), u32(late.size()), packed.data(), u32(packed.size()));
  packed.resize(size_t((bits + 7) / 8));
  out.push_back({"late_sections_packed.sav", packed});
  game.deinit_ingame_data();

  // Refused before the running game is touched: no end marker.
  out.push_back({"cut.sav", kvfuzz::Bytes(late.begin(), late.end() - 3), true});
  // Refused by a section, after it was released: the game is put back.
  kvfuzz::Bytes marker = late;
  marker[GameFile::kHeaderBytes + 3] ^= 0x40;  // the first marker
  out.push_back({"first_marker_changed.sav", marker, true});
  kvfuzz::Bytes short_clock = late;
  short_clock[GameFile::kHeaderBytes + GameFile::kMarkerBytes] ^= 0x01;  // the clock's image length
  out.push_back({"clock_length_changed.sav", short_clock, true});
}

const int save_file_registered = kvfuzz::add_target({"save_file", save_file_run, save_file_seeds, nullptr});

}  // namespace
