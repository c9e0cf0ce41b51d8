// The staff base: hiring from the record, morale and its rules, skill,
// age, work rooms, clips, mysterious items and the saved staff part.
#include <cmath>
#include <limits>

#include "core/date.h"
#include "game/tables/mysterious_item_res.h"
#include "world/food/mysterious_item_array.h"
#include "staff_fixture.h"
#include "world/firm/firm.h"
#include "world/firm/firm_game_link.h"
#include "world/firm/firm_types.h"
#include "world/firm/room.h"
#include "world/unit/unit_chef.h"
#include "game/tables/game_play_const.h"
#include "app/sys.h"

namespace {

using stafftest::kArno;
using stafftest::kElsa;
using stafftest::StaffTest;

// Staff units are set up by writing straight into their staff block, one rule is called, and the
// stored figure is compared with one worked out by hand. A unit from hire() stands on a floor of a
// restaurant, while one from loose() has none, which is how the rules' paths without a restaurant
// are reached. The rules also read global state such as the game clock, the staff constants and
// the tables, so a test sets what its sums depend on first. Several tests put shared tables or the
// registered chef class back at their end, and that order matters to whatever runs next.
class UnitStaffTest : public StaffTest {};

// Morale, morale factor and idle style are drawn at random, so the hiring is repeated twelve times
// and checked against ranges; the figures copied from the record are checked exactly.
TEST_F(UnitStaffTest, UnitStaffHiringCopiesTheRecordAndDrawsTheMorale) {
  Floor& floor = firm_floor();
  for (i32 i = 0; i < 12; ++i) {
    UnitStaff& man = hire(floor, kUnitChef, kArno);
    EXPECT_EQ(man.staff.staff_id, kArno);
    EXPECT_EQ(man.get_age(false), 33);
    EXPECT_EQ(man.staff.salary, 2400);
    EXPECT_FLOAT_EQ(man.get_skill(), 60);
    EXPECT_EQ(man.staff.hire_date, game_clock.day);
    // An integer 60..80, the same for morale and target.
    EXPECT_EQ(man.staff.morale, man.staff.target_morale);
    // Equal to its own truncation means the draw is a whole number, although morale is stored as a
    // float.
    EXPECT_EQ(man.staff.morale, std::trunc(man.staff.morale));
    EXPECT_GE(man.staff.morale, 60);
    EXPECT_LE(man.staff.morale, 80);
    EXPECT_GE(man.staff.morale_factor, 0.5f);
    EXPECT_LE(man.staff.morale_factor, 1.5f);
    EXPECT_GE(man.f.idle_style, 1);
    EXPECT_LE(man.f.idle_style, 3);
    EXPECT_STREQ(man.get_name(), "Arno Tollan");
    UnitStaff& woman = hire(floor, kUnitServer, kElsa);
    // A woman's styles end at 2 where a man's end at 3; post_process later picks the standing clip
    // from this number.
    EXPECT_GE(woman.f.idle_style, 1);
    EXPECT_LE(woman.f.idle_style, 2);
    EXPECT_FALSE(woman.is_man());
  }
  // Without a record the block stays zero.
  UnitStaff& nobody = hire(floor, kUnitPorter, 0);
  EXPECT_EQ(nobody.staff.staff_id, 0);
  EXPECT_EQ(nobody.staff.morale, 0);
  // Without a record the name is an empty string and not null, so callers can print it unchecked.
  EXPECT_STREQ(nobody.get_name(), "");
  EXPECT_EQ(nobody.as_staff(), &nobody);
  EXPECT_FALSE(nobody.is_manageable());
  EXPECT_EQ(nobody.task_count(), 0);
}

TEST_F(UnitStaffTest, UnitStaffRecordNamesTheUnitWhileItWorks) {
  Floor& floor = firm_floor();
  const u16 unit = floor.create_unit(kUnitChef, 3, 3, nullptr, kArno, 0, 0);
  ASSERT_NE(unit, 0);
  EXPECT_EQ(staff_res[kArno]->hired, i16(unit));
  EXPECT_FALSE(staff_res[kArno]->is_available());
  // del_unit is given what find_unit returns for the record number, not the record number itself.
  // Removing the unit must also clear the record's hired field, or the person could not be hired
  // again.
  floor.del_unit(floor.find_unit(unit));
  EXPECT_EQ(staff_res[kArno]->hired, 0);
}

TEST_F(UnitStaffTest, UnitStaffMoraleReadsAndScales) {
  UnitStaff& u = loose(kUnitServer, kArno);
  struct Case {
    i32 salary;
    float stored, clamped;
  } cases[] = {{2500, 10, 25}, {0, -5, 0}, {0, 130, 100}, {2500, 50, 50}, {20000, 10, 100}};
  // The clamped reading has a floor that grows with the salary as well as the limits 0 and 100.
  // The figures fit salary / 100: at 2,500 a stored 10 reads as 25 but a stored 50 stays 50, and
  // at 20,000 the floor of 200 is itself cut to 100. The unclamped reading ignores all of this.
  for (const Case& c : cases) {
    u.staff.salary = c.salary, u.staff.morale = c.stored;
    EXPECT_FLOAT_EQ(u.get_morale(true), c.clamped) << c.salary << " " << c.stored;
    EXPECT_FLOAT_EQ(u.get_morale(false), c.stored);
  }
  // skill × (50 + morale / 100) / 100, truncated, then within 0..100.
  u.staff.salary = 0, u.staff.morale = 80;
  // 100 × (50 + 0.8) / 100 = 50.8, truncated to 50. For 300 the sum is 152.4 and is cut to 100;
  // for -10 it is -5.08 and becomes 0.
  EXPECT_EQ(u.scale_skill_by_morale(100), 50);
  EXPECT_EQ(u.scale_skill_by_morale(300), 100);
  EXPECT_EQ(u.scale_skill_by_morale(-10), 0);
  // Stored as given, never limited.
  u.set_morale(-40), u.set_target_morale(140);
  EXPECT_FLOAT_EQ(u.staff.morale, -40);
  EXPECT_FLOAT_EQ(u.get_target_morale(false), 140);
  EXPECT_FLOAT_EQ(u.get_target_morale(true), 100);
  u.set_skill(130);
  EXPECT_FLOAT_EQ(u.get_skill(), 100);
  u.set_reputation(150);
  EXPECT_EQ(u.get_staff_byte(), 100);
  u.set_reputation(-5);
  // The field itself is read here, which shows that the reputation is limited when it is set,
  // unlike the two morale figures above.
  EXPECT_EQ(u.staff.reputation, 0);
}

TEST_F(UnitStaffTest, UnitStaffDriftsTowardItsTargetAndGrowsSkill) {
  UnitStaff& u = loose(kUnitServer, kArno);
  // With no salary there is no salary floor under the morale, so the stored figures are the ones
  // that count.
  u.staff.salary = 0;
  struct Case {
    float morale, target, after;
  } cases[] = {{60, 40, 59}, {60, 59.5f, 59.5f}, {40, 60, 41}, {40.5f, 40, 40}, {50, 50, 50}};
  for (const Case& c : cases) {
    u.staff.morale = c.morale, u.staff.target_morale = c.target;
    // One call moves the morale by at most one point and never past the target: 60 toward 59.5
    // lands on 59.5, not on 59, and 40.5 toward 40 lands on 40.
    u.approach_target_morale();
    EXPECT_FLOAT_EQ(u.staff.morale, c.after) << c.morale << " -> " << c.target;
  }
  // (80 - 60) × 10 / 100 more; at or below 60 nothing; never above 100.
  u.staff.skill = 50, u.staff.morale = 80;
  u.grow_skill();
  EXPECT_FLOAT_EQ(u.staff.skill, 52);
  u.staff.morale = 60;
  u.grow_skill();
  EXPECT_FLOAT_EQ(u.staff.skill, 52);
  u.staff.skill = 99.5f, u.staff.morale = 100;
  // The gain would be (100 - 60) × 10 / 100 = 4, giving 103.5, so this case reaches the upper
  // limit.
  u.grow_skill();
  EXPECT_FLOAT_EQ(u.staff.skill, 100);
}

TEST_F(UnitStaffTest, UnitStaffTargetRules) {
  UnitStaff& u = loose(kUnitServer, kArno);
  // The factor multiplies the morale changes and is otherwise random, so it is fixed at 1 to make
  // the expected figures exact.
  u.staff.morale_factor = 1;
  struct Limit {
    float target, delta, passed;
  } limits[] = {{5, -20, -5}, {95, 20, 5}, {50, 10, 10}, {50, 0, 0}, {-3, -5, 0}, {120, 5, 0}};
  for (const Limit& c : limits) {
    u.staff.target_morale = c.target;
    // The return value is the part of the change that still fits within 0..100: from 5 a change of
    // -20 passes as -5. A target already outside gets 0 for a change further out, and is not
    // pulled back in.
    EXPECT_FLOAT_EQ(u.limit_target_change(c.delta), c.passed) << c.target << " " << c.delta;
  }
  // A cut to 0 drops only the target; the morale then drifts down.
  u.staff.salary = 2400, u.staff.morale = 70, u.staff.target_morale = 70;
  u.change_salary_morale(2400);
  EXPECT_FLOAT_EQ(u.staff.target_morale, 70);
  u.change_salary_morale(3400);  // + 1,000 × 0.01
  EXPECT_FLOAT_EQ(u.staff.morale, 80);
  EXPECT_FLOAT_EQ(u.staff.target_morale, 80);
  // The rule compares the new pay with the stored salary but does not store it. That is why the
  // next call, with 1,400, is again measured against 2,400 and costs 20 points, from 80 to 60.
  EXPECT_EQ(u.staff.salary, 2400);
  u.change_salary_morale(1400);  // − 1,000 × 0.02
  EXPECT_FLOAT_EQ(u.staff.morale, 60);
  u.change_salary_morale(0);
  EXPECT_FLOAT_EQ(u.staff.target_morale, 0);
  EXPECT_FLOAT_EQ(u.staff.morale, 60);
  u.approach_target_morale();
  EXPECT_FLOAT_EQ(u.staff.morale, 59);
  // The month's result moves the target past 100 and below 0.
  u.staff.target_morale = 95;
  // At 0.01 a unit 5,000 would give 50, yet the target rises by 10, so a large gain is capped
  // before it is added. The loss of 400 counts in full as -4. Neither goes through
  // limit_target_change, so the target may leave 0..100.
  u.add_profit_morale(5000);
  EXPECT_FLOAT_EQ(u.staff.target_morale, 105);
  u.staff.target_morale = 3;
  u.add_profit_morale(-400);
  EXPECT_FLOAT_EQ(u.staff.target_morale, -1);
  // Overtime: none without a restaurant.
  u.staff.target_morale = 50;
  u.add_overtime_morale();
  EXPECT_FLOAT_EQ(u.staff.target_morale, 50);
}

TEST_F(UnitStaffTest, UnitStaffOvertimeAndWagesFollowTheRestaurant) {
  Floor& floor = firm_floor();
  Firm& firm = *floor.get_firm();
  UnitStaff& u = hire(floor, kUnitServer, kArno);
  u.staff.morale_factor = 1;
  // Twelve hours open: (12 − 8) × 2 more, through the limiter.
  firm.open_time = 600, firm.close_time = 1320;
  u.staff.target_morale = 50;
  u.add_overtime_morale();
  EXPECT_FLOAT_EQ(u.staff.target_morale, 58);
  u.staff.target_morale = 97;
  u.add_overtime_morale();
  // The same +8 would reach 105; the limiter lets 3 of it through.
  EXPECT_FLOAT_EQ(u.staff.target_morale, 100);

  // Run state by run state: wages of 10 minutes at 2,400 a month-hour unit.
  const float wage = 2400.0f * 10 / 60 / 11;
  struct Case {
    i32 state;
    float minute;
    float wages, morale;
  } cases[] = {{kFirmClosed, 100, 0, 60},
               {kFirmClosing, 100, wage, 60},
               {kFirmOpen, 105, wage, 60},
               {kFirmOpen, 111, 2 * wage, 59}};
  u.staff.salary = 2400, u.staff.morale = 60, u.staff.target_morale = 40, u.staff.last_update_minute = 90;
  // The cases run in order on one unit, each starting from what the last one left. The closed call
  // at 100 must not move the last update from 90, or the closing call at the same minute would
  // find no ten minutes to pay. At 105 five minutes have passed, so nothing happens. At 111 a flat
  // ten minutes are paid, not eleven. The morale drifts in the open state but not while closing.
  for (const Case& c : cases) {
    firm.open_state = c.state, game_clock.minute = c.minute;
    u.process_class();
    EXPECT_FLOAT_EQ(u.staff.accrued_wages, c.wages) << c.state << " at " << c.minute;
    EXPECT_FLOAT_EQ(u.staff.morale, c.morale) << c.state << " at " << c.minute;
  }
  EXPECT_FLOAT_EQ(u.staff.last_update_minute, 111);
  // Counted over midnight: 1,435 to 5 is ten minutes.
  u.staff.last_update_minute = 1435, game_clock.minute = 5;
  u.process_class();
  // 5 - 1435 is negative, so a day of 1,440 minutes has to be added; the ten minutes that result
  // are just enough for a third payment.
  EXPECT_FLOAT_EQ(u.staff.accrued_wages, 3 * wage);
}

TEST_F(UnitStaffTest, UnitStaffWalkBySkillAndAStaffChefStandsStill) {
  Floor& floor = firm_floor();
  Firm& firm = *floor.get_firm();
  // The walking constants are globals, so they are saved here and put back once the speeds are
  // checked.
  const float saved_r = walkrmul, saved_m = walkmult;
  walkrmul = 40, walkmult = 80;
  sys.elapsed_ms = 100, sys.speed = 1;
  // Skill 0 walks at WALKRMUL, 100 at WALKMULT, 25 a quarter of the way.
  UnitStaff& slow = hire(floor, kUnitServer, kArno, 3, 3);
  UnitStaff& quick = hire(floor, kUnitServer, kElsa, 6, 3);
  struct Case {
    float skill, step;
  } cases[] = {{0, 4}, {100, 8}, {25, 5}};
  // A step is the speed times the 0.1 seconds that have elapsed: 40 gives 4 and 80 gives 8. Skill
  // 25 gives 40 + 40 × 0.25 = 50, a step of 5.
  for (const Case& c : cases) {
    quick.staff.skill = c.skill;
    EXPECT_FLOAT_EQ(quick.walk_speed(), c.step) << c.skill;
  }
  slow.staff.skill = 0, quick.staff.skill = 100;
  EXPECT_LT(slow.walk_speed(), quick.walk_speed());
  walkrmul = saved_r, walkmult = saved_m;

  // A main-character chef keeps its morale and skill while open; another
  // drifts and learns.
  register_unit_class(kUnitChef, [] { return static_cast<Unit*>(new UnitChef); });
  firm.open_state = kFirmOpen;
  for (u8 main : {u8(0), u8(1)}) {
    // as_chef() needs a real UnitChef, so the chef class has to be registered before this hire.
    UnitChef& chef = *hire(floor, kUnitChef, kArno, 9, 3).as_chef();
    chef.c.main_character = main;
    chef.staff.salary = 0, chef.staff.morale = 80, chef.staff.target_morale = 40, chef.staff.skill = 50;
    chef.staff.last_update_minute = 90, game_clock.minute = 100;
    chef.process_class();
    EXPECT_FLOAT_EQ(chef.staff.morale, main ? 80 : 79) << int(main);
    // 51.9 fixes the order inside process_class: the morale drifts from 80 to 79 first, and the
    // skill then grows by (79 - 60) × 10 / 100 = 1.9. Growing first would give 52.
    EXPECT_FLOAT_EQ(chef.staff.skill, main ? 50 : 51.9f) << int(main);
    floor.del_unit(floor.find_unit(u16(chef.f.record_no)));
  }
  // The chef type goes back to the plain staff class, after the units made as UnitChef have been
  // deleted.
  register_unit_class(kUnitChef, [] { return static_cast<Unit*>(new UnitStaff); });
}

TEST_F(UnitStaffTest, UnitStaffRulesKeptForLater) {
  UnitStaff& u = loose(kUnitChef, kArno);
  u.staff.morale_factor = 2, u.staff.salary = 0, u.staff.reputation = 40;
  staff_attrib.tmcompcc = 5, staff_attrib.tmcompc2 = 20, staff_attrib.tmcompdc = 0.5f;
  staff_attrib.tmoccprt = 30, staff_attrib.tmoccpr2 = 90, staff_attrib.tmoccprd = 0.1f;
  staff_attrib.tmsatlv = 40, staff_attrib.tmsatlv2 = 80, staff_attrib.tmsatic = 0.1f;
  staff_attrib.tmprombc = 5, staff_attrib.tmpromoc = 1, staff_attrib.tmwcookc = 10, staff_attrib.tmiexpc = 0.1f;
  staff_attrib.peakhefm = 3, staff_attrib.tresignc = 2;
  ClockSettings::Period& peak = clock_settings.periods[size_t(MealPeriod::peak_lunch)];
  const ClockSettings::Period saved_peak = peak;
  // Peak lunch runs from minute 720 to 840 here, so the cases at 730 and 800 are multiplied by the
  // peak factor of 3 and those at 600 are not.
  peak.begin = 720, peak.end = 840;
  // sign × rate × USPRMOIN (10) × peak × factor (2), outside the bounds only.
  struct Case {
    // Each rule takes its own argument, so the cases hold lambdas without captures, which convert
    // to this plain function pointer.
    void (*rule)(UnitStaff&);
    float minute, delta;
  } cases[] = {
      {[](UnitStaff& s) { s.add_opinion_morale(30); }, 600, 10},
      {[](UnitStaff& s) { s.add_opinion_morale(2); }, 600, -10},
      {[](UnitStaff& s) { s.add_opinion_morale(500); }, 730, 30},
      {[](UnitStaff& s) { s.add_opinion_morale(10); }, 600, 0},
      {[](UnitStaff& s) { s.add_occupancy_morale(95); }, 600, 2},
      {[](UnitStaff& s) { s.add_occupancy_morale(10); }, 800, -6},
      {[](UnitStaff& s) { s.add_satisfaction_morale(85); }, 600, 2},
      {[](UnitStaff& s) { s.add_satisfaction_morale(-50); }, 600, -2},
      {[](UnitStaff& s) { s.add_satisfaction_morale(60); }, 600, 0},
      {[](UnitStaff& s) { s.add_promotion_morale(); }, 600, 10},  // (5 + random(1)) × 2
      {[](UnitStaff& s) { s.add_chef_reputation_morale(); }, 600, 8},
  };
  // Opinion 30 is above the upper bound of 20: 0.5 × 10 × 2 = 10, and 30 during the peak. Opinion
  // 2 is below the lower bound of 5 and gives -10, while 10 lies between them and changes nothing.
  // The target restarts at 50 so that no case runs into the limiter.
  for (const Case& c : cases) {
    u.staff.target_morale = 50, game_clock.minute = c.minute;
    c.rule(u);
    // The pointer difference is the index of the case, which names the failing row.
    EXPECT_FLOAT_EQ(u.staff.target_morale, 50 + c.delta) << &c - cases;
  }
  // Through the limiter, except experience.
  u.staff.target_morale = 95;
  u.add_opinion_morale(30);
  EXPECT_FLOAT_EQ(u.staff.target_morale, 100);
  u.add_experience_morale();
  // Experience adds 0.1 × 2 = 0.2 on top of 100, so the stored target passes the limit and is cut
  // when read clamped.
  EXPECT_FLOAT_EQ(u.staff.target_morale, 100.2f);
  EXPECT_FLOAT_EQ(u.get_target_morale(true), 100);
  // (clamped morale + 100) / 100 × TRESIGNC.
  u.staff.morale = 50;
  // (50 + 100) / 100 × 2 = 3.
  EXPECT_FLOAT_EQ(u.get_resign_factor(), 3);
  peak = saved_peak;
}

TEST_F(UnitStaffTest, UnitStaffAgeByCalendarYears) {
  UnitStaff& u = loose(kUnitServer, kArno);
  const u32 saved = game_clock.day;
  struct Case {
    i8 hired;
    i32 hire_year, year;
    i16 age;
  } cases[] = {{60, 1, 3, 62}, {101, 1, 3, 101}, {98, 2000, 2005, 99}, {30, 2000, 2000, 30}};
  // The hire falls on 30 June and today is 1 January, so counting full years would give other
  // ages. By calendar years 60 becomes 62 from year 1 to year 3. An age that would reach 103 from
  // 98 stops at 99, but someone hired at 101 stays 101 and is not lowered.
  for (const Case& c : cases) {
    u.staff.hire_age = c.hired;
    u.staff.hire_date = u32(Date::julian(c.hire_year, 6, 30));
    game_clock.day = u32(Date::julian(c.year, 1, 1));
    EXPECT_EQ(u.get_age(true), c.age) << int(c.hired);
    EXPECT_EQ(u.get_age(false), c.hired);
  }
  game_clock.day = saved;
}

TEST_F(UnitStaffTest, UnitStaffWorkRooms) {
  Floor& floor = firm_floor();
  Firm& firm = *floor.get_firm();
  UnitStaff& chef = hire(floor, kUnitChef, kArno);
  UnitStaff& porter = hire(floor, kUnitPorter, 0, 4, 4);
  UnitStaff& waiter = hire(floor, kUnitServer, 0, 5, 5);
  // Neither a kitchen nor a preparation room yet.
  EXPECT_EQ(chef.choose_work_room(), 0);
  const u16 prep = room_array.add(UnitStaff::kRoomPrep, 1, 1, 4, 4, &firm);
  // room_array.add makes the room and this call enters it among the restaurant's rooms; both steps
  // are needed before the staff can choose it.
  firm.add_room(prep);
  chef.f.room = porter.f.room = prep;
  EXPECT_EQ(chef.choose_work_room(), prep);
  // The porter stands in the preparation room, but that is not one of its work rooms, so it gets
  // none until there is a kitchen.
  EXPECT_EQ(porter.choose_work_room(), 0);
  const u16 kitchen = room_array.add(UnitStaff::kRoomKitchen, 6, 1, 9, 4, &firm);
  firm.add_room(kitchen);
  EXPECT_EQ(porter.choose_work_room(), kitchen);
  EXPECT_EQ(waiter.choose_work_room(), 0);
  // The candidate rooms are gathered in a list that other searches share, so it must be left
  // empty, also after a search that found nothing.
  EXPECT_EQ(unit_array.scratch_1.size(), 0);
  // A chef outside both picks either, each at times.
  chef.f.room = 0;
  bool seen[2] = {};
  // The pick is random. If both rooms are equally likely, 40 draws that all miss one of them are
  // practically impossible.
  for (i32 i = 0; i < 40; ++i) {
    const i32 r = chef.choose_work_room();
    ASSERT_TRUE(r == prep || r == kitchen);
    seen[r == kitchen] = true;
  }
  EXPECT_TRUE(seen[0] && seen[1]);
  EXPECT_EQ(unit_array.scratch_1.size(), 0);
  // Without a restaurant: only the room it stands in.
  UnitStaff& away = loose(kUnitChef, kArno);
  EXPECT_EQ(away.choose_work_room(), 0);
}

TEST_F(UnitStaffTest, UnitStaffClipsByGenderAndStyle) {
  UnitStaff& man = loose(kUnitServer, kArno);
  UnitStaff& woman = loose(kUnitServer, kElsa);
  struct Case {
    UnitStaff* unit;
    u8 style;
    i16 code, after;
  } cases[] = {
      {&man, 2, 0, 2},    {&man, 3, 18, 3},  {&man, 1, 11, 11},   {&man, 0, 0, 0},     {&woman, 1, 0, 4},
      {&woman, 2, 18, 5}, {&woman, 3, 0, 0}, {&woman, 1, 11, 12}, {&woman, 0, 20, 12}, {&woman, 2, 7, 7},
  };
  // Clips 0 and 18 are standing clips and are replaced by style: a man's styles 2 and 3 give clips
  // 2 and 3, a woman's 1 and 2 give 4 and 5. A style outside the gender's range leaves the clip
  // alone. A woman's 11 and 20 both become 12, whatever the style, and other codes such as 7 pass
  // through.
  for (const Case& c : cases) {
    c.unit->f.idle_style = c.style, c.unit->f.anim_action = c.code;
    c.unit->post_process();
    EXPECT_EQ(c.unit->f.anim_action, c.after) << (c.unit == &man ? "man " : "woman ") << int(c.style) << " " << c.code;
  }
}

TEST_F(UnitStaffTest, UnitStaffMysteriousItemsByScopeAndKind) {
  ASSERT_GE(mysterious_item_res.count(), 1);
  // This is a reference into the shared item table, so the cases below rewrite the real entry
  // until the saved copy is put back.
  MysteriousItemInfo& item = mysterious_item_res[1];
  const MysteriousItemInfo saved = item;
  Floor& floor = firm_floor();
  UnitStaff& chef = hire(floor, kUnitChef, kArno);
  UnitStaff& waiter = hire(floor, kUnitServer, kElsa, 5, 5);
  UnitStaff& loose_waiter = loose(kUnitServer, kElsa);
  struct Case {
    u32 scope, kind;
    bool chef, waiter, loose;
  } cases[] = {{0, 0, true, true, true},    {0, 1, true, false, false}, {0, 2, false, true, true},
               {0, 3, false, false, false}, {1, 2, true, true, false},  {2, 0, false, false, false}};
  // With scope 0 the kind decides: 0 suits anyone, 1 the chef, 2 the waiter, 3 neither, and no
  // restaurant is needed. With scope 1 the kind does not exclude the chef or the waiter, but the
  // unit must belong to a restaurant. Scope 2 suits none of the three.
  for (const Case& c : cases) {
    item.scope = c.scope, item.staff_kind = c.kind;
    EXPECT_EQ(chef.can_use_mysterious_item(1), c.chef) << c.scope << " " << c.kind;
    EXPECT_EQ(waiter.can_use_mysterious_item(1), c.waiter) << c.scope << " " << c.kind;
    EXPECT_EQ(loose_waiter.can_use_mysterious_item(1), c.loose) << c.scope << " " << c.kind;
  }
  item = saved;
  EXPECT_FALSE(chef.can_use_mysterious_item(0));
  // Item numbers start at 1 and run up to count(), so 0 and count() + 1 are the nearest bad ones
  // on each side.
  EXPECT_FALSE(chef.can_use_mysterious_item(mysterious_item_res.count() + 1));
}

TEST_F(UnitStaffTest, UnitStaffMysteriousItemsUsedOnTheStaff) {
  register_unit_class(kUnitChef, [] { return static_cast<Unit*>(new UnitChef); });
  Floor& floor = firm_floor();
  const u16 firm = u16(floor.get_firm()->record_no);
  MysteriousItemArray& stock = mysterious_item_array;
  stock.deinit();
  const i32 hat = mysterious_item_res.search("CHEFHAT"), pot = mysterious_item_res.search("TEAPOT");
  const i32 tag = mysterious_item_res.search("NAMETAG"), book = mysterious_item_res.search("COOKBOOK");
  ASSERT_TRUE(hat && pot && tag && book);
  for (i32 item : {hat, pot, tag, book}) stock.add(item, 2);
  // The position is looked up anew for each use, because an entry that runs out leaves the list.
  auto at = [&](i32 item) { return stock.find(item); };
  // find gives 0 for an item that is not in stock, so 0 must be tested before it is used as an
  // index.
  auto count = [&](i32 item) { return at(item) ? stock[at(item)].count : 0; };
  UnitStaff& waiter = hire(floor, kUnitServer, kElsa, 5, 5);
  UnitStaff& loose_waiter = loose(kUnitServer, kElsa);
  waiter.staff.reputation = 98, waiter.staff.morale = 95;
  // Before any chef works there, the chefs' book affects nobody.
  EXPECT_EQ(stock.use(at(book), firm, 0), MysteriousItemArray::kNobody);
  EXPECT_EQ(count(book), 2);
  UnitChef& chef = *hire(floor, kUnitChef, kArno).as_chef();
  chef.staff.reputation = 40, chef.staff.morale = 2;
  struct Case {
    const char* what;
    i32 position;
    u16 firm, unit;
    i32 result;
  } cases[] = {
      {"no such entry", 0, firm, 0, MysteriousItemArray::kBadPosition},
      {"past the list", stock.size() + 1, firm, 0, MysteriousItemArray::kBadPosition},
      {"no restaurant", at(tag), 0, u16(waiter.f.record_no), MysteriousItemArray::kElsewhere},
      {"no unit", at(tag), firm, 0, MysteriousItemArray::kNoStaff},
      {"another restaurant", at(tag), firm, u16(loose_waiter.f.record_no), MysteriousItemArray::kElsewhere},
      {"tag on a chef", at(tag), firm, u16(chef.f.record_no), MysteriousItemArray::kWrongKind},
      {"hat on a waiter", at(hat), firm, u16(waiter.f.record_no), MysteriousItemArray::kWrongKind},
  };
  // The positions in the table were taken before this loop. They stay valid because a refused use
  // takes nothing from the stock, which the counts of 2 afterwards confirm.
  for (const Case& c : cases) EXPECT_EQ(stock.use(c.position, c.firm, c.unit), c.result) << c.what;
  for (i32 item : {hat, pot, tag, book}) EXPECT_EQ(count(item), 2);
  // The tag raises one waiter's rating, never above 100.
  EXPECT_EQ(stock.use(at(tag), firm, u16(waiter.f.record_no)), MysteriousItemArray::kUsed);
  EXPECT_EQ(waiter.staff.reputation, 100);
  EXPECT_EQ(count(tag), 1);
  // The teapot lifts the morale of all the staff, within 0..100.
  EXPECT_EQ(stock.use(at(pot), firm, 0), MysteriousItemArray::kUsed);
  EXPECT_FLOAT_EQ(waiter.staff.morale, 100);
  // The chef shows the full lift of 10, from 2 to 12; the waiter started at 95 and stopped at 100.
  EXPECT_FLOAT_EQ(chef.staff.morale, 12);
  // The hat trains the chef in every class; the last one of a kind goes.
  float before = 0, after = 0;
  for (float v : chef.c.type_skills) before += v;
  EXPECT_EQ(stock.use(at(hat), firm, u16(chef.f.record_no)), MysteriousItemArray::kUsed);
  for (float v : chef.c.type_skills) after += v;
  EXPECT_GT(after, before);
  EXPECT_EQ(stock.use(at(tag), firm, u16(waiter.f.record_no)), MysteriousItemArray::kUsed);
  EXPECT_EQ(at(tag), 0);
  stock.deinit();
  // The UnitChef goes before the chef type is given its plain class again.
  floor.del_unit(floor.find_unit(u16(chef.f.record_no)));
  register_unit_class(kUnitChef, [] { return static_cast<Unit*>(new UnitStaff); });
}

TEST_F(UnitStaffTest, UnitStaffSavedPartRoundTripsAndRefusesBadFigures) {
  UnitStaff& u = loose(kUnitServer, kElsa);
  u.staff.accrued_wages = 12.5f, u.staff.last_update_minute = 600, u.staff.reputation = 44;
  ByteWriter w;
  unit_array.write(w);
  const std::vector<u8> good = w.take();
  const StaffFields before = u.staff;
  // The array must be empty before the read, so that what is compared below can only come from the
  // saved bytes.
  unit_array.clear();
  {
    ByteReader r(good.data(), good.size());
    ASSERT_TRUE(unit_array.read(r));
    const UnitStaff* back = unit_array[1]->as_staff();
    ASSERT_NE(back, nullptr);
    u8 a[StaffFields::kSize], b[StaffFields::kSize];
    // Both blocks are written out to their saved form and compared as bytes, which covers all
    // saved fields and leaves out any padding in the struct.
    before.to_image(a), back->staff.to_image(b);
    EXPECT_EQ(std::memcmp(a, b, sizeof a), 0);
  }
  // The staff block is the last 39 bytes of the unit before the free-slot
  // queue (an empty one) and the game's complaint item.
  const size_t block = good.size() - 4 - 4 - StaffFields::kSize;
  auto refused = [&](size_t at, const void* bytes, size_t n) {
    std::vector<u8> bad = good;
    // The fields are packed, so floats sit at odd offsets such as 11; memcpy writes them without
    // needing alignment.
    std::memcpy(bad.data() + block + at, bytes, n);
    unit_array.clear();
    ByteReader r(bad.data(), bad.size());
    EXPECT_FALSE(unit_array.read(r)) << at;
    // A refused read must leave no live unit behind, not even the one it had partly read.
    EXPECT_EQ(unit_array.live_count(), 0);
  };
  const i16 negative = -2;
  // NaN fails every ordinary comparison, so a plain range check could let it through; infinity is
  // the other figure that is not finite.
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  refused(0, &negative, 2);
  refused(11, &nan, 4);  // factor
  refused(15, &inf, 4);  // skill
  refused(26, &nan, 4);  // morale
  refused(30, &inf, 4);  // target
  refused(35, &nan, 4);  // wages
}

}  // namespace

