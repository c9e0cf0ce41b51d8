/*
 * Generates a flat city map as text, packs it into map archives and fills the resulting city with
 * decor, cars and pedestrians for the city view to draw. The SyntheticViewCity constructor only
 * enters a working folder of links; the tables, road models and city view must be ready before
 * build, which writes the map, points a city record at it and places the objects from a fixed
 * seed. show_city then sets the camera and runs warm-up frames, each stepped by
 * advance_view_frame. The destructor puts the record back and removes the folder.
 */
#include "support/view_bench_city.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/sys.h"
#include "app/vga_buf.h"
#include "core/game_set.h"
#include "core/misc.h"
#include "core/screen_mode.h"
#include "game/game.h"
#include "game/tables/animation_res.h"
#include "game/tables/city_res.h"
#include "game/tables/game_play_res.h"
#include "game/tables/model_res.h"
#include "gfx/model_dir.h"
#include "gfx/sys3d.h"
#include "gfx/tex_dir.h"
#include "gfx/texture_manager.h"
#include "gfx/video_config.h"
#include "headless_screen.h"
#include "lib/content_build.h"
#include "lib/scene_map_source.h"
#include "mesh/actor.h"
#include "path/path_nodes.h"
#include "scene/gfx_scene_link.h"
#include "scene/view3d.h"
#include "support/data_tables.h"
#include "support/demo_city_tables.h"
#include "support/demo_restaurant_data.h"
#include "support/synthetic_city.h"
#include "view/base_view.h"
#include "view/city_view.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/city/decor.h"
#include "world/firm/firm_game_link.h"
#include "world/firm/group.h"
#include "world/traffic/car.h"
#include "world/traffic/car_array.h"
#include "world/traffic/road_piece.h"
#include "world/traffic/road_piece_array.h"
#include "world/traffic/visitor.h"
#include "world/traffic/walker.h"

namespace fs = std::filesystem;

