#pragma once
// A city of the game world: a grid of tiles 256 units square with a height
// at every corner, the two grids naming the occupier and the road plot on
// each tile, the lists of everything placed in it (record numbers in the
// owning arrays), the demand of its six markets, the statistics of every
// recipe served in it and the planes that keep the camera inside.
#include <memory>
#include <vector>

#include "gfx/plane_eq.h"
#include "core/record_layout.h"
#include "world/city/city_types.h"
#include "world/city/land_value.h"
#include "world/traffic/traffic_types.h"

class CityMap;
class Scene;

struct CityCorner {
  static constexpr u32 kSize = 7;
  float height = 0;
  // Land-texture bytes the city file keeps.
  u8 texture[3] = {1, 1, 0};
  KV_RECORD_MEMBERS
};

struct CityDemand {
  u32 value = 0;
  u16 word = 0;
};

struct RecipeStat {
  static constexpr u32 kSize = 17;
  u16 recipe_id = 0;
  i8 best_rating = 0;
  i8 mean_rating = 0;
  i8 rating_count = 0;
  float best_value = 0;
  float mean_value = 0;
  i32 value_count = 0;

  // Running means whose sample count stops at MCOUNTER, so new samples
  // keep a weight of 1 / MCOUNTER.
  void add_rating(i8 rating);
  // A price of 0 or less adds no value sample.
  void add_value(i8 rating, float price);
  KV_RECORD_MEMBERS
};

// The facts of a restaurant that the city's arithmetic reads; a building
// that is no restaurant answers zeros.
struct FirmFacts {
  i8 overall_rating = 0;
  i32 seat_count = 0;  // items of type 3 over all storeys
  i8 percentage_setting = 0;
  i32 price_level = 0;
  i32 recipe_class = 0;
  i32 firm_type = 0;
  i32 first_storey = 0;
  bool running = false;  // neither idle nor closed
  i32 name_id = 0;
  i32 group = 0;
  // The plot it was built on.
  Vector3 plot_pos{};
  i32 plot_width = 0, plot_length = 0;
};

class City {
 public:
  static constexpr i32 kMarkets = 6;
  // The first bytes of the record, saved as one image.
  static constexpr u32 kImageSize = 99;

  City() = default;
  ~City() { deinit(); }
  City(const City&) = delete;
  City& operator=(const City&) = delete;

  // ---- life cycle ----
  // A CITY id outside the table is fatal.
  void init(i16 size_x, i16 size_y, u16 city_res_id);
  void deinit();
  // Whether the scene archive exists; fatal when it does not.
  bool has_terrain();
  // The same answer without the fatal end (a saved game's reader refuses).
  bool find_terrain();
  void terrain_path(char* out, size_t size) const;
  // With terrain the scene map's scene (null before the map), else the
  // city's own.
  Scene* get_scene();
  // Lets the city view release every actor standing in the sectors of the
  // scene; the scene stays. Only a city with terrain has a scene: the
  // terrain check ends the game before a city could need one of its own.
  void release_scene();

  // ---- the scene map ----
  // Creates or initialises the map from the CITY record's scene map; with
  // `reload` an initialised map is read again. Answers 1.
  i32 load_map(u32 reload);
  void release_map();
  // Once per city: the map's scene and every node loaded with the flags
  // (CityMapNode load flags); with the terrain, each corner takes the drawn
  // ground unless `keep_corners` (a loaded city's saved corners are that
  // already). Answers 1.
  i32 build_from_map(u32 flags, bool keep_corners = false);
  // Each corner's height from the drawn terrain under it.
  void take_drawn_ground();
  void unbuild_from_map();
  // The game objects of the map items: decor, restaurants, buildings, empty
  // plots and place buildings, each item keeping what was made of it; the
  // removal deletes them and every map item.
  void build_contents();
  void unbuild_contents();
  bool is_map_loaded() const;
  CityMap* get_city_map() const { return city_map_; }
  bool is_shown() const { return true; }
  void set_map_word(u32 word) { map_word = word; }

