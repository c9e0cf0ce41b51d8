/*
 * Takes a GameTrafficLink through loading and release, checking that the shared road_res and
 * road_res_2 fill and empty independently at their own steps. The archive has to be written before
 * road_res_2 is loaded.
 */
#include "world/traffic/traffic_links.h"

#include <gtest/gtest.h>

#include "lib/res_writer.h"
#include "support/test_support.h"
#include "world/traffic/road_res.h"
#include "world/traffic/road_res_2.h"

TEST(GameTrafficLink, LoadsAndReleasesTheLaneTablesAtTheirSteps) {
  // Zero points and sets are enough to make a model.
  const std::string text = "RoadLanePointCount : 0\r\nRoadLaneSetCount : 0\r\n";
  kvtest::write_file(kvtest::work_dir() + "/RESOURCE/ROADLANE.RES",
                     kvtools::make_res_lx({{"ROAD_A", kvtools::Bytes(text.begin(), text.end())}}));
  GameTrafficLink link;
  link.load(ResStep::car_res);  // not its step
  EXPECT_EQ(road_res.car_sets.count(), 0);
  link.load(ResStep::road_res);
  EXPECT_EQ(road_res.car_sets.count(), 84);
  EXPECT_EQ(road_res_2.ready, 0u);
  link.load(ResStep::road_res_2);
  EXPECT_EQ(road_res_2.ready, 1u);
  // Stored as ROAD_A, found in lower case.
  EXPECT_EQ(road_res_2.find_model("road_a"), 1);
  link.release(ResStep::road_res_2);
  EXPECT_EQ(road_res_2.count(), 0);
  EXPECT_EQ(road_res.walker_sets.count(), 84);
  link.release(ResStep::road_res);
  EXPECT_EQ(road_res.walker_sets.count(), 0);
}
