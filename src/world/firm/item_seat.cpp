/*
 * Moves a seat's actor by its offsets and keeps the tableware of a dining place. Pieces are held
 * as item record numbers, in named slots or in other_items, and looked up through item_array when
 * needed. attach_tableware chooses an item id, attach_item removes what the new piece displaces
 * and has the floor create it, and detach_item unlinks a piece before the floor removes it.
 * Placements come from the firm's cuisine, so a place without a floor or firm takes no tableware.
 */
#include "world/firm/item_seat.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "api/view_api.h"
#include "core/misc.h"
#include "game/tables/item_res.h"
#include "game/tables/recipe_res.h"
#include "game/tables/tableware_res.h"
#include "gfx/matrix4.h"
#include "mesh/actor.h"
#include "world/firm/firm.h"
#include "world/firm/floor.h"
#include "world/firm/floor_array.h"
#include "world/firm/item_array.h"
#include "world/firm/item_set.h"
#include "world/firm/item_tableware.h"

namespace {

constexpr float kDegree = 0.017453292f;

// A list image of 32-bit item records.
bool load_place_list(ByteReader& r, DynArray& list) {
  // The element size at byte 16 is compared before load, since place_list_entry copies 4 bytes
  // from an element and relies on that size.
  const u8* image = r.has(DynArray::kImageSize) ? r.here() : nullptr;
  return image && le::u32_at(image + 16) == list.element_size() && list.load(r);
}

i32 place_list_entry(const DynArray& list, i32 i) {
  i32 v = 0;
  if (const void* p = list.element_ptr(i)) std::memcpy(&v, p, 4);
  return v;
}

Item* live(i32 recno) { return recno ? item_array[recno] : nullptr; }

void add_scaled_axis(Vector3& p, const D3DVECTOR& axis, float amount) {
  const float len = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
  // Dividing by the length makes amount a distance whatever the axis scale: an axis of length 2
  // and amount 3 move p by 3. A zero axis has no direction and is skipped.
  if (len <= 0) return;
  p.x += axis.x / len * amount;
  p.y += axis.y / len * amount;
  p.z += axis.z / len * amount;
}

}  // namespace

// ---- the plain chair ----

void ItemChair::apply_offsets() {
  Actor* a = actor ? view_api().city_actor(u32(actor)) : nullptr;
  if (!a) return;
  Matrix4 m;
  a->get_matrix(m);
  D3DVECTOR ax, ay;
  matrix_get_x_axis(ax, m);
  matrix_get_y_axis(ay, m);
  Vector3 p;
  a->get_position(p);
  // Offsets are added to the actor's present position, so a second call without repositioning it
  // moves the chair twice: offset_x 5 ends at 10.
  if (offset_x != 0) add_scaled_axis(p, ax, offset_x);
  if (offset_y != 0) add_scaled_axis(p, ay, offset_y);
  if (offset_x != 0 || offset_y != 0) a->set_position(p);
  if (turn != 0) {
    Matrix4 rot, out;
    matrix_rotation_z(rot, turn * kDegree);
    D3DXMatrixMultiply(&out, &m, &rot);
    a->set_matrix(out);
  }
}

void ItemChair::purge_users() {
  Item::purge_users();
  offset_x = offset_y = turn = 0;
}

void ItemChair::write_image(ByteWriter& w) const {
  Item::write_image(w);
  w.put_f32(offset_x);
  w.put_f32(offset_y);
  w.put_f32(turn);
}

bool ItemChair::read_image(ByteReader& r) {
  if (!Item::read_image(r) || !r.has(12)) return false;
  offset_x = r.take_f32();
  offset_y = r.take_f32();
  turn = r.take_f32();
  return true;
}

// ---- the dining place ----

i32 ItemDChair::cuisine() const {
  const Floor* floor = floor_array[floor_recno];
  const Firm* firm = floor ? floor->get_firm() : nullptr;
  return firm ? i8(firm->cuisine_class) : -1;
}

const TablewareEntry* ItemDChair::placement(i16 type) const {
  const i32 c = cuisine();
  return c < 0 ? nullptr : tableware_res.find(type, c);
}

