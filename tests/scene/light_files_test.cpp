// Light files: keyframes and their scattering blocks in both forms, the day
// schedule from the scene archive, names, and the refusals of bad files.
#include <cmath>
#include <cstring>

#include "core/err.h"
#include "core/file_txt.h"
#include "light_fixture.h"

using namespace lighttest;

namespace {

using LightFilesTest = LightSysTest;

// Keyframes are numbered from 1 in file order, so Night is 1 and Dawn is 2; the tests below rely
// on that order in their lookups and schedules.
kvtools::LightFileSource two_keyframes() {
  kvtools::LightFileSource source;
  source.keyframes = {keyframe("Night", 20, 180), keyframe("Dawn", 120, 90)};
  return source;
}

// An off light costs 1 pair and a lit one 9, so this keyframe needs 10 and the whole file 12. The
// limit of 11 used at the end therefore drops exactly the last value, the pitch.
TEST_F(LightFilesTest, ALightThatIsOffTakesOnePairAndKeepsZeroes) {
  kvtools::LightFileSource source;
  kvtools::KeyframeSource k = keyframe("Dawn", 120, 90, 30);
  // The nines and fives are markers: if the reader took any of them for the unlit light, the zero
  // checks on its type code and colour would fail.
  k.lights[0] = kvtools::LightSource{false, "ignored", 1, {9, 9, 9, 9}, 5, 5};
  source.keyframes = {k};
  // Two header pairs, then 1 + 9 pairs for the keyframe: the whole file.
  write_keyframes("common", source);
  sys.read_keyframes("common");
  ASSERT_EQ(sys.common_count(), 1);
  EXPECT_EQ(sys.light_count, 2);
  const LightKeyframe& kf = sys.common(1);
  EXPECT_EQ(kf.light_count, 2);
  EXPECT_STREQ(kf.name, "Dawn");
  EXPECT_EQ(kf.lights[0].on, 0);
  EXPECT_EQ(kf.lights[0].type_code, 0);
  EXPECT_EQ(kf.lights[0].color[0], 0.0f);
  EXPECT_EQ(kf.lights[1].on, 1);
  EXPECT_EQ(kf.lights[1].type_code, 1);
  // The directional light gets half the keyframe's level, 120 / 2 = 60, while its alpha stays 255.
  // The file holds angles in degrees and the loaded light holds radians.
  EXPECT_EQ(kf.lights[1].color[0], 60.0f);
  EXPECT_EQ(kf.lights[1].color[3], 255.0f);
  EXPECT_NEAR(kf.lights[1].yaw, 30 * 0.017453292f, 1e-6);
  EXPECT_NEAR(kf.lights[1].pitch, 45 * 0.017453292f, 1e-6);
  // One pair fewer and the file ends before its last value.
  kvtest::write_file("MAP/common.lgt", kvtools::write_light_lgt(source, false, 2 + 1 + 8));
  EXPECT_FATAL(sys.read_keyframes("common"), "MAP\\common.lgt: the file ends before the pitch");
}

// Special keyframes are read after the common ones, and their own number of lights must not
// replace the system's count: it stays 2 although the storm has 3.
TEST_F(LightFilesTest, TheSpecialFormReadsEveryValueAndKeepsTheCommonLightCount) {
  write_keyframes("common", two_keyframes());
  sys.read_keyframes("common");
  kvtools::LightFileSource special;
  kvtools::KeyframeSource storm = keyframe("Storm", 40, 10);
  storm.lights.push_back(kvtools::LightSource{false, "Off", 0, {7, 8, 9, 10}, 0, 0});
  special.keyframes = {storm};
  write_keyframes("special", special, true);
  sys.read_special_keyframes();
  ASSERT_EQ(sys.special_count(), 1);
  EXPECT_EQ(sys.light_count, 2);
  EXPECT_EQ(sys.special(1).light_count, 3);
  EXPECT_STREQ(sys.special(1).name, "Storm");  // the last light that is on
  // In the special form an unlit light still has its colour in the file and it is kept, unlike the
  // common form, which leaves such a light at zero.
  EXPECT_EQ(sys.special(1).lights[2].color[2], 9.0f);
  EXPECT_EQ(sys.find_special_keyframe("STORM"), 1);
  // Night is loaded, but as a common keyframe, and this lookup searches the special ones only. A
  // miss gives -1 here, whereas find_keyframe answers 0.
  EXPECT_EQ(sys.find_special_keyframe("Night"), -1);
}

TEST_F(LightFilesTest, NamesAreFoundWithoutCaseFromEitherLineAndCutAt63) {
  kvtools::LightFileSource source = two_keyframes();
  // Seventy characters exceed the 63 that a keyframe name keeps, so both the cut itself and the
  // reading position after it are put to the test.
  const std::string long_name(70, 'x');
  source.keyframes.push_back(keyframe(long_name, 50, 0));
  for (bool next_line : {false, true}) {
    source.names_on_next_line = next_line;
    write_keyframes("common", source);
    sys.read_keyframes("common");
    EXPECT_EQ(sys.find_keyframe("DAWN"), 2) << next_line;
    EXPECT_EQ(sys.find_keyframe("night"), 1);
    EXPECT_EQ(sys.find_keyframe("Noon"), 0);
    EXPECT_EQ(std::string(sys.common(3).name), long_name.substr(0, 63));
    // The rest of the long line is skipped: the values after it still read.
    EXPECT_EQ(sys.common(3).lights[1].color[0], 25.0f);
  }
}

// The sun direction is worked out from the angle as x = sin and z = -cos, with y at 0: 180 degrees
// gives (0, 0, 1) and 90 gives (1, 0, 0). The angle itself is kept in degrees in `spare`.
TEST_F(LightFilesTest, ScatteringBlocksSetTheSunFromItsAngle) {
  kvtools::LightFileSource source = two_keyframes();
  source.keyframes[0].scatter.direction[0] = 7;  // written, then replaced
  source.keyframes[0].scatter.direction[1] = 7;
  source.keyframes[1].scatter.sun_colour[1] = 0.5f;
  source.keyframes[1].scatter.phase_g = -0.25f;
  write_keyframes("common", source);
  sys.read_keyframes("common");
  const ScatteringParams& night = sys.common(1).scattering;
  EXPECT_NEAR(night.sun_direction[0], 0, 1e-6);
  EXPECT_EQ(night.sun_direction[1], 0.0f);
  EXPECT_NEAR(night.sun_direction[2], 1, 1e-6);
  EXPECT_EQ(night.spare, 180.0f);
  const ScatteringParams& dawn = sys.common(2).scattering;
  EXPECT_NEAR(dawn.sun_direction[0], 1, 1e-6);
  EXPECT_EQ(dawn.sun_direction[1], 0.0f);
  EXPECT_NEAR(dawn.sun_direction[2], 0, 1e-6);
  EXPECT_EQ(dawn.sun_color.a, 100.0f);
  EXPECT_EQ(dawn.sun_color.g, 0.5f);
  EXPECT_EQ(dawn.hg_g, -0.25f);
  // The fixture writes level / 100 as the rayleigh value, so Dawn's 120 becomes 1.2.
  EXPECT_EQ(dawn.rayleigh_scale, 1.2f);
  // The coefficients no file sets keep their defaults.
  EXPECT_EQ(dawn.beta_rayleigh[0], ScatteringParams().beta_rayleigh[0]);
  kvtest::write_file("MAP/common.sca", kvtools::write_light_sca(source, 13 + 12));
  EXPECT_FATAL(sys.read_keyframes("common"), "MAP\\common.sca: the file ends before the sun angle");
}

TEST_F(LightFilesTest, TheScheduleComesFromTheArchiveRecord) {
  write_keyframes("common", two_keyframes());
  // The common keyframes have to be loaded before the schedule, because read_day turns each
  // entry's name into a keyframe number and ends with a report when there is none.
  sys.read_keyframes("common");
  kvtools::DaySource day = schedule({{"night", 0, 0}, {"DAWN", 1439.5f, 30}});
  day.sky_model = "SKY1";
  write_day("TOWN", day);
  // A null archive name means the map's own archive. The lower-case map name must still lead to
  // the TOWN.DAY record.
  sys.read_day("town", nullptr);
  ASSERT_EQ(sys.entry_count(), 2);
  EXPECT_STREQ(sys.sky_model_name, "SKY1");
  EXPECT_EQ(sys.entry(2).keyframe, 2);
  EXPECT_EQ(sys.entry(2).start, 1439.5f);
  EXPECT_EQ(sys.entry(2).duration, 30.0f);
  // Another map's archive, the record still named after this map.
  write_archive("OTHER", {{"TOWN.DAY", kvtools::write_day_schedule(schedule({{"dawn", 10, 5}}))}});
  sys.read_day("Town", "OTHER");
  // Reading a schedule replaces the one before: the count is 1, not the 2 earlier entries plus
  // this one.
  EXPECT_EQ(sys.entry_count(), 1);
  EXPECT_EQ(sys.entry(1).start, 10.0f);
}

TEST_F(LightFilesTest, BadFilesEndWithAReportNamingThem) {
  kvtools::LightFileSource ten = two_keyframes();
  // Ten lights are one more than the highest count the reader accepts, and here the header agrees
  // with the lights that follow.
  for (auto& k : ten.keyframes) k.lights.resize(10, k.lights[0]);
  kvtools::LightFileSource negative = two_keyframes();
  // This count and the keyframe count below override what the writer puts in the header, so the
  // file claims a negative number while its keyframes are ordinary.
  negative.light_count = -2;
  kvtools::LightFileSource no_frames = two_keyframes();
  no_frames.keyframe_count = -3;
  kvtools::LightFileSource type2 = two_keyframes();
  type2.keyframes[1].lights[1].type = 2;
  struct Case {
    const kvtools::LightFileSource* source;
    const char* report;
  } cases[] = {
      {&ten, "MAP\\common.lgt: light count 10 outside 0 to 9"},
      {&negative, "light count -2 outside 0 to 9"},
      {&no_frames, "keyframe count -3 outside"},
      {&type2, "MAP\\common.lgt: a light that is on has the type code 2"},
  };
  for (const Case& c : cases) {
    write_keyframes("common", *c.source);
    EXPECT_FATAL(sys.read_keyframes("common"), c.report);
  }
  // A type code other than 0 or 1 on a light that is off is never read.
  type2.keyframes[1].lights[1].on = false;
  // This read must succeed for the schedule cases below as well: they need Night among the common
  // keyframes, or the shortened record would be refused for its name before its missing duration
  // is noticed.
  write_keyframes("common", type2);
  sys.read_keyframes("common");
  EXPECT_EQ(sys.common_count(), 2);

  const std::string where = "MAP\\TOWN\\TOWN_TOWN.res TOWN.DAY: ";
  struct DayCase {
    kvtools::DaySource day;
    // How many values of the record to write; -1 keeps the complete record that write_day made.
    int values;
    std::string report;
  } days[] = {
      {schedule({}), -1, where + "the schedule has 0 entries"},
      {schedule({{"Noon", 0, 0}}), -1, where + "no common keyframe is named \"Noon\""},
      {schedule({{"night", 0, 0}}), 1 + 4 + 3 + 2, where + "the file ends before the duration"},
  };
  for (const DayCase& c : days) {
    write_day("TOWN", c.day);
    // Writing the archive again replaces the complete record with one cut after 10 values, just
    // before the entry's duration.
    if (c.values >= 0) write_archive("TOWN", {{"TOWN.DAY", kvtools::write_day_schedule(c.day, c.values)}});
    EXPECT_FATAL(sys.read_day("TOWN", nullptr), c.report);
  }
  // The archive exists and its schedule is valid, but the record carries another map's name, so
  // the report is about the missing record and not about its contents.
  write_archive("TOWN", {{"OTHER.DAY", kvtools::write_day_schedule(schedule({{"night", 0, 0}}))}});
  EXPECT_FATAL(sys.read_day("TOWN", nullptr), "MAP\\TOWN\\TOWN_TOWN.res: the record TOWN.DAY is missing");
}

}  // namespace
