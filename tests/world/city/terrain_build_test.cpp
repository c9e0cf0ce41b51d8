// Terrain meshes built from ".gri" ground grids: vertices, the split of
// cells, subdivided cells, materials, the sky variant and the cache written
// beside them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/game_config.h"
#include "core/plasma.h"
#include "gfx/sys3d.h"
#include "gfx/tex_dir.h"
#include "gfx/texture_fixture.h"
#include "gfx/texture_manager.h"
#include "lib/grid_writer.h"
#include "lib/image_writers.h"
#include "lib/res_writer.h"
#include "lib/scene_script_writer.h"
#include "mesh/plane.h"
#include "mesh/plane_material.h"
#include "platform/bytes.h"
#include "platform/file_io.h"
#include "scene/light3d.h"
#include "scene/light_sys.h"
#include "scene/scene.h"
#include "scene/scene_sector.h"
#include "support/test_support.h"
#include "terrain_picture.h"
#include "world/city/city_map.h"
#include "world/city/scene_grid.h"

namespace {

using kvtools::GridFileDef;
using kvtools::GridPointDef;

struct BuiltVertex {
  float pos[3];
  float normal[3];
  u8 blue, green, red, alpha;
  float u, v;
};

BuiltVertex vertex(const Plane& p, i32 i) {
  i32 record = 0;
  const u8* d = p.get_vertex_data(&record);
  BuiltVertex v;
  std::memcpy(&v, d + size_t(i) * size_t(record), sizeof v);
  return v;
}

// The vertex of a mesh at a world position (x, y), or -1.
i32 vertex_at(const Plane& p, float x, float y) {
  for (i32 i = 0; i < p.vertex_count; ++i) {
    const BuiltVertex v = vertex(p, i);
    if (v.pos[0] == x && v.pos[1] == y) return i;
  }
  return -1;
}

// A 4 x 3 node at the origin, cell size 100, with three sectors; the test
// directory holds MAP/TB/ for the cache.
class TerrainBuildTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = kvtest::fresh_dir("terrain_build");
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    std::filesystem::create_directories("MAP/TB");
    saved_caps_ = sys3d.caps;
    saved_switch_ = game_config.city_scene_switch;
    std::memcpy(saved_sky_, light_sys.sky_model_name, sizeof saved_sky_);
    sys3d.caps.MaxSimultaneousTextures = 2;
    game_config.city_scene_switch = 0;
    std::snprintf(light_sys.sky_model_name, sizeof light_sys.sky_model_name, "none");
    scene_.init();
    map_.scene = &scene_;
    map_.cell_size = 100;
    std::snprintf(map_.map_name, sizeof map_.map_name, "TB");
    node_ = map_.get_node(map_.add_nodes(1));
    std::snprintf(node_->name, sizeof node_->name, "Field");
    node_->grid_width = 4;
    node_->grid_height = 3;
    for (const char* name : {"Default scene sector", "Meadow", "Hill"})
      node_->set_sector_name(node_->add_sector(), name);
    heights_.init(4, 3, 0);
    alphas_.init(4, 3, 0);
    def_.layered = false;
    def_.width = 4;
    def_.height = 3;
    def_.repeat = 2;
    def_.sector_names = {"Meadow", "Hill"};
    def_.textures = {"grass", "sand"};
    kvtools::grid_point(def_, 4, 3);
  }
  void TearDown() override {
    grid_cells_clear();
    map_.release();
    map_.scene = nullptr;
    sys3d.caps = saved_caps_;
    game_config.city_scene_switch = saved_switch_;
    std::memcpy(light_sys.sky_model_name, saved_sky_, sizeof saved_sky_);
    ASSERT_EQ(chdir(kvtest::work_dir().c_str()), 0);
  }
  GridPointDef& cell(int x, int y, int sector, std::array<int, 4> textures = {1, 0, 0, 0}) {
    GridPointDef& p = kvtools::grid_point(def_, x, y);
    p.present = true;
    p.sector_index = sector;
    p.texture_index = textures;
    return p;
  }
  void build(const char* cache = "MAP\\TB\\Field.pln") {
    const auto bytes = kvtools::make_grid_file(def_);
    ASSERT_EQ(node_->read_grid_gri(bytes.data(), u32(bytes.size()), heights_, alphas_, grid_), 1);
    node_->build_terrain_gri(heights_, alphas_, grid_, cache);
  }
  const Plane* mesh(int s) const { return node_->get_sector(s)->main_plane; }

  std::string dir_;
  Scene scene_;
  CityMap map_;
  CityMapNode* node_ = nullptr;
  Plasma heights_, alphas_;
  GridColumns<GridPointGri> grid_;
  GridFileDef def_;
  D3DCAPS9 saved_caps_{};
  u8 saved_switch_ = 0;
  char saved_sky_[sizeof light_sys.sky_model_name] = {};
};

