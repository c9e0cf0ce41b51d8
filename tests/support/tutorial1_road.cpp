// Tutorial 1 as a new player plays it: the flow's steps, each an input
// found on the screen when it begins and a check of the world after it.
#include "support/tutorial1_road.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/seams/panel_seam.h"
#include "app/sys.h"
#include "core/misc.h"
#include "core/screen_mode.h"
#include "game/game.h"
#include "game/tables/furni_res.h"
#include "game/tables/item_res.h"
#include "mesh/actor.h"
#include "mesh/plane.h"
#include "platform/input/dik.h"
#include "play/panels/bars/inter_in.h"
#include "play/panels/bars/top_bar.h"
#include "play/panels/bars/tutor_in.h"
#include "play/panels/menus/main_menu.h"
#include "play/panels/menus/option_menu.h"
#include "play/panels/menus/sel_cmp.h"
#include "play/panels/player_flow.h"
#include "play/script/tutorial.h"
#include "scene/view3d.h"
#include "support/back_buffer_pixel.h"
#include "support/road_input.h"
#include "ui/dlg_sys.h"
#include "view/city_view.h"
#include "view/place.h"
#include "view/place_view.h"
#include "view/screen_overlay.h"
#include "view/view_owners.h"
#include "world/city/occupier.h"
#include "world/city/occupier_array.h"
#include "world/firm/firm.h"
#include "world/firm/floor.h"
#include "world/firm/group.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"

