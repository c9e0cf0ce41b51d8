/*
 * Ties the items that form a food lift on the storeys to one lift record, and that record to its
 * firm. The links are numbers, not pointers: an item holds its lift's number, the lift lists its
 * items, and the firm lists its lifts. The array makes and frees the records and keeps the firm's
 * list in step. Whether a lift is busy comes from the firm's food orders first and from the items
 * second. Items and lifts are saved apart, each with its own side of the links.
 */
#include "world/firm/food_lift.h"

#include <cctype>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/bytes.h"
#include "game/tables/game_play_res.h"
#include "game/tables/texture_table.h"
#include "gfx/texture_manager.h"
#include "mesh/plane.h"
#include "world/city/occupier_array.h"
#include "world/firm/firm.h"
#include "world/firm/floor_array.h"
#include "world/firm/item_array.h"
#include "world/firm/room.h"
#include "world/food/food_order.h"

FoodLiftArray food_lift_array;
// Normally true. is_busy clears it only while it questions the items.
bool food_lift_in_use_guard = true;
u16 food_lift_max_order = 0;

namespace {

// Deleted occupiers are ruled out before the lookup, and an occupier that is not a firm also gives
// null.
Firm* lift_firm(u16 occupier) {
  if (occupier_array.is_deleted(occupier)) return nullptr;
  Occupier* o = occupier_array[occupier];
  return o ? o->as_firm() : nullptr;
}

bool wall_texture_known(i32 id) { return id >= 1 && id <= wall_texture_res.count(); }

// Compares the whole name without regard to case: "DumbWall" matches, "DUMBWALL2" does not. A
// shorter name fails at its closing zero, so nothing beyond it is read. The cast is needed because
// toupper is undefined for negative char values.
bool names_dumb_wall(const Texture* t) {
  if (!t) return false;
  const char* want = "DUMBWALL";
  const char* name = t->name;
  for (; *want; ++want, ++name)
    if (std::toupper(static_cast<unsigned char>(*name)) != *want) return false;
  return *name == 0;
}

}  // namespace

void load_food_lift_settings() { food_lift_max_order = u16(gameplay_int(game_play_res.value("FOODLIFT", "maxOrder"))); }

// ---- the storey part ----

void ItemFoodLift::apply_wall_texture(Plane* mesh) {
  if (!mesh) return;
  i32 id = 0;
  const Room* room = room_recno ? room_array[room_recno] : nullptr;
  const Floor* floor = floor_array[floor_recno];
  // The room's wall texture comes first, then the storey's. An id outside the table counts as
  // none, and with neither the mesh keeps its textures.
  if (room && wall_texture_known(room->wall_texture))
    id = room->wall_texture;
  else if (floor && wall_texture_known(floor->wall_texture))
    id = floor->wall_texture;
  if (!id) return;
  Texture* t = texture_manager.get_texture(wall_texture_res[id].name, TextureManager::kKind2D, 0, 0);
  if (!t) return;
  for (i32 i = 0; i < mesh->material_count; ++i) {
    PlaneMaterial& m = mesh->materials[i];
    // Only materials showing the placeholder are changed, so the lift's other surfaces keep their
    // look.
    if (names_dumb_wall(m.textures[0])) m.set_texture(0, t);
  }
  texture_manager.release_texture(t);
}

// The lift's number follows the common item image; read_image relies on that order.
void ItemFoodLift::write_image(ByteWriter& w) const {
  Item::write_image(w);
  w.put_u16(food_lift);
}

bool ItemFoodLift::read_image(ByteReader& r) {
  if (!Item::read_image(r) || !r.has(2)) return false;
  food_lift = r.take_u16();
  return true;
}

// ---- the lift ----

i32 FoodLift::item_recno(i32 i) const {
  i32 v = 0;
  if (const void* p = items.element_ptr(i)) std::memcpy(&v, p, 4);
  return v;
}

// Null for a position outside 1 to size, for an item that is gone and for one that is not a food
// lift part.
ItemFoodLift* FoodLift::get_item(i32 i) const {
  if (i < 1 || i > items.size()) return nullptr;
  Item* item = item_array[item_recno(i)];
  return item ? item->as_food_lift() : nullptr;
}