TEST_F(TerrainBuildTest, NoCellsNoMeshNoCache) {
  build();
  for (int s = 1; s <= 3; ++s) EXPECT_EQ(mesh(s), nullptr);
  EXPECT_FALSE(std::filesystem::exists("MAP/TB/Field.pln"));
}

// Cells (1, 1) and (2, 1) of the meadow: one vertex per grid point of the
// rectangle, colours, alphas, texture coordinates, heights, normals and the
// chessboard split.
TEST_F(TerrainBuildTest, PlainCellsVerticesAndSplit) {
  cell(1, 1, 1);
  cell(2, 1, 1);
  GridPointDef& p = kvtools::grid_point(def_, 2, 2);
  p.red = 10;
  p.green = 20;
  p.blue = 30;
  p.alpha_byte = 55;
  p.height = 40;
  build();
  const Plane* m = mesh(2);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(mesh(1), nullptr);
  ASSERT_EQ(m->vertex_count, 3 * 2);
  EXPECT_EQ(m->vertex_format, 1);
  EXPECT_EQ(m->owner_kind, 10u);
  EXPECT_EQ(m->owner, node_);
  EXPECT_EQ(m->render_flag, 1u);
  EXPECT_EQ(m->detail_min_a, 10);
  const i32 i = vertex_at(*m, 200, 200);
  ASSERT_GE(i, 0);
  const BuiltVertex v = vertex(*m, i);
  EXPECT_EQ(v.red, 10);
  EXPECT_EQ(v.green, 20);
  EXPECT_EQ(v.blue, 30);
  EXPECT_EQ(v.alpha, 200);  // 255 - 55
  EXPECT_FLOAT_EQ(v.pos[2], 40);
  // u = (maxy + 1 - py) / R, v = (maxx + 1 - px) / R with R = 2.
  EXPECT_FLOAT_EQ(v.u, 0);
  EXPECT_FLOAT_EQ(v.v, 0.5f);
  // (2, 1), one cell inside the border, is tilted by the slope up to
  // (2, 2), not given the border normal.
  const BuiltVertex t = vertex(*m, vertex_at(*m, 200, 100));
  EXPECT_LT(t.normal[2], 0.999f);
  EXPECT_GT(t.normal[2], 0.7f);
  EXPECT_NEAR(std::hypot(t.normal[0], t.normal[1], t.normal[2]), 1.0f, 1e-5f);
  // Equal materials joined: both cells use grass alone.
  ASSERT_EQ(m->material_count, 1);
  EXPECT_EQ(m->materials[0].shade_mode, 0x20000u);
  // Blend mode 0, drawn in the opaque pass.
  EXPECT_EQ(m->materials[0].effect, 0u);
  EXPECT_EQ(m->materials[0].pass, 1u);
  ASSERT_EQ(m->triangle_count, 4);
  auto corner = [&](i32 t, int k) {
    const BuiltVertex c = vertex(*m, m->triangles[t * 3 + k]);
    return std::pair<int, int>(int(c.pos[0]) / 100, int(c.pos[1]) / 100);
  };
  // Triangles are grouped by material, so each is looked for: (1, 1) is
  // even, (2, 1) odd.
  std::vector<std::vector<std::pair<int, int>>> tris;
  for (i32 t = 0; t < 4; ++t) tris.push_back({corner(t, 0), corner(t, 1), corner(t, 2)});
  using P = std::vector<std::pair<int, int>>;
  const std::vector<P> want = {
      {{1, 1}, {2, 1}, {2, 2}}, {{1, 1}, {2, 2}, {1, 2}}, {{2, 1}, {3, 1}, {2, 2}}, {{2, 2}, {3, 1}, {3, 2}}};
  for (const P& w : want) EXPECT_NE(std::find(tris.begin(), tris.end(), w), tris.end());
}

