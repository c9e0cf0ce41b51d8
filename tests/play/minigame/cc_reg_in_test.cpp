// The registration panel in the arena of the demo world: the chef list,
// both steps driven by the player's clicks and keys, the refusal box, the
// chef carousel and the skill rows, and the pictures read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "cc_stage_fixture.h"
#include "api/minigame_api.h"
#include "core/screen_mode.h"
#include "game/game.h"
#include "game/tables/recipe_res.h"
#include "gfx/sys3d.h"
#include "mesh/actor.h"
#include "play/panels/panels_link.h"
#include "scene/view_2d.h"
#include "play/panels/panels_fixture.h"
#include "support/back_buffer_pixel.h"
#include "support/figure_look.h"
#include "ui/font_2d.h"
#include "ui/panel_actor_list.h"
#include "world/firm/group.h"
#include "world/food/recipe_array.h"
#include "world/unit/unit_types.h"

namespace {

using cctest::stage_def;
using cctest::test_clock;

constexpr float kRegPi = 3.14159265f;

class CCRegInTest : public cctest::StageTest {
 protected:
  void SetUp() override {
    StageTest::SetUp();
    if (IsSkipped()) return;
    ASSERT_TRUE(reg().is_created());
    group_array[1]->cash = 100000;
  }
  void TearDown() override {
    if (reg().is_visible()) reg().close();
    StageTest::TearDown();
  }
  static CCRegIn& reg() { return cook_cont_reg_panel; }
  // Opened on the arena's contest of this definition.
  CookCont& open_on(const std::string& text) {
    CookCont& c = use(text);
    reg().open(place_->floor_recno);
    return c;
  }
  // One frame of the panel as the place view runs it: drawn on every
  // layer, then given the input.
  bool panel_frame() {
    for (u8 layer : {1, 2, 4}) {
      reg().dispatch_draw(layer);
      reg().draw_skill_table(layer);
      reg().draw_refusal(layer);
    }
    view_2d.clear_batch();
    const bool taken = reg().dispatch_input(0);
    sys.last_ms += 20;
    return taken;
  }
  // A click on the button where this frame draws it.
  bool click(const Button2D& b) {
    panel_frame();
    const i32 x = (b.x1 + b.x2) / 2, y = (b.y1 + b.y2) / 2;
    input_.press(x, y);
    bool taken = panel_frame();
    input_.release(x, y);
    taken = panel_frame() || taken;
    input_.quiet();
    return taken;
  }
  // Step 2 with the stage waiting, the preview camera at rest.
  void to_step2() {
    contest_->step = 4;
    reg().step = 2;
    reg().preview_camera->finish_move();
  }
};

TEST_F(CCRegInTest, TheChefListTakesPreferredVisibleChefsSortedByName) {
  reg().preferred_chef = chef_;
  CookCont& c = open_on(stage_def(""));
  ASSERT_EQ(reg().chef_count(), 1) << "the preferred chef only once";
  EXPECT_EQ(reg().chefs[0].unit, chef_);
  EXPECT_EQ(reg().selected, 1);
  // Hidden by a script: offered only as the preferred chef.
  UnitChef* chef = CookCont::chef_of(chef_);
  chef->f.flags |= Unit::kScriptFlag;
  reg().build_chef_list();
  EXPECT_EQ(reg().chef_count(), 1);
  reg().preferred_chef = 0;
  reg().build_chef_list();
  EXPECT_EQ(reg().chef_count(), 0);
  EXPECT_EQ(reg().selected, -1);
  chef->f.flags &= ~Unit::kScriptFlag;
  // The final contest of campaign 1: main characters only.
  const i16 campaign = game.campaign;
  game.campaign = 1;
  c.free_def();
  c.def = new CookContDef;
  const std::string final_text = "{GENERAL}\n[General]\n<contest_name>FINAL\n";
  c.def->parse(final_text.data(), u32(final_text.size()));
  reg().def = c.def;
  const u8 main = chef->c.main_character;
  chef->c.main_character = 0;
  reg().build_chef_list();
  EXPECT_EQ(reg().chef_count(), 0);
  chef->c.main_character = 1;
  reg().build_chef_list();
  EXPECT_EQ(reg().chef_count(), 1);
  chef->c.main_character = main;
  game.campaign = campaign;
  // Sorted by name.
  reg().chefs = {{chef_, 0}, {chef_, 0}};
  std::vector<CCRegInChef> list = reg().chefs;
  EXPECT_FALSE(CCRegIn::compare_chef_names(list[0], list[1]));
}

TEST_F(CCRegInTest, StepTwosChefMessageTakesTheFirstRuleThatApplies) {
  CookCont& c = open_on(stage_def("") + "{REQUIREMENTS}\n");
  reg().chefs = {{chef_, 0}};
  reg().selected = 1;
  struct Case {
    const char* what;
    i32 listed;
    i8 team;
    bool entered;
    i16 need;
    i32 message;
  };
  const Case cases[] = {
      {"one chef", 1, 1, false, 0, 35},
      {"one chef short of skill", 1, 1, false, 101, 31},
      {"selected entered", 2, 2, true, 0, 26},
      {"team full", 2, 1, true, 0, 26},
      {"team full, other chef", 2, 0, false, 0, 27},
      {"short of skill", 2, 2, false, 101, 31},
      {"free to join", 2, 2, false, 0, 23},
  };
  for (const Case& k : cases) {
    reg().chefs.assign(size_t(k.listed), {chef_, 0});
    c.get_def()->max_team_size = k.team;
    c.get_def()->skill_reqs.clear();
    if (k.need) c.get_def()->skill_reqs.push_back({k.need, 1, 1, 0});
    c.chefs.clear(1);
    if (k.entered) c.add_chef(chef_);
    std::string name;
    EXPECT_EQ(reg().chef_message(&name), k.message) << k.what;
    EXPECT_EQ(name, CookCont::chef_of(chef_)->get_name()) << k.what;
  }
}

TEST_F(CCRegInTest, JoinTakesThePlayerToTheArenaAndEnterPaysAndStartsTheContest) {
  place_view.exit();
  sys.set_view_mode(3, 0);
  CookCont& c = open_on(stage_def(""));
  ASSERT_EQ(reg().chef_count(), 1);
  const float cash = group_array[1]->get_cash();
  EXPECT_TRUE(click(reg().join_button));
  EXPECT_EQ(reg().step, 2);
  EXPECT_EQ(sys.view_mode, 4);
  EXPECT_EQ(place_view.get_place(), place_);
  EXPECT_EQ(c.step, 1) << "the stage opens";
  ASSERT_EQ(c.chef_count(), 1);
  EXPECT_TRUE(reg().drop_button.visible);
  EXPECT_FALSE(reg().join_button.visible);
  // Nothing reacts until the stage waits for the player.
  click(reg().enter_button);
  EXPECT_TRUE(reg().is_visible());
  EXPECT_EQ(c.step, 1);
  to_step2();
  EXPECT_TRUE(click(reg().enter_button));
  EXPECT_FALSE(reg().is_visible());
  EXPECT_EQ(c.step, 5);
  EXPECT_EQ(c.phase, kContestEntered);
  EXPECT_FLOAT_EQ(group_array[1]->get_cash(), cash - 500);
}

// The registration's texts read at 1024 x 768: both steps as a player
// reaches them (the round of a class names it as an English adjective).
TEST_F(CCRegInTest, BothStepsTextsReadInsideTheirBoxes) {
  // As the place view draws it: the panel's pass, then each overlay's.
  const auto drawn = [] {
    panelstest::draw_frame([] {
      for (PanelStage stage : {PanelStage::draw, PanelStage::overlay, PanelStage::overlay2})
        for (int layer : {1, 2, 4}) minigame_api().draw_contest_panel(ContestPanel::registration, stage, layer);
    });
  };
  place_view.exit();
  sys.set_view_mode(3, 0);
  open_on(stage_def(""));
  drawn();
  panelstest::expect_texts_read("step 1");
  EXPECT_TRUE(click(reg().join_button));
  ASSERT_EQ(reg().step, 2);
  to_step2();
  drawn();
  panelstest::expect_texts_read("step 2");
}

TEST_F(CCRegInTest, ARefusedJoinShowsTheBoxAndOkLeavesDroppingTheEnteredChefs) {
  group_array[1]->cash = 10;
  // A named contest, as every contest of the game is.
  CookCont& c = open_on("{GENERAL}\n[General]\n<contest_name>HARBCUP\n" + stage_def(""));
  c.add_chef(chef_);
  EXPECT_TRUE(click(reg().join_button));
  EXPECT_EQ(reg().refused, 1);
  EXPECT_TRUE(reg().ok_button.visible);
  // The box over the panel's step is what the player reads.
  panelstest::draw_frame([] {
    for (PanelStage stage : {PanelStage::draw, PanelStage::overlay, PanelStage::overlay2})
      for (int layer : {1, 2, 4}) minigame_api().draw_contest_panel(ContestPanel::registration, stage, layer);
  });
  const std::string heading = reg().refusal_texts().paragraphs[0];
  const auto& lines = panelstest::drawn_texts();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const DrawnLine& l) {
    return l.text.size() > 10 && heading.rfind(l.text.substr(0, 10), 0) == 0;
  })) << "the box's heading is not drawn";
  panelstest::expect_texts_read("the refusal box");
  EXPECT_EQ(reg().step, 1);
  EXPECT_FALSE(click(reg().forget_button) && !reg().refused) << "only OK reacts";
  EXPECT_TRUE(reg().is_visible());
  EXPECT_TRUE(click(reg().ok_button));
  EXPECT_FALSE(reg().is_visible());
  EXPECT_EQ(c.chef_count(), 0);
  EXPECT_NE(sys.view_mode, 4) << "the place view was left";
}