namespace {

using namespace playerflow;
using Point = std::pair<i32, i32>;

constexpr const char* kOwnRestaurant = "The Copper Pot";
// The arrows' red of the set TUTORIN.
constexpr u32 kArrowRed = 0xE63C28;
constexpr i32 kArrow = 24, kCreep = 10;
constexpr u32 kPlayerGroup = 1;
// Frames an input is given before its effect is looked at: the press, the
// release and the update that acts on it.
constexpr u32 kSettleFrames = 4;

bool t1road_settled() { return after_frames(kSettleFrames); }

Point t1road_centre(const Button2D& b) { return {(b.x1 + b.x2) / 2, (b.y1 + b.y2) / 2}; }

bool t1road_red_in(i32 x1, i32 y1, i32 x2, i32 y2) {
  for (u32 p : kvtest::back_buffer_pixels(x1, y1, x2, y2))
    if ((p & 0xFFFFFF) == kArrowRed) return true;
  return false;
}

// One of the four arrows around (x1, y1, x2, y2), wherever its creep has
// taken it: the boxes the "rightd", "downl", "upr" and "leftu" arrows move in.
bool t1road_pointed_at(i32 x1, i32 y1, i32 x2, i32 y2) {
  const i32 s = kArrow + kCreep;
  return t1road_red_in(x1 - kArrow, y1 - kArrow, x1 - kArrow + s, y1 - kArrow + s) ||
         t1road_red_in(x2 - kCreep, y1 - kArrow, x2 + kArrow, y1 - kArrow + s) ||
         t1road_red_in(x1 - kArrow, y2 - kCreep, x1 - kArrow + s, y2 + kArrow) ||
         t1road_red_in(x2 - kCreep, y2 - kCreep, x2 + kArrow, y2 + kArrow);
}

bool t1road_pointed_at(const Button2D& b) { return t1road_pointed_at(b.x1, b.y1, b.x2, b.y2); }

const Button2D& t1road_bottom(const char* code) {
  static Button2D none;
  const Button2D* b = TutorIn::bottom_button(code);
  return b ? *b : none;
}

i32 t1road_step() { return tutorial.cur_step(); }

std::string t1road_at(i32 step) { return "tutorial 1, step " + std::to_string(step); }

// The tab of an id in a catalogue's tab list; null without one.
const Button2D* t1road_tab(const std::vector<Button2D*>& list, u32 id) {
  for (const Button2D* b : list)
    if (b->tag == id) return b;
  return nullptr;
}

// The player's restaurant of that name, its occupier number; 0 for none.
i32 t1road_own_firm(const char* name) {
  for (i32 o = 1; o <= occupier_array.size(); ++o)
    if (Occupier* occ = occupier_array[o])
      if (const Firm* f = occ->as_firm(); f && f->group_recno == kPlayerGroup && std::string(f->name) == name) return o;
  return 0;
}

// What the city view's 3D view shows at a screen point: the occupier
// number of a restaurant building, 0 for anything else.
i32 t1road_firm_at(i32 x, i32 y) {
  float hit[3];
  const Plane* p = city_view.pick_actor(x, y, hit, ~0u, ~0u);
  const Actor* a = p ? p->owner_actor() : nullptr;
  ViewOwner owner;
  if (!a || !a->owner || !view_owner_of(a, owner) || owner.type != kOwnerFirmBuilding) return 0;
  return owner.number;
}

// The screen's open middle, away from the bars and the tutorial's window.
bool t1road_open_point(i32 x, i32 y) {
  const TutorIn& t = tutorial_panel;
  if (x >= t.x1 - kArrow && x <= t.x2 + kArrow && y >= t.y1 - kArrow && y <= t.y2 + kArrow) return false;
  return y > 60 && y < screen_layout.height - 120 && x > 40 && x < screen_layout.width - 40;
}

// The first open point, in a grid over the screen, that `want` takes; none
// ends the flow.
Point t1road_find_point(const std::function<bool(i32, i32)>& want, const char* what) {
  for (i32 y = 80; y < screen_layout.height - 120; y += 12)
    for (i32 x = 48; x < screen_layout.width - 40; x += 12)
      if (t1road_open_point(x, y) && want(x, y)) return {x, y};
  flow.check(false, std::string("no ") + what + " on the screen");
  return {-1, -1};
}

// A point of the street: no restaurant's building under it.
Point t1road_street_point() {
  return t1road_find_point([](i32 x, i32 y) { return t1road_firm_at(x, y) == 0; }, "street");
}

// Two clicks at one point within the double-click time, a frame apart.
void t1road_double_click(const std::string& name, std::function<Point()> where) {
  add_click_at(name + ", first click", std::move(where), t1road_settled);
  flow.steps.push_back({name + ": second press", [] { return after_frames(1); },
                        [] { plat::input_feed::mouse_button(0, true, flow_clock); }});
  flow.steps.push_back({name + ": second release", [] { return after_frames(1); },
                        [] { plat::input_feed::mouse_button(0, false, flow_clock); }});
}

// A click on a button as it stands when the click begins; one not shown
// ends the flow.
void t1road_click(const std::string& name, std::function<const Button2D&()> button) {
  add_click_at(
      name,
      [button] {
        const Button2D& b = button();
        flow.check(b.created && b.visible, "the button is not shown");
        return t1road_centre(b);
      },
      t1road_settled);
}

// The effect of the last input, once it had its frames.
void t1road_expect(const std::string& name, std::function<void()> check) {
  add_check(name, t1road_settled, std::move(check));
}

// What a step's text must call the thing the screen shows it: the top
// bar's captions, the catalogue's FURN page and FLR category, a wall piece
// hung on a wall; and no harbour claimed where no water is in view.
struct T1RoadWords {
  i32 step;
  const char* named;
  const char* not_named;
};
constexpr T1RoadWords kT1RoadWords[] = {{2, nullptr, "harbour"}, {6, "CASH", nullptr},  {7, "PROFIT", nullptr},
                                        {9, "OUT", "Leave"},     {13, "FURN", nullptr}, {16, "wall", "floor"},
                                        {18, "FLR", "wall"}};

void t1road_expect_step(i32 step, std::function<void()> more = {}) {
  t1road_expect(t1road_at(step), [step, more] {
    flow.check(tutorial.is_running() && tutorial.tutorial_id() == 1, "tutorial 1 runs");
    flow.check(t1road_step() == step, "on step " + std::to_string(t1road_step()));
    const TutorialStep* rec = tutorial.cur_step_rec();
    const std::string text = rec ? rec->text : "";
    for (const T1RoadWords& w : kT1RoadWords) {
      if (w.step != step) continue;
      if (w.named)
        flow.check(text.find(w.named) != std::string::npos, "the step's text does not name " + std::string(w.named));
      if (w.not_named)
        flow.check(text.find(w.not_named) == std::string::npos, "the step's text names " + std::string(w.not_named));
    }
    if (more) more();
  });
}

// The restaurant on view and the mode when a held-back input begins: what
// the input must leave as it was.
struct T1RoadView {
  i32 building = 0;
  i8 mode = 0;
};
T1RoadView t1road_view;

void t1road_note_view(i32 step) {
  flow.steps.push_back({t1road_at(step) + ": the view before", t1road_settled, [] {
                          t1road_view.building = city_view.building;
                          t1road_view.mode = city_view.current_mode().get();
                        }});
}

void t1road_expect_same_view(i32 step, const std::string& what) {
  t1road_expect_step(step, [what] {
    flow.check(city_view.current_mode().get() == t1road_view.mode, what + " changed the view mode");
    flow.check(city_view.building == t1road_view.building, what + " put another restaurant on view");
  });
}

// A click on a top-bar button the step holds back. Outside, NextRest and
// BackRest would take the player into a restaurant; inside, BackRest would
// step to another and Leave would go out. (The bottom bar's panels are not
// open to the player yet: tutorial 1 is the first level.)
void t1road_held_click(i32 step, const char* what, std::function<const Button2D&()> button) {
  t1road_note_view(step);
  t1road_click(t1road_at(step) + ": " + what + " held back", std::move(button));
  t1road_expect_same_view(step, what);
}

void t1road_held_next_rest(i32 step) {
  t1road_held_click(step, "NextRest", []() -> const Button2D& { return top_menu_bar.next_firm_button; });
}

void t1road_held_back_rest(i32 step) {
  t1road_held_click(step, "BackRest", []() -> const Button2D& { return top_menu_bar.prev_firm_button; });
}

void t1road_held_leave(i32 step) {
  t1road_held_click(step, "Leave", []() -> const Button2D& { return top_menu_bar.leave_button; });
}

// NEXT clicked, or Enter on every other step, moves on by one.
void t1road_next(i32 step) {
  if (step % 2)
    add_key(t1road_at(step) + ": Enter", dik::RETURN, t1road_settled);
  else
    t1road_click(t1road_at(step) + ": NEXT", []() -> const Button2D& { return tutorial_panel.button_next; });
  t1road_expect_step(step + 1);
}

// Enter while the step hides NEXT: nothing moves.
void t1road_held_enter(i32 step) {
  add_key(t1road_at(step) + ": Enter held back", dik::RETURN, t1road_settled);
  t1road_expect_step(step, [] { flow.check(!tutorial_panel.button_next.visible, "NEXT shown"); });
}

// A wall cell of the viewed storey where the item on the cursor may hang.
Point t1road_free_wall_cell() {
  Floor* s = city_view.get_floor();
  Firm* f = city_view.get_viewed_firm();
  const i32 id = city_view.item_record;
  flow.check(s && f && item_res.has_id(id), "no item to hang in a restaurant");
  if (!s || !f || !item_res.has_id(id)) return {-1, -1};
  const i32 item_class = item_res[id].item_class;
  return t1road_find_point(
      [&](i32 x, i32 y) {
        const InterIn& cat = interior_panel;
        if (cat.is_visible() && x >= cat.x1 && x <= cat.x2 && y >= cat.y1 && y <= cat.y2) return false;
        i32 cx = 0, cy = 0, dir = 0;
        return city_view.pick_wall(x, y, &cx, &cy, &dir, item_class, s->floor_no, f) &&
               s->check_wall_item(i16(id), i8(dir), i16(cx), i16(cy));
      },
      "free wall cell");
}

i32 t1road_walls_at_start = 0;

// The catalogue's n-th wall tile (from 0, round the wall tiles) of the
// shown category; null without one.
const Button2D* t1road_wall_tile(i32 n) {
  const InterIn& cat = interior_panel;
  std::vector<const Button2D*> walls;
  for (i32 t = cat.first_tile; t >= 1 && t <= cat.tile_count(); ++t) {
    const Button2D* b = cat.tiles[size_t(t - 1)];
    if (item_res.has_id(i32(b->tag)) && item_res.get_type_of_item(i32(b->tag)).placement == 'W') walls.push_back(b);
  }
  return walls.empty() ? nullptr : walls[size_t(n) % walls.size()];
}

struct T1RoadHung {
  i32 walls = 0;
  float cash = 0;
  i32 item = 0;
};
T1RoadHung t1road_hung;

i32 t1road_luminance(u32 p) { return i32(((p >> 16) & 0xFF) * 3 + ((p >> 8) & 0xFF) * 6 + (p & 0xFF)) / 10; }

// The intro's title and the hall's fade run some 6 s, 2 ms a step.
constexpr u32 kIntroLookFrames = 4000;

// What the intro shows: its title, white, on a backdrop it stands out
// from, then its hall.
struct IntroLook {
  bool title_read = false, title_tried = false, hall_seen = false, hall_tried = false, cooks_seen = false;
  std::string title_note = "never fully shown", hall_note = "never shown", cooks_note = "never looked for";
  u32 title_since = 0, hall_since = 0;

