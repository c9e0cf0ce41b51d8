// What the game object asks of the restaurants through its seam.
#include "game/end_cond.h"
#include "game/tables/item_res.h"
#include "world/firm/firm_fixture.h"
#include "world/firm/firm_game_link.h"
#include "world/firm/floor_array.h"
#include "world/firm/item.h"
#include "world/firm/item_array.h"
#include "world/firm/room.h"
#include "world/firm/franchise.h"
#include "world/firm/group.h"
#include "world/firm/pop_rank.h"

using namespace firmtest;

namespace {

// Checks that FirmGameLink answers questions about restaurants, companies and franchises out of
// the global arrays and passes changes on to them. A test builds restaurants in the city made by
// SetUp, writes known numbers into their fields or books, then reads them back through the link,
// or sends a change and looks at the record. Lookups that miss, such as restaurant 99 or an index
// past the end, must give zero, false, null or an empty name. The arrays outlive a test, so the
// item, room and storey tests release what they add.
class FirmGameLinkTest : public FirmTest {
 protected:
  void SetUp() override {
    FirmTest::SetUp();
    new_city(16, 16, &city);
  }
  u16 city = 0;
  FirmGameLink link;
};

TEST_F(FirmGameLinkTest, FirmGameLinkAnItemsEmitterSoundsByItsModelName) {
  Item tpl;
  // Falls back to entry 1 when the item table has no SINK1. The expected name is later read
  // through the item's own id, so the check holds for either entry.
  tpl.init(item_res.search_item("SINK1") > 0 ? item_res.search_item("SINK1") : 1, 0, 1, 1);
  const i32 recno = item_array.create_item(tpl);
  Item& item = *item_array[recno];
  // The holder carries the item's record number, which is how the sound side gets from a bare
  // emitter pointer back to the item and its table name.
  item.emitter_link.holder = u32(recno);
  SoundFirmLink sounds;
  EXPECT_STREQ(sounds.item_model_file(&item.emitter_link), item_res[item.item_id].name);
  // Not an item's emitter, or an item gone: no sound.
  EXPECT_EQ(sounds.item_model_file(&item), nullptr);
  EXPECT_EQ(sounds.item_model_file(nullptr), nullptr);
  ActorLink stray;
  // A well-formed link whose record number belongs to no item, as opposed to the null pointer
  // above.
  stray.holder = u32(recno + 50);
  EXPECT_EQ(sounds.item_model_file(&stray), nullptr);
  item_array.deinit();
}

TEST_F(FirmGameLinkTest, FirmGameLinkPlayerHours) {
  PlayerHours none = link.player_hours();
  EXPECT_FALSE(none.any_restaurant);
  EXPECT_FALSE(none.any_player);
  // With no restaurant to take hours from, the earliest opening is still filled in, from the
  // constant.
  EXPECT_FLOAT_EQ(none.earliest_open, firm_const.eopen);

  Firm& a = add_firm(city, 1, 1, "A");
  Firm& b = add_firm(city, 3, 3, "B");
  a.open_time = 600, a.close_time = 1200;
  b.open_time = 480, b.close_time = 1300;
  PlayerHours h = link.player_hours();
  EXPECT_TRUE(h.any_restaurant);
  EXPECT_TRUE(h.any_player);
  // Neither restaurant has been opened yet, although both have hours set. The flag follows
  // open_state, so opening B alone is enough to clear it below.
  EXPECT_TRUE(h.all_closed);
  // The span runs from the smallest opening time to the largest closing time: 480 out of 600 and
  // 480, 1300 out of 1200 and 1300.
  EXPECT_FLOAT_EQ(h.first_open, 480);
  EXPECT_FLOAT_EQ(h.last_close, 1300);
  b.open_state = kFirmOpen;
  EXPECT_FALSE(link.player_hours().all_closed);
}

TEST_F(FirmGameLinkTest, FirmGameLinkFindsRestaurants) {
  u16 a = 0, b = 0;
  add_firm(city, 1, 1, "A", &a).set_name_id(2);
  // Both restaurants share name id 2 on purpose: the lookup must settle on the later one, B.
  add_firm(city, 3, 3, "B", &b).set_name_id(2);
  EXPECT_EQ(link.find_firm_by_name_id(2), b);
  EXPECT_EQ(link.find_firm_by_name_id(5), 0);
  EXPECT_EQ(link.firm_array_size(), 2);
  // Positions count from 1, so with two restaurants position 3 is past the end and gives 0.
  EXPECT_EQ(link.firm_at(1), a);
  EXPECT_EQ(link.firm_at(3), 0);
  EXPECT_TRUE(link.firm_is_player(a));
  EXPECT_FALSE(link.firm_is_player(99));
  EXPECT_STREQ(link.firm_name(b), restaurant_name_res[2].name);
  EXPECT_STREQ(link.firm_name(99), "");
  link.set_title_byte(a, 100);
  EXPECT_EQ(occupier_array[a]->as_firm()->overall_rating, 100);
  const UpgradeSelectors s = link.firm_selectors(a);
  EXPECT_EQ(s, (UpgradeSelectors{{0, 1, 1}}));
}

TEST_F(FirmGameLinkTest, FirmGameLinkMessagesAreSavedWithTheList) {
  u16 a = 0;
  Firm& f = add_firm(city, 1, 1, "A", &a);
  const i32 n = link.add_message(a, 4, "hello");
  ASSERT_NE(n, 0);
  EXPECT_EQ(link.add_message(99, 4, "none"), 0);
  // The link hands out the restaurant's own list, not a copy, so its address must match.
  ASSERT_EQ(link.firm_messages(a), &f.messages);
  ByteWriter w;
  occupier_array.write_occupier(w, a);
  OccupierArray loaded;
  ByteReader r(w.data(), w.size());
  ASSERT_TRUE(loaded.read_occupier(r));
  // The single saved record lands at position 1 of the empty array, and its message keeps the
  // number it had when it was added.
  EXPECT_EQ(loaded[1]->as_firm()->messages.number(1), n);
  link.remove_message(a, 1);
  EXPECT_EQ(f.get_message_count(), 0);
}

TEST_F(FirmGameLinkTest, FirmGameLinkSatisfiedCount) {
  u16 a = 0;
  Firm& f = add_firm(city, 1, 1, "A", &a);
  f.perfect_visits = 12;
  EXPECT_EQ(link.firm_satisfied_count(a), 12);
  link.reset_satisfied_count(a);
  EXPECT_EQ(f.perfect_visits, 0);
}

// Each kind reads its own series at the entry asked; entries outside the
// ten years answer 0.
TEST_F(FirmGameLinkTest, FirmGameLinkDailySeries) {
  u16 a = 0;
  Firm& f = add_firm(city, 1, 1, "A", &a);
  struct Row {
    DailyKind kind;
    float* series;
  };
  const Row rows[] = {
      {DailyKind::satisfaction, f.satisfaction_history},         {DailyKind::spending, f.average_spend_history},
      {DailyKind::occupancy, f.seat_occupancy_history},          {DailyKind::margin, f.margin_history},
      {DailyKind::market_share, f.market_share_history},         {DailyKind::on_time, f.percour_history},
      {DailyKind::profit_per_customer, f.hourly_profit_history},
  };
  // No two values planted here are equal: entry 0 holds 1 to 7, entry 118 holds 10 to 16 and entry
  // 119 holds 100 to 106. A kind wired to the wrong series, or an index off by one, therefore
  // shows up as a wrong number.
  for (size_t i = 0; i < std::size(rows); ++i) {
    rows[i].series[0] = float(i + 1);
    rows[i].series[118] = float(i + 10);
    rows[i].series[119] = float(i + 100);
  }
  f.customer_history[118] = 7, f.customer_history[119] = -3;
  f.rating_history[119] = 95, f.rating_history[0] = 40;
  for (size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(link.firm_daily(a, rows[i].kind, 119), float(i + 100));
    EXPECT_EQ(link.firm_daily(a, rows[i].kind, 118), float(i + 10));
    EXPECT_EQ(link.firm_daily(a, rows[i].kind, 0), float(i + 1));
    EXPECT_EQ(link.firm_daily(a, rows[i].kind, 120), 0);
    EXPECT_EQ(link.firm_daily(a, rows[i].kind, -1), 0);
  }
  EXPECT_EQ(link.firm_daily(a, DailyKind::customers, 118), 7);
  EXPECT_EQ(link.firm_daily(a, DailyKind::customers, 119), -3);
  EXPECT_EQ(link.firm_daily(99, DailyKind::customers, 119), 0);
  EXPECT_EQ(link.firm_rating_of_day(a, 119), 95);
  EXPECT_EQ(link.firm_rating_of_day(a, 0), 40);
  EXPECT_EQ(link.firm_rating_of_day(a, 120), 0);
}

TEST_F(FirmGameLinkTest, FirmGameLinkFinanceSeries) {
  u16 a = 0;
  Firm& f = add_firm(city, 1, 1, "A", &a);
  f.add_revenue_history(300, -1);
  f.add_income(FIN_REVENUE, 500, false);
  f.add_expense(FIN_WAGES, 80, false);
  f.add_last_month_total(FIN_WAGES, 60);
  f.add_last_month_total(FIN_OTHER_INCOME, -10);
  struct Case {
    FinanceSeries series;
    i32 i;
    float value;
  };
  // The index means different things by series. For revenue it is a month counted back from the
  // present, so 0 is the 500 just booked and -1 the 300 put in history. For current_month and
  // monthly it is a finance category: 3 is wages, 12 other income, and 13 is already out of range.
  const Case cases[] = {
      {FinanceSeries::revenue, 0, 500},       {FinanceSeries::revenue, -1, 300},
      {FinanceSeries::revenue, 1, 0},         {FinanceSeries::revenue, -120, 0},
      {FinanceSeries::current_month, 0, 500}, {FinanceSeries::current_month, 3, 80},
      {FinanceSeries::current_month, -1, 0},  {FinanceSeries::current_month, 13, 0},
      {FinanceSeries::monthly, 3, 60},        {FinanceSeries::monthly, 12, -10},
      {FinanceSeries::monthly, -1, 0},        {FinanceSeries::monthly, 13, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.series) << " " << c.i);
    EXPECT_EQ(link.firm_series(a, c.series, c.i), c.value);
  }
  EXPECT_EQ(link.firm_series(99, FinanceSeries::revenue, 0), 0);
}