TEST_F(CCRegInTest, EscapeForgetsInStepOneAndOnlyStepsBackInStepTwo) {
  CookCont& c = open_on(stage_def(""));
  c.add_chef(chef_);
  to_step2();
  reg().forget_button.hide();
  panel_frame();
  input_.key(widgettest::kKeyEscape);
  mouse.key_code = 27;
  EXPECT_TRUE(panel_frame());
  input_.quiet();
  mouse.key_code = 0;
  EXPECT_EQ(reg().step, 1);
  EXPECT_TRUE(reg().is_visible());
  EXPECT_EQ(c.chef_count(), 1) << "the entered chef stays";
  mouse.key_code = 27;
  EXPECT_TRUE(panel_frame());
  mouse.key_code = 0;
  EXPECT_FALSE(reg().is_visible());
  EXPECT_EQ(c.chef_count(), 0);
}

TEST_F(CCRegInTest, WithTeamSizeOneASecondJoinReplacesTheFirstUnlessARecordNamesIt) {
  CookCont& c = open_on(stage_def(""));
  const u16 other = day_.hire(*CookCont::chef_of(chef_)->get_firm(), kUnitChef, true);
  ASSERT_NE(other, 0);
  reg().chefs = {{chef_, 0}, {other, 0}};
  to_step2();
  c.add_chef(other);
  reg().selected = 1;
  reg().join_button.show();
  EXPECT_TRUE(click(reg().join_button));
  ASSERT_EQ(c.chef_count(), 1);
  EXPECT_EQ(c.get_chef(1)->f.record_no, chef_) << "replaced";
  // A player record names the entered chef: it stays.
  c.get_def()->players[0].staff_id = u16(CookCont::chef_of(chef_)->staff.staff_id);
  reg().selected = 2;
  reg().join_button.show();
  EXPECT_TRUE(click(reg().join_button));
  ASSERT_EQ(c.chef_count(), 1);
  EXPECT_EQ(c.get_chef(1)->f.record_no, chef_);
}