  // A click skips the whole scene, so the road's clicks hold back until
  // both have been read (or the scene has had its time).
  bool holds_clicks(u32 since) const { return !(title_tried && hall_tried) && since < kIntroLookFrames; }

  void watch(u32 since) {
    const ScreenOverlay& o = cinematics_panel;
    const u32 now = Misc::get_time();
    const bool title_on = o.paragraph && o.text_direction > 0 && o.text_fade_done_at(now);
    title_since = title_on ? (title_since ? title_since : since) : 0;
    if (title_on && !title_read && since >= title_since + 3) read_title();
    const bool hall_on = !o.paragraph && o.background_direction < 0 && o.background_fade_done_at(now);
    hall_since = hall_on ? (hall_since ? hall_since : since) : 0;
    if (hall_on && !hall_tried && since >= hall_since + 3) read_hall(o);
  }

  // The paragraph stands centred: its backdrop is the middle of the box's
  // brightness, its letters the bright pixels.
  void read_title() {
    title_tried = true;
    std::vector<i32> lum;
    for (u32 p : kvtest::back_buffer_pixels(272, 330, 751, 437)) lum.push_back(t1road_luminance(p));
    if (lum.empty()) return;
    std::sort(lum.begin(), lum.end());
    const i32 backdrop = lum[lum.size() / 2], brightest = lum.back();
    title_read = brightest >= 200 && brightest - backdrop >= 120;
    title_note = "letters " + std::to_string(brightest) + " on a backdrop of " + std::to_string(backdrop);
  }

