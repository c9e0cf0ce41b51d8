// The cooking stage panel: its controls, the round's opening and closing,
// the dialog boxes, the input steps, the mini-game chooser and the arena
// picks.
#include "play/minigame/cc_cks_in.h"

#include <algorithm>
#include <new>

#include "api/panels_api.h"
#include "app/interface_texts.h"
#include "app/mouse.h"
#include "app/seams/script_seam.h"
#include "app/sys.h"
#include "play/panels/bars/tutor_in.h"
#include "core/err.h"
#include "core/misc.h"
#include "core/screen_mode.h"
#include "game/game.h"
#include "game/tables/recipe_res.h"
#include "gfx/texture_manager.h"
#include "mesh/actor.h"
#include "mesh/plane.h"
#include "core/camera3d.h"
#include "play/minigame/cc_mgame.h"
#include "play/minigame/cook_cont.h"
#include "play/minigame/cook_cont_def.h"
#include "play/panels/manage/dish_preview.h"
#include "play/panels/manage/recipe_in.h"
#include "play/panels/people/chef_as_in.h"
#include "scene/bmp_res.h"
#include "scene/view3d.h"
#include "ui/panel_actor_list.h"
#include "view/place.h"
#include "view/place_view.h"
#include "view/view_owners.h"
#include "world/food/recipe_array.h"
#include "world/staff/unit_player.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_chef.h"

// Drives a contest round from the player's side, with the contest of the shown place as the shared
// state that nearly all steps read and write. Init builds the controls and the preview scene once;
// open then fills the lists and chef buttons for a round, process refreshes button states, and
// close drops them again. HandleInput passes a click down a fixed order of steps, where an open
// mini-game or dialog box holds back the rest. A change of recipe or chef empties the chosen
// ingredients, and has_enough_ingredients must hold before cooking starts. Contest, round, recipe
// and chef numbers are looked up afresh on use, so the lookups may return null and callers check
// for it.
CCcksIn cook_cont_cs_panel;
BmpRes cook_cont_cs_res;
CCcksOthers cc_cks_others;

namespace {
// The contest entry the chef assignment panel is shown.
ChefAsContestEntry cks_assignment_entry;
}  // namespace

namespace {

constexpr i16 kDialogWidth = 320;

i16 cks_screen_w() { return i16(screen_layout.width); }
i16 cks_screen_h() { return i16(screen_layout.height); }

void cks_bitmap_button(Button2D& b, i32 x, i32 y, const char* up, const char* down, const char* over,
                       const char* disabled = nullptr, u8 visible = 1) {
  b.create(i16(x), i16(y), &cook_cont_cs_res, up, down, over, disabled, 1, 0, 0, 1, visible, 0, 0, 0);
}

// Mode 2 has the taller box; any other value gets 150. The button height below is derived from
// this, so the two must change together.
i16 cks_dialog_box_height(u8 mode) { return mode == 2 ? 230 : 150; }

// Centres the box vertically and places the buttons 45 above its lower edge. On a screen 600 high,
// mode 1 gives (600 - 150) / 2 + 150 - 45 = 330 and mode 2 gives 185 + 230 - 45 = 370.
i16 cks_dialog_button_y(u8 mode) {
  const i16 h = cks_dialog_box_height(mode);
  return i16((cks_screen_h() - h) / 2 + h - 45);
}

// Tests only where the pointer is, not whether a button is pressed; a hidden button never counts
// as being under it.
bool cks_over(const Button2D& b) { return b.visible && mouse.in_area(b.x1, b.y1, b.x2, b.y2); }

}  // namespace

// ---- set-up ---------------------------------------------------------------------------

