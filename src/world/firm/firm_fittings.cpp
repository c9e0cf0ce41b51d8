// A restaurant's fixed fittings placed from its storeys' cells, and the
// questions about staff places the units ask of it.
#include <algorithm>
#include <vector>

#include "game/tables/beverage_res.h"
#include "game/tables/firm_res.h"
#include "game/tables/recipe_res.h"
#include "game/tables/game_play_const.h"
#include "game/tables/unit_res.h"
#include "path/spatial_index.h"
#include "world/firm/firm_unit_query.h"
#include "world/traffic/visitor.h"
#include "game/tables/item_res.h"
#include "world/firm/firm.h"
#include "world/firm/floor_array.h"
#include "world/firm/item_array.h"
#include "world/firm/item_door.h"
#include "world/firm/item_kinds.h"
#include "world/firm/room.h"
#include "world/food/food_menu.h"
#include "world/food/recipe_array.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_customer.h"

namespace {

using FitCell = StoreyGrid::CellCode;

// Cells outside the storey count as air.
u8 cell_or_air(const Floor& f, i32 x, i32 y) {
  // The bounds test comes first because callers pass neighbour coordinates that can be -1 or equal
  // to the width or height.
  if (x < 0 || y < 0 || x >= f.width() || y >= f.height()) return FitCell::AIR;
  return f.cell_code(x, y);
}

bool is_window_cell(u8 code) { return code == FitCell::WINDOW_ARCH || code == FitCell::WINDOW_RECT; }

// The lowest or highest ITEM record of the type; 0 when none.
i16 item_of_type(i32 type, bool highest) {
  // Ids are scanned upward, so the lowest match ends the loop at once while the highest needs the
  // full pass. With matching ids 5, 9 and 12 the result is 5, or 12 when `highest` is set.
  i16 found = 0;
  for (i32 id = 1; id <= item_res.count(); ++id)
    if (item_res[id].type == type) {
      found = i16(id);
      if (!highest) break;
    }
  return found;
}

// The kind's own record wins. An out-of-range kind or a 0 in the slot falls back to the lowest
// item of the given type.
i16 kind_item(i32 kind, i32 slot, i32 fallback_type) {
  if (kind >= 0 && kind < firm_res.count() && firm_res[kind].items[slot]) return firm_res[kind].items[slot];
  return item_of_type(fallback_type, false);
}

constexpr i32 kDoorType = 72, kWindowType = 141, kStairsType = 121, kTopStairsType = 122;

bool is_kitchen_staff(i32 unit_type) { return unit_type == 2 || unit_type == 3 || unit_type == 9; }

// One line of cells for the window scan: rows when `along_x`, else columns.
void place_window_line(Floor& f, i16 item, bool along_x, i32 line) {
  // `run` counts the window cells just passed, and a window is placed only on reaching the first
  // other cell after them. In a row with window cells at x 3 to 6, the loop acts at x = 7 with run
  // = 4, so the item starts at 7 - 4 = 3.
  const i32 length = along_x ? f.width() : f.height();
  const i32 side = along_x ? f.height() : f.width();
  i32 run = 0;
  for (i32 i = 0; i < length; ++i) {
    const i32 x = along_x ? i : line, y = along_x ? line : i;
    if (is_window_cell(f.cell_code(x, y))) {
      ++run;
      continue;
    }
    if (run == 0) continue;
    // A single cell is dropped because a window running the other way shows up here as runs of
    // one. The pass in the other direction picks it up at full length.
    if (run == 1) {
      run = 0;
      continue;
    }
    const i32 sx = along_x ? x - run : x, sy = along_x ? y : y - run;
    // The cell just past the run decides which way the window faces; a
    // run with air on both sides keeps counting.
    if (line - 1 > 0 && cell_or_air(f, along_x ? x : x - 1, along_x ? y - 1 : y) != FitCell::AIR) {
      f.create_item(item, i8(along_x ? 0 : 6), i16(sx), i16(sy), false, true);
      run = 0;
    } else if (line + 1 < side && cell_or_air(f, along_x ? x : x + 1, along_x ? y + 1 : y) != FitCell::AIR) {
      f.create_item(item, i8(along_x ? 4 : 2), i16(sx), i16(sy), false, true);
      run = 0;
    }
  }
}

}  // namespace

// Slot 0 of a kind's item list is its door and slot 1 its window.
i16 Firm::default_door_item() const { return kind_item(firm_kind, 0, kDoorType); }
i16 Firm::default_window_item() const { return kind_item(firm_kind, 1, kWindowType); }

