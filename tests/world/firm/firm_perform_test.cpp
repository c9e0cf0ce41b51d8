// Hired performance groups: hiring, releasing with the fee booked, the
// shows while open, and the music of only the group nearest the camera.
#include <gtest/gtest.h>

#include "core/view_focus.h"
#include "world/firm/fake_groups.h"
#include "world/firm/firm_fixture.h"
#include "world/firm/group.h"

using namespace firmtest;

namespace {

class FirmPerformTest : public FirmTest {
 protected:
  void SetUp() override {
    FirmTest::SetUp();
    group_array.add_group(1, "Harbour Foods", "HF", ColorRGBA(0, 128, 255, 255));
    new_city(16, 16, &city);
    install_firm_perform_query(&groups);
  }
  void TearDown() override {
    install_firm_perform_query(nullptr);
    occupier_array.deinit();
    group_array.deinit();
    FirmTest::TearDown();
  }
  std::string extra_constants() override { return "{GROUP}\n[DEFTC]1000\n[CLMULT]0.5\n"; }

  static void camera_at(float x, float y, float z) {
    ViewFocus focus = view_focus();
    focus.camera_position[0] = x, focus.camera_position[1] = y, focus.camera_position[2] = z;
    set_view_focus(focus);
  }
  // Two groups with music on stages at x = 0 and x = 1000.
  Firm& firm_with_two_bands() {
    Firm& f = add_firm(city, 1, 1);
    f.open_state = kFirmOpen;
    for (i32 k = 0; k < 2; ++k) {
      const u16 g = u16(f.hire_perform_group(1));
      groups.groups[g].music = true;
      groups.groups[g].pos[0] = float(1000 * k);
    }
    return f;
  }
  i32 playing() {
    i32 n = 0;
    for (auto& [g, group] : groups.groups) n += group.playing;
    return n;
  }

  FakeGroups groups;
  u16 city = 0;
};

TEST_F(FirmPerformTest, FirmPerformHiringAndReleasing) {
  Firm& f = add_firm(city, 1, 1);
  groups.refused_occupier = f.record_no;  // as for an occupier that is no building
  EXPECT_EQ(f.hire_perform_group(1), 0);
  EXPECT_EQ(f.perform_group_count(), 0);
  groups.refused_occupier = 0;
  const i16 g = f.hire_perform_group(1);
  ASSERT_GT(g, 0);
  EXPECT_EQ(f.perform_group_count(), 1);
  EXPECT_EQ(f.get_perform_group(1), u16(g));
  // Releasing books the pending fee as performers' cost and deletes it.
  groups.groups[u16(g)].fee = 30;
  const float before = f.month_totals[FIN_PERFORMERS];
  EXPECT_FLOAT_EQ(f.perform_group_fees(), 30);
  f.del_perform_group(1);
  EXPECT_FLOAT_EQ(f.month_totals[FIN_PERFORMERS], before + 30);
  EXPECT_FALSE(groups.exists(u16(g)));
  EXPECT_EQ(f.perform_group_count(), 0);
}

TEST_F(FirmPerformTest, FirmPerformOnlyTheNearestBandPlays) {
  Firm& f = firm_with_two_bands();
  camera_at(100, 0, 0);
  f.process_perform_groups();
  EXPECT_EQ(f.performing_group, 1);
  EXPECT_TRUE(groups.groups[1].playing);
  EXPECT_EQ(playing(), 1);
  // The camera moves to the other stage: the music follows.
  camera_at(900, 0, 50);
  f.process_perform_groups();
  EXPECT_EQ(f.performing_group, 2);
  EXPECT_TRUE(groups.groups[2].playing);
  EXPECT_EQ(playing(), 1);
  // A channel that ended is started again while its group stays nearest.
  groups.groups[2].playing = false;
  f.process_perform_groups();
  EXPECT_TRUE(groups.groups[2].playing);
  // A group without a stage is never the nearest.
  groups.groups[2].has_stage = false;
  f.process_perform_groups();
  EXPECT_EQ(f.performing_group, 1);
  EXPECT_EQ(playing(), 1);
}

TEST_F(FirmPerformTest, FirmPerformClosedRestaurantStopsTheShows) {
  Firm& f = firm_with_two_bands();
  camera_at(0, 0, 0);
  f.process_perform_groups();
  ASSERT_EQ(f.performing_group, 1);
  groups.log.clear();
  f.open_state = kFirmClosed;
  f.process_perform_groups();
  EXPECT_EQ(f.performing_group, 0);
  EXPECT_EQ(playing(), 0);
  EXPECT_EQ(groups.log, (std::vector<std::string>{"hide 2", "hide 1", "stop 1"}));
  // The restaurant's step runs the groups.
  f.open_state = kFirmOpen;
  groups.log.clear();
  f.process();
  EXPECT_EQ(groups.log.front(), "process 2");
  EXPECT_EQ(f.performing_group, 1);
}

}  // namespace
