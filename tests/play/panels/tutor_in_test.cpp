// The tutorial help panel over tutorial 1 of the built data: its placement
// and clamping, minimising, the arrows drawn into the offscreen frame, NEXT,
// COMPLETE and Escape from the keyboard, the voice, the handler rows, the
// shared input gate and tutorial 1's step rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "api/panels_api.h"
#include "app/seams/panel_seam.h"
#include "app/sys.h"
#include "audio/sound_man.h"
#include "core/screen_mode.h"
#include "game/tables/item_res.h"
#include "play/panels/bars/bot_bar_in.h"
#include "play/panels/bars/inter_in.h"
#include "play/panels/bars/tutor_in.h"
#include "play/panels/manage/bever_in.h"
#include "play/panels/manage/fd_menu_in.h"
#include "play/panels/manage/recipe_in.h"
#include "play/panels/menus/game_option_menu.h"
#include "play/panels/people/chef_in.h"
#include "play/panels/reports/repo_in.h"
#include "play/panels/menus/option_menu.h"
#include "play/panels/tutor_fixture.h"
#include "play/script/campaign_vars.h"
#include "play/script/tutorial.h"
#include "game/tables/perform_group_res.h"
#include "support/back_buffer_pixel.h"
#include "ui/widget_test_util.h"
#include "app/mouse.h"
#include "view/city_view.h"
#include "world/city/city.h"
#include "world/city/occupier.h"
#include "world/city/occupier_array.h"
#include "world/firm/firm.h"
#include "world/firm/floor.h"
#include "world/firm/item.h"
#include "world/firm/item_array.h"
#include "world/firm/room.h"
#include "world/firm/room.h"