void CCcksIn::create_controls() {
  const i16 W = cks_screen_w(), H = cks_screen_h();
  cook_button.create_custom(i16((W - 103) / 2), i16(H - 60), i16((W - 103) / 2 + 105), i16(H - 20),
                            &CCcksIn::paint_cook_button, 1, 0, 0, 1, 1);
  quit_button.create_custom(i16(W - 90), i16(H - 20), i16(W - 1), i16(H - 1), &CCcksIn::paint_quit_button, 1, 0, 0, 1,
                            1);
  quit_button.set_tooltip("CCQuit");
  recipe_button.create_custom(8, 204, 40, 236, &CCcksIn::paint_toggle_button, 0, 0, 0, 1, 1);
  // Both toggles share one paint function, so the tags 0 and 1 tell them apart.
  recipe_button.set_tag(0);
  recipe_button.set_tooltip("CCRecipe");
  ingredient_button.create_custom(8, 256, 40, 288, &CCcksIn::paint_toggle_button, 0, 0, 0, 1, 1);
  ingredient_button.set_tag(1);
  ingredient_button.set_help_text(txt_new.get_text("CCCKSIN", 1), txt_new.get_text("CCCKSIN", 2));
  cks_bitmap_button(left_button, 55, 214, "ArLeUp", "ArLeDn", "ArLeHl");
  left_button.set_tooltip("ccScLeft");
  cks_bitmap_button(right_button, 75, 214, "ArRiUp", "ArRiDn", "ArRiHl");
  right_button.set_tooltip("ccScRigh");
  // Init sets list_top to 0 before calling this, so the first position is y 198.
  cks_bitmap_button(mini_game_button, W - 45, list_top + 198, "minig_up", "minig_dn", "minig_hl", "minig_ds");
  // The bar is 160 high, from 14 to 174 below list_top, which matches kSkillPage rows of kRowStep:
  // 10 * 16.
  skill_scroll.create(i16(W - 20), i16(list_top + 14), i16(W - 10), i16(list_top + 174), kSkillPage,
                      &CCcksIn::paint_scroll_bar, 0, 1, 1);
  skill_scroll.set_range(1, 1, 1);
  // OK and cancel are created hidden; open_dialog places and shows them when a box comes up.
  cks_bitmap_button(ok_button, (W - kDialogWidth) / 2 + 245, cks_dialog_button_y(1), "OKU", "okD", "OKH", nullptr, 0);
  cks_bitmap_button(cancel_button, (W - kDialogWidth) / 2 + 275, cks_dialog_button_y(1), "cancelU", "cancelD",
                    "cancelH", nullptr, 0);
}

// The order matters: list_top is zeroed before create_controls reads it, and the preview scene is
// initialised before the view is given its address.
bool CCcksIn::Init() {
  cs_texture = face_texture = portrait_texture = nullptr;
  cs_res = &cook_cont_cs_res;
  face_res = panels_api().bitmap_set(BmpStep::chef_face_small_res);
  portrait_res = panels_api().bitmap_set(BmpStep::chef_portrait_res);
  recipe_index = 0;
  close_time = 0;
  dialog_mode = 0;
  mini_game_bonus = last_mini_game = 0;
  list_top = 0;
  create_controls();
  preview_scene.init();
  preview_view.reset(new (std::nothrow) View3D);
  if (!preview_view) err.out_of_memory();
  dish_preview::setup_view(*preview_view, kPreviewX1, kPreviewY1, kPreviewX2, kPreviewY2, &preview_scene, 8.0f,
                           16392.0f, 0.7853982f, 18.0f);
  Camera3D cam{};
  // Reads the camera that setup_view left and changes only position and horizontal direction, so
  // its other values are kept.
  preview_view->get_camera(&cam);
  cam.x = cam.y = 0;
  cam.z = -1.2f;
  cam.h_dir = 0;
  preview_view->set_camera(&cam);
  preview_actors.reset(new (std::nothrow) PanelActorList);
  if (!preview_actors) err.out_of_memory();
  preview_actors->init();
  dish_actor = plate_actor = 0;
  return true;
}

// Each pointer is cleared after its texture goes back, so process and Release can both call this
// without releasing one texture twice.
void CCcksIn::give_back_textures() {
  for (Texture** t : {&cs_texture, &face_texture, &portrait_texture}) {
    if (*t) texture_manager.release_texture(*t);
    *t = nullptr;
  }
}

bool CCcksIn::Release() {
  // The preview is cleared first, while its scene, actor list and view still exist.
  clear_preview();
  preview_scene.deinit();
  preview_actors.reset();
  if (preview_view) preview_view->deinit();
  preview_view.reset();
  skill_rows.clear();
  eligible_recipes.clear();
  destroy_chef_buttons();
  give_back_textures();
  for (Button2D* b : {&cook_button, &quit_button, &recipe_button, &left_button, &ingredient_button, &right_button,
                      &mini_game_button, &ok_button, &cancel_button})
    b->destroy();
  skill_scroll.destroy();
  cs_res = face_res = portrait_res = nullptr;
  hide();
  return true;
}

