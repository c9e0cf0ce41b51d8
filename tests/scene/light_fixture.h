#pragma once
// Light files made with the project's writer in the working folder, a clock
// the test sets, and a scene that takes the lights and billboards the light
// system creates.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/err.h"
#include "lib/light_file_writer.h"
#include "lib/res_writer.h"
#include "scene/light3d.h"
#include "scene/light_sys.h"
#include "scene/view3d.h"
#include "scene/scene.h"
#include "support/recording_seams.h"
#include "support/test_support.h"

namespace lighttest {

// A keyframe of one ambient light of grey `level` and one directional light
// of level / 2, named `name`, with the sun angle.
inline kvtools::KeyframeSource keyframe(const std::string& name, int level, float sun_angle, float yaw = 0) {
  kvtools::KeyframeSource k;
  kvtools::LightSource ambient{true, name, 0, {level, level, level, 255}, yaw, 90};
  kvtools::LightSource sun{true, name, 1, {level / 2, level / 2, level / 2, 255}, yaw, 45};
  k.lights = {ambient, sun};
  k.scatter.title = name;
  k.scatter.sun_angle = sun_angle;
  k.scatter.rayleigh = float(level) / 100;
  return k;
}

inline kvtools::DaySource schedule(const std::vector<kvtools::DayEntrySource>& entries) {
  kvtools::DaySource d;
  d.entries = entries;
  return d;
}

// MAP\<name>.lgt and .sca.
inline void write_keyframes(const std::string& name, const kvtools::LightFileSource& source, bool special = false) {
  kvtest::write_file("MAP/" + name + ".lgt", kvtools::write_light_lgt(source, special));
  kvtest::write_file("MAP/" + name + ".sca", kvtools::write_light_sca(source));
}

// The scene archive MAP\<map>\<map>_<map>.res holding `records`.
inline void write_archive(const std::string& map, const std::vector<kvtools::ResRecord>& records) {
  kvtest::write_file("MAP/" + map + "/" + map + "_" + map + ".res", kvtools::make_res_lx(records));
}

inline void write_day(const std::string& map, const kvtools::DaySource& day) {
  write_archive(map, {{map + ".DAY", kvtools::write_day_schedule(day)}});
}

// Common keyframes, one special keyframe and the map's schedule.
inline void write_map(const std::string& map, const kvtools::LightFileSource& common, const kvtools::DaySource& day) {
  write_keyframes("common", common);
  kvtools::LightFileSource special;
  special.keyframes = {keyframe("storm", 30, 0)};
  write_keyframes("special", special, true);
  write_day(map, day);
}

// The clock at `now`; minutes since as the game clock counts them.
class TestClock : public SilentSceneClockSeam {
 public:
  float time_of_day() override { return now; }
  float minutes_since(float m) override {
    const float d = now - m;
    return d < 0 ? d + 1440 : d;
  }
  float now = 0;
};

class LightSysTest : public ::testing::Test {
 protected:
  void SetUp() override { scene.init(); }
  void TearDown() override { sys.clear(&scene); }

  // The ambient light's red value now.
  float ambient() const { return sys.current.lights[0].color[0]; }

  Scene scene;
  TestClock clock;
  SeamSwap<SceneClockSeam> clock_swap{scene_clock_seam, install_scene_clock_seam, clock};
  LightSys sys;
};

}  // namespace lighttest
