// Several scene maps by number, one of them current with its scene, lights
// and sky.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/err.h"
#include "gfx/sys3d.h"
#include "lib/model_writer.h"
#include "scene/light_fixture.h"
#include "scene/light_sys.h"
#include "scene/scene.h"
#include "scene/sky_box.h"
#include "support/test_support.h"
#include "world/city/city_map.h"
#include "world/city/city_map_array.h"

namespace {

// Two maps with light files; TOWN's day names a sky model, VILLAGE's none.
class CityMapArrayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = kvtest::fresh_dir("city_map_array");
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    kvtools::LightFileSource common;
    common.keyframes = {lighttest::keyframe("day", 120, 40)};
    kvtools::DaySource day = lighttest::schedule({{"day", 0, 60}});
    day.sky_model = "SKY\\TOWN.smo";
    lighttest::write_map("TOWN", common, day);
    day.sky_model = "none";
    lighttest::write_day("VILLAGE", day);
    kvtools::ModelDescription sky;
    sky.materials.resize(1);
    sky.materials[0].geometry.vertices.resize(3);
    sky.materials[0].geometry.vertices[1].position[0] = 1;
    sky.materials[0].geometry.vertices[2].position[1] = 1;
    sky.materials[0].geometry.triangles = {{0, 1, 2}};
    kvtest::write_file("SKY/TOWN.smo", kvtools::write_model(sky));
    saved_shaders_ = sys3d.use_vertex_shaders;
    std::memcpy(saved_sky_, light_sys.sky_model_name, sizeof saved_sky_);
    sys3d.use_vertex_shaders = 1;  // the sky is the model itself
    maps_.init();
  }
  void TearDown() override {
    maps_.deinit();
    light_sys.clear(nullptr);
    std::memcpy(light_sys.sky_model_name, saved_sky_, sizeof saved_sky_);
    sys3d.use_vertex_shaders = saved_shaders_;
    ASSERT_EQ(chdir(kvtest::work_dir().c_str()), 0);
  }
  i32 add(const char* name) {
    const i32 i = maps_.add();
    std::snprintf(maps_[i]->map_name, sizeof maps_[i]->map_name, "%s", name);
    return i;
  }

  std::string dir_;
  lighttest::TestClock clock_;
  SeamSwap<SceneClockSeam> clock_swap_{scene_clock_seam, install_scene_clock_seam, clock_};
  CityMapArray maps_;
  u32 saved_shaders_ = 0;
  char saved_sky_[sizeof light_sys.sky_model_name] = {};
};

}  // namespace

TEST_F(CityMapArrayTest, NumbersFindAndRemove) {
  EXPECT_EQ(add("TOWN"), 1);
  EXPECT_EQ(add("VILLAGE"), 2);
  EXPECT_EQ(add("town"), 3);
  for (i32 i = 1; i <= 3; ++i) EXPECT_EQ(maps_[i]->id, u32(i));
  // Equal names without regard to case: the higher number.
  EXPECT_EQ(maps_.find("Town"), 3);
  EXPECT_EQ(maps_.find("CASTLE"), 0);

  maps_.remove(3);
  EXPECT_TRUE(maps_.is_deleted(3));
  EXPECT_EQ(maps_[3], nullptr);
  EXPECT_EQ(maps_.find("TOWN"), 1);
  EXPECT_FATAL(maps_.remove(3), "CityMapArray[]");
  // The emptied slot is taken again.
  EXPECT_EQ(add("HAMLET"), 3);
  EXPECT_EQ(maps_[3]->id, 3u);
}

TEST_F(CityMapArrayTest, SwitchingMovesSceneLightsAndSky) {
  add("TOWN");
  add("VILLAGE");
  maps_.set_current(1);
  CityMap* town = maps_[1];
  ASSERT_EQ(maps_.current_map(), town);
  ASSERT_NE(town->scene, nullptr);
  EXPECT_EQ(town->scene->get_light_count(), 2);
  ASSERT_NE(town->scene->sky_box, nullptr);
  EXPECT_EQ(town->scene->sky_box->triangle_count, 1);
  EXPECT_EQ(maps_[2]->scene, nullptr);

  // The current number again changes nothing.
  Scene* scene = town->scene;
  maps_.set_current(1);
  EXPECT_EQ(town->scene, scene);
  EXPECT_EQ(scene->get_light_count(), 2);

  maps_.set_current(2);
  EXPECT_EQ(town->scene, nullptr);
  EXPECT_EQ(town->scene_created, 0u);
  ASSERT_NE(maps_[2]->scene, nullptr);
  EXPECT_EQ(maps_[2]->scene->sky_box, nullptr);
  EXPECT_EQ(maps_.current_number(), 2);

  // Removing the current map leaves none current.
  maps_.remove(2);
  EXPECT_EQ(maps_.current_number(), 0);
  EXPECT_EQ(maps_.current_map(), nullptr);

  // An empty slot made current: no current map, nothing created.
  maps_.set_current(2);
  EXPECT_EQ(maps_.current_map(), nullptr);
  maps_.set_current(0);
  EXPECT_EQ(maps_.current_number(), 0);
}

TEST_F(CityMapArrayTest, DeinitEmptiesEverySlot) {
  add("TOWN");
  add("VILLAGE");
  maps_.set_current(1);
  maps_.deinit();
  EXPECT_EQ(maps_.initialised, 0u);
  EXPECT_EQ(maps_.current_number(), 0);
  EXPECT_TRUE(maps_.is_deleted(1));
  EXPECT_TRUE(maps_.is_deleted(2));
  maps_.deinit();  // a second deinit does nothing
}
