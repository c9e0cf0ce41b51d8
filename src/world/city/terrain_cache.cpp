// A node's terrain cache MAP\<map>\<node>.pln: the finished terrain meshes
// of its sectors, so that a load can skip the terrain build.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/err.h"
#include "core/file.h"
#include "core/game_config.h"
#include "gfx/sys3d.h"
#include "gfx/texture.h"
#include "mesh/plane.h"
#include "mesh/plane_material.h"
#include "platform/ascii_text.h"
#include "platform/bytes.h"
#include "scene/light_sys.h"
#include "scene/scene_sector.h"
#include "world/city/city_map.h"

namespace {

// load_terrain_cache rejects a file with any other number, so a change to the block or directory
// layout needs a new value here.
constexpr u32 kCacheVersion = 3;
// One directory entry: 34 name bytes, a two-byte sector number and a four-byte offset, 34 + 2 + 4
// = 40.
constexpr u32 kEntrySize = 40;

bool sky_variant() { return game_config.city_scene_switch != 0 && !equal_nocase(light_sys.sky_model_name, "none"); }

// The modes come in pairs that differ by the sky, and the current setting picks the member
// whichever was stored: 28 loaded without the sky becomes 25, and 25 stays 25. Modes outside the
// pairs fall back to 22 or 0x20000.
u32 cache_render_mode(u32 stored, bool sky) {
  switch (stored) {
    case 24:
    case 27:
      return sky ? 27 : 24;
    case 25:
    case 28:
      return sky ? 28 : 25;
    case 26:
    case 29:
      return sky ? 29 : 26;
    case 34:
    case 36:
      return sky ? 36 : 34;
    case 35:
    case 37:
      return sky ? 37 : 35;
    default:
      return sky ? 22 : 0x20000;
  }
}

// Bounds of the vertex positions as {centre, radius}.
void mesh_sphere(Plane& mesh, float* sphere) {
  i32 record = 0;
  const u8* v = mesh.get_vertex_data(&record);
  float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
  // Null data, a record too short for three floats or an empty mesh leaves the box at zero, which
  // gives a sphere of radius 0 at the origin.
  for (i32 i = 0; v && record >= 12 && i < mesh.vertex_count; ++i) {
    float p[3];
    std::memcpy(p, v + size_t(i) * size_t(record), sizeof p);
    for (int k = 0; k < 3; ++k) {
      // The first vertex seeds the box; starting from the zeros would pull the origin into the
      // bounds of a distant mesh.
      lo[k] = i == 0 ? p[k] : std::min(lo[k], p[k]);
      hi[k] = i == 0 ? p[k] : std::max(hi[k], p[k]);
    }
  }
  // The radius is half the box's diagonal: a box of 2 x 2 x 1 gives 1 + 1 + 0.25 = 2.25, so 1.5.
  float d = 0;
  for (int k = 0; k < 3; ++k) {
    sphere[k] = (lo[k] + hi[k]) * 0.5f;
    d += (lo[k] - sphere[k]) * (lo[k] - sphere[k]);
  }
  sphere[3] = std::sqrt(d);
}

}  // namespace

u8 terrain_drops_white_lightmaps = 1;

void drop_white_lightmaps(Plane& mesh) {
  if (!terrain_drops_white_lightmaps) return;
  for (i32 m = 0; m < mesh.material_count; ++m) {
    PlaneMaterial& mat = mesh.materials[m];
    // The lit modes (one or two ground textures, with and without the sky),
    // the unlit mode they become and the lightmap's stage.
    u32 unlit = 0;
    i32 stage = 1;
    switch (mat.shade_mode) {
      case 25:
        unlit = 0x20000;
        break;
      case 28:
        unlit = 22;
        break;
      case 26:
        unlit = 24, stage = 2;
        break;
      case 29:
        unlit = 27, stage = 2;
        break;
      default:
        continue;
    }
    // Mode and texture change together: 29 with a white texture at stage 2 becomes 27 with that
    // stage empty. A material without a lightmap keeps its mode.
    Texture* lightmap = mat.textures[stage];
    if (!lightmap || !lightmap->every_texel_white()) continue;
    mat.shade_mode = unlit;
    mat.set_texture(stage, nullptr);
  }
}