TEST_F(CCRegInTest, TheArrowsWrapBothWaysAndInputWaitsForThePreviewCamera) {
  open_on(stage_def(""));
  reg().chefs = {{chef_, 0}, {chef_, 0}, {chef_, 0}};
  to_step2();
  reg().selected = 3;
  EXPECT_TRUE(click(reg().left_arrow));
  EXPECT_EQ(reg().selected, 1) << "next after the last is the first";
  EXPECT_TRUE(reg().preview_camera->is_moving());
  // Swallowed while the camera turns.
  EXPECT_TRUE(click(reg().right_arrow));
  EXPECT_EQ(reg().selected, 1);
  reg().preview_camera->finish_move();
  EXPECT_TRUE(click(reg().right_arrow));
  EXPECT_EQ(reg().selected, 3) << "previous before the first is the last";
  Camera3D cam;
  reg().preview_camera->process();
  EXPECT_NEAR(reg().preview_camera->to.h_dir, cc_stage::wrap_angle(2 * kRegPi + kRegPi), 1e-4f);
  (void)cam;
}

TEST_F(CCRegInTest, RefusalParagraphsForEachUnmetCondition) {
  CookCont& c = open_on(stage_def(""));
  {
    const CCRegInRefusal r = reg().refusal_texts();
    EXPECT_FALSE(r.paragraphs[0].empty());
    for (i32 i = 1; i < 6; ++i) EXPECT_TRUE(r.paragraphs[i].empty()) << i;
  }
  // The heading alone: a box T + 80 high, centred.
  reg().refused = 1;
  for (u8 layer : {1, 2, 4}) reg().draw_refusal(layer);
  view_2d.clear_batch();
  const CCRegInRefusal heading = reg().refusal_texts();
  font_verdana_12.text_width(heading.paragraphs[0].c_str(), -1, CCRegIn::kRefusalWrap);
  const i32 t = font_verdana_12.wrapped_height(2);
  const i32 y2 = (screen_layout.height - (t + 80)) / 2 + t + 80;
  EXPECT_EQ(reg().ok_button.y1, y2 - 45);
  EXPECT_EQ(reg().ok_button.x1, (screen_layout.width - 400) / 2 + 400 - 45);
  reg().refused = 0;
  // Master, fee, an unknown recipe, a round short of its ingredients.
  group_array[1]->cash = 10;
  CookContDef& d = *c.get_def();
  d.grade = 2;
  const i32 soup = recipe_res.search("SOUP1");
  ASSERT_GT(soup, 0);
  CookContRound round;
  round.recipe = u16(soup);
  round.min_ingreds = 3;
  d.rounds = {round};
  const CCRegInRefusal r = reg().refusal_texts();
  EXPECT_FALSE(r.paragraphs[1].empty()) << "Master";
  EXPECT_FALSE(r.paragraphs[2].empty()) << "fee";
  if (recipe_array.find_by_res_id(u16(soup)) == 0)
    EXPECT_NE(r.paragraphs[3].find(recipe_res[soup].display_name), std::string::npos);
  EXPECT_FALSE(r.paragraphs[4].empty()) << "fewer known than the round asks";
  // No chef listed: the skill paragraph, with 0 and 0.
  reg().chefs.clear();
  d.skill_reqs.clear();
  const CCRegInRefusal none = reg().refusal_texts();
  EXPECT_NE(none.paragraphs[5].find("needed 0, best 0"), std::string::npos) << none.paragraphs[5];
}

