// The food menu designer on The Copper Pot of the title world: the page
// layout as a table of menus, the book drawn into the offscreen frame and
// read back, the editing driven by clicks and keys through the city view's
// input, the carry-over to a franchise of three, and the designer's life
// with the interior and its textures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "api/panels_api.h"
#include "app/interface_texts.h"
#include "app/mouse.h"
#include "app/seams/panel_seam.h"
#include "app/sys.h"
#include "core/game_config.h"
#include "core/screen_mode.h"
#include "game/game.h"
#include "game/tables/beverage_res.h"
#include "game/tables/food_menu_bg_res.h"
#include "game/tables/recipe_res.h"
#include "play/panels/bars/bot_bar_in.h"
#include "play/panels/manage/fd_menu_in.h"
#include "play/panels/people/chef_as_in.h"
#include "world/firm/floor.h"
#include "world/unit/unit_types.h"
#include "play/panels/manage/recipe_in.h"
#include "play/panels/menus/main_menu.h"
#include "play/panels/menus/option_menu.h"
#include "play/panels/panels_fixture.h"
#include "support/back_buffer_pixel.h"
#include "ui/ui_test_util.h"
#include "ui/widget_test_util.h"
#include "view/city_view.h"
#include "world/city/city.h"
#include "world/city/occupier_array.h"
#include "world/firm/firm.h"
#include "world/firm/franchise.h"
#include "world/food/food_menu.h"
#include "world/food/recipe_array.h"

namespace {

using panelstest::PanelsTest;
using FmPanel = CityScreenPanel;
using widgettest::kKeyEscape;

constexpr u32 kKeyF4 = 0x3E;
constexpr u32 kCoverPaper = 0xF0E6C8;  // MENUPAPR's page colour

FdMenuIn& fm() { return food_menu_interface; }

class FoodMenuTest : public PanelsTest {
 protected:
  void SetUp() override {
    PanelsTest::SetUp();
    if (IsSkipped()) return;
    main_menu.hide();
    if (option_menu.is_visible()) option_menu.hide();
    saved_stage_ = game.stage, saved_campaign_ = game.campaign, saved_tutorial_ = game.tutorial_level;
    // The first tutorial keeps the menu key; a campaign an earlier test
    // started may have left it.
    game.stage = 0, game.campaign = 0, game.tutorial_level = 0;
    present_hold = 0;  // a held picture keeps the hotkeys
    // Instant page turns; the animated turn has tests of its own.
    saved_turn_setting_ = game_config.food_menu_setting;
    game_config.food_menu_setting = 0;
    clock_.now = 500000;
    const u16 pot = u16(city_view.goto_firm_by_name("The Copper Pot", 1));
    if (!pot) GTEST_SKIP() << "The Copper Pot was sold by an earlier test";
    city_view.enter_firm_floor(pot, 1);
    firm_ = city_view.get_viewed_firm();
    ASSERT_NE(firm_, nullptr);
    city_view.record_viewed_firm();
    // The pot's menu as it was, given back after the test.
    saved_menu_ = food_menu_array.add(firm_->record_no, firm_->firm_kind);
    food_menu_array[saved_menu_]->copy_from(firm_->food_menu_recno);
    saved_discount_ = menu().discount;
    saved_styles_[0] = menu().setting1, saved_styles_[1] = menu().setting2;
    fm().close_time = 0;
  }
  void TearDown() override {
    if (!IsSkipped() && firm_) {
      if (fm().is_open()) fm().close_and_stamp();
      fm().stamp();
      fm().close_time = 0;
      fm().popup.clear_open_flag();
      for (Firm* f : members_) f->leave_franchise();
      firm_->leave_franchise();
      for (auto& [f, record] : member_menus_) {
        food_menu_array[f->food_menu_recno]->copy_from(record);
        food_menu_array.del(record);
      }
      menu().copy_from(saved_menu_);
      menu().discount = saved_discount_;
      menu().setting1 = saved_styles_[0], menu().setting2 = saved_styles_[1];
      food_menu_array.del(saved_menu_);
      for (i32 r : made_recipes_) recipe_array.del(r);
      firm_->cuisine_class = saved_class_ ? saved_class_ : firm_->cuisine_class;
      city_view.set_view_mode(ViewMode(ViewMode::kCity));
      game.stage = saved_stage_, game.campaign = saved_campaign_, game.tutorial_level = saved_tutorial_;
      game_config.food_menu_setting = saved_turn_setting_;
      main_menu.show();
    }
    PanelsTest::TearDown();
  }

  FoodMenu& menu() const { return *food_menu_array[firm_->food_menu_recno]; }

