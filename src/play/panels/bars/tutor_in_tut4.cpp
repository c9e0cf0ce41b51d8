// Tutorial 4, building and recipes: a kitchen on the storey below the top,
// a food lift and a hot pass placed there, the storey buttons, item sets,
// the recipe book's desserts and "CREPESMA", a fridge, the ingredient rows
// and a copied recipe. Nothing advances, draws or passes (beyond the gate)
// without a restaurant and storey on view; rooms, items, sets and recipes
// are looked up again each frame by record number.
#include "app/mouse.h"
#include "game/tables/item_set_res.h"
#include "game/tables/recipe_res.h"
#include "play/panels/bars/inter_in.h"
#include "play/panels/bars/tutor_in.h"
#include "play/panels/manage/recipe_in.h"
#include "play/script/tutorial.h"
#include "scene/view3d.h"
#include "view/city_view.h"
#include "world/firm/firm.h"
#include "world/firm/floor.h"
#include "world/firm/item.h"
#include "world/firm/item_set.h"
#include "world/firm/room.h"
#include "world/food/recipe_array.h"

namespace {

// The kitchen: room kind 1; sets of type 1.
constexpr i16 kTut4Kitchen = 1, kTut4SetType = 1;
// Item classes and types the steps count (0: any).
constexpr i16 kTut4LiftClass = 9, kTut4KitchenClass = 4, kTut4HotPassType = 19, kTut4FridgeType = 14;
constexpr i32 kTut4LiftType = 66;
// The catalogue's pages and categories the arrows lead to.
constexpr i16 kTut4ItemPage = 7, kTut4SetPage = 1, kTut4SetCategory = 1, kTut4SecondSetCategory = 2;
// The recipe book's dessert course and the recipe to find.
constexpr i32 kTut4DessertCourse = 4;
constexpr const char* kTut4Recipe = "CREPESMA";
// The number of placed items that count as one set in tut4_set_count.
constexpr i32 kTut4SetSize = 3;

bool tut4_on_view() { return city_view.get_viewed_firm() && city_view.get_floor(); }

// This and the two storey helpers below dereference the view without a test, so callers must have
// passed tut4_on_view first.
i32 tut4_items(i16 item_class, i16 type) { return city_view.get_viewed_firm()->count_items_of_type(item_class, type); }

i32 tut4_storey_no() { return city_view.get_floor()->floor_no; }

// The storey on view is the top one when its floor_no equals this count. With three storeys the
// top is 3, and step 11 waits for storey 2.
i32 tut4_storeys() { return city_view.get_viewed_firm()->get_floor_count(); }

// The storey buttons' area: from BFup's top-left to BFdown's bottom.
bool tut4_floor_area(i32* r) {
  // If either button is not found the result is false and r stays unset, so callers test the
  // result before using the area.
  const Button2D *up = TutorIn::bottom_button("BFup"), *down = TutorIn::bottom_button("BFdown");
  if (!up || !down) return false;
  r[0] = up->x1, r[1] = up->y1, r[2] = up->x2, r[3] = down->y2;
  return true;
}

bool tut4_over_floor_area() {
  i32 r[4];
  return tut4_floor_area(r) && mouse.in_area(r[0], r[1], r[2], r[3]) != 0;
}

// The book's shown recipe is the one to find.
bool tut4_recipe_found() {
  const i32 r = recipe_menu_interface.recipe;
  // Zero means no recipe is shown. The range test comes before is_deleted, and the record is read
  // only after both.
  if (r <= 0 || r > recipe_array.size() || recipe_array.is_deleted(r)) return false;
  const i16 id = recipe_res.search(kTut4Recipe);
  // The search result must be positive before the cast, since a negative one would wrap to a large
  // number: -1 becomes 65535.
  return id > 0 && recipe_array[r]->catalogue_id == u16(id);
}

// The category tab of the id is pushed, searching from the last.
bool tut4_category_pushed(u32 id) {
  // The last tab carrying the id decides, and an id without a tab counts as not pushed.
  const std::vector<Button2D*>& tabs = interior_panel.category_tabs;
  for (auto it = tabs.rbegin(); it != tabs.rend(); ++it)
    if ((*it)->tag == id) return (*it)->pushed != 0;
  return false;
}

// The live recipes: a copy may take the slot of a deleted one, which
// leaves the array's size as it was.
i32 tut4_recipe_count() {
  i32 n = 0;
  // With five slots and one deleted, this gives 4. A copy that takes the free slot makes it 5
  // while size() still says 5.
  for (i32 r = 1; r <= recipe_array.size(); ++r) n += !recipe_array.is_deleted(r);
  return n;
}

// The number to beat is stored when NEXT ends step 14, so only recipes added after that click
// count as the copy.
bool tut4_copy_made() { return tutorial_panel.work.kept.recipe_count_seen < tut4_recipe_count(); }

// The last kitchen of the shown storey becomes the selected room.
void tut4_select_last_kitchen() {
  const Floor* storey = city_view.get_floor();
  // Runs from the last room down and stops at the first live kitchen. If the storey has none, the
  // selection stays as it was.
  for (i32 i = storey->room_count(); i >= 1; --i) {
    const u16 r = storey->get_room(i);
    if (r && !room_array.is_deleted(r) && room_array[r]->kind == kTut4Kitchen) {
      city_view.select_room(r);
      return;
    }
  }
}

i32 tut4_selected_room_kind() {
  const i32 r = city_view.room;
  // With no live room selected the answer is the outside area, which step 11 then passes to the
  // catalogue.
  return r > 0 && !room_array.is_deleted(r) ? room_array[r]->kind : Floor::kAreaOutside;
}

}  // namespace