// ---- the contest --------------------------------------------------------------------

CookCont* CCcksIn::get_cook_cont() const {
  const Place* p = place_view.get_place();
  return p ? cook_cont_array[p->cook_cont] : nullptr;
}

CookContDef* CCcksIn::get_cook_cont_def() const {
  CookCont* c = get_cook_cont();
  return c ? c->get_def() : nullptr;
}

const CookContRound* CCcksIn::current_round() const {
  const CookCont* c = get_cook_cont();
  const CookContDef* d = get_cook_cont_def();
  // Rounds count from 1 while the vector counts from 0: round 1 reads rounds[0], and round 0 or
  // one past the last gives null.
  if (!c || !d || c->round < 1 || c->round > d->round_count()) return nullptr;
  return &d->rounds[size_t(c->round - 1)];
}

Recipe* CCcksIn::chosen_recipe() const {
  const CookCont* c = get_cook_cont();
  // Record 0 means no choice. The range is tested before is_deleted so that only an existing
  // record number is looked up.
  if (!c || c->recipe == 0 || c->recipe > recipe_array.size() || recipe_array.is_deleted(c->recipe)) return nullptr;
  return recipe_array[c->recipe];
}

void CCcksIn::set_recipe(i32 recipe, CookCont* contest) {
  CookCont* c = contest ? contest : get_cook_cont();
  if (!c) return;
  // Must compare before the new record is stored. Choosing the same recipe again keeps the
  // ingredients already handed over.
  if (c->recipe != u16(recipe)) c->ingreds.clear(0);
  c->recipe = u16(recipe);
  // The number is stored in the contest either way; this only decides whether a dish is shown. The
  // preview takes the recipe's catalogue id, not its record number.
  const bool live = recipe >= 1 && recipe <= recipe_array.size() && !recipe_array.is_deleted(recipe);
  const Recipe* r = live ? recipe_array[recipe] : nullptr;
  show_recipe_model(r ? i16(r->catalogue_id) : 0);
  const auto it = std::find(eligible_recipes.begin(), eligible_recipes.end(), u16(recipe));
  // The index counts from 1, with 0 for a recipe that is not in the eligible list. A match at
  // offset 2 is stored as 3.
  recipe_index = it == eligible_recipes.end() ? 0 : i16(it - eligible_recipes.begin() + 1);
}

// Replaces the earlier choice rather than adding to it, as the list is emptied first. Duplicates
// are passed on to add_ingred unfiltered.
void CCcksIn::set_contest_ingredients(const std::vector<i16>& chosen) {
  CookCont* c = get_cook_cont();
  if (!c) return;
  c->ingreds.clear(1);
  for (i16 record : chosen)
    if (record > 0) c->add_ingred(u16(record));
}

// The ingredient pointer is the contest's own list, so a write through it changes the contest. A
// deleted recipe is reported as record 0 with a null pointer, and without a contest all members
// keep their empty defaults.
CCcksEntry CCcksIn::contest_entry() const {
  CCcksEntry e;
  CookCont* c = get_cook_cont();
  if (!c) return e;
  e.recipe_ptr = chosen_recipe();
  e.recipe = e.recipe_ptr ? c->recipe : 0;
  e.ingreds = &c->ingreds;
  return e;
}

// ---- opening and closing ----------------------------------------------------------------

void CCcksIn::destroy_chef_buttons() {
  // The buttons are destroyed before their memory is freed. Afterwards chef_buttons is null, which
  // select_chef and chef_button_input test for.
  if (chef_buttons)
    for (auto& b : *chef_buttons) b->destroy();
  chef_buttons.reset();
}