  // One frame as the game runs it: the panels' update, the restaurant
  // viewed recorded, the bottom bar and the designer drawn with its pop-up,
  // the book view rendered, then the city view's input.
  void frame(u32 ms = 20) {
    clock_.now += ms;
    sys.elapsed_ms = ms;
    panel_seam().update(panel_step::food_menu_interface);
    city_view.record_viewed_firm();
    panelstest::draw_frame([] {
      PanelsApi& p = panels_api();
      for (int layer : {1, 2, 4}) {
        p.draw_city_panel(FmPanel::bot_menu_bar, PanelStage::draw, layer);
        p.draw_city_panel(FmPanel::food_menu_interface, PanelStage::draw, layer);
      }
      for (int layer : {1, 2, 4}) p.draw_city_panel(FmPanel::food_menu_interface, PanelStage::popup, layer);
      view_2d.render();
      p.draw_city_panel(FmPanel::food_menu_interface, PanelStage::preview, 7);
    });
    city_view.detect();
  }
  void click(i32 x, i32 y, int b = 0) {
    input_.press(x, y, b);
    frame();
    input_.release(x, y, b);
    frame();
    input_.quiet();
    frame();
  }
  void click(const Button2D& b, int button = 0) { click(b.x1 + 4, b.y1 + 4, button); }
  void key(u32 k) {
    input_.key(k);
    frame();
    input_.key_up(k);
    frame();
  }
  // Keys as the keyboard sends them: "7.5" replaces the selected text.
  void type_seven_and_a_half() {
    for (u32 k : {0x08u, 0x34u, 0x06u}) key(k);
  }
  void type_abc() {
    for (u32 k : {0x1Eu, 0x30u, 0x2Eu}) key(k);
  }
  // A fresh recipe of the catalogue's `code` for the company, taken back
  // after the test.
  u16 make_recipe(const char* code) {
    const i16 id = recipe_res.search(code);
    EXPECT_GT(id, 0) << code;
    const i32 r = recipe_array.add(u16(id), false, 0);
    made_recipes_.push_back(r);
    return u16(r);
  }
  i32 type_of(u16 recipe) const { return recipe_type_for_firm(recipe_res[recipe_array[recipe]->catalogue_id], firm_); }
  void empty_menu() {
    FoodMenu& m = menu();
    while (m.dish_count()) m.remove_dish(m.dish_count(), true);
    while (m.beverage_count()) m.remove_beverage(m.beverage_count(), true);
    m.section(FoodMenu::kLunch)->clear();
    m.section(FoodMenu::kDinner)->clear();
  }
  // Opens the designer by the bottom bar's menu button.
  void open_by_bar() {
    frame();
    click(bot_menu_bar.buttons[BotBarIn::menu]);
    ASSERT_TRUE(fm().is_open());
    frame();
  }
  FdMenuLine& line(i32 group, i32 position = 1) { return *fm().groups[group].lines[size_t(position - 1)]; }
  // Two beverages of the table's kinds for set menus and lines.
  i16 beverage_of_kind(i32 kind) const {
    for (i32 i = 1; i <= beverage_res.count(); ++i)
      if (beverage_res[i].recipe_type == kind) return i16(i);
    return 0;
  }

  Firm* firm_ = nullptr;
  i32 saved_menu_ = 0;
  u16 saved_discount_ = 0, saved_styles_[2] = {};
  u8 saved_class_ = 0, saved_turn_setting_ = 0;
  i16 saved_stage_ = 0, saved_campaign_ = 0;
  decltype(game.tutorial_level) saved_tutorial_ = 0;
  std::vector<i32> made_recipes_;
  std::vector<Firm*> members_;
  std::vector<std::pair<Firm*, i32>> member_menus_;
  uitest::TestClock clock_;
  widgettest::InputFrames input_;
};

using FoodMenuLayout = FoodMenuTest;
using FoodMenuDrawing = FoodMenuTest;
using FoodMenuEditing = FoodMenuTest;
using FoodMenuFranchise = FoodMenuTest;
using FoodMenuDesigner = FoodMenuTest;

// ---- the page layout ---------------------------------------------------------------

TEST_F(FoodMenuLayout, GroupsTakeTheirPagesAndTheSetMenusFollowOnOddPages) {
  const u16 soup[4] = {make_recipe("SOUP1"), make_recipe("SOUP1"), make_recipe("SOUP1"), make_recipe("SOUP1")};
  const u16 steak = make_recipe("STEAK1");
  ASSERT_NE(type_of(soup[0]), type_of(steak));
  struct Case {
    const char* what;
    i32 dishes, steaks, lunch, campaign, stage;
    i16 count, current;
    i32 first_soup, last_soup, first_steak, lunch_first, lunch_last, dinner_first;
  };
  const Case cases[] = {
      {"empty, set menus", 0, 0, 0, 0, 0, 5, 0, -1, -1, -1, 3, 3, 5},
      {"empty, campaign 2", 0, 0, 0, 2, 1, 1, 0, -1, -1, -1, -1, -1, -1},
      {"four of a type and another type", 4, 1, 0, 2, 1, 3, 1, 1, 2, 3, -1, -1, -1},
      {"campaign 1, stage 13", 3, 0, 0, 1, 13, 1, 1, 1, 1, -1, -1, -1, -1},
      {"campaign 1, stage 14", 3, 0, 0, 1, 14, 5, 1, 1, 1, -1, 3, 3, 5},
      {"dishes and set menus", 4, 1, 1, 0, 0, 7, 1, 1, 2, 3, 5, 5, 7},
  };
  const i32 soup_type = type_of(soup[0]), steak_type = type_of(steak);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    empty_menu();
    game.campaign = i16(c.campaign), game.stage = i16(c.stage);
    for (i32 i = 0; i < c.dishes; ++i) menu().add_dish(soup[i], 5, 1, 0, 0);
    for (i32 i = 0; i < c.steaks; ++i) menu().add_dish(steak, 9, 1, 0, 0);
    for (i32 i = 0; i < c.lunch; ++i) menu().add_to_section(FoodMenu::kLunch, i < 4 ? soup[i] : steak, true);
    fm().set_menu(firm_->food_menu_recno);
    fm().build_lines(firm_->food_menu_recno);
    EXPECT_EQ(fm().page_count, c.count);
    EXPECT_EQ(fm().current_page, c.current);
    EXPECT_EQ(fm().groups[soup_type].first_page, c.first_soup);
    EXPECT_EQ(fm().groups[soup_type].last_page, c.last_soup);
    EXPECT_EQ(fm().groups[steak_type].first_page, c.first_steak);
    EXPECT_EQ(fm().groups[FdMenuIn::kSection1Group].first_page, c.lunch_first);
    EXPECT_EQ(fm().groups[FdMenuIn::kSection1Group].last_page, c.lunch_last);
    EXPECT_EQ(fm().groups[FdMenuIn::kSection2Group].first_page, c.dinner_first);
  }
  // The class groups of the cafés and the bars have no set menus.
  game.campaign = 0, game.stage = 0;
  saved_class_ = firm_->cuisine_class;
  for (u8 cls : {5, 6}) {
    firm_->cuisine_class = cls;
    fm().build_lines(firm_->food_menu_recno);
    EXPECT_EQ(fm().groups[FdMenuIn::kSection1Group].first_page, -1) << int(cls);
  }
  firm_->cuisine_class = saved_class_;
}

