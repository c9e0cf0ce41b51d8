// Order taking, billing and greeting fed their finished actions, with the
// props in the hands and the heads turned; the notebook that exists only
// while it is used, and the gadget orders that end as failed.
#include <cmath>
#include <set>
#include <vector>

#include "app/sys.h"
#include "world/firm/item_array.h"
#include "world/unit/customer_table_fixture.h"
#include "world/unit/order_feed.h"
#include "world/unit/unit_order.h"
#include "world/unit/unit_orders_front.h"

namespace customertest {
namespace {

class UnitOrdersFrontTest : public CustomerTableTest, protected unittest::OrderFeed {
 protected:
  static bool holds(Unit& u, i32 type) {
    u32 item = 0;
    char hand = 0;
    return u.find_carried_item(type, item, hand);
  }
  // A customer at a place whose captain stands two cells away.
  void scene(UnitCustomer*& guest, UnitCustomer*& captain) {
    auto places = table();
    guest = &seat(*places[0]);
    ground().add_unit(u16(guest->f.record_no), false);
    captain = &add_customer(ground(), places[0]->x1 + 2, places[0]->y1 + 2);
    captain->f.unit_type = kUnitCaptain;
    captain->f.job_items[0] = u32(places[0]->item_recno);
    places[0]->order_unit = captain->f.record_no;
    place = places[0];
  }
  ItemDChair* place = nullptr;
};

TEST_F(UnitOrdersFrontTest, UnitOrdersFrontTakeOrderAndPlaceOrderWithPropsAndLooks) {
  UnitCustomer* guest = nullptr;
  UnitCustomer* captain = nullptr;
  scene(guest, captain);
  // The captain turns to the facing it is given, takes its pad and pen,
  // looks at the customer and plays one of two clips.
  std::set<i32> clips;
  i32 rare = 0;
  for (i32 n = 0; n < 200; ++n) {
    begin(*captain, ORDER_TAKE_ORDER, 96);
    ASSERT_EQ(captain->f.action.action, 20);
    EXPECT_EQ(captain->f.action.a1, 96);
    captain->f.facing = 0;
    EXPECT_EQ(UnitOrder::call_process(*captain, ORDER_TAKE_ORDER), 0);
    clips.insert(captain->f.action.action);
    rare += captain->f.action.action == 214;
    EXPECT_TRUE(holds(*captain, 95));
    EXPECT_TRUE(holds(*captain, 100));
    EXPECT_NE(captain->f.head_target[0], 0.0f);
    EXPECT_LE(std::fabs(captain->f.head_target[0]), 45.0f);
    EXPECT_EQ(UnitOrder::call_process(*captain, ORDER_TAKE_ORDER), 1);
    EXPECT_EQ(captain->f.action.action, 0);
    EXPECT_EQ(captain->f.head_target[0], 0.0f);
    captain->release_carried_items(-10, true);
  }
  EXPECT_EQ(clips, (std::set<i32>{214, 215}));
  EXPECT_GT(rare, 20);  // about one in five
  EXPECT_LT(rare, 60);
  // Another captain's place: no look.
  place->order_unit = guest->f.record_no;
  begin(*captain, ORDER_TAKE_ORDER, 0);
  UnitOrder::call_process(*captain, ORDER_TAKE_ORDER);
  EXPECT_EQ(captain->f.head_target[0], 0.0f);
  place->order_unit = captain->f.record_no;

  // The customer orders from the menu, which plays its item animation.
  begin(*guest, ORDER_PLACE_ORDER, 0);
  EXPECT_EQ(guest->f.action.action, 209);
  EXPECT_EQ(UnitOrder::call_process(*guest, ORDER_PLACE_ORDER), 0);
  ASSERT_TRUE(holds(*guest, 92));
  EXPECT_EQ(guest->get_item_anim(1).code, 1);
  UnitOrder::call_process(*guest, ORDER_PLACE_ORDER);
  UnitOrder::call_process(*guest, ORDER_PLACE_ORDER);  // 211: menu away, look up
  EXPECT_EQ(guest->item_anim_count(), 0);
  EXPECT_NE(guest->f.head_target[0], 0.0f);
  EXPECT_EQ(play(*guest, ORDER_PLACE_ORDER), (std::vector<i32>{212, 213, 32}));
  EXPECT_EQ(guest->f.head_target[0], 0.0f);
  guest->set_action(150);
  EXPECT_EQ(UnitOrder::call_process(*guest, ORDER_PLACE_ORDER), 1);
}

TEST_F(UnitOrdersFrontTest, UnitOrdersFrontBillAndGreetingChains) {
  UnitCustomer* guest = nullptr;
  UnitCustomer* captain = nullptr;
  scene(guest, captain);
  begin(*captain, ORDER_TAKE_BILL, 32);
  EXPECT_EQ(captain->f.action.action, 20);
  EXPECT_EQ(play(*captain, ORDER_TAKE_BILL), (std::vector<i32>{20, 219, 220, 221, 222, 0}));
  EXPECT_FALSE(holds(*captain, 81));
  EXPECT_EQ(captain->f.head_target[0], 0.0f);

  begin(*guest, ORDER_PAY_BILL, 0);
  EXPECT_NE(guest->f.head_target[0], 0.0f);  // looks at the captain at once
  EXPECT_EQ(UnitOrder::call_process(*guest, ORDER_PAY_BILL), 0);
  EXPECT_TRUE(holds(*guest, 81));
  EXPECT_EQ(play(*guest, ORDER_PAY_BILL), (std::vector<i32>{217, 218, 32}));
  EXPECT_FALSE(holds(*guest, 81));
  EXPECT_EQ(guest->f.head_target[0], 0.0f);
  // Without a captain at the place the customer pays looking ahead.
  place->order_unit = 0;
  begin(*guest, ORDER_PAY_BILL, 0);
  EXPECT_EQ(guest->f.head_target[0], 0.0f);

  // Greeting: the receptionist turns to its arrival facing and greets.
  captain->f.arrival_facing = 160;
  begin(*captain, ORDER_GREETING, 0);
  EXPECT_EQ(captain->f.action.a1, 160);
  EXPECT_EQ(play(*captain, ORDER_GREETING), (std::vector<i32>{20, 223, 0}));
  // The greeted customer idles for the argument's milliseconds.
  sys.game_ms = 50000;
  begin(*guest, ORDER_GREETED, 1200);
  EXPECT_EQ(guest->f.order_stamp, 50000.0f);
  EXPECT_EQ(UnitOrder::call_process(*guest, ORDER_GREETED), 0);
  ASSERT_EQ(guest->f.action.action, 224);
  sys.game_ms = 51199;
  EXPECT_EQ(guest->process_action(), 0);
  sys.game_ms = 51200;
  EXPECT_EQ(guest->process_action(), 1);
  EXPECT_EQ(UnitOrder::call_process(*guest, ORDER_GREETED), 1);
  EXPECT_EQ(guest->f.action.action, 0);
}

TEST_F(UnitOrdersFrontTest, UnitOrdersFrontNotebookLivesOnlyWhileUsedAndGadgetsFail) {
  auto places = table();
  UnitCustomer& c = seat(*places[0]);
  game_clock.minute = 500;
  begin(c, 20, 5);
  const u32 notebook = c.f.cur_order.target;
  ASSERT_NE(notebook, 0u);
  EXPECT_EQ(places[0]->get_attached_item(64)->item_recno, i32(notebook));
  EXPECT_EQ(c.get_item_anim(1).code, 27);
  EXPECT_EQ(c.f.action.action, 113);
  EXPECT_EQ(UnitOrder::call_process(c, 20), 0);
  EXPECT_EQ(c.get_item_anim(1).code, 28);
  EXPECT_EQ(c.f.order_stamp, 500.0f);
  EXPECT_EQ(c.f.action.action, 114);
  EXPECT_EQ(UnitOrder::call_process(c, 20), 0);
  EXPECT_EQ(c.get_item_anim(1).code, 29);
  EXPECT_NE(item_array[i32(notebook)], nullptr);
  EXPECT_EQ(UnitOrder::call_process(c, 20), 1);
  EXPECT_EQ(c.f.action.action, 32);
  EXPECT_EQ(c.f.cur_order.target, 0u);
  EXPECT_EQ(places[0]->get_attached_item(64), nullptr);
  c.set_action(150);
  EXPECT_EQ(UnitOrder::call_process(c, 20), 0);

  // The PDA and the phone: props during the clip, empty hands after it,
  // and never a completion.
  struct Gadget {
    i32 order, clip;
    std::vector<i32> types;
  };
  for (const Gadget& g : {Gadget{21, 116, {98, 99}}, Gadget{22, 119, {77}}}) {
    begin(c, g.order, 3);
    EXPECT_EQ(c.f.action.action, g.clip);
    for (i32 t : g.types) EXPECT_TRUE(holds(c, t)) << t;
    EXPECT_EQ(UnitOrder::call_process(c, g.order), 0);
    EXPECT_EQ(c.f.action.action, 32);
    for (i32 t : g.types) EXPECT_FALSE(holds(c, t)) << t;
  }
  // The celebration's two short clips.
  begin(c, 23, 0);
  EXPECT_EQ(play(c, 23), (std::vector<i32>{122, 123, 32}));
  begin(c, 24, 2);
  EXPECT_EQ(play(c, 24), (std::vector<i32>{124, 125, 126, 32}));
  c.set_action(150);
  EXPECT_EQ(UnitOrder::call_process(c, 24), 0);
}

}  // namespace
}  // namespace customertest
