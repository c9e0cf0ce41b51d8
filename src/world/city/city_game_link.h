#pragma once
// What the game object asks of the city: its in-game arrays at the start
// and end of a game, the cities' restaurants for the world set-up, and
// deleting occupiers.
#include "game/seams/game_city_seam.h"

class CityGameLink final : public GameCitySeam {
 public:
  void load(ResStep step) override;
  void release(ResStep step) override;
  void init_ingame(IngameStep step) override;
  void deinit_ingame(IngameStep step) override;
  BmpRes* bitmap_set(BmpStep step) override;

  i32 open_city_file(const char* file) override;
  i32 city_array_size() override;
  bool city_deleted(i32 city) override;
  i32 city_firm_count(i32 city) override;
  i32 city_firm(i32 city, i32 i) override;
  i32 map_item_count(i32 city) override;
  MapItemUse map_item(i32 city, i32 i) override;
  void del_occupier(i32 occupier) override;
  i32 find_place_building(i32 place_name_id) override;
  void process_decor_info() override;
  i32 city_res_id(i32 city) override;
};
