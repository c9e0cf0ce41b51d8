// The demo's Copper Pot hires the harbour trio for its stage: with the
// clock running the show begins in its window, the performers stand on
// their spots, the stage is lit, the fee accrues and is booked at the
// day's close, and the performers are gone after the window.
#include <gtest/gtest.h>

#include "audio/sound_res.h"
#include "game/game_clock.h"
#include "game/tables/perform_group_res.h"
#include "mesh/actor.h"
#include "world/firm/demo_firm_fixture.h"
#include "world/firm/item_stage.h"
#include "world/staff/perform_group.h"
#include "world/staff/unit_performer.h"
#include "world/unit/unit_array.h"

namespace {

class PerformGroupDemoTest : public firmtest::FirmFileDemoTest {
 protected:
  void SetUp() override {
    FirmFileDemoTest::SetUp();
    register_performer_class();
    sound_res.init();
    perform_group_res.init();
    firm_const.eopen = 600, firm_const.lclose = 1320, firm_const.perfinc = 2;
    views.on_city_actor = [this](u32 id) -> Actor* { return id == kStageActor ? &stage_model : nullptr; };
  }
  void TearDown() override {
    perform_group_array.deinit();
    unit_array.clear();
    register_unit_class(kUnitPerformer, nullptr);
    perform_group_res.deinit();
    sound_res.deinit();
    FirmFileDemoTest::TearDown();
  }
  std::string extra_constants() override {
    return FirmFileDemoTest::extra_constants() + "{PERFGP}\n[PSTART]19\n[PDURAT]3\n";
  }
  static ItemStage* stage_of(Firm& firm) {
    for (i32 n = 1; n <= firm.get_floor_count(); ++n)
      for (i32 i = 1; i <= firm.get_floor(n)->item_count(); ++i)
        if (ItemStage* s = firm.get_floor(n)->get_item2(i)->as_stage()) return s;
    return nullptr;
  }

  static constexpr u32 kStageActor = 7;
  Actor stage_model;
};

TEST_F(PerformGroupDemoTest, PerformGroupDemoTheCopperPotsShow) {
  Firm& pot = demo_firm("DEMOHALL", 2, "DEMOHALL.FRM", 2);
  pot.open_state = kFirmOpen;
  ItemStage* stage = stage_of(pot);
  ASSERT_NE(stage, nullptr);
  stage->actor = i32(kStageActor);
  const i16 trio = perform_group_res.search("TRIO1");
  const i16 g = pot.hire_perform_group(u16(trio));
  ASSERT_GT(g, 0);
  PerformGroup& group = *perform_group_array[g];
  group.set_stage(stage->item_recno);
  ASSERT_EQ(group.get_stage(), stage);
  EXPECT_FLOAT_EQ(group.start_minute, 1140);  // 19:00 for three hours, as the demo's constants say
  EXPECT_FLOAT_EQ(group.end_minute, 1320);

  game_clock.day = 40;
  const PerformGroupInfo& info = perform_group_res[trio];
  bool saw_show = false;
  for (float minute = 1080; minute <= 1400; minute += 10) {
    game_clock.minute = minute;
    pot.process_perform_groups();
    if (minute < 1140 || minute > 1320) {
      EXPECT_EQ(group.unit_count(), 0) << minute;
      continue;
    }
    ASSERT_EQ(group.unit_count(), info.unit_count()) << minute;
    EXPECT_EQ(stage_model.brightness_override, 1) << minute;  // lit at full value
    EXPECT_EQ(stage_model.brightness, 255) << minute;
    if (saw_show) continue;
    saw_show = true;
    // Each performer on its entry's spot, from the last entry to the first.
    for (i32 i = 1; i <= group.unit_count(); ++i) {
      const Unit& u = *unit_array[group.get_unit(i)];
      const PerformGroupUnit& e = *info.get_unit(info.unit_count() + 1 - i);
      const StageSpot spot = stage->performer_spot({e.x_offset, e.y_offset, e.height_offset, i8(e.direction)});
      EXPECT_EQ(u.f.floor, stage->floor_recno) << i;
      EXPECT_EQ(u.cell_x(), spot.x) << i;
      EXPECT_EQ(u.cell_y(), spot.y) << i;
    }
  }
  EXPECT_TRUE(saw_show);
  EXPECT_EQ(group.unit_count(), 0);
  EXPECT_EQ(stage_model.brightness_override, 0);  // the light is off again
  // Charged at 19:00, 20:00, 21:00 and 22:00.
  EXPECT_FLOAT_EQ(group.accrued_cost, 4 * 30 * info.fee);

  const float before = pot.month_totals[FIN_PERFORMERS];
  pot.pay_perform_group(u16(g));  // as the day's close does for every group
  EXPECT_FLOAT_EQ(pot.month_totals[FIN_PERFORMERS], before + 4 * 30 * info.fee);
  EXPECT_FLOAT_EQ(group.accrued_cost, 0);
}

}  // namespace
