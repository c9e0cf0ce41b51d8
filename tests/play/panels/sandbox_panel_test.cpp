// The sandbox set-up over the title's city on the demo data, drawn the way
// the city view draws it into the offscreen frame and driven by the
// player's clicks and keys: its pages and defaults, the money and chef
// controls, the page-2 choosers and the turning 3D preview.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "api/panels_api.h"
#include "app/interface_texts.h"
#include "app/key_translate.h"
#include "app/mouse.h"
#include "core/camera3d.h"
#include "core/game_config.h"
#include "core/misc.h"
#include "game/tables/city_res.h"
#include "app/sys.h"
#include "game/tables/firm_res.h"
#include "game/tables/firm_upgrade_item_res.h"
#include "game/tables/game_play_res.h"
#include "game/tables/model_res.h"
#include "mesh/actor.h"
#include "scene/light3d.h"
#include "play/panels/menus/main_menu.h"
#include "play/panels/menus/option_menu.h"
#include "play/panels/menus/sand_box_p.h"
#include "play/panels/menus/sel_cmp.h"
#include "play/panels/panels_fixture.h"
#include "scene/view3d.h"
#include "scene/view_2d.h"
#include "support/back_buffer_pixel.h"
#include "support/figure_look.h"
#include "support/test_support.h"
#include "ui/panel_actor_list.h"
#include "ui/ui_test_util.h"
#include "ui/widget_test_util.h"
#include "view/city_view.h"

namespace {

using panelstest::PanelsTest;
using SP = CityScreenPanel;
constexpr i16 kW = 1024, kH = 768;
constexpr float kPiF = 3.14159265f;

class SandboxSetUpTest : public PanelsTest {
 protected:
  void SetUp() override {
    PanelsTest::SetUp();
    if (IsSkipped()) return;
    main_menu.hide();
    select_campaign_panel.hide();
    option_menu.hide();
    clock_.now = 500000;
    ASSERT_NE(city_view.view3d, nullptr);
    city_view.view3d->get_camera(&before_);
    sand_box_panel.open();
  }
  void TearDown() override {
    if (sand_box_panel.is_visible()) sand_box_panel.close();
    game_config.sandbox_count = 0;
    PanelsTest::TearDown();
  }
  // One frame as the city view runs it: the first 2D pass, the preview,
  // the overlays, then the panel's input.
  void frame(u32 ms = 20, bool preview = true) {
    clock_.now += ms;
    panelstest::draw_frame([preview] {
      PanelsApi& p = panels_api();
      for (int layer : {1, 2, 4}) p.draw_city_panel(SP::sand_box_panel, PanelStage::draw, layer);
      view_2d.render();
      if (preview) p.draw_city_panel(SP::sand_box_panel, PanelStage::preview, 7);
      for (int layer : {1, 2, 4}) {
        p.draw_city_panel(SP::sand_box_panel, PanelStage::overlay, layer);
        p.draw_city_panel(SP::sand_box_panel, PanelStage::overlay2, layer);
        p.draw_city_panel(SP::sand_box_panel, PanelStage::overlay3, layer);
      }
    });
    sand_box_panel.dispatch_input(0);
  }
  void click(i32 x, i32 y) {
    panelstest::click_frames(input, x, y, [this] { frame(); });
  }
  // The preview with the chef at `position` drawn at the title's clock
  // (none run yet), then without it: the chef's look against the rest of
  // the picture; `with` gets the picture with the chef.
  kvtest::FigureLook chef_look(i16 position, std::vector<u32>* with) {
    SandBoxP& s = sand_box_panel;
    const u32 kept_clock = sys.game_ms;
    sys.game_ms = 0;
    const i32 x1 = SandBoxP::kPreviewX, y1 = SandBoxP::kPreviewY, x2 = kW - 1, y2 = kH - 31;
    s.chef_position = position;
    s.build_preview();
    input.quiet();
    frame();
    *with = kvtest::back_buffer_pixels(x1, y1, x2, y2);
    Actor* chef = (*s.preview_actors)[s.chef_slot];
    kvtest::FigureLook f{};
    if (chef) {
      s.preview_scene.remove_actor(chef);
      frame();
      f = kvtest::figure_look(kvtest::back_buffer_pixels(x1, y1, x2, y2), *with, x2 - x1 + 1);
    }
    EXPECT_NE(chef, nullptr);
    sys.game_ms = kept_clock;
    return f;
  }
  void click_button(const Button2D& b) { click(b.x1 + 5, b.y1 + 5); }
  void right_click(i32 x, i32 y) {
    input.press(x, y, 1);
    frame();
    input.release(x, y, 1);
    frame();
    input.quiet();
    frame();
  }
  // Page 2 through the next button.
  void to_page2() {
    input.quiet();
    frame();
    click_button(sand_box_panel.next_button);
    ASSERT_EQ(sand_box_panel.page, 2);
    input.quiet();
    frame();
  }
  void choose_cuisine(i32 c) {
    SandBoxP& s = sand_box_panel;
    if (s.page != 1) return;
    input.quiet();
    frame();
    click_button(s.cuisine[c - 1]);
  }

