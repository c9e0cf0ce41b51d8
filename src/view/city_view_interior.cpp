// The shown storey's floors and walls, generated from its cell grid and
// texture records: one mesh per scene sector, the storey's holding the floor
// outside rooms (and the rooms without walls) and the walls facing it, each
// walled room's its floor and the walls facing into it. Wall faces merge
// into runs along rows and columns and wall tops into rectangles.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/game_config.h"
#include "game/rect_list.h"
#include "game/tables/item_res.h"
#include "game/tables/texture_table.h"
#include "gfx/dynamic_texture.h"
#include "gfx/texture_manager.h"
#include "gfx/transform_node.h"
#include "mesh/plane.h"
#include "mesh/plane_vertex.h"
#include "scene/scene_sector.h"
#include "view/city_view.h"
#include "world/firm/floor.h"
#include "world/firm/floor_array.h"
#include "world/firm/item.h"
#include "world/firm/item_array.h"
#include "world/firm/room.h"

namespace {

// One grid cell is 16 mesh units wide, so cell coordinates times this give storey-local positions;
// kInset and kInsetCells are the same 0.2 cell in the two units and must change together.
constexpr float kMeshCell = 16.0f;
constexpr float kWallTop = 160.0f, kLowWallBottom = 128.0f;
// A full face runs from 0 to kWallTop in five bands of 32 units, which makes kLowWallBottom the
// bottom edge of the topmost band.
constexpr i32 kFullBands = 5;
constexpr float kInset = 3.2f;  // 0.2 cell
constexpr float kInsetCells = 0.2f;
constexpr i32 kStoreyTriangles = 5000, kStoreyVertices = 10000;
constexpr i32 kRoomTriangles = 1000, kRoomVertices = 2000;
constexpr u32 kStageOpaque = 14, kStageTranslucent = 10;
constexpr u32 kPassBlended = 2;
constexpr u32 kFirstStageReflect = 54, kFirstStageTranslucent = 0x20000, kFirstStageTops = 0x20011;
constexpr u32 kGroundFlag = 0x10;
constexpr u8 kWallAlpha = 136;
constexpr ColorRGBA kTopColour(119, 102, 85, 136);
constexpr ColorRGBA kMeshBlack(0, 0, 0, 255);
// Indexed by floor_reflection_level, which is capped at 3, the last entry. Entry 0 is not used for
// a texture, since add_floor_material returns before that when the level is below 1.
constexpr i32 kReflectionSide[4] = {0, 256, 512, 1024};
constexpr float kNoRecordReflection = 0.1f;

// Codes 1 to 14 carry a floor except 8, which has none, and 11, which has one only on the ground
// storey (floor_no 1).
bool has_floor(u8 code, bool ground) {
  if (code == 11) return ground;
  return (code >= 1 && code <= 7) || (code >= 9 && code <= 14);
}
// The cells that can show vertical faces. is_wall_top takes the same codes plus 8, so a cell of
// code 8 gets a top but no faces.
bool is_wall_cell(u8 code) { return (code >= 4 && code <= 7) || code == 9 || code == 10 || code == 12; }
// The cells a wall face can look onto; a wall cell next to any other code shows no face on that
// side.
bool is_faced(u8 code) { return code == 1 || code == 2 || code == 3 || code == 11 || code == 13 || code == 14; }
bool is_wall_top(u8 code) { return (code >= 4 && code <= 10) || code == 12; }

// The neighbour of a cell towards a direction.
void step(i32 direction, i32& x, i32& y) {
  // Directions are the even numbers 0, 2, 4 and 6; 6 falls to the default. The result may lie
  // outside the grid, so a caller that reads the cell must check it first.
  switch (direction) {
    case 0:
      --y;
      break;
    case 2:
      ++x;
      break;
    case 4:
      ++y;
      break;
    default:
      --x;
      break;
  }
}

// A grid the storey really holds: every cell read lies inside it.
bool grid_ready(const Floor& f) {
  // Each cell takes two bytes. The sizes are tested as positive before they are cast to size_t, as
  // a negative one would turn into a huge number.
  return f.width() > 0 && f.height() > 0 && f.grid.byte_size() >= size_t(f.width()) * size_t(f.height()) * 2;
}

const TextureInfo* texture_record(const TextureTable& table, i32 id) { return table.has_id(id) ? &table[id] : nullptr; }

// The texture of a record's file through the texture manager; null for no
// record or no file. The caller owns the reference.
Texture* texture_of(const TextureInfo* record) {
  return record ? texture_manager.get_texture(record->name, TextureManager::kKind2D, 0, 0) : nullptr;
}

// Callers fetch this pointer after add_vertices and fill the records before adding more vertices
// to the same plane.
PlaneVertex1* vertices_from(Plane& p, i32 first) { return p.vertex_records<PlaneVertex1>() + first; }

void put_vertex(PlaneVertex1& v, float x, float y, float z, const D3DVECTOR& normal, D3DCOLOR colour, float u,
                float tv) {
  v.position = {x, y, z};
  v.normal = normal;
  v.color = colour;
  v.u = u, v.v = tv;
}

constexpr D3DVECTOR kUp{0, 0, 1};

void finish(Plane& p) {
  // The device buffers are refilled at the next draw.
  p.invalidate(Plane::kChangedAll);
  // Builders append triangles of several materials in mixed order, so they are grouped here. The
  // storey's mesh comes through several times, once after each builder that adds to it.
  p.group_triangles_by_material(true);
}

// The floor's texture coordinates of a storey point.
void floor_uv(float x, float y, const TextureInfo* record, float& u, float& v) {
  // The record's size counts cells, and a missing record or size counts as 1 so that nothing
  // divides by zero. The axes are crossed: u follows y over the height, v follows x over the
  // width. With a width of 4, x = 64 is cell 4 and gives v = 1.
  const float tw = record && record->width > 0 ? float(record->width) : 1.0f;
  const float th = record && record->height > 0 ? float(record->height) : 1.0f;
  u = (y / kMeshCell) / th;
  v = (x / kMeshCell) / tw;
}

// Null means that the cell or room belongs to the storey's own mesh: record 0, no such room, or a
// room without walls.
Room* walled_room(u16 record) {
  Room* r = record ? room_array[record] : nullptr;
  return r && r->kind != Room::kNoWalls ? r : nullptr;
}

}  // namespace

