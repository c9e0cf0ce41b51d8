// The contest lesson on the demo world: campaign 1's first registration
// starts it; the player's clicks and keys take it from the registration
// panel over the city, through the chef carousel into the arena, onto the
// cooking stage, through the recipe book to "MIXEDCAS", the cook button and
// a mini-game to COMPLETE. Beside the road: the city camera turned only on
// held frames, the cursor of the close-up step, a mini-game closed too
// early, and no contest read without a place.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "app/mouse_cursor.h"
#include "app/sys.h"
#include "core/misc.h"
#include "game/game.h"
#include "game/tables/recipe_res.h"
#include "gfx/sys3d.h"
#include "platform/timer.h"
#include "play/minigame/cc_mgame.h"
#include "play/minigame/cc_panels.h"
#include "play/minigame/cook_cont.h"
#include "play/minigame/cook_cont_def.h"
#include "play/panels/bars/tutor_in.h"
#include "play/panels/manage/recipe_in.h"
#include "play/panels/menus/option_menu.h"
#include "play/script/tutorial.h"
#include "scene/bmp_res.h"
#include "scene/view3d.h"
#include "gfx/texture.h"
#include "scene/view_2d.h"
#include "play/minigame/cc_arena_fixture.h"
#include "ui/widget_test_util.h"
#include "view/cam_man.h"
#include "view/city_view.h"
#include "view/place.h"
#include "view/place_bui.h"
#include "view/place_view.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/food/recipe_array.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_chef.h"

namespace tut5test {

constexpr const char* kContest = "Harbourton Cooking Contest 1";

inline u32 clock_ms = 2000000;
inline u32 read_clock() { return clock_ms; }

class Tutorial5Test : public cctest::ArenaTest {
 protected:
  Tutorial5Test() : ArenaTest(5151) {}
  static void SetUpTestSuite() { enter_suite("tutorial5"); }
  void SetUp() override {
    ArenaTest::SetUp();
    if (!arena_ready()) return;
    if (!tutorial_panel_res.find("TL")) tutorial_panel_res.load("TUTORIN");
    clock_ms = 2000000;
    plat::set_time_source(&read_clock);
    saved_contest_ = place_->cook_cont;
    contest_ = cook_cont_array.add(u16(place_->floor_recno));
    place_->cook_cont = contest_;
    CookCont& c = contest();
    std::strcpy(c.def_name, kContest);
    ASSERT_NE(c.get_def(), nullptr);
    ASSERT_GE(c.get_def()->round_count(), 1);
    // The first scenario's recipes hold the contest dish.
    const i16 id = recipe_res.search("MIXEDCAS");
    ASSERT_GT(id, 0);
    if (!recipe_array.find_by_res_id(u16(id))) recipe_array.add(u16(id), true, 0);
    reset_mini_game_play_counts(5);
    misc.set_seed(55);
    saved_mode_ = sys.view_mode;
    sys.view_mode = 3;
    sys.elapsed_ms = 20;
    game.campaign = 1, game.stage = 1;
    game.tutorial_level = 0;
    tutorial.start_blocked = 0;
    mouse.x = mouse.y = 5;
  }
  void TearDown() override {
    if (!place_) return;
    CCRegIn& reg = cook_cont_reg_panel;
    if (reg.is_visible()) reg.close();
    if (cook_cont_cs_panel.is_visible()) cook_cont_cs_panel.close();
    recipe_menu_interface.close();
    recipe_menu_interface.reset();
    for (i32 k = 1; k <= 5; ++k)
      if (cc_mini_game_panel(k)->is_visible()) cc_mini_game_panel(k)->close();
    reset_mini_game_play_counts(5);
    tutorial_panel.hide();
    if (tutorial.is_running()) {
      tutorial.cleanup();
      tutorial.stop();
    }
    if (option_menu.is_visible()) option_menu.hide();
    if (sys.view_mode == 4) place_view.exit();
    place_view.set_mode(PlaceViewMode(PlaceViewMode::kNormal));
    place_view.place_floor = 0;
    cook_cont_array.del(contest_);
    place_->cook_cont = saved_contest_;
    sys.view_mode = saved_mode_;
    sys.resume_game();
    game.campaign = 0, game.stage = 0, game.tutorial_level = 0;
    plat::set_time_source(nullptr);
    mouse_cursor.set_cursor(1);
  }

  CookCont& contest() const { return *cook_cont_array[contest_]; }

