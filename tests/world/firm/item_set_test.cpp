// Item sets: their footprint, array and saved image, and the dining set's
// head with its seat slots.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "core/misc.h"
#include "game/tables/item_res.h"
#include "game/tables/item_set_res.h"
#include "world/firm/firm_fixture.h"
#include "world/firm/floor.h"
#include "world/firm/item.h"
#include "world/firm/item_array.h"
#include "world/firm/item_set.h"

namespace {

// Both arrays are global and are emptied after each test, so numbering starts again at 1, which
// the array test relies on.
class ItemSetTest : public firmtest::FirmTest {
 protected:
  void TearDown() override {
    item_array.deinit();
    item_set_array.deinit();
    FirmTest::TearDown();
  }
  static i16 set_of(const char* code) {
    const i16 id = item_set_res.search(code);
    EXPECT_GT(id, 0) << code;
    return id;
  }
  // Returns the item's number, not a pointer, because seat slots and sets refer to items by
  // number. All items share cell 1,1, as nothing here depends on their place.
  static i32 create(const char* name) {
    Item tpl;
    tpl.init(item_res.search_item(name), 0, 1, 1);
    return item_array.create_item(tpl);
  }
  // A dining table heading a set of the record.
  static ItemSetHead& head_of(const char* set) {
    ItemSetHead* head = item_array[create("TABLE1")]->as_set_head();
    EXPECT_NE(head, nullptr);
    // The head knows its set only by number, so a test can delete the set and leave the head with
    // a number that is no longer live.
    head->item_set = item_set_array.create_set(set_of(set), 0, 1, 1);
    return *head;
  }
};

TEST_F(ItemSetTest, FootprintTurnsAroundItsAnchor) {
  const i16 two = set_of("TABLE2");  // 2 wide, 4 deep
  const ItemSetInfo& info = item_set_res[two];
  ASSERT_EQ(info.size1, 2);
  ASSERT_EQ(info.size2, 4);
  struct Case {
    // The anchor 10,5 stays a corner while the 2 by 4 block turns around it. Direction 0 runs down
    // from it, y 5 to 8; direction 2 runs towards lower x, from 10 - 4 + 1 = 7 to 10. The corners
    // come out sorted, x1 <= x2 and y1 <= y2.
    u8 dir;
    i16 x1, y1, x2, y2;
  } cases[] = {{0, 10, 5, 11, 8}, {2, 7, 5, 10, 6}, {4, 9, 2, 10, 5}, {6, 10, 4, 13, 5}};
  for (const Case& c : cases) {
    ItemSet& set = *item_set_array[item_set_array.create_set(two, c.dir, 10, 5)];
    EXPECT_EQ(set.set_id, two);
    EXPECT_EQ(set.set_class, info.class_id);
    EXPECT_EQ(set.set_type, info.type_id);
    EXPECT_EQ(set.direction, c.dir);
    EXPECT_EQ(set.x1, c.x1) << int(c.dir);
    EXPECT_EQ(set.y1, c.y1) << int(c.dir);
    EXPECT_EQ(set.x2, c.x2) << int(c.dir);
    EXPECT_EQ(set.y2, c.y2) << int(c.dir);
  }
}

TEST_F(ItemSetTest, ArrayNumbersSetsReusesNumbersAndEmptiesAtTheEnd) {
  const i32 a = item_set_array.create_set(set_of("TABLE4"), 0, 1, 1);
  const i32 b = item_set_array.add_blank();
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(item_set_array[b]->set_recno, 2);
  // A blank set has a number of its own but set_id 0, meaning no record yet.
  EXPECT_EQ(item_set_array[b]->set_id, 0);
  item_set_array.del_set(a);
  item_set_array.del_set(a);  // not live: nothing
  EXPECT_TRUE(item_set_array.is_deleted(a));
  // The freed number 1 is handed out again before the array grows to 3.
  EXPECT_EQ(item_set_array.add_blank(), a);
  item_set_array.deinit();
  EXPECT_EQ(item_set_array.size(), 0);
}

TEST_F(ItemSetTest, SavedSetsRoundTripAndDamagedOnesAreRefused) {
  ItemSet& set = *item_set_array[item_set_array.create_set(set_of("TABLE4"), 2, 7, 3)];
  set.room_recno = 4;
  set.item_count = 5;
  // The values 100 to 104 differ from their positions. get_item_recno counts from 1, so 5 gives
  // 104, and 6, past the count, gives 0.
  for (i32 i = 0; i < 5; ++i) set.items[i] = 100 + i;
  ByteWriter w;
  set.write(w);
  std::vector<u8> bytes = w.take();
  ASSERT_EQ(bytes.size(), ItemSet::kSize);
  ItemSet back;
  ByteReader r(bytes.data(), bytes.size());
  ASSERT_TRUE(back.read(r));
  EXPECT_EQ(back.set_recno, set.set_recno);
  EXPECT_EQ(back.room_recno, 4);
  EXPECT_EQ(back.set_id, set.set_id);
  EXPECT_EQ(back.direction, 2);
  EXPECT_EQ(back.x1, set.x1);
  EXPECT_EQ(back.y2, set.y2);
  EXPECT_EQ(back.get_item_recno(5), 104);
  EXPECT_EQ(back.get_item_recno(6), 0);

  struct Damage {
    size_t at;
    u8 value;
    // Bytes 10 and 11 hold set_id, low byte first, and 53 and 54 hold item_count. With the count
    // at 5, 0xFF in the high byte makes 0xFF05, which is -251 as a signed 16-bit number.
    const char* what;
  } damages[] = {{10, 0, "no SET record"},
                 {11, 0x7F, "a record past the table"},
                 {53, 9, "nine items"},
                 {54, 0xFF, "a negative count"}};
  for (const Damage& d : damages) {
    std::vector<u8> bad = bytes;
    bad[d.at] = d.value;
    // The record number is 0 only when both of its bytes are, so this case clears the high byte
    // too.
    if (d.at == 10) bad[11] = 0;
    ItemSet refused;
    ByteReader rd(bad.data(), bad.size());
    EXPECT_FALSE(refused.read(rd)) << d.what;
    // A refused read must leave the set without a record, so that nobody takes it for a usable
    // one.
    EXPECT_EQ(refused.set_id, 0) << d.what;
  }
  ByteReader cut(bytes.data(), bytes.size() - 1);
  EXPECT_FALSE(back.read(cut));
}

TEST_F(ItemSetTest, HeadCountsTheChairsOfItsSetRecord) {
  EXPECT_EQ(head_of("TABLE4").seat_slot_count(), 4);
  EXPECT_EQ(head_of("TABLE2").seat_slot_count(), 2);
  ItemSetHead& loose = head_of("TABLE2");
  // The head keeps the number of the deleted set. It must look the set up each time and, finding
  // it gone, offer no slots, so linking a chair returns 0.
  item_set_array.del_set(loose.item_set);
  EXPECT_EQ(loose.seat_slot_count(), 0);
  EXPECT_EQ(loose.link_place(create("CHAIR1")), 0);
}

TEST_F(ItemSetTest, LinkingTakesFreeOrDeadSlotsAndKeepsAPlaceInItsSlot) {
  ItemSetHead& head = head_of("TABLE2");
  // Plain chairs (stools), which are no dining places.
  const i32 a = create("STOOL1"), b = create("STOOL1"), c = create("STOOL1");
  EXPECT_EQ(head.link_place(a), 1);
  // Linking a chair twice returns the slot it already has, so one chair cannot fill two. Slots are
  // counted from 1, and 0 means no room.
  EXPECT_EQ(head.link_place(a), 1);
  EXPECT_EQ(head.link_place(b), 2);
  EXPECT_EQ(head.link_place(c), 0);  // two chairs, two slots
  EXPECT_EQ(head.count_linked_items(), 2);
  // Deleting the chair leaves its number in the slot. The count skips it because the item is no
  // longer live, and the next chair may take that slot over.
  item_array.del_item(a);
  EXPECT_EQ(head.count_linked_items(), 1);
  EXPECT_EQ(head.link_place(c), 1);  // the gone chair's slot
  EXPECT_EQ(head.seat_slots[0], c);
  // Plain chairs are no dining places: the slots hold them, the head
  // hands out none, and linking the set's own items finds none.
  EXPECT_EQ(head.get_linked_item(1), nullptr);
  EXPECT_EQ(head.get_linked_item(0), nullptr);
  // Positions 0 and 5 lie outside the slots and must give null, not a read beside the array.
  EXPECT_EQ(head.get_linked_item(5), nullptr);
  ItemSet& set = *item_set_array[head.item_set];
  set.item_count = 1;
  set.items[0] = b;
  head.unlink_places();
  EXPECT_EQ(head.count_linked_items(), 0);
  // This goes through the set's own items. The stool b is live and listed there, but it is no
  // dining place and so gets no slot.
  head.link_places();
  EXPECT_EQ(head.count_linked_items(), 0);
}

TEST_F(ItemSetTest, OrderingSeatsAPartyTogether) {
  ItemSetHead& head = head_of("TABLE4");
  // Entry 0 stays unused, so that chair[1] to chair[4] match the numbers in the sketch below.
  i32 chair[5] = {};
  for (i32 i = 1; i <= 4; ++i) chair[i] = create("CHAIR1");
  // A table with a chair at one end: 1 faces 3, 2 sits at the corners of
  // both, and 4 only at the corner of 3.
  static i32 ids[5];
  for (i32 i = 0; i < 5; ++i) ids[i] = chair[i];
  // The relation works both ways, so the order of the arguments does not matter. It captures
  // nothing and can read ids only because that array is static.
  auto related = [](i32 p, i32 q) {
    auto pair = [&](i32 x, i32 y) { return (p == ids[x] && q == ids[y]) || (p == ids[y] && q == ids[x]); };
    return pair(1, 3) || pair(1, 2) || pair(2, 3) || pair(3, 4);
  };
  // The ordering draws random numbers, so several seeds are tried and only what must hold for each
  // is checked, not one exact order.
  for (u32 seed : {1u, 2u, 5u, 9u, 77u, 300u}) {
    misc.set_seed(seed);
    // Filled backwards as 4, 3, 2, 1, so chair 3 does not already stand in the first slot.
    for (i32 i = 0; i < 4; ++i) head.seat_slots[i] = chair[4 - i];
    head.order_places(related);
    // 3 relates to all others; then each place is related to one before it.
    EXPECT_EQ(head.seat_slots[0], chair[3]) << seed;
    std::vector<i32> seen = {head.seat_slots[0]};
    for (i32 i = 1; i < 4; ++i) {
      // Each chair must touch one already placed, so a party given the first few slots sits
      // together. Starting 3, 4, the next may be 1 or 2, as both relate to 3.
      bool near = false;
      for (i32 s : seen) near = near || related(head.seat_slots[i], s);
      EXPECT_TRUE(near) << seed << " slot " << i;
      seen.push_back(head.seat_slots[i]);
    }
    std::vector<i32> sorted(head.seat_slots, head.seat_slots + 4);
    std::sort(sorted.begin(), sorted.end());
    // Sorting both sides shows that the ordering only rearranges: no chair is lost and none
    // appears twice.
    EXPECT_EQ(sorted, (std::vector<i32>{chair[1], chair[2], chair[3], chair[4]}));
  }
  // Places gone from the array drop out, whatever their numbers; the list
  // is padded with 0.
  item_array.del_item(chair[2]);
  item_array.del_item(chair[4]);
  head.order_places(related);
  std::vector<i32> left(head.seat_slots, head.seat_slots + 4);
  // Chairs 1 and 3 may come in either order, so only the first two entries are sorted; the zeros
  // must already stand at the end.
  std::sort(left.begin(), left.begin() + 2);
  EXPECT_EQ(left, (std::vector<i32>{chair[1], chair[3], 0, 0}));
}

TEST_F(ItemSetTest, StoreyDeletesItsFreeSetsLastFirst) {
  const i32 a = item_set_array.add_blank(), b = item_set_array.add_blank(), kept = item_set_array.add_blank();
  auto f = std::make_unique<Floor>();
  for (i32 recno : {a, b, kept}) f->all_item_set_list.add(&recno);
  // The set in kept is listed in all_item_set_list only. The storey deletes what is on its free
  // list, so this one has to survive.
  for (i32 recno : {a, b}) f->free_item_set_list.add(&recno);
  // Destroying the storey is what triggers the deletion; holding it by unique_ptr lets the test do
  // that before the checks.
  f.reset();
  EXPECT_TRUE(item_set_array.is_deleted(a));
  EXPECT_TRUE(item_set_array.is_deleted(b));
  EXPECT_FALSE(item_set_array.is_deleted(kept));  // a room's
}

}  // namespace