  // Between the letterbox bars: the hall's floor, walls and stage, not
  // one flat colour nor a white void.
  void read_hall(const ScreenOverlay& o) {
    hall_tried = true;
    std::vector<u32> grid;
    for (i32 y = o.upper.y2 + 8; y < o.lower.y1 - 4; y += 16)
      for (i32 x = 8; x < 1024; x += 16) grid.push_back(kvtest::back_buffer_pixel(x, y));
    if (grid.empty()) return;
    i32 lo = 255, hi = 0, white = 0;
    for (u32 p : grid) {
      const i32 l = t1road_luminance(p);
      lo = std::min(lo, l), hi = std::max(hi, l), white += l >= 220;
    }
    std::sort(grid.begin(), grid.end());
    // The floor: the commonest colour.
    u32 floor = grid[0];
    for (size_t i = 0, best = 0; i < grid.size();) {
      size_t j = i;
      while (j < grid.size() && grid[j] == grid[i]) ++j;
      if (j - i > best) best = j - i, floor = grid[i];
      i = j;
    }
    const size_t colours = size_t(std::unique(grid.begin(), grid.end()) - grid.begin());
    hall_seen = colours >= 3 && hi - lo >= 40 && white * 4 < i32(grid.size());
    hall_note = std::to_string(colours) + " colours, brightness " + std::to_string(lo) + " to " + std::to_string(hi) +
                ", " + std::to_string(white) + " of " + std::to_string(grid.size()) + " white";
    read_cooks(o, floor);
  }

