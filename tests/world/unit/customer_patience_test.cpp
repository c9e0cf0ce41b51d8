// A customer's allowances, verdicts and overruns, and the pastimes at a
// table of four: partners by party setting, toasts, the notebook beside a
// neighbour's, the drink between place and hand, and the model classes
// kept from the pastimes.
#include <cstring>
#include <string>
#include <vector>

#include "game/tables/beverage_res.h"
#include "game/tables/firm_res.h"
#include "world/firm/firm.h"
#include "world/firm/item_array.h"
#include "world/unit/customer_table_fixture.h"
#include "world/unit/customer_tasks.h"
#include "world/unit/unit_order.h"

namespace customertest {
namespace {

class CustomerPatienceTest : public CustomerTableTest {
 protected:
  void SetUp() override {
    CustomerTableTest::SetUp();
    std::memcpy(saved_l_, l_grid, sizeof l_grid);
    std::memcpy(saved_t_, t_grid, sizeof t_grid);
    for (i32 r = 0; r < GamePlayConst::kTRows; ++r)
      for (i32 n = 0; n < GamePlayConst::kGridColumns; ++n) t_grid[r][n] = i16(100 * (r + 1) + n + 1);
    for (i32 r = 0; r < GamePlayConst::kLRows; ++r)
      for (i32 n = 0; n < GamePlayConst::kGridColumns; ++n) l_grid[r][n] = i16(1000 + 100 * r + n + 1);
    game_clock.minute = 600;
  }
  void TearDown() override {
    std::memcpy(l_grid, saved_l_, sizeof l_grid);
    std::memcpy(t_grid, saved_t_, sizeof t_grid);
    CustomerTableTest::TearDown();
  }
  static void drink_at(ItemDChair& place, const char* beverage) {
    place.beverage = u16(beverage_res.search(beverage));
    place.attach_tableware(133, false, true);
  }
  // Whether the order is the unit's current or queued one.
  static bool given(const Unit& u, i32 order, i16 argument) {
    const UnitDestination& d = u.f.cur_order.order == order ? u.f.cur_order : u.f.next_order;
    return d.order == order && d.argument == argument;
  }