namespace {

using tutortest::arrow_red_in;
using tutortest::arrows_at;

// One row's state of another panel, put back after the row: a flag byte set
// to 1 (an open or visible flag), a button shown.
struct GateFlag {
  u8* flag;
  u8 was;
  explicit GateFlag(u8* f) : flag(f), was(f ? *f : 0) {
    if (flag) *flag = u8(*flag | 1);
  }
  ~GateFlag() {
    if (flag) *flag = was;
  }
};

class TutorInTest : public tutortest::TutorTest<> {
 protected:
  TutorInTest() : TutorTest({.tutorial = 1}) {}
  // One frame as the city view runs it: the panel drawn in its three
  // passes, its update, then the input.
  void frame() {
    panelstest::draw_frame([] {
      for (int layer : {1, 2, 4})
        panels_api().draw_city_panel(CityScreenPanel::tutorial_panel, PanelStage::draw, layer);
    });
    panel_seam().update(panel_step::tutorial_panel);
    tutorial_panel.dispatch_input(0);
  }
  void key(u32 k) {
    panelstest::key_frames(input, k, [&] { frame(); });
  }
};

TEST_F(TutorInTest, OpenShowsStepZeroWhereTheTutorialPlacedIt) {
  const TutorialPanelPlace want =
      Tutorial::panel_place(*tutorial.cur_step_rec(), screen_layout.width, screen_layout.height);
  EXPECT_TRUE(tutorial_panel.is_visible());
  EXPECT_TRUE(tutorial_panel.is_full_size());
  EXPECT_EQ(tutorial_panel.x1, want.x);
  EXPECT_EQ(tutorial_panel.y1, want.y);
  EXPECT_EQ(tutorial_panel.x2 - tutorial_panel.x1 + 1, want.width);
  EXPECT_EQ(tutorial_panel.contest_closed, 0);
  frame();
  // The frame's cream fill inside, NEXT shown, COMPLETE not.
  EXPECT_EQ(kvtest::back_buffer_pixel(tutorial_panel.x1 + 30, tutorial_panel.y1 + 8), 0xFAF4E0u);
  EXPECT_TRUE(tutorial_panel.button_next.visible);
  EXPECT_FALSE(tutorial_panel.button_complete.visible);
  EXPECT_FALSE(tutorial_panel.button_max.visible);
  // The white labels NEXT and Hide stand on a dark band, not on the cream.
  for (const Button2D* b : {&tutorial_panel.button_next, &tutorial_panel.button_min}) {
    const std::vector<u32> row = kvtest::back_buffer_pixels(b->x1, b->y1 + 2, b->x2, b->y1 + 12);
    int white = 0, light = 0;
    for (u32 c : row) {
      const u32 r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, bl = c & 0xFF;
      white += r > 240 && g > 240 && bl > 240;
      light += r > 200 && g > 200 && bl > 180;
    }
    EXPECT_GT(white, 5) << "the label's ink";
    EXPECT_LT(light, white * 2) << "a light ground around the white label";
  }
  // A step on the right half keeps its distance from the right edge.
  tutorial.next_step();
  const TutorialStep& s1 = *tutorial.cur_step_rec();
  ASSERT_GE(s1.x, (800 - s1.width) / 2);
  EXPECT_EQ(tutorial_panel.x1, screen_layout.width + s1.x - 801);
}

TEST_F(TutorInTest, EveryStepsTextsReadInsideThePanel) {
  // Every step of every tutorial, as NEXT brings it up, the names and times
  // the player chose written in: the demo's longest performer's name and a
  // show from 19:30 to 22:00. No arrow the step shows lies over its text.
  i16 longest = 1;
  for (i16 g = 1; g <= perform_group_res.count(); ++g)
    if (std::strlen(perform_group_res[g].name) > std::strlen(perform_group_res[longest].name)) longest = g;
  campaign_vars.add_value("Tut7Performer", 3, perform_group_res[longest].code);
  campaign_vars.add_value("Tut7StartTime", 3, "1170");
  campaign_vars.add_value("Tut7EndTime", 3, "1320");
  std::string faults;
  for (i32 n = 1; n <= 12; ++n) {
    if (n > 1) {
      stop_tutorial();
      start_tutorial(n);
    }
    ASSERT_TRUE(tutorial.is_running()) << n;
    for (i32 s = 0;; ++s) {
      go_to_step(s);
      if (tutorial.cur_step() != s) break;
      if (!tutorial_panel.is_full_size()) tutorial_panel.restore();
      if (n == 7) TutorIn::fill_tut7_text();
      if (n == 11) TutorIn::fill_tut11_text();
      frame();
      // The arrows at their highest, nearest the text above what they point at.
      tutorial_panel.arrow_frame = 1;
      frame();
      std::vector<std::string> f = panelstest::text_faults();
      for (std::string& a : tutortest::text_under_arrows()) f.push_back(std::move(a));
      for (const DrawnLine& l : panelstest::drawn_texts())
        if (l.text.find('%') != std::string::npos) f.push_back("\"" + l.text + "\" keeps its placeholder");
      if (!f.empty())
        faults += "tutorial " + std::to_string(n) + " step " + std::to_string(s) + ":\n" + panelstest::listed(f);
    }
  }
  EXPECT_EQ(faults, "");
}

TEST_F(TutorInTest, SetRectClampsOnScreenAndMinimisingKeepsTheFirstRectangle) {
  const i32 W = screen_layout.width, H = screen_layout.height;
  struct Case {
    i16 x, y, w, h;
    i32 want_x, want_y;
  } cases[] = {
      {950, 100, 200, 120, W - 200, 100},
      {-40, -7, 200, 120, 0, 0},
      {10, i16(H - 50), 200, 120, 10, H - 120},
      // Wider than the screen: never negative.
      {5, 5, i16(W + 100), 50, 0, 5},
  };
  for (const Case& c : cases) {
    tutorial_panel.set_rect(c.x, c.y, c.w, c.h);
    EXPECT_EQ(tutorial_panel.x1, c.want_x) << c.x;
    EXPECT_EQ(tutorial_panel.y1, c.want_y) << c.y;
    EXPECT_EQ(tutorial_panel.x2, c.want_x + c.w - 1);
    EXPECT_EQ(tutorial_panel.button_next.x2, tutorial_panel.x2 - 25);
    EXPECT_EQ(tutorial_panel.button_min.x1, tutorial_panel.x1 + 15);
  }
  // A panel dragged off screen is pulled back by the next frame.
  tutorial_panel.set_rect(100, 100, 200, 150);
  tutorial_panel.x1 = 950, tutorial_panel.x2 = 1149;
  frame();
  EXPECT_EQ(tutorial_panel.x1, W - 200);

  tutorial_panel.set_rect(100, 120, 200, 150);
  tutorial_panel.minimize();
  EXPECT_TRUE(tutorial_panel.is_minimised());
  EXPECT_EQ(tutorial_panel.x1, W - (TutorIn::label_width(1) + 80));
  EXPECT_EQ(tutorial_panel.y1, 32);
  EXPECT_FALSE(tutorial_panel.button_next.visible);
  EXPECT_TRUE(tutorial_panel.button_max.visible);
  tutorial_panel.minimize();
  tutorial_panel.restore();
  EXPECT_EQ(tutorial_panel.x1, 100);
  EXPECT_EQ(tutorial_panel.y1, 120);
  EXPECT_EQ(tutorial_panel.x2, 299);
  EXPECT_TRUE(tutorial_panel.button_next.visible);
  tutorial_panel.restore();
  EXPECT_EQ(tutorial_panel.x1, 100);
  EXPECT_EQ(tutorial_panel.y2, 269);
}

TEST_F(TutorInTest, ArrowFrameStepsEveryFiftyMillisecondsAndWraps) {
  tutorial_panel.arrow_frame = 9;
  sys.last_ms = 600000;
  tutorial_panel.update();
  EXPECT_EQ(tutorial_panel.arrow_frame, 10);
  sys.last_ms += 50;  // not yet past the tick
  tutorial_panel.update();
  EXPECT_EQ(tutorial_panel.arrow_frame, 10);
  sys.last_ms += 1;
  tutorial_panel.update();
  EXPECT_EQ(tutorial_panel.arrow_frame, 1);
  // A hidden panel does nothing.
  tutorial_panel.Panel2D::hide();
  sys.last_ms += 100;
  tutorial_panel.update();
  EXPECT_EQ(tutorial_panel.arrow_frame, 1);
}

TEST_F(TutorInTest, ArrowsNearTheEdgesAreLeftOutAndThePauseMenuHidesThem) {
  const i32 W = screen_layout.width;
  frame();  // the panel's first frame takes its texture
  tutorial_panel.arrow_frame = 1;
  // The right-hand anchors lie at x >= W - 35: only the left arrows show.
  const i32 x1 = W - 60, y1 = 300, x2 = W - 30, y2 = 330;
  panelstest::draw_frame([&] { tutorial_panel.point_at(x1, y1, x2, y2); });
  EXPECT_TRUE(arrow_red_in(x1 - 24, y1 - 24, x1 - 1, y1 - 1));  // "rightd"
  EXPECT_TRUE(arrow_red_in(x1 - 24, y2, x1 - 1, y2 + 23));      // "upr"
  EXPECT_FALSE(arrow_red_in(x2, y1 - 24, W - 1, y1 - 1));       // "downl"
  EXPECT_FALSE(arrow_red_in(x2, y2, W - 1, y2 + 23));           // "leftu"
  // Away from the edges all four; the frame moves them d pixels inwards.
  tutorial_panel.arrow_frame = 6;
  panelstest::draw_frame([] { tutorial_panel.point_at(400, 300, 440, 320); });
  EXPECT_TRUE(arrow_red_in(440 - 5, 300 - 24 + 5, 440 - 5 + 23, 300 - 1 + 5));
  EXPECT_TRUE(arrow_red_in(440 - 5, 320 - 5, 440 - 5 + 23, 320 - 5 + 23));
  option_menu.load_bitmaps();
  option_menu.show();
  panelstest::draw_frame([] { tutorial_panel.point_at(400, 300, 440, 320); });
  EXPECT_FALSE(arrow_red_in(370, 270, 470, 350));
}

TEST_F(TutorInTest, EnterMovesOnWhileNextShowsAndCompletesOnTheLastStep) {
  frame();
  key(widgettest::kKeyEnter);
  EXPECT_EQ(tutorial.cur_step(), 1);
  go_to_step(tutorial.step_count() - 1);
  ASSERT_TRUE(tutorial.is_finished());
  frame();
  EXPECT_TRUE(tutorial_panel.button_complete.visible);
  EXPECT_FALSE(tutorial_panel.button_next.visible);
  key(widgettest::kKeyEnter);
  EXPECT_FALSE(tutorial.is_running());
  EXPECT_FALSE(tutorial_panel.is_visible());
  EXPECT_FALSE(option_menu.is_visible());
}

// Left by the pause menu's skip row in a campaign game: the tutorial ends
// and its panel goes with it, so the spot of the title bar it was shrunk
// to takes no click any more.
TEST_F(TutorInTest, SkippingFromThePauseMenuTakesThePanelAway) {
  game.stage = 1;
  sys.view_mode = 3;
  bool panel_took = false;
  // The city view's order: the tutorial panel, later the pause menu.
  auto city_frame = [&] {
    panelstest::draw_frame([] {
      for (int layer : {1, 2, 4})
        panels_api().draw_city_panel(CityScreenPanel::tutorial_panel, PanelStage::draw, layer);
      panelstest::draw_menus();
    });
    panel_seam().update(panel_step::tutorial_panel);
    option_menu.update();
    panel_took = tutorial_panel.dispatch_input(0);
    if (!panel_took) option_menu.dispatch_input(0);
  };
  city_frame();
  panelstest::key_frames(input, widgettest::kKeyEscape, city_frame);
  ASSERT_TRUE(option_menu.is_visible());
  ASSERT_EQ(option_menu.save_row_state(), 2);
  ASSERT_TRUE(tutorial_panel.is_minimised());
  const i16 bar[4] = {tutorial_panel.x1, tutorial_panel.y1, tutorial_panel.x2, tutorial_panel.y2};
  i16 row[4];
  OptionMenu::row_rect(option_menu.x1, OptionMenu::layout(option_menu.y1, true, 0).row_y[OptionMenu::save], row);
  panelstest::click_frames(input, (row[0] + row[2]) / 2, (row[1] + row[3]) / 2, city_frame);
  const Button2D& ok = option_menu.popups[OptionMenu::skip_confirm].ok_button;
  ASSERT_TRUE(option_menu.popups[OptionMenu::skip_confirm].is_open());
  panelstest::click_frames(input, ok.x1 + 5, ok.y1 + 5, city_frame);
  EXPECT_FALSE(tutorial.is_running());
  EXPECT_FALSE(option_menu.is_visible());
  EXPECT_FALSE(tutorial_panel.is_visible());
  input.press((bar[0] + bar[2]) / 2, (bar[1] + bar[3]) / 2);
  city_frame();
  EXPECT_FALSE(panel_took) << "a click on the title bar's old spot";
  input.release((bar[0] + bar[2]) / 2, (bar[1] + bar[3]) / 2);
  city_frame();
  EXPECT_FALSE(panel_took);
  game.stage = 0;
}

TEST_F(TutorInTest, EscapeTogglesThePauseMenuOnlyInTheCityView) {
  go_to_step(8);  // a step that holds everything back
  frame();
  sys.view_mode = 2;
  key(widgettest::kKeyEscape);
  EXPECT_FALSE(option_menu.is_visible());
  sys.view_mode = 3;
  key(widgettest::kKeyEscape);
  EXPECT_TRUE(option_menu.is_visible());
  // The pause menu shrinks the panel to its title bar.
  EXPECT_TRUE(tutorial_panel.is_minimised());
  key(widgettest::kKeyEscape);
  EXPECT_FALSE(option_menu.is_visible());
  EXPECT_TRUE(tutorial_panel.is_full_size());
  EXPECT_EQ(tutorial.cur_step(), 8);
  // Over the food menu designer's beverage page Escape is the page's; over
  // its own pages it pauses.
  {
    GateFlag designer(&food_menu_interface.open_flag), drinks(&beverage_panel.visible);
    EXPECT_EQ(food_menu_interface.page_mode(), FdMenuIn::kBeveragePage);
    key(widgettest::kKeyEscape);
    EXPECT_FALSE(option_menu.is_visible());
  }
  {
    GateFlag designer(&food_menu_interface.open_flag);
    EXPECT_EQ(food_menu_interface.page_mode(), FdMenuIn::kBookPages);
    key(widgettest::kKeyEscape);
    EXPECT_TRUE(option_menu.is_visible());
  }
}

TEST_F(TutorInTest, EachStepStartsItsVoiceOnceAndDoesNotRestartIt) {
  go_to_step(2);
  EXPECT_EQ(tutorial_panel.voice_started, 0);
  frame();
  EXPECT_EQ(tutorial_panel.voice_started, 1);
  if (sound_man.voice_source) EXPECT_TRUE(sound_man.is_voice_playing());
  sound_man.stop_voice();
  frame();
  if (sound_man.voice_source) EXPECT_FALSE(sound_man.is_voice_playing());
}

TEST_F(TutorInTest, MinimiseAndRestoreButtonsAndDragging) {
  frame();
  const Button2D& min = tutorial_panel.button_min;
  panelstest::click_frames(input, min.x1 + 2, min.y1 + 2, [&] { frame(); });
  EXPECT_TRUE(tutorial_panel.is_minimised());
  const Button2D& max = tutorial_panel.button_max;
  panelstest::click_frames(input, max.x1 + 2, max.y1 + 2, [&] { frame(); });
  EXPECT_TRUE(tutorial_panel.is_full_size());
  // A drag by the body moves the panel with the cursor.
  const i16 x = tutorial_panel.x1, y = tutorial_panel.y1;
  input.press(x + 40, y + 6);
  frame();
  input.move(x + 90, y + 46);
  frame();
  input.release(x + 90, y + 46);
  frame();
  EXPECT_EQ(tutorial_panel.x1, x + 50);
  EXPECT_EQ(tutorial_panel.y1, y + 40);
  EXPECT_EQ(TutorIn::dragging, 0);
}

TEST(TutorInRows, EveryTutorialHasHandlersAndNumbersOutsideNone) {
  for (i32 n = 1; n <= 12; ++n) EXPECT_NE(TutorIn::handlers(n), nullptr) << n;
  for (i32 n : {-1, 0, 13, 255}) EXPECT_EQ(TutorIn::handlers(n), nullptr) << n;
}

// ---- the gate and tutorial 1's rules ----------------------------------------

class TutorGateTest : public TutorInTest {};

TEST_F(TutorGateTest, BottomBarButtonsByTutorialAndMode) {
  const Button2D* option = TutorIn::bottom_button("BOption");
  const Button2D* floor_up = TutorIn::bottom_button("BFup");
  const Button2D* recipe = TutorIn::bottom_button("BRecipe");
  const Button2D* rest = TutorIn::bottom_button("BRest");
  const Button2D* play = TutorIn::bottom_button("BPlay");
  for (const Button2D* b : {option, floor_up, recipe, rest, play}) ASSERT_NE(b, nullptr);
  struct Case {
    i32 tutorial, step;
    i8 view_mode;
    const Button2D* over;
    bool allowed;
  } cases[] = {
      {1, 0, 3, option, true},
      {1, 0, 2, option, false},
      {1, 0, 3, recipe, false},
      {2, 0, 3, recipe, true},
      {3, 0, 3, floor_up, false},
      {4, 0, 3, floor_up, true},
      {4, 0, 2, recipe, false},
      {1, 0, 3, floor_up, false},
      // Tutorial 6 holds the whole bar but BOption in steps 11 to 16, and
      // play and stop in step 25.
      {6, 10, 3, rest, true},
      {6, 11, 3, rest, false},
      {6, 16, 3, rest, false},
      {6, 16, 3, option, true},
      {6, 17, 3, rest, true},
      {6, 24, 3, play, true},
      {6, 25, 3, play, false},
      {3, 20, 3, play, true},
  };
  for (const Case& c : cases) {
    tutorial.start(c.tutorial);
    go_to_step(c.step);
    ASSERT_EQ(tutorial.cur_step(), c.step) << c.tutorial;
    sys.view_mode = c.view_mode;
    input.move((c.over->x1 + c.over->x2) / 2, (c.over->y1 + c.over->y2) / 2);
    GateFlag shown(&const_cast<Button2D*>(c.over)->visible);
    EXPECT_EQ(TutorIn::input_allowed(), c.allowed)
        << c.tutorial << " step " << c.step << " " << int(c.view_mode) << " " << c.over->tooltip_code;
  }
}

TEST_F(TutorGateTest, ThePauseMenuIsUsableInEveryTutorial) {
  option_menu.load_bitmaps();
  option_menu.show();
  input.move(option_menu.x1 + 5, option_menu.y1 + 5);
  for (i32 n : {1, 2, 3, 4}) {
    tutorial.start(n);
    EXPECT_TRUE(TutorIn::input_allowed()) << n;
  }
  input.move(option_menu.x1 - 5, option_menu.y1 - 5);
  EXPECT_FALSE(TutorIn::input_allowed());
}

// Rules 4 to 6 by the named controls of the load/save panel, the recipe
// book, the food menu designer, the staff panel and the report window.
TEST_F(TutorGateTest, NamedControlsOfTheOtherPanelsByTutorialAndStep) {
  sys.view_mode = 3;
  RecipeIn& book = recipe_menu_interface;
  FdMenuIn& menu = food_menu_interface;
  ChefIn& staff = chef_panel;
  GameOptionMenu& saves = game_option_menu;
  ASSERT_TRUE(book.created);
  ASSERT_TRUE(menu.created);
  // The staff panel's main rectangle as its drawing leaves it.
  staff.panel_x1 = 8, staff.panel_y1 = 32, staff.panel_x2 = 214, staff.panel_y2 = 600;
  // The designer's book as its update leaves it on the cover.
  const i16 book_rect[4] = {FdMenuIn::xc(), i16(FdMenuIn::y0() - 5), i16(FdMenuIn::xc() + 543),
                            i16(FdMenuIn::y0() + 354)};
  std::copy(book_rect, book_rect + 4, menu.book);
  auto centre = [](const Button2D& b) { return std::pair<i32, i32>{(b.x1 + b.x2) / 2, (b.y1 + b.y2) / 2}; };
  auto tab_of = [](const char* tooltip) -> Button2D& {
    for (Button2D& b : report_panel.tabs)
      if (std::strcmp(b.tooltip_code, tooltip) == 0) return b;
    return report_panel.tabs[0];
  };
  const i16* bar = menu.tool_bar;
  const PopUpWin& pop = staff.popup_1;
  const InputBox& box = saves.name_box;
  // The save panel where its opening in play puts it; its input box reaches
  // past its right edge.
  GameOptionMenu::origin(&saves.x1, &saves.y1);
  saves.x2 = i16(saves.x1 + GameOptionMenu::kWidth - 1), saves.y2 = i16(saves.y1 + GameOptionMenu::kHeight - 1);
  ASSERT_GT(box.x2 - 4, saves.x2);
  struct Case {
    const char* what;
    u8* open;
    i32 tutorial, step;
    std::pair<i32, i32> at;
    Button2D* shown;  // a button shown for the row
    u8* also = nullptr;
    bool allowed = false;
  } cases[] = {
      // The load/save panel's input box, beside the panel, only while open.
      {"name box", &saves.open_flag, 1, 0, {box.x2 - 4, box.y2 - 4}, nullptr, &saves.name_box.state, true},
      {"closed name box", &saves.open_flag, 1, 0, {box.x2 - 4, box.y2 - 4}, nullptr, nullptr, false},
      // The recipe book.
      {"meal type, step 2", &book.open_flag, 2, 2, centre(book.slots[0].tab), &book.slots[0].tab, nullptr, false},
      {"meal type, step 3", &book.open_flag, 2, 3, centre(book.slots[0].tab), &book.slots[0].tab, nullptr, true},
      {"DupliOF, step 6", &book.open_flag, 2, 6, centre(book.duplicate), &book.duplicate, nullptr, false},
      {"FoodMeUp, step 6", &book.open_flag, 2, 6, centre(book.designer), &book.designer, nullptr, false},
      {"tfoodUP, step 6", &book.open_flag, 2, 6, centre(book.menu_recipes), &book.menu_recipes, nullptr, false},
      {"FoodMeUp, step 5", &book.open_flag, 2, 5, centre(book.designer), &book.designer, nullptr, true},
      {"next recipe, step 6", &book.open_flag, 2, 6, centre(book.next_recipe), &book.next_recipe, nullptr, true},
      {"ccU, tutorial 5 step 6", &book.open_flag, 5, 6, centre(book.contest), &book.contest, nullptr, false},
      {"ccU, tutorial 5 step 7", &book.open_flag, 5, 7, centre(book.contest), &book.contest, nullptr, true},
      {"the book in tutorial 1", &book.open_flag, 1, 2, centre(book.next_recipe), &book.next_recipe, nullptr, false},
      // The food menu designer.
      {"FdAddRec, step 1", &menu.open_flag, 2, 1, centre(menu.add_button), &menu.add_button, nullptr, true},
      {"CloseInt, step 1", &menu.open_flag, 2, 1, centre(menu.close_button), &menu.close_button, nullptr, false},
      {"tool bar, step 1", &menu.open_flag, 2, 1, {bar[0] + 2, bar[1] + 2}, nullptr, nullptr, false},
      {"tool bar, step 2", &menu.open_flag, 2, 2, {bar[0] + 2, bar[1] + 2}, nullptr, nullptr, true},
      {"CloseInt, tutorial 3", &menu.open_flag, 3, 1, centre(menu.close_button), &menu.close_button, nullptr, true},
      {"the book, step 1", &menu.open_flag, 2, 1, {menu.book[0] + 40, menu.book[1] + 40}, nullptr, nullptr, true},
      {"FdNextPg", &menu.open_flag, 4, 0, centre(menu.next_page), &menu.next_page, nullptr, true},
      // The staff panel.
      {"NextRest", &staff.open_flag, 3, 0, centre(staff.btn_next_rest), &staff.btn_next_rest, nullptr, false},
      {"BackRest", &staff.open_flag, 7, 0, centre(staff.btn_back_rest), &staff.btn_back_rest, nullptr, false},
      {"TranBut", &staff.open_flag, 3, 0, centre(staff.btn_transfer), &staff.btn_transfer, nullptr, false},
      {"the staff panel", &staff.open_flag, 3, 0, {100, 200}, nullptr, nullptr, true},
      {"the staff panel in tutorial 2", &staff.open_flag, 2, 0, {100, 200}, nullptr, nullptr, false},
      {"its open pop-up", &staff.open_flag, 3, 0, {pop.x2 - 4, pop.y2 - 4}, nullptr, &staff.popup_1.state, true},
      {"its closed pop-up", &staff.open_flag, 3, 0, {pop.x2 - 4, pop.y2 - 4}, nullptr, nullptr, false},
      // The report window's tabs.
      {"RepoMana, tutorial 3", &report_panel.visible, 3, 0, centre(tab_of("RepoMana")), nullptr, nullptr, false},
      {"RepoList, tutorial 3", &report_panel.visible, 3, 4, centre(tab_of("RepoList")), nullptr, nullptr, false},
      {"RepoMana, tutorial 4", &report_panel.visible, 4, 0, centre(tab_of("RepoMana")), nullptr, nullptr, true},
      {"the report window, tutorial 3",
       &report_panel.visible,
       3,
       0,
       {report_panel.x1 + 300, report_panel.y1 + 200},
       nullptr,
       nullptr,
       true},
  };
  for (const Case& c : cases) {
    tutorial.start(c.tutorial);
    go_to_step(c.step);
    ASSERT_EQ(tutorial.cur_step(), c.step) << c.what;
    GateFlag open(c.open), also(c.also), shown(c.shown ? &c.shown->visible : nullptr);
    input.move(c.at.first, c.at.second);
    EXPECT_EQ(TutorIn::input_allowed(), c.allowed) << c.what;
  }
}

// The catalogue on The Copper Pot's open storey (or the first restaurant
// left), drawn nowhere: only the arrows go into the frame.
class TutorCatalogueTest : public TutorInTest {
 protected:
  void SetUp() override {
    TutorInTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    shown_ = true;
    i32 firm = city_view.goto_firm_by_name("The Copper Pot", 1);
    for (u16 o : city_view.get_city()->firms)
      if (!firm && occupier_array[o] && occupier_array[o]->as_firm()) firm = o;
    ASSERT_NE(firm, 0);
    city_view.enter_firm_floor(firm, 1);
    interior_panel.selected_page = interior_panel.selected_category = 0;
    interior_panel.open(-2);
    interior_panel.Panel2D::show();
    frame();  // the panel's first frame takes its texture
    tutorial_panel.arrow_frame = 1;
  }
  void TearDown() override {
    // Also after a test that skipped itself.
    if (shown_) {
      InterIn& p = interior_panel;
      if (p.is_visible()) p.hide();
      p.selected_page = p.selected_category = 0;
      city_view.select_room(0);
    }
    TutorInTest::TearDown();
  }
  // The page by index, then its category tab by id (0 the first).
  static void pick(i32 page_index, u32 category_id) {
    InterIn& p = interior_panel;
    p.selected_page = i16(page_index);
    p.build_category_tabs(false);
    if (const i32 c = index_of(p.category_tabs, category_id)) p.selected_category = i16(c);
    p.build_item_list();
  }
  static i32 index_of(const std::vector<Button2D*>& list, u32 id) {
    for (size_t i = 0; i < list.size(); ++i)
      if (list[i]->tag == id) return i32(i + 1);
    return 0;
  }
  // The category tab of the id on the tabs built now.
  static const Button2D& category_tab(u32 id) {
    return *interior_panel.category_tabs[size_t(index_of(interior_panel.category_tabs, id) - 1)];
  }
  static void point(i16 page, i16 category, i32 value, i32 item) {
    panelstest::draw_frame([&] { tutorial_panel.point_at_catalogue_item(page, category, value, item); });
  }

