// The management page's uniforms section: the staff figures (their looks,
// clips, heads and scenes), the arrows over the uniforms of a cuisine, the
// gender radios and the selection's rule, on a fresh title world drawn
// into the offscreen frame and driven by clicks; the restaurant's stored
// uniforms and its waiters' bodies checked after the clicks.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <vector>

#include "api/panels_api.h"
#include "app/seams/panel_seam.h"
#include "app/sys.h"
#include "core/heap_array.h"
#include "core/misc.h"
#include "game/game.h"
#include "game/tables/animation_res.h"
#include "game/tables/model_res.h"
#include "game/tables/recipe_res.h"
#include "game/tables/uniform_res.h"
#include "gfx/transform_node.h"
#include "mesh/actor.h"
#include "mesh/anim_def.h"
#include "play/panels/menus/main_menu.h"
#include "play/panels/menus/option_menu.h"
#include "play/panels/panels_fixture.h"
#include "play/panels/reports/repo_in.h"
#include "play/panels/reports/repo_mana.h"
#include "play/panels/reports/repo_mana_uniforms.h"
#include "scene/view_2d.h"
#include "support/back_buffer_pixel.h"
#include "support/figure_look.h"
#include "ui/widget_test_util.h"
#include "view/city_view.h"
#include "world/city/occupier_array.h"
#include "world/firm/firm.h"
#include "world/firm/floor.h"
#include "world/firm/group.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_types.h"

namespace {

using panelstest::PanelsTest;
using UP = RepoMana;

// Whether the actor plays the named clip of its set.
bool uniform_clip_is(const Actor& a, const char* name) {
  if (!a.anim_def) return false;
  u16 number = 0, sub = 0;
  a.anim_def->find_animation(number, sub, name, u8(a.owner_type()), &a);
  return number != 0 && a.anim_index == number && a.anim_sub == sub;
}

i16 uniform_named(const char* name) { return uniform_res.search(name); }

// A fresh title world at every test, the report window and the page loaded
// anew; the campaign state put back.
class UniformsTest : public PanelsTest {
 protected:
  void SetUp() override {
    PanelsTest::SetUp();
    if (IsSkipped()) return;
    saved_stage_ = game.stage, saved_campaign_ = game.campaign;
    fresh_world();
    main_menu.hide();
    if (option_menu.is_visible()) option_menu.hide();
    present_hold = 0;
    city_view.set_view_mode(ViewMode(ViewMode::kCity));
    for (ResStep s : {ResStep::report_panel, ResStep::report_management_panel}) {
      panels_api().release(s);
      panels_api().load(s);
    }
    game.stage = 0, game.campaign = 0;
    company_ = group_array[1] ? group_array[1]->as_player_group() : nullptr;
    ASSERT_NE(company_, nullptr);
    pot_ = company_->get_firm(1);
    ASSERT_NE(pot_, nullptr);
    ASSERT_EQ(pot_->cuisine_class, recipe_res.search_class("FR")) << "the demo's Copper Pot is French";
    // The two French uniforms of each kind, the waiter's shirt for men only.
    pot_->set_uniform(kUnitReceptionist, u16(uniform_named("Reception suit")));
    pot_->set_uniform(kUnitCaptain, u16(uniform_named("Captain coat")));
    pot_->set_uniform(kUnitServer, u16(uniform_named("Waiter vest")));
    pot_->set_uniform(kUnitPorter, u16(uniform_named("Porter apron")));
  }
  void TearDown() override {
    if (!IsSkipped()) {
      report_panel.close();
      fresh_world();
      game.stage = saved_stage_, game.campaign = saved_campaign_;
      main_menu.show();
    }
    PanelsTest::TearDown();
  }
  static void fresh_world() {
    game.deinit_ingame_data();
    game.init_ingame_data();
    game.new_game();
    sys.set_view_mode(3, 1);
  }
  Firm* add_firm(const char* name, i32 cuisine) {
    const Vector3 pos{float(13 * 256 + 128), float(41 * 256 + 128), 0};
    const i32 r = occupier_array.add_firm(pot_->city_no, pos, 0, pot_->building_type, 1, 1, 1, cuisine, 0,
                                          pot_->firm_kind, name, 0, 0, 0);
    EXPECT_GT(r, 0);
    Firm* f = r ? occupier_array[r]->as_firm() : nullptr;
    if (f) std::snprintf(f->name, sizeof f->name, "%s", name), f->name_id = 0;
    return f;
  }
  // The page's passes: its layers, then the figures after the panels.
  static void draw(bool figures) {
    panelstest::draw_frame([figures] {
      for (int layer : {1, 2, 4}) {
        panels_api().draw_city_panel(CityScreenPanel::report_panel, PanelStage::draw, layer);
        panels_api().draw_city_panel(CityScreenPanel::report_management_panel, PanelStage::draw, layer);
      }
      view_2d.render();
      if (figures) panels_api().draw_city_panel(CityScreenPanel::report_management_panel, PanelStage::preview, 7);
    });
  }
  void frame() {
    draw(true);
    city_view.detect();
    panel_seam().update(panel_step::report_panel);
    panel_seam().update(panel_step::report_management_panel);
  }
  void click_button(const Button2D& b) {
    panelstest::click_frames(input, b.x1 + 4, b.y1 + 4, [this] { frame(); });
  }
  // The window opened on its management page, then the uniforms tab.
  void open_uniforms() {
    report_panel.page = RepoIn::management;
    report_panel.build_firm_list();
    report_panel.open();
    frame();
    click_button(report_panel.tabs[RepoIn::management]);
    ASSERT_TRUE(page().is_visible());
    click_button(page().tabs[UP::uniforms]);
    ASSERT_EQ(page().section, UP::uniforms);
    frame();
  }
  static UP& page() { return report_management_panel; }
  static UniformPreview& preview(i32 k) { return *page().previews[k]; }
  static Button2D& next_of(i32 k) { return page().uniform_buttons[4 * k]; }
  static Button2D& prev_of(i32 k) { return page().uniform_buttons[4 * k + 1]; }
  static Button2D& male_of(i32 k) { return page().uniform_buttons[4 * k + 2]; }
  static Button2D& female_of(i32 k) { return page().uniform_buttons[4 * k + 3]; }
  // A waiter on The Copper Pot's ground storey.
  Unit* hire_waiter() {
    Floor* ground = pot_->get_floor(1);
    EXPECT_NE(ground, nullptr);
    const u16 u = ground ? ground->create_unit(kUnitServer, 2, 2, nullptr, 0, 0, 0) : 0;
    return u ? unit_array[u] : nullptr;
  }
  // Pixels of the preview's rectangle that differ from the frame drawn
  // without the figures.
  i32 figure_pixels(i32 k) {
    const UniformPreview& p = preview(k);
    draw(false);
    const std::vector<u32> plain = kvtest::back_buffer_pixels(p.x1, p.y1, p.x2, p.y2);
    frame();
    const std::vector<u32> shown = kvtest::back_buffer_pixels(p.x1, p.y1, p.x2, p.y2);
    i32 n = 0;
    for (size_t i = 0; i < plain.size() && i < shown.size(); ++i) n += plain[i] != shown[i];
    return n;
  }

