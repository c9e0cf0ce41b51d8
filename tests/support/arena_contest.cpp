#include "support/arena_contest.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/mouse.h"
#include "app/sys.h"
#include "game/game.h"
#include "game/tables/game_play_res.h"
#include "game/tables/place_name_res.h"
#include "platform/local_time.h"
#include "play/minigame/cc_mgame.h"
#include "play/minigame/cc_panels.h"
#include "play/minigame/cc_score_in.h"
#include "play/minigame/cc_win_los_in.h"
#include "play/minigame/cook_cont.h"
#include "play/panels/bars/bot_bar_in.h"
#include "play/panels/manage/advent_in.h"
#include "play/panels/manage/recipe_in.h"
#include "play/panels/bars/tutor_in.h"
#include "play/script/tutorial.h"
#include "platform/input/dik.h"
#include "game/tables/recipe_res.h"
#include "world/food/recipe_array.h"
#include "support/road_input.h"
#include "support/test_support.h"
#include "support/tutorial1_road.h"
#include "view/city_view.h"
#include "view/place.h"
#include "world/firm/group.h"
#include "world/staff/unit_staff.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_chef.h"

namespace kvtest {

using namespace playerflow;
using namespace roadinput;

namespace {

// The contest's money: the fee and the prizes (a finance category of the
// company's books).
constexpr i32 kContestBooks = 12;
constexpr float kContestFee = 500.0f;
// The flight and the stage's steps take seconds of game time each.
constexpr u32 kContestLongWait = 3000;

const AdventIn::PlaceRow* contest_arena_row() {
  for (const auto& r : adventure_panel.place_rows)
    if (const Place* p = AdventIn::place_of(*r))
      if (place_name_res.has_id(p->name_id) && std::strcmp(place_name_res[p->name_id].name, "Harbourton Arena") == 0)
        return r.get();
  return nullptr;
}

CookCont* contest_here() {
  const Place* p = contest_arena_row() ? AdventIn::place_of(*contest_arena_row()) : nullptr;
  return p ? cook_cont_array[p->cook_cont] : nullptr;
}
CookCont* contest_seen = nullptr;

float contest_books() {
  Group* g = group_array.size() >= 1 ? group_array[1] : nullptr;
  return g ? g->month_totals[kContestBooks] : 0;
}
float books_before = 0;

// A quick press at a point, spread over the frames the step is ready in.
// Each press goes down more than a double click's time after the last: a
// press soon after another counts as its second click, which is no quick
// press (the stage's tour and teams are hurried by single ones).
struct Presser {
  i32 phase = 0;
  u32 at = 0;
  bool pressed = false;
  u32 down_clock = 0;
  // True once the press is done; call it every frame until then.
  bool press(i32 x, i32 y) {
    switch (phase) {
      case 0:
        point_at(x, y);
        plat::input_feed::mouse_move(1, 1, flow_clock);
        plat::input_feed::mouse_move(-1, -1, flow_clock + 1);
        phase = 1, at = flow.since;
        return false;
      case 1:
        if (flow.since < at + 2 || (pressed && flow_clock - down_clock <= Mouse::kDoubleClickMs)) return false;
        plat::input_feed::mouse_button(0, true, flow_clock);
        pressed = true, down_clock = flow_clock;
        phase = 2, at = flow.since;
        return false;
      default:
        if (flow.since < at + 2) return false;
        plat::input_feed::mouse_button(0, false, flow_clock);
        phase = 0;
        return true;
    }
  }
  bool press(const Button2D& b) { return press((b.x1 + b.x2) / 2, (b.y1 + b.y2) / 2); }
};
Presser presser;
u32 last_press = 0;

// Precision: the button held down, let go when the slider, braking from
// there, comes to rest on the centre line. The brake's strength is the
// game's own constant for its level; the stop is followed through the
// bounces off the track's ends as the frames step it.
i32 precision_phase = 0;  // 1 pointed at the button, 2 holding it down
u32 precision_at = 0, precision_last_clock = 0;

float precision_stop(const CCMGame2& g, float from, u8 direction, float dt) {
  const std::string key = "ACCEL" + std::to_string(g.level());
  const double brake = gameplay_real(game_play_res.value("PRECISIO", key.c_str()));
  if (!(brake < 0) || dt <= 0) return from;
  double v = g.speed, run = 0;
  for (i32 i = 0; i < 100000 && v > 0; ++i) {
    run += v * dt + brake * dt * dt / 2;
    v += brake * dt;
  }
  const double start = g.track_start(), span = g.track_end() - start;
  double u = std::fmod(double(from) - start + (direction ? -run : run), 2 * span);
  if (u < 0) u += 2 * span;
  return float(start + (u <= span ? u : 2 * span - u));
}

void play_precision() {
  CCMGame2& g = cc_mini_game2_panel;
  const Button2D& b = g.game_button;
  const u32 now = flow_clock;
  const float dt = float(now - precision_last_clock) / 1000.0f;
  precision_last_clock = now;
  if (precision_phase == 0) {
    point_at((b.x1 + b.x2) / 2, (b.y1 + b.y2) / 2);
    plat::input_feed::mouse_move(1, 1, now);
    plat::input_feed::mouse_move(-1, -1, now + 1);
    precision_phase = 1, precision_at = flow.since;
    return;
  }
  if (precision_phase == 1) {
    if (flow.since < precision_at + 2) return;
    plat::input_feed::mouse_button(0, true, now);
    precision_phase = 2;
    return;
  }
  if (!g.timer_running || dt <= 0) return;
  // The let-go is read on the next frame, before or after its step: the
  // stop from here and from one step on, taken together.
  const float centre = float(g.origin_x() + 140);
  const float here = precision_stop(g, g.slider, g.direction, dt);
  const float step = g.speed * dt;
  const float next = precision_stop(g, g.slider + (g.direction ? -step : step), g.direction, dt);
  if (std::fabs((here + next) / 2 - centre) <= std::max(step, 4.0f)) {
    plat::input_feed::mouse_button(0, false, now);
    precision_phase = 0;
  }
}

// The shown mini-game played, whichever the round drew: its help read, then
// concentration by a press as its point crosses the centre, precision by a
// let-go that stops the slider on the centre line, organisation by its
// tiles in the order they show; any other until its time is up. The result
// read with OK.
bool contest_play_mini_game() {
  CCMGame* shown = nullptr;
  for (i32 k = 1; k <= 5; ++k)
    if (cc_mini_game_panel(k)->is_visible()) shown = cc_mini_game_panel(k);
  if (!shown) return true;
  CCMGame& g = *shown;
  if (g.state == kMiniGameHelp || g.state == kMiniGameWon || g.state == kMiniGameLost || g.state == kMiniGameTimedOut) {
    if (precision_phase == 2) plat::input_feed::mouse_button(0, false, flow_clock);
    precision_phase = 0;
    if (g.ok_button.visible && flow.since - last_press > 12) {
      last_press = flow.since;
      presser.press(g.ok_button);
    }
    return false;
  }
  if (&g == &cc_mini_game1_panel) {
    const Button2D& b = cc_mini_game1_panel.game_button;
    if (presser.phase == 0 && cc_mini_game1_panel.point_distance() >= 3) {
      point_at((b.x1 + b.x2) / 2, (b.y1 + b.y2) / 2);
      return false;
    }
    presser.press(b);
  } else if (&g == &cc_mini_game2_panel) {
    play_precision();
  } else if (&g == &cc_mini_game3_panel) {
    // The shown numbers (or letters) in their order.
    const Button2D* next = nullptr;
    for (const Button2D& t : cc_mini_game3_panel.tiles)
      if (!t.pushed && (!next || t.tag < next->tag)) next = &t;
    if (next) presser.press(*next);
  }
  return false;
}

// Enter pressed and let go, over two frames.
struct Keyer {
  i32 phase = 0;
  u32 at = 0;
  bool key(u8 k) {
    if (phase == 0) {
      plat::input_feed::key(k, true, flow_clock);
      phase = 1, at = flow.since;
      return false;
    }
    if (flow.since < at + 2) return false;
    plat::input_feed::key(k, false, flow_clock);
    phase = 0;
    return true;
  }
};
Keyer keyer;
bool fee_checked = false, chef_checked = false;
bool player_won = false;
i32 best_bonus = 0;  // the most a round's mini-games gave

// What the player does next, read from what shows; done at the result.
bool contest_play() {
  CookCont& c = *contest_seen;
  best_bonus = std::max<i32>(best_bonus, i32(cook_cont_cs_panel.mini_game_bonus));
  if (cook_cont_win_lose_panel.is_visible()) return true;
  if (flow.since % 1000 == 999)
    std::fprintf(stderr, "contest road: stage step %d, phase %u, round %d, tutorial %d step %d, view %d, running %d\n",
                 i32(c.step), unsigned(c.phase), i32(c.round), tutorial.tutorial_id(), tutorial.cur_step(),
                 i32(sys.view_mode), i32(sys.running));
  if (keyer.phase) {
    keyer.key(dik::RETURN);
    return false;
  }
  if (presser.phase) {
    presser.press(0, 0);
    return false;
  }
  for (i32 k = 1; k <= 5; ++k)
    if (cc_mini_game_panel(k)->is_visible()) return contest_play_mini_game();
  // Nothing faster than a player: a move every few frames.
  if (flow.since - last_press < 12) return false;
  last_press = flow.since;
  CCRegIn& reg = cook_cont_reg_panel;
  CCcksIn& cs = cook_cont_cs_panel;
  RecipeIn& book = recipe_menu_interface;
  const bool lesson = tutorial.is_running() && tutorial.tutorial_id() == 5;
  const i32 at = lesson ? tutorial.cur_step() : -1;
  if (lesson && (tutorial_panel.button_next.visible || tutorial_panel.button_complete.visible)) {
    keyer.key(dik::RETURN);
    return false;
  }
  if (reg.is_visible()) {
    if (reg.step == 1 && reg.join_button.visible) {
      presser.press(reg.join_button);
    } else if (reg.step == 2 && c.step == 4 && !reg.preview_camera->is_moving()) {
      // With more than one chef the team starts empty: the arrows to the
      // one who flew in (the list goes by name), then Join.
      const bool other_chef = reg.selected >= 1 && size_t(reg.selected) <= reg.chefs.size() &&
                              reg.chefs[size_t(reg.selected) - 1].unit != adventure_panel.registration_chef;
      if (at == 2 && !reg.close_up) {
        const i16* r = reg.chef_view_rect;
        presser.press((r[0] + r[2]) / 2, (r[1] + r[3]) / 2);
      } else if (c.chef_count() == 0 && other_chef && reg.left_arrow.visible) {
        presser.press(reg.left_arrow);
      } else if (c.chef_count() == 0 && reg.join_button.visible) {
        presser.press(reg.join_button);
      } else if (c.chef_count() >= 1) {
        if (!chef_checked) {
          chef_checked = true;
          const UnitChef* chef = c.chef_count() == 1 ? c.get_chef(1) : nullptr;
          flow.check(chef && chef->f.record_no == i32(adventure_panel.registration_chef),
                     "the chef sent is not entered");
        }
        if (reg.enter_button.visible && at != 2) presser.press(reg.enter_button);
      }
    }
    return false;
  }
  if (!fee_checked && c.phase >= u32(kContestEntered)) {
    fee_checked = true;
    flow.check(contest_books() == books_before - kContestFee, "the fee is not in the books");
  }
  if (c.step == 6 || c.step == 9 || c.step == 11 || c.step == 12) {
    presser.press(320, 200);
    return false;
  }
  if (cook_cont_score_broad.is_visible()) {
    if (cook_cont_score_broad.next_button.visible) presser.press(cook_cont_score_broad.next_button);
    return false;
  }
  if (book.is_open()) {
    // The lesson's dish: the main courses, then the contest arrows to it.
    const i32 main_tab = 3;
    const Recipe* shown = book.shown();
    if (book.type_index != main_tab)
      presser.press(book.slots[main_tab].tab);
    else if (!shown || shown->catalogue_id != u16(recipe_res.search("MIXEDCAS")))
      presser.press(book.contest_next);
    else
      presser.press(book.contest);
    return false;
  }
  if (!cs.is_visible()) return false;
  if (at == 6) {
    presser.press(cs.recipe_button);
    return false;
  }
  // The stage's own box (time up, the dish to the judges): read with OK.
  if (cs.dialog_mode && cs.ok_button.visible) {
    presser.press(cs.ok_button);
    return false;
  }
  if (!sys.running && !lesson) {
    // The lesson paused the game; play goes on with the bar's play button
    // or, in the place, any key the game takes for it.
    flow.check(false, "the game stays paused after the lesson, at stage step " + std::to_string(c.step));
    return false;
  }
  if (c.phase != u32(kContestCooking) && c.recipe == 0 && cs.right_button.visible) {
    presser.press(cs.right_button);  // the round's dish by the arrows
  } else if (c.phase != u32(kContestCooking) && cs.cook_button.visible) {
    presser.press(cs.cook_button);
  } else if (c.phase == u32(kContestCooking) && cs.mini_game_button.visible && cs.mini_game_button.enabled &&
             !cs.is_mini_game_open()) {
    presser.press(cs.mini_game_button);
  }
  return false;
}

}  // namespace

void plan_arena_contest() {
  add_act(
      "the contest road's state", [] { return true; },
      [] {
        presser = Presser{};
        keyer = Keyer{};
        last_press = 0;
        precision_phase = 0;
        precision_at = precision_last_clock = 0;
        fee_checked = chef_checked = player_won = false;
        best_bonus = 0;
      });
  add_click_button(
      "the adventure button", [] { return &bot_menu_bar.buttons[BotBarIn::adventure]; },
      [] { return bot_menu_bar.buttons[BotBarIn::adventure].enabled && after_frames(10); });
  add_check(
      "the adventure panel", [] { return adventure_panel.is_open() && after_frames(5); },
      [] {
        flow.check(contest_arena_row() != nullptr, "Harbourton Arena not listed");
        flow.check(!adventure_panel.chef_rows.empty(), "no chef of the player's listed");
        Unit* u = unit_array[adventure_panel.chosen_chef_unit()];
        UnitStaff* s = u ? u->as_staff() : nullptr;
        flow.check(s && std::strcmp(s->get_name(), "Elsa Bramwell") == 0, "the chef who travels is not Elsa Bramwell");
        // Her face in the panel's picture frame.
        flow.check((pixel(24 + 28, 72 + 40) & 0xFFFFFF) == 0xDCB496, "no face of the chef");
        contest_seen = contest_here();
        flow.check(contest_seen && contest_seen->get_def(), "the arena holds no contest");
        books_before = contest_books();
      });
  add_click_button("Harbourton Arena", [] { return &contest_arena_row()->button; });
  add_click_button("Go", [] { return &adventure_panel.fly_button; });
  add_wait(
      "the registration after the flight",
      [] { return cook_cont_reg_panel.is_visible() && cook_cont_reg_panel.join_button.visible && after_frames(5); },
      kContestLongWait);
  // Registration, the contest's lesson (tutorial 5, the first time in
  // campaign 1), the tour, and each round cooked with its mini-game.
  flow.steps.push_back({"the contest played", [] { return contest_play(); }, [] {}, 12000});
  add_check(
      "the result", [] { return after_frames(5); },
      [] {
        i32 played = 0;
        for (i32 k = 1; k <= 5; ++k) played += cc_mini_game_panel(k)->play_count;
        flow.check(played >= 1, "no mini-game played");
        flow.check(best_bonus > 0, "no mini-game won a bonus");
        flow.check(!contest_seen->results.entries.empty(), "no scores on the board");
        player_won = cook_cont_win_lose_panel.player_won();
      });
  flow.steps.push_back({"the result pages",
                        [] {
                          if (!cook_cont_win_lose_panel.is_visible()) return after_frames(30);
                          if (flow.since - last_press > 40 && presser.press(320, 240)) last_press = flow.since;
                          return false;
                        },
                        [] {}, 6000});
  add_check(
      "the prize in the books and the way back", [] { return sys.view_mode == 3 && after_frames(10); },
      [] {
        flow.check(contest_seen->phase == u32(kContestOpen), "the contest not closed");
        // The first place's prize money: $5,000 in the contest's books.
        const float prize = contest_books() - (books_before - kContestFee);
        flow.check(player_won ? prize >= 5000.0f : prize == 0.0f,
                   std::string(player_won ? "won" : "lost") + ", and the books show " + std::to_string(prize));
        std::fprintf(stderr, "contest road: %s, prize %.0f\n", player_won ? "won" : "lost", double(prize));
      });
}

bool arena_contest_won() { return player_won; }

}  // namespace kvtest