// Plate and spoon share one slot, so a question about either may answer the other. A type without
// a slot goes to other_items.
i32* ItemDChair::slot_of(i16 type) {
  switch (type) {
    case kPlate:
    case kSpoon:
      return &plate_item;
    case kFork:
      return &fork_item;
    case kDish:
      return &dish_item;
    case kKnife:
      return &knife_item;
    case kGlass:
      return &glass_item;
    case kCup:
      return &cup_item;
    case kMug:
      return &mug_item;
    case kJug:
      return &jug_item;
    default:
      return nullptr;
  }
}

Item* ItemDChair::get_attached_item(i16 type) const {
  if (const i32* slot = const_cast<ItemDChair*>(this)->slot_of(type)) return live(*slot);
  for (i32 i = other_items.size(); i >= 1; --i) {
    Item* item = live(place_list_entry(other_items, i));
    if (item && item->item_type == type) return item;
  }
  return nullptr;
}

bool ItemDChair::tableware_position(i16 type, i32& x, i32& y, i32& dir) const {
  const TablewareEntry* p = placement(type);
  if (!p) return false;
  dir = (direction + p->facing) % 8;
  // The entry's offset is given for direction 0 and turned with the chair. For cells (10, 20) to
  // (11, 21) and offset (0, 2) the results are (10, 22), (9, 20), (11, 19) and (12, 21) at
  // directions 0, 2, 4 and 6.
  switch (direction) {
    case 0:
      x = x1 + p->x, y = y1 + p->y;
      break;
    case 2:
      x = x2 - p->y, y = y1 + p->x;
      break;
    case 4:
      x = x2 - p->x, y = y2 - p->y;
      break;
    case 6:
      x = x1 + p->y, y = y2 - p->x;
      break;
    default:
      x = x1, y = y1;
      break;
  }
  return true;
}

// Only the sign of the distance counts, not its size: a place at (10, 20) with direction 0 is
// opposite one at (10, 16) with direction 4, where dy is 4.
bool ItemDChair::is_opposite(const ItemDChair& o) const {
  const i32 dx = x1 - o.x1, dy = y1 - o.y1;
  switch (direction) {
    case 0:
      return o.direction == 4 && dx == 0 && dy >= 1;
    case 2:
      return o.direction == 6 && dx < 0 && dy == 0;
    case 4:
      return o.direction == 0 && dx == 0 && dy < 0;
    case 6:
      return o.direction == 2 && dx >= 1 && dy == 0;
    default:
      return false;
  }
}

// The counterpart of is_corner_right: when this is true for o, o.is_corner_right(*this) is true as
// well. A place at (10, 20) with direction 0 and o at (12, 18) with direction 6 give dx -2 and dy
// 2, a match.
bool ItemDChair::is_corner_left(const ItemDChair& o) const {
  const i32 dx = x1 - o.x1, dy = y1 - o.y1;
  switch (direction) {
    case 0:
      return o.direction == 6 && dx < 0 && dy >= 1;
    case 2:
      return o.direction == 0 && dx < 0 && dy < 0;
    case 4:
      return o.direction == 2 && dx >= 1 && dy < 0;
    case 6:
      return o.direction == 4 && dx >= 1 && dy >= 1;
    default:
      return false;
  }
}

bool ItemDChair::is_corner_right(const ItemDChair& o) const {
  const i32 dx = x1 - o.x1, dy = y1 - o.y1;
  switch (direction) {
    case 0:
      return o.direction == 2 && dx >= 1 && dy >= 1;
    case 2:
      return o.direction == 4 && dx < 0 && dy >= 1;
    case 4:
      return o.direction == 6 && dx < 0 && dy < 0;
    case 6:
      return o.direction == 0 && dx >= 1 && dy < 0;
    default:
      return false;
  }
}

bool ItemDChair::related(i32 place, i32 other) {
  Item* a = live(place);
  Item* b = live(other);
  const ItemDChair* pa = a ? a->as_dining_chair() : nullptr;
  const ItemDChair* pb = b ? b->as_dining_chair() : nullptr;
  if (!pa || !pb) return false;
  return pa->is_opposite(*pb) || pa->is_corner_left(*pb) || pa->is_corner_right(*pb);
}

