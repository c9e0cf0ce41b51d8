// The terrain build: one mesh per scene sector from a node's ground grid,
// handed to its sector and written to the node's terrain cache so that
// later loads skip the build.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <vector>

#include "core/err.h"
#include "core/game_config.h"
#include "core/plasma.h"
#include "gfx/matrix4.h"
#include "gfx/sys3d.h"
#include "gfx/texture_manager.h"
#include "mesh/plane.h"
#include "mesh/plane_material.h"
#include "platform/ascii_text.h"
#include "platform/bytes.h"
#include "platform/file_io.h"
#include "platform/math/mtk.h"
#include "scene/light_sys.h"
#include "scene/scene_sector.h"
#include "world/city/city_map.h"
#include "world/city/scene_grid.h"

// Addresses are compared as integers, since < on pointers to unrelated objects has no defined
// order. The order itself carries no meaning: the builder uses it to bring the cells of a sector
// together, and it can differ from one start of the program to the next.
int compare_cells_by_sector(const GridCell* a, const GridCell* b) {
  const auto pa = reinterpret_cast<uintptr_t>(a->sector), pb = reinterpret_cast<uintptr_t>(b->sector);
  return pa < pb ? -1 : (pa > pb ? 1 : 0);
}

namespace {

constexpr u32 kNoCornerVertex = 0xFFFFFFFFu;

// Alpha is at byte 27 of both formats, after six floats and blue, green, red. The first match is
// taken, not the closest, and the search ends at the first empty entry, as lists are filled from
// the front. The range stops at 0 and 255: wanted 2 accepts 0 to 6.
i32 find_alpha_vertex(const u8* vertices, u32 stride, const u32* list, i32 n, i32 wanted) {
  const i32 lo = std::max(0, wanted - 4), hi = std::min(255, wanted + 4);
  for (i32 e = 0; e < n && list[e] != kNoCornerVertex; ++e) {
    const i32 alpha = vertices[size_t(list[e]) * stride + 27];
    if (alpha >= lo && alpha <= hi) return i32(list[e]);
  }
  return -1;
}

}  // namespace

i32 find_alpha_vertex_fmt1(const u8* vertices, const u32* list, i32 n, i32 wanted) {
  return find_alpha_vertex(vertices, 36, list, n, wanted);
}

i32 find_alpha_vertex_fmt2(const u8* vertices, const u32* list, i32 n, i32 wanted) {
  return find_alpha_vertex(vertices, 68, list, n, wanted);
}

void add_corner_vertex(u32* list, i32 n, u32 index) {
  for (i32 e = 0; e < n; ++e)
    if (list[e] == kNoCornerVertex) {
      list[e] = index;
      return;
    }
}

