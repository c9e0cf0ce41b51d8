// The contest result panel: the pages a prize carries, the losing form,
// page 0's own advance, quick presses, the skill cards and bars, the rank
// flags and suffixes, the amount's digit pictures and the finish.
#include "play/minigame/contest_texts.h"
#include "play/minigame/cc_board_fixture.h"

#include <vector>

#include "game/tables/ingred_res.h"
#include "game/tables/recipe_res.h"

namespace {

using cctest::board_clock;

class CCWinLosIn : public cctest::BoardTest {
 protected:
  static ::CCWinLosIn& result() { return cook_cont_win_lose_panel; }
  // A won contest whose first place carries the prize (none: no record).
  CookCont& won(const CookContPrize* prize, i32 chefs = 1) {
    CookCont& c = contest(2, {{50, 40}, {30, 20}});
    for (i32 i = 1; i < chefs; ++i) c.add_chef(chef_);
    c.def->prizes.clear();
    if (prize) c.def->prizes.push_back(*prize);
    return c;
  }
  // The pages from the opening to the finish, stepping by next_page.
  std::vector<i32> pages() {
    std::vector<i32> seen{result().page};
    for (i32 i = 0; i < 12 && result().page != ::CCWinLosIn::kFinished; ++i) {
      result().next_page();
      seen.push_back(result().page);
    }
    return seen;
  }
  void quick_press() {
    input_.press(300, 300);
    input_.release(300, 300);
  }
};

TEST_F(CCWinLosIn, TheWinnersPagesFollowWhatThePrizeCarries) {
  struct Case {
    const char* what;
    bool record;
    float cash;
    i16 skill_points;
    bool recipe;
    std::vector<i32> pages;
  };
  const Case cases[] = {
      {"cash only", true, 5000, 0, false, {0, 1, 2, 3, 7, 9}},
      {"no prize record", false, 0, 0, false, {0, 1, 2, 3, 9}},
      {"skill and recipe", true, 0, 10, true, {0, 1, 2, 3, 4, 5, 9}},
  };
  for (const Case& k : cases) {
    CookContPrize prize;
    prize.cash = k.cash;
    prize.skill_points = k.skill_points;
    prize.skill_class = 1, prize.skill_type = 4;
    if (k.recipe) prize.recipes.push_back(1);
    CookCont& c = won(k.record ? &prize : nullptr);
    place_->access = 1;
    result().open();
    EXPECT_EQ(pages(), k.pages) << k.what;
    // Page 9 finished the contest: the place left, the contest open again.
    EXPECT_EQ(place_->access, 0) << k.what;
    EXPECT_FALSE(result().is_visible()) << k.what;  // leaving the place closed it
    EXPECT_EQ(c.phase, 0u) << k.what;
    if (result().is_visible()) result().close();
    cook_cont_array.del(contest_);
    contest_ = 0;
    place_view.enter_place(place_->floor_recno);
    place_view.set_mode(PlaceViewMode(PlaceViewMode::kContest));
  }
}

TEST_F(CCWinLosIn, ALossFadesInBothPicturesAndOneQuickPressFinishes) {
  CookCont& c = contest(2, {{40, 40}, {30, 20}});
  c.results.entries[0].team = 0, c.results.entries[1].team = -1;
  place_->access = 1;
  result().open();
  EXPECT_EQ(result().page, ::CCWinLosIn::kLosing);
  // It never advances by itself.
  pass(5000);
  EXPECT_EQ(result().page, ::CCWinLosIn::kLosing);
  draw_result();
  result().page_time = board_clock;  // the fade starts again
  pass(1000);
  draw_result();
  const i32 W = screen_layout.width, H = screen_layout.height;
  const u32 half = kvtest::back_buffer_pixel((W - 208) / 2 + 100, (H - 168) / 2 + 100);
  pass(1000);
  draw_result();
  const u32 full = kvtest::back_buffer_pixel((W - 208) / 2 + 100, (H - 168) / 2 + 100);
  EXPECT_NE(half, full);
  EXPECT_EQ(full, 0x3C3C50u);  // the picture's own fill, opaque after 2 s
  quick_press();
  EXPECT_TRUE(result().dispatch_input(0));
  EXPECT_EQ(place_->access, 0);
  EXPECT_EQ(c.phase, 0u);
}

TEST_F(CCWinLosIn, AResultsTableWithoutThePlayerShowsTheLosingFormAndNoPrize) {
  CookContPrize prize;
  prize.cash = 900;
  CookCont& c = won(&prize);
  c.results.entries[0].team = 1;
  result().open();
  EXPECT_FALSE(result().player_won());
  EXPECT_EQ(result().player_prize(), nullptr);
  EXPECT_EQ(pages(), (std::vector<i32>{10, 9}));
}

TEST_F(CCWinLosIn, PageZeroAdvancesAfterTwoSecondsOrAtAQuickPressNotALongOne) {
  CookContPrize prize;
  prize.cash = 500;
  won(&prize);
  result().open();
  pass(1999);
  EXPECT_EQ(result().page, 0);
  pass(1);
  EXPECT_EQ(result().page, 1);
  EXPECT_EQ(result().prev_page, 0);
  EXPECT_EQ(result().page_time, board_clock);
  // A press held 201 ms does not advance; a quick one does.
  draw_result();
  input_.press(300, 300);
  mouse.push_mouse_event(input_kind::kLeftUp, mouse.button[0].down_time + 201);
  mouse.next_event();
  EXPECT_FALSE(result().dispatch_input(0));
  EXPECT_EQ(result().page, 1);
  quick_press();
  EXPECT_FALSE(result().dispatch_input(1));  // already handled
  EXPECT_EQ(result().page, 1);
  quick_press();
  EXPECT_TRUE(result().dispatch_input(0));
  EXPECT_EQ(result().page, 2);
}

TEST_F(CCWinLosIn, LayoutSuffixesAndTheAmountsPictures) {
  EXPECT_EQ(::CCWinLosIn::card_top(300, 1), 320);
  EXPECT_EQ(::CCWinLosIn::card_top(300, 2), 249);
  EXPECT_EQ(::CCWinLosIn::card_top(300, 3), 178);
  const std::pair<i32, const char*> suffixes[] = {{1, "st"},  {2, "nd"},  {3, "rd"},  {4, "th"},
                                                  {11, "th"}, {12, "th"}, {13, "th"}, {21, "st"},
                                                  {22, "nd"}, {23, "rd"}, {111, "st"}};
  for (const auto& [rank, suffix] : suffixes) EXPECT_STREQ(::CCWinLosIn::ordinal_suffix(rank), suffix) << rank;
  EXPECT_EQ(::CCWinLosIn::cash_text(12500), "$12,500");
  EXPECT_EQ(::CCWinLosIn::cash_text(500), "$500");
  i32 x = 0;
  for (char ch : ::CCWinLosIn::cash_text(12500)) x += ::CCWinLosIn::digit_advance(ch);
  EXPECT_EQ(x, 38 + 25 + 24 + 30 + 29 + 29 + 29);
  EXPECT_EQ(::CCWinLosIn::digit_advance('.'), 0);
}

TEST_F(CCWinLosIn, TheMoneyPageDrawsTheDollarAtItsPlace) {
  CookContPrize prize;
  prize.cash = 12500;
  won(&prize);
  result().open();
  result().page = 7, result().prev_page = 3, result().page_time = board_clock;
  pass(1000);
  draw_result();
  const i32 xc = (screen_layout.width - 304) / 2, yc = (screen_layout.height - 112) / 2;
  // The "$" glyph's gold at its place, and "T-CONGRA" above the card.
  EXPECT_GT(count_colour(xc + 10, yc + 40, xc + 48, yc + 80, ColorRGBA(255, 215, 60, 255)), 3);
  EXPECT_EQ(kvtest::back_buffer_pixel((screen_layout.width - 536) / 2 + 4, screen_layout.height * 56 / 640 + 24),
            0x96281Eu);
}

TEST_F(CCWinLosIn, SkillCardsStackAndTheBarGrowsFromBeforeToAfter) {
  CookContPrize prize;
  prize.skill_points = 10;
  prize.skill_recipe = 1;
  CookCont& c = won(&prize, 3);
  UnitChef* chef = c.get_chef(1);
  ASSERT_NE(chef, nullptr);
  const i32 e = chef->find_skill_entry(1);
  if (e) chef->remove_skill(e);
  chef->add_skill(1, 50);  // 40 before the prize, 50 after
  EXPECT_EQ(::CCWinLosIn::chef_skill(prize, 1, c), 50);
  CookContPrize none;
  EXPECT_EQ(::CCWinLosIn::chef_skill(none, 1, c), 0);
  result().show();
  result().page = 4, result().prev_page = 3, result().page_time = board_clock;
  const i32 xc = (screen_layout.width - 304) / 2, yc = (screen_layout.height - 112) / 2;
  const ColorRGBA bar(60, 170, 70, 255);
  const i32 top = ::CCWinLosIn::card_top(yc, 3);
  auto bar_pixels = [&](i32 card) {
    const i32 y = top + 142 * card + 61 + 6;
    return count_colour(xc + 11, y, xc + 11 + 220, y, bar);
  };
  pass(1400);
  draw_result();
  EXPECT_EQ(bar_pixels(0), 0);
  pass(100);  // 1.5 s: the bar stands at 80 pixels
  draw_result();
  EXPECT_NEAR(bar_pixels(0), 80, 2);
  pass(2000);
  draw_result();
  for (i32 card : {0, 1, 2}) EXPECT_NEAR(bar_pixels(card), 100, 2) << card;
}

TEST_F(CCWinLosIn, TheCardsNameTheRecipeAndTheIngredientsLastFirstSkippingUnknownIds) {
  CookContPrize prize;
  const i16 salmon = ingred_res.search("SALMON"), beef = ingred_res.search("BEEF");
  ASSERT_GT(salmon, 0);
  ASSERT_GT(beef, 0);
  prize.ingreds = {salmon, 30000, beef};
  prize.recipes = {30000};
  won(&prize);
  result().open();
  result().page = 6;
  EXPECT_EQ(result().card_text(), "Beef, Salmon");
  result().page = 5;
  EXPECT_EQ(result().card_text(), "");
  result().page = 6;
  draw_result();  // the unknown ids draw nothing and read nothing
  cook_cont_array[contest_]->def->prizes[0].recipes = {1};
  result().page = 5;
  EXPECT_EQ(result().card_text(), recipe_res[1].name);
  for (i32 page : {5, 6}) {
    result().page = page;
    for (int i = 0; i < 30; ++i) pass(100);  // the card faded in
    cctest::expect_contest_texts_read(ContestPanel::win_lose, "card " + std::to_string(page));
  }
}

TEST_F(CCWinLosIn, OnlyAChefWhoseRankImprovedGetsAFlag) {
  CookContPrize prize;
  prize.cash = 100;
  CookCont& c = won(&prize);
  result().open();
  const UnitChef* chef = c.get_chef(1);
  ASSERT_NE(chef, nullptr);
  EXPECT_EQ(result().rank_up[0], 0);
  // New in the ranking, or out of it, is no better place.
  EXPECT_FALSE(::CCWinLosIn::rank_improved(0, 5));
  EXPECT_FALSE(::CCWinLosIn::rank_improved(5, 0));
  EXPECT_FALSE(::CCWinLosIn::rank_improved(3, 5));
  EXPECT_FALSE(::CCWinLosIn::rank_improved(4, 4));
  EXPECT_TRUE(::CCWinLosIn::rank_improved(5, 3));
  // A flagged chef's card shows its position's digit pictures.
  result().rank_up[0] = 1;
  result().page = 8, result().prev_page = 7, result().page_time = board_clock;
  pass(1000);
  draw_result();
  const i32 xc = (screen_layout.width - 304) / 2, yc = (screen_layout.height - 112) / 2;
  EXPECT_GT(count_colour(xc + 20, yc + 35, xc + 50, yc + 75, ColorRGBA(255, 215, 60, 255)), 3);
  result().rank_up[0] = 0;
  result().page = 0;
  // Without a prize that moves the ranking no flag is set, and page 8 is skipped.
  EXPECT_EQ(pages(), (std::vector<i32>{0, 1, 2, 3, 7, 9}));
}

}  // namespace
