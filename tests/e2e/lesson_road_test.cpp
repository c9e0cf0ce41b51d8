// The lessons' road, end to end: each stage's tutorials played from the
// stage's start as the player plays them, input only from the platform's
// feed, time from the wait hook. Campaign 2 from the title's New Game: its
// first stage starts tutorials 7, 8 and 9 and each is played to COMPLETE;
// the stage's end is the automatic save the game writes when a stage is won
// (written here by the game's own saver), and a second process loads it
// from the title's load page as the player goes on to the next stage, whose
// tutorials 10, 11 and 12 are played the same way.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "app/sys.h"
#include "core/camera3d.h"
#include "scene/view3d.h"
#include "game/game.h"
#include "game/game_clock.h"
#include "game/tables/furni_supplier_res.h"
#include "game/tables/ingred_res.h"
#include "game/tables/item_res.h"
#include "game/tables/item_set_res.h"
#include "game/tables/recipe_res.h"
#include "game/tables/perform_group_res.h"
#include "mesh/actor.h"
#include "mesh/plane.h"
#include "platform/input/dik.h"
#include "platform/local_time.h"
#include "play/panels/bars/bot_bar_in.h"
#include "play/panels/bars/inter_in.h"
#include "play/panels/bars/tutor_in.h"
#include "play/panels/manage/fd_menu_in.h"
#include "play/panels/manage/idetai_in.h"
#include "play/panels/manage/recipe_in.h"
#include "play/panels/manage/supp_in.h"
#include "play/panels/menus/game_option_menu.h"
#include "play/panels/menus/main_menu.h"
#include "play/panels/menus/option_menu.h"
#include "play/panels/menus/sel_cmp.h"
#include "play/panels/people/chef_as_in.h"
#include "play/panels/people/chef_in.h"
#include "play/panels/people/custom_in.h"
#include "play/panels/people/pdetai_in.h"
#include "play/panels/people/perf_in.h"
#include "play/panels/reports/repo_in.h"
#include "play/panels/reports/repo_list.h"
#include "play/panels/reports/repo_mana.h"
#include "play/panels/reports/repo_repo.h"
#include "play/save/game_file.h"
#include "play/save/game_file_array.h"
#include "play/script/tutorial.h"
#include "support/road_input.h"
#include "support/stage_start.h"
#include "support/tutorial1_road.h"
#include "support/test_support.h"
#include "ui/dlg_sys.h"
#include "view/city_view.h"
#include "view/view_owners.h"
#include "world/firm/firm.h"
#include "world/firm/floor.h"
#include "world/firm/group.h"
#include "world/firm/item.h"
#include "world/firm/item_stage.h"
#include "world/firm/room.h"
#include "world/staff/perform_group.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_chef.h"
#include "world/food/food_menu.h"
#include "world/food/inventory_array.h"
#include "world/food/recipe_array.h"

