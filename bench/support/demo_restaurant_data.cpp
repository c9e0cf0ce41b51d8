/*
 * Makes a temporary working folder of links to the demo data, and loads or releases the tables
 * shared by the benchmarks. Both enter functions link everything but MAP through enter_linked_dir
 * and then fill a real MAP folder, so that map files are written there and not into the data. They
 * change the working folder of the whole process, so relative paths opened afterwards resolve in
 * the new one.
 */
#include "support/demo_restaurant_data.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "core/game_set.h"
#include "game/script_res.h"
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

namespace {

// A new folder under /tmp named from `prefix` linking every entry of the
// current folder but its maps, made the working folder; the current one.
fs::path enter_linked_dir(const char* prefix, fs::path& work) {
  // current_path is absolute, so the link targets made from it still resolve from the new folder.
  const fs::path data = fs::current_path();
  std::string name = std::string("/tmp/") + prefix + "-XXXXXX";
  // mkdtemp replaces the X's inside `name` and returns that same buffer, so `work` takes a copy
  // before `name` goes.
  const char* dir = mkdtemp(name.data());
  if (!dir) std::abort();
  work = dir;
  for (const auto& e : fs::directory_iterator(data))
    if (e.path().filename() != "MAP") fs::create_directory_symlink(e.path(), work / e.path().filename());
  if (chdir(dir) != 0) std::abort();
  return data;
}

}  // namespace

fs::path enter_demo_work_dir(const char* prefix, i32 city_tiles) {
  fs::path work;
  enter_linked_dir(prefix, work);
  // The working folder has already changed, so this relative path lies in the new folder.
  fs::create_directories("MAP/HARBOUR");
  for (const auto& [file, bytes] :
       kvtools::make_scene_map_archives(kvtools::blank_scene_map("HARBOUR", city_tiles, city_tiles)))
    kvtools::write_binary_file(fs::path("MAP/HARBOUR") / file, bytes);
  return work;
}

fs::path enter_demo_map_dir(const char* prefix) {
  fs::path work;
  const fs::path data = enter_linked_dir(prefix, work);
  fs::create_directory(work / "MAP");
  // A folder is visited before its contents, so it exists by the time its files are copied. Paths
  // are kept relative to the data: MAP/HARBOUR/x there becomes MAP/HARBOUR/x under `work`.
  for (const auto& e : fs::recursive_directory_iterator(data / "MAP")) {
    const fs::path to = work / fs::relative(e.path(), data);
    if (e.is_directory())
      fs::create_directories(to);
    else if (e.path().extension() != ".ctr")
      fs::copy_file(e.path(), to);
  }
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
  // The script archives, as the game's start opens them: a city's rival
  // restaurants read their statistics scripts from FSCRIPT.RES.
  script_res.init();
  tex_dir.init();
  texture_manager.init();
  model_dir.init();
  // All four folders are added before the single rescan.
  for (const char* folder : {"item", "unit", "anim", "model"}) model_dir.add_folder(folder, 1, nullptr);
  model_dir.rescan(1);
  kvtest::load_data_tables(false);
}

void release_set_and_tables() {
  kvtest::release_data_tables();
  model_dir.deinit();
  texture_manager.deinit();
  tex_dir.deinit();
  script_res.release();
  game_play_res.release();
  game_set.deinit();
}

}  // namespace kvbench