namespace {

// Bytes of a directory entry of the cache: 34 for the sector name, 2 for its number, 4 for the
// offset of its block. finish fills these by position.
constexpr u32 kTerrainEntry = 40;
// The blend mode of overlay materials (blended over the cell, alpha-tested);
// they are merged after the base ones so that they draw over them.
constexpr u32 kOverlayLayer = 10;
constexpr u32 kTerrainCacheVersion = 3;
// Render modes of cell materials.
constexpr u32 kModeOne = 0x20000, kModeTwo = 24, kModeOneLit = 25, kModeTwoLit = 26;

// The leading fields of vertex formats 1 (36 bytes) and 2 (68 bytes, the
// lightmap coordinates right after).
struct TerrainVertex {
  float pos[3];
  float normal[3];
  u8 blue, green, red, alpha;
  float u, v;
};
static_assert(sizeof(TerrainVertex) == 36);

// The record size comes from the plane, so this serves both formats. Don't keep the pointer while
// vertices are added, as the data may move.
TerrainVertex* terrain_vertex(Plane& p, i32 i) {
  i32 record = 0;
  u8* data = p.get_vertex_data(&record);
  return reinterpret_cast<TerrainVertex*>(data + size_t(i) * size_t(record));
}

void put_terrain_vertex(Plane& p, i32 i, float x, float y, u8 r, u8 g, u8 b, u8 a, float u, float v, float lu,
                        float lv) {
  // Vertices start at height 0 with a normal straight up; merge adds the height and tilts the
  // normal later.
  TerrainVertex t{{x, y, 0}, {0, 0, 1}, b, g, r, a, u, v};
  std::memcpy(terrain_vertex(p, i), &t, sizeof t);
  // A format 1 record ends after 36 bytes, so there the pair would overwrite the next vertex.
  if (p.vertex_format == 2) {
    const float l[2] = {lu, lv};
    std::memcpy(reinterpret_cast<u8*>(terrain_vertex(p, i)) + sizeof t, l, sizeof l);
  }
}

// Turns a normal by the height field's slopes (divided by the cell size).
void tilt_normal(float* normal, float sx, float sy, float cs) {
  D3DMATRIX ry, rx;
  // The slope divided by the cell size is the tangent of the tilt: a rise of 100 over a cell of
  // 100 turns the normal by 45 degrees, and slopes of 0 leave it alone. The x slope turns it about
  // y, the y slope about x.
  matrix_rotation_y(ry, -std::atan(sx / cs));
  matrix_rotation_x(rx, std::atan(sy / cs));
  D3DVECTOR n{normal[0], normal[1], normal[2]};
  vector_transform(n, ry);
  vector_transform(n, rx);
  normal[0] = n.x;
  normal[1] = n.y;
  normal[2] = n.z;
}

void set_stage_texture(PlaneMaterial& m, i32 stage, const char* name) {
  char field[33] = {};
  std::strncpy(field, name, 32);  // names fill their 32-byte field or end in a zero
  Texture* t = texture_manager.get_texture(field, TextureManager::kKind2D, 0, 0);
  if (!t) return;
  m.set_texture(stage, t);
  texture_manager.release_texture(t);
}

// The shared steps of both terrain builders over grid points of one kind.
template <class Point>
class TerrainBuilder {
 public:
  TerrainBuilder(CityMapNode& node, const Plasma& heights, const Plasma& alphas, const GridColumns<Point>& grid)
      : node_(node), heights_(heights), alphas_(alphas), grid_(grid), cs_(float(node.map->get_cell_size())) {}

  // Collects the listed cells that have a sector, groups them by sector, and has build_group turn
  // each group into a mesh and a cache block. The cache is put together in memory and written once
  // at the end; without a usable cell no file is written. A builder is good for one run, as the
  // cache buffer is not emptied.
  void run(const char* cache_path) {
    std::vector<GridCell*> cells;
    i32 without_sector = 0;
    for (i32 i = 1; i <= grid_cell_count(); ++i) {
      GridCell* c = grid_cell(i);
      if (c->sector)
        cells.push_back(c);
      else
        ++without_sector;
    }
    if (without_sector)
      err.message("Terrain of node %s: %d ground cells without a sector left out", node_.name, int(without_sector));
    if (cells.empty()) return;
    lightmap_capable_ = terrain_lightmap_capable();
    const u32 n = u32(node_.sector_count());
    // Sixteen header bytes: lightmap flag, version, sector count, number of blocks. The last isn't
    // known yet and is patched at byte 12 after the loop.
    cache_.put_u32(lightmap_capable_ ? 1 : 0);
    cache_.put_u32(kTerrainCacheVersion);
    cache_.put_u32(n);
    cache_.put_u32(0);
    // One entry more than there are sectors, since finish also writes the end of a block into the
    // entry after it. Three sectors take 160 bytes, so the first block starts at 176.
    cache_.put_zeros(size_t(n + 1) * kTerrainEntry);
    // Stable, so the cells of one sector keep the order of the shared list whatever the addresses
    // are.
    std::stable_sort(cells.begin(), cells.end(),
                     [](const GridCell* a, const GridCell* b) { return compare_cells_by_sector(a, b) < 0; });
    Texture* fallback =
        lightmap_capable_ ? texture_manager.get_texture("lightmap_default", TextureManager::kKind2D, 0, 0) : nullptr;
    u32 written = 0;
    for (size_t first = 0; first < cells.size();) {
      size_t end = first;
      while (end < cells.size() && cells[end]->sector == cells[first]->sector) ++end;
      build_group(std::vector<GridCell*>(cells.begin() + ptrdiff_t(first), cells.begin() + ptrdiff_t(end)), fallback,
                  written);
      first = end;
    }
    if (fallback) texture_manager.release_texture(fallback);
    cache_.patch_u32(12, written);
    if (!plat::write_file_atomic(cache_path, cache_.data(), cache_.size()))
      std::fprintf(stderr, "Terrain cache %s could not be written; the terrain is built on every load\n", cache_path);
  }

