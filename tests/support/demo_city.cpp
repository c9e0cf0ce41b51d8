#include "support/demo_city.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <numbers>

#include "core/camera3d.h"
#include "core/game_set.h"
#include "game/tables/game_play_res.h"
#include "gfx/model_dir.h"
#include "gfx/tex_dir.h"
#include "gfx/texture_manager.h"
#include "scene/light_sys.h"
#include "scene/view3d.h"
#include "support/demo_city_tables.h"
#include "support/data_tables.h"
#include "support/test_support.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/city/city_file_array.h"
#include "world/city/city_map.h"
#include "world/city/decor.h"
#include "world/city/map_item.h"
#include "world/city/map_item_res.h"
#include "world/city/occupier.h"
#include "world/city/occupier_array.h"
#include "world/food/food_menu.h"
#include "world/traffic/road_res_2.h"
#include "world/traffic/street_light.h"

namespace kvtest {

namespace fs = std::filesystem;

namespace {
// The scene the lights were loaded into: they leave it before it goes.
Scene* shown_scene = nullptr;
}  // namespace

std::string demo_data_dir() {
  const char* named = std::getenv("KV_DEMO_DATA");
  const std::string dir = named && *named ? named : KV_TEST_DEMO_DATA;
  return fs::is_directory(fs::path(dir) / "RESOURCE") && fs::is_directory(fs::path(dir) / "CITY") ? dir : "";
}

void copy_demo_data(const std::string& to, DataCopy how) {
  const fs::path from = demo_data_dir();
  fs::create_directories(to);
  for (auto it = fs::recursive_directory_iterator(from); it != fs::recursive_directory_iterator(); ++it) {
    const fs::path target = fs::path(to) / it->path().lexically_relative(from);
    if (it->is_directory()) {
      fs::create_directories(target);
      continue;
    }
    // A sealed file (no write bits: the build's fixture seals the data it
    // built) is shared by a hard link instead of copied, since no test
    // writes it in place; any other file, or one on another disk, is copied.
    constexpr fs::perms kWrite = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    const bool sealed = (it->status().permissions() & kWrite) == fs::perms::none;
    std::error_code linked;
    if (how == DataCopy::share_sealed && sealed) {
      fs::create_hard_link(it->path(), target, linked);
      if (!linked) continue;
    }
    fs::copy_file(it->path(), target, fs::copy_options::overwrite_existing);
    if (sealed) fs::permissions(target, fs::perms::owner_write, fs::perm_options::add);
  }
}

bool enter_demo_data(const std::string& name) {
  if (demo_data_dir().empty()) return false;
  const std::string dir = fresh_dir(name);
  copy_demo_data(dir, DataCopy::share_sealed);
  return chdir(dir.c_str()) == 0;
}

void load_demo_tables() {
  game_set.deinit();
  game_set.init();
  game_set.open_set(game_set.find_set("STD"));
  // The data's constants alone, as the game has them.
  game_play_res.release();
  game_play_res.load(GamePlayRes::kFile, false);
  city_costs::reset_constants();
  food_constants::reset();
  // The tables find their models through the model folders.
  tex_dir.init();
  texture_manager.init();
  model_dir.init();
  for (const char* folder : {"item", "unit", "anim", "model"}) model_dir.add_folder(folder, 1, nullptr);
  model_dir.rescan(1);
  load_data_tables(false);
  load_city_tables();
}

i32 load_demo_city(const char* file) {
  load_demo_tables();
  return city_array.open_city_file(file);
}

void release_demo_city() {
  if (shown_scene) light_sys.clear(shown_scene);
  shown_scene = nullptr;
  world_view3d.set_scene(nullptr);
  release_cities_and_city_tables();
  // In the reverse of the load: the tables' models hold textures.
  release_data_tables();
  model_dir.deinit();
  texture_manager.deinit();
  tex_dir.deinit();
  game_play_res.release();
  game_set.deinit();
}

void show_city_in_world_view(City& city, Camera3D& camera) {
  Scene* scene = city.get_scene();
  world_view3d.set_scene(scene);
  world_view3d.set_fog_mode(2);
  world_view3d.set_fog_range(7000, 14000);
  CityMap& map = *city.get_city_map();
  light_sys.load(map.map_name, scene);
  shown_scene = scene;
  map.set_sky(light_sys.sky_model_name, scene);
  camera = Camera3D{};
  camera.x = float(city.size_x) * 256 / 2;
  camera.y = float(city.size_y) * 256 / 2;
  camera.h_dir = std::numbers::pi_v<float>;
  camera.v_dir = std::numbers::pi_v<float> / 2;
  camera.dist = 10000;
  world_view3d.set_camera(&camera);
}

}  // namespace kvtest