// True holds the input. It passes only when there is a click in the 3D view, the point maps to a
// place on the shown storey, and a live room of the wanted kind is there. Merely moving the mouse
// over the kitchen is still held.
bool TutorIn::tut4_click_blocked(i16 room_kind) {
  Floor* storey = city_view.get_floor();
  if (!city_view.get_viewed_firm() || !storey || !city_view.view3d) return true;
  const View3D& v = *city_view.view3d;
  if (!mouse.click_count_in_area(v.x1, v.y1, v.x2, v.y2, 0)) return true;
  i32 cx = 0, cy = 0;
  if (!city_view.screen_to_floor_loc(mouse.x, mouse.y, &cx, &cy, storey->floor_no, nullptr)) return true;
  const u16 r = storey->get_room_at(cx, cy);
  if (!r || room_array.is_deleted(r)) return true;
  return room_array[r]->kind != room_kind;
}

// Items whose set is of type 1 are pooled, whichever set they belong to, then divided by three and
// rounded down: 7 items give 2. Without a firm and storey on view the count is 0.
i32 TutorIn::tut4_set_count() {
  const Floor* storey = city_view.get_floor();
  if (!city_view.get_viewed_firm() || !storey) return 0;
  i32 n = 0;
  // Every item of the storey, the rooms' included.
  for (i32 i = 1; i <= storey->item_count(); ++i) {
    const Item* item = storey->get_item2(i);
    // An item outside a set, or one whose set record is deleted, is skipped before the set is
    // read.
    if (!item || item->item_set <= 0 || item_set_array.is_deleted(item->item_set)) continue;
    const i32 id = item_set_array[item->item_set]->set_id;
    if (item_set_res.has_id(id) && item_set_res[id].type_id == kTut4SetType) ++n;
  }
  return n / kTut4SetSize;
}

bool TutorIn::tut4_input() {
  if (input_allowed()) return false;
  // Past the gate, everything is held while there is no restaurant or storey on view, because the
  // cases below read both.
  if (!tut4_on_view()) return true;
  const i32 s = tutorial.cur_step();
  switch (s) {
    case 0:
      return tut4_click_blocked(kTut4Kitchen);
    case 4:
      // The storey buttons open only once a hot pass stands. Before that, this step lets through
      // only clicks on a kitchen, which place the item.
      if (tut4_items(kTut4KitchenClass, kTut4HotPassType) > 0 && tut4_over_floor_area()) return false;
      return tut4_click_blocked(kTut4Kitchen);
    case 11:
      return !cursor_in(bottom_button("BFdown"));
    case 12:
      // Both storey buttons pass here, so a player who went to the wrong storey can return, and
      // clicks on a kitchen pass for placing the fridge.
      if (cursor_in(bottom_button("BFdown")) || cursor_in(bottom_button("BFup"))) return false;
      return tut4_click_blocked(kTut4Kitchen);
    case 15: {
      // Only the area of the confirmation window passes, and only while the book is open.
      const PopUpWin& c = recipe_menu_interface.confirm;
      return !(recipe_menu_interface.is_open() && mouse.in_area(c.x1, c.y1, c.x2, c.y2));
    }
    default:
      return s <= 16;
  }
}