i32 CityView::floor_reflection_level() { return std::min<i32>(game_config.water_quality, 3); }

// Makes an empty mesh and hands it to the sector, where the builders later find it as main_plane.
// Its one bone carries the storey's world matrix, so the builders can write vertices in plain
// storey coordinates.
Plane* CityView::new_interior_plane(const Floor& storey, SceneSector& sector, i32 triangles, i32 vertices) {
  auto* p = new Plane(1, 0);
  p->init(0, 0, 0, 1);
  std::memcpy(&p->bones[0].local, storey.world_matrix, sizeof(Matrix4));
  // The matrix was copied straight into the bone's memory, so the bone has to be told of the
  // change.
  p->bones[0].invalidate();
  p->owner_kind = 1;
  p->set_owner(&sector);
  p->set_render_flag(1);
  p->detail_min_a = 0;   // casts no shadow
  p->detail_min_b = 10;  // receives shadows
  p->reserve_vertices(vertices);
  p->add_triangles(0, triangles);
  const float none[4] = {0, 0, 0, 0};
  sector.set_plane(p, none);
  return p;
}

// Adds a new material at each call and returns its index. The reflection part is set up only when
// the quality level is at least 1 and the strength is above zero; otherwise the plain textured
// material is returned early.
u16 CityView::add_floor_material(Plane& mesh, const Floor& storey, i16 texture) {
  const u16 m = u16(mesh.add_materials(1));
  PlaneMaterial& mat = mesh.materials[m];
  const TextureInfo* record = texture_record(floor_texture_res, texture);
  if (Texture* t = texture_of(record)) {
    mat.set_texture(0, t);
    // texture_of handed over a reference, which is given back once the material has been set.
    texture_manager.release_texture(t);
  }
  mat.effect = kStageOpaque;
  if (storey.floor_no == 1) mat.flags |= kGroundFlag;
  const i32 level = floor_reflection_level();
  if (level < 1) return m;
  // The record's price is read as a percentage of reflection: 50 gives strength 0.5 and alpha 127
  // (127.5 cut off). A price above 100 has its alpha held at 255. Without a record the strength is
  // 0.1, alpha 25.
  const float strength = record ? float(record->price) / 100.0f : kNoRecordReflection;
  if (!(strength > 0)) return m;
  Floor& f = const_cast<Floor&>(storey);
  // The storey's reflection texture is made at the first reflecting floor material and shared by
  // the later ones, rooms included.
  if (!f.storey_texture) {
    DynamicTexture* t = texture_manager.new_dynamic_texture();
    const u32 side = u32(kReflectionSide[level]);
    t->create(side, side, 1, 0);
    t->clear_to_black();
    f.storey_texture = t;
  }
  const u8 alpha = u8(std::min(255.0f, std::trunc(strength * 255.0f)));
  mat.set_reflection(ColorRGBA(255, 255, 255, alpha), strength);
  mat.set_texture(1, f.storey_texture);
  mat.shade_mode = kFirstStageReflect;
  mesh.material_tags[m] = 1;
  mesh.register_in_sector();
  return m;
}