namespace kvbench {

namespace {

// A fixed step of 1000 / 16 = 62.5 frames per simulated second, whatever the real speed of the
// run.
constexpr u32 kFrameMs = 16;
constexpr i32 kSyntheticCityRecord = 2;  // the second CITY record takes the flat map
// The flat map's cells and its scene sectors, each a square of cells.
constexpr i32 kCellSize = 1024;
// A sector is 4 x 1,024 = 4,096 units square.
constexpr i32 kSectorCells = 4;

// The map's source: one flat node over the whole city, split into square
// scene sectors, with the road grid standing on it.
void write_flat_map_source(const fs::path& dir, float extent) {
  fs::create_directories(dir);
  // The divisions here and below drop remainders. A multiple of 12,288 fits both the 4,096 unit
  // sectors and the 3,072 unit crossing spacing: 12,288 gives 12 cells, 3 sectors a side and 4
  // crossings a side.
  const i32 cells = i32(extent) / kCellSize;
  char line[256];
  std::string map = "cell " + std::to_string(kCellSize) + "\nworld 1 1\n";
  std::snprintf(line, sizeof line, "node FLAT %d %d %d %d\n", i32(extent / 2), i32(extent / 2), i32(extent),
                i32(extent));
  map += line;
  kvtools::write_binary_file(dir / "map.txt", std::vector<u8>(map.begin(), map.end()));

  std::string node = "grid " + std::to_string(cells) + " " + std::to_string(cells) + "\n";
  // The default sector is the first block, as a map's is one area of it: a
  // sector over the whole city would be the first to hold every point, and
  // every car and pedestrian would stand in it.
  const i32 per_side = cells / kSectorCells;
  const i32 side = kSectorCells * kCellSize;
  for (i32 j = 0; j < per_side; ++j)
    for (i32 i = 0; i < per_side; ++i) {
      // Blocks are numbered row by row. With 3 a side, i = 1 and j = 1 give block 4, which spans
      // 4,096 to 8,192 on both axes.
      const i32 block = j * per_side + i;
      if (block == 0)
        std::snprintf(line, sizeof line, "sector 0 %d 0 %d 0 200 Default scene sector\n", side, side);
      else
        std::snprintf(line, sizeof line, "sector %d %d %d %d 0 200 Block %d\n", i * side, (i + 1) * side, j * side,
                      (j + 1) * side, block);
      node += line;
    }
  std::snprintf(line, sizeof line, "light 2 255 244 230 255 45 -60 %d %d 4000 100000 Main scene\n", i32(extent / 2),
                i32(extent / 2));
  node += line;
  node += "ground gr2 4\ntexture grass\ntexture road\n";
  // This paint runs to `cells`, the present and sector paints below only to the last index: 12
  // cells have corners 0 to 12 but indexes 0 to 11.
  std::snprintf(line, sizeof line, "paint 0 0 %d %d height 0 colour 200 200 200 textures 1 0 0 0\n", cells, cells);
  node += line;
  std::snprintf(line, sizeof line, "paint 0 0 %d %d present 1\n", cells - 1, cells - 1);
  node += line;
  for (i32 j = 0; j < per_side; ++j)
    for (i32 i = 0; i < per_side; ++i) {
      // Sector N is the Nth of the list, 0 the default one.
      const i32 block = j * per_side + i;
      // With 3 blocks a side, block 1 covers cells 4 to 7 of the first row of blocks and is the
      // second sector written, so it is painted as 2. Block 0 would be 1 by that count, but it is
      // the default sector and takes 0.
      std::snprintf(line, sizeof line, "paint %d %d %d %d sector %d\n", i * kSectorCells, j * kSectorCells,
                    (i + 1) * kSectorCells - 1, (j + 1) * kSectorCells - 1, block ? block + 1 : 0);
      node += line;
    }
  // The inverse of extent = 3 x kStep x side, so the objects match the grid that road_grid lays
  // for that side.
  const i32 crossings = i32(extent / (3 * SyntheticCity::kStep));
  // road_grid looks up its models in road_res_2, which must be loaded by now.
  for (const RoadPlacement& p : road_grid(crossings)) {
    const char* type = p.model == u32(road_res_2.find_model("ROAD_CROSS")) ? "ROAD_CROSS" : "ROAD_STRAIGHT";
    // Headings go from radians to whole degrees: 1.5707964 becomes 90.
    std::snprintf(line, sizeof line, "object OBJECT\\ROAD\\%s %d %d 0 %d 1024 1024 0\n", type, i32(p.x), i32(p.y),
                  i32(std::lround(p.heading * 180.0 / 3.14159265358979)));
    node += line;
  }
  kvtools::write_binary_file(dir / "FLAT.node", std::vector<u8>(node.begin(), node.end()));
}

}  // namespace

bool start_view_screen() { return start_headless_screen(1024, 768, kDefaultScreenMode); }

// Work that the view does only on its first frames falls into the warm-up and not into what the
// caller measures afterwards. With 0 warm frames only the city and camera are set.
void show_city(i32 record, const Camera3D& camera, i32 warm_frames) {
  city_view.set_city(record);
  world_view3d.set_camera(&camera);
  for (i32 i = 0; i < warm_frames; ++i) {
    advance_view_frame();
    city_view.process();
    city_view.render();
  }
}

// Real and game time move by the same step; sys.speed is left as it is.
void advance_view_frame() {
  sys.last_ms += kFrameMs;
  sys.elapsed_ms = kFrameMs;
  sys.game_ms += kFrameMs;
  ++sys.draw_count;
}

// `map_name` must differ from the names in the data's MAP folder: those are linked here, and build
// would write through a link of the same name into the data itself.
SyntheticViewCity::SyntheticViewCity(const char* map_name) : map_(map_name) {
  const fs::path data = fs::current_path();
  std::string name = "/tmp/kv-view-bench-XXXXXX";
  const char* dir = mkdtemp(name.data());
  if (!dir) std::abort();
  work_ = dir;
  for (const auto& e : fs::directory_iterator(data))
    if (e.path().filename() != "MAP") fs::create_directory_symlink(e.path(), work_ / e.path().filename());
  // MAP is a real folder with links inside, not a link itself, so build can add a map beside the
  // existing ones without changing the data.
  fs::create_directories(work_ / "MAP");
  for (const auto& e : fs::directory_iterator(data / "MAP"))
    if (e.is_directory())
      fs::create_directory_symlink(e.path(), work_ / "MAP" / e.path().filename());
    else
      fs::create_symlink(e.path(), work_ / "MAP" / e.path().filename());
  if (chdir(dir) != 0) std::abort();
}

SyntheticViewCity::~SyntheticViewCity() {
  // The table outlives this object, so the record gets its own map name back. Without a build, or
  // once the record is gone from the table, there is nothing to restore.
  if (record_ && city_res.has_id(kSyntheticCityRecord))
    std::memcpy(city_res[kSyntheticCityRecord].scene_map, kept_map_, sizeof kept_map_);
  fs::remove_all(work_);
}

// Null until build has made the city.
City* SyntheticViewCity::city() const { return record_ ? city_array[record_] : nullptr; }

// The three counts are upper limits: a kind is left out when its models, straights or walker
// points are not found. Gives the city's record in city_array.
i32 SyntheticViewCity::build(i32 decor, i32 cars, i32 walkers) {
  // The map: the flat node's source, built as the data tool builds maps,
  // with Harbourton's day.
  const fs::path source = work_ / (map_ + ".scenemap");
  write_flat_map_source(source, extent());
  kvtools::SceneMapSource s = kvtools::read_scene_map_source(source);
  s.name = map_;
  s.day_text =
      "sky MODEL\\EXTERIOR\\SKY\\SKY01.smo\nentry night 0 0\nentry dawn 360 60\nentry day 480 90\n"
      "entry dusk 1080 60\nentry night 1200 90\n";
  const fs::path out = work_ / "MAP" / map_;
  fs::create_directories(out);
  for (const auto& [file, bytes] : kvtools::make_scene_map_archives(s)) kvtools::write_binary_file(out / file, bytes);

  CityInfo& info = city_res[kSyntheticCityRecord];
  // The original name is kept for the destructor, so build is meant for one call per object: a
  // second would keep the replaced name instead.
  std::memcpy(kept_map_, info.scene_map, sizeof kept_map_);
  // Replaced before the city is added under this record. The field has a fixed size, so `map_`
  // must fit it or the cut name no longer matches the folder written above.
  std::snprintf(info.scene_map, sizeof info.scene_map, "%s", map_.c_str());
  record_ = city_array.add(kTiles, kTiles, kSyntheticCityRecord);
  City& c = *city_array[record_];
  // The pedestrians are the benchmark's own: without a population the
  // city's target neither culls them nor sends more.
  c.population = 0;
  city_view.set_city(record_);
  // Without roads the city is still returned, but with no decor, cars or pedestrians in it.
  if (!c.road_system) return record_;

  // One random sequence serves decor, cars and pedestrians in turn. Equal counts give equal
  // cities, while a different decor count also moves the cars and pedestrians that are drawn after
  // it.
  misc.set_seed(11);
  const float span = extent();
  // Decor: the demo's statues and fountains about the town.
  DecorInfo* models[2] = {decor_info_array.resolve("STATUE1", "", true),
                          decor_info_array.resolve("FOUNTAIN1", "", true)};
  // The two models alternate, and both must be found or no decor is placed.
  for (i32 i = 0; i < decor && models[0] && models[1]; ++i) {
    DecorInfo* m = models[i % 2];
    Decor* d = decor_array[decor_array.add_decor(u16(record_), 0, m)];
    d->set_position(float(misc.random(i32(span))), float(misc.random(i32(span))), 0);
    // 0 to 6.27 radians in steps of 0.01, just under a full turn.
    d->set_angle_x(float(misc.random(628)) / 100.0f);
    city_view.make_decor_actor(*d);
  }
  // Cars along the straights, a few to a piece.
  std::vector<RoadPiece*> straights;
  for (u32 n = 1; n <= c.road_system->count(); ++n)
    if (RoadPiece* p = c.road_system->get_piece(i32(n)); p && !p->intersection) straights.push_back(p);
  for (i32 i = 0; i < cars && !straights.empty(); ++i) {
    RoadPiece* p = straights[size_t(misc.random(i32(straights.size())))];
    // From -400 to 399 units off the piece's centre, which stays within its 1,024 unit length.
    const float along = float(misc.random(800)) - 400.0f;
    // A heading of 0 has a sine of 0 and counts as a road along x; a quarter turn has a sine of 1
    // and counts as along y. The offset is applied on that axis only.
    const bool x_road = std::fabs(std::sin(p->angle_x)) < 0.5f;
    car_array.create_car(p->x + (x_road ? along : 0), p->y + (x_road ? 0 : along), p->z, u32(1 + i % 2), p);
  }
  // Pedestrians of the demo's customer looks, standing about the streets.
  const i16 classes[2] = {model_res.search_class("CUST_M_ADULT"), model_res.search_class("CUST_F_YOUNG")};
  // Bodies and heads are searched within the class of the same index, so the three arrays must
  // stay in step: one k picks all three below.
  const i16 bodies[2] = {model_res.search_body("BODY_CUST_M2", classes[0]),
                         model_res.search_body("BODY_CUST_F1", classes[1])};
  const i16 heads[2] = {model_res.search_head("HEAD_CUST_M", classes[0]),
                        model_res.search_head("HEAD_CUST_F", classes[1])};
  // They start at the walker points of the street graph and wander it.
  std::vector<PathNode*> spots;
  if (PathNodes* graph = c.road_system->get_graph())
    for (i32 n = 1; n <= graph->get_node_count(); ++n)
      if (PathNode* node = graph->get_node(n); node && node->spawn_type == 2) spots.push_back(node);
  for (i32 i = 0; i < walkers && !spots.empty(); ++i) {
    // The visitor comes first because the walker is created for its number. A walker number of 0
    // means none was made, and the loop goes on, so there can be fewer than asked for.
    const u32 v = visitor_array.add(u16(record_));
    const u32 n = walker_array.create_for_visitor(spots[size_t(misc.random(i32(spots.size())))], v);
    if (!n) continue;
    Walker& w = *walker_array[i32(n)];
    const i32 k = i % 2;
    w.f.look.model_class = u16(classes[k]);
    w.f.look.model = u16(bodies[k]);
    w.f.look.model_set = u16(heads[k]);
  }
  return record_;
}

// The city's lists hold numbers, and each lookup may give null. Movers without an actor are passed
// over, so this has an effect only after their actors have been created.
void mark_movers_visible(City& c) {
  for (u32 n : c.cars)
    if (Car* car = car_array[i32(n)]; car && car->actor)
      if (Actor* a = view_actor_list[i32(car->actor)]) a->visible = 1;
  for (u32 n : c.walkers)
    if (Walker* w = walker_array[i32(n)]; w && w->f.actor)
      if (Actor* a = view_actor_list[i32(w->f.actor)]) a->visible = 1;
}

}  // namespace kvbench