  // The script's two cooks stand in the hall: each drawn in the last frame,
  // its middle on the screen in another colour than the floor's.
  void read_cooks(const ScreenOverlay& o, u32 floor) {
    Place* place = place_view.get_place();
    View3D* view = place_view.view3d;
    cooks_note = "no place";
    if (!place || !view) return;
    i32 shown = 0;
    cooks_note = std::to_string(place->unit_count()) + " people in the place";
    for (i32 i = 1; i <= place->unit_count(); ++i) {
      const Unit* u = unit_array[place->get_unit(i)];
      const Actor* a = u ? view_actor_list[i32(u->f.actor)] : nullptr;
      if (!a) continue;
      BoundSphere sphere;
      a->get_bounding_sphere(sphere, 1);
      i32 vx = 0, vy = 0, x = 0, y = 0;
      float depth = 0;
      const D3DVECTOR centre{sphere.center.x, sphere.center.y, sphere.center.z};
      if (!a->visible || !view->project_point(centre, &vx, &vy, &depth) || !view->viewport_to_screen(vx, vy, &x, &y))
        continue;
      if (y < o.upper.y2 + 4 || y > o.lower.y1 - 4 || x < 4 || x > 1019) continue;
      shown += kvtest::back_buffer_pixel(x, y) != floor;
    }
    cooks_note += ", " + std::to_string(shown) + " drawn";
    cooks_seen = place->unit_count() == 2 && shown == 2;
  }
};
}  // namespace