// A goal on one restaurant measures what its books hold: this month's
// bookings, and last month's totals for the day before.
TEST_F(FirmGameLinkTest, FirmGameLinkMonthlyProfitGoal) {
  Firm& f = add_firm(city, 1, 1, "A");
  f.set_name_id(1);
  f.add_income(FIN_REVENUE, 500, false);
  f.add_expense(FIN_FOOD_COST, 120, false);
  f.add_expense(FIN_WAGES, 80, false);
  f.add_expense(FIN_MAINTENANCE, 20, false);
  f.add_other_income(FIN_OTHER_INCOME, 15, false);
  f.add_last_month_total(FIN_REVENUE, 300);
  f.add_last_month_total(FIN_DRINK_COST, 50);
  f.add_last_month_total(FIN_OTHER_INCOME, -10);
  // The goal asks for its figures through the installed seam, so the link has to stand there while
  // get_progress runs.
  SeamSwap<GameFirmSeam> swap{game_firm_seam, install_game_firm_seam, link};
  EndCond goal;
  goal.set(end_cond_res.find("Monthly Profit"), 0, 0, 0, 1);
  ASSERT_EQ(goal.type(), goal_type::monthly_profit);
  // Revenue 500 and other income 15, less food 120, wages 80 and maintenance 20, make 295. Last
  // month gives 300 - 50 - 10 = 240, where the other income is itself negative.
  EXPECT_FLOAT_EQ(goal.get_progress(kLatestDay), 295);
  EXPECT_FLOAT_EQ(goal.get_progress(kDayBefore), 240);
  EXPECT_FLOAT_EQ(f.last_month_profit(), 240);
}