 private:
  const Point& point(i32 x, i32 y) const { return grid_[size_t(x)][size_t(y)]; }

  void build_group(const std::vector<GridCell*>& cells, Texture* fallback, u32& written) {
    SceneSector* sector = cells.front()->sector;
    i32 s = 0;
    for (i32 i = node_.sector_count(); i >= 1 && !s; --i)
      if (node_.get_sector(i) == sector) s = i;
    if (!s) return;  // the readers only give the node's own sectors
    Texture* lightmap = nullptr;
    if (lightmap_capable_) {
      char lm[80];
      std::snprintf(lm, sizeof lm, "%s_%s", node_.name, node_.sector_name(s));
      lightmap = texture_manager.get_texture(lm, TextureManager::kKind2D, 0, 0);
      if (!lightmap && fallback) {
        lightmap = fallback;
        // A second reference for the fallback, so the release at the end of this method fits both
        // cases and run keeps its own.
        texture_manager.add_ref(lightmap);
      }
    }
    lightmap_ = lightmap;
    // Set before a Plane is made, as the planes of a group must share one record size for merge to
    // copy between them.
    format_ = lightmap ? 2 : 1;
    minx_ = maxx_ = cells.front()->x;
    miny_ = maxy_ = cells.front()->y;
    for (const GridCell* c : cells) {
      minx_ = std::min<i32>(minx_, c->x);
      maxx_ = std::max<i32>(maxx_, c->x);
      miny_ = std::min<i32>(miny_, c->y);
      maxy_ = std::max<i32>(maxy_, c->y);
    }
    // Below 1 (or an empty box) counts as 1: no division by zero.
    const float span = (sector->box.max.x - sector->box.min.x) / cs_;
    // The width of the sector's box in whole cells, used for both lightmap axes: a box 1600 wide
    // with cells of 100 gives 16. The upper limit keeps the conversion to i32 defined.
    lightmap_size_ = span >= 1 && span < 1e9f ? i32(span) : 1;

    Plane flat(format_, 0);
    flat.init(0, 0, 0, 1);
    build_flat(flat, cells);
    Plane* mesh = nullptr;
    bool flat_merged = false;
    for (const GridCell* c : cells) {
      const Point& p = point(c->x, c->y);
      // The flat plane holds the unsubdivided cells of the group together, so it is merged at the
      // first of them and not again. A group with none leaves it out, along with its unused
      // vertices.
      if (p.subdivision == 0) {
        if (!flat_merged) merge(mesh, flat, nullptr, s);
        flat_merged = true;
        continue;
      }
      Plane cell(format_, 0);
      cell.init(0, 0, 0, 1);
      Plasma cell_heights;
      build_cell(cell, cell_heights, *c, p);
      merge(mesh, cell, &cell_heights, s);
    }
    if (mesh) finish(*mesh, s, written);
    if (lightmap) texture_manager.release_texture(lightmap);
    lightmap_ = nullptr;
  }

  // Points are numbered in rows along x, with one point more than there are cells: for minx_ 3 and
  // maxx_ 5 a row has 4 points, so point (4, miny_ + 1) is number 5.
  i32 flat_index(i32 px, i32 py) const { return (py - miny_) * (maxx_ - minx_ + 2) + (px - minx_); }

  void build_flat(Plane& flat, const std::vector<GridCell*>& cells) {
    const i32 w = maxx_ - minx_ + 2, h = maxy_ - miny_ + 2;
    flat.add_vertices(w * h, 0);
    const float r = float(node_.texture_repeat), l = float(lightmap_size_);
    for (i32 py = miny_; py <= maxy_ + 1; ++py)
      for (i32 px = minx_; px <= maxx_ + 1; ++px) {
        const Point& p = point(px, py);
        // The texture coordinates count back from the far edge of the group, u along y and v along
        // x: with a repeat of 4 and maxy_ 7, row 4 gets u 1. Positions stay relative to the node;
        // merge adds the origin.
        put_terrain_vertex(flat, flat_index(px, py), px * cs_, py * cs_, p.red, p.green, p.blue, flat_alpha(p),
                           float(maxy_ + 1 - py) / r, float(maxx_ + 1 - px) / r, float(px - minx_) / l,
                           1 - float(py - miny_) / l);
      }
    for (const GridCell* c : cells) {
      const Point& p = point(c->x, c->y);
      if (p.subdivision != 0) continue;
      if constexpr (kLayered) {
        add_layered_cell(flat, *c, p);
        continue;
      }
      const i32 x = c->x, y = c->y;
      const u16 corners[4] = {u16(flat_index(x, y)), u16(flat_index(x, y + 1)), u16(flat_index(x + 1, y)),
                              u16(flat_index(x + 1, y + 1))};
      add_cell_triangles(flat, add_cell_material(flat, p), x, y, corners);
    }
  }

