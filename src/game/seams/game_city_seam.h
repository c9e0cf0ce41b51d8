#pragma once
// What the game object asks of the city: the cities, their map items and the city editor menus.
#include "api/game_step_seam.h"

// A map item as the world set-up sees it.
struct MapItemUse {
  i32 kind = 0;         // 2: an occupier's item
  u8 removal_flag = 0;  // 1 in its property record: its occupier goes
  i32 occupier = 0;     // the occupier recorded with it
  u8 owner_group = 0;   // a restaurant's company on the map: 1 the player's
};

class GameCitySeam : public GameStepSeam {
 public:
  // ---- new games and world set-up ----
  // CityArray::open_city_file: the record number of the new city.
  virtual i32 open_city_file(const char* file) = 0;
  virtual i32 city_array_size() = 0;
  virtual bool city_deleted(i32 city) = 0;
  // A city's restaurants (1-based).
  virtual i32 city_firm_count(i32 city) = 0;
  virtual i32 city_firm(i32 city, i32 i) = 0;
  // A city's map item objects (1-based).
  virtual i32 map_item_count(i32 city) = 0;
  virtual MapItemUse map_item(i32 city, i32 i) = 0;
  // OccupierArray::del.
  virtual void del_occupier(i32 occupier) = 0;
  // The place building whose place has that place name, searched from the
  // last city and building; 0 when none.
  virtual i32 find_place_building(i32 place_name_id) = 0;
  // ---- hiring candidates ----
  // The CITY record the city was made from; 0 for no city.
  virtual i32 city_res_id(i32 city) = 0;
  // ---- the shell's upkeep ----
  // DecorInfoArray::process.
  virtual void process_decor_info() = 0;
};

GameCitySeam& game_city_seam();
void install_game_city_seam(GameCitySeam& seam);
