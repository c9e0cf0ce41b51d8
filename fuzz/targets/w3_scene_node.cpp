// A city scene node's archive as a node loads it: the input is the scene
// script, a line "@@@", then the ground grid entry, whose first byte picks
// its name (odd: N.GR2, even: N.GRI) and is dropped. The node reads its
// sectors and builds its ground from the grid at the size the script gives,
// writing the terrain cache; a second node then loads the same archive
// through that cache.
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz_target.h"
#include "lib/res_writer.h"
#include "lib/scene_script_writer.h"
#include "mesh/plane.h"
#include "mesh/plane_material.h"
#include "scene/scene_sector.h"
#include "world/city/city_map.h"
#include "world/city/scene_grid.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kW3Marker = "\n@@@\n";
constexpr const char* kW3Archive = "MAP/FUZZ/FUZZ_N.res";
constexpr const char* kW3Cache = "MAP/FUZZ/N.pln";

// Loads the node from the archive; true when its terrain was built or read.
bool w3_scene_node_load() {
  CityMap map;
  std::strcpy(map.map_name, "FUZZ");
  map.cell_size = 128;
  map.create_scene();
  CityMapNode* node = map.get_node(map.add_nodes(1));
  const float box[6] = {0, 0, -5000, 8192, 8192, 10000};
  node->init("N", box, 0, 0);
  node->load(CityMapNode::kLoadTerrain);
  bool ground = false;
  for (i32 i = 1; i <= node->sector_count(); ++i) {
    const Plane* p = node->get_sector(i)->main_plane;
    if (!p) continue;
    ground = true;
    for (i32 m = 0; m < p->material_count; ++m) (void)p->materials[m].shade_mode;
  }
  map.release();
  return ground;
}

void w3_scene_node_run(const u8* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t mark = input.find(kW3Marker);
  std::vector<kvtools::ResRecord> entries = {
      {"N.STG", kvtools::Bytes(data, data + (mark == std::string::npos ? size : mark))}};
  const size_t grid = mark == std::string::npos ? size : mark + std::strlen(kW3Marker);
  if (grid < size)
    entries.push_back({data[grid] & 1 ? "N.GR2" : "N.GRI", kvtools::Bytes(data + grid + 1, data + size)});
  fs::create_directories("MAP/FUZZ");
  fs::remove(kW3Cache);
  const auto archive = kvtools::make_res_lx(entries);
  kvfuzz::write_input(kW3Archive, archive.data(), archive.size());
  w3_scene_node_load();
  kvfuzz::reached();
  grid_cells_clear();
  if (!fs::exists(kW3Cache)) return;
  // The cache is newer than the archive, as the first load left it.
  fs::last_write_time(kW3Cache, fs::last_write_time(kW3Archive) + std::chrono::seconds(10));
  w3_scene_node_load();
  grid_cells_clear();
}

// The ground grids of the grid target, each behind a script whose grid size
// and sectors are the grid's.
void w3_scene_node_seeds(kvfuzz::Seeds& out) {
  kvtools::SceneScriptDef s;
  s.grid_width = 6;
  s.grid_height = 4;
  s.sectors = {{"Default scene sector", 0, 768, 0, 512, 0, 0}, {"Quay", 256, 768, 0, 512, 0, 50}};
  const std::string script = kvtools::make_scene_script(s);
  kvfuzz::Seeds grids;
  if (const kvfuzz::Target* t = kvfuzz::find_target("scene_grid")) t->seeds(grids);
  for (const kvfuzz::Seed& g : grids) {
    kvfuzz::Bytes bytes(script.begin(), script.end());
    bytes.insert(bytes.end(), kW3Marker, kW3Marker + std::strlen(kW3Marker));
    bytes.push_back(g.name.ends_with(".gr2") ? 1 : 0);
    bytes.insert(bytes.end(), g.bytes.begin(), g.bytes.end());
    out.push_back({"node_" + g.name, bytes});
  }
  out.push_back({"no_grid.stg", kvfuzz::Bytes(script.begin(), script.end())});
}

const int w3_scene_node_registered =
    kvfuzz::add_target({"w3_scene_node", w3_scene_node_run, w3_scene_node_seeds, nullptr});

}  // namespace
