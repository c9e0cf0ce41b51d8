/*
 * Keeps the state of one city: tile grids that name who stands where, terrain corners, lists of
 * the things in it, demand per market and recipe ratings. Buildings, firms, cars and the like are
 * listed by record number and looked up in global arrays, so a listed record can turn out to be
 * gone. A new city goes through init, load_map and build_from_map, in that order, because the
 * build works on the loaded map. A saved city goes through read_saved, which replaces the city
 * only after the whole record has fitted, and then rebuild_saved, which brings back roads, map and
 * scene. Ground queries work on the corners, and the demand formulas combine the population with
 * facts about the firms.
 */
#include "world/city/city.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <map>

#include "api/view_api.h"
#include "core/err.h"
#include "core/misc.h"
#include "game/tables/city_res.h"
#include "game/tables/game_play_res.h"
#include "game/tables/recipe_res.h"
#include "mesh/actor.h"
#include "scene/scene.h"
#include "scene/scene_sector.h"
#include "world/city/building.h"
#include "world/city/city_array.h"
#include "world/city/city_map.h"
#include "world/city/occupier_array.h"
#include "world/traffic/car_array.h"
#include "world/traffic/road_city.h"

namespace {

i32 gameplay_i(const char* section, const char* key) { return gameplay_int(game_play_res.value(section, key)); }

// MCOUNTER as a signed byte count: at least 1, at most 127. Asked for
// every settled dish, so read again only when the constants change.
i32 sample_cap() {
  static u32 read_at = 0;
  static i32 cap = 1;
  // A read_at of 0 means nothing was read yet. The lower bound of 1 matters to RecipeStat: with a
  // cap of 0 the counts would stay at 0 and the means would divide by them.
  if (read_at == 0 || read_at != game_play_res.generation()) {
    cap = std::clamp(gameplay_i("GAMEPLAY", "MCOUNTER"), 1, 127);
    read_at = game_play_res.generation();
  }
  return cap;
}

const CityInfo& city_info(u16 id) { return city_res[id]; }

}  // namespace

// ---- corners and recipe statistics ------------------------------------------

#define KV_CITY_CORNER_LAYOUT(F, Z) \
  F(0, height)                      \
  F(4, texture)
// The numbers are byte positions in the saved record, so moving a field changes the file format.
KV_RECORD_DEFINE(CityCorner, CityCorner::kSize, KV_CITY_CORNER_LAYOUT)

void RecipeStat::add_rating(i8 rating) {
  best_rating = std::max(best_rating, rating);
  // The count grows before the mean is taken, so the first rating simply becomes the mean. Once
  // the count reaches the cap it stays there and each new rating weighs 1/cap: with a cap of 10, a
  // mean of 50 and a rating of 80 give (9 * 50 + 80) / 10 = 53. The division drops the fraction,
  // so a rating of 55 would leave the mean at 50.
  if (rating_count < sample_cap()) ++rating_count;
  mean_rating = i8(((rating_count - 1) * mean_rating + rating) / rating_count);
}

// Value is rating per unit of price: a rating of 60 at a price of 12 counts as 5. A price of zero,
// below zero or not a number is skipped before it can reach the division or the count. The mean is
// capped in the same way as in add_rating.
void RecipeStat::add_value(i8 rating, float price) {
  if (!(price > 0)) return;
  const float v = float(rating) / price;
  if (v >= best_value) best_value = v;
  if (value_count < sample_cap()) ++value_count;
  mean_value = (float(value_count - 1) * mean_value + v) / float(value_count);
}

#define KV_RECIPE_STAT_LAYOUT(F, Z) \
  F(0, recipe_id)                   \
  F(2, best_rating)                 \
  F(3, mean_rating)                 \
  F(4, rating_count)                \
  F(5, best_value)                  \
  F(9, mean_value)                  \
  F(13, value_count)
// Packed without padding: best_value starts at byte 5, right after the one-byte count, so the
// record cannot be copied over the struct in memory.
KV_RECORD_DEFINE(RecipeStat, RecipeStat::kSize, KV_RECIPE_STAT_LAYOUT)

// ---- life cycle -----------------------------------------------------------

void City::init(i16 sx, i16 sy, u16 res_id) {
  // Checked before the first city_info call, which indexes the table with this id.
  if (!city_res.has_id(res_id)) err.fatal("City: CITY record %d is not in the table", res_id);
  // A negative size becomes 0 here, since the casts to size_t below would turn it into a huge
  // allocation.
  size_x = std::max<i16>(sx, 0);
  size_y = std::max<i16>(sy, 0);
  city_res_id = res_id;
  population = u32(city_info(res_id).population);
  occupier_grid_.assign(size_t(size_x) * size_t(size_y), 0);
  road_grid_.assign(size_t(size_x) * size_t(size_y), 0);
  // Corners lie at the tile edges, so there is one more per row and per column: 10 by 8 tiles have
  // 80 cells but 11 * 9 = 99 corners.
  corners_.assign(size_t(size_x + 1) * size_t(size_y + 1), CityCorner{});
  rent_index = i8(gameplay_i("CITY", "RENTINX"));
  // A city without its scene archive would need a scene of its own, but
  // the terrain check ends the game before that.
  has_terrain();
  // Filled from the highest id down, so a position in the list is not the recipe id: with three
  // recipes, id 3 is at position 1. Look entries up with find_recipe_stat.
  for (i32 id = recipe_res.count(); id >= 1; --id) add_recipe_stat(u16(id));
  // Needs the population set above, from which the base demand is worked out.
  init_demand();
  init_camera_limits();
  roads::create_road_system(*this);
  roads::create_intersections(*this);
}

