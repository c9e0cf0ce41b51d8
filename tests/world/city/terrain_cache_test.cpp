// Terrain caches: meshes given to the sectors they name, the device and
// version checks, the render-mode table and damaged files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/game_config.h"
#include "gfx/sys3d.h"
#include "lib/grid_writer.h"
#include "lib/res_writer.h"
#include "lib/scene_script_writer.h"
#include "lib/terrain_cache_writer.h"
#include "mesh/plane.h"
#include "mesh/plane_material.h"
#include "platform/bytes.h"
#include "scene/light_sys.h"
#include "scene/scene.h"
#include "scene/scene_sector.h"
#include "support/test_support.h"
#include "world/city/city_map.h"

namespace {

using kvtools::TerrainCacheBlock;
using kvtools::TerrainCacheDef;

// A triangle from (0, 0, 0) to (10, 20, 4) with one material per mode.
std::unique_ptr<Plane> triangle(std::initializer_list<u32> modes) {
  auto p = std::make_unique<Plane>(1, 0);
  p->init(0, 0, 0, 1);
  p->add_vertices(3, 0);
  i32 record = 0;
  // The record size in bytes comes back through the out parameter, and the loop below steps by it,
  // so the helper need not know the vertex format. It writes just the position, at the head of
  // each record.
  u8* v = p->get_vertex_data(&record);
  const float points[3][3] = {{0, 0, 0}, {10, 0, 4}, {0, 20, 0}};
  for (int i = 0; i < 3; ++i) std::memcpy(v + i * record, points[i], sizeof points[i]);
  p->add_triangles(1, 0);
  for (u16 c = 0; c < 3; ++c) p->triangles[c] = c;
  p->triangle_materials[0] = 0;
  // Filling on from the first new index keeps the order of `modes`, so materials[i] in the tests
  // is the i-th mode passed in.
  const i32 first = p->add_materials(i32(modes.size()));
  i32 m = first;
  for (u32 mode : modes) p->materials[m++].shade_mode = mode;
  return p;
}

// One node with three named sectors, in a scene of the fixture's own. The tests hand the node
// cache images and read the outcome from its sectors. The device caps, the scene switch and the
// sky name are globals that the loader's answer depends on, so they are saved before a test and
// put back after it.
class TerrainCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_caps_ = sys3d.caps;
    saved_switch_ = game_config.city_scene_switch;
    std::memcpy(saved_sky_, light_sys.sky_model_name, sizeof saved_sky_);
    set_lightmap(false);
    game_config.city_scene_switch = 0;
    scene_.init();
    map_.scene = &scene_;
    node_ = map_.get_node(map_.add_nodes(1));
    // Sectors are numbered from 1 in the order they are added: the default sector is 1, Quay 2 and
    // Hill 3. The tests rely on these numbers.
    for (const char* name : {"Default scene sector", "Quay", "Hill"}) node_->set_sector_name(node_->add_sector(), name);
  }
  void TearDown() override {
    map_.release();
    map_.scene = nullptr;
    sys3d.caps = saved_caps_;
    game_config.city_scene_switch = saved_switch_;
    std::memcpy(light_sys.sky_model_name, saved_sky_, sizeof saved_sky_);
  }
  // Moves the device between the two kinds a cache can be built for. The low word of FVFCaps is
  // the number of texture coordinate sets, so this is 3 textures with 4 sets against 2 with 2.
  static void set_lightmap(bool on) {
    sys3d.caps.MaxSimultaneousTextures = on ? 3 : 2;
    sys3d.caps.FVFCaps = on ? 0x10004 : 0x10002;
  }
  // The image is freed on return, so meshes the node keeps must not point into it.
  i32 load(const TerrainCacheDef& d) {
    const auto bytes = kvtools::make_terrain_cache(d);
    return node_->load_terrain_cache(bytes.data(), u32(bytes.size()));
  }

  Scene scene_;
  CityMap map_;
  CityMapNode* node_ = nullptr;
  D3DCAPS9 saved_caps_{};
  u8 saved_switch_ = 0;
  char saved_sky_[sizeof light_sys.sky_model_name] = {};
};

