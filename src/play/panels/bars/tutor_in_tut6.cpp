// Tutorial 6, the long lesson in a restaurant: building, moving and
// deleting rooms, furnishing the dining rooms, the item detail panel's
// table pieces, "SPICYMAR" on the menu, a chef for the dish, buying through a
// supplier and a guest in the customer panel. Every row, unit, item and
// panel is looked up again each frame; nothing is read through one gone.
#include "app/mouse.h"
#include "app/sys.h"
#include "game/actor_link.h"
#include "game/tables/item_res.h"
#include "game/tables/recipe_res.h"
#include "mesh/actor.h"
#include "mesh/plane.h"
#include "play/panels/bars/bot_bar_in.h"
#include "play/panels/bars/inter_in.h"
#include "play/panels/bars/top_bar.h"
#include "play/panels/bars/tutor_in.h"
#include "play/panels/manage/bever_in.h"
#include "play/panels/manage/fd_menu_in.h"
#include "play/panels/manage/idetai_in.h"
#include "play/panels/manage/recipe_in.h"
#include "play/panels/manage/supp_in.h"
#include "play/panels/people/chef_as_in.h"
#include "play/panels/people/custom_in.h"
#include "play/script/tutorial.h"
#include "scene/view3d.h"
#include "view/city_view.h"
#include "view/view_owners.h"
#include "world/firm/firm.h"
#include "world/firm/floor.h"
#include "world/firm/item.h"
#include "world/firm/item_array.h"
#include "world/firm/room.h"
#include "world/food/food_menu.h"
#include "world/food/recipe_array.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"