bool terrain_lightmap_capable() {
  // The low 16 bits of FVFCaps hold the number of texture coordinate sets the device takes.
  return sys3d.caps.MaxSimultaneousTextures >= 3 && (sys3d.caps.FVFCaps & 0xFFFF) >= 4;
}

i32 CityMapNode::load_terrain_cache(const char* path) {
  File f;
  if (!f.open(path, 0)) return 0;
  const i32 size = f.size();
  std::vector<u8> bytes(size_t(std::max(size, 0)));
  if (size > 0 && f.read(bytes.data(), u32(size)) != 1) return 0;
  return load_terrain_cache(bytes.data(), u32(bytes.size()));
}

// The file is a 16-byte header, a directory and the blocks it points to. A refused header or
// directory returns 0; after that an unusable entry is skipped alone and the result is still 1.
i32 CityMapNode::load_terrain_cache(const u8* data, u32 size) {
  ByteReader r(data, size);
  const u32 lightmap = r.take_u32();
  const u32 version = r.take_u32();
  const u32 n = r.take_u32();
  const u32 k = r.take_u32();
  if (!r.ok()) return 0;
  // The flag must agree with the device in both directions, so a cache without lightmaps is
  // refused on a capable device too.
  if ((lightmap != 0) != terrain_lightmap_capable()) return 0;
  if (version != kCacheVersion) {
    err.message("invalid pln format");
    return 0;
  }
  // The directory must lie in the file and list at most n blocks.
  if (k > n || !r.has((size_t(n) + 1) * kEntrySize)) return 0;
  const bool sky = sky_variant();
  for (u32 i = 0; i < k; ++i) {
    // Entries follow the four header words, so entry 2 starts at 16 + 2 x 40 = 96.
    ByteReader e(data + 16 + size_t(i) * kEntrySize, kEntrySize);
    char entry_name[35] = {};
    e.take_bytes(entry_name, 34);
    const i16 s = e.take_i16();
    const u32 offset = e.take_u32();
    SceneSector* sector = nullptr;
    // The stored number is a shortcut that counts when the name there still matches; after a
    // renumbering the search by name finds the sector.
    if (s >= 1 && s <= sector_count() && std::strcmp(sector_name(s), entry_name) == 0)
      sector = get_sector(s);
    else
      sector = find_sector(entry_name);
    if (!sector) continue;
    // Offsets count from the start of the file, hence a fresh reader over all of it. The 1 and the
    // 33 name bytes are what write_sector_block puts before the chunks.
    ByteReader b(data, size);
    if (!b.seek(offset) || b.take_u32() != 1 || !b.skip(33)) continue;
    auto* mesh = new Plane(1, 0);
    if (!mesh->read_chunks(b, 0)) {
      delete mesh;
      continue;
    }
    mesh->owner_kind = 10;
    mesh->set_owner(this);
    mesh->set_render_flag(1);
    mesh->detail_min_a = 10;
    mesh->group_triangles_by_material(false);
    float sphere[4];
    mesh_sphere(*mesh, sphere);
    sector->set_plane(mesh, sphere);
    for (i32 m = 0; m < mesh->material_count; ++m) {
      PlaneMaterial& mat = mesh->materials[m];
      mat.shade_mode = cache_render_mode(mat.shade_mode, sky);
      if (sky) {
        mat.power = 20.0f;
        mat.specular.r = mat.specular.g = mat.specular.b = 255;
      }
    }
    if (sky) mesh->set_flag_bit6(true);
    drop_white_lightmaps(*mesh);
  }
  return 1;
}

// A sector without a main plane writes no bytes and still returns 1.
i32 CityMapNode::write_sector_block(ByteWriter& out, i32 s) const {
  const SceneSector* sector = get_sector(s);
  if (!sector || !sector->main_plane) return 1;
  out.put_u32(1);
  // The name field has a fixed 33 bytes: longer names are cut to 32, and the zero fill supplies
  // the terminator.
  char stored[33] = {};
  std::strncpy(stored, sector_name(s), 32);
  out.put_bytes(stored, 33);
  sector->main_plane->write_chunks(out);
  return 1;
}
