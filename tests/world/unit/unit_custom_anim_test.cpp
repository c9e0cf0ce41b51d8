// Custom-animation scripts on a unit: jumps with repeat counts and weights,
// labels, props, stage items, the round cap, the counters of a second start,
// and ORDER_CUSTOM from its begin to its Stop.
#include <map>
#include <string>
#include <vector>

#include "core/misc.h"
#include "game/tables/cust_anim_res.h"
#include "lib/cust_anim_writer.h"
#include "world/firm/dining_fixture.h"
#include "world/unit/unit_fixture.h"
#include "world/unit/unit_links.h"
#include "world/unit/unit_order.h"

namespace {

using kvtools::CanimCommand;
using kvtools::CanimGroup;
using unittest::RecordingUnit;

// Runs small scripts, written in each test, on bare units and checks clips, counters, props and
// stage items after each step. The fixture turns command lists into script text, parses them into
// cust_anim_res and creates units by registered type; groups are then started by number, counting
// from 1 in the order listed. Starting a script runs it up to its first clip, and each
// custom_anim_step moves on to the next clip or to the end. This performer type hands out whatever
// items a test has stored in it, which must happen before the start.
class StageUnit : public RecordingUnit, public StagePerformer {
 public:
  void stage_items(std::vector<u32>& out) const override { out = items; }
  std::vector<u32> items;
};

class UnitCustomAnimTest : public firmtest::DiningTest {
 protected:
  void SetUp() override {
    DiningTest::SetUp();
    register_unit_class(kUnitServer, [] { return static_cast<Unit*>(new RecordingUnit); });
    register_unit_class(kUnitPerformer, [] { return static_cast<Unit*>(new StageUnit); });
    misc.set_seed(7);
  }
  void TearDown() override {
    // Units go first, while the script tables and the class registrations they were made from are
    // still in place.
    unit_array.clear();
    cust_anim_res.deinit();
    register_unit_class(kUnitServer, nullptr);
    register_unit_class(kUnitPerformer, nullptr);
    DiningTest::TearDown();
  }
  static void load(const std::vector<CanimGroup>& groups) {
    const std::string text = kvtools::make_cust_anim_script(groups);
    // The length passed is one less than the text's size, so the text must not be empty: a size of
    // 0 would wrap to 4294967295.
    cust_anim_res.parse(text.data(), u32(text.size() - 1), 1);
  }
  Unit& unit(i32 type = kUnitServer) {
    Floor& f = firm_floor();
    Unit& u = *unit_array[unit_array.add(type)];
    u.init(type, f.floor_recno, 3, 3, UnitLook{});
    return u;
  }
  // The clips a started script plays, one a step, and its last action.
  static std::vector<std::string> play(Unit& u, i32 group, i32 steps = 20) {
    std::vector<std::string> clips;
    u.start_custom_anim(group);
    // A start that leaves no clip playing, as with an empty or stopped script, counts as ended, so
    // the loop is skipped.
    i32 ended = u.f.action.action == kActionCustomClip ? 0 : 1;
    // The step limit is what gets a test out of an endless script; the unit is then left in the
    // middle of it, with its counters still present.
    for (i32 i = 0; i < steps && !ended; ++i) {
      clips.push_back(u.get_custom_anim_clip());
      ended = u.custom_anim_step();
    }
    // Only a script that ended on a Stop still has a clip here. The prefix tells that held clip
    // from a played one; without a Stop the pointer is null and nothing is added.
    if (ended && u.get_custom_anim_clip()) clips.push_back(std::string("stop ") + u.get_custom_anim_clip());
    return clips;
  }
  static CanimCommand seq(const char* clip) { return {"Sequence", "", {{clip}}}; }
  static CanimCommand label(const char* name) { return {"Label", name, {}}; }
  // Each target is a label and its weight, both as text; the count is the number of jumps, not of
  // plays.
  static CanimCommand go(const char* count, std::vector<std::vector<std::string>> targets) {
    return {"Goto", count, std::move(targets)};
  }
};

TEST_F(UnitCustomAnimTest, GotoRepeatsItsCountThenFallsThroughAndANegativeCountForever) {
  load({{"Twice", {label("Top"), seq("A"), go("2", {{"Top", "1"}}), seq("B"), {"Stop", "", {{"S"}}}}},
        {"Always", {label("Top"), seq("A"), go("-1", {{"Top", "1"}}), seq("B")}},
        // The counted Goto right after the label it is jumped back to.
        {"Back",
         {label("Top"),
          go("2", {{"Mid", "1"}}),
          {"Stop", "", {{"S"}}},
          label("Mid"),
          seq("A"),
          go("-1", {{"Top", "1"}})}}});
  Unit& u = unit();
  // A count of 2 gives three plays of A: the first pass, then two jumps back. The third arrival at
  // the Goto falls through to B.
  EXPECT_EQ(play(u, 1), (std::vector<std::string>{"A", "A", "A", "B", "stop S"}));
  EXPECT_EQ(u.f.action.action, kActionCustomStop);
  EXPECT_TRUE(u.anim_counters.empty());
  EXPECT_EQ(play(u, 2, 6), std::vector<std::string>(6, "A"));
  ASSERT_NE(u.find_anim_counter(u16(cust_anim_res.get_group(2)->get_command(3)->index)), nullptr);
  // An endless Goto is not counted down: after six plays its counter still reads -1.
  EXPECT_EQ(u.anim_counters.back().remaining, -1);
  // Top's Goto jumps to Mid twice, playing A each time; on the third arrival it is used up and the
  // Stop follows. Jumping back over the label must not refill the count, or this would never end.
  EXPECT_EQ(play(u, 3), (std::vector<std::string>{"A", "A", "stop S"}));
}

TEST_F(UnitCustomAnimTest, WeightedGotoPicksTheHeavierLabelThreeTimesAsOften) {
  load({{"Pick",
         {label("Top"), go("-1", {{"LA", "1"}, {"LB", "3"}}), label("LA"), seq("ClipA"), go("-1", {{"Top", "1"}}),
          label("LB"), seq("ClipB"), go("-1", {{"Top", "1"}})}}});
  Unit& u = unit();
  std::map<std::string, i32> seen;
  for (const std::string& clip : play(u, 1, 4000)) ++seen[clip];
  // Also guards the division below against zero.
  ASSERT_GT(seen["ClipA"], 0);
  const double ratio = double(seen["ClipB"]) / seen["ClipA"];
  // Weights 1 and 3 should give about 1000 ClipA and 3000 ClipB in 4000 steps, a ratio near 3. The
  // margin leaves room for chance.
  EXPECT_GT(ratio, 2.6);
  EXPECT_LT(ratio, 3.4);
}

TEST_F(UnitCustomAnimTest, MissingLabelEmptyGroupsAndTheRoundCapEndTheScript) {
  load({{"Lost", {go("1", {{"Nowhere", "1"}}), seq("After")}},
        {"NoClip", {go("1", {{"Nowhere", "1"}})}},
        {"Loop", {label("Top"), go("-1", {{"Top", "1"}})}}});
  Unit& u = unit();
  // The Goto stays put without its label and the next command follows.
  EXPECT_EQ(play(u, 1), (std::vector<std::string>{"After"}));
  // Puts the unit in another action first, so the idle check below shows that the start itself
  // reset it.
  u.set_action(kActionCustomStop);
  EXPECT_TRUE(play(u, 2).empty());
  EXPECT_EQ(u.f.action.action, Unit::kActionIdle);
  // A loop without clips stops at the cap rather than holding the unit.
  u.start_custom_anim(3);
  EXPECT_EQ(u.f.action.action, Unit::kActionIdle);
  EXPECT_EQ(u.f.anim_command, 0);
  EXPECT_TRUE(u.anim_counters.empty());
}

TEST_F(UnitCustomAnimTest, PropsAreCarriedAndReleasedByTheScript) {
  const i16 cup = id_of("TEA_PL");
  // The item type table is shared beyond this test, so the flag is switched on for this one type
  // and the saved value put back at the end.
  auto& flags = const_cast<ItemTypeInfo&>(item_res.get_item_type(item_res[cup].type)).flags;
  const u8 saved = flags;
  flags |= ItemTypeInfo::kUnitFlag;
  load({{"Cup", {{"Set_Item", "", {{"TEA_PL", "r", "10"}}}, seq("Sip"), {"Unset_Item", "", {{"r", "10"}}}}}});
  Unit& u = unit();
  // Set_Item runs within the start, ahead of the first clip, so the prop is already held while Sip
  // plays.
  u.start_custom_anim(1);
  EXPECT_STREQ(u.get_custom_anim_clip(), "Sip");
  ASSERT_NE(u.props[1][0].item, 0u);
  EXPECT_EQ(item_array[i32(u.props[1][0].item)]->item_id, cup);
  // Stepping past Sip runs Unset_Item, and with no command left the same step reports the end.
  EXPECT_EQ(u.custom_anim_step(), 1);
  EXPECT_EQ(u.props[1][0].item, 0u);
  EXPECT_EQ(u.f.action.action, Unit::kActionIdle);
  flags = saved;
}

TEST_F(UnitCustomAnimTest, ItemSequencePlaysOnTheStageOnlyForAPerformer) {
  Floor& f = firm_floor();
  const i32 near = f.create_item(id_of("CHAIR1"), 0, 8, 3, false, true);
  const i32 far = f.create_item(id_of("CHAIR1"), 0, 12, 3, false, true);
  load({{"Show", {{"Item_Sequence", "", {{"CHAIR1", "Spin"}}}, seq("Bow"), {"Item_Stop", "", {{"CHAIR1"}}}}}});
  Unit& plain = unit();
  plain.start_custom_anim(1);
  // The same script on a unit that is no StagePerformer starts no item animation.
  EXPECT_EQ(plain.item_anim_count(), 0);
  auto& performer = static_cast<StageUnit&>(unit(kUnitPerformer));
  // The order matters: both chairs match the type, and far is last, so it is the one expected to
  // spin.
  performer.items = {u32(near), u32(far)};
  performer.start_custom_anim(1);
  // The last stage item of the type is the one.
  EXPECT_STREQ(item_array[far]->tag, "Spin");
  EXPECT_STREQ(item_array[near]->tag, "");
  ASSERT_EQ(performer.item_anim_count(), 1);
  EXPECT_EQ(performer.get_item_anim(1).item, u32(far));
  EXPECT_EQ(performer.get_item_anim(1).code, kItemAnimOwnClip);
  // Leaving Bow runs Item_Stop, which clears the chair's tag and drops the performer's entry for
  // it.
  EXPECT_EQ(performer.custom_anim_step(), 1);
  EXPECT_STREQ(item_array[far]->tag, "");
  EXPECT_EQ(performer.item_anim_count(), 0);
}

TEST_F(UnitCustomAnimTest, ASecondStartAddsItsCountersAfterTheOldOnes) {
  load({{"One", {seq("A"), go("2", {{"X", "1"}})}}, {"Two", {seq("B"), go("5", {{"Y", "1"}})}}});
  Unit& u = unit();
  u.start_custom_anim(1);
  u.start_custom_anim(1);
  u.start_custom_anim(2);
  // Counters are made at the start, one per Goto, before any Goto is reached: each of these
  // scripts is still on its first clip.
  ASSERT_EQ(u.anim_counters.size(), 3u);
  const u16 first_goto = cust_anim_res.get_group(1)->get_command(2)->index;
  EXPECT_EQ(u.get_anim_counter(1)->command, first_goto);
  // Counters 1 and 2 belong to the same command, from the two starts of group 1; the lookup must
  // return the newer one, not the first match.
  EXPECT_EQ(u.find_anim_counter(first_goto), u.get_anim_counter(2));
  EXPECT_EQ(u.get_anim_counter(3)->remaining, 5);
  EXPECT_EQ(u.get_anim_counter(4), nullptr);
  EXPECT_STREQ(u.get_custom_anim_clip(), "B");
  EXPECT_EQ(u.f.cur_order.order, kOrderCustom);
}

TEST_F(UnitCustomAnimTest, OrderCustomPlaysToItsStopAndHoldsAStopReachedAtTheBegin) {
  load({{"Run", {seq("A"), {"Stop", "", {{"S"}}}}}, {"AtStop", {{"Stop", "", {{"S"}}}}}, {"Empty", {}}});
  Unit& u = unit();
  u.start_custom_anim(1);
  ASSERT_EQ(u.f.cur_order.order, kOrderCustom);
  EXPECT_EQ(u.f.action.action, kActionCustomClip);
  UnitGameLink link;
  EXPECT_STREQ(link.chosen_clip_name(static_cast<const ActorOwner*>(&u)), "A");
  // Reaching the Stop from a running clip ends the order but keeps the Stop's clip as the action.
  u.process_order();  // the clip (no animation set: no length) ends
  EXPECT_EQ(u.f.cur_order.order, ORDER_STOP);
  EXPECT_EQ(u.f.action.action, kActionCustomStop);
  EXPECT_STREQ(link.chosen_clip_name(static_cast<const ActorOwner*>(&u)), "S");

  u.start_custom_anim(2);
  u.process_order();
  // Here the script was already at its Stop when it began, so processing keeps the custom order
  // instead of ending it.
  EXPECT_EQ(u.f.cur_order.order, kOrderCustom);
  EXPECT_EQ(u.f.action.action, kActionCustomStop);

  // A new unit, since the first one still holds its Stop. An empty group leaves it idle, and the
  // next processing ends the order.
  Unit& fresh = unit();
  fresh.start_custom_anim(3);
  EXPECT_EQ(fresh.f.action.action, Unit::kActionIdle);
  fresh.process_order();
  EXPECT_EQ(fresh.f.cur_order.order, ORDER_STOP);
}

}  // namespace

TEST_F(UnitCustomAnimTest, FinishPlaysASequenceOutAtOnceAndStartGivesTheOrdersAnswer) {
  load({{"Three", {seq("A"), seq("B"), seq("C")}}, {"Held", {seq("A"), {"Stop", "", {{"S"}}}}}});
  Unit& u = unit();
  EXPECT_EQ(u.start_custom_anim(1), 2);
  EXPECT_STREQ(u.get_custom_anim_clip(), "A");
  // Runs B and C out in one call, with no steps and no clock, and leaves the unit idle with its
  // counters gone.
  u.finish_custom_anim();
  EXPECT_EQ(u.f.action.action, Unit::kActionIdle);
  EXPECT_TRUE(u.anim_counters.empty());
  // A Stop holds the unit on its clip: finishing reaches it and ends there.
  u.start_custom_anim(2);
  u.finish_custom_anim();
  EXPECT_EQ(u.f.action.action, kActionCustomStop);
}
