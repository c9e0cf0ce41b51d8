// Tutorial 2 over The Copper Pot's food menu: what the input saw of the
// mouse deciding steps 1, 5 and 13, the inside-only steps, NEXT with the
// designer on step 9, and the lesson played to COMPLETE through the bottom
// bar, the food menu designer, the recipe book and the beverage panel.
#include "core/game_config.h"
#include "game/tables/beverage_res.h"
#include "game/tables/recipe_res.h"
#include "play/panels/bars/top_bar.h"
#include "play/panels/manage/bever_in.h"
#include "play/panels/tutor_steps_fixture.h"

namespace {

using tutortest::arrows_at;

constexpr i32 kMainCourseTab = 3;

class Tutorial2Test : public tutorsteps::TutorStepsTest {
 protected:
  Tutorial2Test() : TutorStepsTest(2) {}
  void SetUp() override {
    TutorStepsTest::SetUp();
    if (IsSkipped()) return;
    empty_menu();
    // Instant page turns; the animated turn has tests of its own.
    saved_turn_setting_ = game_config.food_menu_setting;
    game_config.food_menu_setting = 0;
  }
  void TearDown() override {
    if (!IsSkipped() && pot && beverage_panel.is_visible()) beverage_panel.close();
    game_config.food_menu_setting = saved_turn_setting_;
    TutorStepsTest::TearDown();
  }
  void empty_menu() {
    for (i32 i = menu().dish_count(); i >= 1; --i) menu().remove_dish(i, true);
    for (i32 i = menu().beverage_count(); i >= 1; --i) menu().remove_beverage(i, true);
  }
  static i32 recipe_of(const char* code) {
    const i16 id = recipe_res.search(code);
    for (i32 r = 1; r <= recipe_array.size(); ++r)
      if (!recipe_array.is_deleted(r) && recipe_array[r]->catalogue_id == u16(id)) return r;
    return 0;
  }
  i32 menu_entries() const { return menu().dish_count() + menu().beverage_count(); }
  // The designer opened from the bottom bar.
  void open_designer() {
    click_bar("BMenu");
    ASSERT_TRUE(food_menu_interface.is_open());
  }
  static void outside() { city_view.set_view_mode(ViewMode(ViewMode::kCity)); }
  static void inside() { city_view.set_view_mode(ViewMode(ViewMode::kSelectInterior)); }
  // The book's main courses, whose list holds more than one recipe.
  void book_on_main_courses() {
    if (!recipe_menu_interface.is_open()) click_bar("BRecipe");
    ASSERT_TRUE(recipe_menu_interface.is_open());
    click(recipe_menu_interface.slots[kMainCourseTab].tab);
    ASSERT_EQ(recipe_menu_interface.type_index, kMainCourseTab);
  }
  void click_list_head() {
    const RecipeIn& b = recipe_menu_interface;
    click_at(b.x1 + 100, b.y1 + 88);
  }
  // The designer's line of a dish on the spread shown.
  static const FdMenuLine* dish_line_on_spread() {
    const FdMenuIn& d = food_menu_interface;
    for (const FdMenuLineGroup& g : d.groups)
      for (const auto& l : g.lines)
        if (d.current_page >= 1 && l->kind == FdMenuLine::kDish &&
            (l->page == d.current_page || l->page == d.current_page + 1))
          return l.get();
    return nullptr;
  }