// Resets the dialog and mini-game state of the previous round, then rebuilds everything that
// depends on the contest. Without a contest it still opens, with no chef buttons and an empty chef
// number for the skill list.
void CCcksIn::open() {
  show();
  dialog_mode = 0;
  mini_game_bonus = 0;
  last_mini_game = 0;
  ok_button.hide();
  cancel_button.hide();
  destroy_chef_buttons();
  chef_buttons = std::make_unique<std::vector<std::unique_ptr<Button2D>>>();
  CookCont* c = get_cook_cont();
  const i32 n = c ? c->chef_count() : 0;
  const i16 W = cks_screen_w();
  // Made from the last chef down, so the last lies at the right edge.
  std::vector<std::unique_ptr<Button2D>> made(size_t(std::max(n, 0)));
  for (i32 i = n; i >= 1; --i) {
    auto b = std::make_unique<Button2D>();
    // With a width of 800 and three chefs, chef 3 lies at x 760, chef 2 at 720 and chef 1 at 680.
    const i16 x = i16(W - 40 - 40 * (n - i));
    b->create_custom(x, i16(list_top + 198), i16(x + 32), i16(list_top + 230), &CCcksIn::paint_chef_button, 0, 0, 0, 1,
                     1);
    b->set_tag(u32(i));
    b->set_tooltip("CCIngred");
    // Stored by chef number although made in reverse, so entry k always belongs to chef k + 1.
    // select_chef and chef_button_input rely on this.
    made[size_t(i - 1)] = std::move(b);
  }
  for (auto& b : made) chef_buttons->push_back(std::move(b));
  if (c) c->chef = 1;
  // Only the first button is pushed, matching the chef number set just above.
  for (size_t k = 0; k < chef_buttons->size(); ++k) k == 0 ? (*chef_buttons)[k]->push() : (*chef_buttons)[k]->pop();
  UnitChef* first = c ? c->get_chef(1) : nullptr;
  build_skill_list(first ? i16(first->f.record_no) : 0);
  build_recipe_list();
  // From 0 the right arrow goes to the first eligible recipe and the left arrow to the last.
  recipe_index = 0;
  // An open panel's dish leaves before the scene is emptied for the lights.
  show_recipe_model(0);
  set_preview_lights();
  if (const Recipe* r = chosen_recipe()) show_recipe_model(i16(r->catalogue_id));
}

// Drops only what open builds for a round. The textures stay until process has seen the panel
// hidden long enough, so a quick reopening finds them still held.
void CCcksIn::close() {
  hide();
  clear_preview();
  destroy_chef_buttons();
  skill_rows.clear();
  eligible_recipes.clear();
  place_view.camera_follow_unit(0, 0, 0);
  // Zero means that no release is pending, so a clock reading of 0 is stored as 1.
  close_time = sys.last_ms ? sys.last_ms : 1;
}

void CCcksIn::process() {
  if (!is_visible()) {
    // Closed at 5000, the textures go back on the first call after 15000. While the panel is
    // visible this test is skipped, and the next close starts a new wait.
    if (close_time != 0 && sys.last_ms - close_time > kTextureHoldMs) {
      give_back_textures();
      close_time = 0;
    }
  } else {
    // A cook who left the company mid-contest cannot cook.
    const CookCont* c = get_cook_cont();
    chosen_recipe() && c && c->get_chef(c->chef) ? cook_button.show() : cook_button.hide();
  }
  if (dish_actor) turn_preview();
  // The toggles follow the real state of the two panels on each call, so they also pop up when a
  // panel was closed by another route.
  recipe_menu_interface.is_open() ? recipe_button.push() : recipe_button.pop();
  chef_assignment_panel.is_visible() ? ingredient_button.push() : ingredient_button.pop();
}

// ---- the dialog box -------------------------------------------------------------------

void CCcksIn::open_dialog(i8 mode) {
  dialog_mode = u8(mode);
  const i16 W = cks_screen_w();
  const i16 y = cks_dialog_button_y(u8(mode));
  const i16 x1 = i16((W - kDialogWidth) / 2);
  if (mode == 1) {
    ok_button.set_rect(i16(x1 + 245), y, -1, -1);
    cancel_button.set_rect(i16(x1 + 275), y, -1, -1);
    ok_button.show();
    cancel_button.show();
  } else {
    ok_button.set_rect(i16(x1 + 275), y, -1, -1);
    ok_button.show();
    cancel_button.hide();
  }
}

