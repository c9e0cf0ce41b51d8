#pragma once
// Every table of the standard package, loaded in the order the game loads
// them and released in the reverse: the game's table tests and the tables'
// fuzz target load them alone, without the rest of the game's order.
#include "game/advent_unit_res.h"
#include "game/beverage_res.h"
#include "game/building_name_res.h"
#include "game/building_res.h"
#include "game/car_res.h"
#include "game/city_res.h"
#include "game/cook_cont_comp_name_res.h"
#include "game/cook_cont_name_res.h"
#include "game/end_cond.h"
#include "game/country_res.h"
#include "game/firm_name_res.h"
#include "game/firm_res.h"
#include "game/food_menu_bg_res.h"
#include "game/item_set_res.h"
#include "game/message_res.h"
#include "game/place_name_res.h"
#include "game/restaurant_name_res.h"
#include "game/road_name_res.h"
#include "game/room_res.h"
#include "game/s_date_res.h"
#include "game/shadow_res.h"
#include "game/street_light_res.h"
#include "game/supplier_res.h"
#include "game/tableware_res.h"
#include "game/texture_table.h"
#include "game/tips_res.h"
#include "game/traffic_light_res.h"
#include "game/uniform_res.h"
#include "game/unit_name_res.h"

namespace kvtest {

// `user_folders`: the floor and wall textures also take the player's own
// pictures from USERDATA.
inline void load_data_tables(bool user_folders = true) {
  street_light_res.init();
  country_res.init();
  firm_res.init_code();
  building_res.init();
  s_date_res.init();
  beverage_res.init();
  room_res.init();
  shadow_res.init();
  road_name_res.init();
  building_name_res.init();
  place_name_res.init();
  restaurant_name_res.init();
  firm_name_res.init();
  item_set_res.init();
  uniform_res.init();
  unit_name_res.init();
  advent_unit_res.init();
  city_res.init();
  car_res.init();
  message_res.init();
  end_cond_res.init();
  floor_texture_res.init("FLOOR_T", "FLOORTHM", user_folders ? "USERDATA\\FLOOR_T\\" : nullptr);
  wall_texture_res.init("WALL_T", "WALLTHM", user_folders ? "USERDATA\\WALL_T\\" : nullptr);
  traffic_light_res.init();
  supplier_res.init();
  firm_res.init_info();
  cook_cont_name_res.init();
  cook_cont_comp_name_res.init();
  tips_res.init();
  tableware_res.init();
  food_menu_bg_res.init();
}

inline void release_data_tables() {
  food_menu_bg_res.deinit();
  tableware_res.deinit();
  tips_res.deinit();
  cook_cont_comp_name_res.deinit();
  cook_cont_name_res.deinit();
  supplier_res.deinit();
  traffic_light_res.deinit();
  wall_texture_res.deinit();
  floor_texture_res.deinit();
  end_cond_res.deinit();
  car_res.deinit();
  message_res.deinit();
  city_res.deinit();
  advent_unit_res.deinit();
  unit_name_res.deinit();
  uniform_res.deinit();
  item_set_res.deinit();
  firm_name_res.deinit();
  restaurant_name_res.deinit();
  place_name_res.deinit();
  building_name_res.deinit();
  road_name_res.deinit();
  shadow_res.deinit();
  room_res.deinit();
  beverage_res.deinit();
  s_date_res.deinit();
  building_res.deinit();
  firm_res.deinit();
  country_res.deinit();
  street_light_res.deinit();
}

}  // namespace kvtest
