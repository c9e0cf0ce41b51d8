#pragma once
// The city tables a city's load reads beside the data tables (road lane
// models, decor folders, map item types, the city file list), and the
// cities released with them in the reverse. Header-only, as the benchmarks
// open the demo city without the test support library.
#include "world/city/city_array.h"
#include "world/city/city_file_array.h"
#include "world/city/decor.h"
#include "world/city/map_item.h"
#include "world/city/map_item_res.h"
#include "world/city/occupier.h"
#include "world/city/occupier_array.h"
#include "world/traffic/road_res_2.h"
#include "world/traffic/street_light.h"

namespace kvtest {

inline void load_city_tables() {
  road_res_2.init();
  decor_info_array.init();
  map_item_res.init();
  city_file_array.init();
}

// The cities and what they placed, then the tables load_city_tables loaded.
inline void release_cities_and_city_tables() {
  city_array.deinit();
  city_box_array.deinit();
  occupier_array.deinit();
  road_occupier_array.deinit();
  decor_array.deinit();
  map_item_array.deinit();
  street_light_array.deinit();
  city_file_array.deinit();
  map_item_res.deinit();
  decor_info_array.deinit();
  road_res_2.deinit();
}

}  // namespace kvtest
