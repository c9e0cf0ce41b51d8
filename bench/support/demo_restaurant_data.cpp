#include "support/demo_restaurant_data.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "core/game_set.h"
#include "game/tables/game_play_res.h"
#include "gfx/model_dir.h"
#include "gfx/tex_dir.h"
#include "headless_screen.h"
#include "lib/content_build.h"
#include "lib/scene_map_source.h"
#include "support/data_tables.h"
#include "world/firm/firm_array.h"

namespace fs = std::filesystem;

namespace kvbench {

fs::path enter_demo_work_dir(const char* prefix, i32 city_tiles) {
  const fs::path data = fs::current_path();
  std::string name = std::string("/tmp/") + prefix + "-XXXXXX";
  const char* dir = mkdtemp(name.data());
  if (!dir) std::abort();
  const fs::path work = dir;
  for (const auto& e : fs::directory_iterator(data))
    if (e.path().filename() != "MAP") fs::create_directory_symlink(e.path(), work / e.path().filename());
  if (chdir(dir) != 0) std::abort();
  fs::create_directories("MAP/HARBOUR");
  for (const auto& [file, bytes] :
       kvtools::make_scene_map_archives(kvtools::blank_scene_map("HARBOUR", city_tiles, city_tiles)))
    kvtools::write_binary_file(fs::path("MAP/HARBOUR") / file, bytes);
  return work;
}

void load_demo_tables() {
  if (!start_headless_screen()) std::abort();
  load_set_and_tables();
  FirmArray::load_constants();
}

void load_set_and_tables() {
  game_set.init();
  game_set.open_set(game_set.find_set("STD"));
  game_play_res.load(GamePlayRes::kFile, false);
  tex_dir.init();
  texture_manager.init();
  model_dir.init();
  for (const char* folder : {"item", "unit", "anim", "model"}) model_dir.add_folder(folder, 1, nullptr);
  model_dir.rescan(1);
  kvtest::load_data_tables(false);
}

void release_set_and_tables() {
  kvtest::release_data_tables();
  model_dir.deinit();
  texture_manager.deinit();
  tex_dir.deinit();
  game_play_res.release();
  game_set.deinit();
}

}  // namespace kvbench
