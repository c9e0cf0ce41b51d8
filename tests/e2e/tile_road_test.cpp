// The tile game's road, end to end, in a process of its own: from the
// title into campaign 2, whose city shows around its restaurant; the
// bottom bar's adventure button, Millbrook Stage, the player's chef and
// Go; the flight into the stage, whose host starts the tile game with its
// tutorial level; the tutorial's pointed swap and its pages, then level 1
// played by the swaps the board's hint shows, to the result panel and back
// into the place, then the host's thanks and back in the town. Input only
// from the platform's feed, time from the wait hook.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/sys.h"
#include "core/camera3d.h"
#include "game/game.h"
#include "game/tables/place_name_res.h"
#include "platform/local_time.h"
#include "play/minigame/tile_cell.h"
#include "play/minigame/tile_game.h"
#include "play/minigame/tile_game_end_in.h"
#include "play/minigame/tile_game_in.h"
#include "play/panels/bars/bot_bar_in.h"
#include "play/panels/manage/advent_in.h"
#include "play/panels/menus/option_menu.h"
#include "play/script/tutorial.h"
#include "scene/view3d.h"
#include "support/road_input.h"
#include "ui/dlg_sys.h"
#include "support/test_support.h"
#include "view/city_view.h"
#include "view/place.h"
#include "world/city/city.h"