namespace {

using namespace playerflow;
using namespace roadinput;
using Point = std::pair<i32, i32>;

constexpr u32 kLessonSeedSeconds = 1230000000;
// The stage's clock runs to the next lesson's hour at the highest speed.
constexpr u32 kLessonWaitFrames = 6000;

// The home every process of the road shares, named by the parent (a
// child's own work folder goes when it ends).
std::string lesson_home() {
  const char* home = std::getenv("KV_LESSON_HOME");
  return home ? home : kvtest::work_dir() + "/lesson-home";
}

bool lesson_settled() { return after_frames(4); }

std::string lesson_at(i32 number, i32 step) {
  return "tutorial " + std::to_string(number) + ", step " + std::to_string(step);
}

const Button2D* lesson_bar(int b) { return &bot_menu_bar.buttons[b]; }

void lesson_click(const std::string& name, std::function<const Button2D*()> button) {
  add_click_button(name, std::move(button), lesson_settled);
}

void lesson_click_until(const std::string& name, std::function<const Button2D*()> button, std::function<bool()> done,
                        u32 bound = 400) {
  add_click_button_until(name, std::move(button), std::move(done), bound);
}

void lesson_expect(i32 number, i32 step) {
  add_wait(
      lesson_at(number, step),
      [number, step] {
        return tutorial.is_running() && tutorial.tutorial_id() == number && tutorial.cur_step() == step &&
               after_frames(2);
      },
      400);
}

void lesson_next(i32 number, i32 step) {
  add_click_button(
      lesson_at(number, step) + ": NEXT", [] { return &tutorial_panel.button_next; },
      [] { return tutorial_panel.button_next.visible && lesson_settled(); });
  lesson_expect(number, step + 1);
}

// COMPLETE on the last step gives the game back at its tutorial level; the
// player sets the clock going again.
void lesson_complete(i32 number) {
  const std::string what = "tutorial " + std::to_string(number);
  add_click_button(
      what + ": COMPLETE", [] { return &tutorial_panel.button_complete; },
      [] { return tutorial.is_finished() && tutorial_panel.button_complete.visible && lesson_settled(); });
  add_check(
      what + " done", [] { return !tutorial_panel.is_visible() && after_frames(5); },
      [number] {
        flow.check(!tutorial.is_running(), "tutorial " + std::to_string(number) + " still runs");
        flow.check(game.tutorial_level == number, "the tutorial level " + std::to_string(game.tutorial_level));
      });
  lesson_click(what + ": speed 4", [] { return lesson_bar(BotBarIn::speed4); });
}

// The stage's next lesson on the screen at its first step; the scenario's
// lines before it read with a click each.
void lesson_opens(i32 number) {
  add_wait(
      "tutorial " + std::to_string(number) + " opens",
      [number] {
        if (dialog_system.count() > 0 && flow.since % 20 == 10) {
          point_at(512, 300);
          plat::input_feed::mouse_button(0, true, flow_clock);
          plat::input_feed::mouse_button(0, false, flow_clock + 1);
        }
        return tutorial.is_running() && tutorial.tutorial_id() == number && tutorial_panel.is_visible() &&
               dialog_system.count() == 0 && after_frames(5);
      },
      kLessonWaitFrames);
  add_check(
      "tutorial " + std::to_string(number) + " at its start", [] { return true; },
      [number] {
        flow.check(tutorial.cur_step() == 0, "not on the first step");
        flow.check(game.tutorial_level == number, "the tutorial level " + std::to_string(game.tutorial_level));
      });
}

// The report window on a page, from the bottom bar.
void lesson_report_page(const std::string& what, i32 page) {
  lesson_click_until(
      what + ": the report window", [] { return lesson_bar(BotBarIn::report); },
      [] { return report_panel.is_visible(); });
  lesson_click_until(
      what + ": its page", [page] { return &report_panel.tabs[page]; },
      [page] { return report_panel.is_visible() && report_panel.page == page && report_panel.tabs[page].pushed; });
}

void lesson_close_report(const std::string& what) {
  lesson_click_until(
      what + ": the report window closed", [] { return &report_panel.close_button; },
      [] { return !report_panel.is_visible(); });
}

// ---- in the restaurant: the catalogue and the 3D view ----

const Button2D* lesson_tab(const std::vector<Button2D*>& list, u32 id) {
  for (const Button2D* b : list)
    if (b->tag == id) return b;
  return nullptr;
}

// The first shown tile of an item of the type in the catalogue's category.
const Button2D* lesson_tile_of_type(i32 type) {
  const InterIn& cat = interior_panel;
  for (i32 t = cat.first_tile; t >= 1 && t <= cat.tile_count(); ++t) {
    const Button2D* b = cat.tiles[size_t(t - 1)];
    if (item_res.has_id(i32(b->tag)) && item_res[i32(b->tag)].type == type && b->visible) return b;
  }
  return nullptr;
}

bool lesson_open_point(i32 x, i32 y) {
  const TutorIn& t = tutorial_panel;
  if (x >= t.x1 - 24 && x <= t.x2 + 24 && y >= t.y1 - 24 && y <= t.y2 + 24) return false;
  const InterIn& cat = interior_panel;
  if (cat.is_visible() && x >= cat.x1 && x <= cat.x2 && y >= cat.y1 && y <= cat.y2) return false;
  return y > 60 && y < 768 - 120 && x > 40 && x < 1024 - 40;
}

Point lesson_find_point(const std::function<bool(i32, i32)>& want, const std::string& what) {
  for (i32 y = 80; y < 768 - 120; y += 10)
    for (i32 x = 48; x < 1024 - 40; x += 10)
      if (lesson_open_point(x, y) && want(x, y)) return {x, y};
  flow.check(false, "no " + what + " on the screen");
  return {-1, -1};
}

// Whether the item on the cursor may stand at the screen point, in a room
// of the kind when `room_kind` is not 0.
bool lesson_item_fits_at(i32 x, i32 y, i16 room_kind) {
  Floor* s = city_view.get_floor();
  Firm* f = city_view.get_viewed_firm();
  const i32 id = city_view.item_record;
  i32 cx = 0, cy = 0;
  if (!s || !f || !item_res.has_id(id) || !city_view.screen_to_floor_loc(x, y, &cx, &cy, s->floor_no, f)) return false;
  if (room_kind != 0) {
    const u16 r = s->get_room_at(cx, cy);
    if (!r || room_array.is_deleted(r) || room_array[r]->kind != room_kind) return false;
  }
  return s->can_place_item(i16(id), city_view.item_dir, i16(cx), i16(cy));
}

// A point of the shown storey where the item on the cursor may stand.
Point lesson_free_floor_point(i16 room_kind = 0) {
  flow.check(city_view.get_floor() && city_view.get_viewed_firm() && item_res.has_id(city_view.item_record),
             "no item on the cursor in a restaurant");
  return lesson_find_point([room_kind](i32 x, i32 y) { return lesson_item_fits_at(x, y, room_kind); },
                           "free floor for the item");
}

// Where the 3D view shows an item of the type.
Point lesson_item_point(i32 type) {
  return lesson_find_point(
      [type](i32 x, i32 y) {
        float hit[3];
        const Plane* p = city_view.pick_actor(x, y, hit, ~0u, ~0u);
        const Actor* a = p ? p->owner_actor() : nullptr;
        if (!a || !a->owner || a->owner_type() != kOwnerItem) return false;
        const Item* item = dynamic_cast<const Item*>(a->owner);
        return item && item->item_type == type;
      },
      "item of type " + std::to_string(type));
}

// The camera drawn back by the wheel over the view, a notch each 4 frames,
// until the whole storey stands in view (the first sight of a restaurant
// is close, between its walls).
void lesson_view_whole_storey(const std::string& what) {
  add_point(
      what + ": over the view",
      [] {
        return Point{512, 400};
      },
      lesson_settled);
  add_act(
      what + ": the camera drawn back",
      [] {
        Camera3D cam{};
        if (city_view.view3d) city_view.view3d->get_camera(&cam);
        if (cam.dist >= 900.0f) return after_frames(4);
        if (flow.since % 4 == 0) plat::input_feed::mouse_wheel(-120, flow_clock);
        return false;
      },
      [] {}, 400);
  // The right button held with the pointer above where it went down turns
  // the camera to look down between the walls.
  add_point(
      what + ": to turn",
      [] {
        return Point{512, 400};
      },
      lesson_settled);
  flow.steps.push_back({what + ": the right button", [] { return after_frames(2); },
                        [] { plat::input_feed::mouse_button(1, true, flow_clock); }});
  add_point(
      what + ": up",
      [] {
        return Point{512, 370};
      },
      [] { return after_frames(2); });
  add_act(
      what + ": the camera turned down",
      [] {
        Camera3D cam{};
        if (city_view.view3d) city_view.view3d->get_camera(&cam);
        return cam.v_dir >= 1.2f;
      },
      [] { plat::input_feed::mouse_button(1, false, flow_clock); }, 400);
  // The pointer on the screen's lower edge scrolls the view down until the
  // storey's middle stands at the screen's centre.
  add_point(
      what + ": the lower edge",
      [] {
        return Point{512, 767};
      },
      [] { return after_frames(3); });
  add_wait(
      what + ": the storey in the middle",
      [] {
        const Floor* s = city_view.get_floor();
        i32 cx = -1, cy = -1;
        if (!s || !city_view.screen_to_floor_loc(512, 384, &cx, &cy, s->floor_no, city_view.get_viewed_firm()))
          return false;
        return std::abs(cx - s->width() / 2) <= 3 && std::abs(cy - s->height() / 2) <= 4;
      },
      600);
  add_point(
      what + ": off the edge",
      [] {
        return Point{512, 400};
      },
      [] { return after_frames(3); });
}

// An item of the type bought in the catalogue and put on the shown storey:
// the page and category tabs, the tile, a free spot of the floor.
void lesson_place_item(const std::string& what, i16 page, i16 category, i32 type) {
  lesson_click_until(
      what + ": the catalogue", [] { return lesson_bar(BotBarIn::interior); },
      [] { return interior_panel.is_visible(); });
  lesson_click_until(
      what + ": its page", [page] { return lesson_tab(interior_panel.page_tabs, u32(page)); },
      [page] { return interior_panel.page_id() == page; });
  // Category 0: the page's only category.
  if (category != 0)
    lesson_click_until(
        what + ": its category", [category] { return lesson_tab(interior_panel.category_tabs, u32(category)); },
        [category] { return interior_panel.category_id() == category; });
  lesson_click_until(
      what + ": its tile", [type] { return lesson_tile_of_type(type); },
      [] { return city_view.current_mode().get() == 2 && city_view.item_record > 0; });
  add_click_at(
      what + ": a free spot", [] { return lesson_free_floor_point(); }, lesson_settled);
  add_check(what + ": standing", lesson_settled,
            [what, type] { flow.check(TutorIn::viewed_firm_has_item_type(type), what + " not placed"); });
}

// ---- campaign 2, first stage: tutorials 7, 8 and 9 ----

const char* lesson_group_code(i32 id) {
  return id > 0 && perform_group_res.has_id(id) ? perform_group_res[id].code : "";
}

const Button2D* lesson_quartet_row() {
  for (const auto& row : report_list_panel.group_rows)
    if (row->created && row->is_active() && std::strcmp(lesson_group_code(i32(row->tag)), "QUART1") == 0)
      return row.get();
  return nullptr;
}

const Button2D* lesson_quartet_booking() {
  const PerfIn& p = performance_panel;
  for (const auto& row : p.rows)
    if (row->button.created && std::strcmp(lesson_group_code(row->group_id), "QUART1") == 0) return &row->button;
  return nullptr;
}

// The booking on the stage the detail panel shows.
const PerformGroup* lesson_booking() {
  const ItemStage* stage = perf_detail_panel.is_visible() ? perf_detail_panel.stage() : nullptr;
  return stage ? perform_group_array[stage->get_perform_group()] : nullptr;
}

// Booking the Valley Quartet: the lists page, the group's row, a big stage
// bought and put up, the stage's panel, the booking page, the quartet, its
// hours and the reports page.
void plan_tutorial7() {
  lesson_opens(7);
  add_check(
      "tutorial 7 in the lessons' restaurant", [] { return true; },
      [] {
        const Firm* f = city_view.get_viewed_firm();
        flow.check(city_view.current_mode().is_game_mode() && f && std::strcmp(f->name, Tutorial::kRestaurant2) == 0,
                   "not inside the lessons' restaurant");
        // A later stage goes on in the restaurant the first one furnished:
        // its layout is not laid a second time over the rooms.
        i32 kitchens = 0;
        const Floor* storey = f ? f->get_floor(1) : nullptr;
        for (i32 i = storey ? storey->room_count() : 0; i >= 1; --i)
          if (const Room* r = room_array[storey->get_room(i)]; r && r->kind == 1) ++kitchens;
        flow.check(kitchens == 1, std::to_string(kitchens) + " kitchens on the storey");
      });
  lesson_report_page("tutorial 7", RepoIn::lists);
  lesson_expect(7, 1);
  add_check(
      "tutorial 7: the performer's name in the text", [] { return true; },
      [] {
        const TutorialStep* s = tutorial.cur_step_rec();
        flow.check(s && std::strstr(s->text, perform_group_res[perform_group_res.search("QUART1")].name),
                   "the group's name not filled in");
      });
  lesson_click_until(
      "tutorial 7: the groups' list", [] { return &report_list_panel.tabs[RepoList::perform_groups]; },
      [] { return report_list_panel.current == RepoList::perform_groups; });
  lesson_next(7, 1);
  lesson_click_until("tutorial 7: the quartet's row", lesson_quartet_row,
                     [] { return lesson_quartet_row() && lesson_quartet_row()->pushed; });
  lesson_next(7, 2);
  lesson_close_report("tutorial 7");
  lesson_view_whole_storey("tutorial 7");
  lesson_place_item("tutorial 7: a big stage", 6, 13, 119);
  lesson_next(7, 3);
  // The catalogue closed by its X, which puts back what is on the cursor.
  lesson_click_until(
      "tutorial 7: the catalogue closed", [] { return &interior_panel.close_button; },
      [] { return !interior_panel.is_visible(); }, 200);
  add_check("tutorial 7: the cursor free", lesson_settled,
            [] { flow.check(city_view.current_mode().get() != 2, "still placing"); });
  // Step 4: the stage's detail panel, by a double click on the piece.
  add_double_click_at(
      "tutorial 7: the stage", [] { return lesson_item_point(119); }, lesson_settled);
  lesson_expect(7, 5);
  lesson_click_until(
      "tutorial 7: change the group", [] { return &perf_detail_panel.change_button; },
      [] { return performance_panel.is_visible(); });
  lesson_expect(7, 6);
  lesson_click_until("tutorial 7: the quartet's booking", lesson_quartet_booking,
                     [] { return lesson_quartet_booking() && lesson_quartet_booking()->pushed; });
  lesson_click_until(
      "tutorial 7: booked", [] { return &performance_panel.ok_button; }, [] { return tutorial.cur_step() >= 7; });
  lesson_expect(7, 7);
  add_double_click_at(
      "tutorial 7: the stage again", [] { return lesson_item_point(119); }, lesson_settled);
  lesson_expect(7, 8);
  // The hours: 19:00 for two hours, an hour a click.
  lesson_click_until(
      "tutorial 7: the start", [] { return &perf_detail_panel.start_up_button; },
      [] { return lesson_booking() && lesson_booking()->start_minute >= 1140; }, 1200);
  lesson_click_until(
      "tutorial 7: the start back", [] { return &perf_detail_panel.start_down_button; },
      [] { return lesson_booking() && lesson_booking()->start_minute <= 1140; }, 1200);
  lesson_click_until(
      "tutorial 7: the length",
      [] {
        const PerformGroup* g = lesson_booking();
        return g && g->end_minute - g->start_minute < 120 ? &perf_detail_panel.length_up_button
                                                          : &perf_detail_panel.length_down_button;
      },
      [] {
        const PerformGroup* g = lesson_booking();
        return g && g->end_minute - g->start_minute == 120;
      },
      1200);
  lesson_next(7, 8);
  lesson_report_page("tutorial 7", RepoIn::reports);
  lesson_expect(7, 10);
  lesson_complete(7);
  lesson_close_report("after tutorial 7");
}

const Button2D* lesson_room_tile(i16 kind) {
  const InterIn& cat = interior_panel;
  for (i32 t = cat.first_tile; t >= 1 && t <= cat.tile_count(); ++t)
    if (const Button2D* b = cat.tiles[size_t(t - 1)]; b->visible && i32(b->tag) == kind) return b;
  return nullptr;
}

// A free spot of the shown storey for a room of the kind, `side` cells
// square, as its two corner cells; {-1, -1} corners when there is none.
std::pair<Point, Point> lesson_free_room(i16 kind, i32 side) {
  Floor* s = city_view.get_floor();
  for (i32 y = 0; s && y + side <= s->height(); ++y)
    for (i32 x = 0; x + side <= s->width(); ++x)
      if (s->can_place_room(x, y, x + side - 1, y + side - 1, kind, Floor::kNewRoom, 0))
        return {{x, y}, {x + side - 1, y + side - 1}};
  return {{-1, -1}, {-1, -1}};
}

// Where the view shows the storey's cell.
Point lesson_cell_point(Point cell) {
  Floor* s = city_view.get_floor();
  Firm* f = city_view.get_viewed_firm();
  return lesson_find_point(
      [&](i32 x, i32 y) {
        i32 cx = 0, cy = 0;
        return s && city_view.screen_to_floor_loc(x, y, &cx, &cy, s->floor_no, f) && cx == cell.first &&
               cy == cell.second;
      },
      "cell " + std::to_string(cell.first) + "," + std::to_string(cell.second));
}

void lesson_place_item_of_type(const std::string& what, i16 page, i32 type, i16 room_kind);

// A point of the shown storey inside a room of the kind.
Point lesson_room_point(i16 kind) {
  Floor* s = city_view.get_floor();
  Firm* f = city_view.get_viewed_firm();
  if (!s || !f) return {-1, -1};
  return lesson_find_point(
      [&](i32 x, i32 y) {
        i32 cx = 0, cy = 0;
        if (!city_view.screen_to_floor_loc(x, y, &cx, &cy, s->floor_no, f)) return false;
        const u16 r = s->get_room_at(cx, cy);
        return r > 0 && !room_array.is_deleted(r) && room_array[r]->kind == kind;
      },
      "room of kind " + std::to_string(kind));
}

// The lesson's text names what the screen shows by the name shown.
void lesson_text_names(const std::string& what, std::function<std::string()> shown) {
  add_check(what + ": named in the text", lesson_settled, [what, shown] {
    const TutorialStep* s = tutorial.cur_step_rec();
    const std::string name = shown();
    flow.check(s && !name.empty() && std::strstr(s->text, name.c_str()), "the text does not name " + name);
  });
}

// The name the catalogue's tile of the piece on the cursor shows (a tile
// without a picture shows its hover title).
std::string lesson_cursor_piece() {
  for (const Button2D* b : interior_panel.tiles)
    if (i32(b->tag) == city_view.item_record) return b->help_title;
  return "";
}

// The stage's second lesson comes at ten in the company's cafe, which
// offers the open kitchen and its counter pieces: the recipe book looked
// at, an open kitchen laid out by a drag on the storey, then chosen by a
// click and furnished from its own page of the catalogue, each piece as
// the text names it.
void plan_tutorial8() {
  static std::pair<Point, Point> room;
  lesson_opens(8);
  add_check(
      "tutorial 8 in the cafe", [] { return true; },
      [] {
        const Firm* f = city_view.get_viewed_firm();
        flow.check(f && std::strcmp(f->name, Tutorial::kRestaurant8) == 0, "not inside the lesson's cafe");
      });
  lesson_next(8, 0);
  lesson_click_until(
      "tutorial 8: the recipe book", [] { return lesson_bar(BotBarIn::recipe); },
      [] { return recipe_menu_interface.is_open(); });
  lesson_next(8, 1);
  lesson_click_until(
      "tutorial 8: the recipe book closed", [] { return &recipe_menu_interface.close_button; },
      [] { return !recipe_menu_interface.is_open(); });
  lesson_view_whole_storey("tutorial 8");
  lesson_click_until(
      "tutorial 8: the catalogue", [] { return lesson_bar(BotBarIn::interior); },
      [] { return interior_panel.is_visible(); });
  lesson_click_until(
      "tutorial 8: the rooms' page", [] { return lesson_tab(interior_panel.page_tabs, 4); },
      [] { return interior_panel.page_id() == 4; });
  lesson_click_until(
      "tutorial 8: the rooms", [] { return lesson_tab(interior_panel.category_tabs, 8); },
      [] { return interior_panel.category_id() == 8; });
  lesson_click_until(
      "tutorial 8: the open kitchen", [] { return lesson_room_tile(4); },
      [] { return lesson_room_tile(4) && lesson_room_tile(4)->pushed && city_view.current_mode().get() == 7; });
  lesson_text_names("tutorial 8: the room's tile", [] { return std::string(lesson_room_tile(4)->help_title); });
  // Rooms are at least nine cells a side.
  add_check("tutorial 8: room for it", lesson_settled, [] {
    room = lesson_free_room(4, 9);
    flow.check(room.first.first >= 0, "no free spot for the room");
  });
  add_drag(
      "tutorial 8: the room laid out", [] { return lesson_cell_point(room.first); },
      [] { return lesson_cell_point(room.second); }, lesson_settled);
  add_check("tutorial 8: the room built", lesson_settled,
            [] { flow.check(TutorIn::viewed_firm_has_room_kind(4), "no open kitchen"); });
  lesson_next(8, 2);
  lesson_click_until(
      "tutorial 8: the catalogue closed", [] { return &interior_panel.close_button; },
      [] { return !interior_panel.is_visible(); }, 200);
  // The new room chosen by a click, so that the catalogue offers its own pages.
  add_click_at(
      "tutorial 8: the new room", [] { return lesson_room_point(4); }, lesson_settled);
  lesson_place_item_of_type("tutorial 8: a preparation table", 10, 12, 4);
  lesson_text_names("tutorial 8: the table's tile", lesson_cursor_piece);
  lesson_next(8, 3);
  const std::pair<const char*, i32> pieces[] = {
      {"a beer tap", 155}, {"a coffee machine", 151}, {"a pass-through", 180}, {"a salad bar", 149}};
  for (const auto& [what, type] : pieces) {
    lesson_place_item_of_type(std::string("tutorial 8: ") + what, 10, type, 4);
    lesson_text_names(std::string("tutorial 8: ") + what + "'s tile", lesson_cursor_piece);
  }
  lesson_next(8, 4);
  lesson_complete(8);
}

// The management page's research section.
void plan_tutorial9() {
  lesson_opens(9);
  lesson_report_page("tutorial 9", RepoIn::management);
  lesson_click_until(
      "tutorial 9: the research section", [] { return &report_management_panel.tabs[RepoMana::research]; },
      [] { return tutorial.cur_step() >= 1; });
  lesson_expect(9, 1);
  lesson_next(9, 1);
  lesson_complete(9);
  lesson_close_report("after tutorial 9");
}

const Button2D* lesson_supplier_row() {
  for (const auto& row : report_list_panel.furni_rows) {
    const i32 id = i32(row->tag);
    if (row->created && row->is_active() && furni_supplier_res.has_id(id) &&
        std::strcmp(furni_supplier_res[id].code, "OAKWORKS") == 0)
      return row.get();
  }
  return nullptr;
}

// The furniture suppliers' list and the scenario's supplier in it.
void plan_tutorial10() {
  lesson_opens(10);
  lesson_report_page("tutorial 10", RepoIn::lists);
  lesson_click_until(
      "tutorial 10: the suppliers' list", [] { return &report_list_panel.tabs[RepoList::furni_suppliers]; },
      [] { return tutorial.cur_step() >= 1; });
  lesson_expect(10, 1);
  lesson_click_until("tutorial 10: the supplier's row", lesson_supplier_row,
                     [] { return lesson_supplier_row() && lesson_supplier_row()->pushed; });
  lesson_complete(10);
  lesson_close_report("after tutorial 10");
}

// Tutorial 11's chef: the unit the lesson keeps.
bool lesson_chef_shown() { return chef_panel.sel_chef == tutorial_panel.work.kept.tutorial_chef; }

// The lesson's chef taken on as the main chef's apprentice and let go
// again, on the staff panel's chef page.
void plan_tutorial11() {
  lesson_opens(11);
  lesson_click_until(
      "tutorial 11: the staff panel", [] { return lesson_bar(BotBarIn::chef); }, [] { return chef_panel.is_open(); });
  lesson_expect(11, 1);
  add_check(
      "tutorial 11: the chef's names in the text", [] { return true; },
      [] {
        const TutorialStep* s = tutorial.cur_step_rec();
        flow.check(s && std::strstr(s->text, "Arno") && std::strstr(s->text, "Tollan"),
                   "the chef's names not filled in");
      });
  lesson_click_until(
      "tutorial 11: the chef page", [] { return &chef_panel.btn_chef_tab; },
      [] { return chef_panel.tab == ChefIn::TAB_CHEF; });
  lesson_click_until(
      "tutorial 11: the lesson's chef", [] { return &chef_panel.btn_next_chef; }, lesson_chef_shown, 800);
  // The apprentice buttons are on the page's second row of buttons.
  lesson_click_until(
      "tutorial 11: the apprentice buttons", [] { return &chef_panel.btn_switch; },
      [] { return chef_panel.btn_take_apprentice.created && chef_panel.btn_take_apprentice.is_active(); });
  lesson_click_until(
      "tutorial 11: take an apprentice", [] { return &chef_panel.btn_take_apprentice; },
      [] { return chef_panel.view == ChefIn::VIEW_TAKE_APPRENTICE; });
  lesson_click_until(
      "tutorial 11: yes",
      [] {
        const ChefIn& p = chef_panel;
        return p.popup_3.is_open() ? &p.popup_3.ok_button : &p.btn_take_apprentice_yes;
      },
      [] { return tutorial.cur_step() >= 2; });
  lesson_expect(11, 2);
  lesson_click_until(
      "tutorial 11: release the apprentice", [] { return &chef_panel.btn_release_apprentice; },
      [] { return chef_panel.view == ChefIn::VIEW_RELEASE_APPRENTICE; });
  lesson_next(11, 2);
  lesson_complete(11);
  lesson_click_until(
      "after tutorial 11: the staff panel closed", [] { return &chef_panel.btn_close; },
      [] { return !chef_panel.is_open(); });
}

// The staff panel's item button: the mysterious items' page.
void plan_tutorial12() {
  lesson_opens(12);
  lesson_click_until(
      "tutorial 12: the staff panel", [] { return lesson_bar(BotBarIn::chef); }, [] { return chef_panel.is_open(); });
  // The overview first: the lesson points at the chef and staff tabs, which
  // its window leaves in view.
  add_check("tutorial 12: the tabs in view", lesson_settled, [] {
    const TutorIn& t = tutorial_panel;
    for (const Button2D* b : {&chef_panel.btn_chef_tab, &chef_panel.btn_staff_tab})
      flow.check(b->x2 < t.x1 || b->x1 > t.x2 || b->y2 < t.y1 || b->y1 > t.y2, "a tab under the lesson's window");
  });
  lesson_click_until(
      "tutorial 12: the chef page", [] { return &chef_panel.btn_chef_tab; },
      [] { return chef_panel.tab == ChefIn::TAB_CHEF; });
  lesson_click_until(
      "tutorial 12: the items", [] { return &chef_panel.btn_item; }, [] { return tutorial.cur_step() >= 1; });
  lesson_expect(12, 1);
  lesson_complete(12);
}

// Campaign 2 from the title: New Game, the campaign, its notice and its
// first stage's lines; then the fifth stage, which starts the lessons.
void plan_campaign2_to_the_lessons() {
  add_title_new_campaign(2, true);
  add_check(
      "campaign 2's first stage",
      [] { return game.campaign == 2 && game.stage == 1 && sys.view_mode == 3 && after_frames(5); },
      [] { flow.check(!select_campaign_panel.is_visible(), "the campaign page still open"); });
  kvtest::read_stage_lines("stage 1");
  kvtest::save_stage_start(5);
}

// Campaign 1 from the title through its intro to tutorial 1's window; a
// later stage's start saved there.
void plan_campaign1_to_its_third_stage() {
  kvtest::road_to_first_scenario(kvtest::Intro::skipped);
  kvtest::save_stage_start(3);
}

void plan_campaign1_to_its_fifth_stage() {
  kvtest::road_to_first_scenario(kvtest::Intro::skipped);
  kvtest::save_stage_start(5);
}

void lesson_scroll_to(const std::string& what, std::function<bool()> shows);
Point lesson_room_point(i16 kind);
void lesson_place_item_of_type(const std::string& what, i16 page, i32 type, i16 room_kind);
void lesson_show_tile_of_type(const std::string& what, i16 page, i32 type);
Point lesson_door_point(i16 kind, bool needed);
bool lesson_book_shows(const char* code);
// The shown prawns entry of the food menu designer: its chef button once
// the entry is marked, else the entry; null when none shows.
const Button2D* lesson_prawns_button() {
  const FdMenuIn& menu = food_menu_interface;
  const FoodMenu* m = menu.is_open() ? menu.shown_menu() : nullptr;
  if (!m || menu.current_page == 0) return nullptr;
  for (const FdMenuLineGroup& g : menu.groups)
    for (const auto& line : g.lines) {
      if (line->kind != FdMenuLine::kDish) continue;
      if (line->page != menu.current_page && line->page != menu.current_page + 1) continue;
      const FoodMenuDish* dish = m->get_dish(i32(line->main.tag));
      const i32 r = dish ? dish->recipe : 0;
      if (r < 1 || r > recipe_array.size() || recipe_array.is_deleted(r)) continue;
      if (recipe_array[r]->catalogue_id != u16(recipe_res.search("SPICYMAR"))) continue;
      return line->marked() ? &line->assign_chef : &line->main;
    }
  return nullptr;
}

double lesson_seconds_since(std::chrono::steady_clock::time_point t);

// The recipe book's buy button of the last ingredient row a supplier of
// the company sells; null when none shows.
const Button2D* lesson_buy_button() {
  const RecipeIn& book = recipe_menu_interface;
  for (const auto* rows : {&book.optional_rows, &book.required_rows})
    for (auto it = rows->rbegin(); it != rows->rend(); ++it)
      if (book.can_choose_supplier((*it)->ingredient) && (*it)->supplier.visible) return &(*it)->supplier;
  return nullptr;
}

// Two screen points over the corners of a square of cells of the shown
// storey, 10 down to n cells wide, where the storey takes a room of the
// kind on the tool; (-1, -1) each when none shows.
std::pair<Point, Point> lesson_room_corners(i32 n) {
  Floor* s = city_view.get_floor();
  Firm* f = city_view.get_viewed_firm();
  std::map<Point, Point> seen;  // cell -> a screen point over it
  if (!s || !f) return {{-1, -1}, {-1, -1}};
  for (i32 y = 80; y < 768 - 120; y += 4)
    for (i32 x = 48; x < 1024 - 40; x += 4) {
      i32 cx = 0, cy = 0;
      if (lesson_open_point(x, y) && city_view.screen_to_floor_loc(x, y, &cx, &cy, s->floor_no, f))
        seen.emplace(Point{cx, cy}, Point{x, y});
    }
  for (i32 size = 10; size >= n; --size)
    for (const auto& [cell, at] : seen) {
      const auto far = seen.find({cell.first + size - 1, cell.second + size - 1});
      if (far != seen.end() && s->can_place_room(cell.first, cell.second, cell.first + size - 1, cell.second + size - 1,
                                                 city_view.interior_category, Floor::kNewRoom, 0))
        return {at, far->second};
    }
  return {{-1, -1}, {-1, -1}};
}

// Tutorial 6 from the fifth stage's start: its line read, the clock comes
// to nine and the lesson opens in La Cosa Nostra, the restaurant the stage
// adds, with the catalogue's rooms open; played to COMPLETE: the room
// steps (the ladies' room drawn upstairs, the room changer, the room
// deleted), the restrooms furnished, a floor lamp, the table's detail
// panel and its lamp, the prawns on the menu with their chef and the
// capers he is lent, a buy button's suppliers, then the hall staffed and
// opened until a guest sits down, and the customer panel.
void plan_tutorial6() {
  lesson_click("tutorial 6: speed 4", [] { return lesson_bar(BotBarIn::speed4); });
  lesson_opens(6);
  add_check(
      "tutorial 6 in its restaurant", [] { return true; },
      [] {
        const Firm* f = city_view.get_viewed_firm();
        flow.check(city_view.current_mode().is_game_mode() && f && std::strcmp(f->name, Tutorial::kRestaurant6) == 0,
                   "not inside La Cosa Nostra");
        flow.check(f && f->group_recno == 1, "La Cosa Nostra not the player's");
        // The lesson's chef works there and has been lent its capers.
        const Unit* chef = nullptr;
        for (i32 i = f ? f->unit_count() : 0; i >= 1; --i)
          if (Unit* u = unit_array[f->get_unit(i)]; u && u->as_chef()) chef = u;
        const InventoryRecord* lent = chef && chef->inventory_count() == 1 ? chef->get_inventory(1) : nullptr;
        flow.check(lent && lent->ingredient == u16(ingred_res.search("CAPER")), "no chef lent the capers");
      });
  add_screen("lesson-tutorial6-opens", lesson_settled);
  // Step 0: the catalogue and its rooms' page.
  lesson_click_until(
      "tutorial 6: the catalogue", [] { return lesson_bar(BotBarIn::interior); },
      [] { return interior_panel.is_visible(); });
  lesson_click_until(
      "tutorial 6: the rooms' page", [] { return lesson_tab(interior_panel.page_tabs, 4); },
      [] { return tutorial.cur_step() >= 1; });
  lesson_expect(6, 1);
  add_check("tutorial 6: the room types open", lesson_settled, [] {
    const Button2D* rooms = lesson_tab(interior_panel.category_tabs, 8);
    flow.check(rooms && rooms->enabled, "the room types' tab is locked");
  });
  // Step 1: the room types, then NEXT; step 2: NEXT.
  lesson_click_until(
      "tutorial 6: the room types", [] { return lesson_tab(interior_panel.category_tabs, 8); },
      [] { return interior_panel.category_id() == 8 && tutorial_panel.button_next.visible; });
  lesson_next(6, 1);
  lesson_next(6, 2);
  // Step 3: the ladies' room's tile, tried tile by tile until the step
  // takes it.
  static i32 next_tile = 0;
  next_tile = 0;
  lesson_click_until(
      "tutorial 6: the ladies' room",
      [] {
        const InterIn& cat = interior_panel;
        std::vector<const Button2D*> shown;
        for (const Button2D* b : cat.tiles)
          if (b->visible) shown.push_back(b);
        return shown.empty() ? nullptr : shown[size_t(next_tile++) % shown.size()];
      },
      [] { return tutorial.cur_step() >= 4; });
  lesson_expect(6, 4);
  // The restaurant has no ladies' room of its own, and its upper storey
  // has the floor for one.
  add_check("tutorial 6: room for the ladies' room upstairs", lesson_settled, [] {
    Firm* f = city_view.get_viewed_firm();
    Floor* top = f ? f->get_floor(f->get_floor_count()) : nullptr;
    flow.check(f && !TutorIn::viewed_firm_has_room_kind(3), "a ladies' room stands already");
    flow.check(top && top->can_place_room(1, 11, 10, 20, 3, Floor::kNewRoom, 0), "no floor upstairs for the room");
  });
  // Step 4: upstairs (the storey button puts the room tool down, so the
  // ladies' room is taken again), the room drawn by a drag.
  lesson_click_until(
      "tutorial 6: the storey above", [] { return TutorIn::bottom_button("BFup"); },
      [] {
        const Firm* f = city_view.get_viewed_firm();
        return f && city_view.get_floor() && city_view.get_floor()->floor_no == f->get_floor_count();
      });
  lesson_click_until(
      "tutorial 6: the ladies' room again",
      [] {
        for (const Button2D* b : interior_panel.tiles)
          if (b->visible && b->pushed) return b;
        return static_cast<const Button2D*>(nullptr);
      },
      [] { return city_view.current_mode().get() == ViewMode::kCreateRoom && city_view.room_tool_kind() == 3; });
  // The walls let down (the bar's W), so that the floor shows.
  lesson_click("tutorial 6: the walls down", [] { return TutorIn::bottom_button("WallOff"); });
  add_screen("lesson-tutorial6-upstairs", lesson_settled);
  lesson_scroll_to("tutorial 6: the floor for the room", [] { return lesson_room_corners(4).first.first >= 0; });
  static Point corner_a, corner_b;
  add_act("tutorial 6: floor for the room", lesson_settled, [] {
    const auto [a, b] = lesson_room_corners(4);
    corner_a = a, corner_b = b;
    flow.check(a.first >= 0 && b.first >= 0, "no floor in view for the room");
  });
  add_drag(
      "tutorial 6: the room drawn", [] { return corner_a; }, [] { return corner_b; }, lesson_settled);
  lesson_expect(6, 5);
  // Step 5: the catalogue's room button, the tool that changes rooms;
  // steps 6 and 7 go on with NEXT.
  lesson_click_until(
      "tutorial 6: the room changer", [] { return &interior_panel.add_room; }, [] { return tutorial.cur_step() >= 6; });
  lesson_expect(6, 6);
  lesson_next(6, 6);
  lesson_next(6, 7);
  // Step 8: the delete tool, then a double click on the new room.
  lesson_click_until(
      "tutorial 6: the delete tool", [] { return &interior_panel.delete_room; },
      [] { return city_view.current_mode().get() == ViewMode::kDeleteRoom; });
  add_double_click_at(
      "tutorial 6: the new room deleted",
      [] {
        return Point{(corner_a.first + corner_b.first) / 2, (corner_a.second + corner_b.second) / 2};
      },
      lesson_settled);
  lesson_expect(6, 9);
  // Step 9: the ladies' room drawn again, then furnished as the gents' room
  // upstairs is: a toilet, a basin and its door.
  lesson_click_until(
      "tutorial 6: the catalogue again", [] { return lesson_bar(BotBarIn::interior); },
      [] { return interior_panel.is_visible(); });
  lesson_click_until(
      "tutorial 6: the rooms' page again", [] { return lesson_tab(interior_panel.page_tabs, 4); },
      [] { return interior_panel.page_id() == 4; });
  lesson_click_until(
      "tutorial 6: the rooms again", [] { return lesson_tab(interior_panel.category_tabs, 8); },
      [] { return interior_panel.is_visible() && interior_panel.category_id() == 8; });
  lesson_click_until(
      "tutorial 6: the ladies' room's tile", [] { return lesson_room_tile(3); },
      [] { return city_view.current_mode().get() == ViewMode::kCreateRoom && city_view.room_tool_kind() == 3; });
  lesson_scroll_to("tutorial 6: floor for the room again", [] { return lesson_room_corners(4).first.first >= 0; });
  add_act("tutorial 6: floor for the room again", lesson_settled, [] {
    const auto [a, b] = lesson_room_corners(4);
    corner_a = a, corner_b = b;
    flow.check(a.first >= 0 && b.first >= 0, "no floor in view for the room");
  });
  add_drag(
      "tutorial 6: the room drawn again", [] { return corner_a; }, [] { return corner_b; }, lesson_settled);
  add_check("tutorial 6: the ladies' room again", lesson_settled,
            [] { flow.check(TutorIn::viewed_firm_has_room_kind(3), "no ladies' room"); });
  // The catalogue offers a room's own pieces while the room is chosen; it
  // is closed after each piece, which takes the piece off the cursor.
  for (const auto& [piece, type] : {std::pair<const char*, i32>{"a toilet", 127}, {"a basin", 126}, {"its door", 59}}) {
    const bool door = type == 59;
    const std::string what = std::string("tutorial 6: ") + piece;
    lesson_click_until(
        what + ": the catalogue closed", [] { return &interior_panel.close_button; },
        [] { return !interior_panel.is_visible(); }, 200);
    add_click_at(
        what + ": the ladies' room chosen", [] { return lesson_room_point(3); }, lesson_settled);
    add_check(what + ": the room chosen", lesson_settled, [] {
      const Room* r = city_view.room ? room_array[city_view.room] : nullptr;
      flow.check(r && r->kind == 3, "the ladies' room not chosen");
    });
    if (!door) {
      lesson_place_item_of_type(what, 9, type, 3);
      continue;
    }
    // A door goes into the wall the pointer is nearest.
    lesson_show_tile_of_type(what, 9, type);
    lesson_click_until(
        what + ": its tile", [type] { return lesson_tile_of_type(type); },
        [] { return city_view.current_mode().get() == 2 && city_view.item_record > 0; });
    lesson_scroll_to(what + ": a wall for it", [] { return lesson_door_point(3, false).first >= 0; });
    add_click_at(
        what + ": a wall of the room", [] { return lesson_door_point(3, true); }, lesson_settled);
    add_check(what + ": standing", lesson_settled, [what, type] {
      const Firm* f = city_view.get_viewed_firm();
      flow.check(f && f->count_items_of_type(0, i16(type)) == 1, what + " not placed");
    });
  }
  add_check("tutorial 6: both rooms furnished", lesson_settled,
            [] { flow.check(tutorial_panel.button_next.visible, "NEXT not shown"); });
  add_screen("lesson-tutorial6-furnished", lesson_settled);
  lesson_click_until(
      "tutorial 6: the catalogue closed again", [] { return &interior_panel.close_button; },
      [] { return !interior_panel.is_visible(); }, 200);
  lesson_next(6, 9);
  // Step 10: the tables stand; a floor lamp from the lights' page.
  lesson_place_item_of_type("tutorial 6: a floor lamp", 5, 71, 0);
  lesson_expect(6, 11);
  lesson_click_until(
      "tutorial 6: the catalogue closed for the table", [] { return &interior_panel.close_button; },
      [] { return !interior_panel.is_visible(); }, 200);
  // Step 11: a double click on a table opens its detail panel.
  add_double_click_at(
      "tutorial 6: the table", [] { return lesson_item_point(123); }, lesson_settled);
  lesson_expect(6, 12);
  lesson_next(6, 12);
  // Step 13: the list's arrows to the table lamp (type 70); step 14 NEXT.
  lesson_click_until(
      "tutorial 6: the table lamp chosen", [] { return &item_detail_panel.chair_next_button; },
      [] { return tutorial.cur_step() >= 14; });
  lesson_expect(6, 14);
  add_screen("lesson-tutorial6-table-lamp", lesson_settled);
  lesson_next(6, 14);
  // Step 15: confirmed for this table, the lamp is bought and stands on it.
  lesson_click_until(
      "tutorial 6: the change confirmed", [] { return &item_detail_panel.ok_button; },
      [] { return tutorial.cur_step() >= 16; });
  lesson_expect(6, 16);
  add_check("tutorial 6: a table lamp on the table", lesson_settled, [] {
    const Firm* f = city_view.get_viewed_firm();
    flow.check(f && f->count_items_of_type(0, 70) >= 1, "no table lamp placed");
    flow.check(!item_detail_panel.is_visible(), "the detail panel still open");
  });
  // Step 16: the lamps' settings are the player's choice; NEXT.
  lesson_next(6, 16);
  // Step 17: the recipe book's starters, turned to the prawns, put on the
  // menu.
  lesson_click_until(
      "tutorial 6: the recipe book", [] { return TutorIn::bottom_button("BRecipe"); },
      [] { return recipe_menu_interface.is_open(); });
  lesson_click_until(
      "tutorial 6: the starters", [] { return &recipe_menu_interface.slots[1].tab; },
      [] { return recipe_menu_interface.type_index == 1; });
  lesson_click_until(
      "tutorial 6: the prawns", [] { return &recipe_menu_interface.next_recipe; },
      [] { return lesson_book_shows("SPICYMAR"); });
  lesson_click_until(
      "tutorial 6: the prawns on the menu", [] { return &recipe_menu_interface.to_menu; },
      [] { return tutorial.cur_step() >= 18; });
  lesson_expect(6, 18);
  add_screen("lesson-tutorial6-prawns", lesson_settled);
  // Step 18: the book's notice closed, the food menu designer, the prawns'
  // entry marked and its chef button.
  lesson_click_until(
      "tutorial 6: the notice closed", [] { return &recipe_menu_interface.message.ok_button; },
      [] { return !recipe_menu_interface.message.is_open(); });
  lesson_click_until(
      "tutorial 6: the book closed", [] { return &recipe_menu_interface.close_button; },
      [] { return !recipe_menu_interface.is_open(); });
  lesson_click_until(
      "tutorial 6: the food menu", [] { return lesson_bar(BotBarIn::menu); },
      [] { return food_menu_interface.is_open(); });
  lesson_click_until(
      "tutorial 6: the prawns' chef button", [] { return lesson_prawns_button(); },
      [] { return tutorial.cur_step() >= 19; });
  lesson_expect(6, 19);
  // Step 19: the box that gives the dish the shown chef.
  lesson_click_until(
      "tutorial 6: the chefs listed", [] { return &chef_assignment_panel.btn_assign; },
      [] { return tutorial.cur_step() >= 20; });
  lesson_expect(6, 20);
  add_check("tutorial 6: the new chef shown", lesson_settled, [] {
    const ChefAsIn& as = chef_assignment_panel;
    flow.check(as.is_visible() && as.btn_assign.pushed, "the chef not chosen for the prawns");
  });
  add_screen("lesson-tutorial6-chef-assignment", lesson_settled);
  // Step 20: the capers the lesson lent the chef, the one row of his stock
  // that the prawns are cooked from.
  add_check("tutorial 6: the lent capers listed", lesson_settled, [] {
    const ChefAsIn& as = chef_assignment_panel;
    const InventoryRecord* e = as.rows.size() == 1 ? inventory_array[i32(as.rows[0]->tag)] : nullptr;
    flow.check(e && e->ingredient == u16(ingred_res.search("CAPER")),
               std::to_string(as.rows.size()) + " rows, not the capers alone");
  });
  lesson_click_until(
      "tutorial 6: the capers",
      [] { return chef_assignment_panel.rows.empty() ? nullptr : chef_assignment_panel.rows[0].get(); },
      [] { return tutorial.cur_step() >= 21; });
  lesson_expect(6, 21);
  lesson_next(6, 21);
  // Step 22: OK gives the prawns their chef and the capers.
  lesson_click_until(
      "tutorial 6: the chef kept", [] { return &chef_assignment_panel.btn_ok; },
      [] { return tutorial.cur_step() >= 23; });
  lesson_expect(6, 23);
  lesson_click_until(
      "tutorial 6: the food menu closed", [] { return &food_menu_interface.close_button; },
      [] { return !food_menu_interface.is_open(); });
  lesson_next(6, 23);
  // Step 24: the recipe book's main courses and an ingredient's buy button.
  lesson_click_until(
      "tutorial 6: the book for the main courses", [] { return TutorIn::bottom_button("BRecipe"); },
      [] { return recipe_menu_interface.is_open(); });
  lesson_click_until(
      "tutorial 6: the main courses", [] { return &recipe_menu_interface.slots[3].tab; },
      [] { return recipe_menu_interface.type_index == 3; });
  add_screen("lesson-tutorial6-main-courses", lesson_settled);
  lesson_click_until("tutorial 6: an ingredient's buy button", lesson_buy_button,
                     [] { return tutorial.cur_step() >= 25; });
  lesson_expect(6, 25);
  add_screen("lesson-tutorial6-supplier", lesson_settled);
  // Step 25 waits for a seated guest, and La Cosa Nostra has a chef alone
  // and shut doors: its hall staffed from the staff panel, the doors
  // opened, the clock set going.
  lesson_click_until(
      "tutorial 6: the suppliers closed", [] { return &supplier_panel.close_button; },
      [] { return !supplier_panel.is_visible(); });
  lesson_click_until(
      "tutorial 6: the book closed again", [] { return &recipe_menu_interface.close_button; },
      [] { return !recipe_menu_interface.is_open(); });
  lesson_click_until(
      "tutorial 6: the staff", [] { return lesson_bar(BotBarIn::chef); }, [] { return chef_panel.is_open(); });
  lesson_click_until(
      "tutorial 6: the staff tab", [] { return &chef_panel.btn_staff_tab; },
      [] { return chef_panel.tab == ChefIn::TAB_STAFF; });
  for (const auto& [who, role] : {std::pair<const char*, i32>{"a captain", kUnitCaptain}, {"a waiter", kUnitServer}}) {
    const std::string what = std::string("tutorial 6: ") + who;
    lesson_click_until(
        what + ": the hiring page", [] { return &chef_panel.btn_hire; },
        [] { return !chef_panel.popup_1.is_open() && chef_panel.view == ChefIn::VIEW_HIRE; });
    add_pick_hire_row(what, role);
    lesson_click(what + ": hired", [] { return &chef_panel.btn_hire_yes; });
    add_key(what + ": the notice read", dik::RETURN, [] { return chef_panel.popup_1.is_open() && after_frames(3); });
  }
  lesson_click_until(
      "tutorial 6: the staff closed", [] { return &chef_panel.btn_close; }, [] { return !chef_panel.is_open(); });
  lesson_click_until(
      "tutorial 6: the doors opened", [] { return lesson_bar(BotBarIn::open); },
      [] {
        const Firm* f = city_view.get_viewed_firm();
        return f && f->in_business == 1;
      });
  lesson_click("tutorial 6: the clock going", [] { return lesson_bar(BotBarIn::speed4); });
  static std::chrono::steady_clock::time_point waited;
  add_act(
      "tutorial 6: the wait's clock", [] { return true; }, [] { waited = std::chrono::steady_clock::now(); });
  add_wait(
      "tutorial 6: a guest seated", [] { return tutorial_panel.button_next.visible && after_frames(2); }, 40000);
  add_check("tutorial 6: the game paused for the guest", lesson_settled, [] {
    const i32 minute = i32(game_clock.minute_of_day());
    std::fprintf(stderr, "tutorial 6: a guest seated at %02d:%02d after %.0f s\n", minute / 60, minute % 60,
                 lesson_seconds_since(waited));
    flow.check(!sys.running, "the game still runs");
  });
  add_screen("lesson-tutorial6-guest", lesson_settled);
  lesson_next(6, 25);
  // Steps 26 to 30: the customer panel, the guest's row, the profile and
  // complaint pages.
  lesson_click_until(
      "tutorial 6: the customer panel", [] { return lesson_bar(BotBarIn::customer); },
      [] { return tutorial.cur_step() >= 27; });
  lesson_expect(6, 27);
  lesson_click_until(
      "tutorial 6: the guest's row",
      [] { return customer_panel.list_count >= 1 ? &customer_panel.entries[1].row : nullptr; },
      [] { return tutorial.cur_step() >= 28; });
  lesson_expect(6, 28);
  lesson_click_until(
      "tutorial 6: the profile page", [] { return &customer_panel.profile_tab; },
      [] { return tutorial.cur_step() >= 29; });
  lesson_expect(6, 29);
  add_screen("lesson-tutorial6-profile", lesson_settled);
  lesson_next(6, 29);
  lesson_click_until(
      "tutorial 6: the complaint page", [] { return &customer_panel.complaint_tab; },
      [] { return customer_panel.page == CustomIn::kComplaint && tutorial_panel.button_next.visible; });
  for (i32 step : {30, 31, 32, 33}) lesson_next(6, step);
  lesson_complete(6);
}

// A point of the shown storey inside a kitchen (a room of kind 1).
Point lesson_kitchen_point() { return lesson_room_point(1); }

// A point of the shown storey where the door on the cursor goes into a
// wall of a room of the kind; {-1, -1} when none shows (a failed check
// when `needed`).
Point lesson_door_point(i16 kind, bool needed) {
  Floor* s = city_view.get_floor();
  Firm* f = city_view.get_viewed_firm();
  const i32 id = city_view.item_record;
  if (!s || !f || !item_res.has_id(id)) return {-1, -1};
  const auto fits = [&](i32 x, i32 y) {
    i32 wx = 0, wy = 0, wdir = 0;
    if (!city_view.pick_wall(x, y, &wx, &wy, &wdir, item_res[id].item_class, s->floor_no, f)) return false;
    bool by_room = false;
    for (const auto& [dx, dy] : {Point{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}})
      if (const u16 r = s->get_room_at(wx + dx, wy + dy); r && !room_array.is_deleted(r) && room_array[r]->kind == kind)
        by_room = true;
    return by_room && s->check_door_place(i16(id), i8(wdir), i16(wx), i16(wy)) != 0;
  };
  for (i32 y = 80; y < 768 - 120; y += 10)
    for (i32 x = 48; x < 1024 - 40; x += 10)
      if (lesson_open_point(x, y) && fits(x, y)) return {x, y};
  if (needed) flow.check(false, "no wall for the door on the screen");
  return {-1, -1};
}

// Whether the shown storey has, in open view, a cell where the item on
// the cursor may stand.
bool lesson_free_floor_in_view(i16 room_kind) {
  for (i32 y = 80; y < 768 - 120; y += 10)
    for (i32 x = 48; x < 1024 - 40; x += 10)
      if (lesson_open_point(x, y) && lesson_item_fits_at(x, y, room_kind)) return true;
  return false;
}

// The camera scrolled with the arrow key, as the player does, until
// `shows` holds, then left to come to rest.
void lesson_scroll_to(const std::string& what, std::function<bool()> shows) {
  static bool held = false;
  held = false;
  flow.steps.push_back({what + ": in view",
                        [shows] {
                          if (flow.since < 2 || flow.since % 8 != 0) return false;
                          if (shows()) {
                            if (held) plat::input_feed::key(dik::DOWN, false, flow_clock);
                            held = false;
                            return true;
                          }
                          if (!held) plat::input_feed::key(dik::DOWN, true, flow_clock);
                          held = true;
                          return false;
                        },
                        [] {}, 600});
  // The scroll eases out after the key: the cell under the screen's middle
  // unchanged for a while.
  static Point last;
  static u32 same = 0;
  last = {-1, -1}, same = 0;
  add_wait(
      what + ": the camera still",
      [] {
        const Floor* s = city_view.get_floor();
        i32 cx = -1, cy = -1;
        if (s) city_view.screen_to_floor_loc(512, 384, &cx, &cy, s->floor_no, city_view.get_viewed_firm());
        same = Point{cx, cy} == last ? same + 1 : 0;
        last = {cx, cy};
        return same >= 12;
      },
      600);
}

// Until a spot for the item on the cursor shows above the catalogue.
void lesson_scroll_to_free_floor(const std::string& what, i16 room_kind) {
  lesson_scroll_to(what + ": a spot for it", [room_kind] { return lesson_free_floor_in_view(room_kind); });
}

// The catalogue's page turned through its categories until a tile of the
// type shows.
void lesson_show_tile_of_type(const std::string& what, i16 page, i32 type) {
  lesson_click_until(
      what + ": the catalogue", [] { return lesson_bar(BotBarIn::interior); },
      [] { return interior_panel.is_visible(); });
  lesson_click_until(
      what + ": its page", [page] { return lesson_tab(interior_panel.page_tabs, u32(page)); },
      [page] { return interior_panel.page_id() == page; });
  static size_t next_tab = 0;
  next_tab = 0;
  lesson_click_until(
      what + ": the category of its tile",
      [] {
        const std::vector<Button2D*>& tabs = interior_panel.category_tabs;
        return tabs.empty() ? nullptr : tabs[next_tab++ % tabs.size()];
      },
      [type] { return lesson_tile_of_type(type) != nullptr; });
}

// An item of the type bought from whichever category of the page holds it,
// and put where it may stand on the shown storey (in a room of the kind
// when not 0).
void lesson_place_item_of_type(const std::string& what, i16 page, i32 type, i16 room_kind = 0) {
  lesson_show_tile_of_type(what, page, type);
  // The piece placed before stays on the cursor until another tile is picked.
  lesson_click_until(
      what + ": its tile", [type] { return lesson_tile_of_type(type); },
      [type] {
        return city_view.current_mode().get() == 2 && item_res.has_id(city_view.item_record) &&
               item_res[city_view.item_record].type == type;
      });
  lesson_scroll_to_free_floor(what, room_kind);
  // Counted with the rooms' items.
  static i32 before = 0;
  add_act(what + ": counted", lesson_settled, [type] {
    const Firm* f = city_view.get_viewed_firm();
    before = f ? f->count_items_of_type(0, i16(type)) : 0;
  });
  add_click_at(
      what + ": a free spot", [room_kind] { return lesson_free_floor_point(room_kind); }, lesson_settled);
  add_check(what + ": standing", lesson_settled, [what, type] {
    const Firm* f = city_view.get_viewed_firm();
    flow.check(f && f->count_items_of_type(0, i16(type)) == before + 1, what + " not placed");
  });
}

// The first shown tile of a set of the type.
const Button2D* lesson_set_tile(i32 type) {
  const InterIn& cat = interior_panel;
  for (i32 t = cat.first_tile; t >= 1 && t <= cat.tile_count(); ++t) {
    const Button2D* b = cat.tiles[size_t(t - 1)];
    if (item_set_res.has_id(i32(b->tag)) && item_set_res[i32(b->tag)].type_id == type && b->visible) return b;
  }
  return nullptr;
}

// A point of the shown storey where the set on the cursor may stand.
Point lesson_free_set_point() {
  Floor* s = city_view.get_floor();
  Firm* f = city_view.get_viewed_firm();
  const i32 id = city_view.item_set_record;
  flow.check(s && f && item_set_res.has_id(id), "no set on the cursor in a restaurant");
  if (!s || !f || !item_set_res.has_id(id)) return {-1, -1};
  return lesson_find_point(
      [&](i32 x, i32 y) {
        i32 cx = 0, cy = 0;
        return city_view.screen_to_floor_loc(x, y, &cx, &cy, s->floor_no, f) &&
               s->can_place_item_set(i16(id), city_view.item_set_dir, i16(cx), i16(cy));
      },
      "free floor for the set");
}

// The recipe book shows the recipe of the code.
bool lesson_book_shows(const char* code) {
  const RecipeIn& book = recipe_menu_interface;
  const i16 id = recipe_res.search(code);
  return book.is_open() && id > 0 && book.recipe > 0 && book.recipe <= recipe_array.size() &&
         !recipe_array.is_deleted(book.recipe) && recipe_array[book.recipe]->catalogue_id == u16(id);
}

// Tutorial 4 from the third stage's start: it opens inside the lessons'
// restaurant, the one the second stage builds, on the storey below the highest,
// and is played to COMPLETE: the kitchen, the food lift and a hot pass, the
// storey above, a set of rugs, the recipe book's crepes, the storey below,
// the fridge, the ingredient rows and a copied recipe.
void plan_tutorial4() {
  lesson_opens(4);
  add_check(
      "tutorial 4 in the lessons' restaurant", [] { return true; },
      [] {
        const Firm* f = city_view.get_viewed_firm();
        flow.check(city_view.current_mode().is_game_mode() && f && std::strcmp(f->name, Tutorial::kRestaurant2) == 0,
                   "not inside the lessons' restaurant");
        flow.check(f && f->group_recno == 1, "the lessons' restaurant not the player's");
        const Floor* storey = city_view.get_floor();
        flow.check(f && storey && storey->floor_no == f->get_floor_count() - 1,
                   "not on the storey the lesson starts on");
      });
  // Step 0: a click on the storey's kitchen selects it.
  add_click_at("tutorial 4: the kitchen", lesson_kitchen_point, lesson_settled);
  lesson_expect(4, 1);
  // Step 1: the layout's kitchen already holds a piece of the class the
  // step waits for, so NEXT shows at once; step 2 goes on with NEXT.
  lesson_next(4, 1);
  lesson_next(4, 2);
  // Step 3: a hot pass bought and put in the kitchen.
  lesson_place_item_of_type("tutorial 4: a hot pass", 7, 19, 1);
  lesson_next(4, 3);
  // Step 4: the storey above.
  lesson_click_until(
      "tutorial 4: the storey above", [] { return TutorIn::bottom_button("BFup"); },
      [] { return tutorial.cur_step() >= 5; });
  lesson_expect(4, 5);
  lesson_click_until(
      "tutorial 4: the catalogue", [] { return lesson_bar(BotBarIn::interior); },
      [] { return tutorial.cur_step() >= 6; });
  lesson_expect(4, 6);
  lesson_click_until(
      "tutorial 4: the sets' page", [] { return lesson_tab(interior_panel.page_tabs, 1); },
      [] { return interior_panel.page_id() == 1; });
  lesson_click_until(
      "tutorial 4: the sets' first tab", [] { return lesson_tab(interior_panel.category_tabs, 1); },
      [] { return tutorial.cur_step() >= 7; });
  lesson_expect(4, 7);
  lesson_click_until(
      "tutorial 4: a set's tile", [] { return lesson_set_tile(1); },
      [] { return city_view.current_mode().get() == 5 && city_view.item_set_record > 0; });
  add_click_at("tutorial 4: the set put down", lesson_free_set_point, lesson_settled);
  add_check("tutorial 4: the set standing", lesson_settled, [] {
    flow.check(TutorIn::tut4_set_count() > tutorial_panel.work.kept.set_count_seen,
               "sets " + std::to_string(TutorIn::tut4_set_count()) + ", seen " +
                   std::to_string(tutorial_panel.work.kept.set_count_seen) + " mode " +
                   std::to_string(city_view.current_mode().get()));
  });
  lesson_next(4, 7);
  lesson_next(4, 8);
  lesson_click_until(
      "tutorial 4: the recipe book", [] { return TutorIn::bottom_button("BRecipe"); },
      [] { return tutorial.cur_step() >= 10; });
  lesson_expect(4, 10);
  lesson_next(4, 10);
  // Step 11: the desserts, turned to the crepes, then the storey below.
  lesson_click_until(
      "tutorial 4: the desserts", [] { return &recipe_menu_interface.slots[4].tab; },
      [] { return recipe_menu_interface.type_index == 4; });
  lesson_click_until(
      "tutorial 4: the crepes", [] { return &recipe_menu_interface.next_recipe; },
      [] { return lesson_book_shows("CREPESMA"); });
  lesson_click_until(
      "tutorial 4: the storey below", [] { return TutorIn::bottom_button("BFdown"); },
      [] { return tutorial.cur_step() >= 12; });
  lesson_expect(4, 12);
  // Step 12: a fridge in the kitchen (the lesson has opened the catalogue
  // on it), then the book again.
  lesson_place_item_of_type("tutorial 4: a fridge", 7, 14, 1);
  lesson_click_until(
      "tutorial 4: the catalogue closed", [] { return &interior_panel.close_button; },
      [] { return !interior_panel.is_visible(); }, 200);
  lesson_click_until(
      "tutorial 4: the recipe book again", [] { return TutorIn::bottom_button("BRecipe"); },
      [] { return tutorial.cur_step() >= 13; });
  lesson_expect(4, 13);
  lesson_next(4, 13);
  lesson_next(4, 14);
  // Step 15: the recipe copied and the copy confirmed.
  lesson_click_until(
      "tutorial 4: copy the recipe", [] { return &recipe_menu_interface.duplicate; },
      [] { return recipe_menu_interface.confirm.is_open(); });
  lesson_click_until(
      "tutorial 4: the copy confirmed",
      [] {
        RecipeIn& book = recipe_menu_interface;
        return book.confirm.is_open() ? &book.confirm.ok_button : &book.message.ok_button;
      },
      [] { return !recipe_menu_interface.confirm.is_open() && !recipe_menu_interface.message.is_open(); });
  lesson_next(4, 15);
  lesson_complete(4);
}

int lesson_run(const std::string& shot, const std::function<void()>& plan, bool fresh) {
  if (fresh) std::filesystem::remove_all(lesson_home());
  if (const auto stop = start_fresh_program("lesson_road", lesson_home(), fresh)) return *stop;
  plan();
  flow.steps.push_back({"quit", [] { return after_frames(2); }, [] { plat::post_quit_message(0); }});
  plat::set_calendar_seconds_source([] { return kLessonSeedSeconds; });
  const int code = run_program(shot);
  plat::set_calendar_seconds_source(nullptr);
  return flow_exit_code(code);
}

double lesson_seconds_since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// One child of a lesson test, its time printed as `what` took.
void lesson_child(const std::string& shot, const std::function<void()>& plan, bool fresh, const char* what) {
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EXIT(std::exit(leave_child(lesson_run(shot, plan, fresh))), ::testing::ExitedWithCode(0), "");
  std::fprintf(stderr, "%s: %.0f s\n", what, lesson_seconds_since(started));
}

void lesson_test_setup() {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  if (!std::getenv("KV_LESSON_HOME")) setenv("KV_LESSON_HOME", (kvtest::work_dir() + "/lesson-home").c_str(), 1);
}

// Campaign 1's third stage from its saved start: tutorial 4.
TEST(LessonRoad, CampaignOnesThirdStagePlaysTutorialFourInTheLessonsRestaurant) {
  if (kvtest::demo_data_dir().empty()) GTEST_SKIP() << "no demo data";
  lesson_test_setup();
  lesson_child("lesson-road-c1-start", plan_campaign1_to_its_third_stage, true,
               "campaign 1 from the title to the third stage's save");
  lesson_child(
      "lesson-road-c1s3",
      [] {
        kvtest::load_stage_start(3, "HARBOUR3.TXT", 1);
        plan_tutorial4();
      },
      false, "the third stage's lesson");
}

// Campaign 1's fifth stage from its saved start: tutorial 6.
TEST(LessonRoad, CampaignOnesFifthStagePlaysTutorialSixToCompleteInLaCosaNostra) {
  if (kvtest::demo_data_dir().empty()) GTEST_SKIP() << "no demo data";
  lesson_test_setup();
  lesson_child("lesson-road-c1-start5", plan_campaign1_to_its_fifth_stage, true,
               "campaign 1 from the title to the fifth stage's save");
  lesson_child(
      "lesson-road-c1s5",
      [] {
        kvtest::load_stage_start(5, "HARBOUR5.TXT", 1);
        kvtest::read_stage_lines("stage 5");
        plan_tutorial6();
      },
      false, "the fifth stage's lesson");
}

// Campaign 2: its first stage from the title, its fifth stage's lessons
// from the stage's saved start, its sixth's the same way.
TEST(LessonRoad, CampaignTwoItsStagesLessonsPlayedFromEachStagesStart) {
  if (kvtest::demo_data_dir().empty()) GTEST_SKIP() << "no demo data";
  lesson_test_setup();
  lesson_child("lesson-road-c2-start", plan_campaign2_to_the_lessons, true,
               "campaign 2 from the title to the fifth stage's save");
  lesson_child(
      "lesson-road-c2s5",
      [] {
        kvtest::load_stage_start(5, "VALLEY1.TXT", 2);
        plan_tutorial7();
        plan_tutorial8();
        plan_tutorial9();
        kvtest::save_stage_start(6);
      },
      false, "the fifth stage's lessons");
  lesson_child(
      "lesson-road-c2s6",
      [] {
        kvtest::load_stage_start(6, "VALLEY2.TXT", 2);
        plan_tutorial10();
        plan_tutorial11();
        plan_tutorial12();
      },
      false, "the sixth stage's lessons");
}

}  // namespace
