// A whole saved game, header and 43 sections, read from memory as
// GameFileArray::load_game reads a checked file: into a game released and
// built empty, every section's reader in turn. A game that reads is
// written again and read once more; one that does not is released.
// Seeds: games written by the game's own writers (empty, and with decor
// and mysterious items), and cut and damaged copies of them.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "fuzz_target.h"
#include "game/game.h"
#include "game/game_clock.h"
#include "lib/gameplay_source.h"
#include "game/tables/game_play_res.h"
#include "platform/bytes.h"
#include "play/save/game_file.h"
#include "play/save/game_file_array.h"
#include "play/script/campaign_vars.h"
#include "play/script/tips_a.h"
#include "support/data_tables.h"
#include "world/city/city_array.h"
#include "world/city/city_game_link.h"
#include "world/city/decor.h"
#include "world/firm/firm_game_link.h"
#include "world/food/game_food_link.h"
#include "world/staff/staff_links.h"
#include "world/traffic/traffic_links.h"
#include "world/unit/unit_links.h"
#include "world/food/mysterious_item_array.h"

namespace {

// The world's own answers to the game's release and build steps.
void saved_game_links() {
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
}

void saved_game_tables() {
  saved_game_links();
  kvfuzz::load_demo_game_tables();
}

// The image of the running game: header, markers, sections, end marker.
kvfuzz::Bytes saved_game_image() {
  GameFile file;
  file.set_name("SAVE\\KV0000.SAV");
  file.fill_header("fuzz");
  ByteWriter w;
  file.write_header(w);
  if (!GameFile::write_all(w)) {
    std::fprintf(stderr, "saved_game: the game does not save: %s\n", game_file_array.error_text());
    std::abort();
  }
  return w.take();
}

// The game's release, with the tips and campaign variables the script
// layer's link releases in the game (not installed here).
void saved_game_release() {
  game.deinit_ingame_data();
  tips_a.clear();
  campaign_vars.clear();
}

void saved_game_run(const u8* data, size_t size) {
  saved_game_tables();
  saved_game_release();
  game.init_ingame_data();
  const std::vector<u8> image(data, data + size);
  GameFile file;
  file.set_name("SAVE\\KV0000.SAV");
  if (file.load(image, 0)) {
    const kvfuzz::Bytes again = saved_game_image();
    saved_game_release();
    game.init_ingame_data();
    GameFile second;
    second.set_name("SAVE\\KV0000.SAV");
    if (!second.load(again, 0)) std::abort();
    kvfuzz::reached();
  }
  saved_game_release();
}

void saved_game_seeds(kvfuzz::Seeds& out) {
  saved_game_tables();
  game.deinit_ingame_data();
  game.init_ingame_data();
  // A clock whose calendar fields agree with its day, as its reader checks.
  game_clock.day = game_clock.start_day = 2452276;  // 1 January 2002
  game_clock.year = game_clock.start_year = 2002;
  game_clock.month = game_clock.day_of_month = 1;
  const kvfuzz::Bytes empty = saved_game_image();
  out.push_back({"empty_game.sav", empty});

  // Decor and the player's mysterious items.
  std::filesystem::create_directories("MODEL/EXTERIOR/DECOR");
  const u8 one = 0;
  kvfuzz::write_input("MODEL/EXTERIOR/DECOR/BENCH.SMO", &one, 1);
  DecorInfo* bench = decor_info_array.resolve("BENCH", "", true);
  for (int i = 0; i < 3; ++i) decor_array.add_decor(0, 0, bench);
  decor_array.del_decor(2);
  mysterious_item_array.add_all(1);
  const kvfuzz::Bytes decor_game = saved_game_image();
  // The last sections hold something too: tips offered (40), campaign
  // variables of each kind (42), more mysterious items (43).
  tips_a.add_at(2, 100);
  tips_a.add_at(5, 200);
  campaign_vars.add_value("met_critic", 1, "1");
  campaign_vars.add_value("best_price", 2, "12.5");
  campaign_vars.add_value("best_dish", 3, "Harbour Chowder");
  mysterious_item_array.add_all(2);
  out.push_back({"late_sections.sav", saved_game_image()});
  saved_game_release();
  out.push_back({"decor_game.sav", decor_game});
  out.push_back({"cut_in_half.sav",
                 kvfuzz::Bytes(decor_game.begin(), decor_game.begin() + std::ptrdiff_t(decor_game.size() / 2)), true});
  kvfuzz::Bytes marker = decor_game;
  marker[GameFile::kHeaderBytes + 3] ^= 0x40;  // the first marker
  out.push_back({"first_marker_changed.sav", marker, true});
  kvfuzz::Bytes longer = decor_game;
  longer.push_back(0);
  out.push_back({"after_the_end.sav", longer, true});
}

const int saved_game_registered = kvfuzz::add_target({"saved_game", saved_game_run, saved_game_seeds, nullptr});

}  // namespace
