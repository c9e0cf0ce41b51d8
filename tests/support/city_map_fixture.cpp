/*
 * Turns a list of node layouts into a loaded CityMap in two passes. The first writes one scene
 * script archive, one world archive and one archive per node, all named from the map's name. The
 * second has the map read them, then adds the path nodes in memory, as no archive holds them.
 */
#include "support/city_map_fixture.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "lib/res_writer.h"
#include "lib/scene_script_writer.h"
#include "path/path_nodes.h"
#include "support/test_support.h"
#include "world/city/city_map.h"

namespace kvtest {

namespace {

kvtools::ResRecord map_fixture_text(const std::string& name, const std::string& text) {
  return {name, kvtools::Bytes(text.begin(), text.end())};
}

std::string map_fixture_upper(std::string s) {
  // toupper is undefined for a negative char, hence the cast.
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

std::unique_ptr<CityMap> make_city_map(const std::string& name, const std::vector<MapNodeLayout>& nodes,
                                       i16 cell_size) {
  const std::string folder = "MAP/" + name + "/" + name + "_";
  write_file(folder + "11.res",
             kvtools::make_res_lx({map_fixture_text("11.STG", kvtools::make_scene11_script(cell_size))}));
  std::vector<kvtools::WorldNodeDef> defs;
  float max_x = 0, max_y = 0;
  for (const auto& n : nodes) {
    defs.push_back({n.name, n.centre_x, n.centre_y, n.heading_degrees, true, n.size_x, n.size_y});
    // Half a box's diagonal is at most about 0.71 of its longer side, so adding that whole side
    // covers any heading. With cells of 128, a reach of 7000 gives ceil(7000 / 4096) = 2.
    max_x = std::max(max_x, n.centre_x + std::max(n.size_x, n.size_y));
    max_y = std::max(max_y, n.centre_y + std::max(n.size_x, n.size_y));
  }
  // The world size in cell_size * 32 units, enough for every node.
  const double a = std::ceil(max_x / (cell_size * 32.0)), b = std::ceil(max_y / (cell_size * 32.0));
  write_file(
      folder + name + ".res",
      kvtools::make_res_lx({map_fixture_text(map_fixture_upper(name) + ".WOR",
                                             kvtools::make_world_file(std::max(a, 1.0), std::max(b, 1.0), defs))}));
  for (const auto& n : nodes) {
    // The node's rotated box from its minimum corner, in node coordinates.
    const double h = n.heading_degrees * M_PI / 180, c = std::fabs(std::cos(h)), s = std::fabs(std::sin(h));
    kvtools::SceneScriptDef script;
    // A 1000 x 2000 node turned 90 degrees gives ex 2000 and ey 1000; at cell size 128 the grid is
    // 15 by 7, part cells dropped. The cell size must not be 0.
    const int ex = int(c * n.size_x + s * n.size_y), ey = int(c * n.size_y + s * n.size_x);
    script.grid_width = i16(ex / cell_size);
    script.grid_height = i16(ey / cell_size);
    script.sectors = {{"Default scene sector", 0, ex, 0, ey, 0, 0}};
    write_file(folder + n.name + ".res", kvtools::make_res_lx({map_fixture_text(map_fixture_upper(n.name) + ".STG",
                                                                                kvtools::make_scene_script(script))}));
  }
  auto map = std::make_unique<CityMap>();
  map->init(0, name.c_str(), nullptr, nullptr);
  map->create_scene();
  for (i32 i = 1; i <= map->node_count(); ++i) {
    CityMapNode* node = map->get_node(i);
    node->load_once(-1 & ~CityMapNode::kLoadTerrain);
    // Map nodes count from 1 and layouts from 0, so this relies on the map keeping the order of
    // `defs`.
    const MapNodeLayout& layout = nodes[size_t(i - 1)];
    for (const auto& p : layout.path_nodes) {
      PathNode* pn = node->path_nodes->get_node(i32(node->path_nodes->add_node()));
      pn->pos = D3DVECTOR{p[0], p[1], p[2]};
      // The box shrinks to the single point of the node's position.
      pn->box.min = pn->box.max = pn->pos;
      pn->spawn_type = layout.spawn_type;
    }
  }
  return map;
}

}  // namespace kvtest