  // ---- tiles and terrain ----
  // No bounds check beyond a debug assertion: callers stay in the grid.
  u16* occupier_cell(i32 x, i32 y);
  u16* road_cell(i32 x, i32 y);
  CityCorner* corner(i32 x, i32 y);
  // False for a city read without its corners.
  bool has_corners() const { return !corners_.empty(); }
  bool in_grid(i32 x, i32 y) const { return x >= 0 && y >= 0 && x < size_x && y < size_y; }
  bool is_area_free(i32 x1, i32 y1, i32 x2, i32 y2);
  // Writes the record into every free cell of the occupier's rectangle
  // inside the grid; taken cells keep their occupier and give one report.
  // Clearing frees the cells that name the occupier.
  void mark_occupier(u16 record);
  Occupier* clear_occupier(u16 record);
  void mark_road_lot(u16 record);
  Occupier* clear_road_lot(u16 record);
  // Over corners x1..x2 + 1, y1..y2 + 1, clamped into the grid.
  float min_height(i32 x1, i32 y1, i32 x2, i32 y2);
  float max_height(i32 x1, i32 y1, i32 x2, i32 y2);
  float mean_height(i32 x1, i32 y1, i32 x2, i32 y2);
  bool is_flat(i32 x1, i32 y1, i32 x2, i32 y2, i16 tolerance);
  bool is_slope_x(i32 x1, i32 y1, i32 x2, i32 y2);
  bool is_slope_y(i32 x1, i32 y1, i32 x2, i32 y2);
  bool can_build(i32 x1, i32 y1, i32 x2, i32 y2, const i8* flag, i16 tolerance);
  // The plane of the ground triangle under (x, y); points outside the
  // grid take the border tile's plane.
  void ground_plane(PlaneEq& out, float x, float y);
  void ground_height(float x, float y, float& z);
  void ground_height_and_tilt(float x, float y, float& z, float heading, float& pitch, float& roll);
  static void tilt_angles(const D3DVECTOR& normal, float heading, float& pitch, float& roll);
  void corner_normal(D3DVECTOR& out, i32 x, i32 y, bool flat);

  // ---- lists (1-based accessors) ----
  i16 place_building_count() const { return i16(place_buildings.size()); }
  i16 building_count() const { return i16(buildings.size()); }
  i16 firm_count() const { return i16(firms.size()); }
  i16 decor_count() const { return i16(decors.size()); }
  i16 walker_count() const { return i16(walkers.size()); }
  i16 empty_space_count() const { return i16(empty_spaces.size()); }
  i16 city_box_count() const { return i16(city_boxes.size()); }
  i16 recipe_stat_count() const { return i16(recipe_stats.size()); }
  i16 boundary_plane_count() const { return i16(boundary_planes.size()); }
  PlaceBui* get_place_building(i32 i);
  Building* get_building(i32 i);
  Firm* get_firm(i32 i);
  EmptySpace* get_empty_space(i32 i);
  CityBox* get_city_box(i32 i);
  PlaneEq* get_boundary_plane(i32 i) { return &boundary_planes.at(size_t(i - 1)); }
  void add_boundary_plane(const PlaneEq& p) { boundary_planes.push_back(p); }
  void remove_boundary_plane(i32 i);

  // The lists of objects of the traffic and decor arrays: those arrays add
  // and remove their record numbers.
  void add_car(u32 car) { cars.push_back(car); }
  bool remove_car(u32 car) { return remove_last(cars, car); }
  i32 get_car_count() const { return i32(cars.size()); }
  // The car of entry i (1-based); null outside the list or for a car ended.
  Car* get_car(i32 i) const;
  void add_walker(u32 walker) { walkers.push_back(walker); }
  bool remove_walker(u32 walker) { return remove_last(walkers, walker); }
  void add_street_light(u32 light) { street_lights.push_back(light); }
  bool remove_street_light_entry(u32 light) { return remove_last(street_lights, light); }
  void add_traffic_light(u32 light) { traffic_lights.push_back(light); }
  bool remove_traffic_light_entry(u32 light) { return remove_last(traffic_lights, light); }
  void add_walker_emitter(u16 emitter) { walker_emitters.push_back(emitter); }
  bool remove_walker_emitter(u16 emitter) { return remove_last(walker_emitters, emitter); }
  void add_visitor(u32 visitor) { visitors.push_back(visitor); }
  // Order kept; searched from the end.
  bool remove_visitor(u32 visitor) { return remove_last(visitors, visitor); }
  // One order-keeping pass each: every entry `gone` accepts leaves.
  template <class Pred>
  void remove_cars(Pred gone) {
    std::erase_if(cars, gone);
  }
  template <class Pred>
  void remove_walkers(Pred gone) {
    std::erase_if(walkers, gone);
  }
  template <class Pred>
  void remove_visitors(Pred gone) {
    std::erase_if(visitors, gone);
  }

