// View mode 3, taking furniture away: the piece under the pointer (a
// piece of tableware stands for its dining chair, a prop for its stage) is
// asked of the storey every frame so its refusal shows before a click, and
// a double click removes a door through its room, a set member with its
// whole set and anything else on its own. Mode 6 does nothing.
#include "app/mouse.h"
#include "game/actor_link.h"
#include "mesh/actor.h"
#include "mesh/plane.h"
#include "scene/view3d.h"
#include "view/city_view.h"
#include "view/furniture_tools.h"
#include "view/view_owners.h"
#include "world/firm/floor.h"
#include "world/firm/item.h"
#include "world/firm/item_array.h"
#include "world/firm/item_set.h"
#include "world/firm/item_stage.h"
#include "world/firm/item_tableware.h"
#include "world/firm/room.h"

namespace fu = furniture;

namespace {

constexpr i16 kRemovedDoorClass = 6;
// Bit 1 of an item's flag byte: it may not be taken away (the storey also
// sets it while an item fades out).
constexpr u8 kNotRemovable = Item::kRemoving;

}  // namespace

Item* CityView::item_under_pointer() {
  float hit[3];
  const Plane* p = pick_actor(mouse.x, mouse.y, hit, ~0u, ~0u);
  const Actor* a = p ? p->owner_actor() : nullptr;
  if (!a || !a->owner) return nullptr;
  Item* item = nullptr;
  if (a->owner_type() == kOwnerItem) item = dynamic_cast<Item*>(a->owner);
  if (a->owner_type() == kOwnerItemEmitter)
    if (auto* link = dynamic_cast<ActorLink*>(a->owner)) item = fu::live_item(i32(link->holder));
  return item && !(item->flags & kNotRemovable) ? item : nullptr;
}

void CityView::mode_idle() {}

void CityView::mode_remove_item() {
  Floor* s = fu::tool_storey(*this);
  if (!s) return;
  Item* item = item_under_pointer();
  if (!item) return;
  if (ItemTableware* t = item->as_tableware())
    if (Item* chair = fu::live_item(t->place)) item = chair;
  if (ItemStageProp* prop = item->as_stage_prop())
    if (Item* fixed = prop->get_stage()) item = fixed;

  const bool door = item->item_class == kRemovedDoorClass;
  const ItemSet* set = item->item_set ? item_set_array[item->item_set] : nullptr;
  Room* room = room_array[item->room_recno];
  bool allowed = false;
  if (door)
    allowed = room ? room->can_remove_item(*item) : s->can_remove_item(*item);
  else if (set)
    allowed = s->can_remove_item_set(*set);
  else
    allowed = s->can_remove_item(*item);

  if (!view3d || !mouse.double_click_in_area(view3d->x1, view3d->y1, view3d->x2, view3d->y2, 0)) return;
  select_room(item->room_recno);
  if (!allowed) return;
  if (door)
    s->remove_listed_item(room ? fu::room_item_position(*room, item->item_recno) : 0, item->room_recno, true, false);
  else if (set)
    s->remove_item_set_at(fu::set_position(*s, item->item_set), true, false);
  else
    s->remove_item_by_recno(item->item_recno, true, false);
  fu::tool_sound(fu::kRemoveSound);
}
