// The recipe book's object: creation and release, its modes, opening on
// filtered lists of the company's recipes, the choice of the shown recipe,
// the dish and plate in the book's scene, closing, resetting and the
// per-frame update.
#include "play/panels/manage/recipe_in.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "api/script_api.h"
#include "app/seams/script_seam.h"
#include "app/mouse_cursor.h"
#include "app/sys.h"
#include "app/vga_buf.h"
#include "core/camera3d.h"
#include "core/err.h"
#include "core/misc.h"
#include "core/screen_mode.h"
#include "game/ingredient.h"
#include "game/tables/ingred_res.h"
#include "game/tables/item_res.h"
#include "game/tables/recipe_res.h"
#include "gfx/texture.h"
#include "gfx/texture_manager.h"
#include "mesh/actor.h"
#include "mesh/plane.h"
#include "play/panels/manage/dish_preview.h"
#include "play/panels/manage/supp_in.h"
#include "scene/bmp_res.h"
#include "scene/light3d.h"
#include "scene/view3d.h"
#include "ui/font_2d.h"
#include "ui/panel_actor_list.h"
#include "view/base_view.h"
#include "view/city_view.h"
#include "view/place.h"
#include "view/place_view.h"
#include "play/minigame/cook_cont.h"
#include "world/firm/firm.h"
#include "world/food/food_menu.h"
#include "world/food/ingredient_array.h"
#include "world/food/recipe_array.h"

RecipeIn recipe_menu_interface;
BmpRes recipe_menu_res;

namespace {

// The pitch is pi / 4 radians, so the camera looks down on the dish at 45 degrees. Both the book's
// view and the pop-up's view take these values through `view_setup`.
constexpr float kDishPitch = 0.7853982f, kDishDistance = 21.0f, kDishZoom = 8.0f, kDishFar = 16392.0f;

// An image name is the tab's prefix plus one of these endings. The disabled image has no field
// here because its ending is "DI" for all tabs, added in `create`.
struct TabImages {
  const char* prefix;
  const char* up;
  const char* down;
  const char* over;
};

// Index t holds the images of dish type t + 1, the same shift as in `slots`, so the order of the
// entries must follow the type numbers. Entry 1 gives "AppetiOF", "AppetiON", "AppetiH" and
// "AppetiDI".
constexpr TabImages kTabs[RecipeIn::kTypes] = {
    {"breakf", "UP", "DN", "HL"}, {"Appeti", "OF", "ON", "H"},  {"Soup", "OF", "ON", "H"},
    {"MainCo", "OF", "ON", "H"},  {"Desser", "OF", "ON", "H"},  {"HotCof", "UP", "DN", "HL"},
    {"IceCof", "UP", "DN", "HL"}, {"Tea", "UP", "DN", "HL"},    {"OthDk", "UP", "DN", "HL"},
    {"Food", "UP", "DN", "HL"},   {"Cake", "UP", "DN", "HL"},   {"Pastry", "UP", "DN", "HL"},
    {"Sorbet", "UP", "DN", "HL"}, {"PubGel", "UP", "DN", "HL"}, {"Bever", "UP", "DN", "HL"}};

void rb_button(Button2D& b, i32 x, i32 y, const char* up, const char* down, const char* over, const char* disabled,
               u8 visible = 1) {
  b.create(i16(x), i16(y), &recipe_menu_res, up, down, over, disabled, 1, 0, 0, 1, visible, 0, 0, 0);
}

// Record numbers start at 1 and 0 means no recipe, so callers can pass an unset field and get
// null, just as they do for a deleted record.
Recipe* live_recipe(i32 r) { return r > 0 && !recipe_array.is_deleted(r) ? recipe_array[r] : nullptr; }

// The recipe's dish type in the viewed restaurant (its default type
// without one); 0 for a recipe that is gone.
i32 type_of(i32 r) {
  const Recipe* rec = live_recipe(r);
  if (!rec || !recipe_res.has_id(rec->catalogue_id)) return 0;
  return recipe_type_for_firm(recipe_res[rec->catalogue_id], RecipeIn::viewed_firm());
}

// A live recipe sorts before one that is gone, and two that are gone compare equal. This keeps the
// order consistent, as the sort requires. Names compare byte by byte, so case counts.
bool name_before(const std::unique_ptr<Button2D>& a, const std::unique_ptr<Button2D>& b) {
  const Recipe* ra = live_recipe(i32(a->tag));
  const Recipe* rb = live_recipe(i32(b->tag));
  if (!ra || !rb) return ra != nullptr && rb == nullptr;
  return std::strcmp(ra->name, rb->name) < 0;
}

// The row has no position or size of its own yet. Its tag carries the recipe's record number, and
// that tag is how selection, sorting and `recipe_of_row` get back from a row to its recipe.
std::unique_ptr<Button2D> make_row(i32 recipe) {
  auto b = std::make_unique<Button2D>();
  b->create_custom(0, 0, 0, 0, &RecipeIn::paint_recipe_row, 1, 0, 0, 1, 1);
  b->set_tag(u32(recipe));
  return b;
}

void view_setup(View3D& v, i32 vx1, i32 vy1, i32 vx2, i32 vy2, Scene* scene) {
  dish_preview::setup_view(v, vx1, vy1, vx2, vy2, scene, kDishZoom, kDishFar, kDishPitch, kDishDistance);
}

}  // namespace