namespace {

// The numbers the steps test, from the game's tables.
constexpr i16 kTut6RoomPage = 4, kTut6RoomCategory = 8, kTut6FurnishedKind = 3, kTut6SecondKind = 2;
// The catalogue entry of the room tile. It equals the furnished kind 3, which step 3 in
// tut6_update then expects of the room tool.
constexpr i32 kTut6RoomEntry = 3;
constexpr i16 kTut6SetPage = 1, kTut6SetCategory = 1, kTut6ItemPage = 5, kTut6ItemCategory = 9;
// Classes are compared with item_class and the types below with item_type or the table's type. The
// two are separate numberings, so step 16 can ask for class 10 and still shut out type 68 within
// it.
constexpr i16 kTut6SetHeadClass = 18, kTut6ChairClass = 3, kTut6LightClass = 10;
constexpr i16 kTut6FixedLightType = 68, kTut6ChairType = 70, kTut6TableType = 71, kTut6PickedType = 123;
constexpr i16 kTut6FirstType = 127, kTut6SecondType = 126, kTut6ThirdKind3 = 59, kTut6ThirdKind2 = 60;
// Indexes into the recipe book's slots, compared with its type_index: 1 for step 17 and 3 for step
// 24.
constexpr i32 kTut6Starters = 1, kTut6MainCourses = 3;
// A bit mask tested with &, so other bits beside it do not matter: flags 6 pass and flags 3 do
// not.
constexpr u8 kTut6FlaggedCustomer = 4;
// View mode numbers. Steps 3 to 5 compare the current mode with the two tool modes to see which
// tool is in use; steps 8 and 10 set the plain mode as they end.
constexpr i8 kTut6PlainMode = 1, kTut6CreateRoom = 7, kTut6AdjustRoom = 9;
constexpr const char* kTut6Recipe = "SPICYMAR";

Firm* tut6_firm() { return city_view.get_viewed_firm(); }

bool tut6_in(i32 x1, i32 y1, i32 x2, i32 y2) { return mouse.in_area(x1, y1, x2, y2) != 0; }

void tut6_point(TutorIn& t, const Button2D& b) { t.point_at(b.x1, b.y1, b.x2, b.y2); }

// Walks the storeys from the highest down and the items of a storey from last to first, both
// counted from 1, and stops at the first match. Empty slots are passed over, so the predicate gets
// a real item.
template <class Fn>
bool tut6_any_item(const Firm& f, Fn&& want) {
  for (i32 s = f.get_floor_count(); s >= 1; --s) {
    const Floor* storey = f.get_floor(s);
    // A missing storey counts as 0 items, so the body does not run and the null pointer is not
    // followed.
    for (i32 i = storey ? storey->item_count2() : 0; i >= 1; --i)
      if (const Item* item = storey->get_item(i); item && want(*item)) return true;
  }
  return false;
}

// The record has to be above 0 and not deleted before room_array is indexed, so the order of the
// tests matters.
bool tut6_has_room_kind(const Firm& f, i16 kind) {
  for (i32 i = f.get_room_count(); i >= 1; --i)
    if (const i32 r = f.get_room(i); r > 0 && !room_array.is_deleted(r) && room_array[r]->kind == kind) return true;
  return false;
}

// Compares across two numberings: record is a place in the recipe array, counted from 1, while the
// code leads to a catalogue id. They meet in catalogue_id. A search result of 0 or less is no
// match, so it cannot pair with a recipe whose catalogue_id happens to be 0.
bool tut6_recipe_is(i32 record, const char* code) {
  if (record < 1 || record > recipe_array.size() || recipe_array.is_deleted(record)) return false;
  const i16 id = recipe_res.search(code);
  const Recipe* r = recipe_array[record];
  return id > 0 && r && r->catalogue_id == u16(id);
}

// Both callers in this namespace test the result for null and then treat the menu as having no
// dishes.
FoodMenu* tut6_menu(const Firm& f) { return food_menu_array[f.food_menu_recno]; }

// The double click of this frame inside the city view's 3D view.
bool tut6_double_click_in_view() {
  const View3D* v = city_view.view3d;
  return v && mouse.double_click_in_area(v->x1, v->y1, v->x2, v->y2, 0) != 0;
}

// Step 8's room pick: a changeable room of kind 3 under the double click.
// The storey's own check shows its refusal even when the click is then held.
bool tut6_room_pick_allowed(Floor& storey) {
  // The double click is tested first, so the storey's check further down, with the message it can
  // show, runs just in the frame of a click.
  if (!tut6_double_click_in_view()) return false;
  i32 x = 0, y = 0;
  // Turns the pointer's screen position into coordinates on this storey. When that fails, x and y
  // mean nothing and no room is looked for.
  if (!city_view.screen_to_floor_loc(mouse.x, mouse.y, &x, &y, storey.floor_no, tut6_firm())) return false;
  for (i32 i = storey.room_count(); i >= 1; --i) {
    const u16 r = storey.get_room(i);
    const Room* room = r > 0 && !room_array.is_deleted(r) ? room_array[r] : nullptr;
    // The bounds belong to the room on all four sides: with x1 = 4 and x2 = 9 a click at 9 is
    // inside and one at 10 is not.
    if (!room || x < room->x1 || x > room->x2 || y < room->y1 || y > room->y2) continue;
    // can_remove_room stands to the left of && so that it also runs for a room of another kind;
    // the other way round, a wrong kind would skip it. The first room found around the point
    // decides, and the loop ends there.
    return storey.can_remove_room(r) && room->kind == kTut6FurnishedKind;
  }
  return false;
}

// The item under this frame's double click in the 3D view; null for none.
const Item* tut6_picked_item() {
  if (!tut6_double_click_in_view()) return nullptr;
  float hit[3];
  // Picks at the stored press position of button 0, not at mouse.x and mouse.y as the room pick
  // does.
  const Plane* p = city_view.pick_actor(mouse.press_x(0), mouse.press_y(0), hit, ~0u, ~0u);
  const Actor* a = p ? p->owner_actor() : nullptr;
  if (!a || !a->owner) return nullptr;
  // An item can own the actor itself, or stand behind an ActorLink whose holder is the item's
  // record. Another kind of owner gives null.
  if (a->owner_type() == kOwnerItem) return dynamic_cast<const Item*>(a->owner);
  if (a->owner_type() != kOwnerItemEmitter) return nullptr;
  const auto* link = dynamic_cast<const ActorLink*>(a->owner);
  const i32 record = link ? i32(link->holder) : 0;
  // The record is held against the array's range and the deleted mark before it is used as an
  // index, so a link to an item since removed gives null.
  return record > 0 && record <= item_array.size() && !item_array.is_deleted(record) ? item_array[record] : nullptr;
}

// Steps 11 and 16: a placeable item of the class the step asks for.
bool tut6_item_pick_allowed(i32 step) {
  const Item* item = tut6_picked_item();
  // has_id comes before the table lookups below, which index the table by this id.
  if (!item || !item_res.has_id(item->item_id)) return false;
  if (!(item_res.get_type_of_item(item->item_id).flags & ItemTypeInfo::kPlaceable)) return false;
  const ItemInfo& info = item_res[item->item_id];
  // Step 11 takes class 3, or type 123 whatever its class. Step 16 takes class 10 except type 68:
  // a piece of class 10 and type 68 is refused, one of class 10 and another type passes.
  if (step == 11) return info.item_class == kTut6ChairClass || info.type == kTut6PickedType;
  return info.item_class == kTut6LightClass && info.type != kTut6FixedLightType;
}

// The detail panel's chosen table piece differs from the table's: the
// confirm button would change it.
bool tut6_detail_change_waits() {
  const IDetaiIn& d = item_detail_panel;
  // In a pane other than the table's the item stays null and the answer is false, so steps 13 to
  // 15 do not take a choice made elsewhere for a waiting change.
  const Item* item = d.pane == IDetaiIn::PANE_TABLE ? d.shown_item() : nullptr;
  return item && d.chosen_kind() != IDetaiIn::current_chair_kind(*item);
}

// List A's chosen piece is of item type 70 (the table lamp).
bool tut6_chair_of_type_chosen() {
  const IDetaiIn& d = item_detail_panel;
  // The index counts from 0. One outside the list, below 0 included, is taken as no piece chosen.
  if (d.chair_kind_index < 0 || d.chair_kind_index >= i32(d.chair_kinds.size())) return false;
  // The value of a list entry is an item id, not a type; the type has to be looked up in the item
  // table.
  const i32 id = d.chair_kinds[size_t(d.chair_kind_index)]->value;
  return id > 0 && item_res.has_id(id) && item_res[id].type == kTut6ChairType;
}

// The last customer of the restaurant carrying flag 4; null for none.
const Unit* tut6_flagged_customer(const Firm& f) {
  // Scans the unit list from its end: with flagged customers at places 2 and 5, the one at 5 is
  // returned. Records out of range or deleted and units that are not customers are passed over.
  for (i32 i = f.unit_count(); i >= 1; --i) {
    const i32 r = f.get_unit(i);
    Unit* u = r > 0 && r <= unit_array.size() && !unit_array.is_deleted(r) ? unit_array[r] : nullptr;
    if (u && u->as_customer() && (u->f.flags & kTut6FlaggedCustomer)) return u;
  }
  return nullptr;
}

// Ends step 17. The dish is recognised by its recipe's catalogue id; a restaurant without a menu
// has no dishes and gives false.
bool tut6_menu_has_recipe(const Firm& f) {
  const FoodMenu* m = tut6_menu(f);
  for (i32 d = m ? m->dish_count() : 0; d >= 1; --d)
    if (const FoodMenuDish* dish = m->get_dish(d); dish && tut6_recipe_is(dish->recipe, kTut6Recipe)) return true;
  return false;
}

// Ends step 22. A dish holds the record of its unit, which must be in range, not deleted and a
// chef; 0 stands for no unit. The dish's recipe plays no part in the test.
bool tut6_menu_dish_has_chef(const Firm& f) {
  const FoodMenu* m = tut6_menu(f);
  for (i32 d = m ? m->dish_count() : 0; d >= 1; --d) {
    const FoodMenuDish* dish = m->get_dish(d);
    const i32 u = dish ? dish->unit : 0;
    if (u > 0 && u <= unit_array.size() && !unit_array.is_deleted(u) && unit_array[u] && unit_array[u]->as_chef())
      return true;
  }
  return false;
}

// The strip is stored as left, right, top, bottom, so index 3 is the bar's lower edge. A pointer
// exactly on that edge still counts as on the bar.
bool tut6_below_top_bar() { return mouse.y > top_menu_bar.strip[3]; }

// The catalogue's way to a page and category, or the interior button while
// the catalogue is closed.
void tut6_catalogue_tab(TutorIn& t, i16 page, i16 category) {
  if (!interior_panel.is_visible()) {
    if (const Button2D* b = TutorIn::bottom_button("BInter")) tut6_point(t, *b);
    return;
  }
  t.point_at_catalogue_tab(page, category);
}

// Points at the tile that steps 3 and 4 need, with the same way back through the interior button
// as tut6_catalogue_tab.
void tut6_room_tile(TutorIn& t) {
  if (!interior_panel.is_visible()) {
    if (const Button2D* b = TutorIn::bottom_button("BInter")) tut6_point(t, *b);
    return;
  }
  t.point_at_catalogue_item(kTut6RoomPage, kTut6RoomCategory, kTut6RoomEntry, 0);
}

// The button belongs to the catalogue panel, so its place is used just while that panel is
// visible.
void tut6_catalogue_button(TutorIn& t, const Button2D& b) {
  if (!interior_panel.is_visible()) {
    if (const Button2D* inter = TutorIn::bottom_button("BInter")) tut6_point(t, *inter);
    return;
  }
  tut6_point(t, b);
}

// A code without a button in the bottom bar leaves the pointer unset.
void tut6_point_bottom(TutorIn& t, const char* code) {
  if (const Button2D* b = TutorIn::bottom_button(code)) tut6_point(t, *b);
}

// Step 24's buy button: the last ingredient row that offers one.
const Button2D* tut6_buy_button() {
  const RecipeIn& book = recipe_menu_interface;
  // Optional rows are searched before required ones, each list from its end, so a required row is
  // chosen just when no optional one offers a supplier.
  for (const auto* rows : {&book.optional_rows, &book.required_rows})
    for (auto it = rows->rbegin(); it != rows->rend(); ++it)
      if (book.can_choose_supplier((*it)->ingredient)) return &(*it)->supplier;
  return nullptr;
}

// A one-shot: tut6_update raises the flag when steps 8 and 24 end, and the guide calls here in
// steps 9 and 25 once their task is done. The flag is cleared even if the panel was not minimised;
// left set, it would reopen the panel in each later frame after the player minimised it.
void tut6_restore_pending(TutorIn& t) {
  if (!t.work.kept.restore_pending) return;
  if (t.is_minimised()) t.restore();
  t.work.kept.restore_pending = 0;
}

}  // namespace

