// Section 35: the game object's block and its goal records, the run-time
// bytes that never come from a file, and the blocks it refuses.
#include <cmath>
#include <cstring>

#include "game/end_cond.h"
#include "game_fixture.h"
#include "support/recording_game_seams.h"

namespace {

using gametest::GameTest;

// Offsets below are written as 2 + n, where n counts from the first byte after the length word.
constexpr size_t kBlock = 2 + Game::kSize;  // the block's image: length word and bytes

// A section of a game with some of everything, and `wins` win goals.
std::vector<u8> section_with_goals(int wins, int losses) {
  // The game is written without goals and its lists are then appended by hand, so a test can make
  // a count, a pointer slot and the records disagree. A negative wins or losses leaves that list
  // out and its slot as the writer left it.
  Game g;
  g.campaign = 2;
  g.stage = 3;
  g.difficulty = 1;
  g.months = 36;
  g.end_day = 2453000;
  g.goal_points_base = 12.5f;
  g.score_history[119] = 1.5f;
  g.tutorial_level = 7;
  std::strcpy(g.script_name, "CAMPAIGN\\stage3.txt");
  g.set_tile_game(1, "level4.txt", 1, true);
  ByteWriter w;
  g.write_section(w);
  std::vector<u8> bytes = w.take();
  // Marks the pointer slot in use, stores the count byte, then appends a length word of n *
  // EndCond::kSize and the n records. With wins = 2 the goals are numbers 1 and 2, with targets
  // 100 and 200.
  auto add_list = [&](u32 slot, u32 count_at, int n, u8 first_goal) {
    le::put(bytes.data() + 2 + slot, u32(1));
    bytes[2 + count_at] = u8(n);
    ByteWriter list;
    list.put_u16(u16(n * EndCond::kSize));
    for (int i = 0; i < n; ++i) {
      EndCond c;
      c.set(u8(first_goal + i), 100.0f * float(i + 1), i, 5.0f, u16(i));
      u8 image[EndCond::kSize];
      c.to_image(image);
      list.put_bytes(image, sizeof image);
    }
    bytes.insert(bytes.end(), list.data(), list.data() + list.size());
  };
  // The win list has to be appended before the lose list, since the records follow the block in
  // that order. Lose goals are numbered from 21, so the two lists cannot be mistaken for each
  // other.
  if (wins >= 0) add_list(7, 11, wins, 1);
  if (losses >= 0) add_list(12, 16, losses, 21);
  return bytes;
}

bool read_into(Game& g, const std::vector<u8>& bytes) {
  ByteReader r(bytes.data(), bytes.size());
  return g.read_section(r);
}

TEST_F(GameTest, SectionRoundTripWithGoals) {
  const std::vector<u8> bytes = section_with_goals(2, 1);
  Game g;
  ASSERT_TRUE(read_into(g, bytes));
  EXPECT_EQ(g.campaign, 2);
  EXPECT_EQ(g.stage, 3);
  EXPECT_STREQ(g.script_name, "CAMPAIGN\\stage3.txt");
  EXPECT_STREQ(g.tile_games[1].second_file, "level4.txt");
  ASSERT_EQ(g.win_goal_count, 2);
  ASSERT_NE(g.win_goals, nullptr);
  EXPECT_EQ(g.win_goals[1].goal, 2);
  EXPECT_FLOAT_EQ(g.win_goals[1].target, 200.0f);
  ASSERT_EQ(g.lose_goal_count, 1);
  EXPECT_EQ(g.lose_goals[0].goal, 21);
  ByteWriter again;
  g.write_section(again);
  // The bytes match only if the writer stores 1 in the slot of a list that is present, as add_list
  // did, and not the address of the records.
  EXPECT_EQ(again.bytes(), bytes);
}

TEST_F(GameTest, SectionKeepsTheRunTimeBytesAndDropsTheCompiledScript) {
  RecordingScriptApi scripts;
  int released = 0;
  scripts.on_release_script = [&](ScriptStatementCompile*) { ++released; };
  SeamSwap<ScriptApi> swap{script_api, install_script_api, scripts};
  std::vector<u8> bytes = section_with_goals(-1, -1);
  // Overwrites the image where the run-time fields lie. If the reader copied the block whole, 0xAB
  // would show in the flags checked below.
  for (size_t at : {0, 1, 2, 3, 791, 792, 793, 794}) bytes[2 + at] = 0xAB;
  Game g;
  g.active = 1;
  g.ingame_ready = 1;
  g.wait_flag = 1;
  g.saved_cursor_shape = 8;
  // A made-up address: it is only handed to the recorder's release callback, which counts the call
  // without looking into it.
  g.script = reinterpret_cast<ScriptStatementCompile*>(0x1000);
  ASSERT_TRUE(read_into(g, bytes));
  EXPECT_EQ(g.active, 1);
  EXPECT_EQ(g.resources_loaded, 0);
  EXPECT_EQ(g.ingame_ready, 1);
  EXPECT_EQ(g.wait_flag, 1);
  EXPECT_EQ(g.saved_cursor_shape, 8);
  EXPECT_EQ(g.script, nullptr);
  // Reading a section gives up the script the game held before, through the script seam and just
  // once.
  EXPECT_EQ(released, 1);
  EXPECT_EQ(g.win_goals, nullptr);
  EXPECT_EQ(g.win_goal_count, 0);
}

TEST_F(GameTest, SectionRefusesBadCountsAndShortDataAndLeavesTheGame) {
  // Each case starts as a well-formed section and gets a single defect below, so a refusal can be
  // traced to that defect.
  struct Case {
    const char* what;
    std::vector<u8> bytes;
  } cases[] = {
      {"a count above 127", section_with_goals(2, -1)},      {"records missing", section_with_goals(3, -1)},
      {"the block cut short", section_with_goals(-1, -1)},   {"a block of another length", section_with_goals(-1, -1)},
      {"a lose list cut short", section_with_goals(1, 2)},   {"a target no number", section_with_goals(1, -1)},
      {"a target beyond i32", section_with_goals(1, -1)},    {"points of infinity", section_with_goals(1, -1)},
      {"a negative difficulty", section_with_goals(-1, -1)},
  };
  cases[0].bytes[2 + 11] = 0xC8;  // -56 as a signed count
  // The count and the list's length word still promise three records, but only two are left.
  cases[1].bytes.resize(cases[1].bytes.size() - EndCond::kSize);
  cases[2].bytes.pop_back();
  // Changes only the low byte of the length word, which is enough to make it differ from
  // Game::kSize.
  cases[3].bytes[0] = u8(Game::kSize - 1);
  cases[4].bytes.pop_back();
  // The first win goal's record follows the block and the list's length word.
  const size_t goal = kBlock + 2;
  // In a record the goal number is byte 0, the target starts at byte 1 and the points at byte 9.
  le::put(cases[5].bytes.data() + goal + 1, std::nanf(""));
  // 3e9 is finite but above 2147483647, so it has no i32 value.
  le::put(cases[6].bytes.data() + goal + 1, 3e9f);
  le::put(cases[7].bytes.data() + goal + 9, HUGE_VALF);
  le::put(cases[8].bytes.data() + 2 + 29, i16(-100));
  for (const Case& c : cases) {
    Game g;
    // The sections carry campaign 2, so a 1 afterwards shows that nothing was copied before the
    // refusal. The win list must stay null even where it was readable and only the lose list was
    // short.
    g.campaign = 1;
    EXPECT_FALSE(read_into(g, c.bytes)) << c.what;
    EXPECT_EQ(g.campaign, 1) << c.what;
    EXPECT_EQ(g.win_goals, nullptr) << c.what;
  }
}

TEST_F(GameTest, SectionWithAnEmptyPointerSlotReadsNoRecords) {
  std::vector<u8> bytes = section_with_goals(-1, -1);
  bytes[2 + 11] = 5;  // a count without its pointer
  Game g;
  ByteReader r(bytes.data(), bytes.size());
  ASSERT_TRUE(g.read_section(r));
  // The reader stops right after the block: with a zero slot it does not look for a list, whatever
  // the count byte says.
  EXPECT_EQ(r.pos(), kBlock);
  EXPECT_EQ(g.win_goals, nullptr);
  EXPECT_EQ(g.win_goal_count, 0);
}

TEST_F(GameTest, SectionNamesNeverRunPastTheirFields) {
  std::vector<u8> bytes = section_with_goals(-1, -1);
  // The name fields are 261 bytes long, so filling one leaves no terminator. The expected length
  // of 260 means that the last byte was replaced by a zero.
  std::memset(bytes.data() + 2 + 517, 'x', 261);  // the script name without its zero
  std::memset(bytes.data() + 2 + 795, 'y', 261);  // the first slot's level file likewise
  Game g;
  ASSERT_TRUE(read_into(g, bytes));
  EXPECT_EQ(std::strlen(g.script_name), 260u);
  EXPECT_EQ(std::strlen(g.tile_games[0].file), 260u);
}

}  // namespace
