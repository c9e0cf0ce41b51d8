// Opening hours and closing, the lighting of the shown interior, the tick
// steps and units made and removed on storeys, with a unit class of the
// test's own.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/sys.h"
#include "core/view_focus.h"
#include "game/game_clock.h"
#include "game/tables/game_play_const.h"
#include "scene/light3d.h"
#include "scene/scene_sector.h"
#include "world/firm/dining_fixture.h"
#include "world/firm/firm_game_link.h"
#include "world/firm/firm_unit_query.h"
#include "world/traffic/visitor.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_customer.h"

namespace {

using HourCell = StoreyGrid::CellCode;

// A unit that counts its frame steps and the sub-steps they ran at, asks
// for more passes when told, and keeps the visitor it was made for. It is a
// customer for type 1 only and otherwise chooses and runs no task.
class HoursUnit : public UnitCustomer {
 public:
  void init_class(u32, u32 visitor_arg, u32) override { tail.visitor = visitor_arg; }
  UnitCustomer* as_customer() override { return f.unit_type == kUnitCustomer ? this : nullptr; }
  void choose_task() override {}
  void task_begin() override {}
  void task_end() override {}
  void task_process() override {}
  void order_done(i16) override {}
  void post_process() override {}
  void process_class() override {
    ++runs;
    substeps().push_back(firm_move_substep);
    if (more) f.needs_pass = 1;
  }
  static std::vector<float>& substeps() {
    static std::vector<float> list;
    return list;
  }
  bool more = false;
  i32 runs = 0;
};

class FirmHoursTest : public firmtest::DiningTest {
 protected:
  void SetUp() override {
    DiningTest::SetUp();
    for (i32 type : kTypes) register_unit_class(type, [] { return static_cast<Unit*>(new HoursUnit); });
    HoursUnit::substeps().clear();
  }
  void TearDown() override {
    unit_array.clear();
    for (i32 type : kTypes) register_unit_class(type, nullptr);
    game_clock.minute = 0;
    sys.speed = saved_speed;
    DiningTest::TearDown();
  }
  // A player restaurant in business, its storey 1 open floor.
  Firm& business() {
    Floor& f = firm_floor();
    Firm& firm = *f.get_firm();
    firm.storey_list.clear(0);
    firm.storey_list.add(&f.floor_recno);
    auto* alt = new Floor;
    alt->init_for_firm(firm.record_no, -1, nullptr, Floor::ImageKind::flc);
    firm.alt_floor_recno = u16(floor_array.add(alt));
    firm.in_business = 1;
    return firm;
  }
  u16 add_unit(Firm& firm, i32 type, u8 flags = 0) {
    Floor& ground = *firm.get_floor(1);
    const u16 u = ground.create_unit(type, 2, 2, nullptr, 0, 0, 0);
    unit(u).f.flags |= flags;
    return u;
  }
  static HoursUnit& unit(u16 u) { return *static_cast<HoursUnit*>(unit_array[u]); }
  // Sent out: marked as removed, or already taken out.
  static bool sent_out(u16 u) { return !unit_array[u] || unit_array[u]->is_removed(); }

  static constexpr i32 kTypes[] = {kUnitCustomer, kUnitChef, kUnitServer};
  static void set_hours(Firm& f, float open, float last, float close) {
    f.open_time = open, f.last_admission_time = last, f.close_time = close;
  }
  static i32 message_count(const Firm& f, i32 type) {
    i32 n = 0;
    for (i32 i = 1; i <= f.messages.count(); ++i) n += f.messages.get(i) && f.messages.get(i)->type == type;
    return n;
  }

  std::string extra_constants() override { return "{GVISITOR}\n[will/go]80\n[script]0\n[script/f]2\n"; }