// Prepares the empty meshes, then fills them with floors, walls and tops, and lights them last.
// The order matters: the builders find their target through a sector's main_plane and skip sectors
// that have none.
void CityView::build_interior_meshes() {
  Floor* f = get_floor();
  SceneSector* storey = f ? CityView::storey_sector(*f) : nullptr;
  if (!storey) return;
  // The reflection is drawn again each frame.
  if (f->storey_texture && f->storey_texture->kind == Texture::kKindDynamic)
    static_cast<DynamicTexture*>(f->storey_texture)->reflection_done = 0;
  // An existing storey mesh counts as built, so a repeated call only resets the reflection above.
  // To build again, the storey's main_plane must be gone first.
  if (storey->main_plane) return;
  for (i32 i = f->room_count(); i >= 1; --i) {
    const u16 record = f->get_room(i);
    if (!walled_room(record)) continue;
    auto it = room_sectors.find(record);
    if (it != room_sectors.end() && it->second) new_interior_plane(*f, *it->second, kRoomTriangles, kRoomVertices);
  }
  new_interior_plane(*f, *storey, kStoreyTriangles, kStoreyVertices);
  build_storey_floor();
  // Mode 0 shows floors only, mode 1 draws walls and tops translucent, and other values draw them
  // opaque.
  if (wall_mode != 0) {
    build_walls();
    build_wall_tops();
  }
  // Lighting waits until the floors, walls and tops are in the meshes, so that it covers all of
  // their vertices.
  storey->light_plane(storey->main_plane, kMeshBlack.value());
  for (i32 i = f->room_count(); i >= 1; --i) {
    const u16 record = f->get_room(i);
    if (!walled_room(record)) continue;
    auto it = room_sectors.find(record);
    if (it != room_sectors.end() && it->second && it->second->main_plane)
      it->second->light_plane(it->second->main_plane, kMeshBlack.value());
  }
  if (u8 grid = shown_grid_display(); grid && storey->main_plane) add_floor_grid(*f, *storey->main_plane);
}

void CityView::build_storey_floor() {
  Floor* f = get_floor();
  if (!f) return;
  // The storey's grid leaves out cells that belong to a room; the rooms then lay their own floors.
  build_storey_floor_grid(*f);
  for (i32 i = f->room_count(); i >= 1; --i)
    if (Room* r = room_array[f->get_room(i)]) build_room_floor(*r);
}

// Returns 0 for a cell without floor. Room rectangles include their border cells, and where two
// overlap the room with the higher index wins, as the search runs downwards. A room texture
// without a record falls back to the storey's.
i16 CityView::cell_floor_texture(const Floor& f, i32 column, i32 row) {
  if (!has_floor(f.cell_code(column, row), f.floor_no == 1)) return 0;
  for (i32 i = f.room_count(); i >= 1; --i) {
    const Room* r = room_array[f.get_room(i)];
    if (r && r->x1 <= column && column <= r->x2 && r->y1 <= row && row <= r->y2)
      return texture_record(floor_texture_res, r->floor_texture) ? r->floor_texture : f.floor_texture;
  }
  return f.floor_texture;
}