namespace kvtest {

void road_to_first_scenario(Intro intro) {
  const i32 bx = MainMenu::column_x(1024) + 115, row0 = MainMenu::column_top(768) + 81 + 19;
  add_click("skip the logo's drop", 10, 10, [] { return main_menu.is_visible() && after_frames(3); });
  add_click("new game", bx, row0, [] { return main_menu.drop.phase == 0 && after_frames(3); });
  add_click_at(
      "campaign 1", [] { return t1road_centre(select_campaign_panel.campaign1); },
      [] { return select_campaign_panel.is_visible() && after_frames(3); });
  // Harbourton's intro stage plays its scene first, clicked through; its
  // waits run out on their own where a click does not end them. Its title
  // is read once fully shown, and the hall once the screen's black is gone.
  static bool intro_seen = false;
  static IntroLook intro_look;
  static Intro meet = Intro::watched;
  intro_seen = false;
  intro_look = {};
  meet = intro;
  flow.steps.push_back({"the intro played",
                        [] {
                          if (sys.view_mode == 4) {
                            intro_seen = intro_seen || place_view.is_intro();
                            const bool watched = meet == Intro::watched;
                            if (watched && place_view.is_intro()) intro_look.watch(flow.since);
                            if (flow.since % 30 == 29 && !(watched && intro_look.holds_clicks(flow.since))) {
                              point_at(512, 384);
                              plat::input_feed::mouse_button(0, true, flow_clock);
                              plat::input_feed::mouse_button(0, false, flow_clock + 1);
                            }
                          }
                          return game.campaign == 1 && sys.view_mode == 3 && after_frames(5);
                        },
                        [] {
                          flow.check(intro_seen, "no intro scene before the first scenario");
                          if (meet == Intro::watched) {
                            flow.check(intro_look.title_read, "the intro's title: " + intro_look.title_note);
                            flow.check(intro_look.hall_seen, "the intro's hall: " + intro_look.hall_note);
                            flow.check(intro_look.cooks_seen, "the intro's cooks: " + intro_look.cooks_note);
                          }
                          flow.check(game.stage == 1, "campaign 1's first scenario");
                          flow.check(!main_menu.is_visible() && !select_campaign_panel.is_visible(),
                                     "no title-side screen");
                        },
                        6000});
  // The camera flies to The Copper Pot, then the greeting holds the city's
  // input until it is read: a click ends its typing, a click reads it.
  add_click("the greeting typed out", 512, 300, [] { return dialog_system.count() > 0 && after_frames(3); });
  add_click("the greeting read", 512, 300, [] { return after_frames(3); });
  add_check(
      "tutorial 1 opens", [] { return tutorial_panel.is_visible() && tutorial.is_running() && after_frames(3); },
      [] {
        flow.check(tutorial.tutorial_id() == 1 && t1road_step() == 0, "on tutorial 1's first step");
        flow.check(tutorial_panel.is_full_size(), "the window at full size");
        flow.check(tutorial_panel.voice_started == 1, "the step's voice started");
        flow.check(t1road_own_firm(kOwnRestaurant) != 0, "The Copper Pot is the player's");
        flow.check(dialog_system.count() == 0, "a line of the scenario over the tutorial");
      });
}

void play_tutorial1() {
  // 0 to 7: the window, the city, the top bar; each holds back NextRest or
  // BackRest and ends on NEXT or Enter.
  t1road_expect("step 0 points at NEXT",
                [] { flow.check(t1road_pointed_at(tutorial_panel.button_next), "no arrows at NEXT"); });
  for (i32 s = 0; s <= 7; ++s) {
    if (s % 2)
      t1road_held_back_rest(s);
    else
      t1road_held_next_rest(s);
    if (s == 3) {
      t1road_expect("step 3 points at the four edges", [] {
        const i32 W = screen_layout.width, H = screen_layout.height;
        flow.check(t1road_red_in((W - 24) / 2, 0, (W + 24) / 2, kArrow + kCreep), "no arrow at the top edge");
        flow.check(t1road_red_in((W - 24) / 2, H - kArrow - kCreep, (W + 24) / 2, H - 1), "no arrow at the bottom");
        flow.check(t1road_red_in(0, (H - 24) / 2, kArrow + kCreep, (H + 24) / 2), "no arrow at the left edge");
        flow.check(t1road_red_in(W - kArrow - kCreep, (H - 24) / 2, W - 1, (H + 24) / 2), "no arrow at the right");
      });
    }
    if (s == 6) {
      t1road_expect("step 6 points at the cash", [] {
        const TopBar& top = top_menu_bar;
        flow.check(t1road_pointed_at(top.x[0], top.strip[2], top.x[0] + 140, top.strip[3]), "no arrows at the cash");
      });
    }
    if (s == 2) {
      // Esc pauses over a step that holds everything else back, and gives
      // the step back.
      add_key(t1road_at(2) + ": Esc", dik::ESCAPE, t1road_settled);
      t1road_expect("the pause menu over the tutorial", [] {
        flow.check(option_menu.is_visible(), "no pause menu");
        flow.check(tutorial_panel.is_minimised(), "the window not minimised");
        flow.check(sys.speed == 0, "the clock runs");
      });
      add_key(t1road_at(2) + ": Esc again", dik::ESCAPE, t1road_settled);
      t1road_expect_step(2, [] {
        flow.check(!option_menu.is_visible(), "the pause menu stays");
        flow.check(tutorial_panel.is_full_size(), "the window not restored");
      });
    }
    t1road_next(s);
  }

  // 8: into a restaurant by NextRest; the staff panel stays shut.
  t1road_note_view(8);
  t1road_double_click(t1road_at(8) + ": the street", t1road_street_point);
  t1road_expect_same_view(8, "a double click on the street");
  t1road_expect("step 8 hides NEXT", [] { flow.check(!tutorial_panel.button_next.visible, "NEXT shown"); });
  t1road_click(t1road_at(8) + ": NextRest", []() -> const Button2D& { return top_menu_bar.next_firm_button; });
  t1road_expect_step(9, [] { flow.check(city_view.current_mode().is_game_mode(), "not inside a restaurant"); });

  // 9: out again by Leave.
  t1road_held_back_rest(9);
  t1road_click(t1road_at(9) + ": Leave", []() -> const Button2D& { return top_menu_bar.leave_button; });
  t1road_expect_step(10, [] {
    flow.check(city_view.current_mode().is_normal(), "still inside");
    // The last step's arrows go with it.
    flow.check(!t1road_pointed_at(top_menu_bar.leave_button), "arrows still at OUT");
    flow.check(!t1road_pointed_at(top_menu_bar.prev_firm_button.x1, top_menu_bar.prev_firm_button.y1,
                                  top_menu_bar.leave_button.x2, top_menu_bar.leave_button.y2),
               "step 8's arrows still on the top bar");
  });

  // 10: a double click on the street is held back; one on The Copper Pot
  // takes the player inside.
  t1road_note_view(10);
  t1road_double_click(t1road_at(10) + ": the street", t1road_street_point);
  t1road_expect_same_view(10, "a double click on the street");
  t1road_double_click(t1road_at(10) + ": The Copper Pot", [] {
    const i32 pot = t1road_own_firm(kOwnRestaurant);
    return t1road_find_point([pot](i32 x, i32 y) { return t1road_firm_at(x, y) == pot; }, "Copper Pot");
  });
  t1road_expect_step(11, [] {
    flow.check(city_view.current_mode().is_game_mode(), "not inside");
    flow.check(city_view.building == t1road_own_firm(kOwnRestaurant), "not The Copper Pot");
  });

  // 11: inside; NEXT.
  t1road_held_leave(11);
  t1road_next(11);

  // 12: the interior button, pointed at.
  t1road_held_leave(12);
  t1road_expect("step 12 points at BInter", [] {
    flow.check(!tutorial_panel.button_next.visible, "NEXT shown");
    flow.check(t1road_pointed_at(t1road_bottom("BInter")), "no arrows at BInter");
  });
  t1road_click(t1road_at(12) + ": BInter", []() -> const Button2D& { return t1road_bottom("BInter"); });
  t1road_expect_step(13, [] {
    flow.check(interior_panel.is_visible(), "no catalogue");
    flow.check(interior_panel.page_id() != 2, "the catalogue opened on page 2");
    flow.check(interior_panel.first_tile >= 1, "no tiles on page " + std::to_string(interior_panel.page_id()));
  });

  // 13: a tile is held back; the page with id 2 is taken.
  add_click_at(
      t1road_at(13) + ": a tile held back",
      [] {
        const InterIn& cat = interior_panel;
        return cat.first_tile >= 1 ? t1road_centre(*cat.tiles[size_t(cat.first_tile - 1)]) : Point{-1, -1};
      },
      t1road_settled);
  t1road_expect_step(13, [] { flow.check(city_view.current_mode().get() != 2, "a tile went on the cursor"); });
  add_click_at(
      t1road_at(13) + ": page 2",
      [] {
        const Button2D* b = t1road_tab(interior_panel.page_tabs, 2);
        return b ? t1road_centre(*b) : Point{-1, -1};
      },
      t1road_settled);
  t1road_expect_step(14, [] { flow.check(interior_panel.page_id() == 2, "page 2 not chosen"); });

  // 14: the category tabs shown; tab 4 is held back; NEXT.
  add_click_at(
      t1road_at(14) + ": category 4 held back",
      [] {
        const Button2D* b = t1road_tab(interior_panel.category_tabs, 4);
        return b ? t1road_centre(*b) : Point{-1, -1};
      },
      t1road_settled);
  t1road_expect_step(14, [] { flow.check(interior_panel.category_id() != 4, "category 4 chosen"); });
  t1road_next(14);

  // 15: the tiles pointed at; a wall item of category 3 taken.
  t1road_expect("step 15 points at the tiles", [] {
    const InterIn& cat = interior_panel;
    flow.check(t1road_pointed_at(cat.x1 + 17, cat.y1 + 42, cat.x1 + 327, cat.y1 + 166), "no arrows at the tiles");
    flow.check(cat.category_id() == 3, "category " + std::to_string(cat.category_id()) + " shown");
  });
  flow.steps.push_back(
      {"step 15: the walls counted", t1road_settled, [] { t1road_walls_at_start = TutorIn::wall_item_count(); }});
  add_click_at(
      t1road_at(15) + ": a wall item",
      [] {
        const InterIn& cat = interior_panel;
        for (i32 t = cat.first_tile; t >= 1 && t <= cat.tile_count(); ++t) {
          const Button2D& b = *cat.tiles[size_t(t - 1)];
          if (item_res.has_id(i32(b.tag)) && item_res.get_type_of_item(i32(b.tag)).placement == 'W')
            return t1road_centre(b);
        }
        return Point{-1, -1};
      },
      t1road_settled);
  t1road_expect_step(16, [] {
    flow.check(city_view.current_mode().get() == 2, "no item on the cursor");
    flow.check(tutorial_panel.work.cleared.placed_count == t1road_walls_at_start, "the walls miscounted");
  });

  // 16: the item hung on a free wall cell.
  add_click_at(
      t1road_at(16) + ": category 5 held back",
      [] {
        const Button2D* b = t1road_tab(interior_panel.category_tabs, 5);
        return b ? t1road_centre(*b) : Point{-1, -1};
      },
      t1road_settled);
  t1road_expect_step(16, [] { flow.check(interior_panel.category_id() == 3, "another category chosen"); });
  add_click_at(t1road_at(16) + ": a free wall cell", t1road_free_wall_cell, t1road_settled);
  t1road_expect_step(
      17, [] { flow.check(TutorIn::wall_item_count() == t1road_walls_at_start + 1, "no wall item placed"); });

  // 17: NEXT.
  t1road_held_leave(17);
  t1road_next(17);

  // 18: category 4 asked for; NEXT hidden.
  t1road_held_enter(18);
  add_click_at(
      t1road_at(18) + ": category 4",
      [] {
        const Button2D* b = t1road_tab(interior_panel.category_tabs, 4);
        return b ? t1road_centre(*b) : Point{-1, -1};
      },
      t1road_settled);
  t1road_expect_step(19, [] {
    flow.check(interior_panel.category_id() == 4, "category 4 not chosen");
    // The step speaks of the pieces the category's tiles offer.
    auto lower = [](std::string t) {
      std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return char(std::tolower(c)); });
      return t;
    };
    const TutorialStep* rec = tutorial.cur_step_rec();
    const std::string text = lower(rec ? rec->text : "");
    bool named = false;
    for (const Button2D* b : interior_panel.tiles) {
      const char *name = "", *display = "";
      FurniRes::get_texts(interior_panel.category_id(), i32(b->tag), name, display);
      const std::string shown = lower(display[0] ? display : name);
      named = named || (!shown.empty() && text.find(shown) != std::string::npos);
    }
    flow.check(named, "the step's text names none of the category's pieces");
  });

  // 19, 20: NEXT; the adventure button pointed at on 20.
  t1road_held_leave(19);
  t1road_next(19);
  t1road_held_leave(20);
  t1road_next(20);

  // 21: COMPLETE hands the game back.
  t1road_expect("the last step shows COMPLETE", [] {
    flow.check(tutorial.is_finished(), "the tutorial not at its end");
    flow.check(tutorial_panel.button_complete.visible && !tutorial_panel.button_next.visible, "no COMPLETE");
  });
  t1road_click("COMPLETE", []() -> const Button2D& { return tutorial_panel.button_complete; });
  t1road_expect("the game handed back", [] {
    flow.check(!tutorial.is_running(), "the tutorial still runs");
    flow.check(!tutorial_panel.is_visible(), "the window still shows");
    flow.check(!option_menu.is_visible(), "the pause menu shows");
    flow.check(sys.running == 1 && sys.speed > 0, "the clock stands");
    flow.check(panel_seam().pause_menu_can_save(), "saving not allowed");
    flow.check(TutorIn::wall_item_count() == t1road_walls_at_start + 1, "the placed item gone");
  });
}