 private:
  bool shown_ = false;
};

TEST_F(TutorCatalogueTest, LeadsFromThePageTabToTheCategoryTabToTheTile) {
  InterIn& p = interior_panel;
  ASSERT_TRUE(p.is_visible());
  const i32 page2 = index_of(p.page_tabs, 2);
  ASSERT_GT(page2, 0);
  const i32 other_page = page2 == 1 ? 2 : 1;
  pick(other_page, 0);
  ASSERT_NE(p.page_id(), 2);
  // The wall item of category 3 of page 2, by its type.
  pick(page2, 3);
  ASSERT_GT(p.tile_count(), 0);
  const Button2D& tile = *p.tiles[0];
  const i32 type = item_res[i32(tile.tag)].type;
  const Button2D& page_tab = *p.page_tabs[size_t(page2 - 1)];

  pick(other_page, 0);
  point(2, 3, type, 0);
  EXPECT_TRUE(arrows_at(page_tab));
  pick(page2, 4);
  ASSERT_EQ(p.category_id(), 4);
  point(2, 3, type, 0);
  EXPECT_TRUE(arrows_at(category_tab(3)));
  EXPECT_FALSE(arrows_at(page_tab));
  pick(page2, 3);
  point(2, 3, type, 0);
  EXPECT_TRUE(arrows_at(*p.tiles[0]));
  EXPECT_FALSE(arrows_at(category_tab(3)));
  // By entry as well: a wrong entry points at nothing.
  point(2, 3, type, i32(p.tiles[0]->tag));
  EXPECT_TRUE(arrows_at(*p.tiles[0]));
  point(2, 3, type, 99999);
  EXPECT_FALSE(arrows_at(*p.tiles[0]));
  // The gate of tutorial 1 before step 14: tiles blocked, in a game mode.
  sys.view_mode = 3;
  city_view.set_view_mode(ViewMode(1));
  mouse.x = p.tiles[0]->x1 + 2, mouse.y = p.tiles[0]->y1 + 2;
  EXPECT_FALSE(TutorIn::input_allowed());
  EXPECT_TRUE(tutorial_panel.tut1_input());
}

TEST_F(TutorCatalogueTest, TopFloorRoomOnlyOnTheStoreyBelowTheHighest) {
  const Firm* f = city_view.get_viewed_firm();
  const Floor* storey = city_view.get_floor();
  ASSERT_NE(f, nullptr);
  ASSERT_NE(storey, nullptr);
  if (storey->room_count() < 1) GTEST_SKIP() << "no room on the storey";
  const u16 r = storey->get_room(1);
  city_view.select_room(r);
  const i16 kind = room_array[r]->kind;
  EXPECT_EQ(TutorIn::top_floor_has_room(kind), storey->floor_no == f->get_floor_count() - 1);
  EXPECT_FALSE(TutorIn::top_floor_has_room(i16(kind + 100)));
  city_view.select_room(0);
  EXPECT_FALSE(TutorIn::top_floor_has_room(kind));
}

class Tutorial1Test : public TutorInTest {};

TEST_F(Tutorial1Test, StepsHoldBackUnnamedInputUntilTheLastStep) {
  sys.view_mode = 3;
  input.move(500, 400);  // the open street: no control of any panel
  struct Case {
    i32 step;
    bool blocked;
  } cases[] = {{0, true}, {5, true}, {7, true}, {9, true}, {11, true}, {19, true}, {20, true}, {21, false}};
  for (const Case& c : cases) {
    go_to_step(c.step);
    EXPECT_EQ(tutorial_panel.tut1_input(), c.blocked) << c.step;
  }
}

TEST_F(Tutorial1Test, StepNineEndsAtOnceOutsideAndStepFourteenKeepsTheStreetMode) {
  ASSERT_TRUE(city_view.current_mode().is_normal());
  go_to_step(9);
  frame();
  EXPECT_EQ(tutorial.cur_step(), 10);
  // Step 10 waits for a restaurant's inside and shows no NEXT.
  frame();
  EXPECT_EQ(tutorial.cur_step(), 10);
  EXPECT_FALSE(tutorial_panel.button_next.visible);
  key(widgettest::kKeyEnter);
  EXPECT_EQ(tutorial.cur_step(), 10);
  go_to_step(14);
  frame();
  key(widgettest::kKeyEnter);
  EXPECT_EQ(tutorial.cur_step(), 15);
  EXPECT_TRUE(city_view.current_mode().is_normal());
}

TEST_F(Tutorial1Test, StepOnePointsAtThePanelOnlyAtFullSize) {
  go_to_step(1);
  tutorial_panel.arrow_frame = 1;
  frame();
  const i16 x1 = tutorial_panel.x1, y1 = tutorial_panel.y1;
  EXPECT_TRUE(arrow_red_in(x1 - 24, y1 - 24, x1 - 1, y1 - 1));
  tutorial_panel.minimize();
  frame();
  EXPECT_FALSE(arrow_red_in(x1 - 24, y1 - 24, x1 - 1, y1 - 1));
}

// Inside The Copper Pot in the selection mode, through the city view's
// input as a player clicks: the bottom bar, the catalogue and the panel.
class Tutorial1InsideTest : public TutorCatalogueTest {
 protected:
  void SetUp() override {
    TutorCatalogueTest::SetUp();
    if (IsSkipped()) return;
    interior_panel.hide();
    city_view.set_view_mode(ViewMode(ViewMode::kSelectInterior));
    sys.view_mode = 3;
  }
  void click(const Button2D& b) {
    panelstest::click_frames(input, (b.x1 + b.x2) / 2, (b.y1 + b.y2) / 2, [&] { catalogue_frame(); });
  }
};

TEST_F(Tutorial1InsideTest, TheCatalogueStepsTakeOnlyTheControlTheyPointAt) {
  go_to_step(12);
  tutorial_panel.arrow_frame = 1;
  catalogue_frame();
  const Button2D& inter = bot_menu_bar.buttons[BotBarIn::interior];
  ASSERT_TRUE(inter.visible);
  EXPECT_TRUE(arrows_at(inter));
  EXPECT_FALSE(tutorial_panel.button_next.visible);
  // The recipe book is held back, the interior button is let through.
  click(bot_menu_bar.buttons[BotBarIn::recipe]);
  EXPECT_FALSE(recipe_menu_interface.is_open());
  EXPECT_EQ(tutorial.cur_step(), 12);
  click(inter);
  ASSERT_TRUE(interior_panel.is_visible());
  catalogue_frame();
  EXPECT_EQ(tutorial.cur_step(), 13);
  // A tile is held back before step 14; the page tab with id 2 is not.
  InterIn& p = interior_panel;
  if (p.page_id() == 2) {
    const i32 other = index_of(p.page_tabs, 2) == 1 ? 2 : 1;
    click(*p.page_tabs[size_t(other - 1)]);
  }
  ASSERT_NE(p.page_id(), 2);
  if (p.first_tile >= 1) {
    const i16 entry = p.selected_entry;
    click(*p.tiles[size_t(p.tile_count() - 1)]);
    EXPECT_EQ(p.selected_entry, entry);
  }
  EXPECT_EQ(tutorial.cur_step(), 13);
  click(*p.page_tabs[size_t(index_of(p.page_tabs, 2) - 1)]);
  catalogue_frame();
  EXPECT_EQ(p.page_id(), 2);
  EXPECT_EQ(tutorial.cur_step(), 14);
}

// The walls counted are every wall piece of the restaurant's storeys: one
// hung inside a room counts too.
TEST_F(Tutorial1InsideTest, AWallPieceHungInsideARoomIsCounted) {
  Firm* f = city_view.get_viewed_firm();
  ASSERT_NE(f, nullptr);
  Floor* storey = f->get_floor(f->get_main_floor_index());
  ASSERT_NE(storey, nullptr);
  ASSERT_GT(storey->room_count(), 0);
  const Room* room = room_array[storey->get_room(1)];
  ASSERT_NE(room, nullptr);
  i16 wall_piece = 0;
  for (i32 id = 1; item_res.has_id(id) && !wall_piece; ++id)
    if (item_res.get_type_of_item(id).placement == 'W') wall_piece = i16(id);
  ASSERT_NE(wall_piece, 0);
  const i32 before = TutorIn::wall_item_count();
  // On a cell inside the room, its front side inside too.
  const i16 cx = i16((room->x1 + room->x2) / 2), cy = i16((room->y1 + room->y2) / 2);
  const i32 item = storey->create_item(wall_piece, 0, cx, i16(cy + 1), false, true);
  ASSERT_GT(item, 0);
  ASSERT_NE(item_array[item]->room_recno, 0);
  EXPECT_EQ(TutorIn::wall_item_count(), before + 1);
  storey->remove_item_by_recno(item, false, true);
  EXPECT_EQ(TutorIn::wall_item_count(), before);
}

TEST_F(Tutorial1InsideTest, APlacedWallItemAndNextInOneFrameAdvanceTwice) {
  const i32 walls = TutorIn::wall_item_count();
  if (walls < 1) GTEST_SKIP() << "no wall item in the restaurant";
  go_to_step(16);
  catalogue_frame();
  // One fewer counted when placing began: an item was placed since.
  tutorial_panel.work.cleared.placed_count = walls - 1;
  input.key(widgettest::kKeyEnter);
  catalogue_frame();
  EXPECT_EQ(tutorial.cur_step(), 18);
  // hide clears the placing count.
  tutorial_panel.hide();
  EXPECT_EQ(tutorial_panel.work.cleared.placed_count, 0);
}

}  // namespace