  // One frame as the views run it: every open panel drawn in its three
  // passes, the input (the tutorial panel asked first), then the
  // per-frame updates.
  bool frame() {
    CCRegIn& reg = cook_cont_reg_panel;
    CCcksIn& stage = cook_cont_cs_panel;
    sys3d.begin_frame();
    sys3d.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    for (u8 layer : {1, 2, 4}) {
      if (reg.is_visible()) {
        reg.dispatch_draw(layer);
        reg.draw_skill_table(layer);
        reg.draw_refusal(layer);
      }
      if (stage.is_visible()) stage.dispatch_draw(layer);
      if (recipe_menu_interface.is_open()) recipe_menu_interface.draw(layer);
      tutorial_panel.dispatch_draw(layer);
    }
    view_2d.render();
    sys3d.end_frame();
    bool taken = tutorial_panel.dispatch_input(0);
    if (!taken && reg.is_visible()) taken = reg.dispatch_input(0);
    if (!taken && stage.is_visible()) taken = stage.HandleInput(0);
    tutorial_panel.update();
    reg.update();
    stage.process();
    clock_ms += sys.elapsed_ms;
    sys.last_ms += sys.elapsed_ms;
    return taken;
  }
  void click_at(i32 x, i32 y) {
    frame();
    input_.press(x, y);
    frame();
    input_.release(x, y);
    frame();
    input_.quiet();
    frame();
  }
  void click(const Button2D& b) { click_at((b.x1 + b.x2) / 2, (b.y1 + b.y2) / 2); }
  void enter_key() {
    input_.key(widgettest::kKeyEnter);
    frame();
    input_.key_up(widgettest::kKeyEnter);
    frame();
  }
  // The registration opened as the adventure flight opens it, which starts
  // the lesson the first time in campaign 1.
  void open_registration() {
    CCRegIn& reg = cook_cont_reg_panel;
    // The adventure's flight has brought the view to the place.
    place_view.enter_place(place_->floor_recno);
    reg.open(place_->floor_recno);
    ASSERT_TRUE(reg.is_visible());
    ASSERT_EQ(tutorial.tutorial_id(), 5);
    // Campaign 1 comes to its first contest with the player's own chef
    // alone, whom Join enters.
    std::erase_if(reg.chefs, [](const CCRegInChef& e) {
      const UnitChef* c = CookCont::chef_of(e.unit);
      return !c || !c->c.main_character;
    });
    ASSERT_EQ(reg.chef_count(), 1);
    reg.selected = 1;
  }
  // The arena's walk done: the stage waits for the registration's close-up
  // step with the carousel at rest.
  void stage_waits() {
    contest().step = 4;
    cook_cont_reg_panel.preview_camera->finish_move();
  }
  static void go_to_step(i32 s) {
    while (tutorial.cur_step() < s) tutorial.next_step();
  }

