// Items: set-up from their records, user slots, tags, and the item array
// with its factory.
#include <gtest/gtest.h>

#include <vector>

#include "core/misc.h"
#include "game/tables/item_res.h"
#include "support/recording_game_seams.h"
#include "world/firm/firm_fixture.h"
#include "world/firm/floor.h"
#include "world/firm/item.h"
#include "world/firm/item_array.h"
#include "world/firm/item_preview.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"

namespace {

// Checks plain items from set-up to saving: the footprint and defaults taken from the record, the
// user slots, the tag, and the item array that copies templates into numbered items and reuses
// freed numbers. A storey's lists hold those numbers and resolve them through the array, so a
// deleted item reads as null there. Saved images are made by one helper, read back whole, and then
// damaged or cut to see them refused. The last test covers the preview pool, which stands apart
// from the array.
class ItemTest : public firmtest::FirmTest {
 protected:
  void TearDown() override {
    item_array.deinit();
    FirmTest::TearDown();
  }
  // An unknown name is reported, but the test goes on with id 0: the fatal ASSERT forms cannot be
  // used in a function that returns a value.
  static i16 id_of(const char* name) {
    const i16 id = item_res.search_item(name);
    EXPECT_GT(id, 0) << name;
    return id;
  }
  // A template as the storey makes one.
  static i32 create(const char* name, i8 dir = 0, i16 x = 1, i16 y = 1) {
    Item tpl;
    tpl.init(id_of(name), dir, x, y);
    return item_array.create_item(tpl);
  }
};

TEST_F(ItemTest, InitTakesTheRecordAndTurnsTheFootprintWithTheDirection) {
  // The stove is two cells wide and one deep.
  struct Case {
    // Both corners are part of the footprint. From 5,4 two cells wide and one deep end at x
    // 5+2-1=6 and y 4+1-1=4; directions 2 and 6 swap width and depth, which gives 5,5.
    i8 dir;
    i16 x2, y2;
  } cases[] = {{0, 6, 4}, {2, 5, 5}, {4, 6, 4}, {6, 5, 5}};
  const ItemInfo& stove = item_res[id_of("STOVE1")];
  for (const Case& c : cases) {
    Item item;
    item.init(stove.id, c.dir, 5, 4);
    EXPECT_EQ(item.item_class, stove.item_class);
    EXPECT_EQ(item.item_type, stove.type);
    EXPECT_EQ(item.direction, c.dir);
    EXPECT_EQ(item.x1, 5);
    EXPECT_EQ(item.y1, 4);
    EXPECT_EQ(item.x2, c.x2) << int(c.dir);
    EXPECT_EQ(item.y2, c.y2) << int(c.dir);
    EXPECT_EQ(item.view_word, -1);
    EXPECT_EQ(item.alpha, 255);
    EXPECT_EQ(item.user_count, stove.user_count);
  }
}

// Slot -1 means the whole item, or any free slot when claiming. With no slots both kinds of claim
// fail with -1, and the removing flag alone makes the item count as in use, whichever slot is
// asked about.
TEST_F(ItemTest, AnItemWithoutUsersHasNoSlotsAndIsInUseOnlyWhileBeingRemoved) {
  Item door;
  door.init(id_of("DOOR1"), 0, 1, 1);
  ASSERT_EQ(door.user_count, 0);
  EXPECT_EQ(door.user_slots, nullptr);
  EXPECT_EQ(door.claim_user_slot(5, -1), -1);
  EXPECT_EQ(door.claim_user_slot(5, 0), -1);
  EXPECT_FALSE(door.is_in_use(-1));
  door.flags |= Item::kRemoving;
  EXPECT_TRUE(door.is_in_use(-1));
  EXPECT_TRUE(door.is_in_use(0));
}

TEST_F(ItemTest, UserSlotsFillFreeSlotsAtRandomAndAGivenSlotIsOverwritten) {
  Item table;
  table.init(id_of("TABLE1"), 0, 1, 1);
  ASSERT_EQ(table.user_count, 4);
  EXPECT_EQ(table.claim_user_slot(9, 1), 1);
  // The free slot is picked with the shared random source, so fixed seeds make each run repeat.
  // The checks hold for any order of picks.
  for (u32 seed : {1u, 2u, 3u, 77u, 1000u}) {
    misc.set_seed(seed);
    Item t;
    t.init(table.item_id, 0, 1, 1);
    t.claim_user_slot(9, 1);
    // Three free slots: each claim takes a free one until none is left.
    std::vector<i32> got;
    // With slot 1 held by unit 9, units 20 to 22 must share out slots 0, 2 and 3, and the next
    // claim finds nothing left.
    for (i16 unit = 20; unit < 23; ++unit) got.push_back(t.claim_user_slot(unit, -1));
    EXPECT_EQ(t.claim_user_slot(30, -1), -1);
    EXPECT_EQ(t.user_slots[1], 9) << seed;
    for (i16 unit = 20; unit < 23; ++unit) {
      // The claims were stored in unit order, so unit 21's slot is at index 1.
      const i32 slot = got[size_t(unit - 20)];
      ASSERT_GE(slot, 0);
      EXPECT_NE(slot, 1);
      EXPECT_EQ(t.find_user(unit), slot);
    }
  }
  EXPECT_FALSE(table.is_in_use(2));
  EXPECT_TRUE(table.is_in_use(-1));
  EXPECT_EQ(table.claim_user_slot(4, 2), 2);
  // A claim that names its slot does not look at who is there: unit 4 loses its place without
  // being told, and find_user(4) gives -1 afterwards.
  EXPECT_EQ(table.claim_user_slot(5, 2), 2);  // taken over
  EXPECT_EQ(table.user_slots[2], 5);
  EXPECT_EQ(table.find_user(4), -1);
  table.release_user(5);
  table.release_user(9);
  table.release_user(9);  // no longer there: nothing
  EXPECT_FALSE(table.is_in_use(-1));
  // Four slots are numbered 0 to 3, so 4 is refused instead of written past the end.
  EXPECT_EQ(table.claim_user_slot(1, 4), -1);  // beyond the table
}

TEST_F(ItemTest, PurgeFreesTheSlotsOfUnitsGoneOrLeaving) {
  // The unit array builds its units through this registered maker, so it has to be set before the
  // first add.
  register_unit_class(kUnitServer, [] { return new Unit; });
  const i16 stays = i16(unit_array.add(kUnitServer)), leaves = i16(unit_array.add(kUnitServer));
  const i16 gone = i16(unit_array.add(kUnitServer));
  // This unit is still in the array and only flagged, while the next one is deleted outright; the
  // purge must treat both as gone.
  unit_array[leaves]->f.flags |= Unit::kRemoved;
  unit_array.del(gone);
  Item table;
  table.init(id_of("TABLE1"), 0, 1, 1);
  ASSERT_EQ(table.user_count, 4);
  table.claim_user_slot(stays, 0), table.claim_user_slot(leaves, 1), table.claim_user_slot(gone, 2);
  table.claim_user_slot(999, 3);  // never a unit
  table.purge_users();
  const i16 expected[4] = {stays, 0, 0, 0};
  for (i32 i = 0; i < 4; ++i) EXPECT_EQ(table.user_slots[i], expected[i]) << i;
  unit_array.clear();
  // The registration is global, so it is taken back, after the units made through it have been
  // cleared.
  register_unit_class(kUnitServer, nullptr);
}

TEST_F(ItemTest, TagsKeepNineteenCharacters) {
  Item item;
  item.set_tag("SIT_DOWN");
  EXPECT_STREQ(item.tag, "SIT_DOWN");
  // Of the 26 letters the first 19, A to S, are kept and the rest is dropped without an error.
  item.set_tag("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  EXPECT_STREQ(item.tag, "ABCDEFGHIJKLMNOPQRS");
}

TEST_F(ItemTest, FactoryMakesSetHeadsForTheirRecordsOnly) {
  const i16 table = id_of("TABLE1");
  ASSERT_EQ(item_res[table].item_class, 18);
  ASSERT_EQ(item_res[table].type, 123);
  std::unique_ptr<Item> head(ItemArray::factory(table));
  ASSERT_NE(head->as_set_head(), nullptr);
  // A new set head has no linked seats, which 0 stands for.
  for (i32 s : head->as_set_head()->seat_slots) EXPECT_EQ(s, 0);
  for (const char* name : {"CHAIR1", "DOOR1", "STOVE1", "COFFEE_PL"}) {
    std::unique_ptr<Item> other(ItemArray::factory(id_of(name)));
    EXPECT_EQ(other->as_set_head(), nullptr) << name;
  }
}

// Placement, set, alpha, tag and state are copied from the template. Its actor, emitter and users
// are not: those belong to one item only.
TEST_F(ItemTest, CreatedItemsCopyTheTemplateWithTheirOwnNumberAndSlots) {
  Item tpl;
  tpl.init(id_of("TABLE1"), 2, 7, 8);
  tpl.set_state(WorldObjectState{3, 10, 20, 30, 0, 0, 1.5f, 0});
  tpl.floor_recno = 4;
  tpl.room_recno = 2;
  tpl.item_set = 6;
  tpl.alpha = 1;
  tpl.actor = 99;
  tpl.emitter = 98;
  tpl.set_tag("PLATE");
  tpl.user_slots[0] = 12;
  const i32 recno = item_array.create_item(tpl);
  tpl.actor = tpl.emitter = 0;  // not the template's to release
  ASSERT_EQ(recno, 1);
  Item* item = item_array[recno];
  ASSERT_NE(item, nullptr);
  EXPECT_NE(item->as_set_head(), nullptr);
  EXPECT_EQ(item->item_recno, 1);
  EXPECT_EQ(item->floor_recno, 4);
  EXPECT_EQ(item->room_recno, 2);
  EXPECT_EQ(item->item_set, 6);
  EXPECT_EQ(item->alpha, 1);
  EXPECT_EQ(item->direction, 2);
  // The table covers two cells each way, so from 7,8 it ends at 8,9.
  EXPECT_EQ(item->x2, 8);
  EXPECT_EQ(item->y2, 9);
  EXPECT_STREQ(item->tag, "PLATE");
  EXPECT_FLOAT_EQ(item->y, 20);
  EXPECT_FLOAT_EQ(item->angle_z, 1.5f);
  EXPECT_EQ(item->actor, 0);
  EXPECT_EQ(item->emitter, 0);
  ASSERT_NE(item->user_slots, nullptr);
  EXPECT_NE(item->user_slots, tpl.user_slots);
  EXPECT_EQ(item->user_count, 4);
  // The template had unit 12 in slot 0, yet the new item starts with its slots empty.
  EXPECT_FALSE(item->is_in_use(-1));
}

TEST_F(ItemTest, ArrayDeletesHighestFirstAndReusesFreedNumbers) {
  RecordingViewApi views;
  SeamSwap<ViewApi> swap{view_api, install_view_api, views};
  std::vector<u32> released;
  views.on_release_city_actor = [&](u32 actor) { released.push_back(actor); };
  // The chairs get numbers 1 to 7, and the deletions leave 1, 3 and 7.
  for (i32 i = 0; i < 7; ++i) create("CHAIR1");
  for (i32 recno : {2, 4, 5, 6}) item_array.del_item(recno);
  EXPECT_TRUE(item_array.is_deleted(2));
  EXPECT_EQ(item_array[2], nullptr);
  // Each live item's actor names its record, so the releases give the order.
  for (i32 recno : {1, 3, 7}) item_array[recno]->actor = recno;
  item_array.deinit();
  EXPECT_EQ(released, (std::vector<u32>{7, 3, 1}));
  EXPECT_EQ(item_array.size(), 0);
  // After deinit the numbering starts again at 1.
  EXPECT_EQ(create("CHAIR1"), 1);
  create("CHAIR1");
  item_array.del_item(1);
  // Number 1 was freed while 2 is still live, and the new chair takes the gap instead of 3.
  EXPECT_EQ(create("CHAIR1"), 1);
}

TEST_F(ItemTest, ArrayRefusesItemsBeyondWhatItsSectionNumbers) {
  Item tpl;
  tpl.init(id_of("CHAIR1"), 0, 1, 1);
  for (i32 i = 0; i < ItemArray::kMaxItems; ++i) item_array.create_item(tpl);
  // A full array answers 0, which is no item's number, and its size does not change.
  EXPECT_EQ(item_array.create_item(tpl), 0);
  EXPECT_EQ(item_array.size(), ItemArray::kMaxItems);
  item_array.del_item(500);
  // Only one number is free, so the new item must get exactly 500.
  EXPECT_EQ(item_array.create_item(tpl), 500);
}

TEST_F(ItemTest, StoreyListsResolveThroughTheArrayAndTheStoreyDeletesItsFreeItems) {
  const i32 a = create("CHAIR1"), b = create("TABLE1"), c = create("STOVE1");
  auto f = std::make_unique<Floor>();
  // The loop variable's address is passed, but the list keeps the number itself, as get_item_recno
  // shows below.
  for (i32 recno : {a, b, c}) f->all_item_list.add(&recno);
  for (i32 recno : {a, c}) f->free_item_list.add(&recno);  // b stands in a room
  EXPECT_EQ(f->get_item(1), item_array[a]);
  // get_item counts through the free items and get_item2 through all of them, so position 2 is c
  // in one and b in the other. Positions start at 1; 0 and anything past the end give null.
  EXPECT_EQ(f->get_item(2), item_array[c]);
  EXPECT_EQ(f->get_item2(2), item_array[b]);
  EXPECT_EQ(f->get_item(3), nullptr);
  EXPECT_EQ(f->get_item(0), nullptr);
  item_array.del_item(c);
  // The list still holds c's number, but the array has no item under it. As freed numbers are
  // reused, a stale entry like this would name the next item created.
  EXPECT_EQ(f->get_item(2), nullptr);
  EXPECT_EQ(f->get_item_recno(2), c);
  f.reset();
  EXPECT_TRUE(item_array.is_deleted(a));
  EXPECT_FALSE(item_array.is_deleted(b));  // its room's to delete
}

// An item saved as the factory makes it; a table gets two users and a
// linked seat.
std::vector<u8> saved_table(i16 id, void (*edit)(Item&) = nullptr) {
  // Made by the factory and not as a plain Item, so that a table is a set head and writes its
  // linked seats too.
  std::unique_ptr<Item> made(ItemArray::factory(id));
  Item& item = *made;
  item.init(id, 2, 7, 8);
  item.set_state(WorldObjectState{3, 10, 20, 30, 0, 0, 1.5f, 0});
  item.item_recno = 12;
  item.item_set = 5;
  item.floor_recno = 4;
  item.room_recno = 2;
  item.alpha = 200;
  item.flags = Item::kRemoving;
  item.carrier = 8;
  item.view_bytes[5] = 1;
  item.view_word2 = 6;
  item.actor = 99;
  item.set_tag("SIT_DOWN");
  if (item.user_count == 4) item.user_slots[0] = 31, item.user_slots[3] = 32;
  if (ItemSetHead* head = item.as_set_head()) head->seat_slots[1] = 44;
  // Runs last, so a test can spoil any field after the item has been set up properly.
  if (edit) edit(item);
  ByteWriter w;
  item.write_image(w);
  // 99 is no real actor, so it is cleared before the item is destroyed and could try to release
  // it.
  item.actor = 0;
  return w.take();
}

TEST_F(ItemTest, SavedItemsRoundTripWithTheirUsersWithoutActors) {
  const i16 table = id_of("TABLE1");
  const std::vector<u8> bytes = saved_table(table);
  // After the fixed 32 and 77 bytes come four user slots of two bytes and 16 bytes of linked
  // seats, 133 in all.
  ASSERT_EQ(bytes.size(), 32u + 77 + 4 * 2 + 4 * 4);
  std::unique_ptr<Item> back(ItemArray::factory(table));
  ByteReader r(bytes.data(), bytes.size());
  ASSERT_TRUE(back->read_image(r));
  EXPECT_EQ(r.remaining(), 0u);
  EXPECT_FLOAT_EQ(back->y, 20);
  EXPECT_FLOAT_EQ(back->angle_z, 1.5f);
  EXPECT_EQ(back->item_recno, 12);
  EXPECT_EQ(back->item_set, 5);
  EXPECT_EQ(back->floor_recno, 4);
  EXPECT_EQ(back->room_recno, 2);
  EXPECT_EQ(back->item_id, table);
  EXPECT_EQ(back->direction, 2);
  EXPECT_EQ(back->x1, 7);
  EXPECT_EQ(back->y2, 9);
  EXPECT_EQ(back->alpha, 200);
  EXPECT_TRUE(back->is_removing());
  EXPECT_EQ(back->carrier, 8);
  EXPECT_EQ(back->view_bytes[5], 1);
  EXPECT_EQ(back->view_word, -1);
  EXPECT_EQ(back->view_word2, 6);
  // The item was saved with actor 99, but a loaded item starts without one.
  EXPECT_EQ(back->actor, 0);
  EXPECT_STREQ(back->tag, "SIT_DOWN");
  ASSERT_EQ(back->user_count, 4);
  EXPECT_EQ(back->user_slots[0], 31);
  EXPECT_EQ(back->user_slots[1], 0);
  EXPECT_EQ(back->user_slots[3], 32);
  EXPECT_EQ(back->as_set_head()->seat_slots[1], 44);
  EXPECT_EQ(back->as_set_head()->seat_slots[0], 0);

  // Without users no slot values follow.
  const std::vector<u8> door = saved_table(id_of("RUG1"));
  ASSERT_EQ(door.size(), 32u + 77);
  Item plain;
  ByteReader rd(door.data(), door.size());
  ASSERT_TRUE(plain.read_image(rd));
  EXPECT_EQ(rd.remaining(), 0u);
  EXPECT_EQ(plain.user_slots, nullptr);
}

TEST_F(ItemTest, DamagedSavedItemsAreRefused) {
  const i16 table = id_of("TABLE1");
  // The image carries the record number, class and type. Each edit makes them disagree with the
  // item table, which is enough to refuse an image of the right length.
  struct Case {
    const char* what;
    void (*edit)(Item&);
  } cases[] = {
      {"another class", [](Item& m) { m.item_class = 3; }},
      {"another type", [](Item& m) { m.item_type = 8; }},
      {"no such record", [](Item& m) { m.item_id = 30000; }},
  };
  for (const Case& c : cases) {
    const std::vector<u8> bytes = saved_table(table, c.edit);
    std::unique_ptr<Item> back(ItemArray::factory(table));
    ByteReader r(bytes.data(), bytes.size());
    EXPECT_FALSE(back->read_image(r)) << c.what;
  }
  // A negative slot count: the count's bytes sit at 32 + 55.
  std::vector<u8> bytes = saved_table(table);
  // Both bytes at 0xFF make the 16-bit count -1, whichever byte comes first.
  bytes[32 + 55] = 0xFF;
  bytes[32 + 56] = 0xFF;
  std::unique_ptr<Item> negative(ItemArray::factory(table));
  ByteReader rn(bytes.data(), bytes.size());
  EXPECT_FALSE(negative->read_image(rn));
  // Cut anywhere, the image is refused; a short base takes no slots.
  bytes = saved_table(table);
  // Each length stops short of a boundary: nothing at all, one byte less than the first 32, than
  // the 109 of the fixed part, than the 117 with the user slots, and than the whole 133.
  for (size_t n : {size_t(0), size_t(31), size_t(32 + 76), size_t(32 + 77 + 7), bytes.size() - 1}) {
    std::unique_ptr<Item> back(ItemArray::factory(table));
    ByteReader r(bytes.data(), n);
    EXPECT_FALSE(back->read_image(r)) << n;
    // Below 117 bytes the base part itself fails and must leave user_slots null. At 132 the base
    // is complete and only the linked seats are cut, so the slots are not checked.
    if (n < 32 + 77 + 8) {
      EXPECT_EQ(back->user_slots, nullptr) << n;  // the base took nothing
    }
  }
}

// One call does everything: a known key returns its entry with the payload replaced, a new key
// takes a free entry, and payload 0 releases the key and returns null.
TEST(ItemPreviewPool, EntriesAreFoundByKeyReusedAndGrownByEight) {
  ItemPreviewPool pool;
  std::vector<ItemPreview*> got;
  for (u32 key = 1; key <= 8; ++key) got.push_back(pool.get_preview(key, key * 10));
  EXPECT_EQ(pool.capacity(), 8);
  // The eight entries are all taken, so this key makes the pool grow from 8 to 16.
  ItemPreview* ninth = pool.get_preview(9, 90);
  ASSERT_NE(ninth, nullptr);
  EXPECT_EQ(pool.capacity(), 16);
  EXPECT_EQ(pool.count(), 9);
  EXPECT_EQ(ninth->key, 9u);
  EXPECT_EQ(ninth->payload, 90u);
  // The first eight kept their objects.
  EXPECT_EQ(pool.get_preview(3, 31), got[2]);
  EXPECT_EQ(got[2]->payload, 31u);
  // Releasing a key that is not there changes nothing.
  EXPECT_EQ(pool.get_preview(77, 0), nullptr);
  EXPECT_EQ(pool.count(), 9);
  // A released entry is the first free one handed out again.
  EXPECT_EQ(pool.get_preview(3, 0), nullptr);
  EXPECT_EQ(pool.count(), 8);
  EXPECT_EQ(got[2]->key, 0u);
  EXPECT_EQ(got[2]->payload, 0u);
  // Seven entries past the ninth are free as well, but the search starts at the front and finds
  // the released third entry first.
  EXPECT_EQ(pool.get_preview(40, 400), got[2]);
  EXPECT_EQ(pool.count(), 9);
  pool.clear();
  EXPECT_EQ(pool.capacity(), 0);
  EXPECT_EQ(pool.count(), 0);
}

}  // namespace