void City::deinit() {
  // Goes first because it finds the scene through city_map_, which release_map deletes at the end.
  release_scene();
  spare_block_1 = {};
  spare_block_2 = {};
  roads::delete_road_system(*this);
  roads::delete_intersections(*this);
  occupier_grid_.clear();
  road_grid_.clear();
  corners_.clear();
  size_x = size_y = 0;
  for (auto* list : {&place_buildings, &buildings, &firms, &walker_emitters, &curves, &city_boxes, &empty_spaces})
    list->clear();
  for (auto* list : {&decors, &street_lights, &traffic_lights, &cars, &walkers, &visitors, &waters}) list->clear();
  boundary_planes.clear();
  while (!recipe_stats.empty()) recipe_stats.pop_back();
  land_values_.clear();
  land_values_read_ = false;
  if (terrain_present) release_map();
}

Scene* City::get_scene() {
  // Null until load_map has created the map, even for a city whose terrain exists.
  if (terrain_present) return city_map_ ? city_map_->scene : nullptr;
  return own_scene_;
}

void City::release_scene() {
  // Only a scene that belongs to the city map is emptied; for a city without terrain this does
  // nothing.
  Scene* scene = terrain_present ? get_scene() : nullptr;
  if (!scene) return;
  ViewApi& view = view_api();
  std::vector<Actor*> actors;
  for (i32 s = 1; s <= scene->get_sector_count(); ++s) {
    // Taken first: the view unlinks each actor from its sector as it goes.
    actors.clear();
    for (Actor* a = scene->get_sector(s)->get_first_actor(); a; a = a->get_prev_in_sector()) actors.push_back(a);
    for (Actor* a : actors) view.release_scene_actor(a);
  }
}

// Without `reload` a map that is already initialised is kept as it is. With it, the road network
// is released before the map, and the same CityMap object is then initialised again.
i32 City::load_map(u32 reload) {
  const CityInfo& info = city_info(city_res_id);
  if (!city_map_) city_map_ = new CityMap;
  if (city_map_->initialised && reload) {
    roads::release_network(*this);
    city_map_->release();
  }
  if (!city_map_->initialised) city_map_->init(0, info.scene_map, info.display, nullptr);
  return 1;
}

void City::release_map() {
  if (!city_map_) return;
  roads::release_network(*this);
  // Released while still the city's, so that its scene use goes first.
  city_map_->release();
  delete city_map_;
  city_map_ = nullptr;
  // Lets build_from_map run again, since it returns at once while this is set.
  built_from_map = 0;
}

bool City::is_map_loaded() const { return city_map_ && city_map_->initialised; }

// Does its work once per map: it returns 1 straight away if the city is already built or has no
// map. The scene is created before the nodes load, and the roads get the map's graph only after
// the nodes have loaded. With `keep_corners` the present corner heights stay, which rebuild_saved
// uses for corners read from a save.
i32 City::build_from_map(u32 flags, bool keep_corners) {
  if (built_from_map || !city_map_) return 1;
  city_map_->city_no = city_no;
  city_map_->create_scene();
  for (i32 i = 1; i <= city_map_->node_count(); ++i) city_map_->get_node(i)->load_once(i32(flags));
  if ((flags & CityMapNode::kLoadTerrain) && !keep_corners) take_drawn_ground();
  roads::set_map_graph(*this, *city_map_);
  if (flags & 8) build_contents();
  built_from_map = 1;
  return 1;
}

// The corners stand where the map draws the ground, so that the ground
// lookups (the cars' tilt, the editor's picks) follow the picture; the city
// file's own terrain is the editor's.
void City::take_drawn_ground() {
  if (!city_map_ || corners_.empty()) return;
  // Both loops include the size itself, because the last row and column of corners close the
  // outermost tiles.
  for (i32 y = 0; y <= size_y; ++y)
    for (i32 x = 0; x <= size_x; ++x) {
      float z = 0;
      // A corner for which the map reports no ground keeps the height it had.
      if (city_map_->drawn_ground_height(float(x * kTileSize), float(y * kTileSize), z)) corner(x, y)->height = z;
    }
}

// Undoes the build but keeps the map loaded, so build_from_map can run again without load_map. The
// contents go before the scene.
void City::unbuild_from_map() {
  if (!built_from_map) return;
  unbuild_contents();
  if (city_map_) city_map_->release_scene();
  built_from_map = 0;
}

// The first question about terrain is strict: a missing archive is a fatal error. If find_terrain
// has already stored the answer, this only returns it, which is why rebuild_saved asks
// find_terrain when it wants a plain refusal.
bool City::has_terrain() {
  if (!terrain_known) {
    if (!city_res.has_id(city_res_id)) err.fatal("City: CITY record %d is not in the table", city_res_id);
    if (!find_terrain()) err.fatal("New terrain not found in %s", city_info(city_res_id).name);
  }
  return terrain_present != 0;
}

void City::terrain_path(char* out, size_t size) const {
  const CityInfo& info = city_info(city_res_id);
  // The map name is used three times: a scene_map of "abc" gives MAP\abc\abc_abc.res. A path
  // longer than the buffer is cut off.
  std::snprintf(out, size, "MAP\\%s\\%s_%s.res", info.scene_map, info.scene_map, info.scene_map);
}

// Looks at the disk once and keeps the answer in the two terrain flags, until read_saved clears
// them for another city.
bool City::find_terrain() {
  if (!terrain_known) {
    char path[64];
    terrain_path(path, sizeof path);
    terrain_known = 1;
    terrain_present = Misc::file_exists(path) ? 1 : 0;
  }
  return terrain_present != 0;
}

// ---- tiles and terrain ------------------------------------------------------

u16* City::occupier_cell(i32 x, i32 y) {
  // Cells lie row by row: in a grid 10 wide, tile (3, 2) is cell 3 + 2 * 10 = 23. The assert is no
  // test for callers to lean on; ask in_grid first if the tile may lie outside.
  assert(in_grid(x, y));
  return &occupier_grid_[size_t(x) + size_t(y) * size_t(size_x)];
}
u16* City::road_cell(i32 x, i32 y) {
  assert(in_grid(x, y));
  return &road_grid_[size_t(x) + size_t(y) * size_t(size_x)];
}
CityCorner* City::corner(i32 x, i32 y) {
  assert(x >= 0 && y >= 0 && x <= size_x && y <= size_y);
  // The row length here is size_x + 1, not size_x: in a city 10 tiles wide, corner (3, 2) is entry
  // 3 + 2 * 11 = 25.
  return &corners_[size_t(x) + size_t(y) * size_t(size_x + 1)];
}