TEST_F(FoodMenuLayout, ADishGroupListsTheMenuFromItsLastDishAndRowsAreSpaced) {
  empty_menu();
  const u16 soup[3] = {make_recipe("SOUP1"), make_recipe("SOUP1"), make_recipe("SOUP1")};
  for (u16 r : soup) menu().add_dish(r, 5, 1, 0, 0);
  fm().set_menu(firm_->food_menu_recno);
  fm().build_lines(firm_->food_menu_recno);
  const auto& g = fm().groups[type_of(soup[0])];
  ASSERT_EQ(g.lines.size(), 3u);
  const i32 y0 = FdMenuIn::y0();
  for (i32 k = 0; k < 3; ++k) {
    EXPECT_EQ(g.lines[size_t(k)]->main.tag, u32(3 - k));  // the third dish first
    EXPECT_EQ(g.lines[size_t(k)]->main.y1, y0 + 95 + 61 * k);
    EXPECT_EQ(g.lines[size_t(k)]->main.y2, y0 + 95 + 61 * k + 55);
  }
  EXPECT_EQ(fm().page_of_recipe(soup[1]), 1);
  EXPECT_EQ(fm().page_of_recipe(make_recipe("STEAK1")), 0);  // not on the menu
}

// ---- the drawing -------------------------------------------------------------------

TEST(FoodMenuDrawingMarks, StarsAndPlatesByRatingAndSales) {
  struct Case {
    float quality;
    i32 full;
    bool half;
  };
  for (const Case& c : {Case{3.6f, 3, true}, Case{3.4f, 3, false}, Case{0, 0, false}, Case{5, 5, false}}) {
    i32 full = -1;
    bool half = true;
    FdMenuIn::stars_of(c.quality, &full, &half);
    EXPECT_EQ(full, c.full) << c.quality;
    EXPECT_EQ(half, c.half) << c.quality;
  }
  struct Sales {
    i32 sold, full;
    bool half;
  };
  for (const Sales& s : {Sales{250, 1, false}, Sales{350, 1, true}, Sales{2500, 5, false}, Sales{99, 0, false}}) {
    i32 full = -1;
    bool half = true;
    FdMenuIn::plates_of(s.sold, &full, &half);
    EXPECT_EQ(full, s.full) << s.sold;
    EXPECT_EQ(half, s.half) << s.sold;
  }
}

TEST_F(FoodMenuDrawing, TheCoverShowsPaperTheNameAndOnlyTheNextArrow) {
  empty_menu();
  menu().background = 1;
  open_by_bar();
  ASSERT_EQ(fm().current_page, 0);
  frame();
  const i32 xc = FdMenuIn::xc(), y0 = FdMenuIn::y0();
  EXPECT_FALSE(fm().prev_page.visible);
  EXPECT_TRUE(fm().next_page.visible);
  EXPECT_EQ(kvtest::back_buffer_pixel(xc + 10, y0 + 200), kCoverPaper);
  // The restaurant's name in the title lettering and colour: ink in its box.
  const std::vector<u32> box = kvtest::back_buffer_pixels(xc + 35, y0 + 45, xc + 230, y0 + 125);
  i32 ink = 0;
  for (u32 p : box) ink += p != kCoverPaper;
  EXPECT_GT(ink, 30);
  // Without a title lettering the name is left out.
  fm().set_title_style(0);
  frame();
  ink = 0;
  for (u32 p : kvtest::back_buffer_pixels(xc + 35, y0 + 45, xc + 230, y0 + 125)) ink += p != kCoverPaper;
  EXPECT_EQ(ink, 0);
}

// A style tab's arrows stand beside it: no other tool-bar button's box
// reaches theirs, and they look the same whether their tab is drawn or not.
TEST_F(FoodMenuDrawing, AStyleTabsArrowsStandBesideItUncovered) {
  empty_menu();
  open_by_bar();
  struct Tab {
    Button2D* tab;
    Button2D* left;
    Button2D* right;
  };
  const Tab tabs[] = {{&fm().title_tab, &fm().title_left, &fm().title_right},
                      {&fm().text_tab, &fm().text_left, &fm().text_right},
                      {&fm().bg_tab, &fm().bg_left, &fm().bg_right}};
  const std::vector<Button2D*> bar = {&fm().title_tab,     &fm().title_left,  &fm().title_right,     &fm().text_tab,
                                      &fm().text_left,     &fm().text_right,  &fm().bg_tab,          &fm().bg_left,
                                      &fm().bg_right,      &fm().open_button, &fm().beverage_button, &fm().add_button,
                                      &fm().delete_button, &fm().close_button};
  for (const Tab& t : tabs) {
    SCOPED_TRACE(t.tab->x1);
    if (!t.tab->pushed) click(*t.tab);
    ASSERT_TRUE(t.left->visible && t.right->visible);
    input_.move(0, 0);
    frame();
    for (Button2D* arrow : {t.left, t.right}) {
      for (const Button2D* other : bar) {
        if (other == arrow || !other->visible) continue;
        EXPECT_FALSE(arrow->x1 <= other->x2 && other->x1 <= arrow->x2 && arrow->y1 <= other->y2 &&
                     other->y1 <= arrow->y2)
            << "an arrow at " << arrow->x1 << "," << arrow->y1 << " reaches a button at " << other->x1 << ","
            << other->y1;
      }
      const std::vector<u32> drawn = kvtest::back_buffer_pixels(arrow->x1, arrow->y1, arrow->x2, arrow->y2);
      t.tab->visible = 0;
      frame();
      const std::vector<u32> alone = kvtest::back_buffer_pixels(arrow->x1, arrow->y1, arrow->x2, arrow->y2);
      ASSERT_EQ(alone.size(), drawn.size());
      i32 covered = 0;
      for (size_t i = 0; i < drawn.size(); ++i) covered += drawn[i] != alone[i];
      EXPECT_EQ(covered, 0) << "pixels of the arrow at " << arrow->x1 << "," << arrow->y1 << " under its tab";
      t.tab->visible = 1;
      frame();
    }
  }
}