// Six marks have to be set, three for each of the two room kinds. They are pooled over the rooms
// of a kind: type 127 may stand in one room of kind 3 and type 126 in another. Rooms of other
// kinds are skipped.
bool TutorIn::furnishing_complete() {
  const Firm* f = tut6_firm();
  if (!f) return false;
  // Per slot (kind 3, kind 2): types 127, 126 and the kind's own third type.
  bool seen[2][3] = {};
  for (i32 i = f->get_room_count(); i >= 1; --i) {
    const i32 r = f->get_room(i);
    const Room* room = r > 0 && !room_array.is_deleted(r) ? room_array[r] : nullptr;
    if (!room || (room->kind != kTut6FurnishedKind && room->kind != kTut6SecondKind)) continue;
    const i32 slot = room->kind == kTut6FurnishedKind ? 0 : 1;
    // Type 59 completes kind 3 and type 60 completes kind 2; a 60 in a room of kind 3 sets no
    // mark.
    const i16 third = slot == 0 ? kTut6ThirdKind3 : kTut6ThirdKind2;
    for (i32 k = room->item_count(); k >= 1; --k) {
      const Item* item = room->get_item(k);
      if (!item) continue;
      if (item->item_type == kTut6FirstType) seen[slot][0] = true;
      if (item->item_type == kTut6SecondType) seen[slot][1] = true;
      if (item->item_type == third) seen[slot][2] = true;
    }
  }
  // A kind without a room leaves its three marks false, so a missing second room also keeps step 9
  // from ending.
  for (const auto& slot : seen)
    for (bool s : slot)
      if (!s) return false;
  return true;
}