// Lays one shared vertex at each grid corner, (w + 1) * (h + 1) in all, then adds two triangles
// for each floored cell outside rooms. Corners that no such cell uses simply stay unreferenced.
void CityView::build_storey_floor_grid(Floor& f) {
  SceneSector* s = CityView::storey_sector(f);
  Plane* p = s ? s->main_plane : nullptr;
  if (!p || !grid_ready(f)) return;
  const i32 w = f.width(), h = f.height();
  const u16 mat = add_floor_material(*p, f, f.floor_texture);
  const TextureInfo* record = texture_record(floor_texture_res, f.floor_texture);
  const i32 first = p->add_vertices((w + 1) * (h + 1), 0);
  PlaneVertex1* v = vertices_from(*p, first);
  for (i32 i = 0; i < (w + 1) * (h + 1); ++i) {
    const float x = float(i % (w + 1)) * kMeshCell, y = float(i / (w + 1)) * kMeshCell;
    float u = 0, tv = 0;
    floor_uv(x, y, record, u, tv);
    put_vertex(v[i], x, y, 0, kUp, kMeshBlack.to_d3dcolor(), u, tv);
  }
  for (i32 row = 0; row < h; ++row)
    for (i32 col = 0; col < w; ++col) {
      if (cell_floor_texture(f, col, row) == 0 || f.cell_room(col, row) != 0) continue;
      // The cell's top-left corner; a row holds w + 1 corners. With w = 10, cell (3, 2) starts at
      // first + 25 and its other corners are 26, 36 and 37.
      const i32 q = first + col + row * (w + 1);
      const i32 t = p->add_triangles(2, 256);
      // Triangle corners are 16-bit indices, so the plane's vertex numbers must stay at or below
      // 65535.
      p->set_triangle(t, mat, u16(q), u16(q + 1), u16(q + w + 1));
      p->set_triangle(t + 1, mat, u16(q + w + 1), u16(q + 1), u16(q + w + 2));
    }
  finish(*p);
}

