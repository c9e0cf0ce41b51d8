/*
 * Lets a test drive the global tile_game frame by frame and then read back what it asked of the
 * screen and the sound side. SetUp fills the tables and archives first and then attaches the two
 * recorders; TearDown detaches them again, because the game outlives the fixture that owns them. A
 * test loads a level, may overwrite the dealt board with fill, and then calls process itself or
 * through run_until_waiting. Game time moves when the test adds to sys.game_ms, so the course of a
 * game depends on the seed and the frames run.
 */
#pragma once
// What the tile-game tests share: the demo ingredients, the game
// parameters, a recording screen (cells laid out 44 pixels apart) and
// recorded sounds and effects, the game clock and the generator set by the
// test, and levels written by the level writer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/sys.h"
#include "core/misc.h"
#include "game/script_res.h"
#include "game/table_fixture.h"
#include "game/tables/game_play_res.h"
#include "game/tables/ingred_res.h"
#include "lib/script_archive.h"
#include "lib/tile_level_writer.h"
#include "play/minigame/tile_game.h"
#include "support/test_support.h"
#include "app/interface_texts.h"

namespace tiletest {

// The scoring tests count on these values: a plain run of three gives 3 x MATCH3 = 30, a run of
// four 4 x (MATCH3 + MATCH4_B) = 60, and goal tiles add BASIC_B each. With FULLTIME 500, half of
// the time left is worth 250. A number changed here shifts the expected scores in the rules tests.
inline const char* kParams =
    "{TILEGAME}\n[OP_PERC]0\n[1_PERC]100\n[2_PERC]0\n[3_PERC]0\n[SWAP_SP]8\n[DROP_SP]12\n[SP_PERC]10\n"
    "[SP_TIME]10000\n[MINCOMBO]2\n[MATCH3]10\n[MATCH4_B]5\n[BASIC_B]5\n[OPT_B]50\n[FULLTIME]500\n"
    "[CELEBFN]Valdor\n[CELEBLN]Quillet\n";

struct RecordingTileView final : TileGameView {
  void layout_board(TileGame& g) override {
    ++layouts;
    for (i32 r = 0; r < g.row_count(); ++r)
      for (i32 k = 0; k < g.col_count(); ++k) {
        TileCell* c = g.cell(r, k);
        // Row 0 is the lowest row and has the largest y, so the row is mirrored: with 5 rows, row
        // 4 starts at y = 100 and row 0 at y = 276.
        const i32 x = 100 + k * 44, y = 100 + (g.row_count() - 1 - r) * 44;
        c->set_home_rect(x, y, x + 43, y + 43);
        c->reset_position();
      }
  }
  void goal_slot_centre(i32 k, i32& x, i32& y) override { x = 600 + 60 * k, y = 50; }
  void optional_slot_centre(i32 k, i32& x, i32& y) override { x = 600 + 60 * k, y = 650; }
  void tool_button_rect(i32 t, i32 rect[4]) override {
    rect[0] = 100 + 50 * t, rect[1] = 700, rect[2] = 140 + 50 * t, rect[3] = 740;
  }
  void show_combo(i32, i32, i32, i32, i32 count) override { combos.push_back(count); }
  void set_notice(u8 on) override { notice = on; }
  void set_notice_wait(u8 on) override { notice_wait = on; }
  void set_idle_base(u32 now) override { idle_base = now; }
  void open_game(i32 s) override { opened_slot = s; }
  void set_results(const TileResults& r) override { results.push_back(r); }
  void open_results(i32 mode) override { result_modes.push_back(mode); }

