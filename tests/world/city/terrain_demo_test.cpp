// The demo cities' terrain as `make data` builds it: both scene maps build
// their ground meshes and caches and take the caches on the next load; seen
// from above Millbrook shows its grass and its blended cells, a Harbourton
// sector is darker under its own lightmap, and Harbourton's sky shows.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/game_config.h"
#include "core/screen_mode.h"
#include "gfx/model_dir.h"
#include "gfx/tex_dir.h"
#include "gfx/texture_fixture.h"
#include "gfx/texture_manager.h"
#include "lib/content_build.h"
#include "lib/light_file_writer.h"
#include "lib/model_source.h"
#include "lib/scene_map_source.h"
#include "lib/texture_source.h"
#include "mesh/plane.h"
#include "platform/bytes.h"
#include "scene/light3d.h"
#include "scene/light_sys.h"
#include "scene/scene.h"
#include "scene/scene_sector.h"
#include "scene/sky_box.h"
#include "support/test_support.h"
#include "terrain_picture.h"
#include "world/city/city_map.h"

namespace {

namespace fs = std::filesystem;

class TerrainDemoTest : public textest::DeviceSuite {
 protected:
  void SetUp() override {
    DeviceSuite::SetUp();
    const fs::path source = kvtest::source_dir();
    if (!fs::is_directory(source / "content" / "MAP")) GTEST_SKIP() << "no content folder";
    dir_ = kvtest::fresh_dir("terrain_demo");
    for (kvtools::ContentRule& rule : kvtools::texture_content_rules()) kvtools::register_rule(std::move(rule));
    for (kvtools::ContentRule& rule : kvtools::model_content_rules()) kvtools::register_rule(std::move(rule));
    for (const char* part : {"TEXTURE", "MODEL"})
      kvtools::build_content(source / "content" / part, fs::path(dir_) / part);
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    for (const char* name : {"HARBOUR", "MILLBRK"}) {
      const auto map = kvtools::read_scene_map_source(source / "content/MAP" / (std::string(name) + ".scenemap"));
      for (const auto& [file, bytes] : kvtools::make_scene_map_archives(map)) {
        const std::string path = std::string("MAP/") + name + "/" + file;
        kvtest::write_file(path, bytes);
        // Older than any cache the test writes.
        fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::seconds(30));
      }
      days_[name] = kvtools::day_from_source(map.day_text).sky_model;
    }
    saved_caps_ = sys3d.caps;
    saved_shaders_ = sys3d.use_vertex_shaders;
    saved_switch_ = game_config.city_scene_switch;
    saved_detail_ = game_config.texture_detail;
    saved_layout_ = screen_layout;
    std::memcpy(saved_sky_, light_sys.sky_model_name, sizeof saved_sky_);
    std::snprintf(light_sys.sky_model_name, sizeof light_sys.sky_model_name, "none");
    game_config.city_scene_switch = 0;
    set_screen_mode(0);
    game_config.texture_detail = 1;
    tex_dir.init();
    texture_manager.init();
    model_dir.init();
    model_dir.add_folder("model", 1, nullptr);
    model_dir.rescan(1);
    started_ = true;
  }
  void TearDown() override {
    if (!started_) return;
    picture_.stop();
    map_.release();
    model_dir.deinit();
    texture_manager.deinit();
    tex_dir.deinit();
    sys3d.caps = saved_caps_;
    sys3d.use_vertex_shaders = saved_shaders_;
    game_config.city_scene_switch = saved_switch_;
    game_config.texture_detail = saved_detail_;
    screen_layout = saved_layout_;
    std::memcpy(light_sys.sky_model_name, saved_sky_, sizeof saved_sky_);
    ASSERT_EQ(chdir(kvtest::work_dir().c_str()), 0);
  }
  static void lightmaps(bool on) {
    sys3d.caps.MaxSimultaneousTextures = on ? 3 : 2;
    sys3d.caps.FVFCaps = 0x10004;
  }
  // The map's scene with every node's ground, and a white ambient light.
  void load(const char* name) {
    map_.release();
    map_.init(0, name, nullptr, nullptr);
    map_.create_scene();
    for (i32 i = 1; i <= map_.node_count(); ++i) map_.get_node(i)->load_once(CityMapNode::kLoadTerrain);
    Light3D* light = map_.scene->add_light();
    light->set_type(Light3D::kAmbient);
    light->color = ColorRGBA(255, 255, 255, 255);
    light->set_enabled(1);
    light->invalidate();
  }
  // Every sector mesh of the map as its chunk image, node by node.
  std::vector<std::vector<u8>> meshes() const {
    std::vector<std::vector<u8>> out;
    for (i32 i = 1; i <= map_.node_count(); ++i)
      for (i32 s = 1; s <= map_.get_node(i)->sector_count(); ++s) {
        ByteWriter w;
        if (const Plane* p = map_.get_node(i)->get_sector(s)->main_plane) p->write_chunks(w);
        out.push_back(w.bytes());
      }
    return out;
  }
  // The frame's colour at a ground point, seen from 400 units above.
  u32 from_above(float x, float y) {
    const u32 seen = picture_.from_above(*map_.scene, x, y);
    EXPECT_NE(seen, 0u) << x << " " << y;
    return seen;
  }
  static int brightness(u32 rgb) { return (int(rgb >> 16 & 0xFF) + int(rgb >> 8 & 0xFF) + int(rgb & 0xFF)); }

