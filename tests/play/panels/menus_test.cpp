// The loading bar, the title screen, the campaign choice and the pause menu:
// their geometry and animation steps as tables, then each drawn into the
// offscreen frame of the program brought up on the demo data and driven by
// the player's input.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/mouse.h"
#include "app/seams/panel_seam.h"
#include "app/sys.h"
#include "core/camera3d.h"
#include "core/err.h"
#include "core/game_config.h"
#include "core/misc.h"
#include "core/screen_mode.h"
#include "game/game.h"
#include "game/tables/game_play_res.h"
#include "play/panels/menus/main_menu.h"
#include "play/panels/menus/option_menu.h"
#include "play/panels/menus/progress_in.h"
#include "play/panels/menus/sel_cmp.h"
#include "play/panels/panels_fixture.h"
#include "scene/view_2d.h"
#include "scene/view3d.h"
#include "support/back_buffer_pixel.h"
#include "support/recording_seams.h"
#include "support/test_support.h"
#include "ui/seams/ui_help_seam.h"
#include "ui/widget_test_util.h"
#include "view/city_view.h"
#include "view/place_view.h"

namespace {

using panelstest::PanelsTest;

// ---- loading bar ---------------------------------------------------------------

TEST(LoadingBar, WidthAndPlacementFollowTheStepsAndTheScreen) {
  EXPECT_EQ(ProgressIn::bar_width(0, 318), 0);
  EXPECT_EQ(ProgressIn::bar_width(159, 318), 100);
  EXPECT_EQ(ProgressIn::bar_width(317, 318), 199);
  EXPECT_EQ(ProgressIn::bar_width(400, 318), 200);  // past the total: full
  const ProgressIn::Layout right = ProgressIn::layout(1024, 768, false, 260, 36, 100);
  EXPECT_EQ(right.title_x, 1024 - 244 - 259);
  EXPECT_EQ(right.title_y, 768 - 13 - 35);
  EXPECT_EQ(right.bar_x, 791);
  EXPECT_EQ(right.fill_x, 792);
  EXPECT_EQ(right.fill_right, 891);  // half the bar at 1024 x 768
  EXPECT_EQ(ProgressIn::layout(1024, 768, true, 300, 40, 0).title_x, 362);
  EXPECT_EQ(ProgressIn::layout(800, 600, false, 260, 36, 0).fill_right, 567);  // nothing of the fill shows
}

TEST_F(PanelsTest, LoadingBarPresentsOnlyWhenThePictureChanges) {
  // The start: the first step shows the empty bar (for the dimming, which
  // differs at once), then 2-pixel jumps from the -1 of begin up to 199,
  // and finish the full bar once.
  const u32 all = panelstest::count_presents([] {
    progress_bar.begin(1);
    for (int i = 0; i < 318; ++i) progress_bar.step("s");
  });
  EXPECT_EQ(all, 101u);
  EXPECT_EQ(panelstest::count_presents([] { progress_bar.finish(); }), 1u);
  EXPECT_EQ(progress_bar.kind, 0);
  EXPECT_EQ(progress_bar.progress_texture, nullptr);
  EXPECT_EQ(progress_bar.background_texture, nullptr);

  // Steps beyond the total stay at the full bar: one present when it is
  // reached, none after.
  EXPECT_EQ(panelstest::count_presents([] {
              progress_bar.begin(6 + 1);  // kind 7, total 201
              progress_bar.steps = 201;
              progress_bar.step("a");
              progress_bar.step("b");
              progress_bar.step("c");
            }),
            1u);
  // Fewer steps than the total: finish presents the full bar once, its
  // second "final" nothing.
  progress_bar.begin(2);
  for (int i = 0; i < 50; ++i) progress_bar.step("s");
  EXPECT_EQ(panelstest::count_presents([] { progress_bar.finish(); }), 1u);

  // Without a kind nothing changes.
  const u16 steps = progress_bar.steps;
  EXPECT_EQ(panelstest::count_presents([] { progress_bar.step("idle"); }), 0u);
  EXPECT_EQ(progress_bar.steps, steps);
}

TEST_F(PanelsTest, LoadingBarOfLeavingShowsNoBarAndDarkensOnceAfterTheDataGoes) {
  for (u8 kind : {5, 6}) {
    progress_bar.begin(kind);
    EXPECT_EQ(panelstest::count_presents([] {
                progress_bar.step("a");
                progress_bar.step("b");
              }),
              1u)
        << int(kind);
    progress_bar.dim();
    EXPECT_EQ(panelstest::count_presents([] {
                progress_bar.step("c");
                progress_bar.step("d");
              }),
              1u)
        << int(kind);
  }
  progress_bar.finish();
}

TEST_F(PanelsTest, LoadingBarPictureAtHalfTheStart) {
  progress_bar.begin(1);
  progress_bar.steps = 159;
  const u32 presented = panelstest::count_presents([] { progress_bar.step("half"); });
  EXPECT_EQ(presented, 1u);
  // The back buffer keeps the presented frame on the offscreen device.
  const u32 fill = kvtest::back_buffer_pixel(891, 768 - 23);
  const u32 trough = kvtest::back_buffer_pixel(893, 768 - 23);
  const u32 background = kvtest::back_buffer_pixel(400, 100);
  EXPECT_EQ(fill, 0x28C83Cu);  // "BarFt"
  EXPECT_EQ(trough, 0x141414u);
  EXPECT_NE(background, 0u);  // the picture "load"
  progress_bar.finish();
}

// ---- title screen --------------------------------------------------------------

TEST(TitleScreen, TheLogoDropsBouncesAndComesToRest) {
  // Offsets after each 60 ms tick on a 768-high screen (rest 129).
  MainMenu::Drop d;
  const i16 rest = MainMenu::rest_offset(768);
  ASSERT_EQ(rest, 129);
  struct Tick {
    float offset;
    i16 phase;
  };
  const Tick first[] = {{1, 1}, {7, 1}, {18, 1}, {34, 1}, {55, 1}, {81, 1}, {112, 1}, {148, 2}};
  for (const Tick& t : first) {
    MainMenu::drop_step(d, rest);
    EXPECT_FLOAT_EQ(d.offset, t.offset);
    EXPECT_EQ(d.phase, t.phase);
  }
  // Rising in phase 2: 41, then 41 - 10 = 31, ... until the speed drops below 1.
  MainMenu::drop_step(d, rest);
  EXPECT_FLOAT_EQ(d.offset, 107);
  EXPECT_EQ(d.speed, 31);
  int ticks = 9;
  while (d.phase != 0 && ticks < 200) MainMenu::drop_step(d, rest), ++ticks;
  EXPECT_EQ(d.phase, 0);
  EXPECT_LT(ticks, 60);
  // One fall, three bounces and a last fall: phases 1 to 7 all passed.
  MainMenu::Drop again;
  int seen = 0;
  for (int i = 0; i < 200 && again.phase != 0; ++i) {
    seen |= 1 << again.phase;
    MainMenu::drop_step(again, rest);
  }
  EXPECT_EQ(seen, 0xFE);

  EXPECT_EQ(MainMenu::logo_y(600, float(MainMenu::rest_offset(600))), -62);
  EXPECT_EQ(MainMenu::logo_y(768, float(rest)), 21);
  EXPECT_EQ(MainMenu::logo_y(768, 0), -107);  // 22 - 129.792, toward zero
}

TEST(TitleScreen, TheBackdropCameraCirclesByTheGameSpeed) {
  EXPECT_EQ(MainMenu::title_map("Harbourton"), 3);
  EXPECT_EQ(MainMenu::title_map("Citymap_1"), 1);
  EXPECT_EQ(MainMenu::title_map("Citymap_2x"), 2);
  EXPECT_EQ(MainMenu::title_map("Short"), 1);
  EXPECT_EQ(MainMenu::title_map(nullptr), 0);
  struct Case {
    i32 map;
    i16 speed;
    float turned;
    float x, dist;
  };
  const Case cases[] = {
      {1, 0, 0.0f, 4300, 4500}, {2, 1, 0.1f, 5100, 3500}, {3, 4, 0.4f, 5300, 3500}, {0, 0, 0.1f, 5300, 3500}};
  for (const Case& c : cases) {
    Camera3D cam;
    cam.h_dir = 1.0f;
    cam.z = 77;
    MainMenu::turn_camera(cam, c.map, 1000, c.speed);
    EXPECT_NEAR(cam.h_dir, 1.0f - c.turned, 1e-5) << c.map;
    EXPECT_EQ(cam.x, c.x);
    EXPECT_EQ(cam.dist, c.dist);
    EXPECT_EQ(cam.z, 77);  // left as it was
  }
  Camera3D wrap;
  wrap.h_dir = -3.14f;
  MainMenu::turn_camera(wrap, 3, 100, 1);
  EXPECT_FLOAT_EQ(wrap.h_dir, 3.14259f);
}

class TitleScreenTest : public PanelsTest {
 protected:
  void SetUp() override {
    PanelsTest::SetUp();
    if (IsSkipped()) return;
    select_campaign_panel.hide();
    option_menu.hide();
    main_menu.load_bitmaps();
    main_menu.show();
  }
  // A frame of the title's own: update, drawn, then its input.
  void frame() {
    main_menu.update();
    panelstest::draw_frame(panelstest::draw_menus);
    main_menu.dispatch_input(0);
  }
  widgettest::InputFrames input;
};

TEST_F(TitleScreenTest, TheColumnAppearsOnceTheLogoHasLandedOrAClickSkipsIt) {
  const i16 bx = MainMenu::column_x(1024), row0 = i16(MainMenu::column_top(768) + 81);
  const i16 speed = sys.speed;
  sys.speed = 0;
  input.quiet();
  frame();
  const float before = main_menu.drop.offset;
  for (int i = 0; i < 5; ++i) frame();
  EXPECT_EQ(main_menu.drop.offset, before);  // frozen while the clock stands
  EXPECT_NE(kvtest::back_buffer_pixel(bx + 200, row0 + 20), 0xD6C8A0u);
  sys.speed = speed;

  // A click ends the drop and presses nothing.
  input.press(bx + 200, row0 + 20);
  frame();
  EXPECT_EQ(main_menu.drop.phase, 0);
  EXPECT_EQ(main_menu.drop.offset, float(main_menu.logo_rest));
  input.release(bx + 200, row0 + 20);
  frame();
  EXPECT_TRUE(main_menu.is_visible());
  EXPECT_FALSE(select_campaign_panel.is_visible());
  input.move(0, 0);
  input.quiet();
  frame();
  EXPECT_EQ(kvtest::back_buffer_pixel(bx + 200, row0 + 20), 0xD6C8A0u);  // "bkButUp"
  panelstest::expect_texts_read("title column");
  // The foot's lines stand on their band, not on the city behind the title.
  panelstest::draw_frame([] {
    view_2d.put_quad(0, 0, 1023, 767, ColorRGBA(255, 255, 255, 255));
    panelstest::draw_menus();
  });
  panelstest::expect_texts_read("title over a light city");
  // Each showing starts the drop again.
  main_menu.load_bitmaps();
  main_menu.show();
  EXPECT_EQ(main_menu.drop.phase, 1);
  EXPECT_EQ(main_menu.drop.offset, 0);
}

TEST_F(TitleScreenTest, HidingPutsTheViewDistanceBackOnceAndReleasesTheTexturesLater) {
  const u32 player = game_config.view_distance;
  main_menu.save_view(0, 0);
  game_config.view_distance = 16385;
  main_menu.hide();
  EXPECT_EQ(game_config.view_distance, 16385u);  // nothing stored, nothing written
  main_menu.save_view(u16(9000), 3);
  main_menu.hide();
  EXPECT_EQ(game_config.view_distance, 9000u);
  EXPECT_EQ(game_config.view_switch, 3);
  game_config.view_distance = 12000;
  main_menu.hide();
  EXPECT_EQ(game_config.view_distance, 12000u);  // a later change stays
  game_config.view_distance = player;

  ASSERT_NE(main_menu.menu_texture, nullptr);
  main_menu.closed_at = Misc::get_time() - 10001;
  main_menu.update();
  EXPECT_EQ(main_menu.menu_texture, nullptr);
  EXPECT_EQ(main_menu.title_texture, nullptr);
}

// ---- campaign choice -----------------------------------------------------------

TEST(CampaignChoice, TheBookFollowsTheScreenHeight) {
  EXPECT_EQ(SelCmp::book_y(768), 38);
  EXPECT_EQ(SelCmp::book_y(600), -46);
  EXPECT_EQ(SelCmp::book_y(1024), 166);
  EXPECT_EQ(SelCmp::book_x(1024), 0);
  EXPECT_EQ(SelCmp::book_x(1280), 128);
}

class CampaignChoiceTest : public TitleScreenTest {
 protected:
  void SetUp() override {
    TitleScreenTest::SetUp();
    if (IsSkipped()) return;
    main_menu.hide();
    ASSERT_NE(city_view.view3d, nullptr);
    city_view.view3d->get_camera(&before_);
    select_campaign_panel.open();
  }
  void TearDown() override {
    if (select_campaign_panel.is_visible()) select_campaign_panel.close();
    select_campaign_panel.notice.clear_open_flag();
    PanelsTest::TearDown();
  }
  void frame() {
    panelstest::draw_frame(panelstest::draw_menus);
    select_campaign_panel.dispatch_input(0);
  }
  Camera3D before_;
};

TEST_F(CampaignChoiceTest, TheNoticeComesOnlyWhileItsFlagIsSet) {
  SelCmp& s = select_campaign_panel;
  Camera3D parked;
  city_view.view3d->get_camera(&parked);
  EXPECT_EQ(parked.z, -1000);
  EXPECT_EQ(parked.dist, 10);
  input.move(0, 0);
  input.quiet();
  frame();
  EXPECT_EQ(kvtest::back_buffer_pixel(5, 760), 0x181424u);  // "Bg"
  panelstest::expect_texts_read("campaign book");
  // The dark strip only over a campaign button.
  const u32 plain = kvtest::back_buffer_pixel(s.bx + 60, 760);
  input.move(s.campaign1.x1 + 20, s.campaign1.y1 + 20);
  input.quiet();
  frame();
  EXPECT_NE(kvtest::back_buffer_pixel(s.bx + 60, 760), plain);

  game_config.tutorial_switch = 1;
  input.press(s.campaign2.x1 + 20, s.campaign2.y1 + 20);
  frame();
  input.release(s.campaign2.x1 + 20, s.campaign2.y1 + 20);
  frame();
  ASSERT_TRUE(s.notice.is_open());
  input.quiet();
  frame();
  panelstest::expect_texts_read("tutorial notice");
  // A click on Cancel keeps the page and the flag.
  const Button2D& cancel = s.notice.cancel_button;
  input.press(cancel.x1 + 5, cancel.y1 + 5);
  frame();
  input.release(cancel.x1 + 5, cancel.y1 + 5);
  frame();
  EXPECT_FALSE(s.notice.is_open());
  EXPECT_TRUE(s.is_visible());
  EXPECT_EQ(game_config.tutorial_switch, 1);

  // Esc with the notice open closes it and goes back to the title at once.
  s.notice.open();
  input.quiet();
  frame();
  input.key(widgettest::kKeyEscape);
  frame();
  input.key_up(widgettest::kKeyEscape);
  EXPECT_FALSE(s.notice.is_open());
  EXPECT_FALSE(s.is_visible());
  EXPECT_TRUE(main_menu.is_visible());
  EXPECT_EQ(game_config.tutorial_switch, 1);
  Camera3D after;
  city_view.view3d->get_camera(&after);
  EXPECT_EQ(after, before_);  // the city view's camera back
}

TEST_F(CampaignChoiceTest, CampaignOneStartsOnlyOnceTheIntroPlaceIsLeft) {
  SelCmp& s = select_campaign_panel;
  // The demo city's intro stage plays first; the start waits for it,
  // however long.
  s.choose(1);
  EXPECT_FALSE(s.is_visible());
  EXPECT_EQ(s.pending, 1);
  EXPECT_EQ(sys.view_mode, 4);
  EXPECT_TRUE(place_view.is_intro());
  for (int i = 0; i < 3; ++i) s.update();
  EXPECT_EQ(s.pending, 1);
  EXPECT_EQ(game.campaign, 0);
  // Out of the place, campaign 1 begins.
  sys.set_view_mode(3, 0);
  s.update();
  EXPECT_EQ(s.pending, 0);
  EXPECT_EQ(game.campaign, 1);
  EXPECT_EQ(game.stage, 1);
  EXPECT_EQ(progress_bar.kind, 0);
  EXPECT_TRUE(panel_seam().pause_menu_can_save());  // a game from the title may be saved
  option_menu.return_to_title();
  EXPECT_EQ(game.campaign, 0);
  EXPECT_TRUE(main_menu.is_visible());
  progress_bar.finish();
}

TEST_F(CampaignChoiceTest, ACampaignCashThatIsNoNumberIsAFatalReportNamingItsKey) {
  GamePlayKey* key = game_play_res.find_section("GROUP")->find_key("CASHRPG");
  ASSERT_NE(key, nullptr);
  char kept[sizeof key->value];
  std::memcpy(kept, key->value, sizeof kept);
  std::snprintf(key->value, sizeof key->value, "%s", "plenty");
  game.campaign = 2;
  EXPECT_FATAL(main_menu.new_campaign_game(0), "GROUP CASHRPG");
  std::memcpy(key->value, kept, sizeof kept);
  option_menu.return_to_title();
  progress_bar.finish();
  EXPECT_EQ(game.campaign, 0);
}

// ---- pause menu ----------------------------------------------------------------

TEST(PauseMenu, AFreeGameHasNoRestartRowAndAShorterFrame) {
  const OptionMenu::Layout campaign = OptionMenu::layout(456, true, 0);
  const OptionMenu::Layout free = OptionMenu::layout(456, false, 40);
  EXPECT_EQ(campaign.frame_y, 456);
  EXPECT_EQ(campaign.height, 276);
  EXPECT_EQ(free.frame_y, 456 + 32);
  EXPECT_EQ(free.height, 244);
  EXPECT_EQ(campaign.frame_y + campaign.height, free.frame_y + free.height);  // the bottom stays
  EXPECT_EQ(free.row_y[OptionMenu::restart], -1);
  EXPECT_EQ(free.row_y[OptionMenu::title], free.frame_y + 16 + 35 * 3);
  EXPECT_EQ(campaign.row_y[OptionMenu::title], 456 + 16 + 35 * 4);
  EXPECT_EQ(OptionMenu::layout(456, true, 40).frame_y, 496);  // the place view's offset in a campaign
  i16 r[4];
  OptionMenu::row_rect(679, 500, r);
  EXPECT_EQ(r[0], 687);
  EXPECT_EQ(r[2], 679 + 345 - 24);
  EXPECT_EQ(r[3], 532);
}

class PauseMenuTest : public TitleScreenTest {
 protected:
  void SetUp() override {
    TitleScreenTest::SetUp();
    if (IsSkipped()) return;
    main_menu.hide();
    sys.set_normal_speed(0);
    sys.resume_game();
    option_menu.enable_save();
    option_menu.move_up();
  }
  void TearDown() override {
    if (option_menu.is_visible()) option_menu.hide();
    game.stage = 0;
    PanelsTest::TearDown();
  }
  void frame() {
    option_menu.update();
    panelstest::draw_frame(panelstest::draw_menus);
    option_menu.dispatch_input(0);
  }
};

TEST_F(PauseMenuTest, OpeningPausesTheClockAndClosingResumesOnlyWhatItPaused) {
  ASSERT_TRUE(sys.running);
  option_menu.load_bitmaps();
  option_menu.show();
  EXPECT_EQ(sys.speed, 0);
  input.move(0, 0);
  input.quiet();
  frame();
  const i16 x = option_menu.x1, y = i16(option_menu.y1 + 32);
  EXPECT_EQ(kvtest::back_buffer_pixel(x + 2, y + 100), 0x5C3A22u);  // the frame's left edge
  EXPECT_EQ(kvtest::back_buffer_pixel(x + 200, y + 4), 0x5C3A22u);  // its top, 32 lower in a free game
  panelstest::expect_texts_read("pause menu");
  input.key(widgettest::kKeyEscape);
  frame();
  input.key_up(widgettest::kKeyEscape);
  EXPECT_FALSE(option_menu.is_visible());
  EXPECT_EQ(sys.speed, 1);

  sys.pause_game();
  option_menu.show();
  option_menu.hide();
  EXPECT_EQ(sys.speed, 0);  // paused before, paused after
  sys.resume_game();
}

TEST_F(PauseMenuTest, RowsStatesAndTheirPopups) {
  OptionMenu& m = option_menu;
  game.stage = 1;
  m.update();
  EXPECT_TRUE(m.row_enabled(OptionMenu::restart));  // the first scenario may always restart
  game.stage = 2;
  m.update();
  EXPECT_FALSE(m.row_enabled(OptionMenu::restart));
  m.disable_save();
  EXPECT_EQ(m.save_row_state(), 0);  // grey: no tutorial, no tile guide
  EXPECT_FALSE(panel_seam().pause_menu_can_save());
  m.enable_save();

  m.load_bitmaps();
  m.show();
  input.move(0, 0);
  input.quiet();
  frame();
  // The title row asks first; its Cancel keeps the game.
  const OptionMenu::Layout l = OptionMenu::layout(m.y1, true, 0);
  const i16 ty = l.row_y[OptionMenu::title];
  input.press(m.x1 + 100, ty + 10);
  frame();
  input.release(m.x1 + 100, ty + 10);
  frame();
  ASSERT_TRUE(m.popups[OptionMenu::title_confirm].is_open());
  panelstest::expect_texts_read("the title row's question");
  // A row click while a pop-up is open does nothing.
  input.press(m.x1 + 100, l.row_y[OptionMenu::quit] + 10);
  frame();
  EXPECT_FALSE(m.popups[OptionMenu::quit_confirm].is_open());
  m.popups[OptionMenu::title_confirm].clear_open_flag();

  // Esc with the choice pop-up open closes it and the menu in one go.
  m.popups[OptionMenu::choice].open();
  input.quiet();
  frame();
  input.key(widgettest::kKeyEscape);
  frame();
  input.key_up(widgettest::kKeyEscape);
  EXPECT_FALSE(m.popups[OptionMenu::choice].is_open());
  EXPECT_FALSE(m.is_visible());
}

// The rows are the menu's own click areas with no help entry: a player who
// clicks where the panels take clicks finds them among the areas the
// frame asked the mouse about, and not among the painted help areas.
class PauseMenuHelpAreas final : public SilentUiHelpSeam {
 public:
  void set_help_code(i16 x1, i16 y1, i16 x2, i16 y2, const char*, i16, i16) override { note(x1, y1, x2, y2); }
  void set_help_text(i16 x1, i16 y1, i16 x2, i16 y2, const char*, const char*, i16, i16) override {
    note(x1, y1, x2, y2);
  }
  bool has(const i16 (&r)[4]) const {
    for (const auto& a : areas)
      if (a[0] == r[0] && a[1] == r[1] && a[2] == r[2] && a[3] == r[3]) return true;
    return false;
  }
  std::vector<std::array<i16, 4>> areas;

