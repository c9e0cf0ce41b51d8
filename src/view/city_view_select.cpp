// The two selection tools: over the city map a double click flies to a
// building, into a restaurant of the player's company or on the way into
// a place; inside a storey a double click opens the panel of a person or a
// piece of furniture and a press selects the room under the pointer.
#include <cstring>

#include "api/panels_api.h"
#include "app/mouse.h"
#include "app/mouse_cursor.h"
#include "app/sys.h"
#include "audio/sound_man.h"
#include "core/seam.h"
#include "game/actor_link.h"
#include "game/tables/item_res.h"
#include "game/tables/place_name_res.h"
#include "game/tables/recipe_res.h"
#include "mesh/actor.h"
#include "mesh/plane.h"
#include "scene/view3d.h"
#include "view/city_view.h"
#include "view/place_entry.h"
#include "view/view_owners.h"
#include "world/city/building.h"
#include "world/city/occupier_array.h"
#include "world/firm/firm.h"
#include "world/firm/floor.h"
#include "world/firm/item.h"
#include "world/firm/item_array.h"
#include "world/firm/item_stage.h"
#include "world/firm/item_tableware.h"
#include "world/firm/room.h"
#include "world/food/food_menu.h"
#include "world/staff/unit_staff.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_chef.h"

// mode_select_city takes the place services through place_entry(): it asks place_of for the facts
// first, and calls enter_place and then put_unit only for a place that is open and has no script.
KV_SEAM(PlaceEntry, place_entry, install_place_entry, PlaceViewEntry, "view")