  FirmGameLink link;
  SeamSwap<GameFirmSeam> firm_swap{game_firm_seam, install_game_firm_seam, link};
  i32 saved_speed = sys.speed;
};

TEST_F(FirmHoursTest, FirmHoursPeriodsAcrossMidnight) {
  Firm& f = business();
  EXPECT_EQ(f.open_state, kFirmClosed);  // a new restaurant starts closed
  firm_const.eopen = 360;
  set_hours(f, 1080, 1560 - 1440, 120);
  struct Case {
    float now;
    bool opening, admitting;
  };
  for (const Case& c : {Case{60, true, true}, Case{1079, false, false}, Case{1080, true, true}, Case{120, false, false},
                        Case{300, false, false}}) {
    game_clock.minute = c.now;
    EXPECT_EQ(f.in_opening_period(), c.opening) << c.now;
    EXPECT_EQ(f.is_admitting(), c.admitting) << c.now;
  }
  EXPECT_FLOAT_EQ(f.get_open_hours(), 8);
  // Last admission at the closing time leaves no last-admission period.
  game_clock.minute = 119;
  EXPECT_FALSE(f.in_last_admission_period());
  f.last_admission_time = 60;
  EXPECT_TRUE(f.in_last_admission_period());
  EXPECT_FALSE(f.is_admitting());
}

TEST_F(FirmHoursTest, FirmHoursOpenServeKickAndClose) {
  Firm& f = business();
  firm_const.eopen = 360;
  set_hours(f, 600, 1200, 1260);
  game_clock.minute = 700;
  EXPECT_TRUE(link.player_hours().all_closed);  // the clock may skip the night
  f.process_open_hours();
  EXPECT_EQ(f.open_state, kFirmOpen);
  EXPECT_FALSE(link.player_hours().all_closed);
  EXPECT_EQ(message_count(f, 14), 1);  // no receptionist
  f.door_item = 0;
  EXPECT_FALSE(f.accepts_walk_ins());  // no door, no walk-ins

  const u16 guest = add_unit(f, 1);
  game_clock.minute = 1265;
  f.process_open_hours();
  EXPECT_EQ(f.open_state, kFirmClosing);
  EXPECT_FLOAT_EQ(f.actual_close_time, 1265);
  game_clock.minute = 1289;
  f.process_open_hours();
  EXPECT_EQ(f.open_state, kFirmClosing);
  EXPECT_FALSE(sent_out(guest));
  game_clock.minute = 1290;  // KickCusT 30 after closing
  f.process_open_hours();
  EXPECT_EQ(f.open_state, kFirmClosed);
  EXPECT_TRUE(sent_out(guest));
  EXPECT_GE(f.actual_close_time, f.close_time);

  // Each opening posts again while the condition holds.
  while (f.get_message_count()) f.del_message(1);
  game_clock.minute = 700;
  f.process_open_hours();
  EXPECT_EQ(message_count(f, 14), 1);
}

TEST_F(FirmHoursTest, FirmHoursStoppingTheBusinessClosesAtOnce) {
  Firm& f = business();
  firm_const.eopen = 360;
  set_hours(f, 600, 1200, 1260);
  game_clock.minute = 700;
  f.process_open_hours();
  const u16 guest = add_unit(f, 1);
  const u16 chef = add_unit(f, 2);
  f.in_business = 0;
  f.process_open_hours();
  EXPECT_EQ(f.open_state, kFirmClosed);
  EXPECT_TRUE(sent_out(guest));
  ASSERT_NE(f.find_alt_floor(), nullptr);
  EXPECT_EQ(unit(chef).f.floor, f.find_alt_floor()->floor_recno);
  // Leaving units still go while closed, several in one walk; the others
  // stand still.
  const u16 second = add_unit(f, 1, Unit::kRemoved), third = add_unit(f, 1, Unit::kRemoved);
  f.set_sim_mode(1);
  f.process_units();
  for (u16 u : {guest, second, third}) EXPECT_EQ(unit_array[u], nullptr) << u;
  EXPECT_EQ(unit(chef).runs, 0);
  EXPECT_EQ(f.unit_count(), 1);
}

TEST_F(FirmHoursTest, FloorUnitsCreatedWhileClosedWaitOnTheExtraStorey) {
  Firm& f = business();
  Floor& ground = *f.get_floor(1);
  const u16 u = ground.create_unit(2, 3, 3, nullptr, 0, 0, 0);
  ASSERT_NE(u, 0);
  Floor* alt = f.find_alt_floor();
  ASSERT_NE(alt, nullptr);
  EXPECT_EQ(ground.unit_count(), 0);
  EXPECT_EQ(alt->find_unit(u), 1);
  EXPECT_EQ(alt->create_unit(2, 3, 3, nullptr, 0, 0, 0), u + 1);  // no forwarding loop
  EXPECT_EQ(f.unit_count(), 2);
  EXPECT_EQ(alt->create_unit(3, 3, 3, nullptr, 0, 0, 0), 0);  // a type without a class
  EXPECT_EQ(f.unit_count(), 2);

  // Deleting a customer cuts its visitor's target.
  f.open_state = kFirmOpen;
  const u32 party = visitor_array.add(city);
  ASSERT_NE(party, 0u);
  Visitor* v = visitor_array[i32(party)];
  v->f.target_firm = u16(f.record_no);
  const u16 guest = ground.create_unit(1, 3, 3, nullptr, 0, party, 0);
  ASSERT_EQ(ground.find_unit(guest), 1);
  ground.del_unit(1);
  EXPECT_EQ(v->f.target_firm, 0);
  EXPECT_EQ(ground.unit_count(), 0);
  EXPECT_EQ(unit_array[guest], nullptr);
  visitor_array.deinit();
}

TEST_F(FirmHoursTest, FirmTickModesSharesAndSubsteps) {
  Firm& f = business();
  f.open_state = kFirmOpen;
  // Left 5 minutes ago stays whole; more than 5 samples.
  f.set_interior_viewed(1);
  EXPECT_EQ(f.sim_mode, 1);
  game_clock.minute = 100;
  f.set_interior_viewed(0);
  game_clock.minute = 105;
  f.check_sim_mode();
  EXPECT_EQ(f.sim_mode, 1);
  game_clock.minute = 105.5f;
  f.check_sim_mode();
  EXPECT_EQ(f.sim_mode, 2);

  std::vector<u16> mine;
  for (i32 n = 0; n < 10; ++n) mine.push_back(add_unit(f, 7));
  // A tenth of the game's units: five a tick.
  while (unit_array.live_count() < 100) unit_array.add(kUnitServer);
  f.process_units();
  EXPECT_EQ(f.units_per_tick, 5);
  i32 runs = 0;
  for (u16 u : mine) runs += unit(u).runs;
  EXPECT_EQ(runs, 5);
  while (unit_array.live_count() < 1000 * 10) unit_array.add(kUnitServer);
  f.process_units();
  EXPECT_EQ(f.units_per_tick, 1);

  // At speed 2 a 20 ms frame of 40 runs 15, then 15 and 10 for the queued
  // unit.
  const float saved_mult = walkmult;
  const u32 saved_elapsed = sys.elapsed_ms, saved_step = sys.clock_step;
  const i8 saved_mode = sys.view_mode;
  walkmult = 1000, sys.elapsed_ms = 20, sys.clock_step = 40, sys.view_mode = 3;
  f.set_sim_mode(1);
  sys.speed = 2;
  HoursUnit::substeps().clear();
  unit(mine[0]).more = true;
  f.process_units();
  const std::vector<float>& substeps = HoursUnit::substeps();
  ASSERT_EQ(substeps.size(), 12u);
  EXPECT_FLOAT_EQ(substeps[0], 15);
  EXPECT_EQ(std::vector<float>(substeps.end() - 2, substeps.end()), std::vector<float>({15, 10}));
  // The same 40 over a 100 ms frame runs as five slices of 8 each.
  walkmult = 200, sys.elapsed_ms = 100, sys.clock_step = 200;
  HoursUnit::substeps().clear();
  f.process_units();
  EXPECT_EQ(substeps, std::vector<float>(50, 8.0f));
  // At speed 12 a 20 ms frame is 240 ms of game time: three slices of
  // 80 ms of it, 6, 7 and 7 ms of the frame.
  walkmult = 100, sys.elapsed_ms = 20, sys.clock_step = 240, sys.speed = 12;
  HoursUnit::substeps().clear();
  f.process_units();
  ASSERT_EQ(substeps.size(), 30u);
  for (size_t k = 0; k < substeps.size(); ++k) EXPECT_NEAR(substeps[k], k < 10 ? 7.2f : 8.4f, 1e-4f) << k;
  // A frame of a second at speed 2 stops at fifteen slices.
  walkmult = 20, sys.elapsed_ms = 1000, sys.clock_step = 2000, sys.speed = 2;
  HoursUnit::substeps().clear();
  f.process_units();
  ASSERT_EQ(substeps.size(), 150u);
  float first_unit = 0;
  for (size_t k = 0; k < substeps.size(); k += 10) first_unit += substeps[k];
  EXPECT_NEAR(first_unit, 40.0f, 1e-3f);
  walkmult = saved_mult, sys.elapsed_ms = saved_elapsed, sys.clock_step = saved_step, sys.view_mode = saved_mode;
}

TEST_F(FirmHoursTest, FirmTickOccupancySamples) {
  Firm& f = business();
  EXPECT_EQ(f.get_occupancy(), 0.0);  // no seats
  f.open_state = kFirmOpen;
  f.occupancy_time = 100;
  f.occupancy_samples = 20;
  f.seat_occupancy_history[kThisMonth] = 0.5f;
  game_clock.minute = 400;  // closed long ago: at most 5 minutes count
  f.process_occupancy();
  EXPECT_EQ(f.occupancy_samples, 25);
  EXPECT_FLOAT_EQ(f.seat_occupancy_history[kThisMonth], 0.4f);
  EXPECT_FLOAT_EQ(f.occupancy_time, 400);
}

TEST_F(FirmHoursTest, FirmLightingOnlyTheShownInteriorTakesTheValue) {
  Firm& f = business();
  f.set_ambient(0.9f);
  EXPECT_EQ(f.lighting_dirty, 0);  // another restaurant is shown
  SceneSector sector;
  Light3D* ambient = sector.add_light();
  Light3D* spot = sector.add_light();
  ambient->set_type(Light3D::kAmbient);
  spot->set_type(Light3D::kSpot);
  spot->intensity = 0.25f;
  f.get_floor(1)->light_sectors[0] = &sector;
  ViewFocus focus = view_focus();
  focus.restaurant = f.record_no;
  set_view_focus(focus);
  f.set_ambient(0.7f);
  EXPECT_EQ(f.lighting_dirty, 1);
  f.process_lighting();
  EXPECT_EQ(f.lighting_dirty, 0);
  EXPECT_FLOAT_EQ(ambient->intensity, 0.7f);
  EXPECT_TRUE(ambient->is_enabled());
  EXPECT_FLOAT_EQ(spot->intensity, 0.25f);
  f.get_floor(1)->light_sectors[0] = nullptr;
}

TEST_F(FirmHoursTest, FirmFittingsNoiseFromOtherPartiesLessPartitions) {
  const float saved[] = {effcusdi, ::customer, partitio, basenois};
  const i32 saved_effpatdi = effpatdi;
  effcusdi = 3, ::customer = 4, partitio = 4, basenois = 10, effpatdi = 2;
  Firm& f = business();
  f.open_state = kFirmOpen;
  Floor& ground = *f.get_floor(1);
  const u32 party = visitor_array.create_party(city, 1, u16(f.record_no));
  ASSERT_NE(party, 0u);
  const u16 a = add_unit(f, 1), b = add_unit(f, 1), far = add_unit(f, 1);
  // Their held cells, without touching the storey.
  const auto put = [](u16 u, i16 x, i16 y) { unit(u).f.ground_x = i16(x * 16), unit(u).f.ground_y = i16(y * 16); };
  put(a, 5, 5);
  put(b, 7, 5);
  put(far, 20, 20);
  EXPECT_FLOAT_EQ(f.calc_noise(a), 14);  // b is near, far is not
  EXPECT_FLOAT_EQ(f.calc_noise(0), 0);
  // One party adds nothing to its own members.
  unit(a).tail.visitor = party;
  unit(b).tail.visitor = party + 1;
  EXPECT_FLOAT_EQ(f.calc_noise(a), 10);
  // Another party's guest behind a partition.
  unit(b).tail.visitor = 0;
  ground.create_item(id_of("PARTITN1"), 0, 8, 8, false, true);
  EXPECT_FLOAT_EQ(f.calc_noise(a), 10);
  visitor_array.deinit();
  effcusdi = saved[0], ::customer = saved[1], partitio = saved[2], basenois = saved[3], effpatdi = saved_effpatdi;
}

TEST_F(FirmHoursTest, FirmFittingsHiringLimitsBySize) {
  Firm& f = business();
  ASSERT_EQ(f.width(), 1);  // a size without limits
  for (i32 n = 0; n < 30; ++n) add_unit(f, 7);
  EXPECT_TRUE(f.can_hire_staff(7));
}

}  // namespace