// ---- shared helpers -------------------------------------------------------------

Recipe* RecipeIn::shown() const { return live_recipe(recipe); }

Firm* RecipeIn::viewed_firm() { return city_view.get_viewed_firm(); }

FoodMenu* RecipeIn::viewed_menu() {
  // Null covers three cases: no viewed restaurant, a restaurant without a menu, and a menu record
  // that has been deleted.
  const Firm* f = viewed_firm();
  if (!f || !f->food_menu_recno || food_menu_array.is_deleted(f->food_menu_recno)) return nullptr;
  return food_menu_array[f->food_menu_recno];
}

RecipeTypeSlot* RecipeIn::current_slot() {
  // `type_index` is -1 while no tab is chosen, so callers must expect null.
  return type_index >= 0 && type_index < kTypes ? &slots[type_index] : nullptr;
}

const RecipeTypeSlot* RecipeIn::current_slot() const {
  return type_index >= 0 && type_index < kTypes ? &slots[type_index] : nullptr;
}

bool RecipeIn::ingredient_secret(i32 id) { return ingred_res.has_id(id) && ingred_res[id].t_flag != 0; }

bool RecipeIn::place_contest_shown() { return place_view.current_mode().is_mode2(); }

i32 RecipeIn::contest_phase() {
  // -1 stands both for a screen that shows no contest place and for a place without a contest, so
  // a caller can't tell these apart by the phase alone.
  if (!place_contest_shown()) return -1;
  const Place* p = place_view.get_place();
  const CookCont* c = p ? cook_cont_array[p->cook_cont] : nullptr;
  return c ? i32(c->phase) : -1;
}

// ---- creation and release -------------------------------------------------------