  widgettest::InputFrames input;
  PlayerGroup* company_ = nullptr;
  Firm* pot_ = nullptr;

 private:
  i16 saved_stage_ = 0, saved_campaign_ = 0;
};

class UniformPreviewFigure : public UniformsTest {};
class ManageUniforms : public UniformsTest {};

// ---- the figure --------------------------------------------------------------------------

TEST_F(UniformPreviewFigure, BodyHeadAndIdleClipOfEachGender) {
  UniformPreview p(100, 100, 195, 295, kUnitServer);
  p.prepare_scene();
  const i16 vest = uniform_named("Waiter vest");
  struct Case {
    u8 gender;
    const char* clips[2];
  };
  const Case cases[] = {{1, {"Server_IdleA", "Server_IdleB"}}, {2, {"Server_IdleD", "Server_IdleE"}}};
  for (const Case& c : cases) {
    std::set<std::string> played;
    for (u32 seed = 1; seed <= 12; ++seed) {
      misc.set_seed(seed * 7919u);
      p.clear();
      p.prepare_scene();
      const UnitLook look = p.choose_look(vest, c.gender);
      ASSERT_EQ(look.model, u16(uniform_res[vest].find_model_for_gender(c.gender)));
      const ModelBodyInfo* body = model_res.get_body(look.model);
      const ModelHeadInfo* head = model_res.get_head(look.model_set);
      ASSERT_TRUE(body && head);
      EXPECT_EQ(head->model_class, body->model_class);
      EXPECT_EQ(head->unit_kind, body->unit_kind);
      p.set_look(look);
      Actor* a = p.body_actor();
      Actor* h = p.head_actor();
      ASSERT_TRUE(a && h);
      EXPECT_EQ(a->owner_type(), -1);
      for (const char* clip : c.clips)
        if (uniform_clip_is(*a, clip)) played.insert(clip);
      // The head hangs on the body's bone 1.
      ASSERT_NE(h->get_node(), nullptr);
      EXPECT_NE(h->get_node()->parent, nullptr);
    }
    EXPECT_EQ(played, (std::set<std::string>{c.clips[0], c.clips[1]})) << int(c.gender);
  }
}

TEST_F(UniformPreviewFigure, FirstFigureStartsAtRandomARebuiltOneWhereItWas) {
  UniformPreview p(100, 100, 195, 295, kUnitServer);
  p.prepare_scene();
  const i16 vest = uniform_named("Waiter vest"), shirt = uniform_named("Waiter shirt");
  misc.set_seed(4242);
  p.set_look(p.choose_look(vest, 1));
  const Actor* a = p.body_actor();
  ASSERT_NE(a, nullptr);
  const AnimClip* clip = a->anim_def ? a->anim_def->get_animation(u32(a->anim_index), u16(a->anim_sub)) : nullptr;
  ASSERT_NE(clip, nullptr);
  EXPECT_LT(a->anim_start, u32(clip->get_duration()));
  const u32 first = a->anim_start;
  // The same seed draws the same start; another uniform keeps the time.
  std::set<u32> starts;
  for (u32 seed : {1u, 2u, 3u, 4u}) {
    misc.set_seed(seed);
    p.clear();
    p.prepare_scene();
    p.set_look(p.choose_look(0, 1));
    starts.insert(p.body_actor()->anim_start);
  }
  EXPECT_GT(starts.size(), 1u) << "a fresh figure draws its start";
  const u32 before = p.body_actor()->anim_start;
  p.set_look(p.choose_look(shirt, 0));
  ASSERT_NE(p.body_actor(), nullptr);
  EXPECT_EQ(p.body_actor()->anim_start, before);
  EXPECT_EQ(model_res.get_body(uniform_res[shirt].find_model_for_gender(1))->get_model(), p.body_actor()->def);
  misc.set_seed(4242);
  p.clear();
  p.prepare_scene();
  p.set_look(p.choose_look(0, 1));
  EXPECT_EQ(p.body_actor()->anim_start, first) << "the start is the seeded draw";
}

TEST_F(UniformPreviewFigure, MissingRecordsAndAHeadlessBody) {
  UniformPreview p(100, 100, 195, 295, kUnitServer);
  p.prepare_scene();
  // No uniform, one out of the table, no body for the gender: no figure.
  const i16 shirt = uniform_named("Waiter shirt");
  for (const auto& [u, g] : {std::pair<i16, u8>{0, 1}, {i16(uniform_res.count() + 5), 1}, {shirt, 2}}) {
    UniformPreview q(100, 100, 195, 295, kUnitServer);
    q.prepare_scene();
    const UnitLook look = q.choose_look(u, g);
    EXPECT_EQ(look, UnitLook()) << u;
    q.set_look(look);
    EXPECT_EQ(q.body_actor(), nullptr);
    EXPECT_EQ(q.head_actor(), nullptr);
  }
  // A body no head record matches stands without a head.
  ModelBodyInfo* body = model_res.get_body(uniform_res[shirt].find_model_for_gender(1));
  ASSERT_NE(body, nullptr);
  const i16 kind = body->unit_kind;
  body->unit_kind = kUnitPlayer1;
  const UnitLook look = p.choose_look(shirt, 1);
  body->unit_kind = kind;
  EXPECT_NE(look.model, 0);
  EXPECT_EQ(look.model_set, 0);
  p.set_look(look);
  EXPECT_NE(p.body_actor(), nullptr);
  EXPECT_EQ(p.head_actor(), nullptr);
  // Clearing takes the figure down; the scene is made again once.
  p.clear();
  EXPECT_EQ(p.body_actor(), nullptr);
  EXPECT_EQ(p.scene_ready, 0);
  p.prepare_scene();
  EXPECT_EQ(p.scene_ready, 1);
}

// ---- the arrows ----------------------------------------------------------------------------

TEST_F(ManageUniforms, ArrowsWrapOverTheCuisinesUniforms) {
  const i32 fr = recipe_res.search_class("FR");
  HeapArray<i16> list(8, "test");
  uniform_res.collect(list, kUnitServer, fr);
  ASSERT_EQ(list.size(), 2);  // highest id first: the shirt, then the vest
  const i16 first = list[0], last = list[1];
  struct Case {
    i16 from;
    bool next;
    i16 to;
  };
  const Case cases[] = {{first, true, last}, {last, true, first}, {first, false, last}, {last, false, first}};
  for (const Case& c : cases) EXPECT_EQ(UP::step_uniform(kUnitServer, fr, c.from, c.next), c.to) << c.from;
  // A uniform not in the list: a drawn entry; no uniform for the cuisine: none.
  const i16 chef = uniform_named("Chef whites");
  misc.set_seed(77);
  const i16 drawn = UP::step_uniform(kUnitServer, fr, chef, true);
  misc.set_seed(77);
  EXPECT_EQ(drawn, list[misc.random(2)]);
  EXPECT_EQ(UP::step_uniform(kUnitServer, recipe_res.search_class("SN"), chef, true), 0);
}

// ---- the section on the page ----------------------------------------------------------------

TEST_F(ManageUniforms, OnlyASingleRestaurantShowsAndChangesUniforms) {
  Firm* italian = add_firm("Trattoria", recipe_res.search_class("IT"));
  ASSERT_NE(italian, nullptr);
  italian->set_uniform(kUnitServer, u16(uniform_named("Waiter vest")));
  italian->set_uniform(kUnitCaptain, 0);
  open_uniforms();
  ASSERT_EQ(report_panel.list_mode, 0) << "the list holds restaurants only";
  ASSERT_EQ(report_panel.kind, RepoIn::restaurant_kind);
  ASSERT_EQ(report_panel.position, 1);
  EXPECT_EQ(page().previewed, 1);
  for (i32 k = 0; k < UP::kPreviews; ++k) {
    ASSERT_NE(preview(k).body_actor(), nullptr) << k;
    EXPECT_EQ(preview(k).uniform, i16(pot_->get_uniform(preview(k).staff_kind))) << k;
    EXPECT_TRUE(next_of(k).enabled && prev_of(k).enabled) << "two French uniforms of each kind";
    EXPECT_GT(figure_pixels(k), 30) << "the figure stands in preview " << k;
    // Whole: a head of skin above its uniform, in the figure's colours (the
    // uniforms themselves are dark), head and feet inside the preview.
    const UniformPreview& v = preview(k);
    draw(false);
    const std::vector<u32> plain = kvtest::back_buffer_pixels(v.x1, v.y1, v.x2, v.y2);
    frame();
    const kvtest::FigureLook f =
        kvtest::figure_look(plain, kvtest::back_buffer_pixels(v.x1, v.y1, v.x2, v.y2), v.x2 - v.x1 + 1);
    EXPECT_GT(f.skin_in_top, 3) << "preview " << k << ": " << f.describe();
    EXPECT_GE(f.colours, 3u) << "preview " << k << ": " << f.describe();
    EXPECT_GT(f.top, 0) << "the head cut at the top of preview " << k;
    EXPECT_LT(f.bottom, v.y2 - v.y1) << "the feet cut at the bottom of preview " << k;
  }
  // The Italian place: one waiter uniform, none for captains.
  report_panel.position = 2;
  frame();
  EXPECT_EQ(page().previewed, 2);
  EXPECT_EQ(preview(2).uniform, uniform_named("Waiter vest"));
  EXPECT_FALSE(next_of(2).enabled || prev_of(2).enabled) << "one suitable uniform";
  EXPECT_EQ(preview(1).body_actor(), nullptr) << "no captain uniform, no figure";
  // A kind with no uniform ignores its arrows (enabled to try them).
  next_of(1).enable();
  click_button(next_of(1));
  EXPECT_EQ(italian->get_uniform(kUnitCaptain), 0);
  // The whole company: the figures go, the arrows only flip their state.
  report_panel.kind = RepoIn::company_kind;
  frame();
  EXPECT_EQ(page().previewed, 0);
  for (i32 k = 0; k < UP::kPreviews; ++k) EXPECT_EQ(preview(k).body_actor(), nullptr);
  const u16 vest = pot_->get_uniform(kUnitServer);
  next_of(2).enable();
  click_button(next_of(2));
  EXPECT_EQ(pot_->get_uniform(kUnitServer), vest);
  EXPECT_EQ(italian->get_uniform(kUnitServer), u16(uniform_named("Waiter vest")));
  EXPECT_EQ(figure_pixels(0), 0);
  // Another section renders no figures.
  report_panel.kind = RepoIn::restaurant_kind, report_panel.position = 1;
  frame();
  ASSERT_GT(figure_pixels(0), 30);
  click_button(page().tabs[UP::loan]);
  EXPECT_EQ(figure_pixels(0), 0);
}

TEST_F(ManageUniforms, AFemaleFigureTurnsMaleForAManOnlyUniform) {
  open_uniforms();
  // The waiter's figure made a woman by her radio.
  ASSERT_TRUE(female_of(2).enabled);
  click_button(female_of(2));
  ASSERT_EQ(preview(2).gender, 2);
  EXPECT_TRUE(female_of(2).pushed && !male_of(2).pushed);
  EXPECT_EQ(pot_->get_uniform(kUnitServer), u16(uniform_named("Waiter vest"))) << "a radio changes no uniform";
  const Actor* woman = preview(2).body_actor();
  ASSERT_NE(woman, nullptr);
  EXPECT_EQ(woman->def, model_res.get_body(model_res.search_body("BODY_VEST_F", 0))->get_model());
  // The shirt stored elsewhere, another restaurant chosen and back: a man.
  pot_->set_uniform(kUnitServer, u16(uniform_named("Waiter shirt")));
  report_panel.kind = RepoIn::company_kind;
  frame();
  report_panel.kind = RepoIn::restaurant_kind;
  frame();
  EXPECT_EQ(preview(2).gender, 1);
  ASSERT_NE(preview(2).body_actor(), nullptr);
  EXPECT_EQ(preview(2).body_actor()->def, model_res.get_body(model_res.search_body("BODY_SHIRT_M", 0))->get_model());
  EXPECT_FALSE(male_of(2).enabled || female_of(2).enabled);
  EXPECT_TRUE(male_of(2).pushed);
}

// ---- end to end ------------------------------------------------------------------------------

TEST_F(ManageUniforms, AsAPlayerDressesTheWaiters) {
  Unit* waiter = hire_waiter();
  ASSERT_NE(waiter, nullptr);
  waiter->f.look.model = u16(model_res.search_body("BODY_VEST_M", 0));
  pot_->change_uniform(kUnitServer, u16(uniform_named("Waiter vest")));
  input.key(widgettest::kKeyF2);
  frame();
  input.key_up(widgettest::kKeyF2);
  frame();
  ASSERT_TRUE(report_panel.is_visible());
  click_button(report_panel.tabs[RepoIn::management]);
  click_button(page().tabs[UP::uniforms]);
  frame();
  ASSERT_EQ(report_panel.list_mode, 0);
  ASSERT_EQ(report_panel.kind, RepoIn::restaurant_kind);
  ASSERT_EQ(company_->get_firm(report_panel.position), pot_) << "The Copper Pot chosen";
  const Actor* before = preview(2).body_actor();
  ASSERT_NE(before, nullptr);
  const ActorDef* vest_body = before->def;
  // The waiter's next arrow: the shirt, on the figure and on the waiter.
  click_button(next_of(2));
  const i16 shirt = uniform_named("Waiter shirt");
  EXPECT_EQ(pot_->get_uniform(kUnitServer), u16(shirt));
  ASSERT_NE(preview(2).body_actor(), nullptr);
  EXPECT_NE(preview(2).body_actor()->def, vest_body);
  EXPECT_EQ(waiter->f.look.model, u16(model_res.search_body("BODY_SHIRT_M", 0)));
  // Back to the vest, then the woman's radio: only the figure changes.
  click_button(prev_of(2));
  ASSERT_EQ(pot_->get_uniform(kUnitServer), u16(uniform_named("Waiter vest")));
  const u16 body_worn = waiter->f.look.model;
  click_button(female_of(2));
  EXPECT_EQ(preview(2).gender, 2);
  EXPECT_EQ(pot_->get_uniform(kUnitServer), u16(uniform_named("Waiter vest")));
  EXPECT_EQ(waiter->f.look.model, body_worn);
  EXPECT_GT(figure_pixels(2), 30);
  kvtest::dump_back_buffer_if_asked("KV_UNIFORMS_DUMP", 1024, 768);
}

}  // namespace