 private:
  void note(i16 x1, i16 y1, i16 x2, i16 y2) { areas.push_back({x1, y1, x2, y2}); }
};

TEST_F(PauseMenuTest, ItsRowsAreAskedAboutAClickThoughTheyHaveNoHelp) {
  OptionMenu& m = option_menu;
  PauseMenuHelpAreas help;
  UiHelpSeam& before = ui_help_seam();
  install_ui_help_seam(help);
  m.load_bitmaps();
  m.show();
  input.move(0, 0);
  input.quiet();
  frame();
  install_ui_help_seam(before);
  const OptionMenu::Layout l = OptionMenu::layout(m.y1, false, m.vertical_offset);
  int rows = 0;
  for (int row = 0; row < OptionMenu::kRows; ++row) {
    if (l.row_y[row] < 0) continue;
    ++rows;
    i16 r[4];
    OptionMenu::row_rect(m.x1, l.row_y[row], r);
    EXPECT_FALSE(help.has(r)) << "row " << row;
    const auto asked = mouse.asked_areas();
    EXPECT_TRUE(std::any_of(
        asked.begin(), asked.end(),
        [&r](const Mouse::AskedArea& a) { return a.x1 == r[0] && a.y1 == r[1] && a.x2 == r[2] && a.y2 == r[3]; }))
        << "row " << row;
  }
  EXPECT_GE(rows, 4);
}

constexpr u32 kKeyS = 0x1F;

// A tutorial running in a campaign game.
class TutorialScript final : public SilentScriptSeam {
 public:
  bool tutorial_running() override { return true; }
};
class FinishingScripts final : public SilentScriptApi {
 public:
  void finish_tutorial() override { ++finished; }
  int finished = 0;
};

TEST_F(PauseMenuTest, WhileATutorialRunsTheSaveRowSkipsItAfterAsking) {
  OptionMenu& m = option_menu;
  TutorialScript tutorial;
  FinishingScripts scripts;
  SeamSwap<ScriptSeam> running(script_seam, install_script_seam, tutorial);
  SeamSwap<ScriptApi> finishing(script_api, install_script_api, scripts);
  game.stage = 1;
  m.disable_save();
  EXPECT_EQ(m.save_row_state(), 2);
  game.stage = 0;
  EXPECT_EQ(m.save_row_state(), 0);  // a free game's tutorial is not skipped here
  game.stage = 1;

  m.load_bitmaps();
  m.show();
  input.move(0, 0);
  input.quiet();
  frame();
  input.key(kKeyS);  // the hot key
  frame();
  input.key_up(kKeyS);
  ASSERT_TRUE(m.popups[OptionMenu::skip_confirm].is_open());
  const Button2D& ok = m.popups[OptionMenu::skip_confirm].ok_button;
  input.quiet();
  frame();
  input.press(ok.x1 + 5, ok.y1 + 5);
  frame();
  input.release(ok.x1 + 5, ok.y1 + 5);
  frame();
  EXPECT_EQ(scripts.finished, 1);
  EXPECT_FALSE(m.is_visible());
  m.enable_save();
}

}  // namespace
