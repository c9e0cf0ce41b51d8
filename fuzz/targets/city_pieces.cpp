// The city's pieces of a saved game: a city (its head, grids, corners,
// lists and recipe statistics), the city boxes, then the occupiers'
// section on its slot frame. Each piece is read as the loader reads it,
// and what loaded is written again.
#include <cstdlib>
#include <filesystem>

#include "core/game_set.h"
#include "fuzz_target.h"
#include "game/tables/game_play_res.h"
#include "lib/content_build.h"
#include "lib/dbf_writer.h"
#include "lib/set_writer.h"
#include "lib/table_csv.h"
#include "support/data_tables.h"
#include "world/city/building.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/city/occupier_array.h"
#include "support/recording_seams.h"
#include "support/silent_seams.h"
#include "game/tables/place_res.h"
#include "view/place_bui.h"

namespace {

// The views make the place buildings the pieces hold.
class CityPiecesViews : public SilentViewApi {
 public:
  Occupier* make_place_building(u16 city, float x, float y, float z, float heading, u16 kind) override {
    auto* b = new PlaceBui;
    b->init(city, Vector3(x, y, z), heading, kind);
    return b;
  }
  Occupier* new_saved_place_building() override { return new PlaceBui; }
};

void city_pieces_clear() {
  occupier_array.deinit();
  city_box_array.deinit();
  city_array.deinit();
}

void city_pieces_run(const u8* data, size_t size) {
  struct Clear {
    ~Clear() { city_pieces_clear(); }
  } clear;
  city_pieces_clear();
  CityPiecesViews views;
  SeamSwap<ViewApi> swap{view_api, install_view_api, views};
  ByteReader r(data, size);
  if (!city_array.read_city(r, "Cities") || !city_box_array.read(r)) return;
  if (!occupier_array.read(r)) {
    if (occupier_array.size() != 0) std::abort();  // a refusal keeps nothing
    return;
  }
  ByteWriter w;
  city_array[1]->write_saved(w);
  city_box_array.write(w);
  if (!occupier_array.write(w)) std::abort();
  for (i32 record = 1; record <= occupier_array.size(); ++record)
    if (Occupier* o = occupier_array[record])
      if (Building* b = o->as_building()) b->land_quality();
  kvfuzz::reached();
}

// A Harbourton of the demo tables with a building, a freed plot, a place
// building and two boxes.
void city_pieces_seeds(kvfuzz::Seeds& out) {
  kvfuzz::open_demo_harbourton();
  place_res.init();
  CityPiecesViews views;
  SeamSwap<ViewApi> swap{view_api, install_view_api, views};

  City& city = *city_array[city_array.add(6, 5, 1)];
  occupier_array.add_building(1, {384, 384, 0}, 0.5f, 2, 2, 0);
  occupier_array.add_empty_space(1, {1152, 896, 0}, 0, 2, 1, 0);
  const i32 arena = occupier_array.add_place_building(1, {640, 1024, 0}, 0, u16(place_res.search("ARENA")));
  if (PlaceBui* b = arena ? occupier_array[arena]->as_place_bui() : nullptr) b->words = {4, 2};
  const float box[6] = {0, 0, 0, 512, 512, 100};
  city_box_array.add(1, box);
  city_box_array.add(1, box);
  city_box_array.del(1);
  city_box_array.add(1, box);
  occupier_array[1]->as_building()->add_link(4);
  occupier_array[1]->as_building()->add_link(8);
  city.corner(2, 2)->height = 40;
  city.add_car(12);
  city.add_recipe_stat(3);
  city.get_recipe_stat(1)->add_rating(70);
  occupier_array.add_empty_space(1, {1664, 896, 0}, 0, 1, 1, 0);
  occupier_array.del(2);

  ByteWriter w;
  city.write_saved(w);
  city_box_array.write(w);
  if (!occupier_array.write(w)) std::abort();
  kvfuzz::Bytes bytes = w.take();
  out.push_back({"harbourton.bin", bytes});
  out.push_back({"cut.bin", kvfuzz::Bytes(bytes.begin(), bytes.end() - 9), true});

  city_pieces_clear();
  place_res.deinit();
  game_play_res.release();
  city_res.deinit();
  building_res.deinit();
  firm_res.deinit();
  country_res.deinit();
  game_set.deinit();
}

const int city_pieces_registered = kvfuzz::add_target({"city_pieces", city_pieces_run, city_pieces_seeds, nullptr});

}  // namespace