  widgettest::InputFrames input;
  uitest::TestClock clock_;
  Camera3D before_;
};

// ---- the panel -------------------------------------------------------------

TEST_F(SandboxSetUpTest, BothPagesTextsReadInsideTheirBoxes) {
  input.quiet();
  frame();
  frame();
  panelstest::expect_texts_read("page 1");
  // The help paragraph under the chef ends inside its box, not cut off.
  const std::string help = txt_sandb.text_sandboxp_4();
  std::string last;
  for (const DrawnLine& l : panelstest::drawn_texts())
    if (l.y1 >= 435 && l.y1 <= 515 && l.x1 >= 8 && l.x2 <= 198) last = l.text;
  ASSERT_FALSE(last.empty());
  EXPECT_EQ(help.substr(help.size() - std::min(help.size(), last.size())), last)
      << "the paragraph ends at \"" << last << "\"";
  to_page2();
  frame();
  panelstest::expect_texts_read("page 2");
}

TEST_F(SandboxSetUpTest, SandboxPanelOpensWithDefaultsAndReopensFreshAfterTheMainMenuButton) {
  SandBoxP& s = sand_box_panel;
  Camera3D parked;
  city_view.view3d->get_camera(&parked);
  EXPECT_EQ(parked.z, -1000);
  EXPECT_EQ(parked.dist, 10);
  EXPECT_FALSE(panels_api().city_panel_visible(SP::bot_menu_bar));
  auto expect_defaults = [&] {
    EXPECT_EQ(s.page, 1);
    EXPECT_EQ(s.money, 500000);
    EXPECT_STREQ(misc.format_int(s.money, 1), "500,000");
    EXPECT_EQ(s.chosen_cuisine_button(), 2);
    EXPECT_EQ(s.chosen_colour(), 0);
    EXPECT_STREQ(s.player_name, "Player");
    EXPECT_STREQ(s.player_field.text, "Player");
    EXPECT_EQ(s.chef_position, 1);
    EXPECT_TRUE(s.main_menu_button.visible && s.next_button.visible);
    EXPECT_FALSE(s.play_button.visible || s.colours[0].visible);
  };
  expect_defaults();
  s.enter_page(2);
  s.money = 90000;
  s.colours[0].pop(), s.colours[3].push();
  s.enter_page(1);
  std::strcpy(s.player_name, "Someone");
  input.quiet();
  frame();
  EXPECT_EQ(kvtest::back_buffer_pixel(190, 131), 0x6E7DAAu);  // the name's "textbox"
  click_button(s.main_menu_button);
  EXPECT_FALSE(s.is_visible());
  EXPECT_TRUE(main_menu.is_visible());
  Camera3D after;
  city_view.view3d->get_camera(&after);
  EXPECT_EQ(after, before_);
  main_menu.hide();
  s.open();
  expect_defaults();
}

TEST_F(SandboxSetUpTest, SandboxPanelMoneyStopsAtItsLimitsAndRepeatsWhileHeld) {
  SandBoxP& s = sand_box_panel;
  to_page2();
  const i32 max = SandBoxP::max_money(), min = SandBoxP::min_money();
  ASSERT_EQ(max, 1000000);
  ASSERT_EQ(min, 50000);
  struct Case {
    i32 start;
    bool more;
    i32 after;
  };
  const Case cases[] = {{max - 5000, true, max}, {max, true, max},       {min + 5000, false, min},
                        {min, false, min},       {500000, true, 510000}, {500000, false, 490000}};
  for (const Case& c : cases) {
    s.money = c.start;
    click_button(c.more ? s.more_money : s.less_money);
    EXPECT_EQ(s.money, c.after) << c.start << (c.more ? " more" : " less");
  }
  // Held: a step after half a second, then every tenth.
  s.money = 500000;
  const Button2D& less = s.less_money;
  input.press(less.x1 + 4, less.y1 + 4);
  frame();
  for (int i = 0; i < 50; ++i) {
    input.quiet();
    frame();
  }
  EXPECT_LE(s.money, 500000 - 4 * SandBoxP::kMoneyStep);
  input.release(less.x1 + 4, less.y1 + 4);
  frame();
}

TEST_F(SandboxSetUpTest, SandboxPanelAMoneyLimitThatIsNoNumberIsAFatalReportNamingItsKey) {
  GamePlayKey* key = game_play_res.find_section("SANDBOX")->find_key("MAXMONEY");
  ASSERT_NE(key, nullptr);
  char kept[sizeof key->value];
  std::memcpy(kept, key->value, sizeof kept);
  for (const char* bad : {"lots", "12x", ""}) {
    std::snprintf(key->value, sizeof key->value, "%s", bad);
    EXPECT_FATAL(SandBoxP::read_money_limit("MAXMONEY"), "SANDBOX MAXMONEY");
  }
  std::memcpy(key->value, kept, sizeof kept);
  EXPECT_EQ(SandBoxP::read_money_limit("MAXMONEY"), 1000000);
  EXPECT_FATAL(SandBoxP::read_money_limit("NOMONEY"), "NOMONEY");
}

TEST_F(SandboxSetUpTest, SandboxPanelChefArrowsWrapAndTheBonusCounterAddsItsModels) {
  SandBoxP& s = sand_box_panel;
  const i32 n = i32(s.chef_models.size());
  ASSERT_GE(n, 2);
  input.quiet();
  frame();
  click_button(s.prev_chef);
  EXPECT_EQ(s.chef_position, n);
  click_button(s.next_chef);
  EXPECT_EQ(s.chef_position, 1);

  // The last chef model of unit type 12 comes only with the bonus counter.
  ModelUniqueInfo* last = model_res.get_unique(s.chef_models.back());
  const i16 kind = last->unit_kind;
  last->unit_kind = SandBoxP::kBonusChefUnit;
  s.build_chef_list();
  EXPECT_EQ(i32(s.chef_models.size()), n - 1);
  game_config.sandbox_count = 1;
  s.build_chef_list();
  EXPECT_EQ(i32(s.chef_models.size()), n);
  EXPECT_EQ(model_res.get_unique(s.chef_models.back()), last);

  // One model: no arrows.
  s.chef_models.resize(1);
  s.chef_position = 1;
  input.quiet();
  frame();
  EXPECT_FALSE(s.prev_chef.visible);
  EXPECT_FALSE(s.next_chef.visible);
  last->unit_kind = kind;
}

TEST_F(SandboxSetUpTest, SandboxPanelATypedNameLeadsOnButBlanksKeepPageOne) {
  SandBoxP& s = sand_box_panel;
  input.quiet();
  frame();
  // Into the field: everything selected, then typed over.
  click(100, 124);
  ASSERT_TRUE(s.player_field.focused);
  s.player_field.caret_to_end();
  for (u32 k : {widgettest::kKeyA, widgettest::kKeyA}) {
    input.key(k);
    frame();
    input.key_up(k);
    frame();
  }
  EXPECT_STREQ(s.player_name, "aa");
  // A right click elsewhere takes the focus and clicks nothing.
  right_click(600, 600);
  EXPECT_FALSE(s.player_field.focused);

  std::strcpy(s.player_name, "   ");
  click_button(s.next_button);
  EXPECT_EQ(s.page, 1);
  std::strcpy(s.player_name, " Ann ");
  click_button(s.next_button);
  EXPECT_EQ(s.page, 2);
  EXPECT_TRUE(s.play_button.visible && s.colours[4].visible && s.company_field.visible);
  EXPECT_FALSE(s.next_button.visible || s.cuisine[0].visible || s.player_field.visible);
  // A blank company name: play does nothing.
  std::strcpy(s.company_name, "\t ");
  input.quiet();
  frame();
  click_button(s.play_button);
  EXPECT_TRUE(s.is_visible());
  EXPECT_EQ(s.page, 2);
  click_button(s.back_button);
  EXPECT_EQ(s.page, 1);
}

TEST_F(SandboxSetUpTest, SandboxPanelAClickOutsideTheFieldTakesItsFocusAndGoesOnToTheCuisines) {
  SandBoxP& s = sand_box_panel;
  input.quiet();
  frame();
  s.player_field.set_focus();
  click_button(s.cuisine[0]);
  EXPECT_FALSE(s.player_field.focused);
  EXPECT_EQ(s.chosen_cuisine, 1);
  EXPECT_EQ(s.chosen_cuisine_button(), 1);
  EXPECT_FALSE(s.cuisine[1].pushed);
  // A press inside keeps it.
  s.player_field.set_focus();
  click(150, 124);
  EXPECT_TRUE(s.player_field.focused);
  s.player_field.kill_focus();
}

TEST_F(SandboxSetUpTest, SandboxPanelTheChoiceArrowBobsByTheClock) {
  SandBoxP& s = sand_box_panel;
  // round(3 cos(t / 70)) at t = 0 is 3: the arrow at (28, 209 - 13) over
  // cuisine 2; at t = 70 pi it is -3.
  struct Case {
    u32 t;
    i32 o;
  };
  // The panel's own draw takes its picture sheet first, as every frame does.
  panelstest::draw_frame([] { sand_box_panel.Draw(1); });
  for (const Case& c : {Case{0, 3}, Case{220, -3}}) {
    clock_.now = c.t;
    panelstest::draw_frame([] { sand_box_panel.draw_choice_arrows(1); });
    const i16 x = i16(25 + c.o), y = i16(s.cuisine[1].y1 - 10 - c.o);
    // "arrow" points down: its widest row is near its top.
    EXPECT_EQ(kvtest::back_buffer_pixel(x + 8, y + 3), 0xFFC828u) << c.t;
  }
  EXPECT_EQ(Misc::round_to_int(1.5), 2);
  EXPECT_EQ(Misc::round_to_int(-1.5), -2);
}

// ---- the choosers ----------------------------------------------------------

TEST_F(SandboxSetUpTest, SandboxChoosersTheLastCheckedCityStays) {
  SandBoxP& s = sand_box_panel;
  to_page2();
  ASSERT_EQ(s.city_boxes.size(), 2u);
  ASSERT_TRUE(s.city_boxes[0]->pushed);  // Harbourton: the demo has none of the home cities
  const Button2D& harbour = *s.city_boxes[0];
  const Button2D& mill = *s.city_boxes[1];
  click(harbour.x1 + 4, harbour.y1 + 8);
  EXPECT_TRUE(harbour.pushed);
  click(mill.x1 + 4, mill.y1 + 8);
  EXPECT_TRUE(mill.pushed);
  click(harbour.x1 + 4, harbour.y1 + 8);
  EXPECT_FALSE(harbour.pushed);
  EXPECT_TRUE(mill.pushed);
  EXPECT_EQ(s.checked_city_count(), 1);
}

TEST_F(SandboxSetUpTest, SandboxChoosersCityListSkipsMenuCitiesAndHomeCitiesCheckAlone) {
  SandBoxP& s = sand_box_panel;
  CityInfo& mill = city_res[2];
  char kept[sizeof mill.name];
  std::memcpy(kept, mill.name, sizeof kept);
  std::strcpy(mill.name, "mainMENU2");
  s.build_city_list();
  ASSERT_EQ(s.city_boxes.size(), 1u);
  EXPECT_EQ(s.city_boxes[0]->tag, 1u);
  std::strcpy(mill.name, "Rome");
  s.build_city_list();
  ASSERT_EQ(s.city_boxes.size(), 2u);
  s.check_cuisine_city(3);  // Rome
  EXPECT_FALSE(s.city_boxes[0]->pushed);
  EXPECT_TRUE(s.city_boxes[1]->pushed);
  s.check_cuisine_city(4);  // Munich is no city here: the boxes stay
  EXPECT_FALSE(s.city_boxes[0]->pushed);
  EXPECT_TRUE(s.city_boxes[1]->pushed);
  std::memcpy(mill.name, kept, sizeof kept);
}

TEST_F(SandboxSetUpTest, SandboxChoosersTypesFollowTheCuisineAndAChangeResetsTheName) {
  SandBoxP& s = sand_box_panel;
  // Desserts: French, Italian and Cafe serve them; the first is chosen.
  choose_cuisine(5);
  to_page2();
  ASSERT_EQ(s.type_buttons.size(), 3u);
  EXPECT_EQ(s.chosen_type, 1);
  EXPECT_STREQ(s.company_name, "Le Petit Jardin");
  click_button(s.next_name);
  EXPECT_STREQ(s.company_name, "Maison Clair");
  EXPECT_EQ(s.name_bar.pos, 1);  // two names: the page never scrolls
  click_button(s.next_name);
  EXPECT_EQ(s.name_position, 1);  // wrapped
  click_button(s.prev_name);
  EXPECT_EQ(s.name_position, 2);
  // The chooser stands at the lower right; the second row is Italian.
  Button2D& italian = *s.type_buttons[1];
  ASSERT_EQ(italian.tag, 4u);
  EXPECT_EQ(italian.x2, kW - 1);
  EXPECT_EQ(s.type_buttons[0]->y1, kH - 30 - 40 * 3 - 8 + 4);
  EXPECT_EQ(s.type_buttons[2]->y2, kH - 30 - 8 + 4 - 1);
  click(italian.x1 + 10, italian.y1 + 20);
  EXPECT_EQ(s.chosen_type, 4);
  EXPECT_STREQ(s.company_name, "Trattoria Sole");
  EXPECT_STREQ(s.company_field.text, "Trattoria Sole");
  EXPECT_EQ(s.name_position, 1);
  EXPECT_TRUE(s.name_buttons[0]->pushed && !s.name_buttons[1]->pushed);

  // Seafood with Italian serving it too: Italian comes first and is chosen.
  FirmInfo& it = firm_res[4];
  const i16 kept = it.recipe_classes[0];
  it.recipe_classes[0] = 3;
  s.chosen_cuisine = 3;
  s.build_type_list();
  ASSERT_EQ(s.type_buttons.size(), 2u);
  EXPECT_EQ(s.type_buttons[0]->tag, 4u);
  EXPECT_TRUE(s.type_buttons[0]->pushed && !s.type_buttons[1]->pushed);
  EXPECT_EQ(s.chosen_type, 4);
  it.recipe_classes[0] = kept;
  s.build_type_list();
  EXPECT_EQ(s.chosen_type, 3);  // Seafood alone
  EXPECT_EQ(s.type_buttons.size(), 1u);
}

TEST_F(SandboxSetUpTest, SandboxChoosersTheDropDownShowsTenRowsOnAlternatingBackgrounds) {
  SandBoxP& s = sand_box_panel;
  to_page2();
  // 25 rows (the demo's names over again).
  s.name_buttons.clear();
  for (u32 i = 0; i < 25; ++i) {
    auto b = std::make_unique<Button2D>();
    b->create_custom(0, 0, 0, 0, &SandBoxP::paint_name_row, 0, 0, 0, 1, 1);
    b->set_tag(1 + i % 12);
    s.name_buttons.push_back(std::move(b));
  }
  s.name_bar.set_range(1, 25, 1);
  s.list_open = 1;
  input.move(900, 700);
  for (i32 p : {7, 8}) {
    s.name_bar.set_pos(p);
    input.quiet();
    frame();
    EXPECT_EQ(s.name_buttons[size_t(p - 1)]->y1, 162);
    EXPECT_EQ(s.name_buttons[size_t(p + 8)]->y1, 162 + 16 * 9);
    for (i32 k = 1; k <= 10; ++k)
      EXPECT_EQ(kvtest::back_buffer_pixel(186, 162 + 16 * (k - 1) + 1), (p + k) % 2 == 0 ? 0xECEEF6u : 0xD4DAECu)
          << p << " " << k;
  }
  // The bottom of the list shows rows 16..25.
  EXPECT_EQ(s.name_bar.set_pos(40), 16);
  for (auto& b : s.name_buttons) b->destroy();
  s.name_buttons.clear();
  s.list_open = 0;
  s.build_name_list();
}

TEST_F(SandboxSetUpTest, SandboxChoosersTheDropDownClosesOnARightClickAndChoosesOnlyOnARow) {
  SandBoxP& s = sand_box_panel;
  to_page2();
  ASSERT_EQ(s.name_buttons.size(), 2u);
  // A quick press on the box opens it.
  click(100, 150);
  ASSERT_TRUE(s.list_open);
  // Inside the list below the two rows: nothing.
  click(100, 300);
  EXPECT_TRUE(s.list_open);
  EXPECT_EQ(s.name_position, 1);
  right_click(100, 180);
  EXPECT_FALSE(s.list_open);
  EXPECT_EQ(s.name_position, 1);
  click(100, 150);
  ASSERT_TRUE(s.list_open);
  click(100, 180);  // the second row
  EXPECT_FALSE(s.list_open);
  EXPECT_EQ(s.name_position, 2);
  EXPECT_STREQ(s.company_name, "Maison Clair");
  // Outside it closes too.
  click(100, 150);
  click(600, 300);
  EXPECT_FALSE(s.list_open);
}

// ---- the preview -----------------------------------------------------------

TEST_F(SandboxSetUpTest, SandboxPreviewTurnsByTheRightDragWithinItsLimits) {
  SandBoxP& s = sand_box_panel;
  struct Case {
    float h, v;
    i32 dx, dy;
    u16 modifiers;
    float h_after, v_after;
  };
  const float limit = 2.9670597f;
  const Case cases[] = {
      {3.0f, 0.3f, 400, 0, 0, 3.2f - 2 * kPiF, 0.3f},     // past +pi
      {-3.0f, 0.3f, -400, 0, 0, -3.2f + 2 * kPiF, 0.3f},  // past -pi
      {0.0f, 0.3f, 8000, 0, 0, limit, 0.3f},              // at most 170 degrees a call
      {0.0f, 0.1f, 0, 400, 0, 0.0f, 0.0f},                // the tilt stops at 0
      {0.0f, 1.5f, 0, -400, 0, 0.0f, 1.5707963f},         // and at pi / 2
      {0.5f, 0.3f, 400, 400, key_mod::kLeftShift, 0.5f, 0.3f},
      {0.5f, 0.3f, 400, 400, key_mod::kRightCtrl, 0.5f, 0.3f},
      {0.5f, 0.3f, 400, 400, key_mod::kLeftAlt, 0.5f, 0.3f},
  };
  for (const Case& c : cases) {
    s.set_preview_camera(0, 0, 42, c.h, c.v, 127.4f);
    input.press(600, 400, 1);
    mouse.x = 600 + c.dx, mouse.y = 400 + c.dy;
    mouse.modifiers = c.modifiers;
    ASSERT_TRUE(s.wants_rotation());
    s.rotate_preview();
    Camera3D cam;
    s.preview_view->get_camera(&cam);
    EXPECT_NEAR(cam.h_dir, c.h_after, 1e-4) << c.dx << " " << c.modifiers;
    EXPECT_NEAR(cam.v_dir, c.v_after, 1e-4) << c.dy;
    mouse.modifiers = 0;
    input.release(600 + c.dx, 400 + c.dy, 1);
  }
  // The wheel alone asks for the turn but turns nothing; a right press left
  // of the picture does not ask.
  s.set_preview_camera(0, 0, 42, 1.0f, 0.2f, 127.4f);
  input.wheel(120);
  EXPECT_TRUE(s.wants_rotation());
  s.rotate_preview();
  input.press(100, 400, 1);
  EXPECT_FALSE(s.wants_rotation());
  input.release(100, 400, 1);
  Camera3D cam;
  s.preview_view->get_camera(&cam);
  EXPECT_FLOAT_EQ(cam.h_dir, 1.0f);
  EXPECT_FLOAT_EQ(cam.v_dir, 0.2f);
}

TEST_F(SandboxSetUpTest, SandboxPreviewTheChefClipStartsAtARandomPointEachChange) {
  SandBoxP& s = sand_box_panel;
  ASSERT_NE(s.chef_slot, 0);
  Actor* chef = (*s.preview_actors)[s.chef_slot];
  ASSERT_NE(chef, nullptr);
  ASSERT_NE(chef->anim_def, nullptr) << "the demo's chef models play their preview clips";
  std::vector<u32> offsets;
  for (u32 seed : {1u, 2u, 3u, 4u}) {
    misc.set_seed(seed);
    s.build_preview();
    offsets.push_back(s.chef_offset);
  }
  EXPECT_NE(offsets[0], offsets[1]);
  EXPECT_TRUE(offsets[1] != offsets[2] || offsets[2] != offsets[3]);
  misc.set_seed(1);
  s.build_preview();
  EXPECT_EQ(s.chef_offset, offsets[0]);  // drawn from the generator
  EXPECT_EQ(s.preview_scene.get_actor_count(), 1);
}

// Each chef the arrows offer stands whole in the preview, in colour, and
// looks unlike the one before.
TEST_F(SandboxSetUpTest, SandboxPreviewEachChefShowsAHeadAboveTheShouldersInColour) {
  SandBoxP& s = sand_box_panel;
  ASSERT_GE(s.chef_models.size(), 2u);
  std::vector<u32> last;
  for (size_t i = 1; i <= s.chef_models.size(); ++i) {
    SCOPED_TRACE(i);
    std::vector<u32> with;
    const kvtest::FigureLook f = chef_look(i16(i), &with);
    EXPECT_TRUE(f.whole()) << f.describe();
    EXPECT_NE(with, last) << "the same figure as the chef before";
    last = with;
  }
  s.chef_position = 1;
  s.build_preview();
}

// The picture's own lights light the chef: with no other scene's ambient
// light on the device (as after an adventure's flight into a place) the
// chef still shows in colour, its key light turned to the camera's side.
TEST_F(SandboxSetUpTest, SandboxPreviewTheChefIsLitByThePicturesOwnLights) {
  SandBoxP& s = sand_box_panel;
  ASSERT_GE(s.chef_models.size(), 1u);
  std::vector<Light3D*> others(Light3D::ambient_lights, Light3D::ambient_lights + Light3D::ambient_count);
  for (Light3D* l : others) l->switch_off();
  std::vector<u32> with;
  const kvtest::FigureLook f = chef_look(1, &with);
  EXPECT_TRUE(f.whole()) << f.describe();
  s.build_preview();
  for (Light3D* l : others) l->switch_on();
}

TEST_F(SandboxSetUpTest, SandboxPreviewUpgradesStackByStoreyAndALaterOneReplacesItsPredecessor) {
  SandBoxP& s = sand_box_panel;
  // Four upgrades of the French type made 4 x 4: a ground, a first floor
  // and a roof one, and a second ground one that replaces the first.
  const char* models[] = {"AWNING1", "SIGN1", "FLAG1", "AWNING2"};
  const u16 storeys[] = {1, 2, 3, 1};
  std::vector<FirmUpgradeItem> kept;
  std::vector<i32> ids;
  for (const char* m : models) {
    const i32 id = firm_upgrade_item_res.search_by_model_name(m);
    ASSERT_NE(id, 0) << m;
    ids.push_back(id);
  }
  for (size_t i = 0; i < ids.size(); ++i) {
    FirmUpgradeItem& u = firm_upgrade_item_res[ids[i]];
    kept.push_back(u);
    kept.back().model = nullptr;
    u.style1 = u.style2 = 4;
    u.firm_kind = 1;
    u.storey = storeys[i];
    u.replaced = i == 3 ? u16(ids[0]) : 0;
  }
  s.enter_page(2);
  ASSERT_EQ(s.chosen_type, 1);
  std::vector<std::pair<u16, float>> placed;  // record, height
  float building_y = 0;
  for (i32 slot = 1; slot <= s.preview_actors->size(); ++slot) {
    Actor* a = (*s.preview_actors)[slot];
    if (!a) continue;
    const SandBoxOwner* o = size_t(slot) < s.owners.size() ? s.owners[size_t(slot)].get() : nullptr;
    Vector3 at;
    a->get_position(at);
    if (o && std::find(ids.begin(), ids.end(), i32(o->record)) != ids.end())
      placed.push_back({o->record, at.z});
    else if (!o)
      building_y = at.y;
  }
  std::sort(placed.begin(), placed.end());
  std::vector<std::pair<u16, float>> want = {{u16(ids[1]), 160.0f}, {u16(ids[2]), 320.0f}, {u16(ids[3]), 0.0f}};
  std::sort(want.begin(), want.end());
  EXPECT_EQ(placed, want);
  EXPECT_EQ(building_y, -376.0f);  // the type's building item
  s.clear_preview();
  for (size_t i = 0; i < ids.size(); ++i) {
    FirmUpgradeItem& u = firm_upgrade_item_res[ids[i]];
    ActorDef* model = u.model;
    u = kept[i];
    u.model = model;
  }
}

TEST_F(SandboxSetUpTest, SandboxPreviewPixelsShowTheChefThenTheBuildingOverTheGradient) {
  SandBoxP& s = sand_box_panel;
  // A grid over the picture's viewport, drawn without and with it.
  auto grid = [] {
    std::vector<u32> out;
    for (i32 y = 61; y < kH - 31; y += 16)
      for (i32 x = 250; x < kW - 1; x += 16) out.push_back(kvtest::back_buffer_pixel(x, y));
    return out;
  };
  auto differs = [&](const char* what) {
    input.move(0, 0);
    input.quiet();
    frame(20, false);
    const std::vector<u32> bare = grid();
    const u32 left = kvtest::back_buffer_pixel(240, 500);
    frame(20, true);
    const std::vector<u32> shown = grid();
    i32 changed = 0;
    for (size_t i = 0; i < bare.size(); ++i) changed += shown[i] != bare[i];
    EXPECT_GT(changed, 10) << what;
    EXPECT_EQ(kvtest::back_buffer_pixel(240, 500), left) << what;  // the picture keeps to its viewport
  };
  differs("the chef");
  s.enter_page(2);
  differs("the building");
}

}  // namespace