TEST_F(TerrainBuildTest, BorderNormalsAndHolesKept) {
  // Cells (0, 0) and (3, 2): the rectangle holds 5 x 4 grid points, most
  // of them used by no triangle.
  cell(0, 0, 1);
  cell(3, 2, 1, {1, 2, 0, 0});
  kvtools::grid_point(def_, 1, 1).height = 90;
  build();
  const Plane* m = mesh(2);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->vertex_count, 5 * 4);
  EXPECT_EQ(m->triangle_count, 4);
  for (auto [x, y] : {std::pair{0, 0}, {4, 1}, {2, 3}, {0, 2}}) {
    const BuiltVertex v = vertex(*m, vertex_at(*m, float(x * 100), float(y * 100)));
    EXPECT_EQ(v.normal[0], 0) << x << "," << y;
    EXPECT_EQ(v.normal[1], 0);
    EXPECT_FLOAT_EQ(v.normal[2], 0.7f);
  }
  // An unused inner grid point keeps its height.
  EXPECT_FLOAT_EQ(vertex(*m, vertex_at(*m, 100, 100)).pos[2], 90);
  // Different textures: two materials, the second with two textures.
  ASSERT_EQ(m->material_count, 2);
  EXPECT_EQ(m->materials[0].shade_mode + m->materials[1].shade_mode, 0x20000u + 24u);
}

// A sector of only subdivided cells: no flat grid vertices; sample colours,
// the alpha field's own value and the samples' heights.
TEST_F(TerrainBuildTest, SubdividedCellOnly) {
  GridPointDef& p = cell(1, 1, 2);
  p.subdivision = 1;
  for (unsigned k = 0; k < 9; ++k) p.samples.push_back({u8(k), 0, 0, 100 + 10 * k});
  p.alpha_byte = 60;
  kvtools::grid_point(def_, 2, 1).alpha_byte = 80;
  build();
  const Plane* m = mesh(3);
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->vertex_count, 9);
  EXPECT_EQ(m->triangle_count, 8);
  // Sub-row i, sub-column j is vertex i * 3 + j and takes sample j * 3 + i.
  for (int i = 0; i <= 2; ++i)
    for (int j = 0; j <= 2; ++j) {
      const BuiltVertex v = vertex(*m, i * 3 + j);
      EXPECT_FLOAT_EQ(v.pos[0], 100 + 50 * j);
      EXPECT_FLOAT_EQ(v.pos[1], 100 + 50 * i);
      EXPECT_EQ(v.red, j * 3 + i);
      EXPECT_FLOAT_EQ(v.pos[2], float(100 + 10 * (j * 3 + i)));
    }
  EXPECT_EQ(vertex(*m, 0).alpha, 60);  // the complement itself
  EXPECT_EQ(vertex(*m, 1).alpha, 70);  // halfway to (2, 1)
  // Sub-square (0, 0) is even, (0, 1) odd.
  const u16 even[6] = {0, 1, 4, 0, 4, 3};
  const u16 odd[6] = {1, 2, 4, 4, 2, 5};
  std::vector<u16> got(m->triangles, m->triangles + 24);
  EXPECT_NE(std::search(got.begin(), got.end(), even, even + 6), got.end());
  EXPECT_NE(std::search(got.begin(), got.end(), odd, odd + 6), got.end());
}

// Touching sectors keep their own border rows; the cache holds the sectors
// that own cells (k below n) and gives back equal meshes.
TEST_F(TerrainBuildTest, SectorsAndCacheRoundTrip) {
  cell(0, 0, 1);
  cell(1, 0, 2);
  build();
  const Plane* a = mesh(2);
  const Plane* b = mesh(3);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->vertex_count, 4);
  EXPECT_EQ(b->vertex_count, 4);
  EXPECT_GE(vertex_at(*a, 100, 0), 0);
  EXPECT_GE(vertex_at(*b, 100, 0), 0);
  std::vector<u8> bytes;
  ASSERT_TRUE(plat::read_whole_file("MAP\\TB\\Field.pln", bytes));
  ByteReader r(bytes.data(), bytes.size());
  EXPECT_EQ(r.take_u32(), 0u);
  EXPECT_EQ(r.take_u32(), 3u);
  EXPECT_EQ(r.take_u32(), 3u);
  EXPECT_EQ(r.take_u32(), 2u);
  // Entry k holds only the end offset.
  u32 end = 0;
  std::memcpy(&end, bytes.data() + 16 + 2 * 40 + 36, 4);
  EXPECT_EQ(end, bytes.size());
  std::vector<u8> built[2];
  for (int s = 2; s <= 3; ++s) {
    ByteWriter w;
    mesh(s)->write_chunks(w);
    built[s - 2] = w.bytes();
    float sphere[4] = {};
    node_->get_sector(s)->set_plane(nullptr, sphere);
  }
  ASSERT_EQ(node_->load_terrain_cache(bytes.data(), u32(bytes.size())), 1);
  for (int s = 2; s <= 3; ++s) {
    ASSERT_NE(mesh(s), nullptr);
    ByteWriter w;
    mesh(s)->write_chunks(w);
    EXPECT_EQ(w.bytes(), built[s - 2]) << s;
  }
}