void TutorIn::point_at_spicy_dishes() {
  const FdMenuIn& menu = food_menu_interface;
  // The pointer is withheld while the beverage panel or the menu's popup is open, and on page 0.
  if (!menu.is_open() || beverage_panel.is_visible() || menu.popup.is_open() || menu.current_page == 0) return;
  const FoodMenu* m = menu.shown_menu();
  if (!m) return;
  // The open spread is the current page and the one after it: with current_page 3, pages 3 and 4
  // are searched.
  for (i32 page : {i32(menu.current_page), menu.current_page + 1})
    for (const FdMenuLineGroup& g : menu.groups) {
      if (page < g.first_page || page > g.last_page) continue;
      for (const auto& line : g.lines) {
        // Only entries on the shown spread have their buttons laid out.
        if (line->kind != FdMenuLine::kDish || line->page != page) continue;
        // The line's main button carries the dish's number within the menu as its tag.
        const FoodMenuDish* dish = m->get_dish(i32(line->main.tag));
        if (!dish || !tut6_recipe_is(dish->recipe, kTut6Recipe)) continue;
        // An unmarked line is pointed at as a whole, and once it is marked the pointer moves to
        // its assign_chef button. The loops go on after a match, so two lines with this recipe on
        // the spread both get the pointer.
        tut6_point(*this, line->marked() ? line->assign_chef : line->main);
      }
    }
}