TEST_F(FirmGameLinkTest, FirmGameLinkReleasesTheStoreysWithItsStep) {
  FirmGameLink link;
  link.init_ingame(IngameStep::floor_array);
  floor_array.add_new();
  floor_array.add_new();
  link.deinit_ingame(IngameStep::floor_array);
  EXPECT_EQ(floor_array.size(), 0);
}

TEST_F(FirmGameLinkTest, FirmGameLinkReleasesRoomsAndItemsWithTheirSteps) {
  FirmGameLink link;
  link.init_ingame(IngameStep::room_array);
  link.init_ingame(IngameStep::item_array);
  const u16 room = room_array.add(1, 0, 0, 8, 8, nullptr);
  // The room's chair is created first and so takes item record 1; the loose chair below takes
  // record 2. The checks after the room step rely on this order.
  room_array[room]->create_item(item_res.search_item("CHAIR1"), 0, 2, 2);
  Item tpl;
  tpl.init(item_res.search_item("CHAIR1"), 0, 4, 4);
  item_array.create_item(tpl);
  // Rooms go before items, because releasing a room also deletes the items it holds and needs the
  // item array still in place. The loose chair must survive until the item step.
  link.deinit_ingame(IngameStep::room_array);
  EXPECT_EQ(room_array.size(), 0);
  EXPECT_EQ(item_array[1], nullptr);  // the room's went with it
  EXPECT_NE(item_array[2], nullptr);
  link.deinit_ingame(IngameStep::item_array);
  EXPECT_EQ(item_array.size(), 0);
}