TEST_F(TerrainBuildTest, SkyVariantNeedsSwitchAndSky) {
  cell(0, 0, 1, {1, 2, 0, 0});
  cell(1, 0, 1);
  struct Case {
    u8 sw;
    const char* sky;
    bool variant;
  };
  for (const Case c : {Case{1, "none", false}, Case{0, "MODEL\\SKY.smo", false}, Case{1, "MODEL\\SKY.smo", true}}) {
    game_config.city_scene_switch = c.sw;
    std::snprintf(light_sys.sky_model_name, sizeof light_sys.sky_model_name, "%s", c.sky);
    grid_cells_clear();
    build();
    const Plane* m = mesh(2);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->material_count, 2);
    std::vector<u32> modes = {m->materials[0].shade_mode, m->materials[1].shade_mode};
    std::sort(modes.begin(), modes.end());
    const std::vector<u32> want = c.variant ? std::vector<u32>{22, 27} : std::vector<u32>{24, 0x20000};
    EXPECT_EQ(modes, want) << c.sky;
    EXPECT_EQ(m->flag_bit6(), c.variant);
    EXPECT_EQ(m->materials[0].power == 20.0f, c.variant);
  }
}

// A cache that cannot be written: the meshes are still built and used.
TEST_F(TerrainBuildTest, UnwritableCacheStillBuilds) {
  cell(0, 0, 1);
  testing::internal::CaptureStderr();
  build("MAP\\NOWHERE\\Field.pln");
  const std::string note = testing::internal::GetCapturedStderr();
  EXPECT_NE(mesh(2), nullptr);
  EXPECT_NE(note.find("NOWHERE"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists("MAP/NOWHERE"));
}

// A lightmap-capable device without any lightmap texture builds plain
// format 1 meshes; the cache records the device's answer.
TEST_F(TerrainBuildTest, CapableDeviceWithoutLightmaps) {
  sys3d.caps.MaxSimultaneousTextures = 3;
  sys3d.caps.FVFCaps = 0x10004;
  cell(0, 0, 1);
  build();
  ASSERT_NE(mesh(2), nullptr);
  EXPECT_EQ(mesh(2)->vertex_format, 1);
  EXPECT_EQ(mesh(2)->materials[0].shade_mode, 0x20000u);
  std::vector<u8> bytes;
  ASSERT_TRUE(plat::read_whole_file("MAP\\TB\\Field.pln", bytes));
  ByteReader r(bytes.data(), bytes.size());
  EXPECT_EQ(r.take_u32(), 1u);
}

// With the device's textures: the meadow has its own lightmap, the hill
// falls back to "lightmap_default"; a device of two stages takes none.
class TerrainLightmapTest : public TerrainBuildTest {
 protected:
  static void SetUpTestSuite() { textest::start_device(nullptr); }
  static void TearDownTestSuite() { textest::stop_device(); }
  void SetUp() override {
    TerrainBuildTest::SetUp();
    ASSERT_NE(sys3d.device, nullptr);
    std::vector<u8> rgba(4 * 4 * 4, 200);
    for (const char* name : {"grass", "sand", "lightmap_default", "Field_Meadow"})
      kvtest::write_file(std::string("TEXTURE/") + name + ".tga", kvtools::encode_tga(4, 4, rgba.data(), 32, false));
    tex_dir.init();
    texture_manager.init();
    node_->get_sector(2)->box.min.x = 0;
    node_->get_sector(2)->box.max.x = 450;  // L = 4
    cell(1, 1, 1);                          // one texture
    cell(2, 1, 1, {1, 2, 0, 0});            // two
    cell(0, 0, 2);
  }
  void TearDown() override {
    grid_cells_clear();
    map_.release();
    texture_manager.deinit();
    tex_dir.deinit();
    TerrainBuildTest::TearDown();
  }
};

TEST_F(TerrainLightmapTest, OwnAndDefaultLightmaps) {
  sys3d.caps.MaxSimultaneousTextures = 3;
  sys3d.caps.FVFCaps = 0x10004;
  build();
  const Plane* meadow = mesh(2);
  const Plane* hill = mesh(3);
  ASSERT_NE(meadow, nullptr);
  ASSERT_NE(hill, nullptr);
  EXPECT_EQ(meadow->vertex_format, 2);
  EXPECT_EQ(hill->vertex_format, 2);
  ASSERT_EQ(meadow->material_count, 2);
  for (i32 k = 0; k < 2; ++k) {
    const PlaneMaterial& m = meadow->materials[k];
    const bool two = m.shade_mode == 26;
    EXPECT_EQ(m.shade_mode, two ? 26u : 25u);
    ASSERT_NE(m.textures[two ? 2 : 1], nullptr);
    EXPECT_STREQ(m.textures[two ? 2 : 1]->name, "Field_Meadow");
  }
  ASSERT_NE(hill->materials[0].textures[1], nullptr);
  EXPECT_STREQ(hill->materials[0].textures[1]->name, "lightmap_default");
  // Lightmap coordinates of grid point (3, 2): ((3 - 1) / 4, 1 - (2 - 1) / 4).
  i32 record = 0;
  const u8* v = meadow->get_vertex_data(&record) + size_t(vertex_at(*meadow, 300, 200)) * size_t(record);
  float l[2];
  std::memcpy(l, v + 36, sizeof l);
  EXPECT_FLOAT_EQ(l[0], 0.5f);
  EXPECT_FLOAT_EQ(l[1], 0.75f);
}

// A white default lightmap changes no pixel: the hill's materials draw in
// the unlit modes without it, after the build and after the cache load,
// while the meadow keeps its own; the cache holds the lit materials.
TEST_F(TerrainLightmapTest, AWhiteDefaultLightmapIsLeftOutOfTheDrawing) {
  std::vector<u8> white(4 * 4 * 4, 255);
  kvtest::write_file("TEXTURE/lightmap_default.tga", kvtools::encode_tga(4, 4, white.data(), 32, false));
  sys3d.caps.MaxSimultaneousTextures = 3;
  sys3d.caps.FVFCaps = 0x10004;
  build();
  auto check = [&](const char* when) {
    const Plane* meadow = mesh(2);
    const Plane* hill = mesh(3);
    ASSERT_NE(meadow, nullptr) << when;
    ASSERT_NE(hill, nullptr) << when;
    EXPECT_EQ(hill->materials[0].shade_mode, 0x20000u) << when;
    EXPECT_EQ(hill->materials[0].textures[1], nullptr) << when;
    ASSERT_NE(hill->materials[0].textures[0], nullptr) << when;
    for (i32 k = 0; k < meadow->material_count; ++k) {
      const PlaneMaterial& m = meadow->materials[k];
      const i32 stage = m.shade_mode == 26 ? 2 : 1;
      EXPECT_TRUE(m.shade_mode == 25 || m.shade_mode == 26) << when << " " << m.shade_mode;
      ASSERT_NE(m.textures[stage], nullptr) << when;
      EXPECT_STREQ(m.textures[stage]->name, "Field_Meadow") << when;
    }
  };
  check("built");
  std::vector<u8> bytes;
  ASSERT_TRUE(plat::read_whole_file("MAP\\TB\\Field.pln", bytes));
  // The cache keeps the lightmap: a device or a later texture decides again.
  {
    ASSERT_EQ(node_->load_terrain_cache(bytes.data(), u32(bytes.size())), 1);
    check("loaded");
    terrain_drops_white_lightmaps = 0;
    ASSERT_EQ(node_->load_terrain_cache(bytes.data(), u32(bytes.size())), 1);
    terrain_drops_white_lightmaps = 1;
    EXPECT_EQ(mesh(3)->materials[0].shade_mode, 25u);
    ASSERT_NE(mesh(3)->materials[0].textures[1], nullptr);
    EXPECT_STREQ(mesh(3)->materials[0].textures[1]->name, "lightmap_default");
  }
}

TEST_F(TerrainLightmapTest, TwoStagesTakeNoLightmap) {
  sys3d.caps.MaxSimultaneousTextures = 2;
  build();
  ASSERT_NE(mesh(2), nullptr);
  EXPECT_EQ(mesh(2)->vertex_format, 1);
  for (i32 k = 0; k < mesh(2)->material_count; ++k) {
    const PlaneMaterial& m = mesh(2)->materials[k];
    EXPECT_TRUE(m.shade_mode == 0x20000u || m.shade_mode == 24u) << m.shade_mode;
    ASSERT_NE(m.textures[0], nullptr);
    EXPECT_STREQ(m.textures[0]->name, "grass");
    EXPECT_EQ(m.textures[2], nullptr);
  }
}

// The built terrain drawn by the scene's own frame, seen from above on the
// headless device over a blue clear colour: grass is green, sand red, under
// a white ambient light.
class TerrainPictureTest : public TerrainBuildTest {
 protected:
  static void SetUpTestSuite() { textest::start_device(nullptr); }
  static void TearDownTestSuite() { textest::stop_device(); }
  void SetUp() override {
    TerrainBuildTest::SetUp();
    ASSERT_NE(sys3d.device, nullptr);
    write_texture("grass", 0, 200, 0);
    write_texture("sand", 200, 0, 0);
    tex_dir.init();
    texture_manager.init();
    SceneSector* meadow = node_->get_sector(2);
    meadow->box.min = {0, 0, -10};
    meadow->box.max = {400, 300, 10};
    meadow->set_enabled(1);
    Light3D* light = scene_.add_light();
    light->set_type(Light3D::kAmbient);
    light->color = ColorRGBA(255, 255, 255, 255);
    light->set_enabled(1);
    light->invalidate();
    picture_.start(scene_, 0xFF0000FFu);
    Camera3D c;
    c.x = 200, c.y = 150, c.z = 0;
    c.v_dir = 1.5f;  // looking nearly straight down
    c.dist = 400;
    picture_.view.set_camera(&c);
  }
  void TearDown() override {
    picture_.stop();
    grid_cells_clear();
    map_.release();
    texture_manager.deinit();
    tex_dir.deinit();
    TerrainBuildTest::TearDown();
  }
  static void write_texture(const char* name, u8 r, u8 g, u8 b) {
    std::vector<u8> rgba;
    for (int i = 0; i < 16; ++i) rgba.insert(rgba.end(), {r, g, b, 255});
    kvtest::write_file(std::string("TEXTURE/") + name + ".tga", kvtools::encode_tga(4, 4, rgba.data(), 32, false));
  }
  // The frame's colour (0xRRGGBB) where the world point lands.
  u32 drawn_at(float x, float y) {
    picture_.view.render(1);
    i32 px = -1, py = -1;
    float depth = 0;
    const D3DVECTOR at{x, y, 0};
    EXPECT_TRUE(picture_.view.project_point(at, &px, &py, &depth));
    return citytest::PictureView::pixel(px, py);
  }
  static int channel(u32 rgb, int shift) { return citytest::PictureView::channel(rgb, shift); }

  citytest::PictureView picture_;
};

// Cell materials go through the scene's opaque pass: the grass cell shows
// its texture, the two-texture cell a mix of grass and sand by its alphas.
TEST_F(TerrainPictureTest, CellsAreDrawnByTheScene) {
  for (int x = 0; x <= 4; ++x)
    for (int y = 0; y <= 3; ++y) {
      GridPointDef& p = kvtools::grid_point(def_, x, y);
      p.red = p.green = p.blue = 255;
      p.alpha_byte = x >= 2 ? 128 : 0;
    }
  cell(1, 1, 1);
  cell(2, 1, 1, {1, 2, 0, 0});
  build();
  ASSERT_NE(mesh(2), nullptr);
  const u32 grass = drawn_at(150, 150);
  EXPECT_GT(channel(grass, 8), 100) << std::hex << grass;
  EXPECT_LT(channel(grass, 16) + channel(grass, 0), 40) << std::hex << grass;
  const u32 blend = drawn_at(250, 150);
  EXPECT_GT(channel(blend, 16), 40) << std::hex << blend;
  EXPECT_GT(channel(blend, 8), 40) << std::hex << blend;
  EXPECT_LT(channel(blend, 0), 40) << std::hex << blend;
}

// A node's load builds the terrain of its ".gri" grid and writes the
// cache; the next load takes the cache and gives the same mesh.
TEST(TerrainBuildLoad, BuildsThenTakesTheCache) {
  const std::string dir = kvtest::fresh_dir("terrain_build_load");
  ASSERT_EQ(chdir(dir.c_str()), 0);
  const D3DCAPS9 caps = sys3d.caps;
  sys3d.caps.MaxSimultaneousTextures = 1;
  auto text = [](const std::string& s) { return kvtools::Bytes(s.begin(), s.end()); };
  auto entry = [](const std::string& name, const kvtools::Bytes& bytes) { return kvtools::ResRecord{name, bytes}; };
  kvtest::write_file("MAP/LOAD/LOAD_11.res",
                     kvtools::make_res_lx({entry("11.STG", text(kvtools::make_scene11_script(128)))}));
  kvtest::write_file("MAP/LOAD/LOAD_LOAD.res",
                     kvtools::make_res_lx({entry(
                         "LOAD.WOR", text(kvtools::make_world_file(1, 1, {{"N", 256, 256, 0, true, 512, 512}})))}));
  kvtools::SceneScriptDef script;
  script.grid_width = script.grid_height = 4;
  script.sectors = {{"Default scene sector", 0, 512, 0, 512, 0, 0}};
  GridFileDef grid;
  grid.layered = false;
  grid.width = grid.height = 4;
  grid.textures = {"grass"};
  for (int x : {1, 2}) {
    GridPointDef& p = kvtools::grid_point(grid, x, 1);
    p.present = true;
    p.texture_index = {1, 0, 0, 0};
  }
  kvtools::grid_point(grid, 4, 4).height = 12;
  kvtest::write_file("MAP/LOAD/LOAD_N.res",
                     kvtools::make_res_lx({entry("N.STG", text(kvtools::make_scene_script(script))),
                                           entry("N.GRI", kvtools::make_grid_file(grid))}));
  namespace fs = std::filesystem;
  fs::last_write_time("MAP/LOAD/LOAD_N.res", fs::file_time_type::clock::now() - std::chrono::seconds(10));
  std::vector<u8> meshes[2];
  fs::file_time_type cache_time;
  for (int pass = 0; pass < 2; ++pass) {
    CityMap map;
    map.init(0, "LOAD", nullptr, nullptr);
    map.create_scene();
    CityMapNode* n = map.get_node(1);
    n->load_once(-1);
    EXPECT_EQ(fs::exists("MAP/LOAD/N.pln"), true) << pass;
    const Plane* m = n->get_sector(1)->main_plane;
    ASSERT_NE(m, nullptr) << pass;
    EXPECT_EQ(m->vertex_count, 6);
    ByteWriter w;
    m->write_chunks(w);
    meshes[pass] = w.bytes();
    if (pass == 0) {
      cache_time = fs::file_time_type::clock::now() - std::chrono::seconds(5);
      fs::last_write_time("MAP/LOAD/N.pln", cache_time);
    }
    map.release();
  }
  EXPECT_EQ(meshes[0], meshes[1]);
  EXPECT_EQ(fs::last_write_time("MAP/LOAD/N.pln"), cache_time);  // taken, not rebuilt
  sys3d.caps = caps;
  ASSERT_EQ(chdir(kvtest::work_dir().c_str()), 0);
}

}  // namespace