// True holds the player's input back and false lets it through. What input_allowed accepts passes
// in whatever step. After that a step names its permitted area or pick, a step below 34 without a
// case is held entirely, and from 34 on input is free. With no restaurant or storey in view it is
// held.
bool TutorIn::tut6_input() {
  if (input_allowed()) return false;
  Firm* f = tut6_firm();
  Floor* storey = city_view.get_floor();
  if (!f || !storey) return true;
  const IDetaiIn& d = item_detail_panel;
  switch (const i32 s = tutorial.cur_step(); s) {
    case 8:
      return !tut6_room_pick_allowed(*storey);
    case 9:
      // Leaves the panels and single clicks below the top bar usable for furnishing, but holds a
      // double click inside the 3D view.
      return !(tut6_below_top_bar() && !tut6_double_click_in_view());
    case 11:
      return !tut6_item_pick_allowed(11);
    case 13:
      // One rectangle from the upper left of the previous button to the lower right of the next
      // one, so what lies between them can be clicked too.
      if (tut6_in(d.chair_prev_button.x1, d.chair_prev_button.y1, d.chair_next_button.x2, d.chair_next_button.y2))
        return false;
      // The open list's area, at fixed offsets from the panel's corner: a panel at 100, 50 gives
      // 161 to 312 across and 325 to 475 down. Step 13 of tut6_guide points at the same rectangle,
      // so both have to change together.
      return !(d.is_chair_list_open() && tut6_in(d.x1 + 61, d.y1 + 275, d.x1 + 212, d.y1 + 425));
    case 15: {
      const Button2D &prev = d.apply_prev_button, &next = d.apply_next_button;
      if (tut6_in(prev.x1, prev.y1, next.x2, next.y2)) return false;
      // OK passes just while the chosen piece differs from the table's, so step 15 cannot be
      // confirmed with nothing to change.
      if (tut6_detail_change_waits() && cursor_over(&d.ok_button)) return false;
      return !(d.is_apply_list_open() && tut6_in(prev.x1, prev.y1, d.chair_next_button.x2, prev.y1 + 90));
    }
    case 16:
      // This step needs two kinds of input: the double click that picks a light in the view, and
      // then work inside the detail panel while it shows its light pane.
      if (tut6_item_pick_allowed(16)) return false;
      return !(d.is_visible() && d.pane == IDetaiIn::PANE_LIGHT && tut6_in(d.x1, d.y1, d.x2, d.y2));
    case 25: {
      if (!tut6_below_top_bar()) return true;
      // Before the flagged customer is found, input below the top bar is free. Afterwards the time
      // buttons are held, because the guide has stopped the clock and a press could start it again
      // under the step.
      if (!tut6_flagged_customer(*f)) return false;
      for (const char* code : {"BStop", "BPlay", "BSp1", "BSp2", "BSp3", "BSp4"})
        if (cursor_over(bottom_button(code))) return true;
      return false;
    }
    default:
      return s < 34;
  }
}