void Firm::place_door() {
  Floor* f = get_floor(1);
  if (!f) return;
  // Columns are the outer loop, so the first door cell found has the lowest x and, within that
  // column, the lowest y. That cell becomes the item's position, and the return after it keeps the
  // door's other cells from placing more doors.
  for (i32 x = 0; x < f->width(); ++x)
    for (i32 y = 0; y < f->height(); ++y) {
      if (f->cell_code(x, y) != FitCell::LOBBY_DOOR) continue;
      i8 dir;
      // A door cell to the right means the door lies along x, otherwise along y. The direction
      // then depends on which side is air: air at y + 1 gives 4 and air at x + 1 gives 2.
      // get_door_waiting_area relies on this to put the waiting area on the side away from that
      // air.
      if (cell_or_air(*f, x + 1, y) == FitCell::LOBBY_DOOR)
        dir = cell_or_air(*f, x, y + 1) == FitCell::AIR ? 4 : 0;
      else
        dir = cell_or_air(*f, x + 1, y) == FitCell::AIR ? 2 : 6;
      door_item = u32(f->create_item(default_door_item(), dir, i16(x), i16(y), false, true));
      return;
    }
}

void Firm::place_stairs() {
  Floor* ground = get_floor(1);
  if (!ground) return;
  i32 sx = -1, sy = -1;
  // The lowest x and lowest y are taken separately, giving the corner of the box around the stair
  // cells. Cells (4,8), (5,7) and (5,8) give (4,7). Only storey 1 is read, and its corner serves
  // the other storeys too, so the flights line up.
  for (i32 y = 0; y < ground->height(); ++y)
    for (i32 x = 0; x < ground->width(); ++x)
      if (ground->cell_code(x, y) == FitCell::STAIR) {
        if (sx < 0 || x < sx) sx = x;
        if (sy < 0 || y < sy) sy = y;
      }
  if (sx < 0) return;
  const i16 lower = item_of_type(kStairsType, true), top = item_of_type(kTopStairsType, true);
  const i32 count = get_floor_count();
  // With three storeys, storey 3 gets the top item and storeys 2 and 1 the lower one. A single
  // storey counts as the top.
  for (i32 i = count; i >= 1; --i)
    if (Floor* f = get_floor(i))
      f->staircase_item = f->create_item(i == count ? top : lower, 0, i16(sx), i16(sy), false, true);
}

void Firm::place_windows() {
  const i16 item = default_window_item();
  for (i32 i = get_floor_count(); i >= 1; --i) {
    Floor* f = get_floor(i);
    if (!f || f->grid.empty()) continue;
    for (i32 y = 0; y < f->height(); ++y) place_window_line(*f, item, true, y);
    for (i32 x = 0; x < f->width(); ++x) place_window_line(*f, item, false, x);
  }
}

ItemStairs* Firm::get_floor_stairs(i32 i) const {
  const Floor* f = get_floor(i);
  // A staircase_item of 0 means none was placed, so callers must be ready for null.
  Item* item = f && f->staircase_item ? item_array[f->staircase_item] : nullptr;
  return item ? item->as_stairs() : nullptr;
}

bool Firm::get_door_waiting_area(i32& x1, i32& y1, i32& x2, i32& y2) const {
  const ItemDoor* door = get_door();
  if (!door) return false;
  // Adding 1 before halving rounds the centre up. For direction 0 with a door at x 10 to 13 and y2
  // = 4, cx is 12 and the area is x 9 to 14, y 7 to 10. The area is not clipped to the storey, and
  // the outputs stay untouched when the result is false.
  const i32 cx = (door->x1 + 1 + door->x2) / 2, cy = (door->y1 + 1 + door->y2) / 2;
  switch (door->direction) {
    case 0:
      x1 = cx - 3, y1 = door->y2 + 3, x2 = cx + 2, y2 = door->y2 + 6;
      return true;
    case 2:
      x1 = door->x1 - 6, y1 = cy - 3, x2 = door->x1 - 3, y2 = cy + 2;
      return true;
    case 4:
      x1 = cx - 3, y1 = door->y1 - 6, x2 = cx + 2, y2 = door->y1 - 3;
      return true;
    case 6:
      x1 = door->x2 + 3, y1 = cy - 3, x2 = door->x2 + 6, y2 = cy + 2;
      return true;
    default:
      return false;
  }
}