void RecipeIn::create() {
  // The book is centred, and x2 and y2 are the last pixels inside it. On a screen 1024 wide, x1 is
  // (1024 - 631) / 2 = 196 and x2 is 196 + 631 - 1 = 826.
  const i32 W = screen_layout.width, H = screen_layout.height;
  x1 = i16((W - kWidth) / 2), y1 = i16((H - kHeight) / 2);
  x2 = i16(x1 + kWidth - 1), y2 = i16(y1 + kHeight - 1);
  bitmap_set = &recipe_menu_res;
  picture_set = &recipe_preview_res;
  const i32 X = x1, Y = y1;
  // Several buttons share a place: `duplicate` with `contest` at X + 124, `to_menu` with
  // `contest_prev` at X + 160, `designer` with `contest_next` at X + 196, and `all_recipes` with
  // `menu_recipes` at X + 232. One of a pair has to be hidden while the other shows;
  // `mode_buttons`, `update` and `close` see to that.
  rb_button(duplicate, X + 124, Y + 364, "DupliOF", "DupliON", "DupliH", nullptr);
  rb_button(close_button, X + 607, Y, "closeUP", "closeDN", "closeHL", nullptr);
  close_button.set_tooltip("CloseInt");
  rb_button(to_menu, X + 160, Y + 364, "TofoodOF", "TofoodON", "TofoodH", "TofoodDS");
  to_menu.set_disabled_tooltip("TofoodDS");
  rb_button(designer, X + 196, Y + 364, "FoodMeUp", "FoodMeDn", "FoodMeHl", "FoodMeDs");
  designer.set_disabled_tooltip("FoodMeDS");
  rb_button(all_recipes, X + 232, Y + 364, "trecipUP", "trecipDN", "trecipHL", "trecipDS", 0);
  all_recipes.set_disabled_tooltip("trecipDS");
  rb_button(menu_recipes, X + 232, Y + 364, "tfoodUP", "tfoodDN", "tfoodHL", "tfoodDS");
  menu_recipes.set_disabled_tooltip("trecipDS");
  rb_button(group_left, X + 78, Y + 17, "left_u", "left_d", "left_o", nullptr);
  rb_button(group_right, X + 252, Y + 17, "right_u", "right_d", "right_o", nullptr);
  rb_button(contest, X + 124, Y + 364, "ccU", "ccD", "ccH", nullptr, 0);
  rb_button(contest_prev, X + 160, Y + 364, "ccLeftUp", "ccLeftDn", "ccLeftHl", nullptr, 0);
  rb_button(contest_next, X + 196, Y + 364, "ccRighUp", "ccRighDn", "ccRighHl", nullptr, 0);
  rb_button(prev_recipe, X + 11, Y + 55, "ArLeUn", "ArLeSe", "ArLeH", nullptr);
  prev_recipe.set_tooltip("PrevReci");
  rb_button(next_recipe, X + 251, Y + 55, "ArRiUn", "ArRiSe", "ArRiH", nullptr);
  next_recipe.set_tooltip("NextReci");
  static constexpr i32 kTabX[5] = {94, 126, 158, 190, 222};
  // The fifteen tabs use five positions, so tabs 0, 5 and 10 all lie at X + 94. `show_group`
  // decides which of the overlapping tabs is visible.
  for (i32 t = 0; t < kTypes; ++t) {
    const TabImages& m = kTabs[t];
    char up[16], down[16], over[16], dis[16];
    std::snprintf(up, sizeof up, "%s%s", m.prefix, m.up);
    std::snprintf(down, sizeof down, "%s%s", m.prefix, m.down);
    std::snprintf(over, sizeof over, "%s%s", m.prefix, m.over);
    std::snprintf(dis, sizeof dis, "%sDI", m.prefix);
    slots[t].tab.create(i16(X + kTabX[t % 5]), i16(Y + 10), &recipe_menu_res, up, down, over, dis, 1, 0, 0, 1, 1, 0, 0,
                        0);
  }
  // Laid out in screen pixels like the rest of the book: a scaled track
  // would put the thumb (and its drag) below the list, over the bottom bar.
  scroll.create(i16(X + 253), i16(Y + 96), i16(X + 263), i16(Y + 384), kDropRows, &RecipeIn::paint_scroll_bar, 0, 1, 1);
  scroll.set_range(1, 1, 1);
  scroll.set_view_rect(x1, y1, x2, y2);
  scroll.enable_wheel();
  confirm.create(i16((W - 311) / 2), i16((H - 150) / 2), 311, 150, 1, &font_verdana_12_bold, 1, 200);
  confirm.clear_open_flag();
  view_popup.create(i16((W - 300) / 2), i16((H - 340) / 2), 300, 340, 0, &font_verdana_12_bold, 1, 200);
  view_popup.clear_open_flag();
  message.create(i16((W - 311) / 2), i16((H - 150) / 2), 311, 150, 0, &font_verdana_12_bold, 1, 200);
  message.clear_open_flag();
  row = 0, type_index = -1, recipe = 0, price = 0;
  open_flag = dropdown_open = menu_only = menu_section = script_mode = offer_mode = ingredients_mode = 0;

  scene.init();
  // The non-throwing `new` gives null on failure, which lets the shortage be reported through
  // `err` instead of by an exception.
  dish_view.reset(new (std::nothrow) View3D);
  if (!dish_view) err.out_of_memory();
  view_setup(*dish_view, X + 15, Y + 205, X + 265, Y + 345, &scene);
  actors.reset(new (std::nothrow) PanelActorList);
  if (!actors) err.out_of_memory();
  actors->init();
  required_rows.clear();
  optional_rows.clear();
  popup_view.reset(new (std::nothrow) View3D);
  if (!popup_view) err.out_of_memory();
  // This repeats the origin and the 300 by 340 size given to `view_popup` above, and the two must
  // change together or the dish is drawn outside its pop-up. Both views look at the same `scene`,
  // so one dish actor serves both.
  const i32 px = (W - 300) / 2, py = (H - 340) / 2;
  view_setup(*popup_view, px + 15, py + 25, px + 275, py + 250, &scene);
  created = 1;
}