// For lookups that may run past the edge: a position outside takes the nearest edge corner, and a
// city without corners answers with one shared default corner. The reference into the list holds
// only until the list is resized or replaced.
const CityCorner& City::clamped_corner(i32 x, i32 y) const {
  static const CityCorner flat{};
  if (corners_.empty()) return flat;
  x = std::clamp<i32>(x, 0, size_x);
  y = std::clamp<i32>(y, 0, size_y);
  return corners_[size_t(x) + size_t(y) * size_t(size_x + 1)];
}

// Both ends are included. A tile outside the grid counts as taken, so a true answer for a
// non-empty area also means that it lies wholly inside the city.
bool City::is_area_free(i32 x1, i32 y1, i32 x2, i32 y2) {
  for (i32 y = y1; y <= y2; ++y)
    for (i32 x = x1; x <= x2; ++x)
      if (!in_grid(x, y) || *occupier_cell(x, y)) return false;
  return true;
}

// Writes a record number over the occupier's tiles, or clears them when `value` is 0. With
// `check`, taken cells are left alone and reported in one message that names the first one met;
// without it they are overwritten. Tiles outside the grid are skipped silently.
void City::mark_cells(std::vector<u16>& grid, Occupier& o, u16 value, bool check) {
  i32 taken = 0, first_x = 0, first_y = 0;
  for (i32 x = o.last_tile_x(); x >= o.tile_x; --x)
    for (i32 y = o.last_tile_y(); y >= o.tile_y; --y) {
      if (!in_grid(x, y)) continue;
      u16& cell = grid[size_t(x) + size_t(y) * size_t(size_x)];
      // Clearing frees only the cells that name the occupier.
      if (!value) {
        if (cell == o.record_no) cell = 0;
        continue;
      }
      // A cell that already holds this same occupier counts as taken too, so clear an occupier
      // before marking it again.
      if (check && cell) {
        if (!taken++) first_x = x, first_y = y;
        continue;
      }
      cell = value;
    }
  if (taken) err.message("Occupier %d: %d %d Already occupied? (%d tiles taken)", o.record_no, first_x, first_y, taken);
}

void City::mark_occupier(u16 record) {
  if (Occupier* o = occupier_array[record]) mark_cells(occupier_grid_, *o, record, true);
}
// Uses the occupier's present tile position, so call it before moving the occupier; otherwise the
// old cells keep its number.
Occupier* City::clear_occupier(u16 record) {
  Occupier* o = occupier_array[record];
  if (o) mark_cells(occupier_grid_, *o, 0, false);
  return o;
}
// Road lots have their own record array and their own grid, so the same number in both grids means
// two different things. Marking overwrites what was there, without a check or a message.
void City::mark_road_lot(u16 record) {
  if (Occupier* o = road_occupier_array[record]) mark_cells(road_grid_, *o, record, false);
}
Occupier* City::clear_road_lot(u16 record) {
  Occupier* o = road_occupier_array[record];
  if (o) mark_cells(road_grid_, *o, 0, false);
  return o;
}

float City::min_height(i32 x1, i32 y1, i32 x2, i32 y2) {
  // The range is in tiles and the loops run over their corners, hence the + 1 at the far end:
  // tiles 2 to 4 touch corners 2 to 5. max_height and mean_height count in the same way.
  float h = clamped_corner(x1, y1).height;
  for (i32 y = y1; y <= y2 + 1; ++y)
    for (i32 x = x1; x <= x2 + 1; ++x) h = std::min(h, clamped_corner(x, y).height);
  return h;
}
float City::max_height(i32 x1, i32 y1, i32 x2, i32 y2) {
  float h = clamped_corner(x1, y1).height;
  for (i32 y = y1; y <= y2 + 1; ++y)
    for (i32 x = x1; x <= x2 + 1; ++x) h = std::max(h, clamped_corner(x, y).height);
  return h;
}
float City::mean_height(i32 x1, i32 y1, i32 x2, i32 y2) {
  float sum = 0;
  i32 n = 0;
  for (i32 y = y1; y <= y2 + 1; ++y)
    for (i32 x = x1; x <= x2 + 1; ++x, ++n) sum += clamped_corner(x, y).height;
  // The count is 0 only when the range is reversed so far that it has no corners.
  return n ? sum / float(n) : 0.0f;
}
bool City::is_flat(i32 x1, i32 y1, i32 x2, i32 y2, i16 tolerance) {
  return max_height(x1, y1, x2, y2) - min_height(x1, y1, x2, y2) <= float(tolerance);
}

// True when the ground rises evenly along x and is level along y: each line of corners with the
// same x has one height, and neighbouring lines differ by the same step. Heights 0, 5, 10 pass and
// 0, 5, 11 fail. The comparison is exact, with no tolerance, and level ground passes with a step
// of 0.
bool City::is_slope_x(i32 x1, i32 y1, i32 x2, i32 y2) {
  const float step = clamped_corner(x1 + 1, y1).height - clamped_corner(x1, y1).height;
  for (i32 x = x1; x <= x2 + 1; ++x) {
    for (i32 y = y1; y <= y2 + 1; ++y)
      if (clamped_corner(x, y).height != clamped_corner(x, y1).height) return false;
    if (x > x1 && clamped_corner(x, y1).height - clamped_corner(x - 1, y1).height != step) return false;
  }
  return true;
}
// The same test as is_slope_x with the axes exchanged.
bool City::is_slope_y(i32 x1, i32 y1, i32 x2, i32 y2) {
  const float step = clamped_corner(x1, y1 + 1).height - clamped_corner(x1, y1).height;
  for (i32 y = y1; y <= y2 + 1; ++y) {
    for (i32 x = x1; x <= x2 + 1; ++x)
      if (clamped_corner(x, y).height != clamped_corner(x1, y).height) return false;
    if (y > y1 && clamped_corner(x1, y).height - clamped_corner(x1, y - 1).height != step) return false;
  }
  return true;
}