namespace {

using SOp = CityPanelOp;

// Matched against a firm's group_recno: a double click enters such a firm's main floor, while the
// building of any other firm is just flown to.
constexpr i32 kPlayerCompany = 1;
constexpr i32 kEnteringCursor = 8;
constexpr const char* kPanelSound = "I_PANEL";
constexpr i32 kDishType = 65, kSetHeadType = 123, kDetailType = 124, kClass10Excluded = 68;

void select_op(SOp o, i32 a = 0, i32 b = 0) { panels_api().city_panel_op(o, a, b); }

// The actor of the nearest mesh under the left button's press, when it has
// an owner.
Actor* picked_actor(CityView& v) {
  // The pick uses the point where the button went down, not the current pointer, so a small
  // movement during the click does not change the target. An actor without an owner is dropped
  // here, which lets the callers read a->owner unchecked.
  float hit[3];
  Plane* p = v.pick_actor(mouse.button[0].down_x, mouse.button[0].down_y, hit, ~0u, ~0u);
  Actor* a = p ? p->owner_actor() : nullptr;
  return a && a->owner ? a : nullptr;
}

bool double_click_in_view(const View3D& v) { return mouse.double_click_in_area(v.x1, v.y1, v.x2, v.y2, 0) != 0; }

// Record numbers start at 1, so 0 or a negative number gives null before the array is asked; a
// deleted record gives null too.
Unit* unit_alive(i32 record) { return record > 0 && !unit_array.is_deleted(record) ? unit_array[record] : nullptr; }
Item* item_alive(i32 record) { return record > 0 && !item_array.is_deleted(record) ? item_array[record] : nullptr; }

// The first chef of the unit array marked as the player's.
i32 players_chef() {
  // The loop runs to size() inclusive because records count from 1. A result of 0 means there is
  // no such chef; mode_select_city still passes it on as the buyer, but then puts no unit into the
  // place.
  for (i32 i = 1; i <= unit_array.size(); ++i)
    if (Unit* u = unit_alive(i))
      if (UnitChef* chef = u->as_chef(); chef && chef->c.main_character) return i;
  return 0;
}

void panel_sound() { sound_man.play_sound(kPanelSound, 0, 0, 0); }

// What a picked actor selects inside a storey.
struct Selection {
  // resolve fills at most one of the two. Both stay null when the owner's kind is not handled, the
  // cast fails or the record is gone.
  Unit* unit = nullptr;
  Item* item = nullptr;
};

Selection resolve(Actor* a) {
  Selection s;
  // An owner that is itself the unit or item is cast directly. A link holds just a record number,
  // so it goes through unit_alive or item_alive, and a holder that was deleted selects nothing.
  ActorOwner* owner = a->owner;
  switch (a->owner_type()) {
    case kOwnerItem:
      s.item = dynamic_cast<Item*>(owner);
      break;
    case kOwnerItemEmitter:
      if (auto* link = dynamic_cast<ActorLink*>(owner)) s.item = item_alive(i32(link->holder));
      break;
    case kOwnerUnit:
      s.unit = dynamic_cast<Unit*>(owner);
      break;
    case kOwnerUnitHead:
      if (auto* link = dynamic_cast<ActorLink*>(owner)) s.unit = unit_alive(i32(link->holder));
      break;
    case kOwnerCarried1:
    case kOwnerCarried2:
      // A carried item stands for its carrier: clicking a plate whose carrier is 12 selects unit
      // 12, not the plate.
      if (auto* item = dynamic_cast<Item*>(owner)) s.unit = unit_alive(item->carrier);
      break;
    default:
      break;
  }
  return s;
}

// The unit's position in the restaurant's unit list, from the first; 0
// when absent.
i32 position_in_firm(const Firm* f, i32 unit) {
  // Positions count from 1, which leaves 0 free to mean "not in the list"; open_unit_panel skips
  // the index operation on 0.
  if (!f) return 0;
  for (i32 i = 1; i <= f->unit_count(); ++i)
    if (f->get_unit(i) == unit) return i;
  return 0;
}

bool open_unit_panel(CityView& v, Unit& u) {
  PanelsApi& panels = panels_api();
  const i32 record = u.f.record_no;
  if (u.as_customer()) {
    select_op(SOp::customer_choose, record);
    // The panel's list has its own numbering, so the entry holding this record is searched for.
    // When the record is not listed, no entry is set and the panel opens all the same.
    const i32 n = panels.city_panel_query(CityPanelQuery::customer_list_count, 0);
    for (i32 i = 1; i <= n; ++i)
      if (panels.city_panel_query(CityPanelQuery::customer_list_entry, i) == record) {
        select_op(SOp::customer_set_entry, i);
        break;
      }
    v.close_interfaces(true, true, false);
    select_op(SOp::customer_open_single);
    select_op(SOp::customer_load_bitmaps);
    select_op(SOp::customer_prepare_preview);
    select_op(SOp::customer_set_open);
    panel_sound();
    return true;
  }
  const bool chef = u.as_chef() != nullptr;
  // A unit that is neither customer, chef nor staff is turned down before close_interfaces, so the
  // open panels stay and mode_select_interior can go on to the room under the press.
  if (!chef && !u.as_staff()) return false;
  v.close_interfaces(true, true, false);
  select_op(SOp::chef_select_staff);
  // The tab and the later chef_set_selected take the same number, 0 for a chef and 2 for other
  // staff; keep the two in step.
  select_op(SOp::chef_set_tab, chef ? 0 : 2);
  select_op(SOp::chef_open);
  select_op(chef ? SOp::chef_choose_chef : SOp::chef_choose_staff, record);
  if (i32 at = position_in_firm(v.get_viewed_firm(), record))
    select_op(chef ? SOp::chef_set_chef_index : SOp::chef_set_staff_index, at);
  select_op(SOp::chef_build_preview);
  select_op(SOp::chef_set_selected, chef ? 0 : 2);
  panel_sound();
  return true;
}

// A dish opens the recipe book at its recipe when the restaurant's menu
// offers it.
bool open_dish(CityView& v, const Item& dish) {
  // The way from dish to menu entry goes from item_id to the item's name, from the name to a
  // recipe record, and from that to a position in the firm's menu. Each step can fail, and all of
  // them are checked before close_interfaces, so a dish that is not offered leaves the open panels
  // alone.
  Firm* f = v.get_viewed_firm();
  FoodMenu* menu = f ? food_menu_array[f->food_menu_recno] : nullptr;
  if (!menu || !item_res.has_id(dish.item_id)) return false;
  const i16 recipe = recipe_res.search(item_res[dish.item_id].name);
  if (recipe <= 0) return false;
  const i32 at = menu->find_dish_by_recipe_res(u16(recipe));
  FoodMenuDish* entry = at ? menu->get_dish(at) : nullptr;
  if (!entry) return false;
  v.close_interfaces(true, true, false);
  select_op(SOp::recipe_open_for_selected_firm);
  select_op(SOp::recipe_set_open);
  select_op(SOp::recipe_select, entry->recipe);
  return true;
}

bool open_item_panel(CityView& v, Item* item) {
  // The clicked piece may stand for another: tableware gives way to the item it is placed at, and
  // a stage prop to its stage. The second test looks at the result of the first, so both can apply
  // in one click, and the checks below judge the final item. If the other item is gone, the
  // clicked one is kept.
  if (ItemTableware* t = item->as_tableware())
    if (Item* chair = item_alive(t->place)) item = chair;
  if (ItemStageProp* prop = item->as_stage_prop())
    if (Item* fixed = item_alive(prop->stage)) item = fixed;
  if (item->flags & Item::kRemoving) return false;  // on its way out: never selected
  if (item->item_type == kDishType) return open_dish(v, *item);
  if (!item_res.has_id(item->item_id)) return false;
  if (!(item_res.get_type_of_item(item->item_id).flags & ItemTypeInfo::kPlaceable)) return false;
  const i32 cls = item->item_class, type = item->item_type, record = item->item_recno;
  // Shared ending of the cases that open the detail panel; it returns true so that each case can
  // return its result directly.
  auto detail = [&](i32 page) {
    v.close_interfaces(true, true, false);
    select_op(SOp::item_detail_open, page, record);
    panel_sound();
    return true;
  };
  // The order of these tests decides the page. Type 123 gets page 1 whatever its class, and an
  // item of class 10 with type 124 gets page 3, because the type is tested before the class 10
  // rule that would give page 2.
  if (type == kSetHeadType || cls == 3) return detail(1);
  switch (cls) {
    case 4:
    case 5:
    case 6:
    case 7:
    case 9:
    case 15:
    case 20:
    case 22:
      return detail(3);
    default:
      break;
  }
  if (type == kDetailType) return detail(3);
  if (cls == 10 && type != kClass10Excluded) return detail(2);
  if (cls == 16 || cls == 12) {
    v.close_interfaces(true, true, false);
    select_op(SOp::perf_detail_open, record);
    panel_sound();
    return true;
  }
  return false;
}

// A first press on the storey selects the room whose rectangle holds the
// cell, borders included, searched from the last room.
void select_room_under_press(CityView& v) {
  // Without a storey, a 3D view, a click inside the view or a cell under the pointer, the present
  // room selection is left as it is.
  Floor* s = v.get_floor();
  if (!s || !v.view3d) return;
  const View3D& view = *v.view3d;
  if (!mouse.single_click_in_area(view.x1, view.y1, view.x2, view.y2, 0)) return;
  i32 x = 0, y = 0;
  if (!v.screen_to_floor_loc(mouse.x, mouse.y, &x, &y, s->floor_no, v.get_viewed_firm())) return;
  // Valid cells run from 0 to the width or height less one. A press off the grid changes nothing,
  // while one on the grid but in no room reaches select_room(0) and clears the selection.
  if (x < 0 || y < 0 || x >= s->grid_width || y >= s->grid_height) return;
  for (i32 i = s->room_count(); i >= 1; --i) {
    const i32 record = s->get_room(i);
    const Room* r = record > 0 ? room_array[record] : nullptr;
    // Both ends count: a room with x1 2 and x2 5 holds columns 2, 3, 4 and 5. Where two rooms
    // share a border cell, the one later in the storey's list wins.
    if (r && r->x1 <= x && x <= r->x2 && r->y1 <= y && y <= r->y2) {
      v.select_room(record);
      return;
    }
  }
  v.select_room(0);
}

}  // namespace