  static constexpr bool kLayered = std::is_same_v<Point, GridPointGr2>;

  static u8 flat_alpha(const GridPointGri& p) { return u8(255 - p.alpha_complement); }
  // The first corner of a cell is its own grid point, so that corner's weight goes into the shared
  // vertex.
  static u8 flat_alpha(const GridPointGr2& p) { return u8(255 - p.layer2_alpha_complement[0]); }

  // Two triangles over corners c0 to c3 ((x, y), (x, y + 1), (x + 1, y),
  // (x + 1, y + 1)), split like a chessboard.
  static void add_cell_triangles(Plane& plane, i32 m, i32 x, i32 y, const u16* c) {
    const i32 t = plane.add_triangles(2, 0);
    // x and y are node coordinates, so the pattern goes on unbroken from one sector to the next.
    // Cell (2, 2) is cut from c0 to c3, cell (2, 3) from c1 to c2.
    if ((x + y) % 2 == 0) {
      plane.set_triangle(t, u16(m), c[0], c[2], c[3]);
      plane.set_triangle(t + 1, u16(m), c[0], c[3], c[1]);
    } else {
      plane.set_triangle(t, u16(m), c[0], c[2], c[1]);
      plane.set_triangle(t + 1, u16(m), c[1], c[2], c[3]);
    }
  }

  const char* layer_texture(i32 index) const {
    return index >= 1 && size_t(index) <= node_.texture_table.size() ? node_.texture_table[size_t(index - 1)].data()
                                                                     : nullptr;
  }

  // A material of the cell's render mode (one or two textures, with or
  // without the lightmap) and the given stage textures.
  i32 add_material(Plane& plane, bool two, const char* first, const char* second) {
    const i32 m = plane.add_materials(1);
    PlaneMaterial& mat = plane.materials[m];
    mat.init();
    mat.effect = 0;  // opaque, lit, depth-written; drawn in the opaque pass
    if (lightmap_) {
      mat.shade_mode = two ? kModeTwoLit : kModeOneLit;
      mat.set_texture(two ? 2 : 1, lightmap_);
    } else {
      mat.shade_mode = two ? kModeTwo : kModeOne;
    }
    if (first) set_stage_texture(mat, 0, first);
    if (second) set_stage_texture(mat, 1, second);
    return m;
  }

  i32 add_cell_material(Plane& plane, const GridPointGr2& p) {
    const bool first = p.texture_index[0] != 0;
    return add_material(plane, p.texture_index[1] != 0, first ? layer_texture(p.texture_index[0]) : nullptr,
                        first && p.texture_index[1] ? layer_texture(p.texture_index[1]) : nullptr);
  }

  // The corner vertex of the wanted alpha: a listed one within 4, else a
  // copy of the grid vertex with that alpha, added to the list.
  u16 corner_vertex(Plane& flat, u32* list, i32 wanted) {
    const u8* data = flat.get_vertex_data();
    const i32 found =
        format_ == 1 ? find_alpha_vertex_fmt1(data, list, 3, wanted) : find_alpha_vertex_fmt2(data, list, 3, wanted);
    if (found >= 0) return u16(found);
    const i32 v = flat.add_vertices(1, 16);
    i32 record = 0;
    u8* d = flat.get_vertex_data(&record);
    std::memcpy(d + size_t(v) * size_t(record), d + size_t(list[0]) * size_t(record), size_t(record));
    terrain_vertex(flat, v)->alpha = u8(wanted);
    // A corner can need three copies while two entries are free. The third can only come from the
    // last layer, so it serves that layer's triangles and nothing looks for it later.
    add_corner_vertex(list, 3, u32(v));
    return u16(v);
  }