void RecipeIn::destroy() {
  // `created` makes a second call, or a call before `create`, do nothing.
  if (!created) return;
  // The actors have to leave first, because removing them needs both the scene and the actor list
  // that are torn down below.
  remove_actors();
  scene.deinit();
  if (menu_texture) texture_manager.release_texture(menu_texture);
  menu_texture = nullptr;
  for (Button2D* b : {&duplicate, &close_button, &to_menu, &designer, &all_recipes, &menu_recipes, &group_left,
                      &group_right, &contest, &contest_prev, &contest_next, &prev_recipe, &next_recipe})
    b->destroy();
  empty_slots();
  for (RecipeTypeSlot& s : slots) s.tab.destroy();
  scroll.destroy();
  confirm.destroy();
  view_popup.destroy();
  message.destroy();
  required_rows.clear();
  optional_rows.clear();
  if (interface_texture) texture_manager.release_texture(interface_texture);
  if (picture_texture) texture_manager.release_texture(picture_texture);
  interface_texture = picture_texture = nullptr;
  actors.reset();
  if (dish_view) dish_view->deinit();
  if (popup_view) popup_view->deinit();
  dish_view.reset();
  popup_view.reset();
  open_flag = 0;
  close_time = 0;
  created = 0;
}

// ---- the 3D dish ----------------------------------------------------------------

void RecipeIn::remove_actors() {
  dish_preview::remove(actors.get(), scene, dish_actor);
  dish_preview::remove(actors.get(), scene, plate_actor);
}

void RecipeIn::setup_lights() {
  // `open` calls this after building the lists but before choosing a recipe. Run after the choice,
  // it would take away the dish that `show_recipe` had just put in the scene.
  remove_actors();
  dish_preview::reset_scene(scene, kDishPitch);
}

// ---- modes ------------------------------------------------------------------------

void RecipeIn::mode_buttons(bool player_mode) {
  // Player mode shows the editing buttons; the other modes put the contest button in their place.
  // The contest arrows start hidden in both cases.
  for (Button2D* b : {&duplicate, &to_menu, &designer}) player_mode ? b->show() : b->hide();
  player_mode ? contest.hide() : contest.show();
  for (Button2D* b : {&contest_prev, &contest_next}) b->hide();
  // In player mode these two are left alone, since `update` picks between them on each pass.
  if (!player_mode)
    for (Button2D* b : {&all_recipes, &menu_recipes}) b->hide();
}

void RecipeIn::clear_selection() {
  // Clearing `recipe` stops `open` from going back to the recipe shown earlier, and clearing
  // `menu_only` makes it build the filtered lists instead of the restaurant's menu.
  row = 0, type_index = -1, recipe = 0, price = 0;
  dropdown_open = 0, menu_section = 0, menu_only = 0;
}

void RecipeIn::open_for_selected_firm() {
  // The restaurant's cuisine class becomes the filter. Without a viewed restaurant the book opens
  // unfiltered.
  if (const Firm* f = viewed_firm())
    open(f->cuisine_class, 0, 0, 0, 0, 0, nullptr);
  else
    open(0, 0, 0, 0, 0, 0, nullptr);
}

void RecipeIn::open_recipe_menu(i32 res_id) {
  // At most one of the three mode flags is set at a time, so each opening method sets its own and
  // clears the other two.
  script_mode = 1, offer_mode = 0, ingredients_mode = 0;
  mode_buttons(false);
  contest.set_tooltip("ccView");
  clear_selection();
  open(0, 0, res_id, 0, 0, 0, nullptr);
  // Just the tab of this dish's type stays enabled: type 3 enables slot 2. An unknown catalogue id
  // gives type 0, which matches no slot and so disables all the tabs.
  const i32 t = recipe_res.has_id(res_id) ? recipe_type_for_firm(recipe_res[res_id], viewed_firm()) : 0;
  for (i32 i = 0; i < kTypes; ++i) slots[i].tab.enabled = u8(i == t - 1);
  // `open` fills the book but doesn't raise this flag, so whoever opens the book must set it as
  // well.
  open_flag = 1;
}