namespace {

// A 4 x 3 layered node: every grid point's layer-2 complement gives its
// grid vertex the alpha 200.
class LayeredTerrainTest : public TerrainBuildTest {
 protected:
  void SetUp() override {
    TerrainBuildTest::SetUp();
    def_.layered = true;
    def_.textures = {"grass", "sand", "rock", "road"};
    for (int x = 0; x <= 4; ++x)
      for (int y = 0; y <= 3; ++y) kvtools::grid_point(def_, x, y).layer2_alpha_complement = {55, 55, 55, 55};
  }
  void build() {
    const auto bytes = kvtools::make_grid_file(def_);
    ASSERT_EQ(node_->read_grid_gr2(bytes.data(), u32(bytes.size()), heights_, alphas_, grid2_), 1);
    node_->build_terrain_gr2(heights_, alphas_, grid2_, "MAP\\TB\\Field.pln");
  }
  GridColumns<GridPointGr2> grid2_;
};

TEST(LayeredTerrainCorners, AlphaWindowAndFullLists) {
  // Format 1 records with alphas 100, 104 and 96 at vertices 0, 1, 2.
  std::vector<u8> f1(3 * 36), f2(3 * 68);
  for (int i = 0; i < 3; ++i) {
    f1[size_t(i) * 36 + 27] = u8(100 + (i == 1 ? 4 : i == 2 ? -4 : 0));
    f2[size_t(i) * 68 + 27] = f1[size_t(i) * 36 + 27];
  }
  u32 list[3] = {0, 0xFFFFFFFFu, 0xFFFFFFFFu};
  struct Case {
    i32 wanted, want;
  };
  for (const Case c : {Case{104, 0}, Case{96, 0}, Case{105, -1}, Case{95, -1}}) {
    EXPECT_EQ(find_alpha_vertex_fmt1(f1.data(), list, 3, c.wanted), c.want) << c.wanted;
    EXPECT_EQ(find_alpha_vertex_fmt2(f2.data(), list, 3, c.wanted), c.want) << c.wanted;
  }
  add_corner_vertex(list, 3, 1);
  EXPECT_EQ(find_alpha_vertex_fmt1(f1.data(), list, 3, 108), 1);
  add_corner_vertex(list, 3, 2);
  add_corner_vertex(list, 3, 7);  // full: nothing stored
  EXPECT_EQ(list[2], 2u);
  EXPECT_EQ(find_alpha_vertex_fmt1(f1.data(), list, 3, 92), 2);
  // The window is cut to 0..255.
  f1[27] = 255;
  EXPECT_EQ(find_alpha_vertex_fmt1(f1.data(), list, 1, 253), 0);
}

// A blended second layer: a corner within 4 of the grid vertex takes it,
// 5 away adds one vertex; neighbours wanting the same alpha at a shared
// corner add one each.
TEST_F(LayeredTerrainTest, SecondLayerCorners) {
  GridPointDef& a = cell(1, 1, 1, {1, 2, 0, 0});
  a.layer2_alpha_complement = {55, 51, 50, 155};  // 204, 205, 100 wanted
  GridPointDef& b = cell(2, 1, 1, {1, 2, 0, 0});
  b.layer2_alpha_complement = {55, 155, 55, 55};  // (2, 2) wants 100 again
  build();
  const Plane* m = mesh(2);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->vertex_count, 3 * 2 + 3);
  std::vector<int> alphas;
  for (i32 i = 6; i < m->vertex_count; ++i) alphas.push_back(vertex(*m, i).alpha);
  std::sort(alphas.begin(), alphas.end());
  EXPECT_EQ(alphas, (std::vector<int>{100, 100, 205}));
  EXPECT_EQ(vertex(*m, vertex_at(*m, 100, 100)).alpha, 200);
  ASSERT_EQ(m->material_count, 1);
  EXPECT_EQ(m->materials[0].shade_mode, 24u);
}