  // Draws a flat cell as a base of one or two textures, then up to two overlays on the same four
  // corners. Since one vertex holds a single alpha, corners whose layers differ get copies through
  // corner_vertex. The lists belong to this cell alone, so neighbours share grid vertices but not
  // copies.
  void add_layered_cell(Plane& flat, const GridCell& c, const GridPointGr2& p) {
    const i32 x = c.x, y = c.y;
    u32 lists[4][3];
    const i32 grid[4] = {flat_index(x, y), flat_index(x, y + 1), flat_index(x + 1, y), flat_index(x + 1, y + 1)};
    for (int k = 0; k < 4; ++k) {
      lists[k][0] = u32(grid[k]);
      lists[k][1] = lists[k][2] = kNoCornerVertex;
    }
    const bool two = p.texture_index[1] != 0;
    const i32 base =
        add_material(flat, two, layer_texture(p.texture_index[0]), two ? layer_texture(p.texture_index[1]) : nullptr);
    u16 corners[4];
    // Corner 0 keeps the grid vertex, whose alpha flat_alpha took from this same cell. The others
    // took theirs from neighbouring points: a complement of 55 wants 200, so a vertex with 203 is
    // used and one with 150 is copied.
    for (int k = 0; k < 4; ++k)
      corners[k] = k > 0 && two ? corner_vertex(flat, lists[k], 255 - p.layer2_alpha_complement[k]) : u16(grid[k]);
    add_cell_triangles(flat, base, x, y, corners);
    for (int layer = 2; layer < 4; ++layer) {
      if (p.texture_index[layer] == 0) continue;
      const u8* alphas = layer == 2 ? p.layer3_alpha : p.layer4_alpha;
      const i32 m = add_material(flat, false, layer_texture(p.texture_index[layer]), nullptr);
      flat.materials[m].effect = kOverlayLayer;
      flat.materials[m].flags |= 0x100;
      for (int k = 0; k < 4; ++k) corners[k] = corner_vertex(flat, lists[k], alphas[k]);
      add_cell_triangles(flat, m, x, y, corners);
    }
  }

  i32 add_cell_material(Plane& plane, const GridPointGri& p) {
    const bool two = p.texture_index[1] != 0;
    return add_material(plane, two, p.texture_name[0], two ? p.texture_name[1] : nullptr);
  }

  void build_cell(Plane& cell, Plasma& cell_heights, const GridCell& c, const Point& p) {
    const i32 n = p.subdivision == 1 ? 2 : 4;
    const i32 ds = i32(cs_) / n;
    // merge needs this to get row and column back from a vertex number, so it must still belong to
    // the cell being merged.
    cell_n_ = n;
    cell.add_vertices((n + 1) * (n + 1), 0);
    const float r = float(node_.texture_repeat), l = float(lightmap_size_);
    for (i32 i = 0; i <= n; ++i)
      for (i32 j = 0; j <= n; ++j) {
        // Samples are stored column by column, vertices row by row: with n 2, row 0 and column 1
        // is vertex 1 but sample 3. Samples missing from the list count as black at height 0.
        const size_t k = size_t(j * (n + 1) + i);
        const GridSample s = k < p.samples.size() ? p.samples[k] : GridSample{};
        const float gx = c.x + float(j) / float(n), gy = c.y + float(i) / float(n);
        const u8 alpha = u8(i32(alphas_.get_height(gx, gy, 0)));
        // The same formulas as in build_flat with fractions of a cell, so textures and lightmap
        // run on across the border to flat cells.
        put_terrain_vertex(cell, i * (n + 1) + j, c.x * cs_ + float(j * ds), c.y * cs_ + float(i * ds), s.red, s.green,
                           s.blue, alpha, (float(maxy_ + 1) - gy) / r, (float(maxx_ + 1) - gx) / r,
                           (gx - float(minx_)) / l, 1 - (gy - float(miny_)) / l);
      }
    const i32 m = add_cell_material(cell, p);
    const i32 t = cell.add_triangles(2 * n * n, 0);
    for (i32 i = 0; i < n; ++i)
      for (i32 j = 0; j < n; ++j) {
        auto v = [n](i32 a, i32 b) { return u16(a * (n + 1) + b); };
        const i32 k = t + 2 * (i * n + j);
        if ((i + j) % 2 == 0) {
          cell.set_triangle(k, u16(m), v(i, j), v(i, j + 1), v(i + 1, j + 1));
          cell.set_triangle(k + 1, u16(m), v(i, j), v(i + 1, j + 1), v(i + 1, j));
        } else {
          cell.set_triangle(k, u16(m), v(i, j), v(i, j + 1), v(i + 1, j));
          cell.set_triangle(k + 1, u16(m), v(i + 1, j), v(i, j + 1), v(i + 1, j + 1));
        }
      }
    cell_heights.init(n, n, 0);
    for (i32 i = 0; i <= n; ++i)
      for (i32 j = 0; j <= n; ++j) {
        const size_t k = size_t(j * (n + 1) + i);
        cell_heights.plot(j, i, k < p.samples.size() ? p.samples[k].height : 0);
      }
  }