// Fills a room's inner rectangle, one cell in from its border. A walled room uses its own sector's
// mesh. A room without walls uses the storey's, with the floor drawn in by 0.2 cell and a blended
// border filling the gap.
void CityView::build_room_floor(Room& r) {
  Floor* f = floor_array[r.floor_recno];
  if (!f) return;
  const bool open = r.kind == Room::kNoWalls;
  // A room without walls lays its floor into the storey's mesh.
  SceneSector* s = nullptr;
  if (!open) {
    auto it = room_sectors.find(r.room_recno);
    s = it != room_sectors.end() ? it->second : nullptr;
  } else {
    s = CityView::storey_sector(*f);
  }
  Plane* p = s ? s->main_plane : nullptr;
  if (!p) return;
  // The inner rectangle, kept to the grid.
  const i32 cx1 = std::max<i32>(r.x1 + 1, 0), cy1 = std::max<i32>(r.y1 + 1, 0);
  const i32 cx2 = std::min<i32>(r.x2 - 1, f->width() - 1), cy2 = std::min<i32>(r.y2 - 1, f->height() - 1);
  // A room from x1 = 2 to x2 = 6 has inner cells 3 to 5, so n = 3. A room only two cells wide
  // gives n = 0 and gets no floor.
  const i32 n = cx2 - cx1 + 1, m = cy2 - cy1 + 1;
  if (n <= 0 || m <= 0) return;
  const i16 texture = texture_record(floor_texture_res, r.floor_texture) ? r.floor_texture : f->floor_texture;
  const TextureInfo* record = texture_record(floor_texture_res, texture);
  const u16 mat = add_floor_material(*p, *f, texture);
  const D3DCOLOR white = ColorRGBA(255, 255, 255, 255).to_d3dcolor();
  const i32 first = p->add_vertices((n + 1) * (m + 1), 0);
  PlaneVertex1* v = vertices_from(*p, first);
  for (i32 j = 0; j <= m; ++j)
    for (i32 i = 0; i <= n; ++i) {
      float x = float(cx1 + i) * kMeshCell, y = float(cy1 + j) * kMeshCell;
      if (open) {
        if (i == 0) x += kInset;
        if (i == n) x -= kInset;
        if (j == 0) y += kInset;
        if (j == m) y -= kInset;
      }
      float u = 0, tv = 0;
      // Taken after the inset, so the texture keeps its scale in the narrowed outer cells and
      // meets the border strips without a jump.
      floor_uv(x, y, record, u, tv);
      put_vertex(v[j * (n + 1) + i], x, y, 0, kUp, white, u, tv);
    }
  const i32 t = p->add_triangles(2 * n * m, 0);
  for (i32 k = 0; k < n * m; ++k) {
    // Top-left corner of quad k in rows of n + 1 vertices. With n = 3, k = 4 is column 1 of row 1,
    // so a = first + 5. The first n * m triangles take one half of each quad, the next n * m the
    // other.
    const i32 a = first + (k % n) + (k / n) * (n + 1);
    p->set_triangle(t + k, mat, u16(a), u16(a + 1), u16(a + n + 1));
    p->set_triangle(t + n * m + k, mat, u16(a + n + 1), u16(a + 1), u16(a + n + 2));
  }
  if (open) {
    // The border round the inset floor, in a material of its own.
    const u16 border = u16(p->add_materials(1));
    PlaneMaterial& bm = p->materials[border];
    if (Texture* tex = texture_of(record)) {
      bm.set_texture(0, tex);
      texture_manager.release_texture(tex);
    }
    bm.pass = kPassBlended;
    bm.effect = kStageOpaque;
    bm.shade_mode = 1;
    bm.diffuse = bm.ambient = ColorRGBA(128, 128, 128, 255);
    const float X0 = float(cx1), X1 = float(cx2 + 1), Y0 = float(cy1), Y1 = float(cy2 + 1);
    // Each strip: its corners (cells) and the number of quads along it.
    struct Strip {
      float x1, y1, x2, y2;
      i32 quads;
      bool along_x;
    };
    // The strips are laid like a pinwheel: each covers one corner and stops short of the next, so
    // none overlap and no spot is blended twice.
    const Strip strips[4] = {{X0, Y0, X1 - kInsetCells, Y0 + kInsetCells, n, true},
                             {X1 - kInsetCells, Y0, X1, Y1 - kInsetCells, m, false},
                             {X0 + kInsetCells, Y1 - kInsetCells, X1, Y1, n, true},
                             {X0, Y0 + kInsetCells, X0 + kInsetCells, Y1, m, false}};
    for (const Strip& st : strips) {
      const i32 q = st.quads;
      const i32 base = p->add_vertices(2 * (q + 1), 0);
      PlaneVertex1* sv = vertices_from(*p, base);
      for (i32 k = 0; k <= q; ++k) {
        // Inner points on the cell boundaries, the end ones on the strip's ends.
        float along = 0;
        if (st.along_x)
          along = k == 0 ? st.x1 : k == q ? st.x2 : X0 + float(k);
        else
          along = k == 0 ? st.y1 : k == q ? st.y2 : Y0 + float(k);
        // Each point along the strip gets two vertices, the even one on the low side and the odd
        // one on the high side. For cx1 = 3 and n = 3 the first strip's points are 3, 4, 5 and
        // 5.8.
        for (i32 side = 0; side < 2; ++side) {
          const float x = (st.along_x ? along : (side ? st.x2 : st.x1)) * kMeshCell;
          const float y = (st.along_x ? (side ? st.y2 : st.y1) : along) * kMeshCell;
          float u = 0, tv = 0;
          floor_uv(x, y, record, u, tv);
          put_vertex(sv[2 * k + side], x, y, 0, kUp, kMeshBlack.to_d3dcolor(), u, tv);
        }
      }
      const i32 bt = p->add_triangles(2 * q, 0);
      // Wound as the floor's quads.
      for (i32 k = 0; k < q; ++k) {
        const u16 a = u16(base + 2 * k);
        // The odd vertex lies towards greater y in a strip along x, but towards greater x in one
        // along y, so the corner order is swapped to keep both facing up.
        if (st.along_x) {
          p->set_triangle(bt + 2 * k, border, a, u16(a + 2), u16(a + 1));
          p->set_triangle(bt + 2 * k + 1, border, u16(a + 1), u16(a + 2), u16(a + 3));
        } else {
          p->set_triangle(bt + 2 * k, border, a, u16(a + 1), u16(a + 2));
          p->set_triangle(bt + 2 * k + 1, border, u16(a + 2), u16(a + 1), u16(a + 3));
        }
      }
    }
  }
  finish(*p);
}