TEST_F(FoodMenuDrawing, TheCoverAndASpreadsTextsReadInsideTheirBoxes) {
  empty_menu();
  const u16 soup = make_recipe("SOUP1");
  menu().add_dish(soup, 5, 1, 0, 0);
  open_by_bar();
  frame();
  panelstest::expect_texts_read("spread");
}

TEST_F(FoodMenuDrawing, ASpreadWithAMarkedDishAndTheLastSpreadHidesNext) {
  empty_menu();
  const u16 soup = make_recipe("SOUP1");
  menu().add_dish(soup, 5, 1, 0, 0);
  open_by_bar();
  ASSERT_EQ(fm().current_page, 1);
  FdMenuLine& l = line(type_of(soup));
  const i32 xc = FdMenuIn::xc(), y0 = FdMenuIn::y0();
  EXPECT_EQ(l.main.x1, xc - 248);  // a left page's column
  const u32 page = kvtest::back_buffer_pixel(xc - 200, y0 + 300);
  EXPECT_EQ(page, kCoverPaper);
  const u32 unmarked = kvtest::back_buffer_pixel(l.main.x1 + 3, l.main.y1 + 3);
  click(l.main.x1 + 100, l.main.y1 + 10);
  ASSERT_TRUE(l.marked());
  frame();
  EXPECT_NE(kvtest::back_buffer_pixel(l.main.x1 + 3, l.main.y1 + 3), unmarked);  // the highlight
  EXPECT_TRUE(l.price_up.visible);
  ASSERT_NE(l.price_field, nullptr);
  EXPECT_TRUE(fm().delete_button.enabled && fm().open_button.enabled);
  // Page counts 5 and 6 both end on the spread (5, 6).
  for (i16 count : {5, 6}) {
    fm().page_count = count;
    fm().current_page = 5;
    frame();
    EXPECT_FALSE(fm().next_page.visible) << count;
    fm().current_page = 3;
    frame();
    EXPECT_TRUE(fm().next_page.visible) << count;
  }
}

// The group heading stands right above its first line: in every title
// lettering a blank row of paper keeps its ink off the marked line's band.
TEST_F(FoodMenuDrawing, AGroupHeadingStandsClearOfItsMarkedFirstLine) {
  empty_menu();
  const u16 soup = make_recipe("SOUP1");
  menu().add_dish(soup, 5, 1, 0, 0);
  const std::string heading = recipe_res.get_type(type_of(soup)).name;
  for (u16 style = 1; style <= 4; ++style) {
    SCOPED_TRACE(style);
    menu().setting1 = style;
    open_by_bar();
    FdMenuLine& l = line(type_of(soup));
    click(l.main.x1 + 100, l.main.y1 + 10);
    ASSERT_TRUE(l.marked());
    frame();
    const DrawnLine* h = panelstest::drawn_text(heading);
    ASSERT_NE(h, nullptr) << heading;
    i32 lowest_ink = -1;
    for (i32 y = h->y1; y < l.main.y1; ++y)
      for (u32 p : kvtest::back_buffer_pixels(h->x1, y, h->x2, y))
        if (p != kCoverPaper) lowest_ink = y;
    EXPECT_GE(lowest_ink, h->y1) << "the heading is drawn";
    EXPECT_LT(lowest_ink, l.main.y1 - 1) << "the heading's ink touches the marked line";
    EXPECT_NE(kvtest::back_buffer_pixel(l.main.x1 + 3, l.main.y1), kCoverPaper) << "the band starts at the line";
    fm().close_and_stamp();
    frame();
  }
}

TEST_F(FoodMenuDrawing, TheSetMenuPriceBlockShowsItsButtonsOnlyWithAMarkedLine) {
  // Five entries of the set menu (its dishes join the menu): four on the
  // section's first page, one on the next; the dinner menu on the next odd
  // page.
  empty_menu();
  for (const char* code : {"OMELET1", "BRUSCH1", "SOUP1", "STEAK1"})
    ASSERT_EQ(menu().add_to_section(FoodMenu::kLunch, make_recipe(code), true), 1) << code;
  ASSERT_EQ(menu().add_to_section(FoodMenu::kLunch, u16(beverage_of_kind(FoodMenuEntry::kHotDrink)), false), 1);
  open_by_bar();
  const FdMenuLineGroup& lunch = fm().groups[FdMenuIn::kSection1Group];
  ASSERT_EQ(lunch.lines.size(), 5u);
  EXPECT_EQ(lunch.first_page % 2, 1);
  EXPECT_EQ(lunch.last_page, lunch.first_page + 1);
  EXPECT_EQ(fm().groups[FdMenuIn::kSection2Group].first_page, lunch.last_page + 1);
  fm().current_page = i16(lunch.first_page);
  frame();
  EXPECT_FALSE(fm().section1_up.visible);
  FdMenuLine& first = line(FdMenuIn::kSection1Group, 1);
  click(first.main.x1 + 60, first.main.y1 + 10);
  ASSERT_TRUE(first.marked());
  frame();
  // The block stands under the fifth entry on the section's last page.
  const FdMenuLine& fifth = line(FdMenuIn::kSection1Group, 5);
  EXPECT_EQ(fifth.page, lunch.last_page);
  EXPECT_TRUE(fm().section1_up.visible);
  EXPECT_GT(fm().section1_up.y1, fifth.main.y2);
  EXPECT_FALSE(fm().section2_up.visible);
  // The marked price reads on its bar: the bar's commonest colour and the
  // letters differ well in brightness (a dark bar under the paper menu's
  // dark letters hid them).
  {
    const Button2D& up = fm().section1_up;
    const Button2D& down = fm().section1_down;
    const std::vector<u32> bar = kvtest::back_buffer_pixels(down.x2 + 5, up.y1 - 2, up.x1 - 5, up.y1 + 14);
    std::map<u32, int> counts;
    for (u32 c : bar) ++counts[c];
    const u32 ground =
        std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
    const auto bright = [](u32 c) { return int((c >> 16 & 0xFF) * 3 + (c >> 8 & 0xFF) * 6 + (c & 0xFF)) / 10; };
    int letters = 0;
    for (u32 c : bar) letters += std::abs(bright(c) - bright(ground)) > 80;
    EXPECT_GT(letters, 10) << "the marked price stands out from its bar";
  }
  // The block's captions take the one amount the designer gives them.
  EXPECT_STREQ(txt_recipe.get_text("RECIPEIN", 12, 3.5f), "Ingredients: $3.50");
  // Its price steps and never goes below 0.
  FoodMenuSection& set = *menu().section(FoodMenu::kLunch);
  set.total = 0.1f;
  frame();  // the buttons follow the price's width
  click(fm().section1_down);
  EXPECT_EQ(set.total, 0.0f);
  frame();
  click(fm().section1_up, 1);
  EXPECT_NEAR(set.total, 1.0f, 1e-4);
  // On the next spread its buttons are gone, so a click there is no step.
  const i32 x = fm().section1_up.x1 + 4, y = fm().section1_up.y1 + 4;
  click(fm().next_page);
  EXPECT_FALSE(fm().section1_up.visible);
  click(x, y);
  EXPECT_NEAR(set.total, 1.0f, 1e-4);
}

