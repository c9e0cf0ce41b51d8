// The title city as the new game makes it from the demo data, put into the
// world view as the city view's enter does: the view holds its scene with
// the terrain sectors, the water surface, its sky and lights, the camera
// looks down on the city's centre, and the ground shows from above.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <numbers>
#include <string>

#include "core/camera3d.h"
#include "gfx/sys3d.h"
#include "gfx/texture_fixture.h"
#include "scene/light_sys.h"
#include "scene/scene.h"
#include "scene/scene_sector.h"
#include "scene/view3d.h"
#include "scene/water_surface.h"
#include "scene/water_sys.h"
#include "support/demo_city.h"
#include "support/recording_game_seams.h"
#include "support/test_support.h"
#include "terrain_picture.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/city/city_map.h"
#include "world/city/decor.h"
#include "world/traffic/walker_emitter.h"
#include "world/traffic/visitor.h"
#include "world/traffic/traffic_links.h"
#include "world/city/city_game_link.h"
#include "game/seams/game_traffic_seam.h"
#include "game/seams/game_city_seam.h"
#include "game/game.h"

namespace {

class TitleCityTest : public textest::DeviceSuite {
 protected:
  void SetUp() override {
    DeviceSuite::SetUp();
    if (!kvtest::enter_demo_data("title_city")) GTEST_SKIP() << "no demo data: make data";
    entered_ = true;
    std::memcpy(saved_sky_, light_sys.sky_model_name, sizeof saved_sky_);
  }
  void TearDown() override {
    if (!entered_) return;
    kvtest::release_demo_city();
    std::memcpy(light_sys.sky_model_name, saved_sky_, sizeof saved_sky_);
    ASSERT_EQ(chdir(kvtest::work_dir().c_str()), 0);
  }

  RecordingViewApi views;
  SeamSwap<ViewApi> views_swap{view_api, install_view_api, views};

 private:
  bool entered_ = false;
  char saved_sky_[sizeof light_sys.sky_model_name] = {};
};

TEST_F(TitleCityTest, NewGameCityStandsInTheWorldView) {
  kvtest::BoxRecorder boxes;
  const i32 record = kvtest::load_demo_city("Harbourton.MAP");
  ASSERT_GT(record, 0);
  City& city = *city_array[record];
  Camera3D camera;
  kvtest::show_city_in_world_view(city, camera);

  Scene* scene = city.get_scene();
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(world_view3d.scene, scene);
  EXPECT_EQ(world_view3d.fog_mode(), 2);
  EXPECT_EQ(world_view3d.fog_start, 7000);
  EXPECT_EQ(world_view3d.fog_end, 14000);
  Camera3D seen;
  world_view3d.get_camera(&seen);
  EXPECT_EQ(seen.x, 4096);
  EXPECT_EQ(seen.y, 4096);
  EXPECT_FLOAT_EQ(seen.h_dir, std::numbers::pi_v<float>);
  EXPECT_FLOAT_EQ(seen.v_dir, std::numbers::pi_v<float> / 2);
  EXPECT_EQ(seen.dist, 10000);

  // Every node's ground stands in the scene, and the water surface of the
  // map in a sector of its own.
  CityMap& map = *city.get_city_map();
  i32 ground = 0, water = 0;
  for (i32 n = 1; n <= map.node_count(); ++n) {
    CityMapNode& node = *map.get_node(n);
    i32 node_ground = 0;
    for (i32 s = 1; s <= node.sector_count(); ++s)
      if (node.get_sector(s)->main_plane) ++node_ground;
    EXPECT_GT(node_ground, 0) << node.name;
    ground += node_ground;
  }
  for (i32 r = 1; r <= water_sys.size(); ++r) {
    const WaterSurface* surface = water_sys.is_deleted(r) ? nullptr : water_sys[r];
    if (!surface) continue;
    bool in_scene = false;
    for (i32 s = 1; s <= scene->get_sector_count(); ++s) in_scene |= scene->get_sector(s) == surface->sector;
    water += in_scene;
  }
  EXPECT_GT(ground, 2);
  EXPECT_EQ(water, 1);
  // The scene map's sky and lights.
  EXPECT_NE(scene->sky_box, nullptr);
  EXPECT_GT(scene->get_light_count(), 0);
  // The map items' decor and buildings stand in the city; their actors are
  // the city view's to make.
  EXPECT_GT(city.decor_count(), 0);
  EXPECT_GT(city.building_count(), 0);
  for (const auto& call : boxes.calls)
    if (call.text.rfind("The floor bitmap", 0) != 0) ADD_FAILURE() << call.text;

  // From above, the ground is drawn over the blue the frame was cleared to.
  citytest::PictureView picture;
  const u32 ground_pixel = picture.from_above(*scene, 2048, 1024);
  picture.stop();
  // Grass: green above red and blue.
  const int red = citytest::PictureView::channel(ground_pixel, 16),
            green = citytest::PictureView::channel(ground_pixel, 8),
            blue = citytest::PictureView::channel(ground_pixel, 0);
  EXPECT_GT(green, red) << std::hex << ground_pixel;
  EXPECT_GT(green, blue) << std::hex << ground_pixel;
}

}  // namespace

namespace {

TEST_F(TitleCityTest, NewGameFillsHarbourtonsResidentialEmittersWithTheirShare) {
  kvtest::BoxRecorder boxes;
  const i32 record = kvtest::load_demo_city("Harbourton.MAP");
  ASSERT_GT(record, 0);
  City& city = *city_array[record];
  GameTrafficLink traffic;
  CityGameLink cities;
  SeamSwap<GameTrafficSeam> traffic_swap{game_traffic_seam, install_game_traffic_seam, traffic};
  SeamSwap<GameCitySeam> city_swap{game_city_seam, install_game_city_seam, cities};
  game.create_visitors();

  // The city file's six emitters, one of each letter and an unknown one,
  // which counts as residential.
  ASSERT_EQ(city.walker_emitters.size(), 6u);
  i32 residential = 0, expected = 0;
  for (const u16 e : city.walker_emitters) {
    const WalkerEmitter& em = *walker_emitter_array[e];
    if (em.f.type != WalkerEmitter::kResidential) {
      EXPECT_EQ(em.waiting_count(), 0) << e;
      continue;
    }
    ++residential;
    ASSERT_EQ(em.waiting_count(), em.population_share()) << e;
    expected += em.population_share();
    for (i32 i = 1; i <= em.waiting_count(); ++i) {
      const Visitor& v = *em.get_waiting(i);
      ASSERT_EQ(v.f.emitter, e);
      ASSERT_EQ(v.f.city, city.city_no);
    }
  }
  EXPECT_EQ(residential, 2);
  EXPECT_GT(expected, 0);
  EXPECT_EQ(visitor_array.live_count(), expected);
  EXPECT_EQ(i32(city.visitors.size()), expected);
  visitor_array.deinit();
  walker_emitter_array.deinit();
}

}  // namespace
