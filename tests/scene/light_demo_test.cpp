// The demo light files and the demo city's schedule, built from content/ as
// `make data` builds them, load and position the clock at every entry.
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "lib/content_build.h"
#include "light_fixture.h"
#include "support/test_support.h"

using namespace lighttest;

namespace {

std::filesystem::path content_dir() { return std::filesystem::path(kvtest::source_dir()) / "content"; }

using LightDemoTest = LightSysTest;

TEST_F(LightDemoTest, TheDemoFilesLoadAtEveryEntryOfTheDemoSchedule) {
  const auto common = kvtools::lights_from_source(kvtools::read_text_file(content_dir() / "MAP/common.lights"));
  const auto special = kvtools::lights_from_source(kvtools::read_text_file(content_dir() / "MAP/special.lights"));
  const auto day =
      kvtools::day_from_source(kvtools::read_text_file(content_dir() / "MAP/HARBOUR.scenemap/HARBOUR.day.lights"));
  EXPECT_FALSE(common.special);
  EXPECT_TRUE(special.special);
  write_keyframes("common", common);
  write_keyframes("special", special, true);
  write_day("DEMO", day);

  for (const kvtools::DayEntrySource& e : day.entries) {
    // At the entry's start the change has not run; at its end it is done.
    for (float at : {e.start, e.start + e.duration}) {
      clock.now = at;
      sys.load("DEMO", nullptr);
      ASSERT_EQ(sys.common_count(), 4);
      ASSERT_EQ(sys.special_count(), 1);
      EXPECT_EQ(sys.find_special_keyframe("storm"), 1);
      EXPECT_EQ(sys.light_count, 2);
      EXPECT_STREQ(sys.sky_model_name, "MODEL\\EXTERIOR\\SKY\\SKY01.smo");
      const i32 n = sys.current_entry;
      EXPECT_EQ(sys.entry(n).start, e.start) << e.keyframe << " at " << at;
      if (at == e.start + e.duration) {
        const LightKeyframe& target = sys.common(sys.find_keyframe(e.keyframe.c_str()));
        EXPECT_NEAR(sys.current.lights[1].color[0], target.lights[1].color[0], 1e-3) << e.keyframe;
        // A change that ends exactly at 360 stays there: the same sun as 0.
        EXPECT_NEAR(std::fmod(sys.current.scattering.spare, 360.0f), target.scattering.spare, 1e-3) << e.keyframe;
      }
    }
  }
  // Through a whole day the sun only moves forward.
  clock.now = 0;
  sys.load("DEMO", nullptr);
  float travelled = 0, last = sys.current.scattering.spare;
  for (int minute = 1; minute <= 1440; ++minute) {
    clock.now = float(minute % 1440);
    sys.update();
    float step = sys.current.scattering.spare - last;
    if (step < 0) step += 360;
    EXPECT_LT(step, 10) << minute;
    travelled += step;
    last = sys.current.scattering.spare;
  }
  EXPECT_NEAR(travelled, 360, 1);
}

}  // namespace
