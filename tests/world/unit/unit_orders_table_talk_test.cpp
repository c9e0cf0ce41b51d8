// Table talk by the partner's seat, the long wait with and without a
// captain on the storey, and the temporary order that never completes.
#include <cmath>
#include <vector>

#include "world/firm/item_array.h"
#include "world/unit/customer_table_fixture.h"
#include "world/unit/unit_order.h"
#include "world/unit/unit_orders_table_talk.h"

namespace customertest {
namespace {

class UnitOrdersTableTalkTest : public CustomerTableTest {
 protected:
  ItemDChair& place_at(i16 x, i16 y, i8 dir) {
    Item* item = item_array[ground().create_item(id_of("CHAIR1"), dir, x, y, false, true)];
    EXPECT_NE(item, nullptr);
    return *item->as_dining_chair();
  }
};

TEST_F(UnitOrdersTableTalkTest, UnitOrdersTableTalkClipSetByRelation) {
  use_tableware(kSetting);
  struct Row {
    i16 bx, by;
    i8 e;
    i8 d;  // the own place's direction
    i32 talk1_first;
  };
  // The own place at (5, 6): across, corner left, corner right, a partner
  // matching no row, and a diagonal own direction.
  const Row rows[] = {{5, 4, 4, 0, 95}, {6, 5, 6, 0, 101}, {4, 5, 2, 0, 107}, {5, 4, 0, 0, 95}, {5, 4, 4, 1, 95}};
  for (const Row& r : rows) {
    ItemDChair& a = place_at(5, 6, 0);
    ItemDChair& b = place_at(r.bx, r.by, r.e);
    a.direction = r.d;
    UnitCustomer& x = seat(a);
    UnitCustomer& y = seat(b);
    x.f.partner = u16(y.f.record_no);
    for (i32 order : {ORDER_SIT_TALK1, ORDER_SIT_TALK2}) {
      x.f.cur_order = UnitDestination::set(order, 0, 0, 0, 3);
      UnitOrder::call_begin(x, order, nullptr);
      const i32 first = r.talk1_first + (order == ORDER_SIT_TALK2 ? 3 : 0);
      EXPECT_EQ(x.f.action.action, first) << r.bx << "," << r.by << " " << int(r.e);
      // First clip ends: stamp and the middle clip; then the last; then
      // seated idle and done.
      game_clock.minute = 700;
      EXPECT_EQ(UnitOrder::call_process(x, order), 0);
      EXPECT_EQ(x.f.action.action, first + 1);
      EXPECT_EQ(x.f.order_stamp, 700.0f);
      EXPECT_EQ(UnitOrder::call_process(x, order), 0);
      EXPECT_EQ(x.f.action.action, first + 2);
      EXPECT_EQ(UnitOrder::call_process(x, order), 1);
      EXPECT_EQ(x.f.action.action, 32);
    }
    a.seated_unit = b.seated_unit = 0;
    ground().remove_item_by_recno(a.item_recno, false, true);
    ground().remove_item_by_recno(b.item_recno, false, true);
  }
  // The middle clip is timed by the order's argument.
  EXPECT_EQ(action_rule(96), ActionRule::timed_clip);
  EXPECT_EQ(action_rule(111), ActionRule::timed_clip);
}

TEST_F(UnitOrdersTableTalkTest, UnitOrdersTableTalkLongWaitLooksAtACaptainAndStraightens) {
  Floor& f = ground();
  UnitCustomer& c = add_customer(f, 2, 2);
  f.add_unit(u16(c.f.record_no), false);
  c.f.facing = 64;
  // No captain on the storey: the head stays straight.
  c.f.cur_order = UnitDestination::set(ORDER_WAIT_ORDER_TOO_LONG, 0, 0, 0, 1);
  UnitOrder::call_begin(c, ORDER_WAIT_ORDER_TOO_LONG, nullptr);
  EXPECT_EQ(c.f.action.action, 355);
  EXPECT_EQ(c.f.head_target[0], 0.0f);
  // A captain (unit type 5) behind the customer's right: at most 45
  // degrees, straightened when the clip ends.
  UnitCustomer& captain = add_customer(f, 8, 8);
  captain.f.unit_type = kUnitCaptain;
  f.add_unit(u16(captain.f.record_no), false);
  UnitOrder::call_begin(c, ORDER_WAIT_ORDER_TOO_LONG, nullptr);
  EXPECT_NE(c.f.head_target[0], 0.0f);
  EXPECT_LE(std::fabs(c.f.head_target[0]), 45.0f);
  EXPECT_EQ(UnitOrder::call_process(c, ORDER_WAIT_ORDER_TOO_LONG), 1);
  EXPECT_EQ(c.f.head_target[0], 0.0f);
  EXPECT_EQ(c.f.action.action, 32);
  // Argument 0: the three attract clips, then done.
  c.f.cur_order.argument = 0;
  UnitOrder::call_begin(c, ORDER_WAIT_ORDER_TOO_LONG, nullptr);
  std::vector<i32> seen{c.f.action.action};
  while (UnitOrder::call_process(c, ORDER_WAIT_ORDER_TOO_LONG) == 0) seen.push_back(c.f.action.action);
  seen.push_back(c.f.action.action);
  EXPECT_EQ(seen, (std::vector<i32>{352, 353, 354, 32}));

  // ORDER_TEMP plays "walk1" and then idles for good.
  UnitOrder::call_begin(c, ORDER_TEMP, nullptr);
  EXPECT_EQ(c.f.action.action, 506);
  for (i32 i = 0; i < 3; ++i) {
    EXPECT_EQ(UnitOrder::call_process(c, ORDER_TEMP), 0);
    EXPECT_EQ(c.f.action.action, 507);
  }
  EXPECT_EQ(action_rule(507), ActionRule::never);
}

}  // namespace
}  // namespace customertest