TEST_F(CCRegInTest, TheCarouselStandsEachChefAtItsAngleAndKeepsAChefWithoutAModel) {
  open_on(stage_def(""));
  ASSERT_EQ(reg().chef_count(), 1);
  EXPECT_NEAR(CCRegIn::carousel_angle(1, 1), 2 * kRegPi, 1e-4f);
  const i16 actor = reg().chefs[0].actor;
  ASSERT_GT(actor, 0);
  const Actor* a = (*reg().preview_actors)[actor];
  ASSERT_NE(a, nullptr);
  Camera3D cam;
  reg().preview_view->get_camera(&cam);
  EXPECT_NEAR(cam.h_dir, cc_stage::wrap_angle(3 * kRegPi), 1e-4f);
  // A chef whose model does not load keeps its place.
  UnitChef* chef = CookCont::chef_of(chef_);
  const u16 model = chef->f.look.unique_model;
  reg().chefs.push_back({chef_, 0});
  chef->f.look.unique_model = 30000;
  reg().build_preview_carousel();
  EXPECT_EQ(reg().chefs[0].actor, 0);
  EXPECT_EQ(reg().chefs[1].actor, 0);
  chef->f.look.unique_model = model;
  reg().build_preview_carousel();
  EXPECT_GT(reg().chefs[0].actor, 0);
  EXPECT_GT(reg().chefs[1].actor, 0);
}

