// Ground grids: the input read as a simple and as a layered grid, fully and
// quickly, by a node whose grid size is the one the input gives (at most
// 64 cells a side, so that the test node stays small); what was read is
// built into terrain meshes and a cache.
#include <algorithm>
#include <cstring>

#include "core/plasma.h"
#include "fuzz_target.h"
#include "lib/grid_writer.h"
#include "platform/bytes.h"
#include "platform/file_io.h"
#include "scene/scene.h"
#include "world/city/city_map.h"
#include "world/city/scene_grid.h"

namespace {

constexpr const char* kCache = "scene_grid_fuzz.pln";

// The w and h the input gives at `at`, cut into 0..64.
void scene_grid_size(CityMapNode& node, const u8* data, size_t size, size_t at) {
  ByteReader r(data, size);
  r.skip(at);
  node.grid_width = i16(std::clamp(r.take_i32(), 0, 64));
  node.grid_height = i16(std::clamp(r.take_i32(), 0, 64));
}

void scene_grid_run(const u8* data, size_t size) {
  CityMap map;
  std::strcpy(map.map_name, "FUZZ");
  map.cell_size = 128;
  map.create_scene();
  CityMapNode* node = map.get_node(map.add_nodes(1));
  std::strcpy(node->name, "N");
  node->set_sector_name(node->add_sector(), "Default scene sector");
  node->set_sector_name(node->add_sector(), "Quay");
  bool read = false;
  for (bool layered : {false, true}) {
    const size_t head = layered ? (size >= 2 ? size_t(data[0] | (data[1] << 8)) : 0) : 0;
    scene_grid_size(*node, data, size, head);
    Plasma heights, alphas;
    heights.init(node->grid_width, node->grid_height, 0);
    alphas.init(node->grid_width, node->grid_height, 0);
    i32 answer;
    if (layered) {
      GridColumns<GridPointGr2> grid;
      answer = node->read_grid_gr2(data, u32(size), heights, alphas, grid);
      if (answer) node->build_terrain_gr2(heights, alphas, grid, kCache);
      node->scan_grid_gr2(data, u32(size));
    } else {
      GridColumns<GridPointGri> grid;
      answer = node->read_grid_gri(data, u32(size), heights, alphas, grid);
      if (answer) node->build_terrain_gri(heights, alphas, grid, kCache);
      node->scan_grid_gri(data, u32(size));
    }
    for (i32 i = 1; i <= grid_cell_count(); ++i) grid_cell(i)->sector = nullptr;
    grid_cells_clear();
    read = read || answer;
  }
  map.release();
  plat::delete_file(kCache);
  if (read) kvfuzz::reached();
}

void scene_grid_seeds(kvfuzz::Seeds& out) {
  for (bool layered : {false, true}) {
    kvtools::GridFileDef d;
    d.layered = layered;
    d.width = 6;
    d.height = 4;
    d.repeat = 3;
    d.sector_names = {"Quay", "Elsewhere"};
    d.textures = {"grass", "road", "sand", "rock"};
    for (int x = 0; x < 6; ++x)
      for (int y = 0; y < 4; ++y) {
        kvtools::GridPointDef& p = kvtools::grid_point(d, x, y);
        p.present = (x + y) % 3 != 0;
        p.height = x * 10 - y * 7;
        p.sector_index = (x + y) % 3;
        p.texture_index = {1, x % 2 ? 2 : 0, x % 3 ? 3 : 0, 4};
        p.layer2_alpha_complement = {0, 50, 255, 0};
        p.layer3_alpha = {255, 0, 0, 10};
        p.subdivision = (x == 2 && y == 1) ? 1 : ((x == 4 && y == 2) ? 2 : 0);
        p.samples.assign(p.subdivision == 1 ? 9 : 25, {1, 2, 3, 400});
      }
    const auto bytes = kvtools::make_grid_file(d);
    out.push_back({layered ? "ground.gr2" : "ground.gri", bytes});
  }
}

const int scene_grid_registered = kvfuzz::add_target({"scene_grid", scene_grid_run, scene_grid_seeds, nullptr});

}  // namespace