// Returns 0 for no face, 1 for the plain texture and 2 for the small-name one. A neighbour outside
// the grid also gives 0, so the storey's outer edge has no faces.
i32 CityView::wall_face_kind(const Floor& f, i32 column, i32 row, i32 direction) {
  if (column < 0 || row < 0 || column >= f.width() || row >= f.height()) return 0;
  if (!is_wall_cell(f.cell_code(column, row))) return 0;
  i32 x = column, y = row;
  step(direction, x, y);
  if (x < 0 || y < 0 || x >= f.width() || y >= f.height() || !is_faced(f.cell_code(x, y))) return 0;
  if (walled_room(f.get_room_at(x, y))) return 1;
  // Away from walled rooms the two textures alternate in pairs of cells along the wall: positions
  // 0 and 1 give kind 2, 2 and 3 give kind 1, 4 and 5 give kind 2 again.
  const i32 p = direction == 0 || direction == 4 ? column : row;
  return p % 4 <= 1 ? 2 : 1;
}

// Gives the storey and each walled room their wall materials before scanning, because add_wall_run
// picks a material by searching the plane for its texture. The meshes are finished after all four
// directions, as one scan can add to several of them.
void CityView::build_walls() {
  Floor* f = get_floor();
  if (!f || !grid_ready(*f)) return;
  auto add_materials = [&](Plane& p, i16 wall_texture) {
    const TextureInfo* record = texture_record(wall_texture_res, wall_texture);
    Texture* plain = texture_of(record);
    Texture* outside =
        record ? texture_manager.get_texture(TextureTable::small_name(record->name), TextureManager::kKind2D, 0, 0)
               : nullptr;
    // Two materials are added in each case: when the small-name texture cannot be had, the plain
    // one stands in for it.
    for (Texture* t : {plain, outside ? outside : plain}) {
      // Adding may move the materials: the index first.
      const i32 index = p.add_materials(1);
      PlaneMaterial& m = p.materials[index];
      if (t) m.set_texture(0, t);
      m.effect = kStageOpaque;
      if (wall_mode == 1) {
        m.effect = kStageTranslucent;
        m.shade_mode = kFirstStageTranslucent;
        m.pass = kPassBlended;
      }
    }
    if (plain) texture_manager.release_texture(plain);
    if (outside) texture_manager.release_texture(outside);
  };
  if (SceneSector* s = CityView::storey_sector(*f); s && s->main_plane) add_materials(*s->main_plane, f->wall_texture);
  for (i32 i = f->room_count(); i >= 1; --i) {
    const u16 record = f->get_room(i);
    Room* r = walled_room(record);
    auto it = room_sectors.find(record);
    if (!r || it == room_sectors.end() || !it->second || !it->second->main_plane) continue;
    add_materials(*it->second->main_plane,
                  texture_record(wall_texture_res, r->wall_texture) ? r->wall_texture : f->wall_texture);
  }
  for (i32 d : {0, 2, 4, 6}) scan_wall_runs(*f, d);
  if (SceneSector* s = CityView::storey_sector(*f); s && s->main_plane) finish(*s->main_plane);
  for (auto& [record, sector] : room_sectors)
    if (sector && sector->main_plane && walled_room(u16(record))) finish(*sector->main_plane);
}

// Walks each row or column from its high end down and merges neighbouring cells into runs. If
// cells 2 to 4 match, the run opens at 4, and cell 1 closes it with upto = 2, so add_wall_run gets
// the low end first.
void CityView::scan_wall_runs(Floor& f, i32 direction) {
  const bool rows = direction == 0 || direction == 4;
  const i32 lines = rows ? f.height() : f.width();
  const i32 length = rows ? f.width() : f.height();
  for (i32 line = lines - 1; line >= 0; --line) {
    i32 open_at = -1, open_kind = 0;
    u8 open_code = 0;
    auto close = [&](i32 upto) {
      if (open_at < 0) return;
      if (rows)
        add_wall_run(f, direction, upto, line, open_at, line);
      else
        add_wall_run(f, direction, line, upto, line, open_at);
      open_at = -1;
    };
    for (i32 k = length - 1; k >= 0; --k) {
      const i32 col = rows ? k : line, row = rows ? line : k;
      const i32 kind = wall_face_kind(f, col, row, direction);
      const u8 code = f.cell_code(col, row);
      // Both kind and code must match, since add_wall_run reads the texture kind and the wall's
      // height pieces from the run's first cell alone.
      if (open_at >= 0 && kind == open_kind && code == open_code) continue;
      close(k + 1);
      if (kind > 0) open_at = k, open_kind = kind, open_code = code;
    }
    // A run that reaches the storey's edge is drawn too.
    close(0);
  }
}