// ---- the editing -------------------------------------------------------------------

TEST_F(FoodMenuEditing, PriceButtonsStepAndHoldWithinTheBounds) {
  empty_menu();
  const u16 soup = make_recipe("SOUP1");
  menu().add_dish(soup, 5, 1, 0, 0);
  const i16 tea = beverage_of_kind(FoodMenuEntry::kHotDrink);
  ASSERT_GT(tea, 0);
  menu().add_beverage(u16(tea), beverage_res[tea].price);
  open_by_bar();
  FdMenuLine& dish_line = line(type_of(soup));
  FoodMenuDish& dish = *menu().get_dish(1);
  click(dish_line.main.x1 + 100, dish_line.main.y1 + 10);
  frame();
  click(dish_line.price_up);
  EXPECT_NEAR(dish.base_price, 5.20f, 1e-4);
  // The restaurant's price level follows each step.
  const Firm* owner = menu().get_firm();
  ASSERT_NE(owner, nullptr);
  const i16 level = owner->price_level;
  click(dish_line.price_up, 1);
  EXPECT_NEAR(dish.base_price, 6.20f, 1e-4);
  EXPECT_GT(owner->price_level, level);
  click(dish_line.price_down);
  EXPECT_NEAR(dish.base_price, 6.00f, 1e-4);
  // Held: the first repeat after 500 ms, then one every 100 ms.
  input_.press(dish_line.price_up.x1 + 4, dish_line.price_up.y1 + 4);
  frame();
  for (i32 i = 0; i < 8; ++i) frame(100);
  input_.release(dish_line.price_up.x1 + 4, dish_line.price_up.y1 + 4);
  frame();
  input_.quiet();
  frame();
  EXPECT_GT(dish.base_price, 6.50f);
  // At five times the catalogue price it stays.
  const float top = 5 * recipe_res[recipe_array[soup]->catalogue_id].price;
  dish.set_price(top);
  click(dish_line.price_up, 1);
  EXPECT_NEAR(dish.base_price, top, 1e-4);
  // A beverage at a fifth of its value stays when lowered.
  FdMenuLine& drink = line(FdMenuIn::kHotDrinks);
  FoodMenuBeverage& b = *menu().get_beverage(1);
  const float low = 0.2f * beverage_res[tea].price;
  b.set_price(low);
  click(drink.main.x1 + 100, drink.main.y1 + 10);
  frame();
  ASSERT_TRUE(drink.marked());
  EXPECT_FALSE(dish_line.marked());
  click(drink.price_down, 1);
  EXPECT_NEAR(b.base_price, low, 1e-4);
}

// The chef button of a marked dish that has no chef yet: the press must
// not unmark the line (which hides the button) before its release reports.
TEST_F(FoodMenuEditing, AMarkedDishsChefButtonOpensTheChefAssignment) {
  empty_menu();
  const u16 soup = make_recipe("SOUP1");
  menu().add_dish(soup, 5, 1, 0, 0);
  // A cook of the pot's, so that the designer offers the chef button.
  Floor* storey = city_view.get_floor();
  ASSERT_NE(storey, nullptr);
  u16 cook = 0;
  for (i32 y = 2; y < storey->grid_height - 2 && !cook; ++y)
    for (i32 x = 2; x < storey->grid_width - 2 && !cook; ++x)
      if (storey->check_area(x, y, x + 1, y + 1, true)) cook = storey->create_unit(kUnitChef, x, y, nullptr, 0, 0, 0);
  ASSERT_NE(cook, 0);
  open_by_bar();
  FdMenuLine& l = line(type_of(soup));
  const FoodMenuDish& dish = *menu().get_dish(1);
  ASSERT_EQ(dish.unit, 0);
  ASSERT_TRUE(dish.stock.empty());
  click(l.main.x1 + 100, l.main.y1 + 10);
  frame();
  ASSERT_TRUE(l.marked());
  ASSERT_TRUE(l.assign_chef.visible) << "The Copper Pot employs no chef";
  click(l.assign_chef);
  EXPECT_TRUE(chef_assignment_panel.is_visible());
  EXPECT_EQ(chef_assignment_panel.dish_pos, 1);
  chef_assignment_panel.close();
  // The cook leaves the storey, the pot's staff and the units, as the
  // other fixtures' cooks do: the next test finds the pot as it was.
  if (const i32 at = storey->find_unit(cook)) storey->del_unit(at);
  if (Firm* pot = city_view.get_viewed_firm()) pot->del_unit(cook);
  if (!unit_array.is_deleted(cook)) unit_array.del(cook);
}