bool City::can_build(i32 x1, i32 y1, i32 x2, i32 y2, const i8* flag, i16 tolerance) {
  // The order matters: is_area_free refuses tiles outside the grid before corner() is reached, and
  // `flag` is tested for null before it is read. Only the first corner is tested for a height
  // below 0. A null or negative flag refuses the site.
  return is_area_free(x1, y1, x2, y2) && is_flat(x1, y1, x2, y2, tolerance) && corner(x1, y1)->height >= 0 && flag &&
         *flag >= 0;
}

void City::ground_plane(PlaneEq& out, float x, float y) {
  // A point off the map uses the nearest edge tile, whose plane is simply extended. The inner max
  // keeps the clamp's upper bound from falling below 0 in a city of size 0.
  const i32 i = std::clamp<i32>(i32(x / kTileSize), 0, std::max<i32>(size_x - 1, 0));
  const i32 j = std::clamp<i32>(i32(y / kTileSize), 0, std::max<i32>(size_y - 1, 0));
  const float x0 = float(i * kTileSize), y0 = float(j * kTileSize);
  const float x1 = x0 + kTileSize, y1 = y0 + kTileSize;
  const D3DVECTOR k00{x0, y0, clamped_corner(i, j).height};
  const D3DVECTOR k01{x0, y1, clamped_corner(i, j + 1).height};
  const D3DVECTOR k10{x1, y0, clamped_corner(i + 1, j).height};
  const D3DVECTOR k11{x1, y1, clamped_corner(i + 1, j + 1).height};
  // Each tile is two triangles that meet on the diagonal from k10 to k01. A point a quarter of a
  // tile in on both axes lies in the k00 triangle, one three quarters in lies in the k11 triangle.
  // Both lists of points turn the same way, so both normals face the same side. corner_normal
  // relies on the same split.
  if ((x - x0) + (y - y0) <= float(kTileSize))
    plane_from_points(out, k00, k10, k01);
  else
    plane_from_points(out, k11, k01, k10);
}

void City::ground_height(float x, float y, float& z) {
  PlaneEq p;
  ground_plane(p, x, y);
  // Solves a*x + b*y + c*z + d = 0 for z. c is not 0, because the three corners always form a real
  // triangle when seen from above.
  z = (-p.a * x - p.b * y - p.d) / p.c;
}

void City::ground_height_and_tilt(float x, float y, float& z, float heading, float& pitch, float& roll) {
  PlaneEq p;
  ground_plane(p, x, y);
  z = (-p.a * x - p.b * y - p.d) / p.c;
  tilt_angles(D3DVECTOR{p.a, p.b, p.c}, heading, pitch, roll);
}

// Splits the lean of the normal into a part along the heading and a part across it. With heading 0
// and normal (0, -1, 1) the pitch is atan2(1, 1), about 0.785, and the roll is 0. A normal with no
// z part, as on a vertical surface, gives a quarter turn of pitch and no roll.
void City::tilt_angles(const D3DVECTOR& n, float h, float& pitch, float& roll) {
  if (n.z == 0) {
    pitch = 1.5707964f;
    roll = 0;
  } else if (n.x == 0 && n.y == 0) {
    pitch = roll = 0;
  } else {
    const float s = std::sin(h), c = std::cos(h);
    pitch = std::atan2(s * n.x - c * n.y, n.z);
    roll = std::atan2(c * n.x + s * n.y, n.z);
  }
}

void City::corner_normal(D3DVECTOR& out, i32 x, i32 y, bool flat) {
  // Starts from straight up, so with `flat` set, or with no tile around the corner, the result is
  // exactly (0, 0, 1).
  D3DVECTOR sum{0, 0, 1};
  auto add = [&](const D3DVECTOR& a, const D3DVECTOR& b, const D3DVECTOR& c) {
    PlaneEq p;
    plane_from_points(p, a, b, c);
    sum.x += p.a, sum.y += p.b, sum.z += p.c;
  };
  auto at = [&](i32 cx, i32 cy) {
    return D3DVECTOR{float(cx * kTileSize), float(cy * kTileSize), corner(cx, cy)->height};
  };
  if (!flat) {
    // Tile (i, j) has the triangles K00 K10 K01 and K11 K01 K10.
    if (in_grid(x, y)) add(at(x, y), at(x + 1, y), at(x, y + 1));
    // This corner is an end of the diagonal of this tile and of the tile at (x, y - 1), so both
    // triangles of those two count. The other two tiles touch it with one triangle each. That
    // makes six inside the map and fewer at its edge.
    if (in_grid(x - 1, y)) {
      add(at(x - 1, y), at(x, y), at(x - 1, y + 1));
      add(at(x, y + 1), at(x - 1, y + 1), at(x, y));
    }
    if (in_grid(x, y - 1)) {
      add(at(x, y - 1), at(x + 1, y - 1), at(x, y));
      add(at(x + 1, y), at(x, y), at(x + 1, y - 1));
    }
    if (in_grid(x - 1, y - 1)) add(at(x, y), at(x - 1, y), at(x, y - 1));
  }
  const float len = std::sqrt(sum.x * sum.x + sum.y * sum.y + sum.z * sum.z);
  out = D3DVECTOR{sum.x / len, sum.y / len, sum.z / len};
}

// ---- lists ----------------------------------------------------------------