void CityView::add_wall_run(Floor& f, i32 direction, i32 c1, i32 r1, i32 c2, i32 r2) {
  // The plane and wall texture of the room the first cell faces, else the
  // storey's.
  i32 nx = c1, ny = r1;
  step(direction, nx, ny);
  SceneSector* sector = CityView::storey_sector(f);
  i16 texture = f.wall_texture;
  if (Room* r = walled_room(f.get_room_at(nx, ny))) {
    auto it = room_sectors.find(r->room_recno);
    if (it != room_sectors.end() && it->second) {
      sector = it->second;
      if (texture_record(wall_texture_res, r->wall_texture)) texture = r->wall_texture;
    }
  }
  Plane* p = sector ? sector->main_plane : nullptr;
  if (!p) return;
  const TextureInfo* record = texture_record(wall_texture_res, texture);
  // find_texture looks for what build_walls has already put into the materials, and its result is
  // not released here, unlike that of get_texture.
  Texture* wanted = record ? texture_manager.find_texture(record->name) : nullptr;
  if (record && wall_face_kind(f, c1, r1, direction) == 2)
    if (Texture* outside = texture_manager.find_texture(TextureTable::small_name(record->name))) wanted = outside;
  u16 mat = 0;
  // Searches from the last material down; if nothing matches, material 0 is used.
  for (i32 m = p->material_count - 1; m >= 0; --m)
    if (p->materials[m].textures[0] == wanted) {
      mat = u16(m);
      break;
    }
  const float tile = record && record->width > 0 ? float(record->width) : 1.0f;

  // The pieces of the face: [bottom, top] with its number of bands.
  struct Piece {
    float bottom, top;
    i32 bands;
  };
  Piece pieces[2] = {{0, kWallTop, kFullBands}, {}};
  i32 count = 1;
  const u8 code = f.cell_code(c1, r1);
  // These codes show only the top band, from 128 to 160.
  if (code == 9 || code == 10 || code == 12) {
    pieces[0] = {kLowWallBottom, kWallTop, 1};
  } else if (code == 6 || code == 7) {
    // The wall is left open where its item sits. With a mount height of 48 and a top height of 64
    // the pieces run from 112 to 160 and from 0 to 48; with a mount height of 0 there is no lower
    // piece. Without a known item the full face stays.
    if (const Item* it = item_array[f.get_item2_at(c1, r1, Floor::kFilterAll)]; it && item_res.has_id(it->item_id)) {
      const float b = float(item_res[it->item_id].mount_height), t = float(item_res[it->item_id].top_height);
      pieces[0] = {b + t, kWallTop, 1};
      if (b > 0) pieces[count++] = {0, b, 1};
    }
  }

  // The face's ends, along-wall cell coordinates and normal.
  float sx = 0, sy = 0, ex = 0, ey = 0, s_along = 0, e_along = 0;
  D3DVECTOR normal{0, 0, 0};
  // Start and end are chosen so that one triangle order faces along the normal in all four
  // directions. Directions 4 and 6 run backwards, and their cell numbers are negated so the
  // texture coordinate still grows from start to end: for c1 = 2, c2 = 4 in direction 4, x goes
  // from 80 to 32 and along from -5 to -2.
  switch (direction) {
    case 0:
      sy = ey = float(r1) * kMeshCell, sx = float(c1) * kMeshCell, ex = float(c2 + 1) * kMeshCell;
      s_along = float(c1), e_along = float(c2 + 1), normal = {0, -1, 0};
      break;
    case 2:
      sx = ex = float(c2 + 1) * kMeshCell, sy = float(r1) * kMeshCell, ey = float(r2 + 1) * kMeshCell;
      s_along = float(r1), e_along = float(r2 + 1), normal = {1, 0, 0};
      break;
    case 4:
      sy = ey = float(r2 + 1) * kMeshCell, sx = float(c2 + 1) * kMeshCell, ex = float(c1) * kMeshCell;
      s_along = -float(c2 + 1), e_along = -float(c1), normal = {0, 1, 0};
      break;
    default:
      sx = ex = float(c1) * kMeshCell, sy = float(r2 + 1) * kMeshCell, ey = float(r1) * kMeshCell;
      s_along = -float(r2 + 1), e_along = -float(r1), normal = {-1, 0, 0};
      break;
  }
  const D3DCOLOR colour = ColorRGBA(0, 0, 0, kWallAlpha).to_d3dcolor();
  for (i32 k = 0; k < count; ++k) {
    const Piece& pc = pieces[k];
    const i32 b = pc.bands;
    // Two vertices for each band edge: a full face of 5 bands has 12 vertices and 10 triangles.
    const i32 base = p->add_vertices(2 * b + 2, 256);
    PlaneVertex1* v = vertices_from(*p, base);
    for (i32 i = 0; i < 2 * b + 2; ++i) {
      const i32 j = i / 2;
      // Heights go from the top down; in a full face j = 1 gives 128. The vertical texture
      // coordinate is measured from kWallTop, not from the piece, so a low wall shows just the top
      // fifth of the texture.
      const float z = pc.top - (pc.top - pc.bottom) * float(j) / float(b);
      const bool far = i % 2 != 0;
      put_vertex(v[i], far ? ex : sx, far ? ey : sy, z, normal, colour, (far ? e_along : s_along) / tile,
                 (kWallTop - z) / kWallTop);
    }
    const i32 t = p->add_triangles(2 * b, 256);
    for (i32 j = 0; j < b; ++j) {
      p->set_triangle(t + j, mat, u16(base + 2 * j), u16(base + 2 * j + 2), u16(base + 2 * j + 1));
      p->set_triangle(t + b + j, mat, u16(base + 2 * j + 1), u16(base + 2 * j + 2), u16(base + 2 * j + 3));
    }
  }
}