TEST_F(TerrainCacheTest, MeshesGoToTheirSectorsByNumberOrName) {
  auto a = triangle({27, 1});
  auto b = triangle({35});
  TerrainCacheDef d;
  d.sector_count = 3;
  // "Hill" under the number of "Quay": found by name; "quay" by name too.
  d.blocks = {{"Hill", 2, a.get()}, {"quay", 3, b.get()}, {"Gone", 1, b.get()}};
  ASSERT_EQ(load(d), 1);
  // "Gone" came with number 1, but no sector has that name. A number whose name does not match
  // places nothing, and the load still answers 1.
  EXPECT_EQ(node_->get_sector(1)->main_plane, nullptr);
  const Plane* hill = node_->get_sector(3)->main_plane;
  ASSERT_NE(hill, nullptr);
  ASSERT_NE(node_->get_sector(2)->main_plane, nullptr);
  EXPECT_EQ(hill->owner_kind, 10u);
  EXPECT_EQ(hill->owner, node_);
  EXPECT_EQ(hill->render_flag, 1u);
  EXPECT_EQ(hill->detail_min_a, 10);
  ASSERT_EQ(hill->material_count, 2);
  // With the scene switch at 0 the mode table turns 27 into 24 and 1 into 0x20000; 35 below passes
  // through unchanged.
  EXPECT_EQ(hill->materials[0].shade_mode, 24u);
  EXPECT_EQ(hill->materials[1].shade_mode, 0x20000u);
  EXPECT_EQ(node_->get_sector(2)->main_plane->materials[0].shade_mode, 35u);
  const float* s = node_->get_sector(3)->sphere;
  EXPECT_FLOAT_EQ(s[0], 5);
  EXPECT_FLOAT_EQ(s[1], 10);
  EXPECT_FLOAT_EQ(s[2], 2);
  // The sphere comes from the triangle's bounds, 10 x 20 x 4: the centre is (5, 10, 2) and the
  // radius is the half diagonal, sqrt(129), about 11.36.
  EXPECT_FLOAT_EQ(s[3], std::sqrt(25.f + 100.f + 4.f));
}

TEST_F(TerrainCacheTest, SkyVariantTakesTheOtherColumn) {
  game_config.city_scene_switch = 1;
  std::strcpy(light_sys.sky_model_name, "clouds");
  auto a = triangle({24, 1, 36});
  TerrainCacheDef d;
  d.sector_count = 3;
  d.blocks = {{"Quay", 2, a.get()}};
  ASSERT_EQ(load(d), 1);
  const Plane* p = node_->get_sector(2)->main_plane;
  ASSERT_NE(p, nullptr);
  // The reverse of the plain case: 24 becomes 27, and 1 becomes 22 instead of 0x20000. Mode 36 is
  // left as it is.
  EXPECT_EQ(p->materials[0].shade_mode, 27u);
  EXPECT_EQ(p->materials[1].shade_mode, 22u);
  EXPECT_EQ(p->materials[2].shade_mode, 36u);
  EXPECT_FLOAT_EQ(p->materials[0].power, 20);
  EXPECT_EQ(p->materials[0].specular.g, 255);
  EXPECT_TRUE(p->flags & Plane::kFlagBit6);
  // A sky named "NONE" is no sky.
  std::strcpy(light_sys.sky_model_name, "NONE");
  // The sector still holds the mesh of the first load, so finding 24 here instead of 27 also shows
  // that a second load replaces it.
  ASSERT_EQ(load(d), 1);
  EXPECT_EQ(node_->get_sector(2)->main_plane->materials[0].shade_mode, 24u);
}