PlaceBui* City::get_place_building(i32 i) {
  // Positions count from 1. at() throws for one outside the list, including 0, which wraps to a
  // huge index. The result is null when the listed record no longer exists, so callers must test
  // it; the three getters below work alike.
  Occupier* o = occupier_array[place_buildings.at(size_t(i - 1))];
  return o ? o->as_place_bui() : nullptr;
}
Building* City::get_building(i32 i) {
  Occupier* o = occupier_array[buildings.at(size_t(i - 1))];
  return o ? o->as_building() : nullptr;
}
Firm* City::get_firm(i32 i) {
  Occupier* o = occupier_array[firms.at(size_t(i - 1))];
  return o ? o->as_firm() : nullptr;
}
EmptySpace* City::get_empty_space(i32 i) {
  Occupier* o = occupier_array[empty_spaces.at(size_t(i - 1))];
  return o ? o->as_empty_space() : nullptr;
}
CityBox* City::get_city_box(i32 i) { return city_box_array[city_boxes.at(size_t(i - 1))]; }

// Counts from 1 and does not check the range. The planes after it move down by one, so remove
// several from the highest position down.
void City::remove_boundary_plane(i32 i) { boundary_planes.erase(boundary_planes.begin() + (i - 1)); }

void City::clear_city_box_flags() {
  for (u16 record : city_boxes)
    if (CityBox* box = city_box_array[record]) box->flag = 0;
}

// Searches from the end, so where boxes overlap the one added last to the list wins.
CityBox* City::find_city_box(const D3DVECTOR& point) {
  for (size_t i = city_boxes.size(); i-- > 0;)
    if (CityBox* box = city_box_array[city_boxes[i]]; box && box->contains_point(point)) return box;
  return nullptr;
}

// ---- recipe statistics ------------------------------------------------------

void City::add_recipe_stat(u16 recipe_id) {
  // A recipe that is already listed keeps its statistics.
  if (find_recipe_stat(recipe_id)) return;
  auto stat = std::make_unique<RecipeStat>();
  stat->recipe_id = recipe_id;
  recipe_stats.push_back(std::move(stat));
}

void City::remove_recipe_stat(i32 i) { recipe_stats.erase(recipe_stats.begin() + (i - 1)); }

// Gives the position counted from 1, as remove_recipe_stat takes it, or 0 when the recipe is not
// listed.
i16 City::find_recipe_stat(u16 recipe_id) const {
  for (size_t i = recipe_stats.size(); i-- > 0;)
    if (recipe_stats[i]->recipe_id == recipe_id) return i16(i + 1);
  return 0;
}

// ---- demand -----------------------------------------------------------------

i32 City::get_base_demand() const {
  // A saved city may name a record the table lacks: no demand then.
  if (!city_res.has_id(city_res_id)) return 0;
  // The last of the record's numbers is used as a percentage: a population of 50000 at 30 gives
  // 15000. The product is formed in 64 bits because it can pass the 32-bit range.
  return i32(i64(population) * city_info(city_res_id).numbers[CityInfo::kNumbers - 1] / 100);
}

template <class Fn>
void City::for_each_firm(Fn&& fn) const {
  for (u16 record : firms)
    if (Occupier* o = occupier_array[record])
      if (Building* b = o->as_building()) fn(b->firm_facts());
}

// Works out the demand of each market from scratch and overwrites the values, so earlier
// add_demand changes are lost. The sums are kept in 64 bits and limited to the unsigned 32-bit
// range at the end.
void City::init_demand() {
  const CityInfo& info = city_info(city_res_id);
  const i64 base = get_base_demand();
  const i64 p = info.market_demand, q = info.restaurant_demand;
  i64 m[kMarkets];
  // These are percentages of the base, and the next markets take two percentages in a row: a base
  // of 10000 with q at 50 and a number of 40 gives 10000 * 50 * 40 / 100 / 100 = 2000.
  m[0] = p * base / 100;
  m[1] = base * q * info.numbers[9] / 100 / 100;
  m[2] = base * q * info.numbers[10] / 100 / 100;
  const i64 t = base * q * info.numbers[11] / 100 / 100;
  m[3] = t / 3;
  m[4] = t / 3;
  m[5] = t - m[3] - m[4];
  const i64 average = gameplay_i("DEMAND", "AVEORAT");
  // Extra demand comes from firms rated above the average. With an average of 50 and a multiplier
  // of 10, a firm with 40 seats rated 60 adds 10 * (40 * 10) / 100 = 40. Firms at or below the
  // average take nothing away.
  const i64 multiplier = gameplay_i("DEMAND", "MULTIEF");
  const i64 max_add = gameplay_i("DEMAND", "MAXADDDE");
  i64 extra = 0;
  for_each_firm([&](const FirmFacts& f) {
    if (f.overall_rating > average) extra += multiplier * (f.seat_count * (f.overall_rating - average)) / 100;
  });
  // Each market from 1 up gets the whole extra, not a share of it, but at most max_add percent of
  // its own demand. With 2000 and a limit of 5 percent, an extra of 40 gives 2040 and an extra of
  // 300 gives 2100. Market 0 gets none.
  for (i32 k = 1; k < kMarkets; ++k) m[k] += std::min(max_add * m[k] / 100, extra);
  for (i32 k = 0; k < kMarkets; ++k) demand[k].value = u32(std::clamp<i64>(m[k], 0, 0xffffffffLL));
}

i32 City::get_demand(i32 market) const {
  if (market >= 0 && market < kMarkets) return i32(demand[market].value);
  // Market 7 is not stored: it stands for markets 3, 4 and 5 together, here and in set_demand and
  // add_demand.
  if (market == 7) return i32(demand[3].value + demand[4].value + demand[5].value);
  return 0;
}

void City::set_demand(i32 market, i32 value) {
  if (market >= 0 && market < kMarkets) {
    demand[market].value = u32(std::max(value, 0));
  } else if (market == 7) {
    demand[3].value = u32(std::max(value / 3, 0));
    demand[4].value = u32(std::max(value / 3, 0));
    // The last market takes the remainder, so the three add up to the value set: 100 becomes 33,
    // 33 and 34.
    demand[5].value = u32(std::max(value - 2 * (value / 3), 0));
  }
}