  decltype(game_config.food_menu_setting) saved_turn_setting_{};
};

TEST_F(Tutorial2Test, StepOneWantsTheBookReachedFromTheDesignersAddButton) {
  frame();
  hover(*TutorIn::bottom_button("BMenu"));
  EXPECT_EQ(tutorial_panel.work.cleared.menu_button_hovered, 1);
  open_designer();
  ASSERT_EQ(tutorial.cur_step(), 1);
  hover(food_menu_interface.add_button);
  EXPECT_EQ(tutorial_panel.work.cleared.from_designer, 1);
  // The bottom bar's recipe button last: the book opens, the step stays.
  food_menu_interface.close_and_stamp();
  click_bar("BRecipe");
  ASSERT_TRUE(recipe_menu_interface.is_open());
  EXPECT_EQ(tutorial_panel.work.cleared.from_designer, 0);
  EXPECT_EQ(tutorial.cur_step(), 1);
  recipe_menu_interface.close();
  open_designer();
  click(food_menu_interface.add_button);
  EXPECT_TRUE(recipe_menu_interface.is_open());
  EXPECT_EQ(tutorial.cur_step(), 2);
  // hide forgets what the input saw.
  tutorial_panel.hide();
  EXPECT_EQ(tutorial_panel.work.cleared.from_designer, 0);
  EXPECT_EQ(tutorial_panel.work.cleared.menu_button_hovered, 0);
}

TEST_F(Tutorial2Test, TheNamedControlsOfTheBookAndTheDesignerAreHeldOnTheirSteps) {
  RecipeIn& book = recipe_menu_interface;
  FdMenuIn& designer = food_menu_interface;
  open_designer();
  frame();
  struct Case {
    i32 step;
    const Button2D* over;
    bool held;
  } designer_cases[] = {
      {1, &designer.add_button, false}, {1, &designer.close_button, true}, {1, &designer.beverage_button, true}};
  for (const Case& c : designer_cases) {
    go_to_step(c.step);
    input.move((c.over->x1 + c.over->x2) / 2, (c.over->y1 + c.over->y2) / 2);
    EXPECT_EQ(tutorial_panel.tut2_input(), c.held) << c.step << " " << c.over->tooltip_code;
  }
  designer.close_and_stamp();
  book_on_main_courses();
  frame();
  const Case book_cases[] = {{2, &book.slots[0].tab, true}, {2, &book.next_recipe, false}, {6, &book.duplicate, true},
                             {6, &book.designer, true},     {6, &book.to_menu, false},     {7, &book.designer, false}};
  for (const Case& c : book_cases) {
    go_to_step(c.step);
    input.move((c.over->x1 + c.over->x2) / 2, (c.over->y1 + c.over->y2) / 2);
    EXPECT_EQ(tutorial_panel.tut2_input(), c.held) << c.step << " " << c.over->x1;
  }
}

// The book's steps name what the player meets: a course whose recipes the
// arrows and the list go through (a course of one recipe has neither), and
// on step 4 the cuisine flags in the picture's corner, not a list.
TEST_F(Tutorial2Test, TheBooksStepsNameACourseOfSeveralRecipesAndTheFlags) {
  book_on_main_courses();
  EXPECT_GT(recipe_menu_interface.slots[kMainCourseTab].rows.size(), 1u);
  auto text_of = [this](i32 step) {
    go_to_step(step);
    EXPECT_EQ(tutorial.cur_step(), step);
    return std::string(tutorial.cur_step_rec() ? tutorial.cur_step_rec()->text : "");
  };
  const std::string bar = text_of(0);
  EXPECT_NE(bar.find("MNU"), std::string::npos) << bar;  // the bar button's caption
  const std::string arrows = text_of(3);
  EXPECT_NE(arrows.find("Mc"), std::string::npos) << arrows;
  const std::string flags = text_of(4);
  EXPECT_NE(flags.find("flags"), std::string::npos) << flags;
  EXPECT_EQ(flags.find("list"), std::string::npos) << flags;
  const std::string list = text_of(5);
  EXPECT_NE(list.find("Mc"), std::string::npos) << list;
}

TEST_F(Tutorial2Test, StepFiveWantsTheListSeenOpenThenClosed) {
  book_on_main_courses();
  go_to_step(4);
  click_next();
  ASSERT_EQ(tutorial.cur_step(), 5);
  EXPECT_FALSE(next_shown());
  frame();
  EXPECT_EQ(tutorial.cur_step(), 5);  // closed, never seen open
  click_list_head();
  ASSERT_TRUE(recipe_menu_interface.dropdown_open);
  frame();
  EXPECT_EQ(tutorial.cur_step(), 5);
  click_list_head();
  EXPECT_FALSE(recipe_menu_interface.dropdown_open);
  EXPECT_EQ(tutorial.cur_step(), 6);
}

TEST_F(Tutorial2Test, InsideOnlyStepsLetNextDoNothingOutside) {
  const i32 dish = recipe_of("MOUSSE1");
  ASSERT_NE(dish, 0);
  menu().add_dish(u16(dish), 5.0f, 1, 0, 0);
  menu().add_beverage(1, 2.0f);
  // Step 6 with the count left at zero: one dish ends it inside, not out.
  go_to_step(6);
  outside();
  frame();
  EXPECT_FALSE(next_shown());
  key(widgettest::kKeyEnter);
  EXPECT_EQ(tutorial.cur_step(), 6);
  inside();
  frame();
  EXPECT_EQ(tutorial.cur_step(), 7);
  // Step 11: the mouse alone, and only inside.
  go_to_step(11);
  tutorial_panel.work.cleared.beverage_count = 1;
  outside();
  frame();
  EXPECT_FALSE(next_shown());
  inside();
  frame();
  ASSERT_TRUE(next_shown());
  key(widgettest::kKeyEnter);
  EXPECT_EQ(tutorial.cur_step(), 11);
  click(tutorial_panel.button_next);
  EXPECT_EQ(tutorial.cur_step(), 12);
  // Steps 17 and 18: NEXT shows, but clicked outside does nothing.
  open_designer();
  go_to_step(17);
  outside();
  frame();
  ASSERT_TRUE(next_shown());
  click(tutorial_panel.button_next);
  EXPECT_EQ(tutorial.cur_step(), 17);
  inside();
  click(tutorial_panel.button_next);
  EXPECT_EQ(tutorial.cur_step(), 18);
  EXPECT_EQ(tutorial_panel.work.cleared.menu_entry_count, 2);
  outside();
  click(tutorial_panel.button_next);
  EXPECT_EQ(tutorial.cur_step(), 18);
  // A dish taken off the menu ends it inside.
  inside();
  for (i32 i = menu().dish_count(); i >= 1; --i) menu().remove_dish(i, true);
  frame();
  EXPECT_EQ(tutorial.cur_step(), 19);
}

// A player out in the city when the lesson starts (gone out before nine,
// or the first lesson skipped) is not shut out of it: the bar's menu
// button says to go in, not that a later lesson opens it, and the top
// bar's arrows are let through on the first steps, which take the player
// into the restaurant, where the menu button opens the designer.
TEST_F(Tutorial2Test, StartedOutsideTheTopBarsArrowsLeadIntoTheRestaurant) {
  // The bar's locks as a campaign's first stage has them once its script
  // has started the lesson.
  struct CampaignStage {
    decltype(game.stage) stage = game.stage;
    decltype(game.campaign) campaign = game.campaign;
    decltype(game.tutorial_level) level = game.tutorial_level;
    CampaignStage() { game.stage = 1, game.campaign = 1, game.tutorial_level = 2; }
    ~CampaignStage() { game.stage = stage, game.campaign = campaign, game.tutorial_level = level; }
  } first_stage;
  const Button2D& into = top_menu_bar.next_firm_button;
  auto held_over = [&](const Button2D& b) {
    input.move((b.x1 + b.x2) / 2, (b.y1 + b.y2) / 2);
    return tutorial_panel.tut2_input();
  };
  frame();
  ASSERT_TRUE(city_view.current_mode().is_game_mode());
  EXPECT_TRUE(held_over(into));  // inside, the arrows stay the lesson's
  // Out as the player goes out between the lessons, then the lesson again.
  stop_tutorial();
  frame();
  click(top_menu_bar.leave_button);
  settle_camera();
  tutorial.start(2);
  tutorial_panel.open();
  frame();
  ASSERT_FALSE(city_view.current_mode().is_game_mode());
  const Button2D& bar_menu = *TutorIn::bottom_button("BMenu");
  EXPECT_STREQ(bar_menu.disabled_tooltip_code, "BMenuD");
  EXPECT_FALSE(held_over(into));
  EXPECT_FALSE(held_over(top_menu_bar.prev_firm_button));
  EXPECT_TRUE(held_over(top_menu_bar.leave_button));
  click(into);
  settle_camera();
  frame();
  ASSERT_TRUE(city_view.current_mode().is_game_mode());
  EXPECT_EQ(city_view.get_viewed_firm(), pot);
  click_bar("BMenu");
  EXPECT_TRUE(food_menu_interface.is_open());
  EXPECT_EQ(tutorial.cur_step(), 1);
}

TEST_F(Tutorial2Test, StepNineShowsNextWithTheDesignerAndStepThirteenWantsTheTitleArrowSeen) {
  go_to_step(9);
  frame();
  EXPECT_FALSE(next_shown());
  open_designer();
  frame();
  EXPECT_TRUE(next_shown());
  go_to_step(13);
  tutorial_panel.arrow_frame = 1;
  for (i32 i = 0; i < 3; ++i) frame();
  EXPECT_EQ(tutorial.cur_step(), 13);  // the arrow never seen
  EXPECT_TRUE(arrows_at(food_menu_interface.title_left.x1, food_menu_interface.title_left.y1,
                        food_menu_interface.title_right.x2, food_menu_interface.title_tab.y2));
  click(food_menu_interface.title_tab);
  ASSERT_TRUE(food_menu_interface.title_left.visible);
  frame();
  EXPECT_EQ(tutorial_panel.work.cleared.title_arrow_seen, 1);
  EXPECT_EQ(tutorial.cur_step(), 13);
  click(food_menu_interface.title_tab);
  EXPECT_FALSE(food_menu_interface.title_left.visible);
  EXPECT_EQ(tutorial.cur_step(), 14);
}

TEST_F(Tutorial2Test, PlayedToCompleteThroughTheDesignerAndTheBook) {
  frame();
  open_designer();
  ASSERT_EQ(tutorial.cur_step(), 1);
  click(food_menu_interface.add_button);
  ASSERT_EQ(tutorial.cur_step(), 2);
  for (i32 s = 2; s <= 4; ++s) click_next();
  ASSERT_EQ(tutorial.cur_step(), 5);
  book_on_main_courses();
  click_list_head();
  click_list_head();
  ASSERT_EQ(tutorial.cur_step(), 6);
  RecipeIn& book = recipe_menu_interface;
  click(book.to_menu);
  ASSERT_GE(menu_entries(), 1);
  ASSERT_TRUE(book.message.is_open());
  EXPECT_EQ(tutorial.cur_step(), 6);  // while the message stays open
  click(book.message.ok_button);
  ASSERT_EQ(tutorial.cur_step(), 7);
  click(book.designer);
  ASSERT_TRUE(food_menu_interface.is_open());
  ASSERT_EQ(tutorial.cur_step(), 8);
  click_next();
  click_next();
  ASSERT_EQ(tutorial.cur_step(), 10);
  click(food_menu_interface.beverage_button);
  ASSERT_TRUE(beverage_panel.is_visible());
  ASSERT_EQ(tutorial.cur_step(), 11);
  ASSERT_FALSE(beverage_panel.type17_buttons.empty());
  click(*beverage_panel.type17_buttons.front());
  click(beverage_panel.ok_button);
  ASSERT_GE(menu().beverage_count(), 1);
  ASSERT_EQ(tutorial.cur_step(), 12);
  click_next();
  click(food_menu_interface.title_tab);
  click(food_menu_interface.title_tab);
  ASSERT_EQ(tutorial.cur_step(), 14);
  click_next();
  // Off the cover to the dish's spread.
  if (food_menu_interface.current_page == 0) click(food_menu_interface.next_page);
  const FdMenuLine* line = dish_line_on_spread();
  ASSERT_NE(line, nullptr);
  const Button2D& m = line->main;
  panelstest::double_click_frames(input, m.x1 + 100, m.y1 + 10, [&] { frame(); });
  ASSERT_TRUE(book.is_open());
  ASSERT_EQ(tutorial.cur_step(), 16);
  click_next();
  click(book.designer);
  ASSERT_TRUE(food_menu_interface.is_open());
  ASSERT_EQ(tutorial.cur_step(), 18);
  EXPECT_EQ(tutorial_panel.work.cleared.menu_entry_count, menu_entries());
  click_next();
  ASSERT_TRUE(tutorial.is_finished());
  frame();
  click(tutorial_panel.button_complete);
  EXPECT_FALSE(tutorial.is_running());
}

}  // namespace