// Overlay 4 without overlay 3: its own material after the base ones, with
// the layer word and flag bit, over vertices of its own alphas.
TEST_F(LayeredTerrainTest, OverlaysAfterBaseMaterials) {
  GridPointDef& a = cell(1, 1, 1, {1, 0, 0, 3});
  a.layer4_alpha = {200, 202, 0, 0};
  cell(2, 1, 1, {1, 2, 0, 0});
  build();
  const Plane* m = mesh(2);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->vertex_count, 6 + 2);
  EXPECT_EQ(m->triangle_count, 6);
  ASSERT_EQ(m->material_count, 3);
  // The flat plane held base, overlay, base; the mesh keeps base, base,
  // overlay.
  EXPECT_EQ(m->materials[0].shade_mode, 0x20000u);
  EXPECT_EQ(m->materials[1].shade_mode, 24u);
  // One run per material: the overlay's triangles come last.
  EXPECT_TRUE(std::is_sorted(m->triangle_materials, m->triangle_materials + m->triangle_count));
  EXPECT_EQ(m->materials[2].effect, 10u);
  EXPECT_EQ(m->materials[2].flags & 0x100, 0x100u);
  EXPECT_EQ(m->materials[0].effect, 0u);
  // Overlays blend over their cell in the same opaque pass.
  EXPECT_EQ(m->materials[2].pass, 1u);
}