void City::add_demand(i32 market, i32 delta) {
  auto add = [&](i32 k, i64 d) { demand[k].value = u32(std::clamp<i64>(i64(demand[k].value) + d, 0, 0xffffffffLL)); };
  if (market >= 0 && market < kMarkets) {
    add(market, delta);
  } else if (market == 7 && delta >= 1) {
    add(3, delta / 3);
    add(4, delta / 3);
    add(5, delta - 2 * (delta / 3));
  } else if (market == 7) {
    // A loss is taken from the markets in turn, because an even split would lose the part that
    // falls on a market already at 0. With 10, 20 and 30, a change of -25 leaves 0, 5 and 30. A
    // loss greater than the sum empties all three.
    i64 remaining = -i64(delta);
    for (i32 k = 3; k <= 5; ++k) {
      const i64 take = std::min<i64>(remaining, demand[k].value);
      add(k, -take);
      remaining -= take;
    }
  }
}

// The second factor is a whole-number division: a setting of 100 to 249 gives 1, and one from 0 to
// 99 gives 0.
i32 City::firm_weight(const FirmFacts& f) { return i32(f.overall_rating) * ((i32(f.percentage_setting) + 50) / 150); }

i32 City::restaurant_demand(u16 occupier) const {
  if (std::find(firms.begin(), firms.end(), occupier) == firms.end()) return 0;
  Occupier* o = occupier_array[occupier];
  Building* b = o ? o->as_building() : nullptr;
  if (!b) return 0;
  const FirmFacts own = b->firm_facts();
  i64 n = 0, sum = 0;
  for_each_firm([&](const FirmFacts& f) {
    if (f.price_level == own.price_level && f.recipe_class == own.recipe_class) ++n, sum += firm_weight(f);
  });
  if (!n) return 0;
  // The base is shared equally among the firms of the same price level and recipe class, this one
  // included, and then shifted by the gap between their mean weight and its own. With a share of
  // 1000, RESTCONS 100, a mean of 50 and an own weight of 60 the result is 1000 * (100 + 50 - 60)
  // / 100 = 900. A RESTCONS of 0 gives the plain share and avoids the division.
  const i64 share = get_base_demand() / n;
  const i64 cons = gameplay_i("DEMAND", "RESTCONS");
  if (cons == 0) return i32(share);
  return i32(share * (cons + sum / n - firm_weight(own)) / cons);
}

// Gives restaurant_demand for each listed firm at once, gathering the group sums in one pass
// instead of walking the list again for each firm. The formula stands in both methods, so change
// them together.
void City::restaurant_demands(std::vector<i32>& out) const {
  struct Entry {
    FirmFacts facts;
    bool counted;
  };
  std::vector<Entry> entries;
  entries.reserve(firms.size());
  for (u16 record : firms) {
    Occupier* o = occupier_array[record];
    Building* b = o ? o->as_building() : nullptr;
    entries.push_back({b ? b->firm_facts() : FirmFacts{}, b != nullptr});
  }
  // Restaurants of one price level and recipe class: count and weights.
  std::map<std::pair<i32, i32>, std::pair<i64, i64>> groups;
  for (const Entry& e : entries)
    if (e.counted) {
      auto& g = groups[{e.facts.price_level, e.facts.recipe_class}];
      ++g.first, g.second += firm_weight(e.facts);
    }
  const i64 base = get_base_demand();
  const i64 cons = gameplay_i("DEMAND", "RESTCONS");
  out.clear();
  for (const Entry& e : entries) {
    if (!e.counted) {
      // Keeps `out` in step with `firms`: entry i belongs to firm i even when a record is missing
      // or is no building.
      out.push_back(0);
      continue;
    }
    // The first pass made this group and counted this firm in it, so n is at least 1.
    const auto& [n, sum] = groups[{e.facts.price_level, e.facts.recipe_class}];
    const i64 share = base / n;
    out.push_back(cons == 0 ? i32(share) : i32(share * (cons + sum / n - firm_weight(e.facts)) / cons));
  }
}

i32 City::market_demand(i32 price_level, i32 recipe_class) const {
  i64 all = 0, all_n = 0, same = 0, same_n = 0;
  for_each_firm([&](const FirmFacts& f) {
    all += firm_weight(f), ++all_n;
    if (f.price_level == price_level && f.recipe_class == recipe_class) same += firm_weight(f), ++same_n;
  });
  // A group without firms counts as weight 0. With a base of 9000, MARKCONS 100 and a mean of 50
  // over all firms, a group mean of 60 gives 1000 * (100 + 60 - 50) / 100 = 1100, and an empty
  // group gives 500.
  const i64 a = all_n ? all / all_n : 0, s = same_n ? same / same_n : 0;
  const i64 share = get_base_demand() / 9;
  const i64 cons = gameplay_i("DEMAND", "MARKCONS");
  if (cons == 0) return i32(share);
  return i32(share * (cons + s - a) / cons);
}

// ---- camera -----------------------------------------------------------------

void City::init_camera_limits() {
  float first = 0, margin = 0;
  if (std::sscanf(game_play_res.value("MOUSELIM", "scoffset"), "%f/%f", &first, &margin) != 2)
    err.fatal("GAMEPLAY.RES: section MOUSELIM key scoffset needs two numbers");
  // Only the second number of the key is used: it moves the limits outwards on all four sides.
  const float lo = -margin, hx = float(size_x) * kTileSize + margin, hy = float(size_y) * kTileSize + margin;
  // Each plane has two points on the ground and one at height 1, so it stands upright. The points
  // go round the city in one direction, which makes all four normals face the same way relative to
  // it; changing the order of one row would flip that plane.
  const D3DVECTOR points[4][3] = {{{hx, lo, 0}, {lo, lo, 1}, {lo, lo, 0}},
                                  {{lo, lo, 0}, {lo, hy, 1}, {lo, hy, 0}},
                                  {{lo, hy, 0}, {hx, hy, 1}, {hx, hy, 0}},
                                  {{hx, hy, 0}, {hx, lo, 1}, {hx, lo, 0}}};
  for (const auto& p : points) {
    PlaneEq plane;
    plane_from_points(plane, p[0], p[1], p[2]);
    // Added to the list without clearing it, so a second init needs a deinit before it.
    boundary_planes.push_back(plane);
  }
}

