#pragma once
// The readable source of a city scene map, a folder NAME.scenemap/:
// map.txt (cell size, world size, nodes), one NODE.node per node (grid size,
// sectors, lights, water and the painted ground) and NAME.day.lights (the
// day schedule). content/README.md describes the statements.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "lib/grid_writer.h"
#include "lib/scene_script_writer.h"

namespace kvtools {

struct SceneMapNodeSource {
  WorldNodeDef node;
  SceneScriptDef script;
  bool has_ground = false;
  GridFileDef ground;
};

struct SceneMapSource {
  std::string name;  // upper case
  int cell_size = 128;
  double world_a = 1, world_b = 1;
  std::vector<SceneMapNodeSource> nodes;
  std::string day_text;  // the .day.lights source
};

// Throws std::runtime_error naming the file and line of a bad statement.
SceneMapSource read_scene_map_source(const std::filesystem::path& folder);
// The archives by their file names under MAP/NAME/.
std::map<std::string, Bytes> make_scene_map_archives(const SceneMapSource& source);
// A map without nodes whose world is tiles_x x tiles_y land tiles of 256
// units: enough for a city to load its map and size its grid.
SceneMapSource blank_scene_map(const std::string& name, int tiles_x, int tiles_y);

}  // namespace kvtools

namespace kvtools {

struct TableCheck;

// Every scene map the CITY table names has its archives in the data folder:
// NAME_11.res with 11.STG, NAME_NAME.res with NAME.WOR and NAME.DAY, and per
// node of its source NAME_NODE.res with NODE.STG and a grid.
TableCheck check_scene_map_content(const std::filesystem::path& content, const std::filesystem::path& data);

}  // namespace kvtools
