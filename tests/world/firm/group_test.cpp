// Companies: lists, contracts, roll-ups of the restaurants' figures, the
// month closing of player and rival, the player's flags, and the books.
#include <functional>

#include "core/view_focus.h"
#include "game/economy.h"
#include "game/game.h"
#include "game/game_clock.h"
#include "game/tables/ingred_res.h"
#include "game/tables/recipe_res.h"
#include "game/tables/staff_res.h"
#include "world/firm/firm_fixture.h"
#include "world/firm/group.h"
#include "world/food/recipe_array.h"
#include "world/food/recipe_research.h"

using namespace firmtest;

namespace {

// Companies are made on request by player() and rival() and not in SetUp, so a test can also begin
// with an empty array.
class GroupTest : public FirmTest {
 protected:
  void SetUp() override {
    FirmTest::SetUp();
    group_array.init();
  }
  void TearDown() override {
    group_array.deinit();
    // economy, game and game_clock are globals that outlive a test; without the reset, an economy
    // index of 5 would set the interest in a later one.
    economy = Economy{};
    game.stage = 0;
    game_clock = GameClock{};
    FirmTest::TearDown();
  }
  std::string extra_constants() override {
    return "{GROUP}\n[DEFTC]1000\n[CLMULT]0.5\n{RESEARCH}\n[PROGRES1]100\n[PROGRES2]200\n[PROGRES3]400\n[PROGRES4]"
           "700\n[PROGRES5]1000\n";
  }