// Covers the wall cells with flat quads at kWallTop, all in the storey's mesh, even for walls
// round rooms.
void CityView::build_wall_tops() {
  Floor* f = get_floor();
  SceneSector* s = f ? CityView::storey_sector(*f) : nullptr;
  Plane* p = s ? s->main_plane : nullptr;
  if (!p || !grid_ready(*f)) return;
  const u16 mat = u16(p->add_materials(1));
  PlaneMaterial& m = p->materials[mat];
  m.ambient = kTopColour;
  m.shade_mode = kFirstStageTops;
  m.effect = kStageOpaque;
  if (wall_mode == 1) {
    m.effect = kStageTranslucent;
    m.pass = kPassBlended;
  }
  RectList cells;
  for (i32 y = 0; y < f->height(); ++y)
    for (i32 x = 0; x < f->width(); ++x)
      if (is_wall_top(f->cell_code(x, y))) cells.append(i16(x), i16(y), i16(x), i16(y));
  // Merges the single-cell rectangles, so the count is read only afterwards. The list is indexed
  // from 1.
  cells.optimize();
  const D3DCOLOR colour = kTopColour.to_d3dcolor();
  for (i32 i = 1; i <= cells.count(); ++i) {
    const Rect& r = cells[i];
    const float x1 = float(r.x1) * kMeshCell, y1 = float(r.y1) * kMeshCell;
    // Rectangles include their last cell, hence the + 1: cells (2, 3) to (5, 3) span x from 32 to
    // 96 and y from 48 to 64.
    const float x2 = float(r.x2 + 1) * kMeshCell, y2 = float(r.y2 + 1) * kMeshCell;
    const i32 base = p->add_vertices(4, 256);
    PlaneVertex1* v = vertices_from(*p, base);
    put_vertex(v[0], x1, y1, kWallTop, kUp, colour, 0, 0);
    put_vertex(v[1], x2, y1, kWallTop, kUp, colour, 0, 1);
    put_vertex(v[2], x1, y2, kWallTop, kUp, colour, 1, 0);
    put_vertex(v[3], x2, y2, kWallTop, kUp, colour, 1, 1);
    const i32 t = p->add_triangles(2, 256);
    p->set_triangle(t, mat, u16(base), u16(base + 1), u16(base + 2));
    p->set_triangle(t + 1, mat, u16(base + 2), u16(base + 1), u16(base + 3));
  }
  finish(*p);
}