namespace {

class UnitStaffClosingTest : public stafftest::StaffTest {
 protected:
  // The base constants have to be appended, or the rest of the fixture would start without its own
  // settings.
  std::string extra_constants() override { return "{MAINTAIN}\n[MAINCON2]0\n" + StaffTest::extra_constants(); }
};

TEST_F(UnitStaffClosingTest, UnitStaffClosingsBookWagesMoveTargetsAndTakeResignations) {
  FirmGameLink link;
  // The link is declared before the swap, so it is destroyed after it and stays valid for as long
  // as the swap exists.
  SeamSwap<GameFirmSeam> swap{game_firm_seam, install_game_firm_seam, link};
  Floor& floor = firm_floor();
  Firm& firm = *floor.get_firm();
  UnitStaff& waiter = hire(floor, kUnitServer, stafftest::kArno);
  UnitStaff& porter = hire(floor, kUnitPorter, stafftest::kElsa, 5, 5);
  ASSERT_EQ(firm.unit_count(), 2);
  waiter.staff.accrued_wages = 50, porter.staff.accrued_wages = 25;

  // The day books both wages and clears them on the units.
  firm.close_day(1);
  EXPECT_FLOAT_EQ(firm.month_totals[FIN_WAGES], 75);
  EXPECT_FLOAT_EQ(waiter.staff.accrued_wages, 0);
  EXPECT_FLOAT_EQ(porter.staff.accrued_wages, 0);

  // The month: twelve hours open (+8) and the month's result × 0.01; the
  // porter at morale 0 resigns, the waiter stays.
  firm.planned_open_time = 600, firm.planned_close_time = 1320;
  // Less the 75 of wages already booked this leaves 1,000, and the month's other costs bring the
  // result below that. It stays under 1,000 so that the profit gain stays below its cap of 10.
  firm.month_totals[FIN_REVENUE] = 1075;
  waiter.staff.morale_factor = porter.staff.morale_factor = 1;
  waiter.staff.morale = 90, waiter.staff.target_morale = 50, waiter.staff.salary = 0;
  porter.staff.morale = 0, porter.staff.target_morale = 50, porter.staff.salary = 0;
  // Resignation is judged by morale against this level: the porter's 0 is below 30 and the
  // waiter's 90 is not. With no salary there is no salary floor to lift the porter's reading.
  staff_attrib.resmoral = 30;
  firm.close_month();
  const float result = firm.last_month_profit();
  ASSERT_GT(result, 900);
  ASSERT_LT(result, 1000);
  // 50 + 8 for overtime + the result × 0.01, so between 67 and 68. The result is read back because
  // its exact costs are not set here.
  EXPECT_FLOAT_EQ(waiter.staff.target_morale, 58 + result * 0.01f);
  EXPECT_FLOAT_EQ(porter.staff.target_morale, 58 + result * 0.01f);
  EXPECT_FALSE(waiter.is_removed());
  // The porter is marked as removed, yet its target could still be read above, so the closing does
  // not destroy the unit on the spot.
  EXPECT_TRUE(porter.is_removed());
}

}  // namespace
