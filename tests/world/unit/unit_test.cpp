// The unit record: its saved field list, the frame step, the head turn,
// the inventory and the story characters.
#include <cmath>
#include <cstring>

#include "mesh/actor.h"
#include "mesh/anim_def.h"
#include "world/traffic/walker.h"
#include "world/unit/unit_fixture.h"
#include "world/unit/unit_links.h"

namespace {

using unittest::calls;
using unittest::RecordingUnit;
using unittest::UnitTest;

// Offsets are those of the whole record, while the image starts at kBase (80), so offset 93 is
// read from image[13]. The copy through memcpy is needed because many fields sit at odd offsets,
// where a cast pointer would be misaligned.
u32 u32_at(const u8* image, u32 offset) {
  u32 v = 0;
  std::memcpy(&v, image + offset - UnitFields::kBase, 4);
  return v;
}
u16 u16_at(const u8* image, u32 offset) {
  u16 v = 0;
  std::memcpy(&v, image + offset - UnitFields::kBase, 2);
  return v;
}

// The fields get values that differ from their neighbours', so a field that is inserted, resized
// or swapped moves a value off its offset and fails. The offsets are the saved layout: changing
// one means that existing images no longer read back.
TEST(UnitRecord, FieldsLandOnTheSavedAnchors) {
  UnitFields f;
  f.record_no = 0x1234;
  f.unit_type = 7;
  f.floor = 0x0506;
  f.flags = 0x91;
  f.look.model_class = 0x0a0b;
  f.look.model_set = 0x0c0d;
  f.look.model = 0x0e0f;
  f.actor = 0x11111111;
  f.head_actor = 0x22222222;
  f.task.task = 25;
  f.pos_x = 1.5f;
  f.pos_y = 2.5f;
  f.morph_list = 1;
  f.morph_count = 3;
  f.cur_order.order = 44;
  f.next_order.order = 45;
  f.anim_counter_count = 6;
  f.path_capacity = 0x7777;
  f.walk_target_count = 0xee;
  u8 image[UnitFields::kSize];
  f.to_image(image);
  EXPECT_EQ(u16_at(image, 80), 0x1234);
  EXPECT_EQ(u16_at(image, 82), 7);
  EXPECT_EQ(u16_at(image, 86), 0x0506);
  EXPECT_EQ(image[91 - 80], 0x91);
  EXPECT_EQ(u16_at(image, 93), 0x0a0b);
  EXPECT_EQ(u16_at(image, 97), 0x0c0d);
  EXPECT_EQ(u16_at(image, 101), 0x0e0f);
  EXPECT_EQ(u32_at(image, 111), 0u);  // the animation set's pointer slot
  EXPECT_EQ(u32_at(image, 115), 0x11111111u);
  EXPECT_EQ(u32_at(image, 119), 0x22222222u);
  EXPECT_EQ(u32_at(image, 169), 25u);
  float x = 0;
  std::memcpy(&x, image + 583 - 80, 4);
  EXPECT_EQ(x, 1.5f);
  EXPECT_EQ(u32_at(image, 896), 1u);
  EXPECT_EQ(u16_at(image, 900), 3);
  EXPECT_EQ(u32_at(image, 963), 44u);
  EXPECT_EQ(u32_at(image, 977), 45u);
  EXPECT_EQ(u16_at(image, 1046), 6);
  EXPECT_EQ(u16_at(image, 1080), 0x7777);
  EXPECT_EQ(image[UnitFields::kSize - 1], 0xee);  // +1106, the last byte
  // The image is the range +80..+1106; the inventory list image follows at +1107.
  EXPECT_EQ(UnitFields::kBase + UnitFields::kSize, 1107u);
  UnitFields back;
  back.from_image(image);
  EXPECT_EQ(back.look, f.look);
  EXPECT_EQ(back.cur_order, f.cur_order);
  EXPECT_EQ(back.task, f.task);
}

TEST_F(UnitTest, FrameStepRunsItsStepsInOrderAndStopsWhenRemoved) {
  RecordingUnit& u = add_unit();
  u.f.task.task = 13;
  // Action 1 is set by hand because the frame step would otherwise be free to replace the clip,
  // and with it the anim_action value checked below.
  u.set_action(1);  // an action that does not end by itself keeps the clip
  u.f.pending_anim_action = 5;
  u.process();
  EXPECT_EQ(calls(), (std::vector<std::string>{"class", "choose", "process 13", "post"}));
  EXPECT_EQ(u.f.anim_action, 5);  // the pending field applied and reset
  EXPECT_EQ(u.f.pending_anim_action, -1);

  calls().clear();
  // The unit goes away in the middle of its own step, inside choose. The step must notice this on
  // return, so neither process nor post is logged, and a further call logs nothing at all.
  u.remove_in_choose = true;
  u.process();
  EXPECT_EQ(calls(), (std::vector<std::string>{"class", "choose"}));
  calls().clear();
  u.process();
  EXPECT_TRUE(calls().empty());
}

TEST_F(UnitTest, QueuedOrderStartsWhenIdleInThePreStep) {
  RecordingUnit& u = add_unit();
  const UnitDestination queued = UnitDestination::set(40, 3, 1, 2, 0);
  u.f.next_order = queued;
  u.set_action(7);
  u.pre_process();
  // The pre-step starts a queued order only when the action is idle; under action 7 the current
  // order keeps its initial 0 and next_order is untouched.
  EXPECT_EQ(u.f.cur_order.order, 0);  // busy: stays queued
  u.set_action(Unit::kActionIdle);
  u.pre_process();
  EXPECT_EQ(u.f.cur_order, queued);
  EXPECT_EQ(u.f.next_order.order, Unit::kOrderStop);  // taken off the queue
}

TEST_F(UnitTest, HeadTurnsFortyFiveDegreesASecondOfGameTime) {
  RecordingUnit& u = add_unit();
  u.set_head_turn_x(90);  // clamped to 45
  u.set_head_turn_z(20);  // stored negated
  const float target = 45.0f * 3.14159265f / 180.0f;
  EXPECT_FLOAT_EQ(u.f.head_target[0], target);
  EXPECT_FLOAT_EQ(u.f.head_target[2], -20.0f * 3.14159265f / 180.0f);
  // Half a second allows 22.5 degrees. The x turn needs 45 and gets halfway, while the z turn
  // needs only 20 and lands exactly on its target instead of overshooting.
  u.turn_head(500);
  EXPECT_NEAR(u.f.head_turn[0], target / 2, 1e-4);
  EXPECT_FLOAT_EQ(u.f.head_turn[2], u.f.head_target[2]);  // within the step: exact
  u.turn_head(500);
  EXPECT_FLOAT_EQ(u.f.head_turn[0], target);
  // The frame step turns by the frame's game time: 250 ms at speed 2.
  u.reset_head_turn();
  // 250 ms at speed 2 count as 500 ms of game time, so the head again moves 22.5 degrees and
  // stands at half the target angle.
  sys.elapsed_ms = 250;
  sys.speed = 2;
  u.process();
  EXPECT_NEAR(u.f.head_turn[0], target / 2, 1e-4);
}

TEST_F(UnitTest, LookingAtAUnitBehindStopsAtFortyFiveDegrees) {
  RecordingUnit& a = add_unit();
  RecordingUnit& b = add_unit();
  a.f.pos_x = 100, a.f.pos_y = 100;
  b.f.pos_x = 50, b.f.pos_y = 101;  // nearly straight behind a unit facing +x
  a.f.facing = 0;
  EXPECT_EQ(a.look_at_unit(b.f.record_no), 1);
  // The other unit lies 50 back and 1 aside, about 179 degrees from the facing, so the limit
  // applies. The absolute value leaves open to which side the head turns.
  EXPECT_NEAR(std::fabs(a.f.head_target[0]), 45.0f * 3.14159265f / 180.0f, 1e-5);
  b.f.pos_x = 100, b.f.pos_y = 100;  // the same position
  // There is no direction to look in for a unit at the same position, for the unit itself or for a
  // record number that is not in use, and all three return 0.
  EXPECT_EQ(a.look_at_unit(b.f.record_no), 0);
  EXPECT_EQ(a.look_at_unit(a.f.record_no), 0);
  EXPECT_EQ(a.look_at_unit(99), 0);
  // Turning toward it: straight along +y is a quarter turn.
  b.f.pos_x = 100, b.f.pos_y = 200;
  a.turn_to_unit(b.f.record_no);
  EXPECT_EQ(a.f.facing, 64);
  // A full circle is 256 steps, so a half turn adds 128 and wraps: 192 becomes 320 - 256 = 64. The
  // last two rows show facings off the quarter turns, 32 and 10, staying as they are.
  const struct { u8 from, to; } turns[] = {{0, 128}, {64, 192}, {128, 0}, {192, 64}, {32, 32}, {10, 10}};
  for (const auto& t : turns) {
    a.f.facing = t.from;
    a.turn_around();
    EXPECT_EQ(a.f.facing, t.to) << int(t.from);
  }
}

TEST_F(UnitTest, InventoryMergesAtTheWeightedPriceUpToAHundredEntries) {
  RecordingUnit& u = add_unit();
  const i32 first = u.add_inventory(0, 12, 2.0f, 50, 50.0f);
  EXPECT_EQ(u.add_inventory(0, 12, 6.0f, 50, 90.0f), first);
  ASSERT_EQ(u.inventory_count(), 1);
  EXPECT_FLOAT_EQ(u.get_inventory(1)->amount, 8.0f);
  // The merged price is weighted by amount: (2 * 50 + 6 * 90) / 8 = 80. The quality, 50 in both
  // calls, has to match for a merge.
  EXPECT_FLOAT_EQ(u.get_inventory(1)->unit_price, 80.0f);
  EXPECT_NE(u.add_inventory(0, 12, 6.0f, 70, 90.0f), first);  // another quality
  EXPECT_EQ(u.inventory_count(), 2);
  // Amounts that sum to 0 keep the price.
  u.add_inventory(0, 12, -8.0f, 50, 10.0f);
  EXPECT_FLOAT_EQ(u.get_inventory(1)->unit_price, 80.0f);
  EXPECT_TRUE(u.inventory_at_least(2, 6.0f));
  u.use_inventory(2, 2.0f);
  EXPECT_FALSE(u.inventory_at_least(2, 5.0f));
  // Ids from 100 up are new to this unit, so each call adds an entry rather than merging, until
  // the list is full. After that a new item is refused with 0.
  for (u16 id = 100; u.inventory_count() < Unit::kMaxInventory; ++id) ASSERT_GT(u.add_inventory(0, id, 1, 1, 1), 0);
  EXPECT_EQ(u.add_inventory(0, 999, 1, 1, 1), 0);
  EXPECT_EQ(u.inventory_count(), Unit::kMaxInventory);
}

TEST_F(UnitTest, ReleaseDeletesTheInventoryRecordsItHolds) {
  RecordingUnit& u = add_unit();
  u.f.setup_state = Unit::kSetUp;
  const i32 a = u.add_inventory(0, 1, 1, 1, 1), b = u.add_inventory(0, 2, 1, 1, 1);
  // A record that another unit holds now under a number this one lists.
  inventory_array[b]->holder = 77;
  u.deinit();
  EXPECT_EQ(u.inventory_count(), 0);
  EXPECT_TRUE(inventory_array.is_deleted(a));
  EXPECT_FALSE(inventory_array.is_deleted(b));
  EXPECT_EQ(u.setup_state(), 0);
}

// Only character 9 is found inside a longer name, as in x_uniq_story09_y; UNIQ_ROSSA_2 therefore
// gives 0 and not 2. Valid numbers run from 1 to 13, and 0 means no character.
TEST(UnitStory, NinthCharacterByContainmentTheOthersWhole) {
  const struct {
    const char* name;
    i32 want;
  } cases[] = {
      {"UNIQ_QUILLET", 1}, {"uniq_rossa", 2},    {"UNIQ_ROSSA_2", 0}, {"x_uniq_story09_y", 9},
      {"UNIQ_STORY09", 9}, {"UNIQ_STORY13", 13}, {"STORY09", 0},      {"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(story_character_by_name(c.name), c.want) << c.name;
  EXPECT_STREQ(story_character_name(2), "UNIQ_ROSSA");
  EXPECT_EQ(story_character_name(0), nullptr);
  EXPECT_EQ(story_character_name(14), nullptr);
}

TEST_F(UnitTest, OrderClipsPlayAgainOnlyWhenSomethingChanged) {
  RecordingUnit& u = add_unit();
  AnimClip clips[1] = {};
  std::strcpy(clips[0].name, "idle");
  clips[0].start = 0;
  clips[0].end = 1000;
  i32 order[1] = {0};
  AnimDef set;
  set.clips = clips;
  set.clip_order = order;
  set.clip_count = 1;
  Actor actor;
  actor.owner = &u;
  actor.anim_def = &set;
  u.play_order_anim(0, 0, 0, 1.0f, &actor);  // action 0 plays "idle", a looping clip
  EXPECT_EQ(actor.anim_index, 1);
  EXPECT_EQ(u.f.last_action, 0);
  actor.anim_elapsed = 2300;  // the third round
  // A looping clip counts the time left in its current round: 2300 is 300 into the third round of
  // 1000, which leaves 700.
  EXPECT_EQ(Unit::anim_time_left(&actor), 700u);
  // A start time written by hand serves as a marker: it survives if the call below leaves the clip
  // alone and is overwritten if the clip is played again.
  actor.anim_start = 55;
  u.play_order_anim(0, 0, 0, 1.0f, &actor);  // the same action with time left: not again
  EXPECT_EQ(actor.anim_start, 55u);
  u.play_order_anim(18, 9, 0, 2.0f, &actor);
  EXPECT_EQ(actor.anim_start, 9u);
  EXPECT_EQ(actor.get_anim_speed(), 2.0f);
  EXPECT_EQ(u.f.prev_action, 0);
  EXPECT_EQ(u.f.last_action, 18);
  actor.anim_loop = 0;
  actor.anim_elapsed = 1200;  // a clip that stops has run out
  // Without looping there is no wrap into another round, and 1200 past an end of 1000 gives 0
  // rather than a negative remainder.
  EXPECT_EQ(Unit::anim_time_left(&actor), 0u);
  // A new custom animation plays its clip again.
  u.f.custom_anim = 4;
  u.play_order_anim(502, 1, 0, 1.0f, &actor);
  actor.anim_elapsed = 0, actor.anim_start = 66;
  // Action 502 and custom animation 4 are both unchanged and the clip has time left, so the marker
  // 66 stays. With custom animation 5 the same action restarts at 3.
  u.play_order_anim(502, 2, 0, 1.0f, &actor);
  EXPECT_EQ(actor.anim_start, 66u);
  u.f.custom_anim = 5;
  u.play_order_anim(502, 3, 0, 1.0f, &actor);
  EXPECT_EQ(actor.anim_start, 3u);
  EXPECT_EQ(u.f.last_custom_anim, 5);
  // The clip and order arrays are locals of this test, so the set and the actor drop their
  // pointers before they are destroyed.
  set.clips = nullptr;
  set.clip_order = nullptr;
  set.clip_count = 0;
  actor.anim_def = nullptr;
  actor.owner = nullptr;
}

TEST_F(UnitTest, UnitLinksAnswerForUnitsAndWalkers) {
  RecordingUnit& u = add_unit();
  u.f.look.model_class = 6;
  SoundUnitLink sound;
  EXPECT_EQ(sound.unit_gender(&u), 2);
  Walker walker;
  walker.f.look.model_class = 3;
  EXPECT_EQ(sound.walker_gender(&walker), 1);
  // Each query answers only for its own kind of object; a walker asked about as a unit, or the
  // reverse, gives 0 instead of reading the wrong record.
  EXPECT_EQ(sound.unit_gender(&walker), 0);
  EXPECT_EQ(sound.walker_gender(&u), 0);
  // The game's in-game steps bring the array up and clear it.
  UnitGameLink game;
  game.init_ingame(IngameStep::unit_array);
  // Leaving a different step must not touch the units, so the array still holds one; only the
  // unit_array step empties it.
  game.deinit_ingame(IngameStep::food_menu_array);
  EXPECT_EQ(unit_array.size(), 1);
  game.deinit_ingame(IngameStep::unit_array);
  EXPECT_EQ(unit_array.size(), 0);
  EXPECT_EQ(game.chosen_clip_name(nullptr), nullptr);
  UiUnitLink ui;
  EXPECT_EQ(ui.speaker_name(1), nullptr);
}

}  // namespace
