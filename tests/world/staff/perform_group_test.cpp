// Hired performance groups on a restaurant with a stage: the window rules,
// the hourly charge and gain, performers made and removed with the show,
// the stage, and section 41.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "audio/sound_res.h"
#include "game/game_clock.h"
#include "game/tables/perform_group_res.h"
#include "world/firm/dining_fixture.h"
#include "world/firm/item_stage.h"
#include "world/staff/perform_group.h"
#include "world/staff/unit_performer.h"
#include "world/unit/unit_array.h"

namespace {

class PerformGroupTest : public firmtest::DiningTest {
 protected:
  void SetUp() override {
    DiningTest::SetUp();
    register_performer_class();
    sound_res.init();
    perform_group_res.init();
    firm_const.eopen = 600, firm_const.lclose = 1320, firm_const.perfinc = 2;
    trio = perform_group_res.search("TRIO1");
    ASSERT_GT(trio, 0);
  }
  void TearDown() override {
    perform_group_array.deinit();
    unit_array.clear();
    register_unit_class(PerformGroup::kPerformerType, nullptr);
    perform_group_res.deinit();
    sound_res.deinit();
    DiningTest::TearDown();
  }
  std::string extra_constants() override { return "{PERFGP}\n[PSTART]20\n[PDURAT]3\n"; }

  static void clock_at(u32 day, float minute) {
    game_clock.day = day;
    game_clock.minute = minute;
  }
  // A restaurant storey with a stage and a group of `code` hired on it.
  PerformGroup& hired_on_stage(Floor& floor, const char* code = "TRIO1") {
    Firm& firm = *floor.get_firm();
    firm.open_state = kFirmOpen;
    stage = floor.create_item(id_of("STAGE1"), 0, 4, 4, false, true);
    EXPECT_GT(stage, 0);
    const i16 g = firm.hire_perform_group(u16(perform_group_res.search(code)));
    EXPECT_GT(g, 0);
    PerformGroup& group = *perform_group_array[g];
    group.set_stage(stage);
    return group;
  }