// Counts the firm's orders that name this lift and are in state 2 or 3; without a firm there are
// none.
i16 FoodLift::count_waiting_orders() const {
  const Firm* firm = lift_firm(firm_recno);
  if (!firm) return 0;
  i16 count = 0;
  for (i32 i = firm->get_food_order_count(); i >= 1; --i) {
    const FoodOrder* order = food_order_array[firm->get_food_order(i)];
    if (order && order->food_lift == recno && (order->state == 2 || order->state == 3)) ++count;
  }
  return count;
}

bool FoodLift::is_busy() const {
  if (count_waiting_orders() > 0) return true;
  // The items answer from their own slots while the guard is clear.
  const bool guard = food_lift_in_use_guard;
  food_lift_in_use_guard = false;
  bool busy = false;
  for (i32 i = items.size(); i >= 1 && !busy; --i)
    if (const ItemFoodLift* part = get_item(i)) busy = part->is_in_use(-1);
  // Puts back the value found on entry, not simply true, so a call made while the guard is already
  // clear leaves it clear.
  food_lift_in_use_guard = guard;
  return busy;
}

void FoodLift::write(ByteWriter& w) const {
  w.put_u16(recno);
  w.put_u16(firm_recno);
  items.save(w);
}

bool FoodLift::read(ByteReader& r) {
  if (!r.has(4)) return false;
  recno = r.take_u16();
  firm_recno = r.take_u16();
  // item_recno copies four bytes out of each element, so a list of another width is refused.
  return items.load(r) != 0 && items.element_size() == 4;
}

// ---- the array ----

i32 FoodLiftArray::add(u16 firm_occupier) {
  // Full means at the limit with no emptied slot to reuse. The caller then gets 0 and no record is
  // made.
  if (slots_.slots().empty_count() == 0 && slots_.size() >= kMaxLifts) return 0;
  auto* lift = new FoodLift;
  lift->set_firm(firm_occupier);
  const i32 recno = slots_.add(lift);
  lift->recno = u16(recno);
  if (Firm* firm = lift_firm(firm_occupier)) firm->add_food_lift(u16(recno));
  return recno;
}

// The firm's list drops the number while the lift can still name its firm; after that the record
// is freed and its slot emptied.
void FoodLiftArray::del(i32 recno) {
  FoodLift* lift = slots_.get(recno);
  if (!lift) return;
  if (Firm* firm = lift_firm(lift->firm_recno))
    for (i32 i = firm->food_lift_count(); i >= 1; --i)
      if (firm->get_food_lift(i) == recno) {
        firm->remove_food_lift(i);
        break;
      }
  lift->deinit();
  delete lift;
  slots_.remove(recno);
}

// Frees every lift without telling the firms, whose own lists keep their numbers.
void FoodLiftArray::deinit() {
  for (i32 recno = slots_.size(); recno >= 1; --recno)
    if (FoodLift* lift = slots_.get(recno)) {
      lift->deinit();
      delete lift;
      slots_.remove(recno);
    }
  slots_.slots().clear(0);
}

namespace {
constexpr SlotFrame food_lift_frame() {
  SlotFrame frame{2};
  // The same limit as in add, so a saved frame is held to what the array can hold.
  frame.slot_limit = FoodLiftArray::kMaxLifts;
  return frame;
}
}  // namespace

bool FoodLiftArray::write(ByteWriter& w) const {
  return slots_.write_frame(w, food_lift_frame(), [&](const FoodLift& lift) { lift.write(w); });
}

bool FoodLiftArray::read(ByteReader& r) {
  // Frees the present lifts first, as the loaded ones take over their slots.
  deinit();
  return slots_.read_frame_or_release(
      r, food_lift_frame(),
      [&](i32, u16) -> FoodLift* {
        // Owned here until the read succeeds, so a lift that fails halfway is freed; release then
        // hands it to the array.
        auto lift = std::make_unique<FoodLift>();
        return lift->read(r) ? lift.release() : nullptr;
      },
      [](const FoodLift& lift) { return i32(lift.recno); }, [](FoodLift* lift) { delete lift; });
}