void RecipeIn::open_for_offer(i32 res_id) {
  offer_mode = 1, script_mode = 0, ingredients_mode = 0;
  mode_buttons(false);
  clear_selection();
  open(0, 0, res_id, 0, 0, 0, nullptr);
  const i32 t = recipe_res.has_id(res_id) ? recipe_type_for_firm(recipe_res[res_id], viewed_firm()) : 0;
  // As in `open_recipe_menu`, the customer's dish keeps its own tab enabled and the player can't
  // browse to other types.
  for (i32 i = 0; i < kTypes; ++i) slots[i].tab.enabled = u8(i == t - 1);
  open_flag = 1;
}

void RecipeIn::open_for_ingredients() {
  ingredients_mode = 1, script_mode = 0, offer_mode = 0;
  mode_buttons(false);
  clear_selection();
  open_for_selected_firm();
  open_flag = 1;
}

// ---- opening and lists ------------------------------------------------------------

void RecipeIn::open(i32 recipe_class, i32 type, i32 res_id, i32 rec, i32 min_match, i32 ingredient_count,
                    const i16* ingredient_ids) {
  // The textures outlive `close` for a while, so a quick reopening finds them still loaded and
  // skips the fetch.
  if (!interface_texture) interface_texture = texture_manager.get_texture("RECIPGEN", TextureManager::kKind2D, 0, 0);
  if (!picture_texture) picture_texture = texture_manager.get_texture("RECIPREV", TextureManager::kKind2D, 0, 0);
  // On the menu view the filter arguments go unused for the lists; the rows come from the viewed
  // restaurant's menu.
  if (menu_only)
    build_menu_lists();
  else
    build_lists(recipe_class, type, res_id, rec, min_match, ingredient_count, ingredient_ids);
  setup_lights();

  ScriptApi& script = script_api();
  // At this tutorial step the book has to open on one particular dish. The search runs from the
  // highest record down, so of several live recipes for that dish the one with the highest record
  // number is taken.
  if (script_seam().tutorial_running() && script.tutorial_id() == 6 && script.tutorial_step() == 24) {
    const i16 id = recipe_res.search("STUFFEDP");
    for (i32 r = recipe_array.size(); r >= 1; --r)
      if (const Recipe* x = live_recipe(r); x && id > 0 && x->catalogue_id == id) {
        recipe = r;
        break;
      }
  }

  bool chosen = false;
  // The recipe shown before is kept if the new lists still hold it. It is looked for in the slot
  // of its usual type in the viewed restaurant.
  if (shown()) {
    const i32 t = type_of(recipe);
    if (t >= 1 && t <= std::min(RecipeRes::type_count(), kTypes)) {
      const auto& list = slots[t - 1].rows;
      for (auto it = list.rbegin(); it != list.rend() && !chosen; ++it)
        if (i32((*it)->tag) == recipe) chosen = true;
      if (chosen) select_recipe(recipe);
    }
  }
  // Otherwise the first row of the first tab that has any rows is chosen. `row` counts from 1
  // while the vector counts from 0, hence row 1 with `rows[0]`.
  if (!chosen) {
    for (i32 i = 0; i < kTypes; ++i) {
      if (slots[i].rows.empty()) continue;
      type_index = i;
      push_tab(i);
      scroll.set_range(1, i32(slots[i].rows.size()), 1);
      row = 1;
      recipe = i32(slots[i].rows[0]->tag);
      push_only(slots[i], 1);
      show_recipe();
      break;
    }
  }

  // The narrowest filter decides the tab group: a single recipe, then a catalogue dish, a type,
  // and a cuisine class. With no filter the group already shown stays, unless it is unset or out
  // of range.
  if (const Recipe* r = live_recipe(rec); r && recipe_res.has_id(r->catalogue_id))
    show_group(RecipeRes::class_group(recipe_res[r->catalogue_id].main_class()));
  else if (res_id && recipe_res.has_id(res_id))
    show_group(RecipeRes::class_group(recipe_res[res_id].main_class()));
  else if (type)
    show_group(RecipeRes::type_group(type));
  else if (recipe_class)
    show_group(RecipeRes::class_group(recipe_class));
  else if (shown_group == 0 || shown_group > RecipeRes::class_group_count())
    show_group(1);

  // The group arrows appear just for an unfiltered book with more than one group. A filter has
  // already fixed the group, so there is nothing to leaf through.
  const bool arrows = !recipe_class && !type && !res_id && !rec && RecipeRes::class_group_count() > 1;
  for (Button2D* b : {&group_left, &group_right}) arrows ? b->show() : b->hide();
}