// ---- land value -------------------------------------------------------------

const LandValueMap& City::land_values() {
  if (!land_values_read_) {
    // Set before the load, so the file is tried once, whatever comes of it, until deinit clears
    // the flag.
    land_values_read_ = true;
    char path[64];
    std::snprintf(path, sizeof path, "CITY\\%s_LV.BMP", city_info(city_res_id).name);
    land_values_.load(path);
  }
  return land_values_;
}

float City::land_value_at(i32 x, i32 y) { return land_values().tile_value(x, y, size_x); }

// ---- saved images -------------------------------------------------------------

namespace {

// The head of the city record as saved: pointer words are 0 or 1.
struct CityImage {
  u16 city_no, city_res_id;
  u32 occupier_grid, road_grid, corners;
  i16 size_x, size_y;
  u32 city_map, own_scene;
  u32 spare_1;
  u16 spare_1_size;
  u32 spare_2;
  u16 spare_2_size;
  u32 population;
  i8 rent_index;
  float rent_factor;
  u8 terrain_known, terrain_present;
  u32 map_word, built_from_map, road_pieces;
  u32 v0;
  u16 w0;
  u32 v1;
  u16 w1;
  u32 v2;
  u16 w2;
  u32 v3;
  u16 w3;
  u32 v4;
  u16 w4;
  u32 v5;
  u16 w5;
  KV_RECORD_MEMBERS
};
// The offsets are packed: rent_factor starts at byte 45, right after a one-byte field, and the
// last word ends at byte 99.
#define KV_CITY_IMAGE_LAYOUT(F, Z) \
  F(0, city_no)                    \
  F(2, city_res_id)                \
  F(4, occupier_grid)              \
  F(8, road_grid)                  \
  F(12, corners)                   \
  F(16, size_x)                    \
  F(18, size_y)                    \
  F(20, city_map)                  \
  F(24, own_scene)                 \
  F(28, spare_1)                   \
  F(32, spare_1_size)              \
  F(34, spare_2)                   \
  F(38, spare_2_size)              \
  F(40, population)                \
  F(44, rent_index)                \
  F(45, rent_factor)               \
  F(49, terrain_known)             \
  F(50, terrain_present)           \
  F(51, map_word)                  \
  F(55, built_from_map)            \
  F(59, road_pieces)               \
  F(63, v0)                        \
  F(67, w0)                        \
  F(69, v1)                        \
  F(73, w1)                        \
  F(75, v2)                        \
  F(79, w2)                        \
  F(81, v3)                        \
  F(85, w3)                        \
  F(87, v4)                        \
  F(91, w4)                        \
  F(93, v5)                        \
  F(97, w5)
KV_RECORD_DEFINE(CityImage, City::kImageSize, KV_CITY_IMAGE_LAYOUT)

template <class T>
void put_list(ByteWriter& w, const std::vector<T>& list) {
  w.put_i32(i32(list.size()));
  for (const T& v : list) w.put(v);
}

template <class T>
bool take_list(ByteReader& r, std::vector<T>& list) {
  const i32 n = r.take_i32();
  // The count is tested against the bytes left before the list is resized, so a damaged count is
  // refused instead of causing a huge allocation.
  if (!r.ok() || n < 0 || !r.has(size_t(n) * sizeof(T))) return false;
  list.resize(size_t(n));
  for (T& v : list) r.take_into(v);
  return r.ok();
}

void put_plane(ByteWriter& w, const PlaneEq& p) { w.put_f32(p.a), w.put_f32(p.b), w.put_f32(p.c), w.put_f32(p.d); }

}  // namespace

void City::write_saved(ByteWriter& w) const {
  CityImage head{};
  head.city_no = city_no, head.city_res_id = city_res_id;
  head.occupier_grid = !occupier_grid_.empty(), head.road_grid = !road_grid_.empty();
  head.corners = !corners_.empty();
  head.size_x = size_x, head.size_y = size_y;
  // city_map and road_pieces are not filled in and stay 0: map and roads are brought back by
  // rebuild_saved.
  head.own_scene = own_scene_ != nullptr;
  // Only the presence and size of the spare blocks are saved, not their bytes, and read_saved does
  // not use these fields.
  head.spare_1 = !spare_block_1.empty(), head.spare_1_size = u16(spare_block_1.size());
  head.spare_2 = !spare_block_2.empty(), head.spare_2_size = u16(spare_block_2.size());
  head.population = population, head.rent_index = rent_index, head.rent_factor = rent_factor;
  head.terrain_known = terrain_known, head.terrain_present = terrain_present;
  head.map_word = map_word, head.built_from_map = built_from_map;
  u32* values[kMarkets] = {&head.v0, &head.v1, &head.v2, &head.v3, &head.v4, &head.v5};
  u16* words[kMarkets] = {&head.w0, &head.w1, &head.w2, &head.w3, &head.w4, &head.w5};
  for (i32 m = 0; m < kMarkets; ++m) *values[m] = demand[m].value, *words[m] = demand[m].word;
  head.write(w);
  for (u16 cell : occupier_grid_) w.put_u16(cell);
  for (u16 cell : road_grid_) w.put_u16(cell);
  for (const CityCorner& c : corners_) c.write(w);
  // The order and element widths of these lists are the file format; read_saved must take them in
  // the same order.
  put_list(w, place_buildings), put_list(w, buildings), put_list(w, firms), put_list(w, decors);
  put_list(w, street_lights), put_list(w, traffic_lights), put_list(w, cars), put_list(w, walkers);
  put_list(w, visitors), put_list(w, walker_emitters), put_list(w, waters), put_list(w, curves);
  put_list(w, city_boxes), put_list(w, empty_spaces);
  w.put_i32(i32(boundary_planes.size()));
  for (const PlaneEq& p : boundary_planes) put_plane(w, p);
  // This count is 16 bits wide, unlike the 32-bit counts of the lists above.
  w.put_i16(i16(recipe_stats.size()));
  for (const auto& stat : recipe_stats) stat->write(w);
}