// Returns true even when no button was hit, so that no other control reacts while a box is up.
bool CCcksIn::dialog_input() {
  if (ok_button.visible && ok_button.detect()) {
    CookCont* c = get_cook_cont();
    // In the quit box OK lifts the pause that HandleInput set, then finishes the contest with
    // false. In any other box it ends the cooking instead. Both ways close the panel.
    if (dialog_mode == 1) {
      dialog_mode = 0;
      ok_button.hide();
      sys.resume_game();
      if (c) c->finish(false);
    } else if (c) {
      c->end_cooking();
    }
    close();
    return true;
  }
  // Cancel only undoes the quit request: the box goes and the game runs on, with the contest
  // untouched.
  if (cancel_button.visible && cancel_button.detect()) {
    dialog_mode = 0;
    ok_button.hide();
    cancel_button.hide();
    sys.resume_game();
    return true;
  }
  return true;
}

// ---- input ----------------------------------------------------------------------------

bool CCcksIn::recipe_button_input() {
  if (!recipe_button.visible || !recipe_button.detect()) return false;
  RecipeIn& book = recipe_menu_interface;
  ingredient_button.pop();
  CookCont* c = get_cook_cont();
  // The button's state after the click decides: pushed opens the book, popped closes it.
  if (recipe_button.pushed) {
    // The book and the assignment panel are not left open together; ingredient_input closes the
    // book in the same way.
    if (chef_assignment_panel.is_visible()) chef_assignment_panel.close();
    book.set_open_flag();
    const Recipe* r = chosen_recipe();
    // While choosing, the book opens with the round's limits. In other phases it can only show the
    // recipe already chosen, and stays closed when there is none.
    if (c && c->phase == kContestEntered) {
      book.clear_selection();
      if (const CookContRound* round = current_round()) {
        std::vector<i16> ids(round->ingreds.begin(), round->ingreds.end());
        book.open(round->recipe_class, round->recipe_type, round->recipe, 0, round->min_ingreds, round->ingred_count(),
                  ids.data());
      } else {
        book.open(0, 0, 0, 0, 0, 0, nullptr);
      }
      // The selection was cleared above, so the contest's stored recipe is selected again once the
      // book is open.
      if (r) book.select_recipe(c->recipe);
      // The book's contest button takes the shown recipe for the round.
      book.contest.show();
      book.contest_prev.show();
      book.contest_next.show();
    } else if (r) {
      book.open(0, 0, 0, c->recipe, 0, 0, nullptr);
    } else {
      book.close();
      book.reset();
    }
  } else {
    book.close();
    book.reset();
  }
  return true;
}

bool CCcksIn::arrow_input() {
  const i32 n = i32(eligible_recipes.size());
  // With fewer than two eligible recipes there is nothing to switch to, so the arrows are not even
  // read.
  if (n < 2) return false;
  i32 at = recipe_index;
  if (left_button.visible && left_button.detect()) {
    // The choice wraps at both ends. With four recipes, left from 1 gives 0 and so becomes 4;
    // right from 4 gives 5 and so becomes 1.
    if (--at < 1) at = n;
  } else if (right_button.visible && right_button.detect()) {
    if (++at > n) at = 1;
  } else {
    return false;
  }
  recipe_index = i16(at);
  CookCont* c = get_cook_cont();
  if (c) {
    c->recipe = eligible_recipes[size_t(at - 1)];
    // The ingredients were picked for the former recipe, so they do not carry over.
    c->ingreds.clear(0);
  }
  const Recipe* r = chosen_recipe();
  show_recipe_model(r ? i16(r->catalogue_id) : 0);
  return true;
}

bool CCcksIn::ingredient_input() {
  if (!ingredient_button.visible || !ingredient_button.detect()) return false;
  CookCont* c = get_cook_cont();
  // Without a recipe the click is still used up, so the later input steps do not see it.
  if (!chosen_recipe() || !c) return true;
  recipe_button.pop();
  if (ingredient_button.pushed) {
    recipe_menu_interface.close();
    recipe_menu_interface.reset();
    UnitChef* chef = c->get_chef(c->chef);
    // The assignment panel shows the round's recipe and the contest's
    // chosen inventory records; its OK and reset write them back.
    cks_assignment_entry.recipe = i16(c->recipe);
    cks_assignment_entry.chosen.clear();
    for (i32 i = 1; i <= c->ingred_count(); ++i) cks_assignment_entry.chosen.push_back(i16(c->get_ingred(i)));
    // The panel keeps a pointer to this entry, which is why it lives at file scope and outlasts
    // the call.
    chef_assignment_panel.contest_entry = &cks_assignment_entry;
    chef_assignment_panel.open_for_contest(chef ? chef->f.record_no : 0);
  } else if (chef_assignment_panel.is_visible()) {
    chef_assignment_panel.close();
  }
  return true;
}

