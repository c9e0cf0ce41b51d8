// View mode 3 on The Copper Pot's first storey: a double click on a piece
// of tableware takes its dining chair, on a set member the whole set, on a
// door the door through its room (which becomes the selected room); single
// and slow clicks take nothing, nor do pieces that may not go, whose
// refusal shows before any click.
#include "app/interface_texts.h"
#include "view/furniture_fixture.h"
#include "world/firm/item_set.h"
#include "game/tables/item_set_res.h"
#include "scene/scene_sector.h"
#include "world/firm/item_door.h"
#include "world/firm/item_tableware.h"
#include "scene/scene_sector.h"

namespace {

using viewtest::Cell;

class ItemRemoveTest : public viewtest::FurnitureSuite {
 protected:
  ItemRemoveTest() : FurnitureSuite("item_remove") {}
  void SetUp() override {
    FurnitureSuite::SetUp();
    if (!entered() || HasFatalFailure()) return;
    mode(ViewMode::kRemoveItem);
  }
  // A piece of the record on a cell of the storey where a chair could go,
  // shown at once.
  Item* put(const char* name) {
    const i16 id = item_named(name);
    const Cell at = free_spot(item_named("CHAIR1"), 0);
    if (id <= 0 || at.x < 0) return nullptr;
    return item_array[storey->create_item(id, 0, i16(at.x), i16(at.y), false, true)];
  }
  bool gone(i32 record) {
    finish_fades();
    return item_array[record] == nullptr;
  }
};

TEST_F(ItemRemoveTest, TablewareTakesItsChairAndASetMemberTheWholeSet) {
  Item* chair = put("CHAIR1");
  Item* plate = put("FORK1");
  ASSERT_TRUE(chair && plate && plate->as_tableware());
  plate->as_tableware()->place = chair->item_recno;
  const i32 c = chair->item_recno, p = plate->item_recno;
  const float price = item_res[chair->item_id].price, money = cash();
  ASSERT_TRUE(point_at_item(*plate));
  double_click();
  EXPECT_TRUE(gone(c));
  EXPECT_FALSE(gone(p));
  EXPECT_FLOAT_EQ(cash(), money + price);  // its value back

  // A chair of a table-and-chairs set: the set with all its members.
  const Item* member = first_item(*storey, [](const Item& it) { return it.item_set && it.item_class == 3; });
  ASSERT_NE(member, nullptr);
  const i32 set = member->item_set;
  std::vector<i32> members;
  for (i32 i = 1; i <= item_set_array[set]->item_count; ++i) members.push_back(item_set_array[set]->get_item_recno(i));
  ASSERT_TRUE(point_at_item(*member));
  double_click();
  finish_fades();
  EXPECT_EQ(item_set_array[set], nullptr);
  for (i32 m : members) EXPECT_EQ(item_array[m], nullptr) << m;
  EXPECT_EQ(city_view.current_mode().get(), ViewMode::kRemoveItem);  // more can go
}

TEST_F(ItemRemoveTest, ADoorGoesThroughItsRoomWhichBecomesSelected) {
  Item* door = first_item(*storey, [](const Item& it) { return it.item_class == 6 && it.room_recno; });
  ASSERT_NE(door, nullptr);
  const i32 record = door->item_recno;
  const u16 room = door->room_recno;
  const i32 listed = room_array[room]->item_count();
  // The wall door stands in the wall: the pointer finds it through a chair's
  // actor standing for it.
  Item* chair = put("CHAIR1");
  ASSERT_TRUE(chair && point_at_item(*chair));
  Actor* a = view_actor_list[chair->actor];
  a->owner = door;
  city_view.select_room(0);
  double_click();
  a->owner = chair;
  EXPECT_EQ(city_view.room, i16(room));
  EXPECT_TRUE(gone(record));
  EXPECT_EQ(room_array[room]->item_count(), listed - 1);
}

TEST_F(ItemRemoveTest, OnlyADoubleClickTakesAndNeverAPieceThatMayNotGo) {
  Item* chair = put("CHAIR1");
  ASSERT_NE(chair, nullptr);
  const i32 record = chair->item_recno;
  ASSERT_TRUE(point_at_item(*chair));
  // A single click, a press held, and two clicks too far apart.
  click();
  press();
  wait(600);
  release();
  click();
  now += 400;
  click();
  EXPECT_FALSE(gone(record));
  // Bit 1 of its flag byte: never offered, also through its effect.
  chair->flags |= Item::kRemoving;
  double_click();
  chair->emitter_link.holder = u32(record);
  Actor* a = view_actor_list[chair->actor];
  ActorOwner* owner = a->owner;
  chair->emitter_link.type_word = kOwnerItemEmitter;
  a->owner = &chair->emitter_link;
  double_click();
  a->owner = owner;
  chair->flags &= u8(~Item::kRemoving);
  EXPECT_NE(item_array[record], nullptr);
  // Offered through its effect once it may go.
  a->owner = &chair->emitter_link;
  double_click();
  a->owner = owner;
  EXPECT_TRUE(gone(record));
}

TEST_F(ItemRemoveTest, ARefusalShowsBeforeTheClickAndTakesNothing) {
  Item* chair = put("CHAIR1");
  ASSERT_NE(chair, nullptr);
  const i32 record = chair->item_recno;
  ASSERT_GE(chair->claim_user_slot(1, 0), 0);  // someone sits on it
  ASSERT_TRUE(point_at_item(*chair));
  frame();
  EXPECT_EQ(city_view.hint_text, txt_inter.text_item_16());
  EXPECT_EQ(city_view.hint_kind, -1);
  double_click();
  EXPECT_FALSE(gone(record));
  chair->release_user(1);
  click(true);
  EXPECT_EQ(city_view.current_mode().get(), ViewMode::kSelectInterior);
}

}  // namespace