void hang_wall_items(i32 count) {
  for (i32 i = 0; i < count; ++i) {
    const std::string what = "wall item " + std::to_string(i + 1);
    add_click_at(
        what + ": the wall category",
        [] {
          const Button2D* b = t1road_tab(interior_panel.category_tabs, 3);
          flow.check(b != nullptr, "no wall category in the catalogue");
          return b ? t1road_centre(*b) : Point{-1, -1};
        },
        [] { return interior_panel.is_visible() && after_frames(kSettleFrames); });
    add_click_at(
        what + ": its tile",
        [i] {
          const Button2D* b = t1road_wall_tile(i);
          flow.check(b != nullptr, "no wall tile in the category");
          return b ? t1road_centre(*b) : Point{-1, -1};
        },
        [] { return interior_panel.category_id() == 3 && after_frames(kSettleFrames); });
    flow.steps.push_back({what + ": on the cursor",
                          [] { return city_view.current_mode().get() == 2 && after_frames(kSettleFrames); },
                          [] {
                            t1road_hung.walls = TutorIn::wall_item_count();
                            t1road_hung.cash = group_array[1]->get_cash();
                            t1road_hung.item = city_view.item_record;
                          }});
    if (i == 0) {
      roadinput::add_point(what + ": over a free wall cell", t1road_free_wall_cell, t1road_settled);
      roadinput::add_screen("wall-piece-on-the-pointer", t1road_settled);
    }
    add_click_at(what + ": a free wall cell", t1road_free_wall_cell, t1road_settled);
    add_check(what + ": hung and paid", t1road_settled, [] {
      flow.check(TutorIn::wall_item_count() == t1road_hung.walls + 1, "no wall item placed");
      const float paid = t1road_hung.cash - group_array[1]->get_cash();
      flow.check(
          std::abs(paid - item_res[t1road_hung.item].price) < 0.01f,
          "paid " + std::to_string(paid) + " for an item of " + std::to_string(item_res[t1road_hung.item].price));
    });
  }
}

}  // namespace kvtest
