// The contest object of a place: its name, runs, results and saved image.
#include <functional>

#include "play/minigame/cook_cont_fixture.h"
#include "play/minigame/minigame_link.h"
#include "platform/bytes.h"

namespace {

using conttest::ContestTest;

// Contests made through the link live in the shared cook_cont_array under numbers from 1. The base
// fixture empties that array after each test, so the tests need not delete what they make.
class CookContTest : public ContestTest {
 protected:
  // Two rounds and two rival teams give three result entries with two scores each. The byte
  // offsets in the image tests are worked out from these counts, so a change here moves them.
  const std::string kText = "[Round1]\n[Round2]\n[Team]\n<competitor>x,QUILLET,50,60\n[Team]\n<contest_no_cheat>\n";
  MinigameLink link;

  // A contest mid-way: round 2 cooking, results of both rounds, two chefs
  // and an ingredient.
  i32 contest_mid_round() {
    // The record has to be in the archive before the definition is first asked for, which happens
    // when the results are set up below.
    write_archive({{"CUP", kText}});
    const i32 n = link.make_contest(7);
    CookCont& c = *cook_cont_array[n];
    c.set_file_name("CUP");
    c.results.init(c.get_def());
    // Entries start in definition order: 0 is the player, 1 and 2 are the rival teams.
    c.results.entries[0].scores = {80, 90};
    c.results.entries[2].scores = {55, 0};
    c.round = 2;
    c.step = 15;
    c.phase = kContestCooking;
    c.recipe = 3, c.chef = 1, c.unit = 40, c.bonus = 20, c.dish_done = 1, c.time = 123456;
    c.orbit_start = 1.5f, c.orbit_half = 1;
    c.round_recipes[0] = 3;
    // Two chefs and one ingredient fix the lengths of the two lists at the end of the image.
    c.add_chef(11);
    c.add_chef(12);
    c.add_ingred(99);
    return n;
  }
  // Counts the occupied numbers. A deleted contest leaves an empty slot behind, so the array's
  // size alone would not do.
  static i32 live_contests() {
    i32 n = 0;
    for (i32 i = 1; i <= cook_cont_array.size(); ++i) n += cook_cont_array[i] != nullptr;
    return n;
  }
  std::vector<u8> image_of(i32 n) {
    ByteWriter w;
    link.write_contest(n, w);
    return w.take();
  }
};

TEST_F(CookContTest, NamesRunsAndResults) {
  CookCont c;
  c.start(5);
  EXPECT_EQ(c.round, 1);
  EXPECT_EQ(c.get_def(), nullptr) << "no name, no contest";
  // 260 characters are the longest name: with the closing zero they fill the 261 bytes the image
  // keeps for it. One more is refused, as is null, and the old name stays.
  c.set_file_name(std::string(260, 'A').c_str());
  EXPECT_EQ(std::strlen(c.def_name), 260u);
  c.set_file_name(std::string(261, 'B').c_str());
  EXPECT_EQ(c.def_name[0], 'A') << "too long a name leaves the contest";
  c.set_file_name(nullptr);
  EXPECT_EQ(c.def_name[0], 'A');
  EXPECT_EQ(c.floor_id, 5);

  write_archive({{"CUP", kText}});
  c.set_file_name("CUP");
  const CookContDef* def = c.get_def();
  ASSERT_NE(def, nullptr);
  EXPECT_EQ(c.get_def(), def) << "parsed once";
  c.results.init(def);
  ASSERT_EQ(c.results.count(), 3);
  EXPECT_EQ(c.results.entries[0].team, -1);
  EXPECT_EQ(c.results.entries[2].team, 1);
  EXPECT_EQ(c.results.entries[1].score_count(), 2);
  c.results.entries[0].scores = {90, 80};
  EXPECT_EQ(c.results.entries[0].total(), 170);
  // A new start keeps what the run before left; a clear empties the
  // results and the lists only.
  c.round_recipes[1] = 9;
  c.bonus = 10;
  c.add_chef(3);
  c.start(5);
  EXPECT_EQ(c.round_recipes[1], 9);
  EXPECT_EQ(c.bonus, 10);
  EXPECT_EQ(c.results.entries[0].total(), 170);
  EXPECT_EQ(c.chef_count(), 1);
  c.clear();
  EXPECT_EQ(c.results.count(), 0);
  EXPECT_EQ(c.chef_count(), 0);
  EXPECT_EQ(c.round_recipes[1], 9);
  EXPECT_EQ(c.def, nullptr);
  EXPECT_EQ(c.get_chef(1), nullptr);
}

// The first rival's sum is 2147483648, one past the largest i32, and the second's is one below the
// smallest. total() reports the nearest limit. Had the sums wrapped round, the first rival would
// rank last and the second first; ranked by the whole sums, the player's 12 comes between them.
TEST_F(CookContTest, SavedScoresBeyondI32RankByTheirWholeSum) {
  CookCont saved;
  saved.start(3);
  saved.results.entries.resize(3);
  saved.results.entries[0].team = -1;
  saved.results.entries[0].scores = {5, 7};
  saved.results.entries[1].team = 0;
  saved.results.entries[1].scores = {INT32_MAX, 1};
  saved.results.entries[2].team = 1;
  saved.results.entries[2].scores = {INT32_MIN, -1};
  ByteWriter w;
  saved.write(w);
  CookCont c;
  ByteReader r(w.data(), w.size());
  ASSERT_TRUE(c.read(r));
  EXPECT_EQ(c.results.entries[1].total(), INT32_MAX);
  EXPECT_EQ(c.results.entries[2].total(), INT32_MIN);
  c.results.sort(false);
  EXPECT_EQ(c.results.entries[0].team, 0);
  EXPECT_EQ(c.results.entries[2].team, 1);
  EXPECT_EQ(c.results.player_place(), 1);
}

TEST_F(CookContTest, TheLinkAnswersForThePlacesContest) {
  const i32 n = contest_mid_round();
  EXPECT_TRUE(link.contest_named(n));
  EXPECT_TRUE(link.contest_has_def(n));
  EXPECT_EQ(link.contest_state(n), 15);
  EXPECT_EQ(link.contest_phase(n), 3);
  ContestCheat cheat{};
  ASSERT_TRUE(link.contest_cheat(n, cheat));
  EXPECT_EQ(cheat.no_cheat, 1);
  *cheat.score_bonus += 10;
  EXPECT_EQ(cook_cont_array[n]->bonus, 30);
  EXPECT_EQ(link.contest_inventory(n), (std::vector<i32>{99}));
  const i32 other = link.make_contest(8);
  EXPECT_FALSE(link.contest_named(other));
  EXPECT_FALSE(link.contest_has_def(other));
  link.delete_contest(other);
  EXPECT_EQ(cook_cont_array[other], nullptr);
  EXPECT_FALSE(link.contest_named(other));
  EXPECT_EQ(link.make_contest(9), other) << "a freed number is taken again";
}

TEST_F(CookContTest, TheImageComesBackFieldByFieldWithTheDefinitionParsedAgain) {
  const i32 n = contest_mid_round();
  const std::vector<u8> bytes = image_of(n);
  // The fixed block: the definition pointer, the phase, the reserved words.
  EXPECT_EQ(le::u32_at(bytes.data() + 261), 0u);
  EXPECT_EQ(le::u32_at(bytes.data() + 298), 3u);
  EXPECT_EQ(le::u32_at(bytes.data() + 302), 0u);
  EXPECT_EQ(le::u32_at(bytes.data() + 306), 0u);
  EXPECT_EQ(bytes[314], 3) << "three results entries";
  ByteReader r(bytes.data(), bytes.size());
  i32 back = 0;
  ASSERT_TRUE(link.read_contest(7, r, back));
  EXPECT_EQ(r.remaining(), 0u);
  const CookCont& c = *cook_cont_array[back];
  EXPECT_STREQ(c.def_name, "CUP");
  // Loading brings back the name without the definition; contest_has_def below is what sets off
  // the parse.
  EXPECT_EQ(c.def, nullptr);
  EXPECT_EQ(c.round, 2);
  EXPECT_EQ(c.step, 15);
  EXPECT_EQ(c.phase, 3u);
  EXPECT_EQ(c.bonus, 20);
  EXPECT_EQ(c.time, 123456u);
  EXPECT_FLOAT_EQ(c.orbit_start, 1.5f);
  EXPECT_EQ(c.round_recipes[0], 3);
  EXPECT_EQ(c.chef_count(), 2);
  EXPECT_EQ(c.ingred_count(), 1);
  ASSERT_EQ(c.results.count(), 3);
  EXPECT_EQ(c.results.entries[0].scores, (std::vector<i32>{80, 90}));
  EXPECT_EQ(c.results.entries[2].team, 1);
  EXPECT_TRUE(link.contest_has_def(back)) << "parsed again on first use";
  // Written again it is the same image, but for the lists' current
  // positions, which a load resets.
  std::vector<u8> again = image_of(back), saved = bytes;
  // Each result takes 6 bytes plus 4 for each score, so the chefs begin at 315 + 18 + 24 = 357. A
  // list is a 32-byte head followed by 2-byte elements, so with two chefs the ingredients begin at
  // 357 + 32 + 4 = 393. The current position is at byte 8 of each head.
  const size_t chefs_at = 315 + 3 * 6 + 3 * 2 * 4, ingreds_at = chefs_at + 32 + 2 * 2;
  for (std::vector<u8>* b : {&again, &saved})
    for (size_t at : {chefs_at + 8, ingreds_at + 8}) std::memset(b->data() + at, 0, 4);
  EXPECT_EQ(again, saved);
  // A place without a contest still writes an image that reads back.
  const std::vector<u8> empty = image_of(0);
  ByteReader e(empty.data(), empty.size());
  i32 made = 0;
  EXPECT_TRUE(link.read_contest(3, e, made));
  EXPECT_FALSE(link.contest_named(made));
}

// Each case spoils one thing in a good image, and the reader must refuse it. Most set a value just
// outside its range, such as round 0 or 6; two cut the image short.
TEST_F(CookContTest, DamagedImagesAreRefusedAndLeaveNoContest) {
  const std::vector<u8> good = image_of(contest_mid_round());
  // The number of results is the fifth byte of its block, hence results_at + 4. An entry keeps its
  // number of scores in its sixth byte, and a list head its element size at byte 16.
  const size_t results_at = 310, entries_at = 315, lists_at = entries_at + 3 * 6 + 3 * 2 * 4;
  const struct {
    const char* what;
    std::function<void(std::vector<u8>&)> damage;
  } cases[] = {
      {"a name without its end", [](std::vector<u8>& b) { std::memset(b.data(), 'A', 261); }},
      {"round 0", [](std::vector<u8>& b) { b[267] = 0; }},
      {"round 6", [](std::vector<u8>& b) { b[267] = 6; }},
      {"step 26", [](std::vector<u8>& b) { le::put(b.data() + 274, i16(26)); }},
      {"phase 6", [](std::vector<u8>& b) { le::put(b.data() + 298, u32(6)); }},
      {"six results", [&](std::vector<u8>& b) { b[results_at + 4] = 6; }},
      {"six scores", [&](std::vector<u8>& b) { b[entries_at + 5] = 6; }},
      {"a list of 4-byte elements", [&](std::vector<u8>& b) { le::put(b.data() + lists_at + 16, u32(4)); }},
      {"cut in the scores", [&](std::vector<u8>& b) { b.resize(entries_at + 20); }},
      {"cut in the lists", [&](std::vector<u8>& b) { b.resize(b.size() - 1); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh copy, so that one case's damage does not reach the next.
    std::vector<u8> bytes = good;
    c.damage(bytes);
    ByteReader r(bytes.data(), bytes.size());
    // Counted before each read: the contest from the good image is still there, and a refused one
    // must not be left beside it.
    const i32 before = live_contests();
    // Starts at -1, so the 0 expected below shows that a failed read resets the number itself.
    i32 made = -1;
    EXPECT_FALSE(link.read_contest(7, r, made));
    EXPECT_EQ(made, 0);
    EXPECT_EQ(live_contests(), before);
  }
}

}  // namespace