bool ItemDChair::can_place_tableware(i16 type) const {
  const TablewareEntry* p = placement(type);
  if (!p) return false;
  if (p->flag2) return true;
  Item* head_item = live(set_head);
  const ItemSetHead* head = head_item ? head_item->as_set_head() : nullptr;
  if (!head) return true;
  // A corner neighbour refuses the piece outright, an opposite one only if it already has that
  // type, so two facing places share one. Should the place itself be in the list, it matches no
  // test, as they need differing directions.
  for (i32 i = head->count_linked_items(); i >= 1; --i) {
    const ItemDChair* other = head->get_linked_item(i);
    if (!other) continue;
    if (is_corner_left(*other) || is_corner_right(*other)) return false;
    if (is_opposite(*other) && other->get_attached_item(type)) return false;
  }
  return true;
}

i32 ItemDChair::attach_item(i16 item_id, bool book_cost, bool no_fade) {
  if (!item_res.has_id(item_id)) return 0;
  const i16 type = item_res[item_id].type;
  if (!can_place_tableware(type)) return 0;
  i32 x = 0, y = 0, dir = 0;
  // Cannot fail here, as can_place_tableware has already found the placement.
  tableware_position(type, x, y, dir);

  // Displaced pieces go only once the new one is allowed. A cup excludes a plate or spoon and a
  // dish excludes a knife, though they use different slots, so both slots are emptied.
  switch (type) {
    case kPlate:
    case kSpoon:
    case kCup:
      detach_item(kCup, no_fade);
      detach_item(kPlate, no_fade);
      break;
    case kDish:
    case kKnife:
      detach_item(kKnife, no_fade);
      detach_item(kDish, no_fade);
      break;
    default:
      detach_item(type, no_fade);
      break;
  }

  // A cover takes the dish's place: the dish is kept as an item id in pending_dish and its item
  // removed. Detaching the cover brings it back, so when one cover replaces another, the dish
  // restored above is put away again here.
  if (type == kDishCover) {
    if (const Item* dish = get_attached_item(kDish)) {
      pending_dish = u16(dish->item_id);
      detach_item(kDish, no_fade);
    }
  } else if (type == kDish) {
    // Under a cover the dish is only noted, and 0 is returned though it will appear later.
    if (get_attached_item(kDishCover)) {
      pending_dish = u16(item_id);
      return 0;
    }
    const i32 recipe = item_res.get_dish_recipe(item_id);
    const i16 code = recipe_res.has_id(recipe) ? recipe_res[recipe].eating.code : 0;
    const char* plate = code == kHotDrink1   ? "DRINK_HOT_PL_1"
                        : code == kHotDrink2 ? "DRINK_HOT_PL_2"
                        : code == kMugDrink  ? "DRINK_MUG_PL"
                                             : nullptr;
    if (!plate) {
      detach_item(kHotDrinkPlate, false);
    } else if (!get_attached_item(kHotDrinkPlate)) {
      if (const i16 plate_id = item_res.search_item(plate)) attach_item(plate_id, false, false);
    }
  }

  Floor* floor = floor_array[floor_recno];
  // Without a floor recno is 0: a named slot then stays empty and other_items gets no entry.
  const i32 recno = floor ? floor->create_item(item_id, i8(dir), i16(x), i16(y), book_cost, no_fade) : 0;
  if (i32* slot = slot_of(type)) {
    *slot = recno;
  } else if (recno) {
    other_items.add(&recno);
  }
  if (Item* made = live(recno))
    if (ItemTableware* ware = made->as_tableware()) ware->place = item_recno;
  return recno;
}

i32 ItemDChair::attach_tableware(i16 type, bool book_cost, bool no_fade) {
  const TablewareEntry* p = placement(type);
  if (!p) return 0;
  if (p->item) return attach_item(p->item, book_cost, no_fade);
  const Floor* floor = floor_array[floor_recno];
  const Firm* firm = floor ? floor->get_firm() : nullptr;
  const i32 firm_type = firm ? firm->firm_kind : -1;
  std::vector<i16> candidates;
  candidates.reserve(16);
  // A placement without a fixed item draws from the items of its type that carry the firm's theme.
  // The empty check below must come before the draw, whose result indexes the list.
  for (i32 id = item_res.count(); id >= 1; --id)
    if (item_res[id].type == type && item_res[id].has_theme(firm_type)) candidates.push_back(i16(id));
  if (candidates.empty()) return 0;
  return attach_item(candidates[size_t(misc.random(i32(candidates.size())))], book_cost, no_fade);
}

