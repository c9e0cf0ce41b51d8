// Talk, gesture and intro orders fed finished actions: the clip chains of
// each order as rows, the talk clip by story character and unique model,
// and the random choices.
#include <set>
#include <vector>

#include "core/misc.h"
#include "game/game_clock.h"
#include "game/tables/model_res.h"
#include "world/unit/order_feed_fixture.h"
#include "world/unit/unit_orders_talk.h"

namespace {

using Step = std::pair<i32, std::pair<i32, i32>>;  // finished, {result, next action}

class UnitOrdersTalkTest : public unittest::OrderFeedTest {
 protected:
  // The first model class of that gender.
  static u8 class_of_gender(i32 gender) {
    for (i32 c = 1; c < 40; ++c)
      if (Unit::gender_of_model_class(c) == gender) return u8(c);
    return 0;
  }
  // Steps name the finished action themselves, so a list can slip in a stray action or jump from
  // one chain into another without a new begin.
  void expect_chain(Unit& u, const std::vector<Step>& steps) {
    for (const Step& s : steps) {
      SCOPED_TRACE(s.first);
      EXPECT_EQ(feed(u, s.first), s.second);
    }
  }
};

TEST_F(UnitOrdersTalkTest, GesturesTurnFirstThenPlayTheirVariantAndHoldTheLastPose) {
  struct Row {
    i32 order;
    i16 argument;
    i32 gender;
    std::vector<Step> steps;
  };
  // The argument picks the variant: wave 2 plays 232, while 9 is out of range and falls back to
  // 231; a loss with 7 gets 240. An unlisted finished action also differs by order: 5 leaves a
  // wave running, but 0 ends a win and 3 ends a loss.
  const std::vector<Row> rows = {
      {kOrderWave, 2, 1, {{11, {0, 20}}, {20, {0, 232}}, {232, {1, 0}}, {5, {0, 5}}}},
      {kOrderWave, 9, 1, {{20, {0, 231}}, {231, {1, 0}}}},
      {kOrderWin, 0, 2, {{20, {0, 504}}, {504, {0, 505}}, {0, {1, 0}}}},
      {kOrderLose, 7, 1, {{11, {0, 20}}, {20, {0, 240}}, {240, {0, 241}}, {3, {1, 3}}}},
      {kOrderLose, 1, 2, {{20, {0, 238}}, {238, {0, 239}}}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.order * 100 + r.argument);
    Unit& u = unit();
    u.f.look.model_class = class_of_gender(r.gender);
    // The turn takes its target from arrival_facing, so the field has to be set before begin.
    u.f.arrival_facing = 96;
    EXPECT_EQ(begin(u, r.order, r.argument), 20);
    EXPECT_EQ(u.f.action.a1, 96);
    expect_chain(u, r.steps);
  }
  // These are the second clips of the wins and losses, one above their first clips; they must not
  // finish by themselves.
  for (i32 hold : {235, 237, 239, 241, 505}) EXPECT_EQ(action_rule(hold), ActionRule::never) << hold;

  // Random variants: all three waves, both wins of gender 1, both losses.
  misc.set_seed(3);
  std::set<i32> waves, wins, losses;
  Unit& u = unit();
  u.f.look.model_class = class_of_gender(1);
  // The variant shows only after the turn, so a round feeds 20 before reading it. Comparing whole
  // sets also catches a clip outside the expected ones.
  for (i32 i = 0; i < 60; ++i) {
    begin(u, kOrderWave);
    waves.insert(feed(u, 20).second);
    begin(u, kOrderWin);
    wins.insert(feed(u, 20).second);
    begin(u, kOrderLose);
    losses.insert(feed(u, 20).second);
  }
  EXPECT_EQ(waves, (std::set<i32>{231, 232, 233}));
  EXPECT_EQ(wins, (std::set<i32>{234, 236}));
  EXPECT_EQ(losses, (std::set<i32>{238, 240}));
  begin(u, kOrderWin);
  feed(u, 20);
  const i32 first = u.f.action.action;
  // The draw may be 234 or 236, so the pose is checked relative to it: 235 or 237.
  EXPECT_EQ(feed(u, first), (std::pair<i32, i32>{0, first + 1}));
}

TEST_F(UnitOrdersTalkTest, StandTalkChoosesItsClipByArgumentStoryCharacterAndChefModel) {
  struct Row {
    i16 story, argument;
    i32 action;
  };
  // Arguments 1 to 3 start a chain at 242 + 3 * (n - 1), so 3 gives 248, and 7 falls back to 242.
  // A negative -n picks the character's n-th clip: character 5 begins at 272, so -3 gives 274.
  // With no such clip the result is 0 or, as for character 3 with -4, 242.
  const Row rows[] = {{0, 1, 242},  {0, 2, 245},  {0, 3, 248},  {0, 7, 242},   {0, -2, 0},
                      {1, -1, 251}, {5, -1, 272}, {5, -3, 274}, {10, -2, 300}, {13, -2, 313},
                      {2, -4, 258}, {3, -4, 242}, {2, -5, 259}, {0, -5, 242},  {14, -1, 0}};
  Unit& u = unit();
  for (const Row& r : rows) {
    u.f.story_character = r.story;
    EXPECT_EQ(begin(u, kOrderStandTalk, r.argument), r.action) << r.story << " " << r.argument;
  }
  std::set<i32> plain, fifth;
  misc.set_seed(11);
  for (i32 i = 0; i < 60; ++i) {
    u.f.story_character = 0;
    plain.insert(begin(u, kOrderStandTalk));
    u.f.story_character = 5;
    fifth.insert(begin(u, kOrderStandTalk));
  }
  EXPECT_EQ(plain, (std::set<i32>{242, 245, 248}));
  EXPECT_EQ(fifth, (std::set<i32>{272, 273, 274}));

  // A chef's unique model talks its own way, but not for a story character.
  u.f.look.unique_model = u16(model_res.search_unique("UNIQ_CHEF_A", 0));
  // The expectations below hold only if the lookup found a model of unit kind 2, so the test stops
  // here otherwise.
  ASSERT_EQ(model_res.get_unique(u.f.look.unique_model)->unit_kind, 2);
  u.f.story_character = 0;
  EXPECT_EQ(begin(u, kOrderStandTalk, -2), 330);
  u.f.story_character = 5;
  EXPECT_EQ(begin(u, kOrderStandTalk, -2), 273);

  begin(u, kOrderStandTalk, 1);
  expect_chain(u, {{242, {0, 243}},
                   {243, {0, 244}},
                   {244, {1, 0}},
                   {245, {0, 246}},
                   {246, {0, 247}},
                   {247, {1, 0}},
                   {330, {1, 0}},
                   {0, {1, 0}}});
}

TEST_F(UnitOrdersTalkTest, SeatedTalkStampsItsMinuteAndEndsInSitIdle) {
  Unit& u = unit();
  const float saved = game_clock.minute;
  game_clock.minute = 615;
  EXPECT_EQ(begin(u, kOrderSitTalk3), 332);
  expect_chain(u, {{332, {0, 333}}, {333, {0, 334}}, {7, {0, 7}}, {334, {1, 32}}});
  // The clock stands still through the chain, so this shows that the minute was stamped, not at
  // which step.
  EXPECT_FLOAT_EQ(u.f.order_stamp, 615);
  game_clock.minute = saved;
}

TEST_F(UnitOrdersTalkTest, IntroOrdersHoldTheirPoseUntilAMove) {
  const std::pair<i32, i32> rows[] = {{63, 335}, {64, 337}, {65, 339}, {66, 341}, {67, 343}, {68, 345}, {70, 349}};
  Unit& u = unit();
  for (auto [order, lead] : rows) {
    SCOPED_TRACE(order);
    EXPECT_EQ(begin(u, order), lead);
    EXPECT_EQ(feed(u, 7), (std::pair<i32, i32>{0, 7}));
    EXPECT_EQ(feed(u, lead), (std::pair<i32, i32>{1, lead + 1}));
    EXPECT_EQ(action_rule(lead + 1), ActionRule::move_only);
  }
  // Action 9 is set first so that begin's unchanged 9 shows it starts no clip of its own; the
  // order completes when 11 ends.
  u.set_action(9);
  EXPECT_EQ(begin(u, kOrderIntroWalk), 9);
  EXPECT_EQ(feed(u, 11), (std::pair<i32, i32>{1, 348}));
  EXPECT_EQ(action_rule(348), ActionRule::move_only);
}

}  // namespace