void RecipeIn::empty_slots() {
  for (RecipeTypeSlot& s : slots) {
    // Each button gets its `destroy` call before `clear` frees it.
    for (auto it = s.rows.rbegin(); it != s.rows.rend(); ++it) (*it)->destroy();
    s.rows.clear();
  }
}

void RecipeIn::build_lists(i32 recipe_class, i32 type, i32 res_id, i32 rec, i32 min_match, i32 ingredient_count,
                           const i16* ingredient_ids) {
  empty_slots();
  const i32 types = std::min(RecipeRes::type_count(), kTypes);
  // A given record bypasses all the other filters and yields at most one row.
  if (rec == 0) {
    for (i32 r = 1; r <= recipe_array.size(); ++r) {
      const Recipe* R = live_recipe(r);
      if (!R || !recipe_res.has_id(R->catalogue_id)) continue;
      if (res_id && R->catalogue_id != res_id) continue;
      const RecipeInfo& info = recipe_res[R->catalogue_id];
      // The slot starts as the dish's type in the viewed restaurant. A type filter replaces it,
      // and a class filter picks the type for that class if no type was asked for. With type 4 and
      // a class both given, a recipe must match both and lands in `slots[3]`.
      i32 t = recipe_type_for_firm(info, viewed_firm());
      if (type) {
        if (!info.find_type(type)) continue;
        t = type;
      }
      if (recipe_class) {
        if (!info.find_class(recipe_class)) continue;
        if (!type) t = info.type_for_class(recipe_class);
      }
      // The ingredient filter needs the threshold, the count and the list together; if one is
      // missing it is skipped. With three ingredients and a `min_match` of 2, a recipe using one
      // of them is dropped and a recipe using two stays.
      if (min_match && ingredient_count && ingredient_ids) {
        i32 held = 0;
        for (i32 i = 0; i < ingredient_count; ++i)
          if (R->find_ingredient(u16(ingredient_ids[i]))) ++held;
        if (held < min_match) continue;
      }
      // Type 0 means the dish has no type here. It must be dropped, since the slot index is t - 1.
      if (t < 1 || t > types) continue;
      slots[t - 1].rows.push_back(make_row(r));
    }
  } else if (live_recipe(rec)) {
    const i32 t = type_of(rec);
    if (t >= 1 && t <= types) slots[t - 1].rows.push_back(make_row(rec));
  }
  // The rows were added in record order and the sort is stable, so recipes of the same name stay
  // in that order.
  for (RecipeTypeSlot& s : slots) std::stable_sort(s.rows.begin(), s.rows.end(), name_before);
}

void RecipeIn::build_menu_lists() {
  empty_slots();
  const FoodMenu* m = viewed_menu();
  const i32 types = std::min(RecipeRes::type_count(), kTypes);
  // Dishes count from 1. Without a menu the loop doesn't run and all the lists stay empty.
  for (i32 d = 1; m && d <= m->dish_count(); ++d) {
    const FoodMenuDish* dish = m->get_dish(d);
    if (!dish || !live_recipe(dish->recipe)) continue;
    const i32 t = type_of(dish->recipe);
    if (t >= 1 && t <= types) slots[t - 1].rows.push_back(make_row(dish->recipe));
  }
  for (RecipeTypeSlot& s : slots) std::stable_sort(s.rows.begin(), s.rows.end(), name_before);
}

// `n` counts from 1, like `row`. The result is 0, meaning no recipe, when no tab is chosen or n is
// out of range.
i32 RecipeIn::recipe_of_row(i32 n) const {
  const RecipeTypeSlot* s = current_slot();
  if (!s || n < 1 || n > i32(s->rows.size())) return 0;
  return i32(s->rows[size_t(n - 1)]->tag);
}

void RecipeIn::push_only(RecipeTypeSlot& slot, i32 position) {
  // The rows work like radio buttons: one is pushed and the rest pop up. Position 0 matches none
  // and releases them all.
  for (size_t i = 0; i < slot.rows.size(); ++i) i32(i) + 1 == position ? slot.rows[i]->push() : slot.rows[i]->pop();
}

void RecipeIn::push_tab(i32 index) {
  for (i32 i = 0; i < kTypes; ++i) i == index ? slots[i].tab.push() : slots[i].tab.pop();
}

