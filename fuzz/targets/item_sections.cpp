// The items', rooms' and item sets' records of a saved game. The first byte
// picks the reader (0 items, 1 rooms, 2 item sets, 3 the items' section on
// its slot frame, 4 the rooms' section over a storey, 5 the item sets'
// section); the records follow back to back. An item's own image names its ITEM record, which chooses the
// object it is read into, as loading does.
#include <cstdlib>
#include <cstring>
#include <memory>

#include "fuzz_target.h"
#include "game/tables/game_play_res.h"
#include "game/tables/item_res.h"
#include "game/tables/item_set_res.h"
#include "game/tables/texture_table.h"
#include "support/data_tables.h"
#include "world/firm/item.h"
#include "world/firm/floor_array.h"
#include "world/firm/food_lift.h"
#include "world/firm/item_array.h"
#include "world/firm/item_door.h"
#include "world/firm/item_kinds.h"
#include "world/firm/item_place.h"
#include "world/firm/item_seat.h"
#include "world/firm/item_stage.h"
#include "world/firm/item_tableware.h"
#include "world/firm/item_set.h"
#include "world/firm/room.h"

namespace {

// Where the ITEM record stands in an item's image: after the 32-byte state
// block, at offset 16 of the item's fields.
constexpr size_t kItemIdAt = 32 + 16;

void item_tables() {
  // Lamps made for the seeds read their radius.
  if (!game_play_res.find_value("LIGHT", "MAXRADIU")) {
    const char* constants = "{LIGHT}\n[MAXRADIU]320\n";
    game_play_res.parse(constants, u32(std::strlen(constants)), "item_sections");
  }
  if (item_res.initialised() && item_set_res.count() > 0 && floor_texture_res.count() > 0) return;
  kvfuzz::open_demo_set();
  kvtest::write_demo_models(kvfuzz::source_path(""));
  kvtest::load_data_tables(false);
}

void use_item(Item& item) {
  item.is_in_use(-1);
  item.is_in_use(item.user_count);
  item.claim_user_slot(7, -1);
  item.claim_user_slot(7, item.user_count - 1);
  item.release_user(7);
  ItemPlace place;
  item.get_place(place);
  for (i32 kind = 1; kind <= 4; ++kind)
    for (i32 slot = 0; slot < ItemInfo::kUseSlots; ++slot) {
      i32 x = 0, y = 0, dir = 0;
      place.get_use_position(kind, x, y, dir, 42, 0, slot);
    }
  if (ItemSetHead* head = item.as_set_head()) {
    head->count_linked_items();
    for (i32 i = 0; i <= ItemSetHead::kSeatSlots + 1; ++i) head->get_linked_item(i);
  }
  if (ItemDChair* place = item.as_dining_chair()) {
    // Loaded list entries name items that need not exist.
    for (i16 type : {ItemDChair::kDish, ItemDChair::kDishCover, ItemDChair::kHotDrinkPlate})
      place->get_attached_item(type);
    ItemDChair::related(place->item_recno, place->set_head);
  }
  if (ItemTableware* ware = item.as_tableware()) item_array[ware->place];
  if (ItemDoor* door = item.as_door()) {
    for (i32 i = 0; i <= door->walker_count() + 1; ++i) door->get_walker(i);
    door->add_walker(3);
    door->process();
    i32 x = 0, y = 0;
    door->random_waiting_cell(x, y);
  }
  if (ItemStage* stage = item.as_stage())
    for (i32 i = 0; i <= stage->prop_count() + 1; ++i) stage->prop_recno(i);
  if (ItemStageProp* prop = item.as_stage_prop()) prop->get_stage();
  if (ItemClass15* seat = item.as_class15()) seat->free_slot();
  if (ItemFoodLift* part = item.as_food_lift()) part->apply_wall_texture(nullptr);
  if (ItemTV* tv = item.as_tv()) tv->picture_now();
  ByteWriter w;
  item.write_image(w);
}

bool read_items(ByteReader& r) {
  while (r.remaining()) {
    if (!r.has(kItemIdAt + 2)) return false;
    const i16 id = le::i16_at(r.here() + kItemIdAt);
    if (!item_res.has_id(id)) return false;
    std::unique_ptr<Item> item(ItemArray::factory(id));
    if (!item->read_image(r)) return false;
    use_item(*item);
  }
  return true;
}

bool read_rooms(ByteReader& r) {
  while (r.remaining()) {
    Room room;
    if (!room.read(r)) return false;
    for (i32 i = 0; i <= room.item_count() + 1; ++i) room.get_item(i);
    ByteWriter w;
    room.write(w);
  }
  return true;
}

bool read_sets(ByteReader& r) {
  while (r.remaining()) {
    const i32 recno = item_set_array.add_blank();
    ItemSet& set = *item_set_array[recno];
    if (!set.read(r)) {
      item_set_array.del_set(recno);
      return false;
    }
    for (i32 i = 0; i <= set.item_count + 1; ++i) set.get_item_recno(i);
    ByteWriter w;
    set.write(w);
  }
  return true;
}

// A dining table heading the last set read counts its chairs from it.
void head_the_sets() {
  Item tpl;
  tpl.init(item_res.search_item("TABLE1"), 0, 1, 1);
  const i32 recno = item_array.create_item(tpl);
  if (ItemSetHead* head = item_array[recno]->as_set_head()) {
    head->item_set = item_set_array.size();
    head->seat_slot_count();
    head->link_place(recno);
    head->link_places();
    head->unlink_places();
  }
}

// The section: refused, it keeps no item; read, its items are used,
// written, read again and written once more (the same bytes).
bool read_item_section(ByteReader& r) {
  if (!item_array.read(r)) {
    if (item_array.size() != 0) std::abort();
    return false;
  }
  ByteWriter first, second;
  if (!item_array.write(first)) std::abort();
  for (i32 recno = 1; recno <= item_array.size(); ++recno)
    if (Item* item = item_array[recno]) use_item(*item);
  ByteReader again(first.bytes());
  if (!item_array.read(again) || !item_array.write(second) || first.bytes() != second.bytes()) std::abort();
  return true;
}

// The rooms' or the item sets' section read whole, written, and read again
// into the same bytes.
template <class Array>
bool read_framed(Array& array, ByteReader& r) {
  if (!array.read(r)) {
    if (array.size() != 0) std::abort();
    return false;
  }
  ByteWriter first, second;
  if (!array.write(first)) std::abort();
  array.deinit();
  ByteReader again(first.bytes());
  if (!array.read(again) || !array.write(second) || first.bytes() != second.bytes()) std::abort();
  return true;
}

void item_sections_run(const u8* data, size_t size) {
  if (size < 1) return;
  item_tables();
  ByteReader r(data + 1, size - 1);
  bool whole = false;
  // The storey the rooms stand on.
  if (floor_array.size() == 0) floor_array.add_new();
  switch (data[0] % 6) {
    case 0:
      whole = read_items(r);
      break;
    case 1:
      whole = read_rooms(r);
      break;
    case 2:
      whole = read_sets(r);
      head_the_sets();
      break;
    case 3:
      whole = read_item_section(r);
      break;
    case 4:
      whole = read_framed(room_array, r);
      break;
    default:
      whole = read_framed(item_set_array, r);
      break;
  }
  room_array.deinit();
  floor_array.deinit();
  item_array.deinit();
  item_set_array.deinit();
  if (whole) kvfuzz::reached();
}

// Takes the writer's bytes (it is empty after).
kvfuzz::Bytes section(u8 which, ByteWriter& w) {
  kvfuzz::Bytes bytes = w.take();
  bytes.insert(bytes.begin(), which);
  return bytes;
}

void add_with_cut(kvfuzz::Seeds& out, const char* name, const kvfuzz::Bytes& bytes) {
  out.push_back({name, bytes});
  out.push_back({std::string("cut_") + name, kvfuzz::Bytes(bytes.begin(), bytes.end() - 3), true});
}

// Items of every saved shape (users, a set head, chairs, a dining place
// with listed tableware, tableware, a marker, no slots, each subclass with
// a block of its own), a
// room with items and sets listed, and two sets.
void item_sections_seeds(kvfuzz::Seeds& out) {
  item_tables();
  {
    ByteWriter w;
    for (const char* name : {"TABLE1", "CHAIR1", "STOOL1", "PLATE1", "KNIFE1", "MARKER1", "DOOR1", "STOVE1", "LIFT1",
                             "SCREEN1", "WLAMP1", "DESK1", "STAGE1", "MICSTAND1", "STAIRUP1", "TIMELITE1"}) {
      Item tpl;
      tpl.init(item_res.search_item(name), 2, 3, 4);
      Item& item = *item_array[item_array.create_item(tpl)];
      item.claim_user_slot(5, 0);
      item.set_tag("Spin");
      if (ItemSetHead* head = item.as_set_head()) head->seat_slots[1] = 9;
      if (ItemChair* chair = item.as_chair()) chair->turn = 90;
      if (ItemDChair* place = item.as_dining_chair()) {
        place->set_head = 1;
        place->plate_item = 3;
        const i32 listed[] = {4, 40};
        for (i32 v : listed) place->other_items.add(&v);
      }
      if (ItemTableware* ware = item.as_tableware()) ware->place = 2;
      if (ItemDoor* door = item.as_door()) door->add_walker(6), door->add_walker(8);
      if (ItemStage* stage = item.as_stage()) {
        const u16 props[] = {3, 0};
        for (const u16& p : props) stage->props.add(&p);
      }
      if (ItemClass22* timed = item.as_class22()) timed->second_actor = 4;
      item.write_image(w);
    }
    // The same items as the section, with two slots freed.
    item_array.del_item(2);
    item_array.del_item(5);
    ByteWriter framed;
    if (!item_array.write(framed)) std::abort();
    add_with_cut(out, "item_section.bin", section(3, framed));
    item_array.deinit();
    add_with_cut(out, "items.bin", section(0, w));
  }
  {
    ByteWriter w;
    Room room;
    room.kind = 1;
    room.x1 = 2, room.y1 = 3, room.x2 = 12, room.y2 = 9;
    for (i32 recno : {4, 8, 15}) room.items.add(&recno);
    const i32 set = 2;
    room.item_sets.add(&set);
    room.write(w);
    Room open_kitchen;
    open_kitchen.kind = 4;
    open_kitchen.x1 = Room::kCornerFromFirstItem;
    open_kitchen.write(w);
    add_with_cut(out, "rooms.bin", section(1, w));
  }
  {
    ByteWriter w;
    for (u8 dir : {0, 6}) {
      ItemSet& set = *item_set_array[item_set_array.create_set(item_set_res.search("TABLE4"), dir, 10, 5)];
      set.item_count = 5;
      for (i32 i = 0; i < 5; ++i) set.items[i] = i + 1;
      set.write(w);
    }
    item_set_array.deinit();
    add_with_cut(out, "sets.bin", section(2, w));
  }
  {
    // Three rooms on storey 1, the second gone; two sets, the first gone.
    if (floor_array.size() == 0) floor_array.add_new();
    for (i16 x : {2, 10, 20}) room_array.add(1, x, 2, i16(x + 5), 8, nullptr);
    for (i32 n = 1; n <= 3; ++n) room_array[n]->floor_recno = 1;
    room_array.del(2);
    ByteWriter rooms;
    if (!room_array.write(rooms)) std::abort();
    const kvfuzz::Bytes room_section = section(4, rooms);
    add_with_cut(out, "room_section.bin", room_section);
    // After the kind byte: the count (2 bytes), room 1's deleted flag, then
    // its record number.
    kvfuzz::Bytes elsewhere = room_section;
    if (elsewhere.size() < 1 + 5 || elsewhere[1 + 3] != 1 || elsewhere[1 + 4] != 0) std::abort();
    elsewhere[1 + 3] = 3;  // room 1 says it is room 3
    out.push_back({"room_section_elsewhere.bin", elsewhere, true});
    room_array.deinit();
    for (int i = 0; i < 2; ++i) item_set_array.create_set(item_set_res.search("TABLE4"), 0, 10, 5);
    item_set_array.del_set(1);
    ByteWriter sets;
    if (!item_set_array.write(sets)) std::abort();
    add_with_cut(out, "set_section.bin", section(5, sets));
    item_set_array.deinit();
    floor_array.deinit();
  }
}

const int item_sections_registered =
    kvfuzz::add_target({"item_sections", item_sections_run, item_sections_seeds, nullptr});

}  // namespace
