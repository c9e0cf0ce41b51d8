// The soak's random player: a seed gives one sequence of inputs (what a
// replay needs), every press is released, clicks go mostly where the last
// frame had buttons, and the log keeps only the last inputs.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "platform/input/dik.h"
#include "soak_player.h"

namespace {

using soak::Area;
using soak::Input;

std::vector<Input> soak_play(u64 seed, u64 frames, const std::vector<Area>& targets) {
  soak::RandomPlayer player(seed);
  std::vector<Input> all;
  for (u64 f = 1; f <= frames; ++f)
    for (const Input& i : player.step(f, targets)) all.push_back(i);
  return all;
}

TEST(SoakPlayer, ASeedGivesOneSequenceAndAnotherSeedAnother) {
  const std::vector<Area> targets = {{100, 100, 140, 120}, {500, 600, 700, 640}};
  const std::vector<Input> a = soak_play(7, 3000, targets), b = soak_play(7, 3000, targets),
                           c = soak_play(8, 3000, targets);
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
}

TEST(SoakPlayer, PressesAreReleasedPointsStayOnTheScreenAndClicksFavourButtons) {
  const Area button{300, 200, 339, 219};
  const std::vector<Input> all = soak_play(12345, 20000, {button});
  std::map<std::pair<int, int>, int> held;  // (kind, code): presses not yet released
  std::map<int, int> kinds;
  int downs = 0, downs_on_button = 0, keys_seen = 0;
  bool esc = false, enter = false, letter = false, ctrl_s = false;
  i32 x = 512, y = 384;
  for (const Input& i : all) {
    ++kinds[i.kind];
    if (i.kind == Input::cursor) {
      ASSERT_TRUE(i.a >= 0 && i.a < 1024 && i.b >= 0 && i.b < 768) << soak::describe(i);
      x = i.a, y = i.b;
    }
    if (i.kind == Input::button || i.kind == Input::key) {
      int& n = held[{i.kind, i.a}];
      n += i.b ? 1 : -1;
      ASSERT_TRUE(n == 0 || n == 1) << soak::describe(i);
    }
    if (i.kind == Input::button && i.b && i.a == 0) {
      ++downs;
      if (x >= button.x1 && x <= button.x2 && y >= button.y1 && y <= button.y2) ++downs_on_button;
    }
    if (i.kind == Input::key && i.b) {
      ++keys_seen;
      esc |= i.a == dik::ESCAPE;
      enter |= i.a == dik::RETURN;
      letter |= i.a == dik::Q;
      ctrl_s |= i.a == dik::S && held[{Input::key, dik::LCONTROL}] == 1;
    }
  }
  for (const auto& [what, n] : held) EXPECT_EQ(n, 0) << "kind " << what.first << " code " << what.second;
  for (const Input::Kind k : {Input::cursor, Input::button, Input::wheel, Input::key}) EXPECT_GT(kinds[k], 0) << k;
  EXPECT_TRUE(esc && enter && letter && ctrl_s);
  // Four in five presses aim at a button; a drag may end anywhere.
  ASSERT_GT(downs, 100);
  EXPECT_GT(downs_on_button * 100, downs * 60);
  EXPECT_LT(downs_on_button * 100, downs * 95);
}

// Only a player who has found nothing new for a long while closes the
// window, once what it was doing is done, and plays on in the new run.
TEST(SoakPlayer, APlayerWhoFindsNothingNewClosesTheWindow) {
  soak::RandomPlayer player(3);
  for (u64 f = 1; f <= 2 * soak::RandomPlayer::kBoredFrames; ++f)
    for (const Input& i : player.step(f, {}, soak::RandomPlayer::kBoredFrames - 1))
      ASSERT_NE(i.kind, Input::close) << soak::describe(i);
  u64 closed_at = 0;
  for (u64 f = 2 * soak::RandomPlayer::kBoredFrames + 1; f <= 2 * soak::RandomPlayer::kBoredFrames + 1000 && !closed_at;
       ++f)
    for (const Input& i : player.step(f, {}, soak::RandomPlayer::kBoredFrames))
      if (i.kind == Input::close) closed_at = f;
  ASSERT_NE(closed_at, 0u);
  // The program that starts again is played at once, not left idle.
  size_t after = 0;
  for (u64 f = closed_at + 1; f <= closed_at + 100; ++f) after += player.step(f, {}, 0).size();
  EXPECT_GT(after, 0u);
}

TEST(SoakPlayer, TheLogKeepsTheLastInputsInOrder) {
  soak::InputLog log(3);
  for (i32 n = 1; n <= 5; ++n) log.add({u64(n), Input::wheel, n, 0});
  EXPECT_EQ(log.total(), 5u);
  ASSERT_EQ(log.last().size(), 3u);
  EXPECT_EQ(log.last().front().a, 3);
  EXPECT_EQ(log.text(), "  frame 3: wheel +3\n  frame 4: wheel +4\n  frame 5: wheel +5\n");
  EXPECT_EQ(soak::describe({9, Input::key, dik::RETURN, 1}), "frame 9: key 0x1C Enter down");
  EXPECT_EQ(soak::describe({9, Input::button, 1, 0}), "frame 9: right up");
}

// The areas the panels asked a click about join the painted ones: those on
// the screen and smaller than half of it, each once.
TEST(SoakPlayer, AskedAreasJoinThePaintedButtonsOnceAndOnlyWhereAButtonFits) {
  const Area painted{10, 10, 50, 30};
  const Area row{687, 532, 1000, 563};
  std::vector<Area> targets = {painted};
  soak::add_asked_areas(targets, {
                                     row,
                                     painted,               // painted already
                                     row,                   // asked twice
                                     {0, 0, 1023, 767},     // a click anywhere
                                     {0, 0, 1023, 400},     // more than half the screen
                                     {-40, -20, -1, -1},    // off the screen
                                     {1024, 10, 1100, 40},  // off to the right
                                     {-10, 700, 20, 800},   // partly on it
                                 });
  EXPECT_EQ(targets, (std::vector<Area>{painted, row, {-10, 700, 20, 800}}));
}

}  // namespace