  // ---- city boxes ----
  void clear_city_box_flags();
  // The last box of the list holding the point (edges count), else null.
  CityBox* find_city_box(const D3DVECTOR& point);

  // ---- recipe statistics ----
  void add_recipe_stat(u16 recipe_id);
  void remove_recipe_stat(i32 i);
  // Index of the recipe's record, searched from the last; 0 when absent.
  i16 find_recipe_stat(u16 recipe_id) const;
  RecipeStat* get_recipe_stat(i32 i) { return recipe_stats.at(size_t(i - 1)).get(); }

  // ---- demand ----
  // Population x the CITY record's percentage / 100; 0 for a record that
  // is not in the table.
  i32 get_base_demand() const;
  void init_demand();
  i32 get_demand(i32 market) const;
  void set_demand(i32 market, i32 value);
  void add_demand(i32 market, i32 delta);
  // Customers of one restaurant of this city; 0 for a record that is none.
  i32 restaurant_demand(u16 occupier) const;
  // restaurant_demand of every entry of `firms`, in list order, grouping
  // the restaurants once: the daily pass.
  void restaurant_demands(std::vector<i32>& out) const;
  i32 market_demand(i32 price_level, i32 recipe_class) const;

  // ---- camera ----
  void init_camera_limits();

  // ---- land value ----
  // The value of tile (x, y) from the city's bitmap, read once a city.
  float land_value_at(i32 x, i32 y);
  const LandValueMap& land_values();

  // ---- saved images ----
  // The 99-byte head (pointer words 0 or 1), then the grids and corners
  // that exist, the lists (a 32-bit count, then the entries) and the
  // recipe statistics (a 16-bit count, then 17 bytes each).
  void write_saved(ByteWriter& w) const;
  // Refused (false, the city as it was, one note naming `section` and the
  // city's record) when a count or size does not fit the bytes; the scene
  // map fields are cleared after a load, so the map is built again.
  bool read_saved(ByteReader& r, const char* section);
  // After read_saved, once the city is filed under its number: the road
  // system and the scene map built again (without the map's contents),
  // then the saved road network read over the map's graph, so its node
  // numbers are the saved ones. Refused (false, one note) for a missing
  // map archive or a road network that does not read.
  bool rebuild_saved(ByteReader& r, const char* section);

  // ---- fields ----
  u16 city_no = 0;
  u16 city_res_id = 0;
  i16 size_x = 0, size_y = 0;
  u32 population = 0;
  i8 rent_index = 0;
  float rent_factor = 0;
  u8 terrain_known = 0, terrain_present = 0;
  u32 map_word = 0;
  u32 built_from_map = 0;
  CityDemand demand[kMarkets];
  // Blocks the city owns and frees: both at deinit, the second also when
  // its scene map is released. Nothing in the city fills them.
  std::vector<u8> spare_block_1, spare_block_2;

  std::vector<u16> place_buildings, buildings, firms;
  std::vector<u32> decors, street_lights, traffic_lights, cars, walkers, visitors;
  std::vector<u16> walker_emitters;
  std::vector<u32> waters;
  std::vector<u16> curves, city_boxes;
  std::vector<std::unique_ptr<RecipeStat>> recipe_stats;
  std::vector<u16> empty_spaces;
  std::vector<PlaneEq> boundary_planes;
  // The road network and its crossings, made and released by the roads.
  RoadPieceArray* road_system = nullptr;
  RoadIntersectArray* intersections = nullptr;

 private:
  template <class T, class V>
  static bool remove_last(std::vector<T>& list, V value) {
    for (size_t i = list.size(); i-- > 0;)
      if (list[i] == T(value)) {
        list.erase(list.begin() + i);
        return true;
      }
    return false;
  }
  void mark_cells(std::vector<u16>& grid, Occupier& o, u16 value, bool check);
  // Corner (x, y) clamped into the grid.
  const CityCorner& clamped_corner(i32 x, i32 y) const;
  // Restaurant weight of the demand formulas.
  static i32 firm_weight(const FirmFacts& f);
  // fn(facts) of every restaurant of the list, first to last.
  template <class Fn>
  void for_each_firm(Fn&& fn) const;

  std::vector<u16> occupier_grid_, road_grid_;
  std::vector<CityCorner> corners_;
  Scene* own_scene_ = nullptr;
  CityMap* city_map_ = nullptr;
  LandValueMap land_values_;
  bool land_values_read_ = false;
};