// Sets NEXT and the pointer for the current step. Pointing is confined to the bitmap pass, the
// lowest bit of layer, while NEXT is set in whatever pass runs. A step without a case leaves both
// alone.
bool TutorIn::tut6_guide(u8 layer) {
  if (!step()) return false;
  Firm* f = tut6_firm();
  if (!f || !city_view.get_floor()) return true;
  const bool bitmaps = (layer & 1) != 0;
  const InterIn& cat = interior_panel;
  const IDetaiIn& d = item_detail_panel;
  const RecipeIn& book = recipe_menu_interface;
  const ChefAsIn& as = chef_assignment_panel;
  const CustomIn& cust = customer_panel;
  switch (tutorial.cur_step()) {
    case 0:
      button_next.hide();
      if (bitmaps) tut6_catalogue_tab(*this, kTut6RoomPage, 0);
      break;
    case 1:
      button_next.hide();
      // Showing NEXT is the whole condition of step 1: tut6_update has no case for it and ends it
      // in its default branch on the button.
      if (cat.is_visible() && cat.category_id() == kTut6RoomCategory) button_next.show();
      if (bitmaps) tut6_catalogue_tab(*this, kTut6RoomPage, kTut6RoomCategory);
      break;
    case 3:
      button_next.hide();
      if (bitmaps) tut6_room_tile(*this);
      break;
    case 4:
      button_next.hide();
      // Once the create mode is on, the tile has done its work and the pointer is dropped, since
      // the room itself is placed in the view.
      if (bitmaps && city_view.current_mode().get() != kTut6CreateRoom) tut6_room_tile(*this);
      break;
    case 5:
      button_next.hide();
      if (bitmaps) tut6_catalogue_button(*this, cat.add_room);
      break;
    case 8:
      button_next.hide();
      if (bitmaps) tut6_catalogue_button(*this, cat.delete_room);
      break;
    case 9:
      button_next.hide();
      if (furnishing_complete()) {
        tut6_restore_pending(*this);
        button_next.show();
      }
      break;
    case 10:
      button_next.hide();
      if (bitmaps) {
        // A piece of class 18 stands for the set. Until the restaurant has one, the set's tab is
        // pointed at; after that, the tab of the single item the step also needs.
        const bool has_set = tut6_any_item(*f, [](const Item& i) { return i.item_class == kTut6SetHeadClass; });
        if (has_set)
          tut6_catalogue_tab(*this, kTut6ItemPage, kTut6ItemCategory);
        else
          tut6_catalogue_tab(*this, kTut6SetPage, kTut6SetCategory);
      }
      break;
    case 11:
      button_next.hide();
      break;
    case 12:
      if (bitmaps && d.is_visible()) point_at(d.x1, d.y1, d.x2, d.y2);
      break;
    case 13:
      button_next.hide();
      if (!bitmaps || !d.is_visible()) break;
      if (d.is_chair_list_open())
        point_at(d.x1 + 61, d.y1 + 275, d.x1 + 212, d.y1 + 425);
      else
        point_at(d.chair_prev_button.x1, d.chair_prev_button.y1, d.chair_next_button.x2, d.chair_next_button.y2);
      break;
    case 14:
      if (bitmaps && d.is_visible()) point_at(d.x1 + 20, d.y1 + 275, d.x1 + 212, d.y1 + 330);
      break;
    case 15: {
      button_next.hide();
      if (!bitmaps || !d.is_visible()) break;
      const Button2D &prev = d.apply_prev_button, &next = d.apply_next_button;
      // An open list goes first, then OK while a changed piece waits, and otherwise the row of
      // buttons that changes the choice.
      if (d.is_apply_list_open())
        point_at(prev.x1, prev.y1, d.chair_next_button.x2, prev.y1 + 90);
      else if (tut6_detail_change_waits())
        tut6_point(*this, d.ok_button);
      else
        point_at(prev.x1, prev.y1, d.chair_next_button.x2, next.y2);
      break;
    }
    case 17:
      button_next.hide();
      if (!bitmaps) break;
      if (!book.is_open()) {
        tut6_point_bottom(*this, "BRecipe");
      } else if (!book.view_popup.is_open()) {
        // Follows the player's path: the starters tab, then the recipe row until SPICYMAR is
        // shown, then to_menu. While the dropdown is open the pointer stays on the recipe row,
        // even with SPICYMAR current.
        if (book.type_index != kTut6Starters)
          tut6_point(*this, book.slots[kTut6Starters].tab);
        else if (tut6_recipe_is(book.recipe, kTut6Recipe) && !book.dropdown_open)
          tut6_point(*this, book.to_menu);
        else
          point_at(book.prev_recipe.x1, book.y1 + 42, book.next_recipe.x2, book.y1 + 88);
      }
      break;
    case 18:
      button_next.hide();
      if (!bitmaps) break;
      // From the open book the way leads through its designer button. Otherwise the dish lines are
      // tried, which does nothing unless the food menu is open.
      if (book.is_open() && !book.view_popup.is_open()) {
        if (!book.dropdown_open) tut6_point(*this, book.designer);
      } else {
        point_at_spicy_dishes();
      }
      break;
    case 19:
      button_next.hide();
      if (bitmaps && as.is_visible()) point_at(as.x1 + 10, as.btn_assign.y1, as.btn_assign.x2, as.btn_assign.y2);
      break;
    case 20:
      button_next.hide();
      if (!bitmaps || !as.is_visible()) break;
      // btn_assign has to be pushed first; then the pointer moves on to the rows beside the scroll
      // bar, where step 20 waits for one to be pushed.
      if (!as.btn_assign.pushed)
        point_at(as.x1 + 10, as.btn_assign.y1, as.btn_assign.x2, as.btn_assign.y2);
      else
        point_at(as.x1 + 180, as.scroll_bar.y1, as.scroll_bar.x2, as.scroll_bar.y2);
      break;
    case 22:
      button_next.hide();
      if (bitmaps && as.is_visible()) tut6_point(*this, as.btn_ok);
      break;
    case 24:
      button_next.hide();
      if (!bitmaps) break;
      if (!book.is_open()) {
        tut6_point_bottom(*this, "BRecipe");
      } else if (!book.view_popup.is_open()) {
        // The main courses tab comes first, then a buy button. Nothing is pointed at while the
        // book's message or confirm box is open.
        if (book.type_index != kTut6MainCourses)
          tut6_point(*this, book.slots[kTut6MainCourses].tab);
        else if (!book.message.is_open() && !book.confirm.is_open())
          if (const Button2D* buy = tut6_buy_button()) tut6_point(*this, *buy);
      }
      break;
    case 25:
      button_next.hide();
      if (tut6_flagged_customer(*f)) {
        // Sets speed 0 as soon as the guest is found, so that the guest does not move on before
        // NEXT is pressed. The test of sys.running keeps this from being repeated once the game
        // stands.
        if (sys.running) bot_menu_bar.set_game_speed(0, false);
        button_next.show();
        tut6_restore_pending(*this);
      }
      break;
    case 26:
      button_next.hide();
      if (bitmaps && !cust.is_open()) tut6_point_bottom(*this, "BCust");
      break;
    case 27:
      button_next.hide();
      // The marked rows run from entry 1 to list_index, so with list_index 4 rows 1 to 4 are
      // framed and entry 0 is left out. The bounds also keep the index inside entries.
      if (bitmaps && cust.list_index >= 1 && cust.list_index < CustomIn::kEntries) {
        const Button2D &first = cust.entries[1].row, &last = cust.entries[cust.list_index].row;
        point_at(first.x1 + 5, first.y1, last.x2, last.y2);
      }
      break;
    case 28:
      button_next.hide();
      if (bitmaps && cust.mode == CustomIn::kSingleMode) tut6_point(*this, cust.profile_tab);
      break;
    case 29:
      if (bitmaps && cust.mode == CustomIn::kSingleMode && cust.page == CustomIn::kProfile)
        point_at(cust.x1 + 20, cust.y1 + 380, cust.x1 + 200, cust.y1 + 400);
      break;
    case 30:
      button_next.hide();
      if (bitmaps && cust.mode == CustomIn::kSingleMode) tut6_point(*this, cust.complaint_tab);
      if (cust.is_open() && cust.mode == CustomIn::kSingleMode && cust.page == CustomIn::kComplaint) button_next.show();
      break;
    default:
      break;
  }
  return true;
}

