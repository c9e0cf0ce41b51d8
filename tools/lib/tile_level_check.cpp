/*
 * Runs the tile levels of a content folder through the game's own loader and collects what it
 * objects to. Each source is parsed, its ingredient codes are looked up in the game's table, and
 * the text made by write_tile_level is loaded and validated. The tables are global objects, set up
 * before the loop and released afterwards, with the data folder as the working folder in between.
 */
#include "lib/tile_level_check.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/err.h"
#include "core/game_set.h"
#include "game/tables/ingred_res.h"
#include "lib/content_build.h"
#include "lib/tile_level_writer.h"
#include "play/minigame/tile_game.h"

namespace fs = std::filesystem;

namespace kvtools {

namespace {

// The data folder as the working folder while the tables are read.
class InFolder {
 public:
  // The old folder is stored before the change, so the destructor can go back to it.
  explicit InFolder(const fs::path& dir) : previous_(fs::current_path()) { fs::current_path(dir); }
  ~InFolder() {
    std::error_code ec;
    // The error_code form does not throw, which a destructor must not do while an exception is
    // passing.
    fs::current_path(previous_, ec);
  }

 private:
  fs::path previous_;
};

}  // namespace

TableCheck check_tile_level_content(const fs::path& content, const fs::path& data) {
  TableCheck result;
  // Made absolute before InFolder changes the working folder, after which a relative path would
  // point elsewhere.
  const fs::path folder = fs::absolute(content / "RESOURCE" / "TILEGAME.RES.scripts");
  if (!fs::is_directory(folder)) return result;
  std::vector<fs::path> levels;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.is_regular_file() && e.path().extension() == ".level") levels.push_back(e.path());
  if (levels.empty()) return result;
  // Directory order is unspecified; sorting keeps the order of the reports stable.
  std::sort(levels.begin(), levels.end());
  const fs::path data_dir = fs::absolute(data);
  try {
    InFolder in(data_dir);
    game_set.init();
    game_set.open_set(game_set.find_set("STD"));
    ingred_res.init();
    TileGame game;
    for (const fs::path& p : levels) {
      const std::string where = "RESOURCE/TILEGAME.RES.scripts/" + p.filename().string();
      // Caught per file, so one bad level does not keep the rest from being checked.
      try {
        const TileLevel level = parse_tile_level_source(read_text_file(p));
        std::vector<std::string> codes = level.tile_types;
        codes.insert(codes.end(), level.optional_types.begin(), level.optional_types.end());
        for (const auto& goal : level.goals) codes.push_back(goal.first);
        for (const std::string& code : codes)
          if (!ingred_res.search(code.c_str())) result.errors.push_back(where + ": no ingredient " + code);
        const std::string text = write_tile_level(level);
        game.reset(true);
        game.load_level(text.c_str(), u32(text.size()));
        if (!game.validate()) result.errors.push_back(where + ": the game refuses the level");
      } catch (const std::runtime_error& e) {
        result.errors.push_back(where + ": " + e.what());
      }
    }
    ingred_res.deinit();
    game_set.deinit();
  } catch (const FatalError& e) {
    result.errors.push_back(std::string("RESOURCE/TILEGAME.RES: ") + e.what());
    ingred_res.deinit();
    game_set.deinit();
  }
  return result;
}

}  // namespace kvtools
