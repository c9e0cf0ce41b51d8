/*
 * Takes road lane texts through their whole life: a text is packed into an archive, RoadRes2 loads
 * it into RoadLaneModel records, and these are looked up by number or name, saved as text and
 * loaded again. The loading helpers write one archive name in the work folder, so each load
 * replaces the file of the one before. A damaged text must stop with a message naming the archive,
 * the entry and the faulty item, and leave earlier models in place. The last tests work on a model
 * directly: edits must keep the numbers in its lane sets in step, and its actor definition lives
 * as long as it has users.
 */
#include "world/traffic/road_res_2.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/err.h"
#include "lib/res_writer.h"
#include "support/test_support.h"

namespace {

// A small text in the format, CR LF line ends.
std::string crlf(const std::string& text) {
  // Expects text with bare LF; a CR already there would be doubled.
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// Three points and one set with one lane. It has no line for the traffic lights, which has to read
// as none, and no ModelName line, so the model takes its name from the entry.
const char* const kPlain =
    "RoadLanePointCount : 3\n"
    "CAR : ( 0.00, 0.00, 0.00 )\n"
    "CAR : ( 10.00, 0.00, 0.00 )\n"
    "WALKER : ( 0.00, 5.00, 0.00 )\n"
    "RoadLaneSetCount : 1\n"
    "RoadLaneCount : 1\n"
    "( 1, 2 ) : 48.00\n";

// Writes an archive of (entry name, text) records and loads it.
void load_texts(RoadRes2& res, const std::vector<std::pair<std::string, std::string>>& texts) {
  std::vector<kvtools::ResRecord> records;
  for (const auto& [name, text] : texts) records.push_back({name, kvtools::Bytes(text.begin(), text.end())});
  // The archive is written by its full path but opened by its bare name, so the work folder has to
  // be where init looks.
  kvtest::write_file(kvtest::work_dir() + "/ROADLANE.RES", kvtools::make_res_lx(records));
  res.init("ROADLANE.RES");
}

RoadLaneModel one_model(const std::string& text, const std::string& entry = "ROAD_A") {
  RoadRes2 res;
  load_texts(res, {{entry, crlf(text)}});
  // The model is moved out because the RoadRes2 that owns it ends with this function.
  return std::move(res.models[0]);
}

}  // namespace

TEST(RoadRes2, ReadsTheLaneFile) {
  // Catches the message box for the BUS point further down, so that it can be counted.
  kvtest::BoxRecorder boxes;
  RoadRes2 res;
  load_texts(res,
             {
                 {"ROADS\\PLAIN.TXT", crlf(kPlain)},
                 {"NAMED", crlf(std::string("ModelName : ROADS\\CROSS4.X\n") + kPlain)},
                 {"TYPES", crlf("RoadLanePointCount : 3\n"
                                "WALKER : ( 1.00, 0.00, -2.50 )\n"
                                "walker : ( 1.00, 0.00, 0.00 )\n"
                                "BUS : ( 2.00, 0.00, 0.00 )\n"
                                "RoadLaneTrafficLightCount : 1\n"
                                "CAR : ( 1.00, 2.00, 3.00, 90.00 )\n"
                                "RoadLaneSetCount : 3\n"
                                "RoadLaneSetAlwaysOn : 1\n"
                                "RoadLaneCount : 0\n"
                                "RoadLaneSetAlwaysOn : 0\n"
                                "RoadLaneSetTrafficLightCount : 1\n"
                                "( 1 )\n"
                                "RoadLaneCount : 1\n"
                                "( 1, 2 ) : 16.00\n"
                                "RoadLaneSetTrafficLightCount : 0\n"
                                "RoadLaneCount : 0\n")},
                 {"NOLIGHTS", crlf("RoadLanePointCount : 0\nRoadLaneTrafficLightCount : 0\nRoadLaneSetCount : 0\n")},
                 {"named", crlf(kPlain)},
             });
  EXPECT_EQ(res.ready, 1u);
  ASSERT_EQ(res.count(), 5);
  // Models are numbered from 1 to the count, so 0 and 6 fall outside on either side.
  EXPECT_EQ(res.get_model_lanes(0), nullptr);
  EXPECT_EQ(res.get_model_lanes(6), nullptr);

  const RoadLaneModel& plain = *res.get_model_lanes(1);
  // The folder and the extension are cut from the entry name: ROADS\PLAIN.TXT becomes PLAIN.
  EXPECT_STREQ(plain.entry_name, "PLAIN");
  EXPECT_STREQ(plain.model_name, "PLAIN");
  EXPECT_EQ(plain.record_number, 1u);
  EXPECT_EQ(plain.light_count, 0);
  ASSERT_EQ(plain.lane_set_count, 1);
  // A set takes its place in the file as its phase, counted from 1.
  EXPECT_EQ(plain.sets[0].phase, 1u);
  EXPECT_EQ(plain.sets[0].from_points, (std::vector<u32>{1}));
  EXPECT_EQ(plain.sets[0].to_points, (std::vector<u32>{2}));
  EXPECT_EQ(plain.sets[0].lane_values, (std::vector<float>{48}));
  EXPECT_STREQ(res.get_model_lanes(2)->model_name, "CROSS4");

  const RoadLaneModel& types = *res.get_model_by_name("types");
  ASSERT_EQ(types.point_count, 3);
  EXPECT_EQ(types.points[0].type, u32(ROAD_POINT_WALKER));
  EXPECT_EQ(types.points[0].x, 1);
  EXPECT_EQ(types.points[0].z, -2.5f);
  EXPECT_EQ(types.points[1].type, u32(ROAD_POINT_WALKER));
  // An unknown type is reported but not fatal, and the point stays in the list so that the later
  // points keep their numbers. The lower-case walker raises no message: the single box is for BUS.
  EXPECT_EQ(types.points[2].type, u32(ROAD_POINT_UNKNOWN));
  ASSERT_EQ(boxes.calls.size(), 1u);
  EXPECT_NE(boxes.calls[0].text.find("Unknown road point type"), std::string::npos);
  ASSERT_EQ(types.light_count, 1);
  // The text gives 90 degrees, and the model holds radians.
  EXPECT_NEAR(types.lights[0].angle, 1.5707963, 1e-6);
  EXPECT_EQ(types.sets[0].phase, 99u);
  // The always-open set before it has phase 99 but still takes up a place, so this one is 2 and
  // not 1.
  EXPECT_EQ(types.sets[1].phase, 2u);
  EXPECT_EQ(types.sets[1].lights, (std::vector<u32>{1}));
  EXPECT_EQ(types.sets[2].light_count, 0);
  EXPECT_TRUE(types.sets[2].lights.empty());
  EXPECT_EQ(res.get_model_by_name("NOLIGHTS")->light_count, 0);

  // Linear look-ups keep the first of two equal names; the index agrees.
  EXPECT_EQ(res.find_model("NAMED"), 2);
  EXPECT_EQ(res.find_model("nothing"), 0);
  EXPECT_EQ(res.get_model_by_name("nothing"), nullptr);
  res.sort_index();
  EXPECT_EQ(res.find_model("named"), 2);
  EXPECT_EQ(res.find_model("PLAIN"), 1);
  EXPECT_EQ(res.find_model("zzz"), 0);

  res.deinit();
  EXPECT_EQ(res.count(), 0);
  EXPECT_EQ(res.ready, 0u);
}

// An entry name keeps 32 characters and a model name 16. The lengths of 33 and 40 go past those
// limits, and the result must still end properly as a string.
TEST(RoadRes2, NamesAreCutNeverOverrun) {
  const std::string long_entry(33, 'E');
  const RoadLaneModel m = one_model(std::string("ModelName : ") + std::string(40, 'M') + ".X\n" + kPlain, long_entry);
  EXPECT_EQ(std::string(m.entry_name), std::string(32, 'E'));
  EXPECT_EQ(std::string(m.model_name), std::string(16, 'M'));
  // With no ModelName line the entry name is used, cut to the shorter limit of the model name.
  EXPECT_EQ(std::string(one_model(kPlain, long_entry).model_name), std::string(16, 'E'));
}

TEST(RoadRes2, DamagedTextsAreFatalNamingTheItem) {
  struct Case {
    const char* text;
    const char* item;
  };
  // Each text breaks one rule, and the item is the part the message must name. A count of 2
  // followed by one point names point 2, the first one missing. A lane may not point past the
  // points, to 0 or back to its own start, and a set may not name light 2 when the model has one.
  // In the last case a set is announced but the text ends.
  const Case cases[] = {
      {"RoadLanePointCount : -1\nRoadLaneSetCount : 0\n", "point count"},
      {"RoadLanePointCount : 900000000\n", "point count"},
      {"RoadLanePointCount : 2\nCAR : ( 0.00, 0.00, 0.00 )\n", "point 2"},
      {"RoadLanePointCount : 1\nCAR : ( x, 0.00, 0.00 )\nRoadLaneSetCount : 0\n", "point 1"},
      {"RoadLanePointCount : 0\nRoadLaneTrafficLightCount : 99999\nRoadLaneSetCount : 0\n", "traffic-light count"},
      {"RoadLanePointCount : 0\nRoadLaneSetCount : -3\n", "lane set count"},
      {"RoadLanePointCount : 0\nRoadLaneSetCount : 1\nRoadLaneCount : -1\n", "lane set 1"},
      {"RoadLanePointCount : 0\nRoadLaneSetCount : 1\nRoadLaneCount : 1.5\n( 1, 2 ) : 0\n", "lane set 1"},
      {"RoadLanePointCount : 1\nCAR : ( 0, 0, 0 )\nRoadLaneSetCount : 1\nRoadLaneCount : 1\n( 1, 2 ) : 0\n",
       "lane 1 of lane set 1"},
      {"RoadLanePointCount : 1\nCAR : ( 0, 0, 0 )\nRoadLaneSetCount : 1\nRoadLaneCount : 1\n( 0, 1 ) : 0\n",
       "lane 1 of lane set 1"},
      {"RoadLanePointCount : 1\nCAR : ( 0, 0, 0 )\nRoadLaneSetCount : 1\nRoadLaneCount : 1\n( 1, 1 ) : 0\n",
       "lane 1 of lane set 1"},
      {"RoadLanePointCount : 0\nRoadLaneTrafficLightCount : 1\nCAR : ( 0, 0, 0, 0 )\nRoadLaneSetCount : 1\n"
       "RoadLaneSetTrafficLightCount : 1\n( 2 )\nRoadLaneCount : 0\n",
       "light 1 of lane set 1"},
      {"RoadLanePointCount : 0\nRoadLaneSetCount : 1\nRoadLaneSetTrafficLightCount : 1\n( 1 )\nRoadLaneCount : 0\n",
       "light 1 of lane set 1"},
      {"RoadLanePointCount : 0\nRoadLaneSetCount : 1\n", "lane set count"},
  };
  for (const Case& c : cases) {
    RoadRes2 res;
    load_texts(res, {{"GOOD", crlf(kPlain)}});
    // The same text is loaded twice, since each check looks for one string: first the archive and
    // entry, then the item.
    EXPECT_FATAL(load_texts(res, {{"BAD_ONE", crlf(c.text)}}), std::string("ROADLANE.RES: road lane text BAD_ONE"));
    EXPECT_FATAL(load_texts(res, {{"BAD_ONE", crlf(c.text)}}), c.item);
    // What was loaded before stays.
    EXPECT_EQ(res.find_model("GOOD"), 1);
  }
  RoadRes2 res;
  EXPECT_FATAL(res.init("MISSING.RES"), "MISSING.RES");
}

TEST(RoadRes2, WrittenModelsReadBackAlike) {
  // A fixed seed, so a failure comes back with the same models.
  std::mt19937 rng(7);
  const auto pick = [&](int n) { return int(rng() % u32(n)); };
  RoadRes2 written;
  for (int k = 0; k < 5; ++k) {
    RoadLaneModel& m = written.models.emplace_back();
    std::snprintf(m.entry_name, sizeof m.entry_name, "MODEL_%d", k);
    std::snprintf(m.model_name, sizeof m.model_name, "MESH_%d", k);
    const int points = 2 + pick(10);
    // Coordinates are quarters, such as -256 or 255.75, which two decimals write without loss, so
    // they can be compared exactly afterwards. The types alternate between 1 and 2.
    for (int i = 0; i < points; ++i)
      m.add_point({float(pick(2048) - 1024) / 4, float(pick(400)) / 4, float(pick(9)), u32(1 + i % 2)});
    for (int i = pick(4); i > 0; --i) m.add_light({float(pick(100)), 2.5f, 0, float(pick(360)) * 0.017453292f, 1});
    for (int s = 1 + pick(3); s > 0; --s) {
      const i32 set = m.add_lane_set(pick(3) == 0);
      for (int l = pick(6); l > 0; --l) {
        // The lane goes to the point two places on, wrapping at the end. With five points, 1 leads
        // to 3, which has the same type, but 4 leads to 1, which has not, and the next line leaves
        // that lane out.
        const u32 from = u32(1 + pick(points)), to = u32(1 + (from + 1u) % u32(points));
        if (m.points[from - 1].type == m.points[to - 1].type) m.add_lane_link(set, from, to, float(pick(64)));
      }
      // Sets that are always open have phase 99 and are given no lights.
      if (m.sets[size_t(set - 1)].phase != 99)
        for (int i = 1; i <= m.light_count; ++i)
          if (pick(2)) m.sets[size_t(set - 1)].lights.push_back(u32(i));
      m.sets[size_t(set - 1)].light_count = i32(m.sets[size_t(set - 1)].lights.size());
    }
  }
  // The models were put into the vector directly, so the count has to be set to match before
  // saving.
  written.model_count = i32(written.models.size());
  const std::string folder = kvtest::fresh_dir("lane_texts");
  written.save("lane_texts");
  std::vector<std::pair<std::string, std::string>> texts;
  for (const RoadLaneModel& m : written.models) {
    // Each model is saved as a file of its own, named by its entry name.
    const std::vector<unsigned char> bytes = kvtest::read_file(folder + "/" + m.entry_name);
    texts.push_back({m.entry_name, std::string(bytes.begin(), bytes.end())});
    EXPECT_EQ(texts.back().second, m.text());
    EXPECT_NE(texts.back().second.find("\r\n"), std::string::npos);
  }
  RoadRes2 read;
  load_texts(read, texts);
  ASSERT_EQ(read.count(), 5);
  for (int k = 0; k < 5; ++k) {
    const RoadLaneModel& a = written.models[size_t(k)];
    // The vector counts from 0 and get_model_lanes from 1.
    const RoadLaneModel& b = *read.get_model_lanes(k + 1);
    EXPECT_STREQ(a.model_name, b.model_name);
    ASSERT_EQ(a.point_count, b.point_count);
    for (int i = 0; i < a.point_count; ++i) {
      EXPECT_EQ(a.points[size_t(i)].x, b.points[size_t(i)].x);
      EXPECT_EQ(a.points[size_t(i)].y, b.points[size_t(i)].y);
      EXPECT_EQ(a.points[size_t(i)].type, b.points[size_t(i)].type);
    }
    ASSERT_EQ(a.light_count, b.light_count);
    // Angles pass through degrees in the text and back, so they are compared with a small
    // tolerance.
    for (int i = 0; i < a.light_count; ++i) EXPECT_NEAR(a.lights[size_t(i)].angle, b.lights[size_t(i)].angle, 1e-4);
    ASSERT_EQ(a.lane_set_count, b.lane_set_count);
    for (int s = 0; s < a.lane_set_count; ++s) {
      EXPECT_EQ(a.sets[size_t(s)].phase, b.sets[size_t(s)].phase);
      EXPECT_EQ(a.sets[size_t(s)].from_points, b.sets[size_t(s)].from_points);
      EXPECT_EQ(a.sets[size_t(s)].to_points, b.sets[size_t(s)].to_points);
      EXPECT_EQ(a.sets[size_t(s)].lane_values, b.sets[size_t(s)].lane_values);
      EXPECT_EQ(a.sets[size_t(s)].lights, b.sets[size_t(s)].lights);
    }
  }
}

TEST(RoadLaneModel, EditingRenumbersPointsAndLights) {
  kvtest::BoxRecorder boxes;
  RoadLaneModel m;
  // Points 1 to 4 are for cars and point 5 is for walkers, which gives the mismatched pair below.
  for (int i = 0; i < 4; ++i) m.add_point({float(i), 0, 0, ROAD_POINT_CAR});
  m.add_point({9, 0, 0, ROAD_POINT_WALKER});
  const i32 set = m.add_lane_set(false);
  EXPECT_EQ(m.add_lane_set(true), 2);
  EXPECT_EQ(m.sets[1].phase, 99u);
  EXPECT_TRUE(m.add_lane_link(set, 1, 2, 0));
  EXPECT_TRUE(m.add_lane_link(set, 2, 3, 0));
  EXPECT_TRUE(m.add_lane_link(set, 3, 4, 0));
  // Three refusals, each with its own message: a lane that exists, a car point joined to a walker
  // point, and the removal of a lane that is not there.
  EXPECT_FALSE(m.add_lane_link(set, 1, 2, 0));
  EXPECT_FALSE(m.add_lane_link(set, 4, 5, 0));
  EXPECT_FALSE(m.remove_lane_link(set, 4, 1));
  ASSERT_EQ(boxes.calls.size(), 3u);
  EXPECT_EQ(boxes.calls[0].text, "Lane Link already exist");
  EXPECT_EQ(boxes.calls[1].text, "Lane Node Type not match");
  EXPECT_EQ(boxes.calls[2].text, "Lane Link not found");

  // Lanes 1 to 2 and 2 to 3 use the removed point and go with it. Lane 3 to 4 stays and becomes 2
  // to 3, as the later points move down by one.
  m.remove_point(2);
  EXPECT_EQ(m.point_count, 4);
  EXPECT_EQ(m.sets[0].lane_count, 1);
  EXPECT_EQ(m.sets[0].from_points, (std::vector<u32>{2}));
  EXPECT_EQ(m.sets[0].to_points, (std::vector<u32>{3}));
  EXPECT_TRUE(m.remove_lane_link(set, 2, 3));
  EXPECT_EQ(m.sets[0].lane_count, 0);

  for (int i = 0; i < 3; ++i) m.add_light({float(i), 0, 0, 0, 1});
  // Light 2 is listed twice and both entries must go. Light 3 then becomes 2, which leaves 1 and
  // 2.
  m.sets[0].lights = {1, 2, 3, 2};
  m.sets[0].light_count = 4;
  m.remove_light(2);
  EXPECT_EQ(m.light_count, 2);
  EXPECT_EQ(m.sets[0].lights, (std::vector<u32>{1, 2}));
  EXPECT_EQ(m.sets[0].light_count, 2);
  EXPECT_EQ(m.lights[1].x, 2);

  // A set removed: the later ones take the numbers the text would give them.
  m.add_lane_set(false);
  // The phases before are 1, 99 and 3. With the first set gone, the open set keeps 99 and the last
  // one, now second, becomes 2.
  m.remove_lane_set(1);
  EXPECT_EQ(m.lane_set_count, 2);
  EXPECT_EQ(m.sets[0].phase, 99u);
  EXPECT_EQ(m.sets[1].phase, 2u);
}

TEST(RoadLaneModel, TheThreeDDefinitionIsSharedWhileUsed) {
  kvtest::BoxRecorder boxes;
  RoadLaneModel m;
  ActorDef* first = m.acquire_actor("OBJECT\\ROAD\\CROSS.SMO", "CROSS.SMO");
  ASSERT_NE(first, nullptr);
  // The second request gives the same definition and counts one more user, so it takes two
  // releases to free it.
  EXPECT_EQ(m.acquire_actor("OBJECT\\ROAD\\CROSS.SMO", "CROSS.SMO"), first);
  m.release_actor();
  EXPECT_EQ(m.actor_def.get(), first);
  EXPECT_EQ(m.ref_count, 1u);
  m.release_actor();
  EXPECT_EQ(m.actor_def, nullptr);
  // Freed while still in use: the message, and the definition goes.
  m.acquire_actor("X\\Y.SMO", "Y.SMO");
  // One user is left at this point, so free() reports it and still drops the definition.
  m.free();
  EXPECT_EQ(m.actor_def, nullptr);
  ASSERT_FALSE(boxes.calls.empty());
  EXPECT_EQ(boxes.calls.back().text, "Road info reference error");
}