bool TutorIn::tut6_overlay(u8) { return true; }

// Ends the current step once its condition holds, by one step at most per call. Steps that use
// next_clicked wait for the button or its key; from step 34 on nothing advances here.
void TutorIn::tut6_update() {
  Firm* f = tut6_firm();
  if (!f || !city_view.get_floor()) return;
  const i32 s = tutorial.cur_step();
  const InterIn& cat = interior_panel;
  const IDetaiIn& d = item_detail_panel;
  const ChefAsIn& as = chef_assignment_panel;
  const i8 mode = city_view.current_mode().get();
  auto next_clicked = [this] { return button_next.detect(kEnterKey) != 0; };
  switch (s) {
    case 0:
      if (cat.is_visible() && cat.page_id() == kTut6RoomPage) tutorial.next_step();
      return;
    case 3:
      if (mode == kTut6CreateRoom && city_view.room_tool_kind() == kTut6FurnishedKind) tutorial.next_step();
      return;
    case 4:
      if (tut6_has_room_kind(*f, kTut6FurnishedKind)) tutorial.next_step();
      return;
    case 5:
      if (mode == kTut6AdjustRoom) tutorial.next_step();
      return;
    case 7:
      if (next_clicked()) {
        // Taken before the step changes, because step 8 compares with it: with 5 rooms noted, a
        // count of 4 ends step 8, while 5 or 6 does not.
        work.kept.room_count_seen = f->get_room_count();
        tutorial.next_step();
      }
      return;
    case 8:
      // Only a lower count ends it: a moved room keeps the count.
      if (f->get_room_count() < work.kept.room_count_seen) {
        work.kept.restore_pending = 1;
        city_view.set_view_mode(ViewMode(kTut6PlainMode));
        tutorial.next_step();
      }
      return;
    case 9:
      if (next_clicked()) {
        city_view.select_room(0);
        tutorial.next_step();
      }
      return;
    case 10:
      // Both types have to stand in the restaurant at the same time, though not on the same
      // storey.
      if (tut6_any_item(*f, [](const Item& i) { return i.item_type == kTut6PickedType; }) &&
          tut6_any_item(*f, [](const Item& i) { return i.item_type == kTut6TableType; })) {
        city_view.set_view_mode(ViewMode(kTut6PlainMode));
        tutorial.next_step();
      }
      return;
    case 11:
      if (d.is_visible()) tutorial.next_step();
      return;
    case 13:
      // Waits for the list to be closed again, so that merely passing over the piece in the open
      // list does not end the step.
      if (d.is_visible() && !d.is_chair_list_open() && tut6_chair_of_type_chosen()) tutorial.next_step();
      return;
    case 14:
      if (next_clicked()) {
        // Cleared before step 15 begins; a confirmation left over from earlier would end that step
        // at once.
        work.kept.detail_confirmed = 0;
        tutorial.next_step();
      }
      return;
    case 15:
      if (work.kept.detail_confirmed) tutorial.next_step();
      return;
    case 17:
      if (tut6_menu_has_recipe(*f)) tutorial.next_step();
      return;
    case 18:
      if (as.is_visible()) tutorial.next_step();
      return;
    case 19:
      if (as.is_visible() && as.btn_assign.pushed) tutorial.next_step();
      return;
    case 20:
      if (as.is_visible())
        for (auto it = as.rows.rbegin(); it != as.rows.rend(); ++it)
          if ((*it)->pushed) {
            tutorial.next_step();
            return;
          }
      return;
    case 22:
      if (tut6_menu_dish_has_chef(*f)) tutorial.next_step();
      return;
    case 24:
      if (supplier_panel.is_visible()) {
        work.kept.restore_pending = 1;
        tutorial.next_step();
      }
      return;
    case 25:
      if (next_clicked()) {
        sys.pause_game();
        tutorial.next_step();
      }
      return;
    case 26:
      if (customer_panel.is_open()) tutorial.next_step();
      return;
    case 27:
      if (customer_panel.mode == CustomIn::kSingleMode) tutorial.next_step();
      return;
    case 28:
      if (customer_panel.page == CustomIn::kProfile) tutorial.next_step();
      return;
    default:
      if (s < 34 && next_clicked()) tutorial.next_step();
      return;
  }
}