TEST_F(TerrainCacheTest, RefusedCaches) {
  auto a = triangle({24});
  TerrainCacheDef good;
  good.sector_count = 3;
  good.blocks = {{"Quay", 2, a.get()}};
  kvtest::BoxRecorder boxes;
  // Built for the other kind of device, both ways.
  TerrainCacheDef lit = good;
  lit.lightmap = 1;
  EXPECT_EQ(load(lit), 0);
  set_lightmap(true);
  EXPECT_EQ(load(good), 0);
  // The image refused a moment ago is taken once the device matches. A mismatch of device raises
  // no message box, unlike the wrong version below.
  EXPECT_EQ(load(lit), 1);
  EXPECT_TRUE(boxes.calls.empty());
  set_lightmap(false);
  TerrainCacheDef old = good;
  old.version = 2;
  EXPECT_EQ(load(old), 0);
  ASSERT_EQ(boxes.calls.size(), 1u);
  EXPECT_NE(boxes.calls[0].text.find("invalid pln format"), std::string::npos);
  // More blocks than sectors, a head cut short.
  auto bytes = kvtools::make_terrain_cache(good);
  // The head is four 32-bit words, with n at byte 8 and k at byte 12. The image has n = 3 and k =
  // 1, so clearing the low byte is enough to make n zero.
  bytes[8] = 0;  // n = 0 < k
  EXPECT_EQ(node_->load_terrain_cache(bytes.data(), u32(bytes.size())), 0);
  // One byte less than the 16-byte head.
  EXPECT_EQ(node_->load_terrain_cache(bytes.data(), 15), 0);
  // A directory of 2^32 - 1 entries, whose size wraps in 32 bits.
  const u8 huge[16] = {0, 0, 0, 0, u8(bytes[4]), u8(bytes[5]), u8(bytes[6]), u8(bytes[7]), 0xFF, 0xFF, 0xFF, 0xFF, 1};
  // A directory has n + 1 entries of 40 bytes. With n = 0xFFFFFFFF the count itself wraps to 0 in
  // 32 bits, and the directory would seem to fit a file that ends after its head. The version word
  // is copied from a good image so that the count is what decides.
  EXPECT_EQ(node_->load_terrain_cache(huge, sizeof huge), 0);
}

TEST_F(TerrainCacheTest, DamagedEntriesAreSkipped) {
  auto a = triangle({24});
  TerrainCacheDef d;
  d.sector_count = 3;
  EXPECT_EQ(load(d), 1);  // k = 0
  d.blocks = {{"Quay", 2, a.get(), 2}, {"Hill", 3, a.get()}};
  ASSERT_EQ(load(d), 1);
  EXPECT_EQ(node_->get_sector(2)->main_plane, nullptr);
  // Hill comes after the damaged Quay entry, so a bad entry must not end the walk through the
  // directory.
  EXPECT_NE(node_->get_sector(3)->main_plane, nullptr);
  const auto full = kvtools::make_terrain_cache(d);
  // Offsets past the end and images cut at any byte read nothing wrong.
  for (size_t cut = 16; cut < full.size(); cut += 5) {
    auto bytes = full;
    bytes.resize(cut);
    // The head and the directory of 3 + 1 entries take 16 + 160 = 176 bytes. A cut at 171 is
    // refused; from 176 on the directory is whole and the load answers 1, even with the blocks
    // missing.
    EXPECT_EQ(node_->load_terrain_cache(bytes.data(), u32(bytes.size())), cut >= 16 + 4 * 40 ? 1 : 0) << cut;
  }
}

TEST_F(TerrainCacheTest, SectorBlocksRoundTrip) {
  ByteWriter w;
  EXPECT_EQ(node_->write_sector_block(w, 2), 1);
  EXPECT_EQ(w.size(), 0u);  // no mesh, no block
  auto a = triangle({26});
  const float sphere[4] = {0, 0, 0, 1};
  // release() hands the mesh to the sector and leaves the unique_ptr empty, so it is not deleted a
  // second time.
  node_->get_sector(2)->set_plane(a.release(), sphere);
  ASSERT_EQ(node_->write_sector_block(w, 2), 1);
  // The block as the builder places it after a one-entry directory.
  const auto block = w.take();
  ByteWriter file;
  // Device kind, version, n and k. The file counts one sector while the node has three, and it
  // still loads.
  file.put_u32(0), file.put_u32(3), file.put_u32(1), file.put_u32(1);
  char name[34] = "Quay";
  // An entry is 34 bytes of zero-padded name, a 2-byte number and a 4-byte offset, 40 in all. Two
  // entries after the head put the block at 16 + 80 = 96.
  file.put_bytes(name, 34), file.put_i16(2), file.put_u32(16 + 80);
  // The nameless closing entry gives the offset where the last block ends.
  file.put_zeros(34), file.put_i16(0), file.put_u32(u32(16 + 80 + block.size()));
  file.put_bytes(block.data(), block.size());
  const auto bytes = file.take();
  // Emptied first, so that the mesh found afterwards can only come from the file.
  node_->get_sector(2)->set_plane(nullptr, sphere);
  ASSERT_EQ(node_->load_terrain_cache(bytes.data(), u32(bytes.size())), 1);
  ASSERT_NE(node_->get_sector(2)->main_plane, nullptr);
  EXPECT_EQ(node_->get_sector(2)->main_plane->vertex_count, 3);
}

}  // namespace

