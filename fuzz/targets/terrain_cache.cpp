// Terrain caches: the input loaded by a node with three sectors, its meshes
// then walked as a draw would.
#include <cstring>
#include <memory>

#include "fuzz_target.h"
#include "lib/terrain_cache_writer.h"
#include "mesh/plane.h"
#include "mesh/plane_material.h"
#include "scene/scene.h"
#include "scene/scene_sector.h"
#include "world/city/city_map.h"

namespace {

// Builds a throwaway map with one node, loads the input into that node as a terrain cache, then
// visits the materials of each sector's main plane. The sectors are named before loading, and the
// seeds' blocks use two of those names, Hill and Quay. The walk runs whether or not the load
// succeeded, so it also covers what a refused cache leaves behind. The map is released last, after
// the final use of the node.
void terrain_cache_run(const u8* data, size_t size) {
  CityMap map;
  map.cell_size = 128;
  map.create_scene();
  CityMapNode* node = map.get_node(map.add_nodes(1));
  for (const char* name : {"Default scene sector", "Quay", "Hill"}) node->set_sector_name(node->add_sector(), name);
  if (node->load_terrain_cache(data, u32(size))) kvfuzz::reached();
  for (i32 i = 1; i <= node->sector_count(); ++i) {
    const Plane* p = node->get_sector(i)->main_plane;
    // A sector may have no main plane, for instance when the cache brought no block for it.
    if (!p) continue;
    for (i32 m = 0; m < p->material_count; ++m) (void)p->materials[m].shade_mode;
  }
  map.release();
}

// Makes a one-triangle plane with a single material whose shade mode is the given value.
std::unique_ptr<Plane> terrain_cache_mesh(u32 mode) {
  auto p = std::make_unique<Plane>(1, 0);
  p->init(0, 0, 0, 1);
  p->add_vertices(3, 0);
  i32 record = 0;
  u8* v = p->get_vertex_data(&record);
  const float points[3][3] = {{0, 0, 0}, {128, 0, 5}, {0, 128, 0}};
  // Vertices are record bytes apart, and the position fills the first 12 bytes of each, so the
  // offset is counted in bytes rather than floats.
  for (int i = 0; i < 3; ++i) std::memcpy(v + i * record, points[i], sizeof points[i]);
  p->add_triangles(1, 0);
  for (u16 c = 0; c < 3; ++c) p->triangles[c] = c;
  p->triangle_materials[0] = 0;
  p->materials[p->add_materials(1)].shade_mode = mode;
  return p;
}

void terrain_cache_seeds(kvfuzz::Seeds& out) {
  auto a = terrain_cache_mesh(27);
  auto b = terrain_cache_mesh(1);
  kvtools::TerrainCacheDef d;
  d.sector_count = 3;
  // The blocks hold bare pointers into a and b, which must stay alive until the cache is made.
  d.blocks = {{"Hill", 2, a.get()}, {"Quay", 2, b.get()}};
  out.push_back({"two.pln", kvtools::make_terrain_cache(d)});
  // The sector count stays at 3, so this cache declares sectors but carries no blocks.
  d.blocks.clear();
  out.push_back({"empty.pln", kvtools::make_terrain_cache(d)});
  d.version = 2;
  out.push_back({"old.pln", kvtools::make_terrain_cache(d), true});
}

const int terrain_cache_registered =
    kvfuzz::add_target({"terrain_cache", terrain_cache_run, terrain_cache_seeds, nullptr});

}  // namespace
