// Tutorial 5, the cooking contest: the registration panel over the city
// (joining, the chef carousel's close-up, its list and Enter), then in the
// contest place the cooking stage, the recipe book to "MIXEDCAS", the cook
// button and a mini-game. The contest is looked up again every frame: a
// step never reads through a place or contest that is gone.
#include "app/mouse.h"
#include "app/mouse_cursor.h"
#include "app/sys.h"
#include "game/tables/recipe_res.h"
#include "play/minigame/cc_mgame.h"
#include "play/minigame/cc_panels.h"
#include "play/minigame/cook_cont.h"
#include "play/panels/bars/tutor_in.h"
#include "play/panels/manage/recipe_in.h"
#include "play/script/tutorial.h"
#include "scene/view3d.h"
#include "view/cam_man.h"
#include "view/place.h"
#include "view/place_view.h"
#include "world/food/recipe_array.h"

namespace {

constexpr const char* kTut5Recipe = "MIXEDCAS";
// The contest's stage step while the arena waits for the registration.
constexpr i16 kTut5StageWaits = 4;
// The book's tab of the main courses (the fourth dish type).
constexpr i32 kTut5MainCourse = 3;
constexpr i32 kTut5ViewCursor = 7, kTut5PlainCursor = 1;
constexpr i32 kTut5MiniGames = 5;

bool tut5_in(i32 x1, i32 y1, i32 x2, i32 y2) { return mouse.in_area(x1, y1, x2, y2) != 0; }

// The registration panel shows the step of that number.
bool tut5_reg_at(u8 step) { return cook_cont_reg_panel.is_visible() && cook_cont_reg_panel.step == step; }

bool tut5_stage_waits() {
  const CookCont* c = TutorIn::current_contest();
  return c && c->step == kTut5StageWaits;
}

bool tut5_over_reg_view() {
  const View3D* v = cook_cont_reg_panel.preview_view.get();
  return v && tut5_in(v->x1, v->y1, v->x2, v->y2);
}

bool tut5_over_reg_scroll() {
  const ScrollBar2D& s = cook_cont_reg_panel.skill_scroll;
  return s.visible && tut5_in(s.x1, s.y1, s.x2, s.y2);
}

bool tut5_stage_over(const Button2D& b) { return cook_cont_cs_panel.is_visible() && TutorIn::cursor_over(&b); }

// The company recipe of that record is the catalogue recipe of the code.
bool tut5_recipe_is(i32 record, const char* code) {
  if (record < 1 || record > recipe_array.size() || recipe_array.is_deleted(record)) return false;
  const i16 id = recipe_res.search(code);
  const Recipe* r = recipe_array[record];
  return id > 0 && r && r->catalogue_id == u16(id);
}

bool tut5_book_over_contest() {
  const RecipeIn& book = recipe_menu_interface;
  return book.contest.visible && TutorIn::cursor_over(&book.contest);
}

bool tut5_over_mini_game() {
  for (i32 k = 1; k <= kTut5MiniGames; ++k)
    if (const CCMGame* g = cc_mini_game_panel(k); g && g->is_visible() && tut5_in(g->x1, g->y1, g->x2, g->y2))
      return true;
  return false;
}

void tut5_point(TutorIn& t, const Button2D& b) { t.point_at(b.x1, b.y1, b.x2, b.y2); }

}  // namespace

CookCont* TutorIn::current_contest() {
  const Place* p = place_view.get_place();
  return p ? cook_cont_array[p->cook_cont] : nullptr;
}

CookContDef* TutorIn::current_contest_def() {
  CookCont* c = current_contest();
  return c ? c->get_def() : nullptr;
}

bool TutorIn::tut5_input() {
  const RecipeIn& book = recipe_menu_interface;
  const i32 s = tutorial.cur_step();
  // The book's contest button ("ccU"): held on step 6, and on step 7 until
  // "MIXEDCAS" is shown, before the gate lets the rest of the open book
  // through.
  if (book.is_open() && tut5_book_over_contest()) {
    if (s == 6) return true;
    if (s == 7 && !tut5_recipe_is(book.recipe, kTut5Recipe)) return true;
  }
  if (input_allowed()) return false;
  CCRegIn& reg = cook_cont_reg_panel;
  const CCcksIn& stage = cook_cont_cs_panel;
  switch (s) {
    case 0:
      reg.orbit_city_camera();
      return true;
    case 1:
      if (tut5_reg_at(1) && cursor_over(&reg.join_button)) return false;
      reg.orbit_city_camera();
      return true;
    case 2:
      if (tut5_reg_at(2) && tut5_stage_waits())
        mouse_cursor.set_cursor(tut5_over_reg_view() ? kTut5ViewCursor : kTut5PlainCursor);
      if (tut5_reg_at(2) && tut5_over_reg_view()) return false;
      // The carousel keeps moving while the rest is held.
      if (reg.preview_camera && reg.preview_view && reg.preview_camera->process())
        reg.preview_view->set_camera(&reg.preview_camera->current);
      return true;
    case 3:
      return !(tut5_reg_at(2) && tut5_over_reg_scroll());
    case 4: {
      if (!tut5_reg_at(2)) return true;
      if (cursor_over(&reg.enter_button)) return false;
      // With more than one chef the first step's Join enters nobody, and
      // Enter alone would hold the lesson here for good: the arrows and
      // Join let the player put a chef in the team first.
      const bool empty_team = reg.cook_cont && reg.cook_cont->chef_count() == 0;
      return !(empty_team &&
               (cursor_over(&reg.join_button) || cursor_over(&reg.left_arrow) || cursor_over(&reg.right_arrow)));
    }
    case 5:
      return false;
    case 6:
      return !tut5_stage_over(stage.recipe_button);
    case 7:
      if (tut5_stage_over(stage.recipe_button)) return false;
      if (book.is_open() && tut5_book_over_contest()) return !tut5_recipe_is(book.recipe, kTut5Recipe);
      return !(book.is_open() && tut5_in(book.x1, book.y1, book.x2, book.y2));
    case 8:
      return !tut5_stage_over(stage.cook_button);
    case 9:
      // Everything but the stage's side and bottom buttons.
      for (const Button2D* b :
           {&stage.recipe_button, &stage.ingredient_button, &stage.mini_game_button, &stage.quit_button})
        if (tut5_stage_over(*b)) return true;
      return false;
    case 10:
      return !(tut5_stage_over(stage.mini_game_button) || tut5_over_mini_game());
    case 11:
      return true;
    default:
      return false;
  }
}