void RecipeIn::select_recipe(i32 r) {
  if (!live_recipe(r)) return;
  recipe = r;
  // All the slots are walked, not just the current one, so a row left pushed under another tab is
  // released too. Finding the row also sets `row` and `type_index`, which the scroll bar and
  // `push_tab` below depend on.
  for (i32 i = 0; i < kTypes; ++i) {
    auto& list = slots[i].rows;
    for (i32 k = i32(list.size()); k >= 1; --k) {
      if (i32(list[size_t(k - 1)]->tag) == r) {
        list[size_t(k - 1)]->push();
        row = i16(k);
        type_index = i;
      } else {
        list[size_t(k - 1)]->pop();
      }
    }
  }
  if (const RecipeTypeSlot* s = current_slot(); s && row >= 1)
    scroll.set_range(1, std::max<i32>(1, i32(s->rows.size())), row);
  push_tab(type_index);
  show_recipe();
}

void RecipeIn::show_group(i32 g) {
  // 0 is no group, and a repeated group needs no work. `shown_group` starts at 0, so the first
  // real group always sets the tabs' visibility.
  if (g == 0 || g == shown_group) return;
  shown_group = i16(g);
  for (i32 t = 0; t < kTypes; ++t) RecipeRes::type_group(t + 1) == g ? slots[t].tab.show() : slots[t].tab.hide();
}

void RecipeIn::show_recipe() {
  Recipe* R = shown();
  // The price is the recipe's own, but on the menu view the price set for that dish on the
  // restaurant's menu replaces it.
  if (R) {
    price = R->price;
    if (menu_only)
      if (const FoodMenu* m = viewed_menu())
        if (const i32 d = m->find_dish(u16(recipe)))
          if (const FoodMenuDish* dish = m->get_dish(d)) price = dish->price();
  }
  // The old rows and actors go before the early return, so a recipe that is gone doesn't leave the
  // former dish and ingredients on show.
  build_ingredient_rows();
  remove_actors();
  if (!R || !actors || !recipe_res.has_id(R->catalogue_id)) return;
  RecipeInfo& info = recipe_res[R->catalogue_id];
  dish_actor = dish_preview::add_model(*actors, scene, info.get_model(0), ColorRGBA(0, 0, 0, 0), 0);
  // The plate is an actor of its own in the same scene, added for dishes the catalogue marks as
  // served on one.
  if (info.on_plate)
    plate_actor =
        dish_preview::add_model(*actors, scene, dish_preview::plate_model(), ColorRGBA(255, 255, 255, 255), 25.0f);
}

void RecipeIn::build_ingredient_rows() {
  required_rows.clear();
  optional_rows.clear();
  const Recipe* R = shown();
  if (!R || !recipe_res.has_id(R->catalogue_id)) return;
  const RecipeInfo& info = recipe_res[R->catalogue_id];
  for (i32 i = 1; i <= R->ingredient_count(); ++i) {
    const Ingredient* g = R->get_ingredient(i);
    if (!g) continue;
    const bool secret = ingredient_secret(g->ingredient);
    // An ingredient the catalogue entry doesn't list gets position 0 and isn't optional. It goes
    // with the required rows unless it is secret, because secret ones join the optional rows.
    const i32 at = info.find_ingredient(g->ingredient);
    const bool optional = at > 0 && info.get_ingredient(at).optional;
    auto r = std::make_unique<RecipeIngredientRow>();
    r->ingredient = u16(g->record);
    r->row.create_custom(0, 0, 0, 0, &RecipeIn::paint_ingredient_row, 1, 0, 0, 1, 1);
    // The first tag is the ingredient's record and the second its 1-based position in the recipe,
    // so a handler can reach either from the row.
    r->row.set_tag(g->record);
    r->row.set_tag2(u32(i));
    if (secret) r->row.set_tooltip("SECRETIN");
    rb_button(r->quality_up, 0, 0, "right_u", "right_d", "right_o", nullptr);
    r->quality_up.set_tooltip("InIngrQu");
    rb_button(r->quality_down, 0, 0, "left_u", "left_d", "left_o", nullptr);
    r->quality_down.set_tooltip("DeIngrQu");
    // The enable and disable buttons start hidden, unlike the quality and supplier buttons.
    rb_button(r->enable, 0, 0, "enableU", "enableD", "enableH", nullptr, 0);
    r->enable.set_tooltip("IngrEnab");
    rb_button(r->disable, 0, 0, "disableU", "disableD", "disableH", nullptr, 0);
    r->disable.set_tooltip("IngrDisa");
    rb_button(r->supplier, 0, 0, "ss_U", "ss_D", "ss_H", nullptr);
    (optional || secret ? optional_rows : required_rows).push_back(std::move(r));
  }
}