bool CCcksIn::cook_input() {
  if (!cook_button.visible || !cook_button.detect()) return false;
  CookCont* c = get_cook_cont();
  // With too few ingredients the click is used up but nothing starts.
  if (c && c->has_enough_ingredients()) {
    recipe_menu_interface.clear_selection();
    ++c->step;
    c->start_cooking();
    // A static member, so the reset holds for all units at once.
    Unit::waiting_time = 0;
  }
  return true;
}

// Pops every button before pushing one, so at most one is down. The ingredients are emptied even
// when the same chef is picked again. A position outside the buttons is still stored, but pushes
// none.
void CCcksIn::select_chef(i32 position) {
  CookCont* c = get_cook_cont();
  if (!c || !chef_buttons) return;
  for (auto& b : *chef_buttons) b->pop();
  c->chef = u16(position);
  if (position >= 1 && position <= i32(chef_buttons->size())) (*chef_buttons)[size_t(position - 1)]->push();
  c->ingreds.clear(0);
}

bool CCcksIn::chef_button_input() {
  if (!chef_buttons) return false;
  CookCont* c = get_cook_cont();
  for (size_t k = 0; k < chef_buttons->size(); ++k) {
    Button2D& b = *(*chef_buttons)[k];
    if (!b.visible || !b.detect()) continue;
    const i32 i = i32(k + 1);
    select_chef(i);
    UnitPlayer* avatar = followed_avatar();
    // With no unit followed, the skill list switches to the chosen chef. If the camera follows
    // another avatar of the player's side, marked by contest_kitchen -1, the view returns to the
    // overview; a followed rival leaves it as it is.
    if (place_view.followed_unit() == 0) {
      UnitChef* chef = c ? c->get_chef(i) : nullptr;
      build_skill_list(chef ? i16(chef->f.record_no) : 0);
    } else if (avatar && avatar->p.contest_kitchen == -1 && avatar->p.contest_slot != i) {
      show_overview();
    }
    return true;
  }
  return false;
}

// The order of the steps is the priority of the controls: each one runs only if nothing before it
// took the click. The dialog comes before all of them, as it must block them.
bool CCcksIn::HandleInput(u8 already_handled) {
  if (is_mini_game_open() || already_handled) return false;
  if (dialog_mode != 0) return dialog_input();
  RecipeIn& book = recipe_menu_interface;
  CookCont* c = get_cook_cont();
  bool handled = false;
  if (!book.is_open() && !chef_assignment_panel.is_visible() && quit_button.visible && quit_button.detect()) {
    // Paused here, and resumed by either button of the quit box.
    sys.pause_game();
    open_dialog(1);
    handled = true;
  }
  if (!handled) handled = recipe_button_input();
  if (c) handled = book.contest_input(*c, handled);
  if (!handled && c && c->phase == kContestEntered && !book.is_open()) handled = arrow_input();
  if (!handled && skill_scroll.visible && skill_scroll.detect() != 0) handled = true;
  if (!handled && !is_mini_game_open() && mini_game_button.visible && mini_game_button.detect()) {
    if (script_seam().tutorial_running()) {
      ++cc_cks_others.tutor_minimized;
      tutorial_panel.minimize();
    }
    start_mini_game();
    handled = true;
  }
  // Runs in several phases, unlike the steps below, so avatars can also be picked while the round
  // cooks or is judged.
  if (!handled && is_arena_click_allowed()) {
    const View3D* v = place_view.view3d;
    if (v && mouse.quick_click_in_area(v->x1, v->y1, v->x2, v->y2, 0)) pick_in_arena();
  }
  // What follows belongs to the choosing phase only: book pages, ingredients, the cook button and
  // the chef buttons.
  if (!c || c->phase != kContestEntered) return false;
  if (!handled && book.is_open()) handled = book.input();
  if (!handled) handled = ingredient_input();
  // An open book or assignment panel keeps the cook and chef buttons from being read.
  if (book.is_open() || chef_assignment_panel.is_visible()) return handled;
  if (!handled) handled = cook_input();
  if (!handled) handled = chef_button_input();
  return handled;
}