namespace {

using namespace playerflow;
using namespace roadinput;

constexpr u32 kTileSeedSeconds = 1230000000;
constexpr u32 kTileLongWait = 3000;
// A city cell's side in world units.
constexpr float kTileCityCell = 256.0f;

std::string tile_road_home() { return kvtest::work_dir() + "/tile-home"; }

const AdventIn::PlaceRow* tile_stage_row() {
  for (const auto& r : adventure_panel.place_rows)
    if (const Place* p = AdventIn::place_of(*r))
      if (place_name_res.has_id(p->name_id) && std::strcmp(place_name_res[p->name_id].name, "Millbrook Stage") == 0)
        return r.get();
  return nullptr;
}

std::pair<i32, i32> tile_centre(const TileCell& c) {
  return {(c.home[0] + c.home[2]) / 2, (c.home[1] + c.home[3]) / 2};
}

// A press, a move and a release spread over the frames a step is ready
// in: a click when both points are one, else a drag.
struct TileHand {
  i32 phase = 0;
  u32 at = 0;
  std::pair<i32, i32> to{};
  bool busy() const { return phase != 0; }
  void start(std::pair<i32, i32> from, std::pair<i32, i32> onto) {
    point_at(from.first, from.second);
    plat::input_feed::mouse_move(1, 1, flow_clock);
    plat::input_feed::mouse_move(-1, -1, flow_clock + 1);
    to = onto, phase = 1, at = flow.since;
  }
  void frame() {
    if (!phase || flow.since < at + 2) return;
    at = flow.since;
    if (phase == 1) {
      plat::input_feed::mouse_button(0, true, flow_clock);
      phase = 2;
    } else if (phase == 2) {
      point_at(to.first, to.second);
      plat::input_feed::mouse_move(1, 1, flow_clock);
      plat::input_feed::mouse_move(-1, -1, flow_clock + 1);
      phase = 3;
    } else {
      plat::input_feed::mouse_button(0, false, flow_clock);
      phase = 0;
    }
  }
};
TileHand hand;
u32 tile_moves = 0;
i32 tile_stage_floor = 0;  // the stage's place, by its storey record

// The tile game played: the tutorial's pointed pair and its pages, a press
// on a board without a move, else the hint's swap; done at the result.
bool tile_play() {
  if (tile_game_win_lose_panel.is_visible()) return !hand.busy();
  if (hand.busy()) {
    hand.frame();
    return false;
  }
  // Each move waits for the board to settle and the player's turn.
  if (flow.since % 5) return false;
  TileGameIn& panel = tile_game_panel;
  TileTutor& tutor = panel.tutor;
  if (tile_game.tutorial && tutor.shows_button() && tutor.next_button.visible) {
    const auto [x, y] = centre_of(tutor.next_button);
    hand.start({x, y}, {x, y});
  } else if (panel.notice_wait) {
    const std::pair<i32, i32> mid{(panel.board_x1 + panel.board_x2) / 2, (panel.board_y1 + panel.board_y2) / 2};
    hand.start(mid, mid);
  } else if (tile_game.waiting_for_player()) {
    const TileCell* a = tile_game.tutorial && tutor.has_pair() ? tutor.pair_a : tile_game.hint_cell(0);
    const TileCell* b = tile_game.tutorial && tutor.has_pair() ? tutor.pair_b : tile_game.hint_cell(1);
    if (!a || !b) return false;
    hand.start(tile_centre(*a), tile_centre(*b));
    ++tile_moves;
  }
  return false;
}

void plan_tile_road() {
  add_title_new_campaign(2, true);
  add_check(
      "the valley's city", [] { return game.campaign == 2 && sys.view_mode == 3 && after_frames(60); },
      [] {
        flow.check(game.stage == 1, "campaign 2's first scenario");
        const City* c = city_view.get_city();
        Camera3D cam{};
        if (city_view.view3d) city_view.view3d->get_camera(&cam);
        const float w = c ? float(c->size_x) * kTileCityCell : 0, h = c ? float(c->size_y) * kTileCityCell : 0;
        // Over the city, a city cell at least in from its edges.
        flow.check(cam.x >= kTileCityCell && cam.x <= w - kTileCityCell && cam.y >= kTileCityCell &&
                       cam.y <= h - kTileCityCell,
                   "the camera at the map's edge (" + std::to_string(cam.x) + ", " + std::to_string(cam.y) + ")");
      });
  add_wait(
      "the scenario's line gone", [] { return dialog_system.count() == 0 && after_frames(5); }, kTileLongWait);
  // Campaign 2's first stage holds no lesson: the adventure is open at once.
  add_check(
      "no lesson", [] { return after_frames(5); },
      [] { flow.check(!tutorial.is_running(), "a lesson runs in campaign 2's first stage"); });
  add_click_button(
      "the adventure button", [] { return &bot_menu_bar.buttons[BotBarIn::adventure]; },
      [] { return bot_menu_bar.buttons[BotBarIn::adventure].enabled && after_frames(5); });
  add_check(
      "the adventure panel", [] { return adventure_panel.is_open() && after_frames(5); },
      [] {
        flow.check(tile_stage_row() != nullptr, "Millbrook Stage not listed");
        if (const Place* p = tile_stage_row() ? AdventIn::place_of(*tile_stage_row()) : nullptr)
          tile_stage_floor = p->floor_recno;
        flow.check(!adventure_panel.chef_rows.empty(), "no chef of the player's listed");
        const u32 face = pixel(24 + 28, 72 + 40) & 0xFFFFFF;
        // A skin tone where the chef's face stands (Greta Rossa's in the first stage).
        const u32 r = face >> 16, g = (face >> 8) & 0xFF, b = face & 0xFF;
        flow.check(r >= 0xB0 && r > g && g > b, "no face of the chef (" + std::to_string(face) + ")");
      });
  add_click_button("Millbrook Stage", [] { return &tile_stage_row()->button; });
  add_click_button("Go", [] { return &adventure_panel.fly_button; });
  add_wait(
      "the stage's tile game",
      [] { return sys.view_mode == 4 && tile_game_panel.is_visible() && tile_game.tutorial && after_frames(10); },
      kTileLongWait);
  flow.steps.push_back({"the tutorial level and level 1 played", [] { return tile_play(); }, [] {}, 40000});
  add_check(
      "level 1's result", [] { return after_frames(5); },
      [] {
        flow.check(tile_game_win_lose_panel.mode == 1, "level 1 not won");
        flow.check(std::strcmp(game.tile_games[0].file, "LEVEL1") == 0, "the slot's level is not LEVEL1");
        flow.check(tile_moves > 1, "no moves played");
      });
  add_wait(
      "the score counted up", [] { return tile_game.shown_score >= tile_game.score && after_frames(5); }, 20000);
  add_click_button("next", [] { return &tile_game_win_lose_panel.next_button; });
  add_check(
      "back in the place", [] { return after_frames(10); },
      [] {
        flow.check(!tile_game_panel.is_visible() && !tile_game_win_lose_panel.is_visible(),
                   "the tile game still shows");
        flow.check(game.tile_game_done(0), "the slot is not done");
        flow.check(game.tile_games[0].result > 0, "no score in the slot");
        flow.check(sys.view_mode == 4, "not in the place");
      });
  add_wait("the host's thanks", [] { return dialog_system.count() > 0; });
  // The thanks end the visit: back in the town, where the game can be saved
  // again, with the stage cleared for the next visit.
  add_wait(
      "back in the town", [] { return sys.view_mode == 3 && dialog_system.count() == 0 && after_frames(10); },
      kTileLongWait);
  add_check(
      "the town after the stage", [] { return true; },
      [] {
        flow.check(option_menu.save_allowed == 1, "saving stays off after the stage");
        const Place* stage = tile_stage_floor ? place_of_floor(tile_stage_floor) : nullptr;
        flow.check(stage && stage->unit_count() == 0, "the stage keeps its people");
      });
}

int run_tile_road() {
  std::filesystem::remove_all(tile_road_home());
  if (const auto stop = start_fresh_program("tile_road", tile_road_home())) return *stop;
  plan_tile_road();
  flow.steps.push_back({"quit", [] { return after_frames(2); }, [] { plat::post_quit_message(0); }});
  plat::set_calendar_seconds_source([] { return kTileSeedSeconds; });
  const int code = run_program("tile-road");
  plat::set_calendar_seconds_source(nullptr);
  return flow_exit_code(code);
}

TEST(TileRoad, FromCampaignTwosCityThroughTheStageToLevelOnesResult) {
  if (kvtest::demo_data_dir().empty()) GTEST_SKIP() << "no demo data";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EXIT(std::exit(leave_child(run_tile_road())), ::testing::ExitedWithCode(0), "");
  std::fprintf(stderr, "the tile road: %.0f s\n",
               std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
}

}  // namespace
