// Tile-game levels (entries of RESOURCE\TILEGAME.RES or level files): the
// text read, validated (an unplayable level gives the default level), then
// 200 frames played with the hint swapped whenever the game waits and a
// tool used when one is full, on a board laid out as the panel lays it.
#include <string>

#include "app/sys.h"
#include "core/game_set.h"
#include "core/misc.h"
#include "fuzz_target.h"
#include "game/tables/game_play_res.h"
#include "game/tables/ingred_res.h"
#include "lib/content_build.h"
#include "lib/tile_level_writer.h"
#include "play/minigame/tile_game.h"
#include "support/tile_game_doubles.h"

namespace {

// Prepares the shared tables, loads the input as a level and plays it by a fixed routine that
// needs no player. Setup comes first, then the view and effects doubles, the seed and the clock,
// and only then the load. The ingredient table is filled once and kept between runs, while the
// game parameters are parsed anew and released each time.
void tile_level_setup() {
  if (!ingred_res.loaded()) {
    kvfuzz::open_demo_set();
    ingred_res.init();
    game_set.deinit();
  }
  const std::string params =
      "{TILEGAME}\n[OP_PERC]20\n[1_PERC]70\n[2_PERC]15\n[3_PERC]10\n[SWAP_SP]20\n[DROP_SP]20\n[SP_PERC]40\n"
      "[SP_TIME]5000\n[MINCOMBO]2\n[MATCH3]10\n[MATCH4_B]5\n[BASIC_B]5\n[OPT_B]50\n[FULLTIME]500\n"
      "[CELEBFN]Valdor\n[CELEBLN]Quillet\n";
  // The parameters are dropped before parsing, so values from an earlier parse do not linger.
  game_play_res.release();
  game_play_res.parse(params.c_str(), u32(params.size()), "tile");
}

void tile_level_run(const u8* data, size_t size) {
  // Static, because the game is handed the addresses of both doubles and nothing here takes them
  // back when the run ends.
  static kvtest::LaidOutTileView view{100, 600, 100};
  static kvtest::SilentTileFx fx;
  tile_level_setup();
  tile_game.set_view(&view);
  tile_game.set_fx(&fx);
  // The seed depends only on the input's size, so the same input replays the same game: 100 bytes
  // give 3107.
  misc.set_seed(size * 31 + 7);
  sys.game_ms = 1000;
  sys.elapsed_ms = 20;
  const std::string name = kvfuzz::write_input("level.txt", data, size);
  tile_game.load_file(name.c_str());
  tile_game.make_easier(1);
  // Called before play starts, so any level that loads without crashing counts, even if the game
  // then ends early.
  kvfuzz::reached();
  for (i32 frame = 0; frame < 200; ++frame) {
    if (tile_game.is_paused()) tile_game.resume();
    if (tile_game.waiting_for_player()) {
      // The frame number picks the tool and its target in turn: frame 23 tries tool 3 with 2 and 5
      // as the target.
      if (tile_game.tool_charge(frame % 5) >= 100) tile_game.use_tool(frame % 5, frame % 7, frame % 9);
      // The hint is fetched after the tool call, since a tool may have changed the board. Either
      // cell can be null, and can_swap is asked before the swap starts.
      TileCell* a = tile_game.hint_cell(0);
      TileCell* b = tile_game.hint_cell(1);
      if (a && b && tile_game.can_swap(a->row, a->col, b->row, b->col))
        tile_game.start_swap(a->row, a->col, b->row, b->col);
    }
    tile_game.process();
    char text[32];
    tile_game.format_time_left(text, sizeof text);
    // The clock moves 400 ms a frame, 80 seconds over the whole run, while elapsed_ms stays at the
    // 20 set above.
    sys.game_ms += 400;
  }
  tile_game.deinit();
  game_play_res.release();
}

void tile_level_seeds(kvfuzz::Seeds& out) {
  auto text = [](const std::string& s) { return kvfuzz::Bytes(s.begin(), s.end()); };
  for (const char* name : {"LEVEL1", "LEVEL2", "TUTORIAL.TXT"}) {
    const std::string source = kvtools::read_text_file(
        kvfuzz::source_path(std::string("content/RESOURCE/TILEGAME.RES.scripts/") + name + ".level"));
    out.push_back(
        {std::string(name) + ".txt", text(kvtools::write_tile_level(kvtools::parse_tile_level_source(source)))});
  }
  kvtools::TileLevel edge;
  // Rows of 0, 10, 2 and 10 characters, so the map is not a rectangle, with marks other than
  // digits in the second row.
  edge.map = {"", "1#2o3-xX9a", "11", "1111111111"};
  edge.tile_types = {"BEEF", "TOMATO", "CREAM", "NOPE"};
  edge.optional_types = {"TRUFFLE", "GRAPE"};
  // NOPE is both a tile type and a goal, so an odd name is met in both lists.
  edge.goals = {{"BEEF", 4}, {"NOPE", 2}};
  edge.time_limit_ms = 30000;
  edge.tools = {1, 0, 0, 0.5, 0.5, 0.7};
  edge.tutorial = 1;
  const std::string crlf = kvtools::write_tile_level(edge);
  out.push_back({"edge.txt", text(crlf)});
  std::string lf;
  // The same level with bare line feeds, to cover both kinds of line ending.
  for (char c : crlf)
    if (c != '\r') lf += c;
  out.push_back({"lf.txt", text(lf)});
  kvtools::TileLevel big = edge;
  // A full board of 11 rows by 12 columns, larger than the one above in both directions.
  big.map = std::vector<std::string>(11, std::string(12, '1'));
  out.push_back({"big.txt", text(kvtools::write_tile_level(big))});
  // Sections follow one another with no closing marks, the goal's count is a letter, one line is
  // 400 characters long and the time limit is negative.
  out.push_back({"unclosed.txt", text("[MAP]\r\n111\r\n111\r\n111\r\n[TILETYPE]\r\nBEEF\r\n[GOAL]\r\nBEEF:x\r\n" +
                                      std::string(400, 'Z') + "\r\n[TIMELIMIT]\r\n-5\r\n")});
  out.push_back({"empty.txt", {}});
}

const int tile_level_registered = kvfuzz::add_target({"tile_level", tile_level_run, tile_level_seeds, nullptr});

}  // namespace