TEST_F(CCRegInTest, SkillRowsListOnlyTypesWithEntriesAndTheScrollBarFollows) {
  open_on(stage_def(""));
  UnitChef* chef = CookCont::chef_of(chef_);
  reg().build_skill_rows(chef_);
  i32 headings = 0, entries = 0, last_type = 0;
  for (const CCRegInSkillRow& r : reg().skill_rows) {
    if (r.kind == 0) {
      EXPECT_GT(r.index, last_type);
      last_type = r.index;
      ++headings;
    } else {
      const ChefSpecialty* s = chef->get_skill_entry(r.index);
      ASSERT_NE(s, nullptr);
      EXPECT_EQ(recipe_res[s->recipe_id].default_type(), last_type);
      ++entries;
    }
  }
  EXPECT_EQ(entries, chef->skill_entry_count());
  EXPECT_EQ(reg().skill_scroll.last, std::max<i32>(1, headings + entries));
}

TEST_F(CCRegInTest, TheContestCardsFrameAndJoinBoxArePaintedAtTheirCorners) {
  if (!sys3d.device) GTEST_SKIP() << "no device";
  open_on(stage_def(""));
  sys3d.begin_frame();
  D3DVIEWPORT9 whole{0, 0, DWORD(screen_layout.width), DWORD(screen_layout.height), 0.0f, 1.0f};
  sys3d.device->SetViewport(&whole);
  sys3d.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
  for (u8 layer : {1, 2, 4}) reg().dispatch_draw(layer);
  view_2d.render();
  sys3d.end_frame();
  const i32 X = reg().origin_x(), Y = reg().origin_y();
  EXPECT_NE(kvtest::back_buffer_pixel(X + 20, Y + 20), 0u) << "the frame's corner";
  EXPECT_NE(kvtest::back_buffer_pixel(X + 620, Y + 400), 0u) << "the far corner";
  EXPECT_EQ(kvtest::back_buffer_pixel(X - 4, Y - 4), 0u) << "outside the panel";
  const Button2D& j = reg().join_button;
  EXPECT_NE(kvtest::back_buffer_pixel(j.x1 + 2, j.y1 + 2), kvtest::back_buffer_pixel(X + 20, Y + 20))
      << "the Join box over the frame";
}

}  // namespace