TEST_F(FoodMenuEditing, ATypedPriceIsTakenWhenTheFieldLetsGo) {
  empty_menu();
  const u16 soup = make_recipe("SOUP1");
  menu().add_dish(soup, 5, 1, 0, 0);
  const i16 tea = beverage_of_kind(FoodMenuEntry::kHotDrink);
  menu().add_beverage(u16(tea), beverage_res[tea].price);
  open_by_bar();
  FdMenuLine& l = line(type_of(soup));
  click(l.main.x1 + 100, l.main.y1 + 10);
  frame();
  ASSERT_NE(l.price_field, nullptr);
  // A click between the price buttons gives the field the keyboard.
  click((l.price_down.x2 + l.price_up.x1) / 2, l.price_up.y1 + 4);
  ASSERT_TRUE(l.price_field->focused);
  EXPECT_STREQ(l.price_field->text, "5.00");
  type_seven_and_a_half();
  EXPECT_STREQ(l.price_field->text, "7.5");
  key(widgettest::kKeyEnter);
  EXPECT_NEAR(menu().get_dish(1)->base_price, 7.5f, 1e-4);
  // "abc" reads as 0; unmarking the line takes it.
  click((l.price_down.x2 + l.price_up.x1) / 2, l.price_up.y1 + 4);
  ASSERT_TRUE(l.price_field->focused);
  type_abc();
  EXPECT_STREQ(l.price_field->text, "abc");
  click(FdMenuIn::xc() + 200, FdMenuIn::y0() + 300);  // the right page, no line
  EXPECT_FALSE(l.marked());
  EXPECT_EQ(menu().get_dish(1)->base_price, 0.0f);
  // A beverage's typed 0 is bounded to a fifth of its value.
  FdMenuLine& drink = line(FdMenuIn::kHotDrinks);
  click(drink.main.x1 + 100, drink.main.y1 + 10);
  frame();
  click((drink.price_down.x2 + drink.price_up.x1) / 2, drink.price_up.y1 + 4);
  ASSERT_TRUE(drink.price_field && drink.price_field->focused);
  type_abc();
  key(widgettest::kKeyEnter);
  EXPECT_NEAR(menu().get_beverage(1)->base_price, 0.2f * beverage_res[tea].price, 1e-4);
}

TEST_F(FoodMenuEditing, DiscountAndStylesWrapAndStopAtTheirEnds) {
  empty_menu();
  open_by_bar();
  ASSERT_EQ(fm().current_page, 0);
  click(fm().discount_bar);
  ASSERT_TRUE(fm().discount_up.visible);
  menu().discount = 80;
  click(fm().discount_up);
  EXPECT_EQ(menu().discount, 80);
  menu().discount = 0;
  click(fm().discount_down);
  EXPECT_EQ(menu().discount, 0);
  click(fm().discount_up);
  EXPECT_EQ(menu().discount, 5);
  struct Case {
    Button2D* tab;
    Button2D* arrow;
    u16* value;
    u16 from, to;
    u16 FoodMenuHead::*stored;
  };
  const Case cases[] = {{&fm().title_tab, &fm().title_right, &fm().title_style, 4, 1, &FoodMenuHead::setting1},
                        {&fm().text_tab, &fm().text_left, &fm().text_style, 1, 3, &FoodMenuHead::setting2}};
  for (const Case& c : cases) {
    *c.value = c.from;
    click(*c.tab);
    ASSERT_TRUE(c.arrow->visible);
    click(*c.arrow);
    EXPECT_EQ(*c.value, c.to);
    EXPECT_EQ(menu().*c.stored, c.to);
  }
  // The backgrounds: the pot's kind suits the paper only, so it stays; once
  // the dark board suits it too the arrows reach it.
  const i32 paper = food_menu_bg_res.search("MENUPAPR"), board = food_menu_bg_res.search("MENUDARK");
  fm().set_background(paper);
  menu().background = u16(paper);
  click(fm().bg_tab);
  click(fm().bg_right);
  EXPECT_EQ(fm().background, paper);
  FoodMenuBg& dark = food_menu_bg_res[board];
  dark.firm_types.push_back(i16(firm_->firm_kind));
  click(fm().bg_right);
  dark.firm_types.resize(dark.firm_types.size() - 1);
  EXPECT_EQ(fm().background, board);
  EXPECT_EQ(menu().background, board);
}

TEST_F(FoodMenuEditing, DeletingAfterTheConfirmationKeepsAnOddPageOnTheBook) {
  empty_menu();
  const u16 soup = make_recipe("SOUP1");
  menu().add_dish(soup, 5, 1, 0, 0);
  open_by_bar();
  FdMenuLine* l = &line(type_of(soup));
  click(l->main.x1 + 100, l->main.y1 + 10);
  frame();
  click(fm().delete_button);
  ASSERT_TRUE(fm().popup.is_open());
  // Esc closes the pop-up and leaves the designer open.
  key(kKeyEscape);
  EXPECT_FALSE(fm().popup.is_open());
  EXPECT_TRUE(fm().is_open());
  EXPECT_EQ(menu().dish_count(), 1);
  click(fm().delete_button);
  click(fm().popup.ok_button);
  EXPECT_EQ(menu().dish_count(), 0);
  EXPECT_EQ(fm().current_page, 1);  // the only dish of a one-page menu
  // On the last spread of a book that shrinks, the page drops to the new
  // last odd page.
  std::vector<u16> soups;
  for (i32 i = 0; i < 7; ++i) menu().add_dish(soups.emplace_back(make_recipe("SOUP1")), 5, 1, 0, 0);
  game.campaign = 2, game.stage = 1;  // no set menus: pages 1 to 3
  fm().build_lines(menu().record);
  ASSERT_EQ(fm().page_count, 3);
  fm().current_page = 3;
  frame();
  l = &line(type_of(soup), 7);
  ASSERT_EQ(l->page, 3);
  click(l->main.x1 + 100, l->main.y1 + 10);
  frame();
  click(fm().delete_button);
  click(fm().popup.ok_button);
  EXPECT_EQ(fm().page_count, 2);
  EXPECT_EQ(fm().current_page, 1);
  // Esc without the pop-up closes the designer, and the pause menu stays.
  key(kKeyEscape);
  EXPECT_FALSE(fm().is_open());
  EXPECT_FALSE(option_menu.is_visible());
}