  i16 trio = 0;
  i32 stage = 0;
};

TEST_F(PerformGroupTest, PerformGroupWindowRules) {
  Floor& floor = firm_floor();
  const i32 g = perform_group_array.add(trio, u16(floor.get_firm()->record_no));
  PerformGroup& group = *perform_group_array[g];
  // PSTART 20 and PDURAT 3 end past LCLOSE 22: moved earlier, same length.
  EXPECT_FLOAT_EQ(group.start_minute, 1140);
  EXPECT_FLOAT_EQ(group.end_minute, 1320);
  EXPECT_FLOAT_EQ(group.fee, perform_group_res[trio].fee);

  struct Case {
    float start, end, want_start, want_end;
  } cases[] = {
      {1380, 60, 1320, 1380},  // reversed, past closing, then an hour at least
      {300, 480, 600, 780},    // before opening: shifted, length kept
      {300, 1500, 600, 1320},  // shifted past closing: cut there
      {-1, 700, 600, 700},     // -1 keeps the start
      {650, 660, 650, 710},    // an hour at least
  };
  for (const Case& c : cases) {
    group.set_schedule(c.start, c.end);
    EXPECT_FLOAT_EQ(group.start_minute, c.want_start) << c.start << " " << c.end;
    EXPECT_FLOAT_EQ(group.end_minute, c.want_end) << c.start << " " << c.end;
  }
  // Only restaurants hire.
  EXPECT_EQ(perform_group_array.add(trio, 0), 0);
  EXPECT_EQ(perform_group_array.add(trio, 999), 0);
}

TEST_F(PerformGroupTest, PerformGroupShowCreatesChargesAndRemovesPerformers) {
  Floor& floor = firm_floor();
  PerformGroup& group = hired_on_stage(floor);
  Firm& firm = *group.get_firm();
  ASSERT_NE(group.get_stage(), nullptr);
  EXPECT_EQ(group.get_stage()->get_perform_group(), group.recno);
  group.set_schedule(1200, 1320);  // 20:00 to 22:00
  const i32 entries = perform_group_res[trio].unit_count();
  ASSERT_GE(entries, 2);

  clock_at(100, 1140);  // before the window nothing performs
  firm.process_perform_groups();
  EXPECT_EQ(group.unit_count(), 0);
  EXPECT_FLOAT_EQ(group.accrued_cost, 0);

  firm.performance_rating = 0;
  const float env = perform_group_res[trio].environment;
  for (const float minute : {1200.0f, 1230.0f, 1260.0f, 1320.0f}) {
    clock_at(100, minute);
    firm.process_perform_groups();
  }
  EXPECT_FLOAT_EQ(group.accrued_cost, 900);                            // 20:00, 21:00 and 22:00 at fee 10
  EXPECT_EQ(firm.performance_rating, i8(std::min(3 * env * 2, env)));  // raised, then capped by the quality
  EXPECT_TRUE(group.flags & PerformGroup::kInWindow);
  ASSERT_EQ(group.unit_count(), entries);
  EXPECT_EQ(floor.unit_count(), entries);
  // Made from the last entry to the first: the first made stands on the
  // last entry's spot.
  const PerformGroupUnit& last = *perform_group_res[trio].get_unit(entries);
  const StageSpot spot =
      group.get_stage()->performer_spot({last.x_offset, last.y_offset, last.height_offset, i8(last.direction)});
  const Unit& first_made = *unit_array[group.get_unit(1)];
  EXPECT_EQ(first_made.f.facing, u8(spot.direction * 32));
  EXPECT_EQ(first_made.f.unit_type, PerformGroup::kPerformerType);

  clock_at(100, 1330);  // the show is over
  firm.process_perform_groups();
  EXPECT_EQ(group.unit_count(), 0);
  EXPECT_EQ(floor.unit_count(), 0);
  EXPECT_FALSE(group.flags & PerformGroup::kInWindow);

  // The day's close books the fee and clears it.
  const float before = firm.month_totals[FIN_PERFORMERS];
  firm.pay_perform_group(group.recno);
  EXPECT_FLOAT_EQ(firm.month_totals[FIN_PERFORMERS], before + 900);
  EXPECT_FLOAT_EQ(group.accrued_cost, 0);
}

TEST_F(PerformGroupTest, PerformGroupRivalAccruesWithoutGain) {
  Floor& floor = firm_floor();
  PerformGroup& group = hired_on_stage(floor);
  Firm& firm = *group.get_firm();
  firm.group_recno = u16(group_array.add_group(3, "Rival", "RV", ColorRGBA(255, 0, 0, 255)));
  ASSERT_NE(firm.get_ai_group(), nullptr);
  firm.performance_rating = 0;
  clock_at(7, 1200);
  group.process();
  EXPECT_FLOAT_EQ(group.accrued_cost, 300);
  EXPECT_EQ(firm.performance_rating, 0);
}

TEST_F(PerformGroupTest, PerformGroupClearingTheStageRemovesThePerformers) {
  Floor& floor = firm_floor();
  PerformGroup& group = hired_on_stage(floor);
  clock_at(3, 1200);
  group.process();
  ASSERT_GT(group.unit_count(), 0);
  group.clear_stage();
  EXPECT_EQ(group.unit_count(), 0);
  EXPECT_EQ(floor.unit_count(), 0);
  EXPECT_EQ(group.stage_item, 0);
  EXPECT_EQ(item_array[stage]->as_stage()->get_perform_group(), 0);
  // Without a stage the step does nothing.
  group.process();
  EXPECT_EQ(group.unit_count(), 0);
  EXPECT_FLOAT_EQ(group.accrued_cost, 300);
  // A stage of another restaurant is refused.
  Floor& other = firm_floor();
  const i32 foreign = other.create_item(id_of("STAGE1"), 0, 4, 4, false, true);
  group.set_stage(foreign);
  EXPECT_EQ(group.stage_item, 0);
  // Without a model the group wants no music and its channel is none.
  group.set_stage(stage);
  EXPECT_FALSE(group.wants_sound());
  float x = 0, y = 0, z = 0;
  EXPECT_FALSE(group.get_stage_position(x, y, z));
  EXPECT_FALSE(group.is_sound_playing());
}

TEST_F(PerformGroupTest, PerformGroupRestaurantClosingAndMonthEnd) {
  Floor& floor = firm_floor();
  PerformGroup& group = hired_on_stage(floor);
  Firm& firm = *group.get_firm();
  clock_at(5, 1200);
  firm.process_perform_groups();
  ASSERT_GT(group.unit_count(), 0);
  // Closing stops the show at once.
  firm.close();
  EXPECT_EQ(group.unit_count(), 0);
  EXPECT_EQ(floor.unit_count(), 0);
  // The month's close fits the window to changed hours, its length kept.
  EXPECT_FLOAT_EQ(group.end_minute, 1320);
  firm_const.lclose = 1260;
  firm.close_month();
  EXPECT_FLOAT_EQ(group.start_minute, 1080);
  EXPECT_FLOAT_EQ(group.end_minute, 1260);
}

TEST_F(PerformGroupTest, PerformGroupSectionRoundTripsAndRefusesDamage) {
  Floor& floor = firm_floor();
  const u16 occupier = u16(floor.get_firm()->record_no);
  perform_group_array.add(trio, occupier);
  perform_group_array.add(trio, occupier);
  perform_group_array.add(trio, occupier);
  perform_group_array.del(2);
  PerformGroup& third = *perform_group_array[3];
  third.accrued_cost = 42;
  third.flags = 3;
  const u16 unit = 77;
  third.performers.add(&unit);
  ByteWriter w;
  perform_group_array.write(w);
  const std::vector<u8> good = w.bytes();

  third.performers.clear(1);  // unit 77 is no unit of this run
  perform_group_array.deinit();
  ByteReader r(good.data(), good.size());
  ASSERT_TRUE(perform_group_array.read(r));
  ASSERT_EQ(perform_group_array.size(), 3);
  EXPECT_TRUE(perform_group_array.is_deleted(2));
  EXPECT_FLOAT_EQ(perform_group_array[3]->accrued_cost, 42);
  EXPECT_EQ(perform_group_array[3]->get_unit(1), 77);
  perform_group_array[3]->performers.clear(1);
  // The freed slot is queued again.
  EXPECT_EQ(perform_group_array.add(trio, occupier), 2);
  perform_group_array.del(2);

  // Offsets within the first live group's block (after the slot count and
  // its deleted byte).
  constexpr size_t kBlock = 3;
  const auto damaged = [&](size_t at, auto value) {
    std::vector<u8> bytes = good;
    std::memcpy(bytes.data() + kBlock + at, &value, sizeof value);
    return bytes;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<std::vector<u8>> refused = {
      damaged(2, i16(perform_group_res.count() + 1)),  // no PERFG record
      damaged(2, i16(0)),
      damaged(0, u16(2)),  // record number of another slot
      damaged(16, u8(4)),  // flags beyond bits 0 and 1
      damaged(8, nan),     // fee
      damaged(17, std::numeric_limits<float>::infinity()),
      damaged(33, nan),  // accrued cost
      std::vector<u8>(good.begin(), good.end() - 5),
  };
  for (size_t k = 0; k < refused.size(); ++k) {
    ByteReader bad(refused[k].data(), refused[k].size());
    EXPECT_FALSE(perform_group_array.read(bad)) << k;
    EXPECT_EQ(perform_group_array.size(), 3) << k;  // as it was
    EXPECT_FLOAT_EQ(perform_group_array[3]->accrued_cost, 42) << k;
  }
}

}  // namespace