namespace {

kvtools::ResRecord cache_test_text(const std::string& name, const kvtools::Bytes& bytes) { return {name, bytes}; }

// A node's load takes its cache only while the cache is newer than the
// node's archive; the grid then gives only its texture table.
TEST(TerrainCacheLoad, CurrentCachesOnly) {
  const std::string dir = kvtest::fresh_dir("terrain_cache_load");
  ASSERT_EQ(chdir(dir.c_str()), 0);
  const D3DCAPS9 caps = sys3d.caps;
  // Keeps the device on the side without lightmaps, the kind this cache is written for.
  sys3d.caps.MaxSimultaneousTextures = 1;
  auto text = [](const std::string& s) { return kvtools::Bytes(s.begin(), s.end()); };
  kvtest::write_file("MAP/CACHE/CACHE_11.res",
                     kvtools::make_res_lx({cache_test_text("11.STG", text(kvtools::make_scene11_script(128)))}));
  kvtest::write_file("MAP/CACHE/CACHE_CACHE.res",
                     kvtools::make_res_lx({cache_test_text(
                         "CACHE.WOR", text(kvtools::make_world_file(1, 1, {{"N", 256, 256, 0, true, 512, 512}})))}));
  kvtools::SceneScriptDef script;
  script.grid_width = script.grid_height = 4;
  script.sectors = {{"Default scene sector", 0, 512, 0, 512, 0, 0}};
  kvtools::GridFileDef grid;
  grid.width = grid.height = 4;
  grid.textures = {"grass", "road"};
  kvtools::grid_point(grid, 1, 1).present = true;
  kvtest::write_file("MAP/CACHE/CACHE_N.res",
                     kvtools::make_res_lx({cache_test_text("N.STG", text(kvtools::make_scene_script(script))),
                                           cache_test_text("N.GR2", kvtools::make_grid_file(grid))}));
  auto mesh = triangle({24});
  TerrainCacheDef cache;
  cache.sector_count = 1;
  cache.blocks = {{"Default scene sector", 1, mesh.get()}};
  kvtest::write_file("MAP/CACHE/N.pln", kvtools::make_terrain_cache(cache));
  namespace fs = std::filesystem;
  const auto archive_time = fs::last_write_time("MAP/CACHE/CACHE_N.res");
  // The newer case has to run first, while N.pln still holds the triangle: building from the grid
  // can write a cache of its own to that path.
  for (bool newer : {true, false}) {
    // Setting the times 10 seconds either side of the archive's avoids waiting and does not depend
    // on the file system's clock resolution.
    fs::last_write_time("MAP/CACHE/N.pln", archive_time + std::chrono::seconds(newer ? 10 : -10));
    CityMap map;
    map.init(0, "CACHE", nullptr, nullptr);
    map.create_scene();
    CityMapNode* n = map.get_node(1);
    n->load_once(-1);
    // A stale cache is passed over and the terrain built from the grid.
    const Plane* m = n->get_sector(1)->main_plane;
    EXPECT_NE(m, nullptr);
    // Three vertices mark the triangle from the cache; terrain built from the grid has another
    // count. The null check is needed because the EXPECT above does not stop the test.
    EXPECT_EQ(m && m->vertex_count == 3, newer);
    EXPECT_EQ(n->texture_table.size(), 2u);
    map.release();
  }
  sys3d.caps = caps;
  ASSERT_EQ(chdir(kvtest::work_dir().c_str()), 0);
}

}  // namespace