  // Merges a source plane into the sector's mesh, creating it at the first
  // merge. `cell_heights` is null for the flat grid plane.
  void merge(Plane*& mesh, Plane& src, const Plasma* cell_heights, i32 s) {
    // The first merge also restarts the bounding box, which the builder would otherwise carry over
    // from the previous sector.
    if (!mesh) {
      mesh = new Plane(format_, 0);
      mesh->init(0, 0, 0, 1);
      mesh->owner_kind = 10;
      mesh->set_owner(&node_);
      mesh->set_render_flag(1);
      mesh->detail_min_a = 10;
      first_vertex_ = true;
    }
    // Checked before anything is added, because triangles hold 16-bit vertex indices; the sum is
    // taken in 64 bits.
    if (i64(mesh->vertex_count) + src.vertex_count > Plane::kMaxVertices)
      err.fatal("Terrain of node %s, sector %s: more than %d vertices", node_.name, node_.sector_name(s),
                int(Plane::kMaxVertices));
    std::vector<u16> map(size_t(src.material_count));
    // Layered grids: overlay materials after all base ones of the source.
    for (i32 pass = 0; pass < (kLayered ? 2 : 1); ++pass)
      for (i32 m = 0; m < src.material_count; ++m) {
        if (kLayered && (src.materials[m].effect == kOverlayLayer) != (pass == 1)) continue;
        i32 found = -1;
        // Cells add a material each, so equal ones are folded here, and `map` leads from the
        // source number to the one in the mesh.
        for (i32 k = 0; k < mesh->material_count && found < 0; ++k)
          if (mesh->materials[k].equals(src.materials[m])) found = k;
        if (found < 0) {
          found = mesh->add_materials(1);
          mesh->materials[found].assign(src.materials[m]);
        }
        map[size_t(m)] = u16(found);
      }
    const i32 base = mesh->add_vertices(src.vertex_count, 0);
    i32 record = 0;
    u8* to = mesh->get_vertex_data(&record);
    std::memcpy(to + size_t(base) * size_t(record), src.get_vertex_data(), size_t(src.vertex_count) * size_t(record));
    const float w = float(node_.grid_width), h = float(node_.grid_height);
    for (i32 i = 0; i < src.vertex_count; ++i) {
      TerrainVertex* v = terrain_vertex(*mesh, base + i);
      v->pos[0] += float(node_.origin_x);
      v->pos[1] += float(node_.origin_y);
      float sx = 0, sy = 0;
      if (!cell_heights) {
        // Back to grid units, measured from the node's box; this needs the origin added above. On
        // the outer edge of the node the slope isn't read and the normal just gets z 0.7.
        const float gx = (v->pos[0] - node_.box[0]) / cs_, gy = (v->pos[1] - node_.box[1]) / cs_;
        v->pos[2] += heights_.get_height(gx, gy, 0);
        if (gx == 0 || gy == 0 || gx == w || gy == h) {
          v->normal[2] = 0.7f;
        } else {
          heights_.get_height_slope(gx, gy, &sx, &sy);
          tilt_normal(v->normal, sx, sy, cs_);
        }
      } else {
        // Undoes the numbering of build_cell: with cell_n_ 2, vertex 7 is column 1 of row 2.
        const float j = float(i % (cell_n_ + 1)), k = float(i / (cell_n_ + 1));
        v->pos[2] += cell_heights->get_height(j, k, 0);
        cell_heights->get_height_slope(j, k, &sx, &sy);
        tilt_normal(v->normal, sx, sy, cs_);
      }
      for (int a = 0; a < 3; ++a) {
        lo_[a] = first_vertex_ ? v->pos[a] : std::min(lo_[a], v->pos[a]);
        hi_[a] = first_vertex_ ? v->pos[a] : std::max(hi_[a], v->pos[a]);
      }
      first_vertex_ = false;
    }
    mesh->transform_baked = 1;
    const i32 t = mesh->add_triangles(src.triangle_count, 0);
    for (i32 i = 0; i < src.triangle_count; ++i) {
      const u16* c = src.triangles + size_t(i) * 3;
      mesh->set_triangle(t + i, map[src.triangle_materials[i]], u16(c[0] + base), u16(c[1] + base), u16(c[2] + base));
    }
  }