// ---- the mini-games -------------------------------------------------------------------

bool CCcksIn::is_mini_game_open() const { return any_mini_game_visible(); }

// Four games from stage 16 of campaign 1 and throughout campaign 2, otherwise three. Stage 15 of
// campaign 1 still gives 3.
i32 CCcksIn::mini_game_count() { return (game.campaign == 1 && game.stage >= 16) || game.campaign == 2 ? 4 : 3; }

bool CCcksIn::all_mini_games_played() const {
  for (i32 k = 1; k <= mini_game_count(); ++k)
    if (cc_mini_game_panel(k)->play_count < 2) return false;
  return true;
}

// A first draw that differs from the last game is taken whatever its play count. Only a repeat is
// checked: with three games and 2 drawn twice running, it draws again if game 1 or 3 has fewer
// than two plays, and otherwise allows 2 once more. After open the last game is 0, so the first
// draw always stands.
i32 CCcksIn::choose_mini_game() const {
  const i32 n = mini_game_count();
  i32 pick = misc.random_range(1, n);
  if (pick != last_mini_game) return pick;
  bool other_open = false;
  for (i32 k = 1; k <= n; ++k)
    if (k != pick && cc_mini_game_panel(k)->play_count < 2) other_open = true;
  if (!other_open) return pick;
  // Only another game below two plays can end this loop, and one exists.
  do pick = misc.random_range(1, n);
  while (cc_mini_game_panel(pick)->play_count >= 2 || pick == last_mini_game);
  return pick;
}

void CCcksIn::start_mini_game() {
  const i32 pick = choose_mini_game();
  last_mini_game = i16(pick);
  cc_mini_game_panel(pick)->open();
}

// ---- the arena ------------------------------------------------------------------------

UnitPlayer* CCcksIn::followed_avatar() {
  const i32 n = place_view.followed_unit();
  // Unit records count from 1, and 0 means that nobody is followed. The range test comes before
  // the lookups.
  if (n < 1 || n > unit_array.size() || unit_array.is_deleted(n)) return nullptr;
  Unit* u = unit_array[n];
  return u ? u->as_player() : nullptr;
}

const CookContCompetitor* CCcksIn::rival_of(const UnitPlayer& avatar) const {
  const CookContDef* d = get_cook_cont_def();
  const i32 team = avatar.p.contest_kitchen, member = avatar.p.contest_slot;
  // Teams and members count from 0 here. The player's side has team -1 and so yields null.
  if (!d || team < 0 || team >= d->team_count()) return nullptr;
  const CookContTeam& t = d->teams[size_t(team)];
  return member >= 0 && member < t.competitor_count() ? &t.competitors[size_t(member)] : nullptr;
}

i32 CCcksIn::rival_dish(const CookContCompetitor& c) const {
  const CookCont* cont = get_cook_cont();
  const CookContDef* d = get_cook_cont_def();
  if (!cont || !d) return 0;
  // In a final the dish comes from the entry that final_pick points at, not from the round number.
  if (d->is_final_contest()) {
    const i32 k = c.final_pick;
    const i32 id = k >= 0 && k < c.admit_count() ? c.admits[size_t(k)].recipe : 0;
    return recipe_res.has_id(id) ? id : 0;
  }
  for (const CookContAdmit& a : c.admits)
    if (a.round == cont->round) return recipe_res.has_id(a.recipe) ? a.recipe : 0;
  return 0;
}

// Asks only whether an entry exists, so it can be true where rival_dish gives 0 for an unknown
// recipe.
bool CCcksIn::rival_has_round_entry(const CookContCompetitor& c) const {
  const CookCont* cont = get_cook_cont();
  if (!cont) return false;
  for (const CookContAdmit& a : c.admits)
    if (a.round == cont->round) return true;
  return false;
}

