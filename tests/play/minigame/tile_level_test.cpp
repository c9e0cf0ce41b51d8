/*
 * Checks how level text becomes a playable board: the sections and map characters, the tolerance
 * for line ends and odd lines, and the fall back to the default level. Levels are mostly built
 * with level_of, turned into text by the level writer and loaded through the fixture, after which
 * the tests read the fields of tile_game. Where a fall back is expected, a test calls tile_game
 * directly with its own BoxRecorder, because the load itself still succeeds and the message box is
 * the visible difference.
 */
#include "tile_fixture.h"

namespace {

using tiletest::level_of;
using tiletest::TileTest;

const std::vector<std::string> kLevelTypes = {"BEEF", "TOMATO", "CREAM"};
const std::vector<std::string> kLevelBoard = {"1111", "1111", "1111"};

TEST_F(TileTest, TileLevelReadsEverySection) {
  // NOPE is no known ingredient: it must vanish from the types, the optional types and the goals.
  // BEEF stands twice in the types, and both entries must survive.
  kvtools::TileLevel l = level_of({"XX11", "1#2o", "3111"}, {"BEEF", "TOMATO", "CREAM", "NOPE", "BEEF"},
                                  {{"BEEF", 12}, {"CREAM", 4}, {"NOPE", 3}}, 45000);
  l.level = 7;
  l.optional_types = {"TRUFFLE", "NOPE"};
  l.tools = {0.5, 0.25, 0.1};
  l.tutorial = 1;
  ASSERT_TRUE(load(l));
  EXPECT_EQ(tile_game.level, 7);
  EXPECT_EQ(tile_game.row_count(), 3);
  EXPECT_EQ(tile_game.col_count(), 4);
  EXPECT_EQ(tile_game.tile_types,
            (std::vector<u32>{u32(id("BEEF")), u32(id("TOMATO")), u32(id("CREAM")), u32(id("BEEF"))}));
  EXPECT_EQ(tile_game.optional_types, std::vector<u32>{u32(id("TRUFFLE"))});
  EXPECT_EQ(tile_game.goal_count(id("BEEF")), 12);
  EXPECT_EQ(tile_game.goal_count(id("CREAM")), 4);
  // An unknown code has id 0, so the dropped NOPE goal of 3 must not turn up as a goal for id 0.
  EXPECT_EQ(tile_game.goal_count(0), 0);
  EXPECT_EQ(tile_game.goal_type_count, 3);  // beef twice and cream
  EXPECT_EQ(tile_game.has_time_limit, 1);
  EXPECT_EQ(tile_game.time_limit_ms, 45000);
  EXPECT_FLOAT_EQ(tile_game.tool_weight[0], 0.5f);
  EXPECT_FLOAT_EQ(tile_game.tool_weight[2], 0.1f);
  // The level gives three weights; tools 3 and 4 keep 0.2.
  EXPECT_FLOAT_EQ(tile_game.tool_weight[3], 0.2f);
  EXPECT_FLOAT_EQ(tile_game.tool_weight[4], 0.2f);
  EXPECT_EQ(tile_game.tutorial, 1);
  // The last map line is row 0.
  EXPECT_EQ(tile_game.cell(0, 0)->layers, 3);
  EXPECT_EQ(tile_game.cell(2, 0)->active, 0);
  EXPECT_EQ(tile_game.cell(1, 1)->pass_through, 1);
  EXPECT_EQ(tile_game.cell(1, 3)->optional, 1);
  // The two X cells are left out of the 12, while the pass-through '#' still counts as active.
  EXPECT_EQ(tile_game.active_cell_count, 10);
  // Two cells are frozen, (1, 2) with two layers and (0, 0) with three; the one in the bottom row
  // is reported.
  EXPECT_EQ(tile_game.has_frozen_cell, 1);
  EXPECT_EQ(tile_game.frozen_row, 0);
  EXPECT_EQ(tile_game.frozen_col, 0);
  // The spawn cell is the highest active one of its column: row 2 in column 2, but row 1 in column
  // 0, whose top cell is an X.
  EXPECT_EQ(tile_game.cell(2, 2)->spawn, 1);
  EXPECT_EQ(tile_game.cell(1, 0)->spawn, 1);
  EXPECT_EQ(tile_game.cell(0, 1)->bottom, 1);
  EXPECT_EQ(tile_game.column_bottoms.size(), 4u);
  EXPECT_EQ(view.layouts, 1);
}

TEST_F(TileTest, TileLevelTimeLimitZeroOrMissingIsUntimed) {
  ASSERT_TRUE(load(level_of(kLevelBoard, kLevelTypes, {{"BEEF", 3}})));
  EXPECT_EQ(tile_game.has_time_limit, 0);
  ASSERT_TRUE(load_text(kvtools::write_tile_level(level_of(kLevelBoard, kLevelTypes, {{"BEEF", 3}})) +
                        "[TIMELIMIT]\r\n0\r\n[TIMELIMIT]\r\n"));
  EXPECT_EQ(tile_game.has_time_limit, 0);
  char text[32];
  tile_game.format_time_left(text, sizeof text);
  EXPECT_STREQ(text, txt_tgame.text_tgame_1());
}

TEST_F(TileTest, TileLevelUnplayableLevelsGiveTheDefaultLevel) {
  struct Case {
    const char* what;
    kvtools::TileLevel level;
  };
  // Each case breaks one rule and keeps the rest of the level valid. "two types" lists three
  // entries but just two different ones. In "no line of three" the '#' and '-' cells leave at most
  // two ordinary cells next to each other in a row or column.
  const std::vector<Case> cases = {
      {"no cell", level_of({"XXXX", "XXXX"}, kLevelTypes, {{"BEEF", 3}})},
      {"goal not dealt", level_of(kLevelBoard, kLevelTypes, {{"SALMON", 3}})},
      {"no goal", level_of(kLevelBoard, kLevelTypes, {})},
      {"two types", level_of(kLevelBoard, {"BEEF", "TOMATO", "BEEF"}, {{"BEEF", 3}})},
      {"11 rows", level_of(std::vector<std::string>(11, "1111"), kLevelTypes, {{"BEEF", 3}})},
      {"11 columns", level_of({"11111111111", "11111111111"}, kLevelTypes, {{"BEEF", 3}})},
      {"no line of three", level_of({"11#11", "11-11", "#####", "11#11"}, kLevelTypes, {{"BEEF", 3}})},
      {"no map", level_of({}, kLevelTypes, {{"BEEF", 3}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kvtest::write_text("level.txt", kvtools::write_tile_level(c.level));
    // A new recorder for each case, so that exactly one box can be demanded of it.
    kvtest::BoxRecorder boxes;
    EXPECT_TRUE(tile_game.load_file("level.txt"));
    ASSERT_EQ(boxes.calls.size(), 1u);
    EXPECT_EQ(boxes.calls[0].text, "TileGame level.txt is not a valid level! Loading the default map instead!");
    // Ten rows and 60000 ms are the marks of the default level; none of the cases has either.
    EXPECT_EQ(tile_game.row_count(), 10);
    EXPECT_EQ(tile_game.time_limit_ms, 60000);
  }
}

TEST_F(TileTest, TileLevelNamesAndTheDefaultLevel) {
  {
    kvtest::BoxRecorder boxes;
    EXPECT_TRUE(tile_game.load("default"));
    EXPECT_TRUE(boxes.calls.empty());
  }
  // The first five ingredients (by id) with a code and a picture name.
  std::vector<u32> first_five;
  for (i32 i = 1; i <= 5; ++i) first_five.push_back(u32(i));
  EXPECT_EQ(tile_game.tile_types, first_five);
  for (i32 i = 1; i <= 5; ++i) EXPECT_EQ(tile_game.goal_count(i), 100);
  EXPECT_EQ(tile_game.goal_count(6), 0);
  EXPECT_EQ(tile_game.row_count(), 10);
  EXPECT_EQ(tile_game.col_count(), 10);
  EXPECT_EQ(tile_game.has_time_limit, 1);
  EXPECT_EQ(tile_game.time_limit_ms, 60000);
  EXPECT_EQ(tile_game.state, 1);
  // The reserved name is matched with its case: "Default" is reported as not existing, although
  // the default level is what gets loaded. The 35-letter name must come back whole in the message.
  for (const std::string& name : std::vector<std::string>{"Default", std::string(35, 'L'), "NOSUCH"}) {
    kvtest::BoxRecorder boxes;
    EXPECT_TRUE(tile_game.load(name.c_str()));
    ASSERT_EQ(boxes.calls.size(), 1u);
    EXPECT_EQ(boxes.calls[0].text, "TileGame " + name + " does not exist! Loading the default map instead!");
    EXPECT_EQ(tile_game.time_limit_ms, 60000);
  }
  {
    kvtest::BoxRecorder boxes;
    EXPECT_TRUE(tile_game.load_file("missing.txt"));
    ASSERT_EQ(boxes.calls.size(), 1u);
    EXPECT_EQ(boxes.calls[0].text, "File missing.txt does not exist! Loading the default map instead!");
  }
  // An archive entry by name, any case.
  kvtest::BoxRecorder boxes;
  EXPECT_TRUE(tile_game.load("level1"));
  EXPECT_TRUE(boxes.calls.empty());
  EXPECT_EQ(tile_game.row_count(), 5);
  EXPECT_EQ(tile_game.col_count(), 7);
  tile_game.make_easier(3);  // untimed: unchanged
  EXPECT_EQ(tile_game.has_time_limit, 0);
  EXPECT_TRUE(tile_game.load("default"));
  tile_game.make_easier(0);
  EXPECT_EQ(tile_game.time_limit_ms, 60000);
  // A value of 2 doubles the limit, 60000 to 120000, and 0 above left it alone.
  tile_game.make_easier(2);
  EXPECT_EQ(tile_game.time_limit_ms, 120000);
}

TEST_F(TileTest, TileLevelLineEndsCommentsAndShortRows) {
  const std::string crlf = kvtools::write_tile_level(
      level_of({"", "1111111111 // the top row", "111", "1111111111"}, kLevelTypes, {{"BEEF", 3}}));
  ASSERT_TRUE(load_text(crlf));
  // The empty line still makes a row, and the widest line sets the 10 columns without its comment
  // being counted.
  EXPECT_EQ(tile_game.row_count(), 4);
  EXPECT_EQ(tile_game.col_count(), 10);
  EXPECT_EQ(tile_game.cell(3, 0)->active, 0);  // the empty first row
  EXPECT_EQ(tile_game.cell(2, 9)->active, 1);
  EXPECT_EQ(tile_game.cell(1, 2)->active, 1);
  EXPECT_EQ(tile_game.cell(1, 3)->active, 0);  // past the short row's end
  // LF-only and CR-only texts read every line; blanks before a value go.
  for (const char* end : {"\n", "\r"}) {
    std::string text;
    // Drops the CRs and puts the wanted line end in place of each LF, so both variants carry the
    // same lines as the CRLF text.
    for (char c : crlf) {
      if (c == '\r') continue;
      text += c == '\n' ? std::string(end) : std::string(1, c);
    }
    text.insert(text.find("BEEF"), "  \t");
    ASSERT_TRUE(load_text(text));
    EXPECT_EQ(tile_game.row_count(), 4);
    EXPECT_EQ(tile_game.tile_types.size(), 3u);
    EXPECT_EQ(tile_game.goal_count(id("BEEF")), 3);
  }
  // A closing tag may end the text; an opening tag needs its line end.
  ASSERT_TRUE(load_text(crlf + "[TIMELIMIT]\r\n5000\r\n[TIMELIMIT]"));
  EXPECT_EQ(tile_game.time_limit_ms, 5000);
  // With no line end after it, the tag opens no section and the level stays untimed.
  ASSERT_TRUE(load_text(crlf + "[TIMELIMIT]"));
  EXPECT_EQ(tile_game.has_time_limit, 0);
}

TEST_F(TileTest, TileLevelOverlongLinesAreCut) {
  // The count follows a thousand blanks and an X, so the cut line must not give beef a goal of 4.
  const std::string code_line = "BEEF" + std::string(1000, ' ') + "X";
  std::string text = kvtools::write_tile_level(level_of(kLevelBoard, {"TOMATO", "CREAM", "FLOUR"}, {{"TOMATO", 3}}));
  text += "[TILETYPE]\r\n" + std::string(5000, 'Q') + "\r\nBEEF\r\n[TILETYPE]\r\n";
  text += "[GOAL]\r\n" + code_line + ":4\r\n[GOAL]\r\n";
  ASSERT_TRUE(load_text(text));
  // TOMATO, CREAM and FLOUR from the first section plus BEEF from the second. The 5000 Q's must
  // neither add a type nor swallow the line after them.
  EXPECT_EQ(tile_game.tile_types.size(), 4u);
  EXPECT_EQ(tile_game.goal_count(id("BEEF")), 0);
  char code[16];
  EXPECT_TRUE(tile_game.get_ingredient_code(id("BEEF"), code, sizeof code));
  EXPECT_STREQ(code, "BEEF");
  EXPECT_FALSE(tile_game.get_ingredient_code(0, code, sizeof code));
  // Codes are matched with their case; 0 means not found.
  EXPECT_EQ(tile_game.find_ingredient("beef"), 0);
}

}  // namespace