void CityView::mode_select_city() {
  if (!view3d || !double_click_in_view(*view3d)) return;
  Actor* a = picked_actor(*this);
  ViewOwner owner;
  if (!a || !view_owner_of(a, owner)) return;
  if (owner.type == kOwnerFirmBuilding) {
    // A double click on the building whose storey is already shown is ignored; otherwise the view
    // would fly back to a building the player is already inside.
    if (owner.number == building && get_floor()) return;
    Occupier* o = occupier_array[owner.number];
    if (Firm* f = o ? o->as_firm() : nullptr; f && f->group_recno == kPlayerCompany)
      enter_firm_floor(f->record_no, f->get_main_floor_index());
    fly_to_building(owner.number, false, false);
    return;
  }
  if (owner.type != kOwnerPlaceBuilding) return;
  // Stored before the place is looked up, so it names the last place building double-clicked even
  // when that place turns out to be closed.
  walk.contest_building = owner.number;
  PlaceEntry& places = place_entry();
  PlaceEntryFacts place;
  if (!places.place_of(owner.number, place)) return;
  // Nothing has moved yet at this point: a closed place, or a visible registration panel, leaves
  // city, camera and cursor unchanged.
  if (!place.open || panels_api().city_panel_visible(CityScreenPanel::cook_cont_reg_panel)) return;
  walk.arrival = 0;
  set_city(place.city);
  fly_to_building(owner.number, false, false);
  mouse_cursor.set_cursor(kEnteringCursor);
  // A place with a script is not entered here: registration_waiting is raised and the function
  // ends. Without a script the approach counts as asked, its time is noted, and the place is
  // entered in this same call.
  if (place.has_script) {
    walk.approach_asked = 0;
    walk.registration_waiting = 1;
    return;
  }
  walk.approach_asked = 1;
  walk.approach_ms = sys.last_ms;
  const i32 chef = players_chef();
  select_op(SOp::buy_ingredients_set_buyer, chef);
  places.enter_place(place.floor);
  // The place has been entered by now; without a chef, or where the place excludes the chef, no
  // unit is put into it.
  if (!chef || place.chef_exclusion) return;
  i32 x = 0, y = 0, dir = 0;
  // The chef's cell and direction come from the place's name record; without such a record all
  // three stay 0.
  if (place_name_res.has_id(place.place_name)) {
    const PlaceName& n = place_name_res[place.place_name];
    x = n.number1, y = n.number2, dir = n.number3;
  }
  const UnitStaff* staff = unit_array[chef]->as_staff();
  places.put_unit(chef, x, y, dir, staff ? staff->get_name() : "");
}

void CityView::mode_select_interior() {
  // A unit or item that opens no panel returns false, and control falls through to the room
  // selection, which makes its own click test.
  if (view3d && double_click_in_view(*view3d))
    if (Actor* a = picked_actor(*this)) {
      const Selection s = resolve(a);
      if (s.unit && open_unit_panel(*this, *s.unit)) return;
      if (s.item && open_item_panel(*this, s.item)) return;
    }
  select_room_under_press(*this);
}