bool TutorIn::tut5_guide(u8 layer) {
  if (!step()) return false;
  const bool bitmaps = (layer & 1) != 0;
  const CCRegIn& reg = cook_cont_reg_panel;
  const CCcksIn& stage = cook_cont_cs_panel;
  const RecipeIn& book = recipe_menu_interface;
  switch (tutorial.cur_step()) {
    case 1:
      button_next.hide();
      if (bitmaps && tut5_reg_at(1)) tut5_point(*this, reg.join_button);
      break;
    case 2:
      button_next.hide();
      if (const View3D* v = reg.preview_view.get(); bitmaps && v && tut5_reg_at(2) && tut5_stage_waits())
        point_at(v->x1, v->y1, v->x2, v->y2);
      break;
    case 3:
      if (bitmaps && tut5_reg_at(2)) {
        const ScrollBar2D& s = reg.skill_scroll;
        point_at(s.x1 - 130, s.y1, s.x2, s.y2);
      }
      break;
    case 4:
      button_next.hide();
      if (bitmaps && tut5_reg_at(2) && tut5_stage_waits()) tut5_point(*this, reg.enter_button);
      break;
    case 5:
      button_next.hide();
      break;
    case 6:
      button_next.hide();
      if (bitmaps && stage.is_visible()) tut5_point(*this, stage.recipe_button);
      break;
    case 7:
      button_next.hide();
      if (!bitmaps) break;
      if (!book.is_open()) {
        if (stage.is_visible()) tut5_point(*this, stage.recipe_button);
      } else if (book.type_index != kTut5MainCourse) {
        tut5_point(*this, book.slots[kTut5MainCourse].tab);
      } else if (tut5_recipe_is(book.recipe, kTut5Recipe)) {
        tut5_point(*this, book.contest);
      } else {
        point_at(book.prev_recipe.x1, book.y1 + 42, book.next_recipe.x2, book.y1 + 88);
      }
      break;
    case 8:
      button_next.hide();
      if (bitmaps && stage.is_visible()) tut5_point(*this, stage.cook_button);
      break;
    case 10:
      button_next.hide();
      if (bitmaps && stage.is_visible()) tut5_point(*this, stage.mini_game_button);
      break;
    case 11:
      if (bitmaps && stage.is_visible()) tut5_point(*this, stage.quit_button);
      break;
    default:
      break;
  }
  return true;
}

bool TutorIn::tut5_overlay(u8 layer) {
  if (step() && tutorial.cur_step() == 0 && (layer & 1) && is_full_size() && button_next.visible)
    tut5_point(*this, button_next);
  return true;
}

void TutorIn::tut5_update() {
  const i32 s = tutorial.cur_step();
  const CCRegIn& reg = cook_cont_reg_panel;
  const CookCont* c = current_contest();
  auto next_clicked = [this] { return button_next.detect(kEnterKey) != 0; };
  switch (s) {
    case 1:
      if (tut5_reg_at(2)) tutorial.next_step();
      return;
    case 2:
      if (tut5_reg_at(2) && reg.close_up && reg.preview_camera && !reg.preview_camera->is_moving()) {
        mouse_cursor.set_cursor(kTut5PlainCursor);
        tutorial.next_step();
      }
      return;
    case 4:
      if (place_view.current_mode().is_mode2()) tutorial.next_step();
      return;
    case 5:
      if (cook_cont_cs_panel.is_visible()) tutorial.next_step();
      return;
    case 6:
      if (recipe_menu_interface.is_open()) tutorial.next_step();
      return;
    case 7:
      if (c && tut5_recipe_is(c->recipe, kTut5Recipe)) tutorial.next_step();
      return;
    case 8:
      if (c && c->phase == kContestCooking) {
        tutorial.next_step();
        sys.pause_game();
      }
      return;
    case 9:
      // A mini-game closed before this NEXT does not end the next step.
      if (next_clicked()) {
        contest_closed = 0;
        tutorial.next_step();
      }
      return;
    case 10:
      if (contest_closed) {
        contest_closed = 0;
        tutorial.next_step();
      }
      return;
    case 0:
    case 3:
    case 11:
      if (next_clicked()) tutorial.next_step();
      return;
    default:
      return;
  }
}