bool TutorIn::tut4_guide(u8 layer) {
  if (!step()) return false;
  if (!tut4_on_view()) return true;
  const bool bitmaps = (layer & 1) != 0;
  const InterIn& cat = interior_panel;
  const RecipeIn& book = recipe_menu_interface;
  const Button2D* inter = bottom_button("BInter");
  switch (tutorial.cur_step()) {
    case 0:
      button_next.hide();
      break;
    case 9:
      button_next.hide();
      if (bitmaps && !book.is_open()) point_at_button(bottom_button("BRecipe"));
      break;
    case 1:
      button_next.hide();
      // NEXT is hidden first and brought back once the firm has a lift of any type, since the
      // update leaves this step on NEXT alone.
      if (tut4_items(kTut4LiftClass, 0) > 0) show_next();
      if (!bitmaps) break;
      if (!cat.is_visible()) {
        point_at_button(inter);
      } else {
        point_at_catalogue_tab(kTut4ItemPage, 0);
        point_at_catalogue_item(kTut4ItemPage, 0, kTut4LiftType, 0);
      }
      break;
    case 3:
      button_next.hide();
      if (tut4_items(kTut4KitchenClass, kTut4HotPassType) > 0) show_next();
      if (!bitmaps) break;
      if (!cat.is_visible())
        point_at_button(inter);
      else
        point_at_catalogue_item(kTut4ItemPage, 0, kTut4HotPassType, 0);
      break;
    case 4: {
      button_next.hide();
      if (!bitmaps) break;
      i32 r[4];
      // With the hot pass placed and the view below the top storey, the arrow moves from the
      // catalogue to the storey buttons. Reaching the top is what ends the step.
      if (tut4_items(kTut4KitchenClass, kTut4HotPassType) > 0 && tut4_storey_no() != tut4_storeys()) {
        if (tut4_floor_area(r)) point_at(r[0], r[1], r[2], r[3]);
      } else if (!cat.is_visible()) {
        point_at_button(inter);
      } else {
        point_at_catalogue_tab(kTut4ItemPage, 0);
      }
      break;
    }
    case 5:
      button_next.hide();
      if (bitmaps && !cat.is_visible()) point_at_button(inter);
      break;
    case 6:
    case 7:
    case 8: {
      // Three steps share the arrow, but each treats NEXT differently: step 6 hides it, step 7
      // shows it after one more set than step 5 stored, and step 8 leaves it alone. With 1 stored,
      // step 7 needs a count of 2, which is six items.
      const i32 s = tutorial.cur_step();
      if (s == 6) button_next.hide();
      if (s == 7) {
        button_next.hide();
        if (tut4_set_count() >= work.kept.set_count_seen + 1) show_next();
      }
      if (!bitmaps) break;
      if (!cat.is_visible())
        point_at_button(inter);
      else
        point_at_catalogue_tab(kTut4SetPage, s == 8 ? kTut4SecondSetCategory : kTut4SetCategory);
      break;
    }
    case 10:
      if (bitmaps && book.is_open()) point_at(book.x1 + 145, book.y1 + 141, book.x1 + 273, book.y1 + 193);
      break;
    case 11:
      button_next.hide();
      if (!bitmaps) break;
      if (book.is_open()) {
        // The arrow first asks for the dessert course, then marks the strip holding the previous
        // and next buttons until the recipe is found.
        if (book.type_index != kTut4DessertCourse)
          point_at_button(&book.slots[kTut4DessertCourse].tab);
        else if (!tut4_recipe_found())
          point_at(book.prev_recipe.x1, book.y1 + 42, book.next_recipe.x2, book.y1 + 88);
      }
      // Shown with the book closed as well.
      if (tut4_recipe_found()) point_at_button(bottom_button("BFdown"));
      break;
    case 12:
      button_next.hide();
      if (!bitmaps) break;
      // The fridge is tested first, so once it stands only the recipe book is asked for. Without
      // it, the top storey leads to BFdown and any other storey to the catalogue.
      if (tut4_items(0, kTut4FridgeType) > 0) {
        if (!book.is_open()) point_at_button(bottom_button("BRecipe"));
      } else if (tut4_storey_no() == tut4_storeys()) {
        point_at_button(bottom_button("BFdown"));
      } else {
        if (!cat.is_visible()) point_at_button(inter);
        point_at_catalogue_item(kTut4ItemPage, 0, kTut4FridgeType, 0);
      }
      break;
    case 13:
      if (!bitmaps) break;
      // Looks for the ingredient row under the cursor, optional rows first and each list from its
      // end. The first hit ends the search even if its quality cannot be changed, so at most one
      // arrow is drawn.
      for (const auto* rows : {&book.optional_rows, &book.required_rows})
        for (auto it = rows->rbegin(); it != rows->rend(); ++it) {
          const RecipeIngredientRow& r = **it;
          if (!cursor_in(&r.row)) continue;
          // The book's quality pair is what it lets the player change.
          if (book.can_change_quality(r.ingredient))
            point_at(r.quality_up.x1, r.quality_up.y1, r.quality_down.x2, r.quality_down.y2);
          return true;
        }
      break;
    case 14:
      if (bitmaps && book.is_open()) point_at(book.x1 + 9, book.y1 + 133, book.x1 + 137, book.y1 + 165);
      break;
    case 15:
      button_next.hide();
      // NEXT waits for both the copy and the closing of the confirmation window, so it does not
      // appear while the question is open.
      if (tut4_copy_made() && !book.confirm.is_open()) {
        show_next();
        if (bitmaps && is_full_size()) point_at_button(&button_next);
      } else if (bitmaps && book.is_open()) {
        point_at_button(&book.duplicate);
      }
      break;
    default:
      break;
  }
  return true;
}

