#pragma once
// Writers of a city scene map's texts: scene 11's head, the world file
// with its "CreateNode" blocks and node scripts with scene sectors, lights,
// map objects and water. Fields are written in the positions the reader
// takes them, with the usual key words, CR LF line ends.
#include <string>
#include <vector>

namespace kvtools {

struct SceneSectorDef {
  std::string name;
  int min_x = 0, max_x = 0, min_y = 0, max_y = 0, min_z = 0, max_z = 0;
};

struct SceneLightDef {
  std::string name;
  int type = 0;
  int rgba[4] = {255, 255, 255, 255};
  double heading = 0, pitch = 0;  // degrees
  double x = 0, y = 0, z = 0;
  double attenuation[3] = {1, 0, 0};
  double range = 0;
};

struct SceneObjectDef {
  std::string prefix, part;  // the type name is prefix + part
  double x = 0, y = 0, z = 0;
  double heading = 0;  // degrees
  bool has_pitch = false, has_roll = false;
  double pitch = 0, roll = 0;  // degrees
  int sizes[3] = {0, 0, 0};
  // Written as "Scale" on every object: a map item keeps its scale in its
  // extra float, which stays 0 (drawn at no size) without one. 0 writes no
  // "Scale" line, for a script that has none.
  double scale = 1;
};

struct SceneWaterDef {
  std::string first_texture, second_texture;
  double x = 0, y = 0, z = 0;
  int texture_size = 0;
  int on = 1;
  double size_x = 0, size_y = 0;
  std::string script1, script2;
};

struct SceneScriptDef {
  int grid_width = 0, grid_height = 0;
  std::vector<SceneSectorDef> sectors;
  std::vector<SceneLightDef> lights;
  std::vector<SceneObjectDef> objects;
  std::vector<SceneWaterDef> waters;
};

// Node coordinates in world units (the world file stores them / 32).
struct WorldNodeDef {
  std::string name;
  double x = 0, y = 0;
  double heading = 0;
  bool degrees = true;
  double size_x = 0, size_y = 0;
};

std::string make_scene_script(const SceneScriptDef& def);
// Scene 11: the head with the "Width" line (another word when width_word
// is false).
std::string make_scene11_script(int cell_size, bool width_word = true);
// A and B give the world size in cell_size * 32 units.
std::string make_world_file(double a, double b, const std::vector<WorldNodeDef>& nodes);

}  // namespace kvtools