bool Firm::find_staff_start_spot(i32 unit_type, i32& x, i32& y, u16& floor_recno, i32& room) const {
  // At most two storeys are tried, normally 1 and then 2. For kitchen staff the kitchen's storey
  // goes first: a kitchen on storey 2 gives 2, 1, and one on storey 3 gives 3, 1, leaving storey 2
  // out.
  i32 order[2] = {1, 2};
  i32 tries = get_floor_count() > 1 ? 2 : 1;
  if (tries == 2 && is_kitchen_staff(unit_type)) {
    const Room* kitchen = nullptr;
    for (i32 i = get_room_count(); i >= 1 && !kitchen; --i) {
      const Room* r = room_array[get_room(i)];
      if (r && r->kind == Room::kKitchen) kitchen = r;
    }
    if (kitchen) {
      i32 at = 0;
      for (i32 i = 1; i <= get_floor_count(); ++i)
        if (get_floor_recno(i) == kitchen->floor_recno) at = i;
      if (at) order[0] = at, order[1] = at == 1 ? 2 : 1;
    }
  }
  for (i32 t = 0; t < tries; ++t) {
    const Floor* f = get_floor(order[t]);
    if (f && f->find_unit_start_spot(unit_type, x, y, room)) {
      // Set only on success, so the caller's value survives a failed search.
      floor_recno = f->floor_recno;
      return true;
    }
  }
  return false;
}

i32 Firm::count_items_of_type(i16 item_class, i16 type) const {
  i32 n = 0;
  for (i32 i = 1; i <= get_floor_count(); ++i)
    if (const Floor* f = get_floor(i)) n += f->count_items(item_class, type);
  return n;
}

bool Firm::can_hire_staff(i32 unit_type) {
  if (!unit_res.has_id(unit_type)) return true;
  const i32 w = width(), h = height();
  // Only these building sizes have a staff limit, and 3 by 4 shares its slot with 4 by 3. With any
  // other size the slot stays -1 and hiring is unlimited.
  i32 slot = -1;
  if (w == 3 && h == 3)
    slot = 0;
  else if ((w == 3 && h == 4) || (w == 4 && h == 3))
    slot = 1;
  else if (w == 4 && h == 4)
    slot = 2;
  if (slot < 0) return true;
  i32 count = 0;
  for (i32 i = 1; i <= unit_count(); ++i)
    if (const Unit* u = unit_array[get_unit(i)]) count += u->f.unit_type == unit_type;
  // The count covers staff already here, so a limit of 5 allows a hire at 4 and refuses one at 5.
  return count < unit_res[unit_type].limits[slot];
}

namespace {

// The party a customer came with; null when it has none.
const Visitor* party_of(u16 unit) {
  const Visitor* v = visitor_array[i32(UnitCustomer::visitor_of(unit))];
  return v ? v->get_party_leader() : nullptr;
}

}  // namespace

float Firm::calc_noise(u16 customer) const {
  const Unit* guest = unit_array[customer];
  if (!guest || guest->f.unit_type != kUnitCustomer) return 0;
  const Floor* f = floor_array[guest->f.floor];
  if (!f) return 0;
  const i32 cx = guest->cell_x(), cy = guest->cell_y();
  // The reach around the guest's cell may be fractional, and the casts below cut the bounds toward
  // zero. With m = 2.5 and cx = 10, the x bounds are 7 and 13.
  const float m = effcusdi;
  const Visitor* own_party = party_of(customer);
  std::vector<u16> near;
  for (i32 i = f->unit_count(); i >= 1; --i) {
    const u16 u = f->get_unit(i);
    const Unit* other = unit_array[u];
    if (u == customer || !other || other->f.unit_type != kUnitCustomer) continue;
    const Visitor* party = party_of(u);
    // Companions make no noise for each other. Both parties must be known, so two guests without
    // one still count as strangers.
    if (own_party && party && own_party == party) continue;
    const i32 ux = other->cell_x(), uy = other->cell_y();
    if (rect_overlap(ux, uy, ux + 1, uy + 1, i32(float(cx) - m), i32(float(cy) - m), i32(float(cx) + 1 + m),
                     i32(float(cy) + 1 + m)))
      near.push_back(u);
  }
  // Taken before the loop below shrinks `near`, so screened guests stay in the crowd and are
  // offset only through `partitions`. The `::` is needed because the parameter hides the global of
  // the same name.
  const float crowd = float(near.size()) * ::customer;
  i32 partitions = 0;
  if (!near.empty())
    for (i32 i = f->item_count(); i >= 1; --i) {
      const Item* item = f->get_item2(i);
      if (!item || item->item_type != 41) continue;
      // Each item of type 41 screens at most one guest, and erasing that guest stops a second item
      // from being credited for the same one. The break right after the erase keeps the index
      // valid.
      for (i32 k = i32(near.size()) - 1; k >= 0; --k) {
        const Unit* other = unit_array[near[size_t(k)]];
        const i32 ux = other->cell_x(), uy = other->cell_y();
        if (rect_overlap(ux, uy, ux + 1, uy + 1, item->x1 - effpatdi, item->y1 - effpatdi, item->x2 + effpatdi,
                         item->y2 + effpatdi)) {
          near.erase(near.begin() + k);
          ++partitions;
          break;
        }
      }
    }
  // Partitions can cancel the crowd's share but never cut into the base. With a base of 10, four
  // guests at 5 each and one partition worth 3, the noise is 10 + 20 - 3 = 27.
  return std::clamp(basenois + std::max(0.0f, crowd - float(partitions) * partitio), 0.0f, 100.0f);
}

