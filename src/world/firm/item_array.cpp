/*
 * Makes, numbers and destroys the placed items. create_item has the factory pick the class from
 * the template's ITEM record, copies the template's fields across, then resets what belongs to one
 * object alone before init and on_create run. Deletion runs on_delete first, then the destructor,
 * and frees the number last.
 */
#include "world/firm/item_array.h"

#include "game/tables/item_res.h"
#include "world/firm/food_lift.h"
#include "world/firm/item.h"
#include "world/firm/item_door.h"
#include "world/firm/item_kinds.h"
#include "world/firm/item_seat.h"
#include "world/firm/item_stage.h"
#include "world/firm/item_tableware.h"

ItemArray item_array;

Item* ItemArray::factory(i16 item_id) {
  const ItemInfo& info = item_res[item_id];
  // Chairs, dining places and what is laid in front of them.
  if (info.item_class == 1) return new ItemClass1;
  if (info.item_class == 3 && info.type == 8) return new ItemChair;
  if (info.item_class == 3) return new ItemDChair;
  if (info.item_class == 8) return new ItemDish;
  // Type 135 falls between the two tests; the switch below has no case 21, so it becomes a plain
  // Item.
  if (info.item_class == 21 && ((info.type >= 131 && info.type <= 134) || info.type == 136)) return new ItemTableware;
  // Further classes get their own objects as their behaviour is built.
  if (info.item_class == 18 && info.type == 123) return new ItemSetHead;
  if (info.item_class == 14 && info.type == 87) return new ItemMarker;
  switch (info.item_class) {
    case 6:
      return info.type == 59 || info.type == 60 ? new ItemWallDoor : new Item;
    case 7:
      return info.type == 61 ? new ItemTV : new Item;
    case 9:
      return new ItemFoodLift;
    case 10:
      return new ItemLight;
    case 11:
      return new ItemDoor;
    case 12:
      return new ItemStageProp;
    case 15:
      return new ItemClass15;
    case 16:
      return new ItemStage;
    case 17:
      return new ItemStairs;
    case 22:
      return new ItemClass22;
    default:
      break;
  }
  return new Item;
}

i32 ItemArray::create_item(const Item& tpl) {
  // A full array still takes an item while a deleted number is waiting for reuse; only without
  // such a gap does the size limit refuse it.
  if (slots_.slots().empty_count() == 0 && slots_.size() >= kMaxItems) return 0;
  Item* item = factory(tpl.item_id);
  item->set_state(tpl.state());
  static_cast<ItemFields&>(*item) = tpl;
  const i32 recno = slots_.add(item);
  item->item_recno = recno;
  item->actor = 0;
  item->emitter = 0;
  // The block copy left this pointing at the template's table, which the template still owns and
  // will release itself.
  item->user_slots = nullptr;  // the template's own
  item->user_count = 0;
  item->init(tpl.item_id, tpl.direction, tpl.x1, tpl.y1);
  item->on_create();
  return recno;
}

void ItemArray::del_item(i32 recno) {
  Item* item = slots_.get(recno);
  if (!item) return;
  // Called before the delete because a virtual call made from Item's destructor would no longer
  // reach a subclass's override.
  item->on_delete();
  delete item;
  slots_.remove(recno);
}

void ItemArray::deinit() {
  for (i32 recno = slots_.size(); recno >= 1; --recno)
    if (slots_.get(recno)) del_item(recno);
  slots_.slots().clear(0);
}