bool TutorIn::tut4_overlay(u8 layer) {
  if (!step()) return false;
  if (!tut4_on_view()) return true;
  const bool bitmaps = (layer & 1) != 0;
  switch (tutorial.cur_step()) {
    case 0:
      button_next.hide();
      break;
    case 2:
      if (bitmaps && is_full_size()) point_at_button(&button_next);
      break;
    case 15:
      // Repeats the guide's condition for this step, so the two must be changed together.
      if (bitmaps && is_full_size() && tut4_copy_made() && !recipe_menu_interface.confirm.is_open())
        point_at_button(&button_next);
      break;
    default:
      break;
  }
  return true;
}

void TutorIn::tut4_update() {
  if (!tut4_on_view()) return;
  TutorWork::Kept& w = work.kept;
  const InterIn& cat = interior_panel;
  RecipeIn& book = recipe_menu_interface;
  const i32 s = tutorial.cur_step();
  switch (s) {
    case 0:
      if (top_floor_has_room(kTut4Kitchen)) {
        city_view.item_dir = 0;
        tutorial.next_step();
      }
      return;
    case 1:
      if (next_clicked()) {
        city_view.item_dir = 2;
        tutorial.next_step();
      }
      return;
    case 4:
      // Only the storey is tested here. The hot pass comes in through tut4_input, whose case for
      // this step opens the storey buttons after it is placed.
      if (tut4_storey_no() == tut4_storeys()) {
        interior_panel.hide();
        tutorial.next_step();
      }
      return;
    case 5:
      if (cat.is_visible()) {
        // Stored before the player adds anything in step 7, so that sets already standing do not
        // count as the new one.
        w.set_count_seen = tut4_set_count();
        tutorial.next_step();
      }
      return;
    case 6:
      if (cat.is_visible() && tut4_category_pushed(kTut4SetCategory)) tutorial.next_step();
      return;
    case 9:
      if (book.is_open()) tutorial.next_step();
      return;
    case 11:
      // Order matters below: the kitchen is selected before the catalogue opens, because open
      // takes the kind of the room selected at that moment.
      if (tut4_recipe_found() && tut4_storey_no() == tut4_storeys() - 1) {
        book.close();
        book.reset();
        tut4_select_last_kitchen();
        interior_panel.open(tut4_selected_room_kind());
        interior_panel.show_panel();
        tutorial.next_step();
      }
      return;
    case 12:
      // Both are needed in the same call, so a book opened before the fridge stands does not end
      // the step until the fridge is placed.
      if (tut4_items(0, kTut4FridgeType) > 0 && book.is_open()) tutorial.next_step();
      return;
    case 14:
      if (next_clicked()) {
        w.recipe_count_seen = tut4_recipe_count();
        tutorial.next_step();
      }
      return;
    default:
      // Steps 2, 3, 7, 8, 10, 13 and 15 end on NEXT alone. Any condition on them lives in the
      // guide, which decides when the button shows.
      if (s <= 15 && next_clicked()) tutorial.next_step();
      return;
  }
}