void CCcksIn::pick_in_arena() {
  float hit[3];
  const u32 owners = (1u << kOwnerUnit) | (1u << kOwnerUnitHead);
  // Uses the point where the button went down, not where the pointer is now. The mask limits the
  // pick to units and their heads.
  Plane* plane = place_view.pick_actor(mouse.button[0].down_x, mouse.button[0].down_y, hit, ~0u, owners);
  Actor* actor = plane ? plane->owner_actor() : nullptr;
  ViewOwner owner;
  if (!actor || !view_owner_of(actor, owner) || (owner.type != kOwnerUnit && owner.type != kOwnerUnitHead) ||
      owner.number < 1 || owner.number > unit_array.size() || unit_array.is_deleted(owner.number)) {
    // A click on anything that is not a live unit returns to the overview.
    show_overview();
    return;
  }
  Camera3D cam{};
  // The current distance and vertical direction are read first, so that following the unit keeps
  // them.
  if (place_view.view3d) place_view.view3d->get_camera(&cam);
  place_view.camera_follow_unit(owner.number, cam.dist, cam.v_dir);
  UnitPlayer* avatar = unit_array[owner.number]->as_player();
  if (!avatar) return;
  CookCont* c = get_cook_cont();
  if (!c) return;
  if (avatar->p.contest_kitchen == -1) {
    show_recipe_model(0);
    const Recipe* r = chosen_recipe();
    // While choosing, the recipe is shown for any avatar of the player's side; during cooking only
    // for the chef who cooks.
    const bool show = c->phase == kContestEntered || (c->phase == kContestCooking && avatar->p.contest_slot == c->chef);
    if (r && show) show_recipe_model(i16(r->catalogue_id));
    UnitChef* chef = c->get_chef(avatar->p.contest_slot);
    // The cook can change only while choosing. select_chef also empties the ingredients, so it
    // must not run in later phases.
    if (c->phase == kContestEntered) select_chef(avatar->p.contest_slot);
    build_skill_list(chef ? i16(chef->f.record_no) : 0);
  } else {
    show_recipe_model(0);
    if (const CookContCompetitor* rival = rival_of(*avatar)) show_recipe_model(i16(rival_dish(*rival)));
  }
}

// Rules out each screen area that the panel covers, so that a click on a sheet or button does not
// also pick an avatar behind it.
bool CCcksIn::is_arena_click_allowed() const {
  const CookCont* c = get_cook_cont();
  if (!c || dialog_mode != 0 || recipe_menu_interface.is_open() || chef_assignment_panel.is_visible() ||
      is_mini_game_open())
    return false;
  for (const Button2D* b :
       {&recipe_button, &left_button, &right_button, &ingredient_button, &mini_game_button, &cook_button, &quit_button})
    if (cks_over(*b)) return false;
  if (skill_scroll.visible && mouse.in_area(skill_scroll.x1, skill_scroll.y1, skill_scroll.x2, skill_scroll.y2))
    return false;
  if (chef_buttons)
    for (const auto& b : *chef_buttons)
      if (mouse.in_area(b->x1, b->y1, b->x2, b->y2)) return false;
  const i32 W = cks_screen_w();
  const bool chosen = chosen_recipe() != nullptr;
  // The lower edges of the two sheets depend on whom the camera follows. For the cooking chef the
  // left sheet reaches 270 with a recipe and 195 without; for another chef of the player's side it
  // ends at 60. A rival's right sheet ends at 80.
  i32 right_bottom = 195, left_bottom = chosen ? 270 : 195;
  UnitPlayer* avatar = followed_avatar();
  if (avatar && avatar->p.contest_kitchen == -1) {
    left_bottom = avatar->p.contest_slot == c->chef ? (chosen ? 270 : 195) : 60;
  } else if (avatar) {
    right_bottom = 80;
    const CookContCompetitor* rival = rival_of(*avatar);
    left_bottom = rival && rival_has_round_entry(*rival) ? (c->phase == kContestCooking ? 270 : 195) : 60;
  }
  if (mouse.in_area(W - 170, 0, W - 1, right_bottom) || mouse.in_area(0, 0, 160, left_bottom)) return false;
  // The scroll position counts from 1. With 14 rows, position 1 leaves 14 and is capped at the
  // page of 10, while position 8 leaves 14 - 8 + 1 = 7.
  const i32 rows = std::min<i32>(kSkillPage, std::max<i32>(0, i32(skill_rows.size()) - skill_scroll.pos + 1));
  for (i32 k = 0; k < rows; ++k)
    if (mouse.in_area(W - 150, list_top + 14 + kRowStep * k, W - 22, list_top + 30 + kRowStep * k)) return false;
  return c->phase == kContestEntered || c->phase == kContestCooking || c->phase == kContestJudged;
}