  i32 layouts = 0;
  std::vector<i32> combos;
  u8 notice = 0, notice_wait = 0;
  u32 idle_base = 0;
  i32 opened_slot = -1;
  std::vector<TileResults> results;
  std::vector<i32> result_modes;
};

struct RecordingTileFx final : TileGameFx {
  struct Effect {
    i32 x, y;
    std::string script;
    u32 duration;
    i32 to_x, to_y;
    std::string picture;
    i32 width, height;
  };
  void sound(const char* code) override { sounds.emplace_back(code); }
  void effect(i32 x, i32 y, const char* script, u32, u32 duration, i32 to_x, i32 to_y, const char* picture, i32 w,
              i32 h) override {
    // A null script or picture is stored as "", since a std::string must not be built from a null
    // pointer. The unnamed u32 is not recorded.
    effects.push_back({x, y, script ? script : "", duration, to_x, to_y, picture ? picture : "", w, h});
  }
  i32 count(const std::string& code) const {
    i32 n = 0;
    for (const std::string& s : sounds) n += s == code;
    return n;
  }
  i32 effects_of(const std::string& script) const {
    i32 n = 0;
    for (const Effect& e : effects) n += e.script == script;
    return n;
  }
  std::vector<std::string> sounds;
  std::vector<Effect> effects;
};

// A plain level: the map, the tile types and goals by code.
inline kvtools::TileLevel level_of(std::vector<std::string> map, std::vector<std::string> types,
                                   std::vector<std::pair<std::string, int>> goals, int time_limit = 0) {
  // Optional types, tool weights and the tutorial keep the defaults of TileLevel; a test that
  // needs them sets them on the returned level.
  kvtools::TileLevel l;
  l.map = std::move(map);
  l.tile_types = std::move(types);
  l.goals = std::move(goals);
  l.time_limit_ms = time_limit;
  return l;
}

class TileTest : public tabletest::TablesTest {
 protected:
  void SetUp() override {
    TablesTest::SetUp();
    write_set();
    ingred_res.init();
    game_play_res.release();
    game_play_res.parse(kParams, u32(std::strlen(kParams)), "tile");
    // These archives hold no entries. TILEGAME.RES below is packed from the content folder, so the
    // tests that load LEVEL1 or LEVEL2 play the levels kept there.
    for (const char* name : {"SSCRIPT.RES", "CCSCRIPT.RES", "RANDCUST.RES", "CANIM.RES", "FSCRIPT.RES"})
      kvtest::write_file(std::string("RESOURCE/") + name, kvtools::make_script_archive({}));
    kvtest::write_file("RESOURCE/TILEGAME.RES",
                       kvtools::pack_script_folder(gametest::source_dir() / "content/RESOURCE/TILEGAME.RES.scripts"));
    script_res.init();
    tile_game.set_view(&view);
    tile_game.set_fx(&fx);
    sys.game_ms = 100000;
    sys.elapsed_ms = 20;
    misc.set_seed(12345);
  }
  void TearDown() override {
    tile_game.deinit();
    tile_game.set_view(nullptr);
    tile_game.set_fx(nullptr);
    script_res.release();
    game_play_res.release();
    TablesTest::TearDown();
  }

  // The level text as a file, loaded; false when it did not validate.
  bool load_text(const std::string& text) {
    kvtest::write_text("level.txt", text);
    // load_file returns true even when it falls back to the default level and reports that in a
    // message box, so the empty box list is what proves that the text itself was accepted.
    // Clearing first judges this load alone.
    boxes_.calls.clear();
    return tile_game.load_file("level.txt") && boxes_.calls.empty();
  }
  bool load(const kvtools::TileLevel& l) { return load_text(kvtools::write_tile_level(l)); }
  i32 id(const char* code) const { return tile_game.find_ingredient(code); }

  // Types by rows of letters, top row first: A..E are the given codes,
  // '.' leaves the cell empty.
  void fill(const std::vector<std::string>& rows, const std::vector<const char*>& codes) {
    const i32 n = i32(rows.size());
    for (i32 i = 0; i < n; ++i)
      for (i32 k = 0; k < i32(rows[size_t(i)].size()); ++k) {
        TileCell* c = tile_game.cell(n - 1 - i, k);
        const char ch = rows[size_t(i)][size_t(k)];
        c->type = ch == '.' ? 0 : id(codes[size_t(ch - 'A')]);
        c->layers = ch == '.' ? 0 : 1;
      }
  }
  // Frames until the game waits for the player (or ends); false when it
  // does not within `limit` frames.
  bool run_until_waiting(i32 limit = 5000) {
    for (i32 i = 0; i < limit; ++i) {
      // 3 is waiting for a move, 9 won, 10 lost. The test comes before the frame, so a game that
      // already waits uses no time.
      if (tile_game.state == 3 || tile_game.state == 9 || tile_game.state == 10) return true;
      // A reshuffle pauses the game until its notice is answered; without this the loop would sit
      // in state 15 up to the limit.
      if (tile_game.paused) tile_game.resume();
      tile_game.process();
      // The default limit of 5000 frames at 20 ms is 100 seconds of game time, so a timed level
      // can run out in here.
      sys.game_ms += sys.elapsed_ms;
    }
    return false;
  }

  RecordingTileView view;
  RecordingTileFx fx;
  kvtest::BoxRecorder boxes_;
};

}  // namespace tiletest