class FirmGameLinkGroupTest : public FirmGameLinkTest {
 protected:
  // Restaurants are removed first, so that none outlives the company or franchise it is recorded
  // in.
  void TearDown() override {
    occupier_array.deinit();
    for (IngameStep step : {IngameStep::franchise_array, IngameStep::group_array, IngameStep::pop_rank})
      link.deinit_ingame(step);
    FirmGameLinkTest::TearDown();
  }
  std::string extra_constants() override { return "{GROUP}\n[DEFTC]1000\n[CLMULT]0.5\n"; }
};

TEST_F(FirmGameLinkGroupTest, FirmGameLinkCompanies) {
  for (IngameStep step : {IngameStep::franchise_array, IngameStep::group_array, IngameStep::pop_rank})
    link.init_ingame(step);
  EXPECT_EQ(link.add_group(1, "Harbour Foods", "HF", ColorRGBA(0, 128, 255, 255)), 1);
  EXPECT_EQ(link.add_group(3, "Rival Co", "RC", ColorRGBA(255, 0, 0, 255)), 2);
  EXPECT_EQ(link.add_group(2, "None", "", ColorRGBA(0, 0, 0, 0)), 0);
  // A nonzero value is planted so that the 0 read afterwards proves the call clears it as well as
  // setting the rate.
  group_array[1]->credit_extra = 800;
  link.set_player_economy(6.5f);
  EXPECT_EQ(group_array[1]->credit_extra, 0);
  EXPECT_FLOAT_EQ(group_array[1]->interest_rate, 6.5f);

  Firm& firm = add_firm(city, 2, 2);
  // The restaurant was counted for company 1 as it was added; nothing here enters it by hand.
  EXPECT_EQ(link.group_firm_count(1), 1);
  EXPECT_EQ(link.group_firm(1, 1), firm.record_no);
  EXPECT_EQ(link.group_firm(1, 2), 0);
  EXPECT_EQ(link.group_firm_count(9), 0);

  Group& g = *group_array[1];
  g.add_revenue(FIN_REVENUE, 120, false);
  g.add_expense(FIN_WAGES, 20, false);
  g.customer_history[kThisMonth] = 33;
  EXPECT_FLOAT_EQ(link.group_series(1, FinanceSeries::revenue, 0), 120);
  EXPECT_FLOAT_EQ(link.group_series(1, FinanceSeries::current_month, FIN_WAGES), 20);
  EXPECT_FLOAT_EQ(link.group_daily(1, DailyKind::customers, kThisMonth), 33);
  EXPECT_FLOAT_EQ(link.group_daily(1, DailyKind::customers, kHistoryMonths), 0);
  // The month step moves the bookings back by one: wages of 20 turn up in the monthly totals, and
  // the revenue of 120 moves from index 0 to index -1.
  link.group_next_month();
  EXPECT_FLOAT_EQ(link.group_series(1, FinanceSeries::monthly, FIN_WAGES), 20);
  EXPECT_FLOAT_EQ(link.group_series(1, FinanceSeries::revenue, -1), 120);
  EXPECT_FLOAT_EQ(link.group_series(1, FinanceSeries::revenue, 1), 0);
  link.group_next_year();
  EXPECT_FLOAT_EQ(g.last_year_revenue(), 120);

  // The clock's franchise steps reach every franchise.
  Firm& second = add_firm(city, 6, 6, "Second");
  const i32 recno = franchise_array.add(firm.record_no, 1);
  second.set_franchise(u16(recno));
  franchise_array[recno]->add_income(FIN_REVENUE, 10, true);
  // The 10 booked reads as 20 after a step of 2, and the month step then carries that 20 into last
  // month.
  link.franchise_next_day(2);
  EXPECT_FLOAT_EQ(franchise_array[recno]->month_revenue(), 20);
  link.franchise_next_month();
  EXPECT_FLOAT_EQ(franchise_array[recno]->last_month_revenue(), 20);
  EXPECT_EQ(link.firm_star_chef_count(firm.record_no), 0);
}

}  // namespace
