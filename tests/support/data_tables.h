#pragma once
// Every table of the standard package, loaded in the order the game loads
// them and released in the reverse: the game's table tests and the tables'
// fuzz target load them alone, without the rest of the game's order.
#include "game/tables/advent_unit_res.h"
#include "game/tables/beverage_res.h"
#include "game/tables/building_name_res.h"
#include "game/tables/building_res.h"
#include "game/tables/car_res.h"
#include "game/tables/city_res.h"
#include "game/tables/cook_cont_comp_name_res.h"
#include "game/tables/cook_cont_name_res.h"
#include "game/end_cond.h"
#include "game/tables/country_res.h"
#include "game/tables/firm_name_res.h"
#include "game/tables/firm_res.h"
#include "game/tables/food_menu_bg_res.h"
#include "game/tables/item_set_res.h"
#include "game/tables/land_tex_res.h"
#include "game/tables/message_res.h"
#include "game/tables/place_name_res.h"
#include "game/tables/place_res.h"
#include "game/tables/restaurant_name_res.h"
#include "game/tables/road_name_res.h"
#include "game/tables/room_res.h"
#include "game/tables/s_date_res.h"
#include "game/tables/shadow_res.h"
#include "game/tables/street_light_res.h"
#include "game/tables/supplier_res.h"
#include "game/tables/tableware_res.h"
#include "game/tables/texture_table.h"
#include "game/tables/tips_res.h"
#include "game/tables/traffic_light_res.h"
#include "game/tables/uniform_res.h"
#include "game/tables/unit_name_res.h"
#include "game/tables/unit_res.h"
#include "game/tables/model_res.h"
#include "game/tables/item_res.h"
#include "game/tables/ingred_res.h"
#include "game/tables/recipe_res.h"
#include "game/tables/staff_res.h"
#include "lib/archive_folder.h"
#include "lib/content_build.h"
#include "lib/model_source.h"
#include "mesh/bone_tree.h"
#include "game/tables/firm_upgrade_item_res.h"
#include "game/tables/furni_res.h"
#include "game/tables/furni_supplier_res.h"
#include "game/tables/mysterious_item_res.h"

namespace kvtest {

// The demo models of people (MODEL/INTERIOR/UNIT/, with the bone trees of
// the skinned ones) and items (MODEL/INTERIOR/ITEM/, those of its archive
// folders loose), and the item layout archive, built from their sources in
// the project folder `source_root` into the working folder: the model
// tables require every row's file, the item tables the archive. Built once
// per process.
inline void write_demo_models(const std::filesystem::path& source_root) {
  namespace fs = std::filesystem;
  static const std::vector<std::pair<fs::path, kvtools::Bytes>> files = [&] {
    std::vector<std::pair<fs::path, kvtools::Bytes>> out;
    for (const char* folder : {"MODEL/INTERIOR/UNIT", "MODEL/INTERIOR/ITEM"}) {
      for (const auto& e : fs::recursive_directory_iterator(source_root / "content" / folder)) {
        if (e.path().extension() != ".model") continue;
        const std::string name = e.path().stem().string();  // NAME.AM1 or NAME.SMO
        out.emplace_back(fs::path(folder) / name, kvtools::build_model_source(e.path()));
        if (auto tree = kvtools::model_bone_tree(kvtools::read_model_source(e.path())))
          out.emplace_back(fs::path(folder) / (fs::path(name).stem().string() + ".AM3"), *tree);
      }
    }
    out.emplace_back("RESOURCE/ITEMLAYOUT.RES",
                     kvtools::pack_archive_folder(source_root / "content/RESOURCE/ITEMLAYOUT.RES.reslx",
                                                  kvtools::ArchiveKind::res_lx));
    return out;
  }();
  for (const auto& [path, bytes] : files) {
    fs::create_directories(path.parent_path());
    kvtools::write_binary_file(path, bytes);
  }
}

// `user_folders`: the floor and wall textures also take the player's own
// pictures from USERDATA.
inline void load_data_tables(bool user_folders = true) {
  street_light_res.init();
  // The built-in bone names first, as the game registers them, so that the
  // models' trees hold the fixed ids the game looks bones up by.
  bone_name_res.init(kBuiltInBoneNames, kBuiltInBoneNameCount);
  country_res.init();
  firm_res.init_code();
  building_res.init();
  place_res.init();
  s_date_res.init();
  ingred_res.init();
  recipe_res.init();
  beverage_res.init();
  room_res.init();
  shadow_res.init();
  road_name_res.init();
  building_name_res.init();
  place_name_res.init();
  restaurant_name_res.init();
  firm_name_res.init();
  item_res.init();
  item_set_res.init();
  unit_res.init();
  model_res.init();
  uniform_res.init();
  unit_name_res.init();
  staff_res.init();
  advent_unit_res.init();
  city_res.init();
  land_tex_res.init();
  car_res.init();
  message_res.init();
  end_cond_res.init();
  floor_texture_res.init("FLOOR_T", "FLOORTHM", user_folders ? "USERDATA\\FLOOR_T\\" : nullptr);
  wall_texture_res.init("WALL_T", "WALLTHM", user_folders ? "USERDATA\\WALL_T\\" : nullptr);
  traffic_light_res.init();
  furni_res.init();
  supplier_res.init();
  furni_supplier_res.init();
  firm_res.init_info();
  firm_upgrade_item_res.init();
  cook_cont_name_res.init();
  cook_cont_comp_name_res.init();
  tips_res.init();
  tableware_res.init();
  food_menu_bg_res.init();
  mysterious_item_res.init();
}

inline void release_data_tables() {
  mysterious_item_res.deinit();
  food_menu_bg_res.deinit();
  tableware_res.deinit();
  tips_res.deinit();
  cook_cont_comp_name_res.deinit();
  cook_cont_name_res.deinit();
  firm_upgrade_item_res.deinit();
  furni_supplier_res.deinit();
  supplier_res.deinit();
  furni_res.deinit();
  traffic_light_res.deinit();
  wall_texture_res.deinit();
  floor_texture_res.deinit();
  end_cond_res.deinit();
  car_res.deinit();
  message_res.deinit();
  land_tex_res.deinit();
  city_res.deinit();
  advent_unit_res.deinit();
  staff_res.deinit();
  unit_name_res.deinit();
  uniform_res.deinit();
  model_res.deinit();
  unit_res.deinit();
  item_set_res.deinit();
  item_res.deinit();
  firm_name_res.deinit();
  restaurant_name_res.deinit();
  place_name_res.deinit();
  building_name_res.deinit();
  road_name_res.deinit();
  shadow_res.deinit();
  room_res.deinit();
  beverage_res.deinit();
  recipe_res.deinit();
  ingred_res.deinit();
  s_date_res.deinit();
  place_res.deinit();
  building_res.deinit();
  firm_res.deinit();
  country_res.deinit();
  street_light_res.deinit();
}

}  // namespace kvtest