  void finish(Plane& mesh, i32 s, u32& written) {
    // Layered meshes take the sky variant whatever the configuration says.
    if ((kLayered || game_config.city_scene_switch != 0) && !equal_nocase(light_sys.sky_model_name, "none")) {
      for (i32 m = 0; m < mesh.material_count; ++m) {
        PlaneMaterial& mat = mesh.materials[m];
        const u32 mode = mat.shade_mode;
        // The modes set by add_material go from 24 to 27, 25 to 28 and 26 to 29; kModeOne is none
        // of the listed ones and becomes 22.
        mat.shade_mode = mode == 24 ? 27 : mode == 25 ? 28 : mode == 26 ? 29 : mode == 34 ? 36 : mode == 35 ? 37 : 22;
        mat.power = 20.0f;
        mat.specular.r = mat.specular.g = mat.specular.b = 255;
      }
      mesh.set_flag_bit6(true);
    }
    mesh.invalidate(Plane::kChangedAll);
    // Cells of different materials alternate in the grid: the triangles are
    // sorted into one run per material, which the drawing expects (the cache
    // keeps them so and its loader only rebuilds the runs).
    mesh.group_triangles_by_material(true);
    float sphere[4];
    float d = 0;
    // A sphere about the middle of the box, reaching to its corner: extents of 600, 800 and 0 give
    // a radius of 500.
    for (int a = 0; a < 3; ++a) {
      sphere[a] = (lo_[a] + hi_[a]) * 0.5f;
      d += (lo_[a] - sphere[a]) * (lo_[a] - sphere[a]);
    }
    sphere[3] = std::sqrt(d);
    // From here on the sector has the mesh. It has to be set before write_sector_block, which is
    // given just the sector's number.
    node_.get_sector(s)->set_plane(&mesh, sphere);
    // Directory entry `written`, then the block, then the next entry's end
    // offset.
    const size_t entry = 16 + size_t(written) * kTerrainEntry;
    char stored[34] = {};
    std::strncpy(stored, node_.sector_name(s), 33);
    std::memcpy(cache_.data() + entry, stored, 34);
    const u16 index = u16(s);
    std::memcpy(cache_.data() + entry + 34, &index, 2);
    cache_.patch_u32(entry + 36, u32(cache_.size()));
    ++written;
    node_.write_sector_block(cache_, s);
    // The end of this block is the start of the next, which writes the same value again; after the
    // last sector it remains as the end mark.
    cache_.patch_u32(entry + kTerrainEntry + 36, u32(cache_.size()));
    // Comes last, so that the cache block is written while the lightmaps are still set.
    drop_white_lightmaps(mesh);
  }

  CityMapNode& node_;
  const Plasma& heights_;
  const Plasma& alphas_;
  const GridColumns<Point>& grid_;
  const float cs_;
  bool lightmap_capable_ = false;
  Texture* lightmap_ = nullptr;
  u8 format_ = 1;
  i32 minx_ = 0, maxx_ = 0, miny_ = 0, maxy_ = 0, lightmap_size_ = 1, cell_n_ = 2;
  bool first_vertex_ = true;
  float lo_[3] = {}, hi_[3] = {};
  ByteWriter cache_;
};

}  // namespace

void CityMapNode::build_terrain_gri(const Plasma& heights, const Plasma& alphas, const GridColumns<GridPointGri>& grid,
                                    const char* cache_path) {
  TerrainBuilder<GridPointGri>(*this, heights, alphas, grid).run(cache_path);
}

// The point type picks the layered paths at compile time: overlays, the second merge pass and the
// sky variant without regard to the configuration.
void CityMapNode::build_terrain_gr2(const Plasma& heights, const Plasma& alphas, const GridColumns<GridPointGr2>& grid,
                                    const char* cache_path) {
  TerrainBuilder<GridPointGr2>(*this, heights, alphas, grid).run(cache_path);
}