  // Makes the player's company on the first call and gives back the same one later. An array still
  // without slot 1 has to report it as deleted for this to work.
  Group& player() {
    if (group_array.is_deleted(1)) group_array.add_group(1, "Harbour Foods", "HF", ColorRGBA(0, 128, 255, 255));
    return *group_array[1];
  }
  Group& rival() {
    // The player's company has to come first: records are numbered in the order they are added,
    // and the rival is expected at 2.
    player();
    if (group_array.size() < 2) group_array.add_group(3, "Rival Co", "RC", ColorRGBA(255, 0, 0, 255));
    return *group_array[2];
  }
};

TEST_F(GroupTest, GroupAddGroupMakesPlayerThenRival) {
  Group& p = player();
  Group& r = rival();
  EXPECT_EQ(p.recno, 1);
  EXPECT_EQ(r.recno, 2);
  ASSERT_NE(p.as_player_group(), nullptr);
  ASSERT_NE(r.as_ai_group(), nullptr);
  EXPECT_EQ(r.as_player_group(), nullptr);
  EXPECT_FLOAT_EQ(p.cash, 300000);  // CASHSAND
  EXPECT_FLOAT_EQ(r.cash, 500000);  // CASHAI
  EXPECT_FLOAT_EQ(p.tc_figure, 1000);
  EXPECT_EQ(std::string(p.display_name).rfind("Harbour Foods ", 0), 0u);
  // Kind 1 makes the player's company and kind 3 a rival. Kind 2 makes nothing, and add_group
  // reports that with record number 0.
  EXPECT_EQ(GroupArray::factory(2), nullptr);
  EXPECT_EQ(group_array.add_group(2, "x", "y", ColorRGBA(0, 0, 0, 0)), 0);

  // The known-from-start mark of each ingredient and the hireable mark of
  // each staff record.
  const PlayerGroup& pg = *p.as_player_group();
  ASSERT_GT(ingred_res.count(), 0);
  for (i32 id = 1; id <= ingred_res.count(); ++id)
    EXPECT_EQ(pg.is_ingredient_known(id), ingred_res[id].flag_a ? 1 : 0) << id;
  for (i32 n = 1; n <= staff_res.table_count(); ++n) {
    const char c = staff_res[n]->candidate;
    EXPECT_EQ(pg.staff_flags[size_t(n - 1)], c == 'Y' || c == 'y' ? 1 : 0) << n;
  }
}

TEST_F(GroupTest, GroupNamesAreCut) {
  const std::string long_name(40, 'a');
  const i16 recno = group_array.add_group(3, long_name.c_str(), long_name.c_str(), ColorRGBA(0, 0, 0, 255));
  EXPECT_EQ(std::string(group_array[recno]->name), std::string(30, 'a'));
  EXPECT_EQ(std::string(group_array[recno]->second_name), std::string(16, 'a'));
}

TEST_F(GroupTest, GroupListsAndContractsHoldEachOnce) {
  Group& g = player();
  g.add_supplier(7);
  g.add_supplier(7);
  g.add_perform_group(3);
  g.add_furni_supplier(4);
  EXPECT_EQ(g.get_supplier_count(), 1);
  EXPECT_TRUE(g.has_supplier(7));
  EXPECT_FALSE(g.has_supplier(8));
  EXPECT_EQ(g.get_perform_group(1), 3);
  EXPECT_EQ(g.furni_supplier_count(), 1);
  g.add_furni_supplier(9);
  const std::vector<i16> furni(g.furni_supplier_ids().begin(), g.furni_supplier_ids().end());
  EXPECT_EQ(furni, (std::vector<i16>{4, 9}));

  g.add_supplier_contract(2, 15, 1);
  // Adding (2, 15, 1) twice leaves one entry, while (2, 16, 1) becomes a second, so the ingredient
  // is part of what tells contracts apart.
  g.add_supplier_contract(2, 15, 1);
  EXPECT_EQ(g.supplier_contract_count(), 1);
  g.add_supplier_contract(2, 16, 1);
  EXPECT_EQ(g.supplier_contract_count(), 2);
  EXPECT_EQ(g.find_supplier_contract(2, 16), 2);
  EXPECT_EQ(g.find_supplier_contract(3, 16), 0);
  // Positions count from 1, with 0 for none found. Removing the first entry moves the second up,
  // so a position kept from before no longer fits.
  g.remove_supplier_contract(1);
  EXPECT_EQ(g.get_supplier_entry(1).ingredient, 16);
}

TEST_F(GroupTest, GroupMonthClosingCarriesForRivalsOnly) {
  Group& p = player();
  Group& r = rival();
  for (Group* g : {&p, &r}) {
    g->customer_history[kThisMonth] = 40;
    g->seat_history[kThisMonth] = 12;
    g->add_revenue(FIN_REVENUE, 500, false);
    // Closing a month moves the series back by one. The player's customers restart at 0 and a
    // rival's value is copied into the new month, while seats carry for both.
    g->next_month();
  }
  EXPECT_EQ(p.customer_history[kThisMonth], 0);
  EXPECT_EQ(p.customer_history[kThisMonth - 1], 40);
  EXPECT_EQ(r.customer_history[kThisMonth], 40);
  EXPECT_EQ(p.seat_history[kThisMonth], 12);
  EXPECT_EQ(r.seat_history[kThisMonth], 12);
  EXPECT_FLOAT_EQ(p.get_value_c(0), 0);
  EXPECT_FLOAT_EQ(p.last_month_revenue(), 500);
  EXPECT_FLOAT_EQ(p.month_revenue(), 0);
  // A rival's revenue series repeats month after month.
  r.next_month();
  EXPECT_FLOAT_EQ(r.get_value_c(0), 500);
  // Offset 0 is the running month and -2 the one two months back. Both closings copied the 500
  // forward, so three months read the same.
  EXPECT_FLOAT_EQ(r.get_value_c(-2), 500);
}

TEST_F(GroupTest, GroupRollUpsOverItsRestaurants) {
  Group& g = player();
  u16 city_a = 0, city_b = 0;
  new_city(16, 16, &city_a);
  new_city(16, 16, &city_b);
  Firm* firms[] = {&add_firm(city_a, 2, 2, "A1"), &add_firm(city_a, 6, 6, "A2"), &add_firm(city_b, 2, 2, "B1")};
  const float shares[] = {0.2f, 0.3f, 0.1f};
  for (i32 i = 0; i < 3; ++i) {
    if (!g.find_firm(firms[i]->record_no)) g.add_firm(firms[i]->record_no);
    firms[i]->market_share_history[kThisMonth] = shares[i];
    firms[i]->seat_history[kThisMonth] = i16(10 * (i + 1));
  }
  ASSERT_EQ(g.firm_count(), 3);
  // City by city the shares are 0.2 + 0.3 = 0.5 and 0.1, whose mean is 0.3. A plain mean over the
  // three restaurants would be 0.2.
  EXPECT_FLOAT_EQ(g.update_market_share(), 0.3f);
  EXPECT_FLOAT_EQ(g.market_share_history[kThisMonth], 0.3f);
  g.update_seats();
  EXPECT_EQ(g.seat_history[kThisMonth], 60);

  struct Case {
    std::vector<u8> ratings;
    u8 mean;
  };
  // The mean is cut to a whole number: 273 / 3 = 91, and 185 / 2 = 92.5 gives 92. Removing
  // position 1 until the list is empty works because the rest move up.
  for (const Case& c : {Case{{90, 91, 92}, 91}, Case{{90, 95}, 92}}) {
    while (g.firm_count()) g.remove_firm(1);
    for (size_t i = 0; i < c.ratings.size(); ++i) {
      firms[i]->rating_history[kThisMonth] = c.ratings[i];
      g.add_firm(firms[i]->record_no);
    }
    g.update_rating_means();
    EXPECT_EQ(g.rating_history[kThisMonth], c.mean);
  }
  EXPECT_EQ(g.restaurant_count_history[kThisMonth], g.firm_count());
}

TEST_F(GroupTest, GroupStaffAvailability) {
  PlayerGroup& p = *player().as_player_group();
  const i32 base = staff_res.table_count();
  staff_res.set_count(base + 1);
  StaffInfo& candidate = *staff_res[base + 1];
  candidate.city = 7;
  candidate.active = 1;
  EXPECT_TRUE(p.is_staff_available(base + 1));
  ViewFocus focus;
  focus.view_mode = ViewFocus::kCityView;
  focus.city = 8;
  set_view_focus(focus);
  // The candidate's city 7 is not the city 8 on view, so it is not offered; before the city view
  // was set no city ruled it out.
  EXPECT_FALSE(p.is_staff_available(base + 1));
  // A person of the table carries no city: offered whichever city is shown.
  ASSERT_GE(base, 1);
  p.set_staff_available(1);
  staff_res[1]->city = 0;
  EXPECT_TRUE(p.is_staff_available(1));
  EXPECT_FALSE(p.is_staff_available(0));
  EXPECT_FALSE(p.is_staff_available(base + 2));
  staff_res.truncate_to_table();
}

TEST_F(GroupTest, GroupLearnIngredientIgnoresUnknownIds) {
  PlayerGroup& p = *player().as_player_group();
  const i32 last = ingred_res.count();
  // Flags are indexed by ingredient id, with slot 0 unused, so the vector has count + 1 entries
  // and index last is still inside.
  p.ingredient_flags[size_t(last)] = 0;
  p.learn_ingredient(last);
  EXPECT_EQ(p.is_ingredient_known(last), 1);
  const size_t before = p.ingredient_flags.size();
  p.learn_ingredient(last + 1);
  p.learn_ingredient(0);
  EXPECT_EQ(p.ingredient_flags.size(), before);
  EXPECT_EQ(p.is_ingredient_known(0), 0);
}

// ---- the books ----

TEST_F(GroupTest, GroupBookingsAndMargin) {
  Group& g = player();
  const float cash = g.cash;
  g.add_revenue(FIN_REVENUE, 100, false);
  g.add_expense(FIN_FOOD_COST, 40, false);
  EXPECT_FLOAT_EQ(g.cash - cash, 60);
  EXPECT_FLOAT_EQ(g.get_profit_value(0), 60);
  // Margin is (100 - 40) / 100 = 0.6. The fee of 10 booked next lowers the profit to 50 but stays
  // out of the margin.
  EXPECT_FLOAT_EQ(g.margin_history[kThisMonth], 0.6f);
  g.add_expense(FIN_FEES_INTEREST, 10, false);
  EXPECT_FLOAT_EQ(g.margin_history[kThisMonth], 0.6f);
  EXPECT_FLOAT_EQ(g.get_profit_value(0), 50);
  EXPECT_FLOAT_EQ(g.net_total, 50);

  // add_income takes negative amounts, unlike add_revenue and add_expense. The -30 lowers cash
  // from 50 to 20 above the start, but neither profit nor margin moves.
  g.add_income(FIN_OTHER_INCOME, -30, false);
  EXPECT_FLOAT_EQ(g.cash - cash, 20);
  EXPECT_FLOAT_EQ(g.month_other_income(), -30);
  EXPECT_FLOAT_EQ(g.get_profit_value(0), 50);
  EXPECT_FLOAT_EQ(g.margin_history[kThisMonth], 0.6f);

  const float assets = g.asset_total_history[kThisMonth];
  // The asset that grows comes first, the one that pays second. 250 leaves cash, 20 - 250 = -230,
  // and the asset total stays the same.
  g.move_asset(ASSET_FURNISHINGS, ASSET_CASH, 250, false);
  EXPECT_FLOAT_EQ(g.cash - cash, -230);
  EXPECT_FLOAT_EQ(g.get_asset_value(ASSET_FURNISHINGS), 250);
  EXPECT_FLOAT_EQ(g.asset_total_history[kThisMonth], assets);

  // Nothing for 0, nor for negative revenue or expense.
  g.add_revenue(FIN_REVENUE, -5, false);
  g.add_expense(FIN_WAGES, 0, false);
  g.add_income(FIN_OTHER_INCOME, 0, false);
  EXPECT_FLOAT_EQ(g.cash - cash, -230);
}

TEST_F(GroupTest, GroupLoanCreditAndInterest) {
  Group& g = player();
  g.cash = 0;
  g.asset_values[ASSET_CASH] = 0;
  g.asset_values[ASSET_FURNISHINGS] = 10000;
  g.asset_values[ASSET_LOAN] = 2000;
  // The result fits half of the net worth less the loan: (10,000 - 2,000) * 0.5 - 2,000 = 2,000,
  // with 0.5 from CLMULT. After borrowing, the net worth is still 8,000 but the loan is 4,000, so
  // nothing is left.
  EXPECT_FLOAT_EQ(g.get_credit_limit(), 2000);
  EXPECT_FLOAT_EQ(g.borrow(5000), 2000);
  EXPECT_FLOAT_EQ(g.get_loan(), 4000);
  EXPECT_FLOAT_EQ(g.cash, 2000);
  EXPECT_FLOAT_EQ(g.loan_history[kThisMonth], 2000);
  EXPECT_FLOAT_EQ(g.get_credit_limit(), 0);
  EXPECT_FLOAT_EQ(g.borrow(100), 0);

  g.cash = 300;
  g.asset_values[ASSET_LOAN] = 1000;
  // Repaying is bounded by the cash at hand, 300, and by the loan, which is why the later call
  // with no loan left returns 0.
  EXPECT_FLOAT_EQ(g.repay(500), 300);
  EXPECT_FLOAT_EQ(g.get_loan(), 700);
  g.asset_values[ASSET_LOAN] = 0;
  g.cash = 300;
  EXPECT_FLOAT_EQ(g.repay(500), 0);

  // Percent a year over 1,200, once a day step: 12,000 at 5 gives 50.
  g.asset_values[ASSET_LOAN] = 12000;
  economy.index = 5;
  EXPECT_FLOAT_EQ(g.daily_interest(), 50);
  // The company's own rate counts when game.stage is 1, and economy.index at stage 0: 12,000 * 10
  // / 1,200 = 100 against 50.
  g.interest_rate = 10;
  game.stage = 1;
  EXPECT_FLOAT_EQ(g.daily_interest(), 100);
  game.stage = 0;
  const float fees = g.get_value_b(FIN_FEES_INTEREST);
  // A step of 3 days still charges interest once, so 50 and not 150.
  g.next_day(3);
  EXPECT_FLOAT_EQ(g.get_value_b(FIN_FEES_INTEREST) - fees, 50);
}

TEST_F(GroupTest, GroupDayStepReplaysRecurringBookings) {
  struct Case {
    i16 days;
    float replayed;
  };
  for (const Case c : {Case{4, 60}, Case{1, 0}}) {
    Group& g = rival();
    g.add_expense(FIN_WAGES, 20, true);
    // Read after the first booking, so the difference holds just the replays: a step of 4 days
    // adds 3 * 20 = 60, a step of 1 day nothing.
    const float before = g.get_value_b(FIN_WAGES);
    g.next_day(c.days);
    EXPECT_FLOAT_EQ(g.get_value_b(FIN_WAGES) - before, c.replayed) << c.days;
    EXPECT_EQ(g.recurring_today[FIN_WAGES], 0);
  }
}

TEST_F(GroupTest, GroupDayStepResearchesForThePlayerAlone) {
  const bool load_recipes = !recipe_res.loaded();
  if (load_recipes) recipe_res.init();
  recipe_research.init();
  recipe_research.process();
  ResearchProject* funded = nullptr;
  for (i32 i = 1; i <= recipe_research.project_count(); ++i)
    if (!recipe_research.get_project(i)->finished()) funded = recipe_research.get_project(i);
  ASSERT_NE(funded, nullptr);
  funded->funding = 400;

  Group& p = player();
  Group& r = rival();
  const float before = p.get_value_b(FIN_RESEARCH);
  // The rival goes first, while progress is still 0. After the player's step, progress caused by
  // the rival could no longer be told apart.
  r.next_day(1);
  EXPECT_FLOAT_EQ(recipe_research.get_target(funded->target)->progress, 0);
  p.next_day(1);
  EXPECT_FLOAT_EQ(recipe_research.get_target(funded->target)->progress, 22);
  EXPECT_FLOAT_EQ(p.get_value_b(FIN_RESEARCH) - before, 400);
  EXPECT_FLOAT_EQ(r.get_value_b(FIN_RESEARCH), 0);
  // The day's funding counts among the player's expected costs.
  EXPECT_FLOAT_EQ(p.research_progress(), 400);
  EXPECT_FLOAT_EQ(r.research_progress(), 0);
  recipe_research.deinit();
  recipe_array.deinit();
  if (load_recipes) recipe_res.deinit();
}

TEST_F(GroupTest, GroupReaders) {
  Group& g = player();
  // 13 months, one more than the past-year readers cover: 12 * 10 = 120 revenue and 12 * (10 - 2 -
  // 1) = 84 profit. Three months give 3 * 2 = 6 in cost of sales and 3 * 3 = 9 in expenses.
  for (i32 m = 0; m < 13; ++m) {
    g.add_revenue(FIN_REVENUE, 10, false);
    g.add_expense(FIN_FOOD_COST, 2, false);
    g.add_expense(FIN_WAGES, 1, false);
    g.next_month();
  }
  EXPECT_FLOAT_EQ(g.past_year_revenue(), 120);
  EXPECT_FLOAT_EQ(g.past_year_profit(), 84);
  EXPECT_FLOAT_EQ(g.cost_of_sales_months_sum(3), 6);
  EXPECT_FLOAT_EQ(g.expenses_months_sum(3), 9);
  EXPECT_FLOAT_EQ(g.get_month_value(FIN_FOOD_COST), 2);
  EXPECT_FLOAT_EQ(g.last_month_expenses(), 3);
  g.next_year();
  // No year was closed in between, so the year total holds all 13 months: 130.
  EXPECT_FLOAT_EQ(g.last_year_revenue(), 130);
  EXPECT_FLOAT_EQ(g.year_revenue(), 0);
  g.add_spare_history_a(4, 0);
  g.next_month();
  EXPECT_FLOAT_EQ(g.get_spare_value_a(0), 4);
}

// ---- the saved section ----

class GroupSavedTest : public GroupTest {
 protected:
  // The player's company with lists, contracts and flags, then the rival.
  std::vector<u8> saved_pair() {
    Group& p = player();
    p.add_supplier(7);
    p.add_furni_supplier(3);
    p.add_supplier_contract(1, 15, 1);
    p.add_supplier_contract(1, 16, 1);
    p.add_revenue(FIN_REVENUE, 75, false);
    PlayerGroup& pg = *p.as_player_group();
    pg.training_multiplier = 1.5f;
    pg.enable_all_upgrades = 1;
    if (pg.ingredient_flags.size() > 1) pg.ingredient_flags[1] = 1;
    rival().add_perform_group(4);
    ByteWriter w;
    group_array.write(w);
    return w.take();
  }
  // Where the player's contract count stands in the section.
  static size_t contract_count_at(const Group& g) {
    // The list images have no fixed length here, so they are saved to a scratch writer and
    // measured. Before them stand 2 bytes of slot count, the deleted flag, the kind byte and the
    // fixed state.
    ByteWriter w;
    for (const DynArray* list : {&g.firm_list, &g.supplier_list, &g.perform_group_list, &g.furni_supplier_list})
      list->save(w);
    return 2 + 1 + 1 + GroupState::kSize + w.size();
  }
};

TEST_F(GroupSavedTest, GroupSectionRoundTrip) {
  const std::vector<u8> saved = saved_pair();
  group_array.deinit();
  ByteReader r(saved.data(), saved.size());
  ASSERT_TRUE(group_array.read(r));
  EXPECT_EQ(r.remaining(), 0u);
  ASSERT_EQ(group_array.size(), 2);
  const PlayerGroup* p = group_array[1]->as_player_group();
  ASSERT_NE(p, nullptr);
  ASSERT_NE(group_array[2]->as_ai_group(), nullptr);
  EXPECT_EQ(std::string(p->name), "Harbour Foods");
  EXPECT_EQ(p->supplier_contract_count(), 2);
  EXPECT_EQ(p->get_supplier_entry(2).ingredient, 16);
  EXPECT_TRUE(p->has_supplier(7));
  EXPECT_TRUE(group_array[2]->has_perform_group(4));
  EXPECT_FLOAT_EQ(p->month_revenue(), 75);
  EXPECT_FLOAT_EQ(p->training_multiplier, 1.5f);
  EXPECT_EQ(p->enable_all_upgrades, 1);
  EXPECT_EQ(p->ingredient_flags.size(), size_t(ingred_res.count() + 1));
  ByteWriter again;
  group_array.write(again);
  EXPECT_EQ(again.bytes(), saved);
}

TEST_F(GroupSavedTest, GroupSectionRefusesDamage) {
  const std::vector<u8> saved = saved_pair();
  const size_t contracts = contract_count_at(player());
  // Behind the 2-byte count come the two contracts of saved_pair at 6 bytes each, so the player's
  // own part starts 14 bytes further on.
  const size_t player_part = contracts + 2 + 2 * 6;
  struct Case {
    const char* what;
    size_t at;
    std::vector<u8> bytes;
  };
  // 0x7fff claims 32,767 contracts, or 196,602 bytes at 6 each, far more than follow. 0xffff is -1
  // as a signed number.
  const Case cases[] = {
      {"an unknown kind byte", 3, {2}},
      {"a contract count beyond the data", contracts, {0xff, 0x7f}},
      {"a negative contract count", contracts, {0xff, 0xff}},
      {"a negative flag count", player_part + PlayerGroup::kPlayerSize, {0xff, 0xff}},
  };
  group_array.deinit();
  for (const Case& c : cases) {
    std::vector<u8> bytes = saved;
    ASSERT_LE(c.at + c.bytes.size(), bytes.size()) << c.what;
    std::copy(c.bytes.begin(), c.bytes.end(), bytes.begin() + long(c.at));
    ByteReader r(bytes.data(), bytes.size());
    EXPECT_FALSE(group_array.read(r)) << c.what;
    EXPECT_EQ(group_array.size(), 0) << c.what;  // nothing half-read is kept
  }
  ByteReader cut(saved.data(), saved.size() - 1);
  EXPECT_FALSE(group_array.read(cut));

  // A multiplier below 1.0 comes back as 1.0.
  std::vector<u8> low = saved;
  le::put(low.data() + player_part + 8, 0.5f);
  ByteReader r(low.data(), low.size());
  // A low multiplier is corrected while loading, unlike the damage above, which refuses the whole
  // section.
  ASSERT_TRUE(group_array.read(r));
  EXPECT_FLOAT_EQ(group_array[1]->as_player_group()->training_multiplier, 1.0f);
}

}  // namespace