// ---- closing, reset and update ----------------------------------------------------

void RecipeIn::close() {
  // The recipe on show when the book closes is marked as viewed.
  if (Recipe* R = shown()) R->viewed = 1;
  for (PopUpWin* p : {&confirm, &view_popup, &message}) p->clear_open_flag();
  dropdown_open = 0, open_flag = 0, menu_section = 0;
  script_mode = offer_mode = ingredients_mode = 0;
  if (supplier_panel.is_created() && supplier_panel.is_visible()) supplier_panel.close();
  // This undoes `mode_buttons`, so the next plain opening has the player's buttons again after a
  // script, an offer or an ingredients visit.
  for (Button2D* b : {&duplicate, &to_menu, &designer}) b->show();
  for (Button2D* b : {&contest, &contest_prev, &contest_next, &group_left, &group_right}) b->hide();
  reset();
  close_time = Misc::get_time();
  // 0 means that no release is pending, so a clock reading of exactly 0 is stored as 1.
  if (!close_time) close_time = 1;
  dropdown_time = 0;
}

void RecipeIn::reset() {
  // `recipe` is left as it is, which lets the next `open` return to the same recipe. A caller that
  // wants a fresh start clears it too, as `update` does. `open_flag` isn't touched either, so
  // resetting doesn't close the book.
  type_index = -1;
  row = 0, menu_section = 0, menu_only = 0;
  mouse_cursor.set_cursor(1);
  for (RecipeTypeSlot& s : slots) s.tab.pop();
  std::fill(std::begin(last_recipe), std::end(last_recipe), i16(0));
  empty_slots();
  required_rows.clear();
  optional_rows.clear();
  if (menu_texture) texture_manager.release_texture(menu_texture);
  menu_texture = nullptr;
  remove_actors();
  scene.clear(nullptr);
}

void RecipeIn::turn_view(View3D* view, float radians) {
  if (!view) return;
  Camera3D cam{};
  view->get_camera(&cam);
  // The yaw is brought back into the range above -pi up to pi, so it can't grow without end as the
  // dish turns. For example, 3.1 + 0.1 = 3.2 becomes 3.2 - 6.2832 = -3.0832.
  float yaw = cam.h_dir + radians;
  constexpr float kPi = 3.14159265f;
  while (yaw > kPi) yaw -= 2 * kPi;
  while (yaw <= -kPi) yaw += 2 * kPi;
  cam.h_dir = yaw;
  view->set_camera(&cam);
}

void RecipeIn::update() {
  if (!created) return;
  if (open_flag) {
    // The switch between all recipes and menu recipes belongs to the player's own book. In the
    // other modes both buttons must stay hidden, so they are skipped here.
    if (!place_contest_shown() && !script_mode && !offer_mode && !ingredients_mode) {
      if (menu_only) {
        all_recipes.show();
        menu_recipes.hide();
        // The restaurant went out of view while its menu was listed. Its lists are dropped and the
        // book, still open, is filled again with the unfiltered recipes; `recipe` is cleared so
        // that the choice starts at the first row.
        if (!viewed_firm()) {
          reset();
          recipe = 0;
          menu_only = 0;
          open(0, 0, 0, 0, 0, 0, nullptr);
        }
      } else {
        all_recipes.hide();
        if (!menu_recipes.visible) menu_recipes.show();
        menu_recipes.enabled = viewed_firm() ? 1 : 0;
      }
    }
    if (dish_actor) {
      // The angle follows elapsed time, not frames, so the speed is the same at any frame rate. A
      // 35 ms frame turns the dish by 0.005 radians, and a full turn takes about 44 seconds.
      const float turn = float(sys.elapsed_ms) / kTurnMsPerRadian;
      turn_view(dish_view.get(), turn);
      if (view_popup.is_open()) turn_view(popup_view.get(), turn);
    }
    return;
  }
  // This is reached just while the book is closed, so its textures can't be released under an open
  // book. They go ten seconds after closing, and `open` fetches them again when needed.
  if (close_time && Misc::get_time() - close_time >= kTextureHoldMs) {
    if (interface_texture) texture_manager.release_texture(interface_texture);
    if (picture_texture) texture_manager.release_texture(picture_texture);
    interface_texture = picture_texture = nullptr;
    close_time = 0;
  }
}