namespace {

// The catalogue record of a dish's recipe; null when the recipe is gone.
const RecipeInfo* dish_recipe_info(const FoodMenuDish& dish) {
  const Recipe* r = recipe_array[dish.recipe];
  return r && recipe_res.has_id(r->catalogue_id) ? &recipe_res[r->catalogue_id] : nullptr;
}

// Dishes of the menu the test accepts.
template <class Test>
i32 count_dishes(const FoodMenu* menu, Test accepts) {
  // A null menu counts as 0 dishes, so callers need no check of their own.
  i32 n = 0;
  if (menu)
    for (i32 i = 1; i <= menu->dish_count(); ++i)
      if (const FoodMenuDish* d = menu->get_dish(i)) n += accepts(*d) ? 1 : 0;
  return n;
}

bool menu_has_beverage(const FoodMenu* menu, const char* code) {
  const i16 id = beverage_res.search(code);
  // The id is tested before the cast, which would turn a negative result into a large
  // valid-looking number.
  return menu && id > 0 && menu->find_beverage(u16(id)) > 0;
}

}  // namespace

i32 Firm::count_foreign_dishes() const {
  return count_dishes(food_menu_array[food_menu_recno], [this](const FoodMenuDish& d) {
    const RecipeInfo* info = dish_recipe_info(d);
    // A dish whose recipe record is gone counts as neither foreign nor native.
    return info && info->find_class(cuisine_class) == 0;
  });
}

float Firm::average_dish_price() const {
  const FoodMenu* menu = food_menu_array[food_menu_recno];
  // An empty menu returns 0 here, which also avoids dividing by zero below.
  if (!menu || menu->dish_count() == 0) return 0;
  float sum = 0;
  for (i32 i = 1; i <= menu->dish_count(); ++i)
    if (const FoodMenuDish* d = menu->get_dish(i)) sum += d->price();
  return sum / float(menu->dish_count());
}

bool Firm::has_kind_beverages() const {
  const FoodMenu* menu = food_menu_array[food_menu_recno];
  switch (firm_kind) {
    case 0:
      return menu_has_beverage(menu, "BEER");
    case 1:
    case 4:
      return menu_has_beverage(menu, "REDWINE") || menu_has_beverage(menu, "WWINE");
    case 2:
      // Kind 2 must offer as many beverages as the catalogue holds, while kind 3 passes even
      // without a menu.
      return menu && menu->beverage_count() == beverage_res.count();
    case 3:
      return true;
    default:
      return false;
  }
}

bool Firm::menu_meets_kind() const {
  const FoodMenu* menu = food_menu_array[food_menu_recno];
  auto of_class = [&](i32 c) {
    return count_dishes(menu, [c](const FoodMenuDish& d) {
      const RecipeInfo* info = dish_recipe_info(d);
      return info && info->find_class(c) > 0;
    });
  };
  // Kinds 3 and 4 count every dish: nothing of the recipe is asked.
  auto every = [&] { return menu ? menu->dish_count() : 0; };
  switch (firm_kind) {
    case 0:
      return count_dishes(menu, [](const FoodMenuDish& d) {
               const RecipeInfo* info = dish_recipe_info(d);
               return info && info->find_type(4) > 0;
             }) >= nsteak;
    case 1:
      return count_dishes(menu, [](const FoodMenuDish& d) {
               const Recipe* r = recipe_array[d.recipe];
               return r && r->food_rating(0, 0, 0) >= fdrating;
             }) >= nqualify;
    case 2:
      // The three classes are counted separately, so a dish whose recipe lists two of them helps
      // both minimums.
      return of_class(1) >= namerica && of_class(2) >= nfrench && of_class(3) >= nitalian;
    case 3:
      return every() >= nseafood;
    case 4:
      return every() >= npasta;
    default:
      return false;
  }
}

bool Firm::menu_types_balanced() const {
  const FoodMenu* menu = food_menu_array[food_menu_recno];
  const i32 cls = cuisine_class;
  // Bounded by both counts because `t` also indexes the type table in get_type below.
  for (i32 t = 1; t <= RecipeRes::type_count() && t <= recipe_res.type_table_count(); ++t) {
    if (!RecipeRes::type_in_class(cls, t)) continue;
    const i32 n = count_dishes(menu, [cls, t](const FoodMenuDish& d) {
      const RecipeInfo* info = dish_recipe_info(d);
      // type_for_class yields one type per dish, so a dish counts toward a single minimum. Two
      // dishes of a type with min_dishes 3 fail the whole menu.
      return info && info->type_for_class(cls) == t;
    });
    if (n < recipe_res.get_type(t).min_dishes) return false;
  }
  return true;
}