bool City::read_saved(ByteReader& r, const char* section) {
  // Everything is read into locals first, so a refusal at any point leaves the present city
  // untouched.
  CityImage head{};
  auto refuse = [&](const char* what) {
    err.message("%s, city %d: %s", section, head.city_no, what);
    return false;
  };
  if (!head.read(r)) return refuse("the record is cut short");
  // Must come before the casts below, where a negative size would become an enormous one.
  if (head.size_x < 0 || head.size_y < 0) return refuse("the grid size is negative");
  const size_t cells = size_t(head.size_x) * size_t(head.size_y);
  const size_t corner_count = size_t(head.size_x + 1) * size_t(head.size_y + 1);
  // The tile lookups index the grids by the size alone.
  if (cells && (!head.occupier_grid || !head.road_grid)) return refuse("a tile grid is missing");
  std::vector<u16> occupiers, roads;
  std::vector<CityCorner> corner_list;
  for (auto [word, grid] : {std::pair{head.occupier_grid, &occupiers}, std::pair{head.road_grid, &roads}}) {
    if (!word) continue;
    if (!r.has(cells * 2)) return refuse("a tile grid does not fit");
    grid->resize(cells);
    for (u16& cell : *grid) cell = r.take_u16();
  }
  if (head.corners) {
    if (!r.has(corner_count * CityCorner::kSize)) return refuse("the corner records do not fit");
    corner_list.resize(corner_count);
    for (CityCorner& c : corner_list) c.read(r);
  }
  std::vector<u16> places, builds, firm_list, emitters, curve_list, boxes, plots;
  std::vector<u32> decor_list, street, traffic, car_list, walker_list, visitor_list, water_list;
  if (!take_list(r, places) || !take_list(r, builds) || !take_list(r, firm_list) || !take_list(r, decor_list) ||
      !take_list(r, street) || !take_list(r, traffic) || !take_list(r, car_list) || !take_list(r, walker_list) ||
      !take_list(r, visitor_list) || !take_list(r, emitters) || !take_list(r, water_list) ||
      !take_list(r, curve_list) || !take_list(r, boxes) || !take_list(r, plots))
    return refuse("a list does not fit");
  const i32 planes = r.take_i32();
  // Sixteen bytes are the four floats of one plane.
  if (!r.ok() || planes < 0 || !r.has(size_t(planes) * 16)) return refuse("the boundary planes do not fit");
  std::vector<PlaneEq> plane_list(static_cast<size_t>(planes));
  for (PlaneEq& p : plane_list) p.a = r.take_f32(), p.b = r.take_f32(), p.c = r.take_f32(), p.d = r.take_f32();
  const i16 stats = r.take_i16();
  if (!r.ok() || stats < 0 || !r.has(size_t(stats) * RecipeStat::kSize))
    return refuse("the recipe statistics do not fit");
  std::vector<std::unique_ptr<RecipeStat>> stat_list;
  for (i16 i = 0; i < stats; ++i) {
    stat_list.push_back(std::make_unique<RecipeStat>());
    stat_list.back()->read(r);
  }
  // Everything fitted: the city takes it.
  deinit();
  // Nothing from here on can refuse, which matters because deinit has already emptied the old
  // city.
  city_no = head.city_no, city_res_id = head.city_res_id;
  size_x = head.size_x, size_y = head.size_y;
  population = head.population, rent_index = head.rent_index, rent_factor = head.rent_factor;
  const u32 values[kMarkets] = {head.v0, head.v1, head.v2, head.v3, head.v4, head.v5};
  const u16 words[kMarkets] = {head.w0, head.w1, head.w2, head.w3, head.w4, head.w5};
  for (i32 m = 0; m < kMarkets; ++m) demand[m].value = values[m], demand[m].word = words[m];
  occupier_grid_ = std::move(occupiers), road_grid_ = std::move(roads), corners_ = std::move(corner_list);
  place_buildings = std::move(places), buildings = std::move(builds), firms = std::move(firm_list);
  decors = std::move(decor_list), street_lights = std::move(street), traffic_lights = std::move(traffic);
  cars = std::move(car_list), walkers = std::move(walker_list), visitors = std::move(visitor_list);
  walker_emitters = std::move(emitters), waters = std::move(water_list), curves = std::move(curve_list);
  city_boxes = std::move(boxes), empty_spaces = std::move(plots), boundary_planes = std::move(plane_list);
  recipe_stats = std::move(stat_list);
  // The scene map is loaded and built again.
  terrain_known = terrain_present = 0;
  map_word = 0;
  built_from_map = 0;
  return true;
}

// Runs after read_saved. Roads come first, then the map, and last the saved network from `r`,
// because build_from_map hands the map's graph to the roads. After a false result the city has its
// data but is not fully built.
bool City::rebuild_saved(ByteReader& r, const char* section) {
  if (!city_res.has_id(city_res_id)) {
    err.message("%s, city %d: its CITY record %d is not in the table", section, city_no, city_res_id);
    return false;
  }
  char path[64];
  terrain_path(path, sizeof path);
  if (!find_terrain()) {
    // A missing archive is a refused load, not the end of the running game.
    err.message("%s, city %d: its map archive %s is missing", section, city_no, path);
    return false;
  }
  roads::create_road_system(*this);
  roads::create_intersections(*this);
  load_map(0);
  // The map's contents are the saved objects of the other sections; the
  // corners read are the drawn ground the city took when it was built (a
  // ray down through the terrain for each: most of a load's time).
  build_from_map(u32(-1) & ~u32(CityMapNode::kLoadObjects), true);
  if (!roads::read_saved_network(*this, r)) {
    err.message("%s, city %d: its road network does not read", section, city_no);
    return false;
  }
  return true;
}

Car* City::get_car(i32 i) const {
  // Unlike the list getters above, a position outside 1 to the car count gives null instead of an
  // exception.
  return i >= 1 && i <= get_car_count() ? car_array[i32(cars[size_t(i - 1)])] : nullptr;
}