TEST_F(FoodMenuEditing, PageArrowsAndALineOnAnotherSpread) {
  empty_menu();
  std::vector<u16> soups;
  for (i32 i = 0; i < 7; ++i) menu().add_dish(soups.emplace_back(make_recipe("SOUP1")), 5, 1, 0, 0);
  open_by_bar();
  fm().current_page = 0;
  frame();
  click(fm().next_page);
  EXPECT_EQ(fm().current_page, 1);
  EXPECT_FALSE(fm().discount_up.visible);
  // The line on page 3 lies where a line of page 1 lies: the click marks
  // the shown one only.
  FdMenuLine& later = line(type_of(soups[0]), 7);
  FdMenuLine& shown = line(type_of(soups[0]), 1);
  ASSERT_EQ(later.page, 3);
  click(shown.main.x1 + 100, shown.main.y1 + 10);
  EXPECT_TRUE(shown.marked());
  EXPECT_FALSE(later.marked());
  click(fm().next_page);
  EXPECT_EQ(fm().current_page, 3);
  EXPECT_FALSE(shown.marked());  // turning a page unmarks
  click(fm().prev_page);
  click(fm().prev_page);
  EXPECT_EQ(fm().current_page, 0);
  EXPECT_FALSE(fm().discount_bar.pushed);
  // A right click anywhere is the designer's.
  input_.press(10, 10, 1);
  frame();
  EXPECT_TRUE(fm().is_open());
}

TEST_F(FoodMenuEditing, HandOversCloseTheBookAndLeaveTheRecipeBookItsChoice) {
  empty_menu();
  const u16 soup = make_recipe("SOUP1");
  menu().add_dish(soup, 5, 1, 0, 0);
  const i32 group = type_of(soup);
  ASSERT_LE(group, 5);
  // A double click on a dish opens its recipe for the dish list.
  open_by_bar();
  FdMenuLine* l = &line(group);
  panelstest::double_click_frames(input_, l->main.x1 + 100, l->main.y1 + 10, [this] { frame(); });
  EXPECT_FALSE(fm().is_open());
  EXPECT_EQ(fm().recipe_selected, soup);
  EXPECT_EQ(fm().recipe_target, 0);
  // The add button on the lunch menu's page aims at the lunch menu, and the
  // book opens on a course with a recipe to show, whatever course the
  // designer remembers from an earlier heading (here one with none).
  ASSERT_TRUE(recipe_menu_interface.is_open());
  i32 empty_course = -1;
  for (i32 t = 0; t < RecipeIn::kTypes && empty_course < 0; ++t)
    if (recipe_menu_interface.slots[t].rows.empty()) empty_course = t;
  ASSERT_GE(empty_course, 0) << "every course holds a recipe";
  recipe_menu_interface.close();
  fm().recipe_type_tab = empty_course;
  open_by_bar();
  fm().current_page = i16(fm().groups[FdMenuIn::kSection1Group].first_page);
  frame();
  click(fm().add_button);
  EXPECT_FALSE(fm().is_open());
  EXPECT_EQ(fm().recipe_target, 1);
  EXPECT_EQ(fm().recipe_selected, -1);
  ASSERT_TRUE(recipe_menu_interface.is_open());
  EXPECT_GT(recipe_menu_interface.recipe, 0);
  ASSERT_GE(recipe_menu_interface.type_index, 0);
  EXPECT_FALSE(recipe_menu_interface.slots[recipe_menu_interface.type_index].rows.empty());
  recipe_menu_interface.close();
  // A right click on the dish group's heading opens the book at its type.
  open_by_bar();
  click(FdMenuIn::xc() - 124, FdMenuIn::y0() + 90, 1);
  EXPECT_FALSE(fm().is_open());
  EXPECT_EQ(fm().recipe_type_tab, group - 1);
  EXPECT_EQ(fm().recipe_target, 1);  // the heading leaves the target list
  // The recipe book took over on that tab.
  EXPECT_TRUE(recipe_menu_interface.is_open());
  EXPECT_EQ(recipe_menu_interface.type_index, group - 1);
  recipe_menu_interface.close();
}

TEST_F(FoodMenuEditing, ANewTextLetteringTakesThePriceBeingTyped) {
  empty_menu();
  const u16 soup = make_recipe("SOUP1");
  menu().add_dish(soup, 5, 1, 0, 0);
  open_by_bar();
  FdMenuLine& l = line(type_of(soup));
  click(l.main.x1 + 100, l.main.y1 + 10);
  frame();
  click((l.price_down.x2 + l.price_up.x1) / 2, l.price_up.y1 + 4);
  ASSERT_TRUE(l.price_field && l.price_field->focused);
  type_seven_and_a_half();
  fm().set_text_style(1);
  click(fm().text_tab);
  click(fm().text_right);
  EXPECT_EQ(fm().text_style, 2);
  EXPECT_NEAR(menu().get_dish(1)->base_price, 7.5f, 1e-4);
  frame();
  ASSERT_NE(l.price_field, nullptr);
  EXPECT_EQ(l.price_field->font, FdMenuIn::text_font(2));
}