// A subdivided cell with no first layer but a second: the two-texture mode
// with empty stages.
TEST_F(LayeredTerrainTest, SubdividedCellWithoutFirstLayer) {
  GridPointDef& p = cell(1, 1, 1, {0, 2, 0, 0});
  p.subdivision = 1;
  p.samples.assign(9, {1, 2, 3, 10});
  build();
  const Plane* m = mesh(2);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->vertex_count, 9);
  ASSERT_EQ(m->material_count, 1);
  EXPECT_EQ(m->materials[0].shade_mode, 24u);
  EXPECT_EQ(m->materials[0].textures[0], nullptr);
  EXPECT_EQ(m->materials[0].textures[1], nullptr);
}

// Layered meshes take the sky variant without the configuration switch.
TEST_F(LayeredTerrainTest, SkyVariantWithoutSwitch) {
  cell(1, 1, 1, {1, 2, 0, 0});
  for (const char* sky : {"NONE", "MODEL\\SKY.smo"}) {
    std::snprintf(light_sys.sky_model_name, sizeof light_sys.sky_model_name, "%s", sky);
    grid_cells_clear();
    build();
    ASSERT_NE(mesh(2), nullptr);
    const bool variant = sky[0] != 'N';
    EXPECT_EQ(mesh(2)->materials[0].shade_mode, variant ? 27u : 24u) << sky;
    EXPECT_EQ(mesh(2)->flag_bit6(), variant);
  }
}

}  // namespace