i32 ItemDChair::detach_item(i16 type, bool no_fade) {
  const Item* item = get_attached_item(type);
  if (!item) return 0;
  const i32 recno = item->item_recno;
  if (i32* slot = slot_of(type)) {
    *slot = 0;
  } else {
    // Going from the end keeps the unvisited indices right when an entry is removed. Entries whose
    // item is gone are dropped on the way to the match.
    for (i32 i = other_items.size(); i >= 1; --i) {
      const i32 entry = place_list_entry(other_items, i);
      if (entry == recno) {
        other_items.remove(i);
        break;
      }
      if (!live(entry)) other_items.remove(i);
    }
  }
  // The cover is unlinked by now, so attach_item no longer finds it and goes on to create the
  // waiting dish.
  if (type == kDishCover && pending_dish) {
    attach_item(i16(pending_dish), false, no_fade);
    pending_dish = 0;
  }
  if (Floor* floor = floor_array[floor_recno]) floor->remove_item_by_recno(recno, false, no_fade);
  return 1;
}

i32 ItemDChair::reset_tableware(bool no_fade) {
  const i32 c = cuisine();
  const TablewareGroup* group = c < 0 ? nullptr : tableware_res.find_entry(c);
  if (!group) return 0;
  i32 removed = 0;
  // Removal must finish before laying: plate and spoon share a slot, so removing a spoon without
  // flag1 afterwards would take away a plate just laid. Pieces with flag1 that are still present
  // are kept.
  for (i32 i = group->entries.size(); i >= 1; --i) {
    const TablewareEntry& e = tableware_res.get_entry(*group, i);
    if (!e.flag1) removed += detach_item(e.item_type, no_fade);
  }
  for (i32 i = group->entries.size(); i >= 1; --i) {
    const TablewareEntry& e = tableware_res.get_entry(*group, i);
    if (e.flag1 && !get_attached_item(e.item_type)) attach_tableware(e.item_type, false, false);
  }
  return removed;
}

i32 ItemDChair::detach_all_tableware(bool no_fade) {
  const i32 c = cuisine();
  const TablewareGroup* group = c < 0 ? nullptr : tableware_res.find_entry(c);
  if (!group) return 0;
  i32 removed = 0;
  for (i32 i = group->entries.size(); i >= 1; --i)
    removed += detach_item(tableware_res.get_entry(*group, i).item_type, no_fade);
  return removed;
}

void ItemDChair::purge_users() {
  ItemChair::purge_users();
  seated_unit = order_unit = serving_unit = 0;
  // Leaves the place laid for the next guest and not bare, since pieces with flag1 stay or are put
  // back.
  reset_tableware(false);
  pending_dish = 0;
  beverage = 0;
}

void ItemDChair::write_image(ByteWriter& w) const {
  ItemChair::write_image(w);
  w.put_i32(set_head);
  w.put_i16(seated_unit);
  w.put_i16(order_unit);
  w.put_i16(serving_unit);
  for (i32 v : {knife_item, mug_item, glass_item, jug_item, cup_item, dish_item, plate_item, fork_item}) w.put_i32(v);
  w.put_u16(pending_dish);
  w.put_u16(beverage);
  other_items.save(w);
}

bool ItemDChair::read_image(ByteReader& r) {
  // The 46 bytes are the fixed part: set_head 4, three units 6, eight pieces 32 and two words 4.
  // The pieces must be taken in the order write_image puts them.
  if (!ItemChair::read_image(r) || !r.has(46)) return false;
  set_head = r.take_i32();
  seated_unit = r.take_i16();
  order_unit = r.take_i16();
  serving_unit = r.take_i16();
  for (i32* v : {&knife_item, &mug_item, &glass_item, &jug_item, &cup_item, &dish_item, &plate_item, &fork_item})
    *v = r.take_i32();
  pending_dish = r.take_u16();
  beverage = r.take_u16();
  return load_place_list(r, other_items);
}