// ---- the franchise -----------------------------------------------------------------

TEST_F(FoodMenuFranchise, ClosingCarriesDishesAndPricesAndDeletionsGoAtOnce) {
  for (u16 o : city_view.get_city()->firms)
    if (Occupier* occ = occupier_array[o]; occ && occ->as_firm() && occ->as_firm() != firm_ && members_.size() < 2)
      members_.push_back(occ->as_firm());
  if (members_.size() < 2) GTEST_SKIP() << "the city has too few restaurants";
  for (Firm* f : members_) {
    const i32 saved = food_menu_array.add(f->record_no, f->firm_kind);
    food_menu_array[saved]->copy_from(f->food_menu_recno);
    member_menus_.emplace_back(f, saved);
  }
  empty_menu();
  const u16 soup = make_recipe("SOUP1"), steak = make_recipe("STEAK1"), cake = make_recipe("CAKE1");
  menu().add_dish(steak, 9, 1, 0, 0);
  FoodMenu& other = *food_menu_array[members_[0]->food_menu_recno];
  other.add_dish(cake, 4, 1, 0, 0);  // only the other member has it
  const i32 chain = franchise_array.add(firm_->record_no, firm_->group_recno);
  for (Firm* f : members_) f->set_franchise(u16(chain));
  // Added and priced in the designer, then closed.
  menu().add_dish(soup, 5, 1, 0, 0);
  open_by_bar();
  FdMenuLine& l = line(type_of(soup));
  click(l.main.x1 + 100, l.main.y1 + 10);
  frame();
  click(l.price_up, 1);
  click(fm().close_button);
  ASSERT_FALSE(fm().is_open());
  for (Firm* f : members_) {
    const FoodMenu& m = *food_menu_array[f->food_menu_recno];
    ASSERT_NE(m.find_dish(soup), 0) << f->get_name();
    EXPECT_NEAR(m.get_dish(m.find_dish(soup))->base_price, 6.0f, 1e-4);
  }
  EXPECT_NE(other.find_dish(cake), 0);
  // A deletion reaches them before any close.
  open_by_bar();
  FdMenuLine& s = line(type_of(steak));
  click(s.main.x1 + 100, s.main.y1 + 10);
  frame();
  click(fm().delete_button);
  click(fm().popup.ok_button);
  ASSERT_TRUE(fm().is_open());
  for (Firm* f : members_) EXPECT_EQ(food_menu_array[f->food_menu_recno]->find_dish(steak), 0) << f->get_name();
  EXPECT_NE(other.find_dish(cake), 0);
}

// ---- the designer's life -----------------------------------------------------------

TEST_F(FoodMenuDesigner, TheKeyOpensAndClosesAndTheTexturesOutliveTheCloseByTenSeconds) {
  key(kKeyF4);
  ASSERT_TRUE(fm().is_open());
  EXPECT_EQ(fm().menu, firm_->food_menu_recno);
  EXPECT_TRUE(bot_menu_bar.buttons[BotBarIn::menu].pushed);
  ASSERT_NE(fm().book_texture, nullptr);
  key(kKeyF4);
  EXPECT_FALSE(fm().is_open());
  EXPECT_EQ(fm().menu, 0);
  const u32 closed = fm().close_time;
  ASSERT_GT(closed, 0u);
  clock_.now = closed + 9999 - 20;
  frame();
  EXPECT_NE(fm().book_texture, nullptr);
  clock_.now = closed + 10000 - 20;
  frame();
  EXPECT_EQ(fm().book_texture, nullptr);
}

TEST_F(FoodMenuDesigner, FollowsTheViewedRestaurantAndClosesOutside) {
  open_by_bar();
  Firm* other = nullptr;
  for (u16 o : city_view.get_city()->firms)
    if (Occupier* occ = occupier_array[o]; occ && occ->as_firm() && occ->as_firm() != firm_) other = occ->as_firm();
  if (!other) GTEST_SKIP() << "the city has one restaurant";
  city_view.enter_firm_floor(other->record_no, 1);
  if (city_view.get_viewed_firm() != other) GTEST_SKIP() << "the other restaurant has no storey to enter";
  frame();
  EXPECT_TRUE(fm().is_open());
  EXPECT_EQ(fm().menu, other->food_menu_recno);
  city_view.set_city(city_view.city);  // out of the interior
  frame();
  EXPECT_FALSE(fm().is_open());
  EXPECT_GT(fm().close_time, 0u);
  city_view.enter_firm_floor(firm_->record_no, 1);
}

TEST_F(FoodMenuDesigner, ACafeHasNoDrinksButtonAndAVanishedMenuIsLeftAlone) {
  saved_class_ = firm_->cuisine_class;
  firm_->cuisine_class = 5;
  open_by_bar();
  EXPECT_FALSE(fm().beverage_button.enabled);
  fm().close_and_stamp();
  firm_->cuisine_class = saved_class_;
  // The book shows a menu whose record then goes: drawing, clicks on its
  // lines, the price buttons and closing read nothing of it.
  const i32 gone = food_menu_array.add(firm_->record_no, firm_->firm_kind);
  food_menu_array[gone]->add_dish(make_recipe("SOUP1"), 5, 1, 0, 0);
  open_by_bar();
  fm().set_menu(gone);
  fm().build_lines(gone);
  ASSERT_EQ(fm().current_page, 1);
  food_menu_array.del(gone);
  frame();
  for (const auto& g : fm().groups)
    for (const auto& l : g.lines) {
      click(l->main.x1 + 100, l->main.y1 + 10);
      click(l->price_up);
    }
  click(fm().close_button);
  EXPECT_FALSE(fm().is_open());
}

}  // namespace