  i32 saved_contest_ = 0, contest_ = 0;
  i8 saved_mode_ = 0;
};

TEST_F(Tutorial5Test, RoadFromTheRegistrationThroughTheStageAndAMiniGameToComplete) {
  CCRegIn& reg = cook_cont_reg_panel;
  CCcksIn& stage = cook_cont_cs_panel;
  RecipeIn& book = recipe_menu_interface;
  open_registration();
  EXPECT_EQ(game.tutorial_level, 5);
  ASSERT_TRUE(tutorial_panel.is_visible());
  // Step 0: NEXT only; a click on Join is held.
  click(reg.join_button);
  EXPECT_EQ(reg.step, 1);
  EXPECT_EQ(tutorial.cur_step(), 0);
  enter_key();
  ASSERT_EQ(tutorial.cur_step(), 1);
  // Step 1: Forget is held, Join goes through into the arena.
  frame();
  EXPECT_FALSE(tutorial_panel.button_next.visible);
  click(reg.forget_button);
  EXPECT_TRUE(reg.is_visible());
  click(reg.join_button);
  ASSERT_EQ(reg.step, 2);
  EXPECT_EQ(sys.view_mode, 4);
  frame();
  ASSERT_EQ(tutorial.cur_step(), 2);
  // Step 2: the carousel's arrows are held, a quick click on the chef
  // zooms in and ends the step once the camera rests.
  stage_waits();
  const i16 selected = reg.selected;
  click(reg.left_arrow);
  EXPECT_EQ(reg.selected, selected);
  const i16* r = reg.chef_view_rect;
  click_at((r[0] + r[2]) / 2, (r[1] + r[3]) / 2);
  EXPECT_EQ(reg.close_up, 1);
  reg.preview_camera->finish_move();
  frame();
  ASSERT_EQ(tutorial.cur_step(), 3);
  enter_key();
  ASSERT_EQ(tutorial.cur_step(), 4);
  // Step 4: Enter pays and starts the contest; the place goes to its
  // contest mode.
  ASSERT_EQ(contest().chef_count(), 1);
  EXPECT_FALSE(reg.preview_camera->is_moving());
  EXPECT_TRUE(reg.enter_button.visible);
  click(reg.enter_button);
  EXPECT_FALSE(reg.is_visible());
  EXPECT_EQ(contest().phase, u32(kContestEntered));
  frame();
  ASSERT_EQ(tutorial.cur_step(), 5);
  // The arena's tour ends on the cooking stage (as the stage run opens it).
  contest().step = 14;
  stage.open();
  frame();
  ASSERT_EQ(tutorial.cur_step(), 6);
  // Step 6: the cook button is held, the recipe button opens the book.
  click(stage.quit_button);
  EXPECT_EQ(stage.dialog_mode, 0);
  click(stage.recipe_button);
  ASSERT_TRUE(book.is_open());
  frame();
  ASSERT_EQ(tutorial.cur_step(), 7);
  // Step 7: the main courses, then the book's contest arrows to the dish.
  const i32 main_tab = 3;
  if (book.type_index != main_tab) click(book.slots[main_tab].tab);
  const i16 mixed = recipe_res.search("MIXEDCAS");
  for (i32 n = 0; n < 30; ++n) {
    const Recipe* shown = book.shown();
    if (shown && shown->catalogue_id == u16(mixed)) break;
    click(book.contest_next);
  }
  ASSERT_NE(book.shown(), nullptr);
  ASSERT_EQ(book.shown()->catalogue_id, u16(mixed));
  frame();
  click(book.contest);
  frame();
  ASSERT_EQ(tutorial.cur_step(), 8);
  // Step 8: Cook starts the round; the lesson pauses the game.
  click(stage.cook_button);
  EXPECT_EQ(contest().phase, u32(kContestCooking));
  frame();
  ASSERT_EQ(tutorial.cur_step(), 9);
  EXPECT_EQ(sys.running, 0);
  sys.resume_game();
  enter_key();
  ASSERT_EQ(tutorial.cur_step(), 10);
  // Step 10: the mini-game button minimises the panel; the game's close
  // restores it and ends the step.
  click(stage.mini_game_button);
  ASSERT_TRUE(stage.is_mini_game_open());
  EXPECT_TRUE(tutorial_panel.is_minimised());
  for (i32 k = 1; k <= 5; ++k)
    if (cc_mini_game_panel(k)->is_visible()) cc_mini_game_panel(k)->close();
  EXPECT_TRUE(tutorial_panel.is_full_size());
  frame();
  ASSERT_EQ(tutorial.cur_step(), 11);
  enter_key();
  ASSERT_EQ(tutorial.cur_step(), 12);
  ASSERT_TRUE(tutorial.is_finished());
  frame();
  EXPECT_TRUE(tutorial_panel.button_complete.visible);
  enter_key();
  EXPECT_FALSE(tutorial.is_running());
  EXPECT_FALSE(tutorial_panel.is_visible());
}

// A company with a second chef: the first step's Join enters nobody, so
// the Enter step lets the arrows and Join through before Enter.
TEST_F(Tutorial5Test, WithTwoChefsTheEnterStepLetsAChefBeJoinedFirst) {
  CCRegIn& reg = cook_cont_reg_panel;
  place_view.enter_place(place_->floor_recno);
  reg.open(place_->floor_recno);
  ASSERT_EQ(tutorial.tutorial_id(), 5);
  ASSERT_EQ(reg.chef_count(), 1);
  // A list of two (the one chef twice stands in for a second): the first
  // step's Join then enters nobody.
  reg.chefs.push_back(reg.chefs[0]);
  reg.selected = 1;
  enter_key();
  ASSERT_EQ(tutorial.cur_step(), 1);
  click(reg.join_button);
  ASSERT_EQ(reg.step, 2);
  ASSERT_EQ(contest().chef_count(), 0);
  stage_waits();
  go_to_step(4);
  frame();
  click(reg.enter_button);
  EXPECT_TRUE(reg.is_visible()) << "entered with nobody in the team";
  click(reg.left_arrow);
  EXPECT_EQ(reg.selected, 2);
  click(reg.join_button);
  ASSERT_EQ(contest().chef_count(), 1);
  click(reg.enter_button);
  EXPECT_FALSE(reg.is_visible());
  EXPECT_EQ(contest().phase, u32(kContestEntered));
}

TEST_F(Tutorial5Test, TheCityCameraTurnsOnlyOnHeldFramesOfTheFirstSteps) {
  open_registration();
  CamMan& cam = *city_view.cam_man;
  const CCRegIn& reg = cook_cont_reg_panel;
  for (i32 s : {0, 1}) {
    go_to_step(s);
    input_.move(600, 20);  // the open city: held
    frame();
    const float before = cam.to.h_dir;
    frame();
    // One frame of 20 ms later: 20 x 0.0002 rad further (round the turn).
    EXPECT_NEAR(std::remainder(cam.to.h_dir - before, 6.2831853f), 0.004f, 1e-4f) << s;
  }
  // Over Join on step 1 the input goes through: no turn from the lesson
  // (the registration's own step turns it then).
  const Button2D& join = reg.join_button;
  input_.move((join.x1 + join.x2) / 2, (join.y1 + join.y2) / 2);
  cam.to.h_dir = 1.0f;
  EXPECT_FALSE(tutorial_panel.tut5_input());
  EXPECT_EQ(cam.to.h_dir, 1.0f);
  EXPECT_TRUE(TutorIn::cursor_over(&join));
}

TEST_F(Tutorial5Test, CloseUpCursorAndAMiniGameClosedTooEarly) {
  open_registration();
  CCRegIn& reg = cook_cont_reg_panel;
  reg.step = 2;
  stage_waits();
  go_to_step(2);
  const View3D& v = *reg.preview_view;
  if (mouse_cursor.shape_count >= 7) {
    input_.move((v.x1 + v.x2) / 2, (v.y1 + v.y2) / 2);
    EXPECT_FALSE(tutorial_panel.tut5_input());
    EXPECT_EQ(mouse_cursor.shape, 7);
    input_.move(v.x1 - 20, v.y1 - 20);
    EXPECT_TRUE(tutorial_panel.tut5_input());
    EXPECT_EQ(mouse_cursor.shape, 1);
  }
  // NEXT on step 9 forgets a mini-game closed before it.
  go_to_step(9);
  tutorial_panel.contest_closed = 1;
  frame();
  enter_key();
  ASSERT_EQ(tutorial.cur_step(), 10);
  EXPECT_EQ(tutorial_panel.contest_closed, 0);
  frame();
  frame();
  EXPECT_EQ(tutorial.cur_step(), 10);
  tutorial_panel.contest_closed = 1;
  frame();
  EXPECT_EQ(tutorial.cur_step(), 11);
}

TEST_F(Tutorial5Test, TheBooksContestButtonWaitsForTheDish) {
  open_registration();
  cook_cont_reg_panel.close();
  CookCont& c = contest();
  c.add_chef(cook_cont_reg_panel.chefs.empty() ? 0 : cook_cont_reg_panel.chefs[0].unit);
  place_view.enter_place(place_->floor_recno);
  sys.view_mode = 4;
  place_view.set_mode(PlaceViewMode(PlaceViewMode::kContest));
  c.round = 1, c.phase = kContestEntered, c.step = 14;
  CCcksIn& stage = cook_cont_cs_panel;
  stage.open();
  RecipeIn& book = recipe_menu_interface;
  go_to_step(6);
  frame();  // the stage shown before the player clicks
  click(stage.recipe_button);
  ASSERT_TRUE(book.is_open());
  ASSERT_TRUE(book.contest.visible);
  frame();
  auto over = [this](i32 x, i32 y) {
    input_.move(x, y);
    return tutorial_panel.tut5_input();
  };
  const Button2D& ccu = book.contest;
  const i32 cx = (ccu.x1 + ccu.x2) / 2, cy = (ccu.y1 + ccu.y2) / 2;
  // Step 6 (the lesson begun again over the open book): the contest button
  // is held, though the gate lets the book through.
  tutorial.start(5);
  tutorial_panel.open();
  go_to_step(6);
  EXPECT_TRUE(over(cx, cy));
  // Step 7: the book is free; its contest button only with "MIXEDCAS" shown.
  go_to_step(7);
  const i16 mixed = recipe_res.search("MIXEDCAS");
  const i32 record = recipe_array.find_by_res_id(u16(mixed));
  ASSERT_GT(record, 0);
  i32 other = 0;
  for (i32 r = recipe_array.size(); r >= 1 && !other; --r)
    if (r != record && !recipe_array.is_deleted(r) && recipe_array[r]) other = r;
  ASSERT_GT(other, 0);
  book.recipe = other;
  EXPECT_TRUE(over(cx, cy));
  EXPECT_FALSE(over(book.x1 + 20, book.y1 + 60));
  book.recipe = record;
  EXPECT_FALSE(over(cx, cy));
  // Outside the book and the stage's recipe button: held.
  EXPECT_TRUE(over(2, 5));
}

TEST_F(Tutorial5Test, WithoutAPlaceNoStepReadsAContest) {
  open_registration();
  ASSERT_NE(TutorIn::current_contest(), nullptr);
  EXPECT_EQ(TutorIn::current_contest_def(), contest().get_def());
  cook_cont_reg_panel.close();
  place_view.place_floor = 0;
  ASSERT_EQ(TutorIn::current_contest(), nullptr);
  EXPECT_EQ(TutorIn::current_contest_def(), nullptr);
  // The contest's steps wait; nothing is read through the missing place.
  input_.move(600, 20);
  for (i32 s : {2, 4, 7, 8}) {
    go_to_step(s);
    for (i32 n = 0; n < 3; ++n) frame();
    EXPECT_EQ(tutorial.cur_step(), s);
    EXPECT_TRUE(tutorial_panel.tut5_input()) << s;
  }
}

}  // namespace tut5test