  std::string dir_;
  bool started_ = false;
  std::map<std::string, std::string> days_;
  CityMap map_;
  citytest::PictureView picture_;
  D3DCAPS9 saved_caps_{};
  u32 saved_shaders_ = 0;
  u8 saved_switch_ = 0, saved_detail_ = 0;
  ScreenMode saved_layout_{};
  char saved_sky_[sizeof light_sys.sky_model_name] = {};
};

}  // namespace

TEST_F(TerrainDemoTest, BothMapsBuildThenTakeTheirCaches) {
  lightmaps(false);
  for (const char* name : {"HARBOUR", "MILLBRK"}) {
    SCOPED_TRACE(name);
    load(name);
    const auto built = meshes();
    i32 with_mesh = 0;
    for (const auto& m : built) with_mesh += !m.empty();
    EXPECT_EQ(with_mesh, std::string(name) == "HARBOUR" ? 8 : 4);
    std::vector<fs::file_time_type> times;
    for (i32 i = 1; i <= map_.node_count(); ++i) {
      const std::string cache = std::string("MAP/") + name + "/" + map_.get_node(i)->name + ".pln";
      ASSERT_TRUE(fs::exists(cache)) << cache;
      fs::last_write_time(cache, fs::file_time_type::clock::now() - std::chrono::seconds(5));
      times.push_back(fs::last_write_time(cache));
    }
    load(name);
    EXPECT_EQ(meshes(), built);
    for (i32 i = 1; i <= map_.node_count(); ++i)
      EXPECT_EQ(fs::last_write_time(std::string("MAP/") + name + "/" + map_.get_node(i)->name + ".pln"),
                times[size_t(i - 1)]);
  }
}