 private:
  i16 saved_l_[GamePlayConst::kLRows][GamePlayConst::kGridColumns] = {};
  i16 saved_t_[GamePlayConst::kTRows][GamePlayConst::kGridColumns] = {};
};

TEST_F(CustomerPatienceTest, CustomerPatienceAllowancesByKindAndRowVerdictsAndOverrun) {
  Floor& f = ground();
  UnitCustomer& c = add_customer(f, 2, 2);
  Visitor& v = *c.get_visitor();
  struct Row {
    u8 kind;
    i8 row;
    i32 k;
    float first, third;  // allowance 0 and 2 afterwards
  };
  for (const Row& r : {Row{1, 2, -1, 301, 303}, Row{0, 6, -1, 1601, 1603}, Row{0, 1, 2, 0, 1103}, Row{1, 4, -1, 0, 0},
                       Row{2, 0, -1, 0, 0}}) {
    std::fill(std::begin(c.head.stage_allowance), std::end(c.head.stage_allowance), 0.0f);
    v.f.origin = r.kind;
    v.f.income_class = r.row;
    c.set_stage_allowances(r.k);
    EXPECT_EQ(c.head.stage_allowance[0], r.first) << int(r.kind) << " " << int(r.row);
    EXPECT_EQ(c.head.stage_allowance[2], r.third) << int(r.kind) << " " << int(r.row);
  }
  // Stage 2 (seated) with an allowance of 10: late above 10, very late
  // only above twice that.
  c.head.stage_allowance[2] = 10;
  struct Wait {
    float minutes;
    i32 verdict;
  };
  for (const Wait& w : {Wait{10, 0}, Wait{15, 1}, Wait{20, 1}, Wait{20.5f, 2}}) {
    c.head.stamps[UnitCustomer::kSeated] = game_clock.minute - w.minutes;
    EXPECT_EQ(c.stage_verdict(2), w.verdict) << w.minutes;
  }
  EXPECT_EQ(c.stage_verdict(0), 0);
  EXPECT_EQ(c.stage_verdict(6), 0);
  // 30 minutes over: a tenth each off the later three, floored at 5.
  c.head.stamps[UnitCustomer::kSeated] = game_clock.minute - 40;
  c.head.stage_allowance[3] = 10, c.head.stage_allowance[4] = 40, c.head.stage_allowance[5] = 14;
  c.spread_overrun(2);
  EXPECT_EQ(c.head.stage_allowance[3], 5.0f);
  EXPECT_EQ(c.head.stage_allowance[4], 30.0f);
  EXPECT_EQ(c.head.stage_allowance[5], 5.0f);
  EXPECT_EQ(c.head.stage_allowance[2], 10.0f);
}

TEST_F(CustomerPatienceTest, CustomerPatienceTalkPartnersBySettingAndTalkPushesTheMeal) {
  auto places = table();
  const u32 leader = visitor_array.create_party(city, VisitorParty::kCouple, firm->record_no);
  ASSERT_NE(leader, 0u);
  const VisitorParty& party = *visitor_array[i32(leader)]->party;
  UnitCustomer& a = seat(*places[0], party.members[0].visitor, 10);
  UnitCustomer& stranger = seat(*places[1], 0, 8);
  // Strangers talk only when the setting allows it.
  EXPECT_EQ(a.find_talk_partner(true), 0);
  EXPECT_EQ(a.find_talk_partner(false), stranger.f.record_no);
  EXPECT_EQ(stranger.f.partner, a.f.record_no);
  EXPECT_EQ(a.find_talk_partner(false), 0);  // already linked
  a.f.partner = stranger.f.partner = 0;
  // A neighbour busy with an order or outside the waiting states is no partner.
  stranger.f.cur_order.order = 17;
  EXPECT_EQ(a.find_talk_partner(false), 0);
  stranger.f.cur_order.order = 1;
  stranger.f.task.state = 9;
  EXPECT_EQ(a.find_talk_partner(false), 0);
  stranger.f.task.state = 14;

  // Party members talk under either setting; both push the meal.
  UnitCustomer& b = seat(*places[2], party.members[1].visitor, 12);
  places[1]->seated_unit = 0;
  st_part = false;
  a.start_sit_talk();
  ASSERT_EQ(a.f.task.task, customer_tasks::kSitTalk);
  ASSERT_EQ(b.f.task.task, customer_tasks::kSitTalk);
  EXPECT_EQ(a.f.task.argument + b.f.task.argument, 1);
  EXPECT_EQ(a.f.task_stack[0].argument, 1);
  EXPECT_EQ(b.f.task_stack[0].argument, 1);
  EXPECT_EQ(a.f.partner, b.f.record_no);
}

TEST_F(CustomerPatienceTest, CustomerPatienceToastsBothWaysAndModelClassesKeptFromPastimes) {
  auto places = table();
  st_toas = true;
  UnitCustomer& a = seat(*places[0]);
  UnitCustomer& b = seat(*places[1]);
  // Without a drink at the partner's place there is no toast, and the
  // pair is untied again.
  drink_at(*places[0], "BEER");
  EXPECT_EQ(a.find_toast_partner(false), 0);
  EXPECT_EQ(a.f.partner, 0);
  EXPECT_EQ(b.f.partner, 0);
  drink_at(*places[1], "TEA");
  a.start_toast();
  // The drink order keeps the toast in its clip's a1 (its argument
  // becomes the drink kind).
  for (const UnitCustomer* u : {&a, &b}) {
    EXPECT_EQ(u->f.cur_order.order, 17);
    EXPECT_EQ(u->f.action.a1, 0x5000);
  }
  EXPECT_EQ(a.f.task.argument, 7);
  EXPECT_EQ(b.f.task.argument, 7);

  // Model classes 1 and 6 never toast, show impatience or take a gadget;
  // they still drink.
  UnitCustomer& c = seat(*places[2]);
  drink_at(*places[2], "COLA");
  wftltl = 5;
  c.head.stamps[UnitCustomer::kOrderPlaced] = game_clock.minute - 30;
  for (u8 model : {u8(1), u8(6)}) {
    c.f.look.model_class = model;
    c.f.cur_order = UnitDestination::set(1, 0, 0, 0, 0);
    c.f.next_order = UnitDestination{};
    c.set_action(Unit::kActionSitIdle);
    c.f.task.argument = 0;
    EXPECT_FALSE(c.is_impatient_for_food());
    EXPECT_FALSE(c.can_use_notebook());
    EXPECT_FALSE(c.can_celebrate(false));
    EXPECT_EQ(c.find_toast_partner(false), 0);
    c.start_impatience();
    c.start_pda(1, 3);
    c.start_phone(1, 3);
    c.start_notebook(1, 3);
    EXPECT_EQ(c.f.cur_order.order, 1) << int(model);
    EXPECT_EQ(c.f.task.argument, 0);
    c.start_drink();
    EXPECT_EQ(c.f.cur_order.order, 17) << int(model);
    EXPECT_EQ(c.f.action.a1, 0);
    EXPECT_EQ(c.f.task.argument, 3);
  }
  // Impatience from !wftltl minutes after the order, once.
  c.f.look.model_class = kPlainModel;
  c.head.stamps[UnitCustomer::kOrderPlaced] = game_clock.minute - 5;
  EXPECT_TRUE(c.is_impatient_for_food());
  c.head.stamps[UnitCustomer::kOrderPlaced] = game_clock.minute - 4.5f;
  EXPECT_FALSE(c.is_impatient_for_food());
  c.head.stamps[UnitCustomer::kOrderPlaced] = game_clock.minute - 5;
  c.tail.meal_flags2 |= 0x08;
  EXPECT_FALSE(c.is_impatient_for_food());
}

TEST_F(CustomerPatienceTest, CustomerPatienceNotebookRefusedBesideANeighboursNotebook) {
  auto places = table();
  UnitCustomer& a = seat(*places[0]);
  UnitCustomer& b = seat(*places[1]);
  EXPECT_TRUE(a.can_use_notebook());
  b.f.cur_order.order = 20;
  EXPECT_FALSE(a.can_use_notebook());
  b.f.cur_order.order = 1;
  a.start_notebook(4, 4);
  EXPECT_TRUE(given(a, 20, 4));
  EXPECT_EQ(a.f.task.argument, 8);
  // A place without a table head takes no notebook.
  places[0]->set_head = 0;
  EXPECT_FALSE(a.can_use_notebook());
}

TEST_F(CustomerPatienceTest, CustomerPatienceDrinkMovesBetweenPlaceAndHand) {
  auto places = table();
  UnitCustomer& a = seat(*places[0]);
  ItemDChair& p = *places[0];
  EXPECT_FALSE(a.has_drink_on_table());
  drink_at(p, "BEER");
  ASSERT_TRUE(a.has_drink_on_table());
  // The water glass goes into the hand as the hand glass (type 84).
  a.pick_up_drink();
  EXPECT_EQ(p.get_attached_item(133), nullptr);
  u32 held = 0;
  char hand = 0;
  ASSERT_TRUE(a.find_carried_item(84, held, hand));
  EXPECT_EQ(hand, 'r');
  // Put down: the hand emptied; the beverage's own item has no record, so
  // the place stays bare.
  const i16 dirty = firm->dirty_tableware;
  a.put_down_drink();
  EXPECT_FALSE(a.find_carried_item(84, held, hand));
  EXPECT_EQ(firm->dirty_tableware, dirty);
  // Without a beverage the setting's water glass comes back, and the
  // glass taken off counts as a dirty dish.
  p.beverage = 0;
  a.put_down_drink();
  ASSERT_NE(p.get_attached_item(133), nullptr);
  a.put_down_drink();
  EXPECT_EQ(firm->dirty_tableware, dirty + 1);
}

TEST_F(CustomerPatienceTest, CustomerPatiencePastimeDrawByTheRestaurantTypesWeights) {
  use_tableware(std::string(kSetting) + "CAKE,CAKE1,ST,0,0,N,N,Y,,\n");  // the present (type 5)
  auto places = table();
  FirmInfo& info = firm_res[firm->firm_kind];
  FirmActivity row{};
  struct Restore {
    FirmInfo& info;
    FirmActivity* saved;
    ~Restore() { info.activity = saved; }
  } restore{info, info.activity};
  info.activity = &row;
  std::vector<UnitCustomer*> all;
  for (size_t i = 0; i < 4; ++i) all.push_back(&seat(*places[i], 0, 12));
  UnitCustomer& c = *all[0];
  // No weight: nothing drawn; a state without a draw: nothing either.
  EXPECT_EQ(c.draw_pastime(8), 0);
  // The phone takes every draw in state 8, for 3 to 7 minutes; state 9
  // draws nothing.
  row.values[11] = 10000, row.values[12] = 3, row.values[13] = 7;
  EXPECT_EQ(c.draw_pastime(9), 0);
  EXPECT_EQ(c.draw_pastime(8), 10);
  EXPECT_EQ(c.f.cur_order.order, 22);
  EXPECT_GE(c.f.cur_order.argument, 3);
  EXPECT_LE(c.f.cur_order.argument, 7);
  EXPECT_EQ(c.f.task.argument, 10);
  // In state 12 the celebration comes first: the whole table joins.
  c.f.cur_order = UnitDestination::set(1, 0, 0, 0, 0);
  c.set_action(Unit::kActionSitIdle);
  st_cele = true;
  row.values[14] = 10000;
  EXPECT_EQ(c.draw_pastime(12), 20);
  for (UnitCustomer* u : all) EXPECT_EQ(u->f.task.task, customer_tasks::kCelebrate);
}

}  // namespace
}  // namespace customertest