namespace {

// From the city view to the teams at their stations, as a player goes.
TEST_F(CCRegInTest, FromTheCityViewToBothTeamsAtTheirStations) {
  place_view.exit();
  sys.set_view_mode(3, 0);
  CookCont& c = use(stage_def(cctest::rival_team(20)));
  ShellPanelsLink shell;
  shell.open_contest_registration(place_->building);
  ASSERT_TRUE(reg().is_visible());
  const float cash = group_array[1]->get_cash();
  EXPECT_TRUE(click(reg().join_button));
  ASSERT_EQ(sys.view_mode, 4);
  // The stage opens and waits for the player.
  ASSERT_TRUE(run_to(4));
  reg().preview_camera->finish_move();
  EXPECT_TRUE(click(reg().enter_button));
  EXPECT_FALSE(reg().is_visible());
  EXPECT_FLOAT_EQ(group_array[1]->get_cash(), cash - 500);
  // The tour and each team skipped by a click.
  for (i16 wait : {6, 9, 9}) {
    ASSERT_TRUE(run_to(wait)) << wait;
    if (wait == 6) place_view.cam_man->finish_move();
    frame();
    quick_click();
    frame();
    input_.quiet();
  }
  ASSERT_TRUE(run_to(14));
  const std::vector<UnitPlayer*> all[2] = {avatars(-1), avatars(0)};
  for (const auto& team : all) {
    ASSERT_EQ(team.size(), 1u);
    for (UnitPlayer* a : team) {
      i32 x = 0, y = 0, dir = 0;
      ASSERT_TRUE(c.get_work_pos(u16(a->f.record_no), x, y, dir));
      EXPECT_EQ(a->f.task.state, UnitPlayer::kStateContestWait);
      EXPECT_EQ(a->pos_cell_x(), x);
      EXPECT_EQ(a->pos_cell_y(), y);
    }
  }
}

}  // namespace

namespace {

// The preview as the place view draws it, frame after frame: the panel's
// pass flushed, then the carousel.
TEST_F(CCRegInTest, TheCarouselsSelectedChefStaysDrawnInsideThePreview) {
  if (!sys3d.device) GTEST_SKIP() << "no device";
  open_on(stage_def(""));
  ASSERT_GT(reg().chefs.at(0).actor, 0);
  to_step2();
  const i32 X = reg().origin_x(), Y = reg().origin_y();
  for (i32 f = 0; f < 30; ++f) {
    sys.last_ms += 20;
    sys3d.begin_frame();
    D3DVIEWPORT9 whole{0, 0, DWORD(screen_layout.width), DWORD(screen_layout.height), 0.0f, 1.0f};
    sys3d.device->SetViewport(&whole);
    sys3d.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    for (u8 layer : {1, 2, 4}) reg().dispatch_draw(layer);
    view_2d.render();
    reg().render_preview();
    sys3d.end_frame();
  }
  // The inner box's plain colour everywhere but where the chef stands.
  const u32 box = kvtest::back_buffer_pixel(X + 130, Y + 82);
  i32 chef = 0;
  for (u32 p : kvtest::back_buffer_pixels(X + 128, Y + 80, X + 598, Y + 340)) chef += p != box ? 1 : 0;
  EXPECT_GT(chef, 20) << "the chef still stands in the preview";
  i32 outside = 0;
  for (u32 p : kvtest::back_buffer_pixels(X + 600, Y + 82, X + 606, Y + 340)) outside += p == box ? 0 : 1;
  EXPECT_EQ(outside, 0) << "nothing of the preview past its right edge";
  // The chef stands whole, lit in its colours: the frame without the
  // carousel against the one with it.
  const std::vector<u32> with = kvtest::back_buffer_pixels(X + 128, Y + 80, X + 598, Y + 340);
  kvtest::dump_back_buffer_if_asked("KV_DUMP", screen_layout.width, screen_layout.height);
  sys3d.begin_frame();
  D3DVIEWPORT9 whole{0, 0, DWORD(screen_layout.width), DWORD(screen_layout.height), 0.0f, 1.0f};
  sys3d.device->SetViewport(&whole);
  sys3d.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
  for (u8 layer : {1, 2, 4}) reg().dispatch_draw(layer);
  view_2d.render();
  sys3d.end_frame();
  const kvtest::FigureLook look =
      kvtest::figure_look(kvtest::back_buffer_pixels(X + 128, Y + 80, X + 598, Y + 340), with, 598 - 128 + 1);
  EXPECT_TRUE(look.whole()) << look.describe();
}

}  // namespace