// Millbrook's ground: grass, and the road blended with grass in the cells
// under the street, which alternate with grass cells in the mesh.
TEST_F(TerrainDemoTest, MillbrookFromAbove) {
  lightmaps(false);
  load("MILLBRK");
  const u32 grass = from_above(2 * 128 + 64, 2 * 128 + 64);
  EXPECT_GT(int(grass >> 8 & 0xFF), int(grass >> 16 & 0xFF) + 30) << std::hex << grass;
  EXPECT_GT(int(grass >> 8 & 0xFF), int(grass & 0xFF) + 30) << std::hex << grass;
  const u32 blend = from_above(13 * 128 + 64, 8 * 128 + 64);
  EXPECT_NE(blend, 0xFFu) << "not drawn";
  // The road's grey pulls the green towards red and blue.
  EXPECT_LT(int(blend >> 8 & 0xFF) - int(blend >> 16 & 0xFF), int(grass >> 8 & 0xFF) - int(grass >> 16 & 0xFF) - 10)
      << std::hex << blend << " " << grass;
  const Plane* p = map_.get_node(1)->get_sector(1)->main_plane;
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->material_count, 2);
  const PlaneMaterial& two = p->materials[1];
  EXPECT_EQ(two.shade_mode, 24u);
  ASSERT_NE(two.textures[0], nullptr);
  ASSERT_NE(two.textures[1], nullptr);
  EXPECT_STREQ(two.textures[0]->name, "road");
  EXPECT_STREQ(two.textures[1]->name, "grass");
}

// The WEST Quay sector has its own lightmap, darker than full light.
TEST_F(TerrainDemoTest, HarbourtonLightmapDarkens) {
  const float x = 16 * 128 + 64, y = 18 * 128 + 64;  // a plain grass cell of the Quay
  lightmaps(false);
  load("HARBOUR");
  const u32 plain = from_above(x, y);
  fs::remove("MAP/HARBOUR/WEST.pln");
  fs::remove("MAP/HARBOUR/EAST.pln");
  lightmaps(true);
  load("HARBOUR");
  const SceneSector* quay = map_.get_node(1)->find_sector("Quay");
  ASSERT_NE(quay, nullptr);
  ASSERT_NE(quay->main_plane, nullptr);
  ASSERT_EQ(quay->main_plane->vertex_format, 2);
  const u32 lit = from_above(x, y);
  EXPECT_NE(plain, 0xFFu) << "not drawn";
  EXPECT_LT(brightness(lit) + 30, brightness(plain)) << std::hex << lit << " " << plain;
}

// Harbourton's schedule names the SKY01 model: on a device with vertex
// shaders the model and its cloud layer; with cube textures the SKY1 cube,
// which straight ahead shows SKY1's blue between horizon and zenith.
TEST_F(TerrainDemoTest, HarbourtonSky) {
  const std::string sky = days_["HARBOUR"];
  EXPECT_EQ(sky, "MODEL\\EXTERIOR\\SKY\\SKY01.smo");
  EXPECT_EQ(days_["MILLBRK"], "none");
  load("HARBOUR");
  sys3d.use_vertex_shaders = 1;
  map_.set_sky(sky.c_str(), map_.scene);
  ASSERT_NE(map_.scene->sky_box, nullptr);
  EXPECT_GT(map_.scene->sky_box->triangle_count, 10);
  EXPECT_TRUE(map_.scene->sky_box->flag_bit3());
  ASSERT_NE(map_.scene->sky_layer, nullptr);
  EXPECT_EQ(map_.scene->sky_layer->triangle_count, 2);

  sys3d.use_vertex_shaders = 0;
  sys3d.caps.TextureCaps |= D3DPTEXTURECAPS_CUBEMAP;
  map_.set_sky(sky.c_str(), map_.scene);
  ASSERT_NE(map_.scene->sky_box, nullptr);
  EXPECT_EQ(map_.scene->sky_box->cube_mapped, 1);
  picture_.start(*map_.scene, 0xFF000000u);
  Camera3D c;
  c.x = 4096, c.y = 4096, c.z = 50;
  c.dist = 0;
  picture_.view.set_camera(&c);
  picture_.view.render(1);
  const u32 ahead = citytest::PictureView::pixel(320, 100);
  // SKY1 runs from (60, 110, 200) overhead to (200, 220, 240) at the horizon.
  EXPECT_GE(int(ahead >> 16 & 0xFF), 55) << std::hex << ahead;
  EXPECT_LE(int(ahead >> 16 & 0xFF), 205) << std::hex << ahead;
  EXPECT_GE(int(ahead & 0xFF), 195) << std::hex << ahead;
}
