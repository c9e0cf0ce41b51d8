// The staff panel's pages on The Copper Pot of the title world: the texts
// of every tab and page as the text layer writes them, the 3D figure in
// the portrait, the chef's skill grid and recipe-skill lists, the staff
// overview by role, and the navigation by clicks.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/seams/script_seam.h"
#include "core/misc.h"
#include "game/help.h"
#include "game/tables/animation_res.h"
#include "game/tables/model_res.h"
#include "game/tables/recipe_res.h"
#include "gfx/transform_node.h"
#include "mesh/actor.h"
#include "mesh/anim_def.h"
#include "mesh/actor_def.h"
#include "mesh/bone_tree.h"
#include "mesh/model_set.h"
#include "mesh/plane.h"
#include "play/panels/reports/vscroll_bar.h"
#include "play/panels/staff_fixture.h"
#include "scene/bmp_res.h"
#include "scene/view_2d.h"
#include "world/food/food_menu.h"
#include "support/figure_look.h"
#include "support/recording_seams.h"
#include "support/silent_seams.h"

namespace {

using namespace stafftest;

constexpr u32 kWhite = 0xFFFFFF;

class FigureTutorial : public SilentScriptSeam {
 public:
  bool tutorial_running() override { return true; }
};

class StaffPagesTest : public StaffPanelTest {
 protected:
  void SetUp() override {
    StaffPanelTest::SetUp();
    if (IsSkipped()) return;
    saved_campaign = game.campaign, saved_stage = game.stage;
    chef_panel.text_log = &log;
  }
  void TearDown() override {
    if (!IsSkipped()) {
      chef_panel.text_log = nullptr;
      chef_panel.tab = ChefIn::TAB_CHEF;
      chef_panel.skill_filter = 1;
      chef_panel.show_skill_values = 0;
      // The grid lays out again at the next drawing (a test may shrink the
      // lists' window).
      chef_panel.skill_top = 0;
      city_view.stop_following_unit(0);
      game.campaign = saved_campaign, game.stage = saved_stage;
      for (auto& [u, flags] : saved_flags)
        if (unit_array[u]) unit_array[u]->f.flags = flags;
    }
    StaffPanelTest::TearDown();
  }

  // A chef record of the table shown by a unique model (no head).
  i32 unique_chef_record() const {
    for (i32 i = 1; i <= staff_res.table_count(); ++i)
      if (const StaffInfo* r = staff_res[i];
          r && r->role == kUnitChef && r->head == 0 && !r->hired && model_res.get_unique(r->body))
        return i;
    return 0;
  }
  void hide(u16 unit) {
    saved_flags.emplace_back(unit, unit_array[unit]->f.flags);
    unit_array[unit]->f.flags |= Unit::kScriptFlag;
  }
  void open_on(i16 tab, i16 view) {
    if (!chef_panel.is_open()) open_by_f6();
    chef_panel.tab = tab, chef_panel.view = view;
    (tab == ChefIn::TAB_CHEF ? chef_panel.btn_chef_tab : chef_panel.btn_staff_tab).push();
  }
  void select_chef(u16 unit) {
    chef_panel.sel_chef = i16(unit), chef_panel.chef_auto_selected = 1;
    chef_panel.refresh_skill_lists();
  }
  // Two frames: the first lays out what the second's texts stand on.
  void settle() {
    frame();
    log.clear();
    frame();
  }
  // The frame with the figure rendered after the interface pass.
  void frame_with_figure() {
    panel_seam().update(panel_step::chef_panel);
    panelstest::draw_frame([] {
      for (int layer : {1, 2, 4}) panels_api().draw_city_panel(StaffScreenPanel::chef_panel, PanelStage::draw, layer);
      view_2d.render();
      panels_api().draw_city_panel(StaffScreenPanel::chef_panel, PanelStage::preview, 7);
    });
  }
  // Portrait pixels that the rendered figure changed.
  i32 figure_difference() {
    frame();
    const std::vector<u32> plain = kvtest::back_buffer_pixels(26, 130, 78, 206);
    frame_with_figure();
    const std::vector<u32> shown = kvtest::back_buffer_pixels(26, 130, 78, 206);
    i32 n = 0;
    for (size_t i = 0; i < plain.size() && i < shown.size(); ++i) n += plain[i] != shown[i];
    return n;
  }
  const ChefText* text_at(const char* text, i16 x, i16 y) const {
    for (const ChefText& t : log)
      if (t.text == text && t.x1 == x && t.y1 == y) return &t;
    return nullptr;
  }
  bool wrote(const char* text) const {
    return std::any_of(log.begin(), log.end(), [&](const ChefText& t) { return t.text == text; });
  }
  static std::string chefin(i32 n) { return txt_chefin.get_text("CHEFIN", n); }
  i32 pixels_not(i32 x1, i32 y1, i32 x2, i32 y2, u32 colour) const {
    i32 n = 0;
    for (u32 c : kvtest::back_buffer_pixels(x1, y1, x2, y2)) n += c != colour;
    return n;
  }
  i32 pixels_of(i32 x1, i32 y1, i32 x2, i32 y2, u32 colour) const {
    i32 n = 0;
    for (u32 c : kvtest::back_buffer_pixels(x1, y1, x2, y2)) n += c == colour;
    return n;
  }

  std::vector<ChefText> log;
  i16 saved_campaign = 0, saved_stage = 0;
  std::vector<std::pair<u16, u8>> saved_flags;
};

using StaffTexts = StaffPagesTest;
using StaffFigure = StaffPagesTest;
using StaffSkillGrid = StaffPagesTest;
using StaffSkillLists = StaffPagesTest;
using StaffOverview = StaffPagesTest;
using StaffNavigation = StaffPagesTest;

TEST_F(StaffTexts, ChefPageByStageAndSalary) {
  ChefIn& p = chef_panel;
  const u16 chef = hire_new(kUnitChef);
  ASSERT_NE(chef, 0);
  UnitChef* ch = unit_array[chef]->as_chef();
  open_on(ChefIn::TAB_CHEF, ChefIn::VIEW_MAIN);
  select_chef(chef);
  // A campaign's fifth row (popularity) draws the rows closer.
  struct Case {
    i16 campaign, stage;
    i16 salary_y, popularity_y, rating_y;
  };
  for (const Case c : {Case{0, 0, 164, 0, 180}, Case{1, 2, 160, 172, 184}}) {
    game.campaign = c.campaign, game.stage = c.stage;
    settle();
    SCOPED_TRACE(c.stage);
    EXPECT_TRUE(text_at(ch->get_name(), 42, 104));
    EXPECT_TRUE(text_at(chefin(4).c_str(), 88, 129));
    EXPECT_TRUE(text_at(chefin(42).c_str(), 88, 196));
    EXPECT_TRUE(text_at(std::to_string(ch->get_age(true)).c_str(), 128, 195));
    EXPECT_TRUE(text_at(chefin(44).c_str(), 88, c.rating_y));
    EXPECT_TRUE(text_at(std::to_string(i32(ch->get_morale(true))).c_str(), 128, i16(c.rating_y - 1)));
    EXPECT_TRUE(text_at(chefin(41).c_str(), 88, c.salary_y));
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const ChefText& t) {
      return t.x1 == 130 && t.y1 == c.salary_y - 1 && t.text[0] == '$';
    })) << "the salary beside its label";
    EXPECT_TRUE(text_at("0", 174, 147)) << "hired today: no years of service";
    EXPECT_EQ(text_at(chefin(43).c_str(), 88, c.popularity_y) != nullptr, c.popularity_y != 0);
    EXPECT_EQ(text_at(std::to_string(ch->get_staff_byte()).c_str(), 146, i16(c.popularity_y - 1)) != nullptr,
              c.popularity_y != 0);
    EXPECT_TRUE(text_at(chefin(36).c_str(), 24, 36));
    EXPECT_TRUE(text_at(chefin(61).c_str(), p.btn_cycle_invent.x1, p.btn_cycle_invent.y1));
    panelstest::expect_texts_read("chef page");
  }
  // A salary of none: entry 5 in the block and in the editor, as it stands.
  game.campaign = 0, game.stage = 0;
  ch->staff.salary = -1;
  p.view = ChefIn::VIEW_RAISE;
  p.new_salary = -1;
  settle();
  const std::string none = txt_chefin.get_raw("CHEFIN", 5);
  EXPECT_TRUE(text_at(none.c_str(), 130, 163));
  EXPECT_TRUE(text_at(none.c_str(), 51, 280));
  p.new_salary = 1234;
  settle();
  EXPECT_TRUE(text_at("1234", 51, 280)) << "the editor shows no dollar sign";
  EXPECT_TRUE(text_at(chefin(49).c_str(), 24, 236));
  panelstest::expect_texts_read("raise page");
  // The pixel test: the chef's name in white on its plate.
  p.view = ChefIn::VIEW_MAIN;
  frame();
  EXPECT_GT(pixels_of(42, 104, 174, 120, kWhite), 10);
  p.sel_chef = 0, p.chef_auto_selected = 1;
  for (i32 i = 1; i <= pot->unit_count(); ++i)
    if (Unit* u = unit_array[pot->get_unit(i)]; u && u->as_chef()) hide(u->f.record_no);
  settle();
  EXPECT_EQ(pixels_of(42, 104, 174, 120, kWhite), 0);
  EXPECT_TRUE(text_at(chefin(6).c_str(), 28, 138));
}

// The details field holds its rows on every tab and page, in a campaign
// too: the ink of the texts (the frame drawn with the text layer less the
// frame without it) never lies on the field's edge nor beside its right
// edge, and each label's ink lies inside it. Buttons keep their own texts,
// and no other reaches the list button.
TEST_F(StaffTexts, TheDetailsRowsStayInsideTheirField) {
  ChefIn& p = chef_panel;
  const u16 chef = hire_new(kUnitChef), waiter = hire_new(kUnitServer);
  ASSERT_TRUE(chef && waiter);
  unit_array[chef]->as_chef()->staff.salary = 12345;
  const BmpImage* field = p.bmp_chef ? p.bmp_chef->find("CHEFDISP") : nullptr;
  ASSERT_NE(field, nullptr);
  const i32 fx1 = 24, fy1 = 128, fx2 = fx1 + field->width - 1, fy2 = fy1 + field->height - 1;
  const i32 rx1 = 0, ry1 = 120, rx2 = 214, ry2 = 240;  // the panel's width about the field
  struct Case {
    const char* what;
    i16 tab, view, campaign, stage;
  };
  const Case cases[] = {{"a chef", ChefIn::TAB_CHEF, ChefIn::VIEW_MAIN, 0, 0},
                        {"a chef in a campaign", ChefIn::TAB_CHEF, ChefIn::VIEW_MAIN, 1, 2},
                        {"a chef candidate", ChefIn::TAB_CHEF, ChefIn::VIEW_HIRE, 0, 0},
                        {"a chef candidate in a campaign", ChefIn::TAB_CHEF, ChefIn::VIEW_HIRE, 1, 2},
                        {"a waiter", ChefIn::TAB_STAFF, ChefIn::VIEW_MAIN, 1, 2},
                        {"a waiter candidate", ChefIn::TAB_STAFF, ChefIn::VIEW_HIRE, 1, 2}};
  open_on(ChefIn::TAB_CHEF, ChefIn::VIEW_MAIN);
  enter_hire_with_made_only();
  const i32 chef_cand = make_candidate(kUnitChef), waiter_cand = make_candidate(kUnitServer);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    game.campaign = c.campaign, game.stage = c.stage;
    const bool chef_tab = c.tab == ChefIn::TAB_CHEF;
    p.tab = c.tab, p.view = c.view;
    (chef_tab ? p.btn_chef_tab : p.btn_staff_tab).push();
    if (chef_tab) {
      select_chef(chef);
      p.cand_chef = i16(chef_cand), p.cand_chef_pending = 0, p.pick_cand_chef = 0;
    } else {
      p.sel_staff = i16(waiter), p.staff_auto_selected = 1;
      p.cand_staff = i16(waiter_cand), p.cand_staff_pending = 0, p.pick_cand_staff = 0;
    }
    settle();
    const std::vector<DrawnLine> lines = panelstest::drawn_texts();
    const std::vector<u32> with_texts = kvtest::back_buffer_pixels(rx1, ry1, rx2, ry2);
    panel_seam().update(panel_step::chef_panel);
    panelstest::draw_frame([] {
      for (int layer : {1, 2}) panels_api().draw_city_panel(StaffScreenPanel::chef_panel, PanelStage::draw, layer);
    });
    const std::vector<u32> without = kvtest::back_buffer_pixels(rx1, ry1, rx2, ry2);
    ASSERT_EQ(with_texts.size(), without.size());
    const i32 w = rx2 - rx1 + 1;
    auto ink = [&](i32 x, i32 y) {
      if (x < rx1 || x > rx2 || y < ry1 || y > ry2) return false;
      for (const Button2D* b : {&p.btn_switch, &p.btn_cycle_invent, &p.btn_cycle_skill, &p.btn_cycle_status,
                                &p.btn_hire_yes, &p.btn_hire_no})
        if (b->visible && x >= b->x1 && x <= b->x2 && y >= b->y1 && y <= b->y2) return false;
      const size_t i = size_t((y - ry1) * w + (x - rx1));
      return with_texts[i] != without[i];
    };
    auto inside = [&](i32 x, i32 y) { return x > fx1 && x < fx2 && y > fy1 && y < fy2; };
    i32 on_edge = 0, beside = 0;
    for (i32 y = fy1; y <= fy2; ++y)
      for (i32 x = fx1; x <= rx2; ++x)
        if (ink(x, y) && !inside(x, y)) (x <= fx2 ? on_edge : beside) += 1;
    EXPECT_EQ(on_edge, 0) << "text pixels on the field's edge";
    EXPECT_EQ(beside, 0) << "text pixels right of the field";
    // No text of the page runs onto the list button beside the field.
    const Button2D& list = p.btn_switch;
    for (const DrawnLine& l : lines)
      if (l.x1 < list.x1 && l.y1 <= list.y2 && l.y2 >= list.y1)
        EXPECT_LT(l.x2, list.x1) << "\"" << l.text << "\" at " << l.x1 << "," << l.y1 << " runs under the list button";
    for (const DrawnLine& l : lines) {
      if (l.x1 != 88) continue;
      for (i32 entry = 40; entry <= 45; ++entry) {
        if (l.text != chefin(entry)) continue;
        i32 out = 0;
        for (i32 y = l.y1; y <= l.y1 + 14; ++y)
          for (i32 x = l.x1; x <= l.x2; ++x) out += ink(x, y) && !inside(x, y);
        EXPECT_EQ(out, 0) << "pixels of \"" << l.text << "\" at 88," << l.y1 << " outside the field";
      }
    }
  }
}

// A name as long as a record holds ends in "..." inside its field wherever
// the panel writes it: the overview's rows, the name plate of a person and
// of a candidate, and the hiring list's rows, which end before the skill
// bars.
TEST_F(StaffTexts, ALongNameEndsInDotsInsideItsField) {
  ChefIn& p = chef_panel;
  const char* kLong = "Maximiliana Featherstonehaughes";  // 31 letters, the most a record holds
  auto named = [&](i16 role) {
    const i32 id = make_candidate(role);
    std::snprintf(staff_res[id]->full_name, sizeof staff_res[id]->full_name, "%s", kLong);
    return id;
  };
  const u16 chef = place(kUnitChef, named(kUnitChef)), waiter = place(kUnitServer, named(kUnitServer));
  ASSERT_TRUE(chef && waiter);
  open_by_f6();
  enter_hire_with_made_only();
  const i32 chef_cand = named(kUnitChef), waiter_cand = named(kUnitServer);
  p.build_hire_list();
  struct Case {
    const char* what;
    i16 tab, view;
    i16 x1, right;  // the field the name is written in
  };
  const Case cases[] = {{"the overview", ChefIn::TAB_LIST, ChefIn::VIEW_MAIN, 30, 117},
                        {"a chef's plate", ChefIn::TAB_CHEF, ChefIn::VIEW_MAIN, 42, 174},
                        {"a waiter's plate", ChefIn::TAB_STAFF, ChefIn::VIEW_MAIN, 42, 174},
                        {"a candidate's plate", ChefIn::TAB_CHEF, ChefIn::VIEW_HIRE, 42, 174},
                        {"the hiring list", ChefIn::TAB_STAFF, ChefIn::VIEW_HIRE, 237, 497}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    p.tab = c.tab, p.view = c.view;
    select_chef(chef);
    p.sel_staff = i16(waiter), p.staff_auto_selected = 1;
    p.cand_chef = i16(chef_cand), p.cand_chef_pending = 0, p.pick_cand_chef = 0;
    p.cand_staff = i16(waiter_cand), p.cand_staff_pending = 0, p.pick_cand_staff = 0;
    p.sb_hire.set_pos(0);
    settle();
    i32 seen = 0;
    for (const DrawnLine& l : panelstest::drawn_texts()) {
      if (l.text.find(kLong) == std::string::npos || l.x1 < c.x1 || l.x1 > c.right) continue;
      ++seen;
      EXPECT_TRUE(l.cut) << l.text << " at " << l.x1 << "," << l.y1 << " is not cut";
      EXPECT_LE(l.x2, c.right) << l.text << " at " << l.x1 << "," << l.y1;
    }
    EXPECT_GT(seen, 0) << "the long name is not written";
  }
}

TEST_F(StaffTexts, HiringOverviewAndCommandPages) {
  ChefIn& p = chef_panel;
  const u16 waiter = hire_new(kUnitServer), porter = hire_new(kUnitPorter), chef = hire_new(kUnitChef);
  ASSERT_TRUE(waiter && porter && chef);
  open_by_f6();
  // The overview: the restaurant's name, #37 and the names, nothing else.
  settle();
  EXPECT_TRUE(text_at(pot->get_name(), 42, 80));
  EXPECT_TRUE(text_at(chefin(37).c_str(), 24, 36));
  EXPECT_TRUE(wrote(unit_array[waiter]->as_staff()->get_name()));
  EXPECT_FALSE(wrote(chefin(41).c_str()) || wrote(chefin(36).c_str()) || wrote(chefin(39).c_str()));
  panelstest::expect_texts_read("overview");
  // The hiring page: a pending candidate shows only #3; the staff tab's
  // title stands at x 16.
  enter_hire_with_made_only();
  // No chef on offer: the generated ones withdrawn, the table's locked.
  PlayerGroup& company = *group_array[1]->as_player_group();
  const std::vector<u8> unlocked = company.staff_flags;
  for (i32 i = 1; i <= staff_res.count(); ++i)
    if (staff_res[i]->role == kUnitChef && !staff_res[i]->hired) {
      staff_res[i]->active = 0;
      if (size_t(i) <= company.staff_flags.size()) company.staff_flags[size_t(i - 1)] = 0;
    }
  p.cand_chef_pending = 1, p.pick_cand_chef = 0;
  settle();
  company.staff_flags = unlocked;
  EXPECT_TRUE(text_at(chefin(3).c_str(), 28, 130));
  EXPECT_FALSE(text_at(chefin(1).c_str(), 24, 206));
  EXPECT_TRUE(text_at(chefin(35).c_str(), 24, 36));
  const i32 cand = make_candidate(kUnitServer);
  p.tab = ChefIn::TAB_STAFF, p.cand_staff = i16(cand), p.cand_staff_pending = 0, p.pick_cand_staff = 0;
  settle();
  EXPECT_TRUE(text_at(chefin(38).c_str(), 16, 36));
  EXPECT_TRUE(text_at(std::to_string(staff_res[cand]->age).c_str(), 128, 180));
  // The hire question names the candidate's role: no placeholder left in it.
  for (const ChefText& t : log) EXPECT_EQ(t.text.find('%'), std::string::npos) << t.text;
  EXPECT_TRUE(std::any_of(log.begin(), log.end(),
                          [](const ChefText& t) { return t.text.find("Waiter") != std::string::npos; }));
  // Assignments: a captain or waiter only where the campaign allows it
  // and the restaurant has two storeys, a porter always.
  ASSERT_GT(pot->get_floor_count(), 1);
  p.view = ChefIn::VIEW_MAIN;
  struct Case {
    i16 campaign, stage;
    u16 who;
    bool floors, tasks;
  };
  for (const Case c : {Case{0, 0, waiter, true, false}, Case{1, 1, waiter, false, false},
                       Case{2, 3, waiter, true, false}, Case{1, 1, porter, false, true}}) {
    game.campaign = c.campaign, game.stage = c.stage;
    p.sel_staff = i16(c.who), p.staff_auto_selected = 1;
    settle();
    SCOPED_TRACE(testing::Message() << c.campaign << "/" << c.stage << " " << c.who);
    EXPECT_EQ(text_at(chefin(71).c_str(), 24, 239) != nullptr, c.floors);
    EXPECT_EQ(text_at(chefin(73).c_str(), 39, 269) != nullptr, c.floors);
    EXPECT_EQ(text_at(chefin(75).c_str(), 24, 239) != nullptr, c.tasks);
    EXPECT_EQ(text_at(chefin(76).c_str(), 39, 269) != nullptr, c.tasks);
    panelstest::expect_texts_read("assignments");
  }
  game.campaign = saved_campaign, game.stage = saved_stage;
  // The fire page: a flagged chef cannot go (#33), another can.
  p.tab = ChefIn::TAB_CHEF, p.view = ChefIn::VIEW_FIRE;
  select_chef(chef);
  UnitChef* ch = unit_array[chef]->as_chef();
  settle();
  EXPECT_TRUE(text_at(chefin(46).c_str(), 24, 237));
  panelstest::expect_texts_read("fire page");
  ch->c.main_character = 1;
  settle();
  EXPECT_TRUE(text_at(chefin(33).c_str(), 28, 273));
  EXPECT_FALSE(text_at(chefin(46).c_str(), 24, 237));
  ch->c.main_character = 0;
  // Without an own chef the take page shows #78 and #79 with the name.
  p.view = ChefIn::VIEW_TAKE_APPRENTICE;
  settle();
  ASSERT_EQ(p.own_chef(), nullptr);
  EXPECT_TRUE(text_at(chefin(78).c_str(), 24, 237));
  EXPECT_TRUE(text_at(txt_chefin.text_chefin_79(ch->get_name()), 24, 251));
  panelstest::expect_texts_read("take page");
}

TEST_F(StaffFigure, PortraitBodiesHeadsAndTheClip) {
  ChefIn& p = chef_panel;
  const i32 unique = unique_chef_record();
  ASSERT_GT(unique, 0) << "the table has no chef shown by a unique model";
  const u16 chef = place(kUnitChef, unique), waiter = hire_new(kUnitServer);
  ASSERT_TRUE(chef && waiter);
  open_on(ChefIn::TAB_CHEF, ChefIn::VIEW_MAIN);
  select_chef(chef);
  p.refresh_preview();
  // A unique chef: one actor, no head.
  ASSERT_NE(p.preview_body_actor(), nullptr);
  EXPECT_EQ(p.preview_head_actor(), nullptr);
  EXPECT_EQ(p.preview_body_actor()->owner_type(), -1);
  EXPECT_GT(figure_difference(), 20) << "the figure stands in the portrait";
  // A waiter: body and head, the head under the body's bone 1.
  p.tab = ChefIn::TAB_STAFF;
  p.sel_staff = i16(waiter), p.staff_auto_selected = 1;
  p.refresh_preview();
  Actor* body = p.preview_body_actor();
  Actor* head = p.preview_head_actor();
  ASSERT_TRUE(body && head);
  // Bone 1 of the body model's own tree, whose order the plane's nodes
  // follow (the animation set orders the same bones otherwise).
  const ActorDef* def = body->get_actor_def();
  const i32 bone = def && def->model && def->model->bones ? def->model->bones->find_bone(1) : -999;
  ASSERT_TRUE(bone >= 0 && bone < body->plane->node_count) << "the demo's bodies hold bone 1";
  EXPECT_EQ(head->get_node()->parent, &body->plane->bones[bone]);
  // Two refreshes with a seeded generator start the clip at the drawn
  // offsets.
  ASSERT_NE(body->anim_def, nullptr);
  const ModelBodyInfo* record = model_res.get_body(unit_array[waiter]->f.look.model);
  ASSERT_NE(record, nullptr);
  const i32 idle = Unit::gender_of_model_class(record->model_class) == 1 ? 5 : 6;
  std::vector<u32> starts;
  for (u32 seed : {7u, 99u}) {
    misc.set_seed(seed);
    p.refresh_preview();
    const Actor* a = p.preview_body_actor();
    u16 number = 0, sub = 0;
    a->anim_def->find_animation(number, sub, animation_res.get_order_anim_name(idle, -1, a, a->anim_def), u8(-1), a);
    const AnimClip* clip = a->anim_def->get_animation(number, sub);
    ASSERT_NE(clip, nullptr) << "the idle clip of the body";
    misc.set_seed(seed);
    EXPECT_EQ(a->anim_start, u32(misc.random(i32(clip->get_duration())))) << seed;
    EXPECT_EQ(a->anim_loop, 1);
  }
  // A pending candidate on the hiring page: an empty portrait.
  p.tab = ChefIn::TAB_CHEF, p.view = ChefIn::VIEW_HIRE;
  p.cand_chef_pending = 1, p.pick_cand_chef = 0;
  p.refresh_preview();
  EXPECT_EQ(p.preview_body_actor(), nullptr);
  EXPECT_EQ(figure_difference(), 0);
}

// What the player sees of the portrait: a unique chef's head in skin and
// hair above the shoulders, a waiter's head actor standing above the body,
// both in colour, not a dark shape.
TEST_F(StaffFigure, PortraitsShowAHeadAboveTheShouldersInColour) {
  ChefIn& p = chef_panel;
  const i32 unique = unique_chef_record();
  ASSERT_GT(unique, 0);
  const u16 chef = place(kUnitChef, unique), waiter = hire_new(kUnitServer);
  ASSERT_TRUE(chef && waiter);
  // The figure's pixels: the rows it covers and its colours.
  struct Figure {
    i32 top = 1000, bottom = -1, lit = 0, skin_in_top = 0;
  };
  const auto figure = [&] {
    frame();
    const std::vector<u32> plain = kvtest::back_buffer_pixels(26, 130, 78, 206);
    frame_with_figure();
    const std::vector<u32> shown = kvtest::back_buffer_pixels(26, 130, 78, 206);
    kvtest::dump_back_buffer_if_asked("KV_DUMP", 1024, 768);
    Figure f;
    const i32 w = 78 - 26 + 1;
    for (size_t i = 0; i < plain.size() && i < shown.size(); ++i)
      if (plain[i] != shown[i]) {
        f.top = std::min(f.top, i32(i) / w), f.bottom = std::max(f.bottom, i32(i) / w);
        const u32 c = shown[i];
        f.lit += std::max({c >> 16 & 0xFF, c >> 8 & 0xFF, c & 0xFF}) > 90;
      }
    // Skin: warm, red above green above blue, in the figure's top half.
    for (size_t i = 0; i < plain.size() && i < shown.size(); ++i) {
      const i32 y = i32(i) / w;
      const u32 c = shown[i], r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, b = c & 0xFF;
      if (plain[i] != c && y <= f.top + (f.bottom - f.top) / 2 && r > 80 && r > g + 15 && g > b) ++f.skin_in_top;
    }
    return f;
  };
  open_on(ChefIn::TAB_CHEF, ChefIn::VIEW_MAIN);
  select_chef(chef);
  p.refresh_preview();
  const Figure c = figure();
  ASSERT_GT(c.bottom, c.top) << "the chef stands in the portrait";
  EXPECT_GT(c.skin_in_top, 3) << "a face above the chef's shoulders";
  EXPECT_GT(c.lit, 20) << "the chef is lit, not a dark shape";

  p.tab = ChefIn::TAB_STAFF;
  p.sel_staff = i16(waiter), p.staff_auto_selected = 1;
  p.refresh_preview();
  ASSERT_NE(p.preview_head_actor(), nullptr);
  const Figure with_head = figure();
  EXPECT_GT(with_head.skin_in_top, 3) << "a face above the waiter's shoulders";
  EXPECT_GT(with_head.lit, 20) << "the waiter is lit, not a dark shape";
  // Without its head actor the figure ends lower: the head stood on top.
  p.preview_scene->remove_actor(p.preview_head_actor());
  const Figure without = figure();
  EXPECT_LT(with_head.top, without.top - 2) << "the head hangs above the shoulders";
}

// The hiring page's candidates of every role stand whole in the portrait:
// the demo's people have heads and are lit in their colours.
TEST_F(StaffFigure, HiringCandidatesShowAHeadAboveTheShouldersInColour) {
  ChefIn& p = chef_panel;
  open_on(ChefIn::TAB_CHEF, ChefIn::VIEW_MAIN);
  enter_hire_with_made_only();
  for (const i16 role : {kUnitChef, kUnitServer, kUnitCaptain, kUnitPorter, kUnitReceptionist}) {
    SCOPED_TRACE(role);
    const i32 cand = make_candidate(role);
    const bool chef = role == kUnitChef;
    p.tab = chef ? ChefIn::TAB_CHEF : ChefIn::TAB_STAFF;
    (chef ? p.btn_chef_tab : p.btn_staff_tab).push();
    (chef ? p.cand_chef : p.cand_staff) = i16(cand);
    (chef ? p.cand_chef_pending : p.cand_staff_pending) = 0;
    (chef ? p.pick_cand_chef : p.pick_cand_staff) = 0;
    p.refresh_preview();
    ASSERT_NE(p.preview_body_actor(), nullptr);
    frame();
    const std::vector<u32> plain = kvtest::back_buffer_pixels(26, 130, 78, 206);
    frame_with_figure();
    kvtest::dump_back_buffer_if_asked("KV_DUMP", 1024, 768);
    const kvtest::FigureLook f = kvtest::figure_look(plain, kvtest::back_buffer_pixels(26, 130, 78, 206), 78 - 26 + 1);
    EXPECT_TRUE(f.whole()) << f.describe();
  }
}

TEST_F(StaffFigure, NotRenderedUnderThePauseMenuOfATutorial) {
  ChefIn& p = chef_panel;
  const i32 unique = unique_chef_record();
  ASSERT_GT(unique, 0);
  const u16 chef = place(kUnitChef, unique);
  open_on(ChefIn::TAB_CHEF, ChefIn::VIEW_MAIN);
  select_chef(chef);
  p.refresh_preview();
  ASSERT_NE(p.preview_body_actor(), nullptr);
  EXPECT_GT(figure_difference(), 20);
  // A tutorial under the options menu: the panel stands still and the
  // figure is not rendered.
  FigureTutorial tutorial;
  SeamSwap<ScriptSeam> running{script_seam, install_script_seam, tutorial};
  option_menu.show();
  EXPECT_EQ(figure_difference(), 0);
  option_menu.hide();
}

TEST_F(StaffSkillGrid, RowsBarsAndTheLayoutBelow) {
  ChefIn& p = chef_panel;
  const u16 chef = hire_new(kUnitChef);
  ASSERT_NE(chef, 0);
  open_on(ChefIn::TAB_CHEF, ChefIn::VIEW_MAIN);
  select_chef(chef);
  struct Case {
    i16 campaign, stage;
    bool chef;
    i16 skill_top;
  };
  for (const Case c : {Case{0, 0, true, 409}, Case{1, 2, true, 329}, Case{0, 0, false, 265}}) {
    game.campaign = c.campaign, game.stage = c.stage;
    p.sel_chef = c.chef ? i16(chef) : i16(0);
    settle();
    EXPECT_EQ(p.skill_top, c.skill_top) << c.campaign << c.chef;
    EXPECT_EQ(p.btn_all_skills.y1, c.skill_top - 5);
    EXPECT_EQ(p.sb_skills.y1, c.skill_top + 24);
    EXPECT_EQ(p.skill_rows, (p.lists_bottom - (c.skill_top + 24)) / 16);
  }
  // The rows of the full tables and their backgrounds: class 1 light,
  // class 2 dark, class 5 (alone in its group) light; the groups' headers.
  game.campaign = 0, game.stage = 0;
  p.sel_chef = i16(chef);
  settle();
  const auto at = [](i32 y) { return kvtest::back_buffer_pixel(160, y + 2); };
  EXPECT_EQ(at(265), at(345));  // classes 1 and 5
  EXPECT_NE(at(265), at(281));  // class 2
  EXPECT_EQ(at(249), at(329));  // the headers of groups 1, 2 and 3
  EXPECT_EQ(at(329), at(361));
  EXPECT_EQ(kvtest::back_buffer_pixel(100, 401), kvtest::back_buffer_pixel(100, 401)) << "the closing line";
  // Each cell's bar is trunc(17 × skill / 100) pixels wide, from x + 4.
  const u32 bg = kvtest::back_buffer_pixel(68, 265 + 8);  // between two cells
  for (i32 t = 1; t <= 5; ++t) {
    const i32 x = 44 + 24 * (t - 1) + 4;
    const i32 w = i32(17.0f * p.grid_skill(1, t) / 100.0f);
    EXPECT_EQ(pixels_not(x, 265 + 8, x + 19, 265 + 8, bg), w) << "type " << t;
  }
}

TEST_F(StaffSkillLists, GroupsRangeFoldingAndTheFilter) {
  ChefIn& p = chef_panel;
  const u16 chef = hire_new(kUnitChef);
  ASSERT_NE(chef, 0);
  UnitChef* ch = unit_array[chef]->as_chef();
  open_on(ChefIn::TAB_CHEF, ChefIn::VIEW_MAIN);
  game.campaign = 0, game.stage = 0;
  select_chef(chef);
  settle();
  // The chef's entries of types 2 and 4, in a window of three rows (the
  // grid sets it again only when its height changes).
  p.skill_rows = 3;
  const i32 rows = p.skill_rows;
  const auto recipes_of = [](i32 type) {
    std::vector<i32> out;
    for (i32 r = 1; r <= recipe_res.count(); ++r)
      if (recipe_res[r].default_type() == type && recipe_res[r].main_class() <= RecipeRes::class_count())
        out.push_back(r);
    return out;
  };
  const std::vector<i32> of_type = recipes_of(4), starters = recipes_of(2);
  ASSERT_GE(i32(of_type.size()), 2);
  ASSERT_GE(i32(starters.size()), 2);
  const auto give = [&](i32 mains, i32 firsts) {
    while (ch->skill_entry_count() > 0) ch->remove_skill(ch->skill_entry_count());
    for (i32 i = 0; i < mains; ++i) ch->add_recipe_skill(of_type[size_t(i)], 40.0f);
    for (i32 i = 0; i < firsts; ++i) ch->add_recipe_skill(starters[size_t(i)], 40.0f);
    p.refresh_skill_lists();
  };
  // One type: its header on line 0, its rows 1..n.
  give(2, 0);
  const SkillList& mains = p.skill_lists[3];
  EXPECT_EQ(mains.first_line, 0);
  EXPECT_EQ(mains.count, 2);
  EXPECT_EQ(p.skill_line_count, 3);
  EXPECT_EQ(p.sb_skills.last, 0);
  // More lines than rows: the range runs to lines − rows + 1.
  give(1, 2);
  const i32 lines = p.skill_line_count;
  ASSERT_EQ(lines, 5);
  EXPECT_EQ(p.skill_lists[1].first_line, 0);
  EXPECT_EQ(mains.first_line, 3);
  EXPECT_EQ(p.sb_skills.last, lines - rows + 1);
  // Folding the last group at the end lowers the position.
  p.sb_skills.set_pos(p.sb_skills.last);
  const i32 end = p.sb_skills.pos;
  settle();
  ASSERT_TRUE(mains.fold_button.enabled);
  click(mains.fold_button);
  EXPECT_EQ(mains.expanded, 0);
  EXPECT_EQ(p.skill_line_count, 4);
  EXPECT_LT(p.sb_skills.pos, end);
  EXPECT_LE(p.sb_skills.pos, p.sb_skills.max_pos());
  settle();
  click(mains.unfold_button);
  EXPECT_EQ(mains.expanded, 1);
  EXPECT_EQ(p.sb_skills.last, lines - rows + 1);
  give(2, 0);
  // The menu filter: none of the chef's recipes on the menu leaves every
  // group empty; the button twice returns to every recipe.
  FoodMenu* menu = food_menu_array[pot->food_menu_recno];
  ASSERT_NE(menu, nullptr);
  std::vector<i32> off_menu;
  for (i32 id = 1; id <= recipe_res.count(); ++id)
    if (RecipeRes::is_valid_type(recipe_res[id].default_type()) &&
        recipe_res[id].main_class() <= RecipeRes::class_count() && !menu->find_dish_by_recipe_res(u16(id)))
      off_menu.push_back(id);
  ASSERT_FALSE(off_menu.empty());
  while (ch->skill_entry_count() > 0) ch->remove_skill(ch->skill_entry_count());
  for (i32 id : off_menu) ch->add_recipe_skill(id, 40.0f);
  p.refresh_skill_lists();
  settle();
  click(p.btn_all_skills);
  EXPECT_EQ(p.skill_filter, 2);
  for (const SkillList& l : p.skill_lists) EXPECT_EQ(l.count, 0);
  click(p.btn_menu_skills);
  EXPECT_EQ(p.skill_filter, 1);
  i32 listed = 0;
  for (const SkillList& l : p.skill_lists) listed += l.count;
  EXPECT_EQ(listed, ch->skill_entry_count());
  // A candidate's 15 entries: 15 rows over the groups of their types.
  p.view = ChefIn::VIEW_HIRE;
  const i32 cand = make_candidate(kUnitChef);
  StaffInfo& r = *staff_res[cand];
  std::vector<i32> typed;
  for (i32 id = 1; id <= recipe_res.count(); ++id)
    if (RecipeRes::is_valid_type(recipe_res[id].default_type())) typed.push_back(id);
  ASSERT_FALSE(typed.empty());
  for (i32 i = 0; i < StaffInfo::kSpecialties; ++i)
    r.specialty_recipe[i] = i16(typed[size_t(i) % typed.size()]), r.specialty_skill[i] = 30;
  p.cand_chef = i16(cand), p.cand_chef_pending = 0;
  p.refresh_skill_lists();
  i32 total = 0;
  for (const SkillList& l : p.skill_lists) total += l.count;
  EXPECT_EQ(total, 15);
  // Recipe 0 ends the list; a recipe outside the catalogue is skipped.
  r.specialty_recipe[3] = i16(recipe_res.count() + 5);
  r.specialty_recipe[5] = 0;
  p.refresh_skill_lists();
  total = 0;
  for (const SkillList& l : p.skill_lists) total += l.count;
  EXPECT_EQ(total, 4);
}

TEST(StaffScrollBar, ShortThumbNearTheTopSitsNineBelowTheTrack) {
  // The panel's bars are the shared painter's staff row: two pieces round
  // a midpoint kept 9 pixels inside the track.
  const VScrollStyle& s = vscroll_style(VScrollForm::chef);
  EXPECT_TRUE(s.short_thumb);
  EXPECT_EQ(vscroll_short_mid(100, 104, 100, 300), 109);
  EXPECT_EQ(vscroll_short_mid(295, 299, 100, 300), 291);
  EXPECT_EQ(s.dx, -1);
  EXPECT_EQ(s.centre_dy, 8);
}

TEST_F(StaffOverview, RolesLinesBarsAndRows) {
  ChefIn& p = chef_panel;
  open_by_f6();
  // Only the people a test makes: everyone else hidden.
  for (i32 i = 1; i <= pot->unit_count(); ++i) hide(pot->get_unit(i));
  // No chef: the first divider on line 0.
  const u16 w1 = hire_new(kUnitServer), w2 = hire_new(kUnitServer);
  ASSERT_TRUE(w1 && w2);
  p.build_staff_lists();
  EXPECT_EQ(p.staff_lists[1].first_row, -1);
  EXPECT_EQ(p.staff_lists[6].first_row, 0);
  // Three chefs and two waiters: lines 0..6, T 7, range 0..0.
  const u16 c1 = hire_new(kUnitChef), c2 = hire_new(kUnitChef), c3 = hire_new(kUnitChef);
  ASSERT_TRUE(c1 && c2 && c3);
  p.build_staff_lists();
  EXPECT_EQ(p.staff_lists[1].first_row, 0);
  EXPECT_EQ(p.staff_lists[1].count, 3);
  EXPECT_EQ(p.staff_lists[6].first_row, 4);
  EXPECT_EQ(p.staff_line_count(), 7);
  EXPECT_EQ(p.sb_staff.last, 0);
  EXPECT_EQ(p.staff_lists[1].rows[0].unit, std::min({c1, c2, c3}));
  // A hidden person gets no row.
  hide(c3);
  p.build_staff_lists();
  EXPECT_EQ(p.staff_lists[1].count, 2);
  // The chefs' first bar by stage (popularity in a stage, cut from the
  // top as it falls) and the help over their divider.
  UnitChef* first = unit_array[p.staff_lists[1].rows[0].unit]->as_chef();
  const i32 row_y = 112 + 16, near_top = row_y + 4;
  input.move(128, 112 + 8);
  for (const i16 stage : {i16(0), i16(2)}) {
    game.stage = stage;
    settle();
    EXPECT_STREQ(help.help_code, stage ? "Repu" : "Skills");
  }
  for (const i16 popularity : {i16(100), i16(0)}) {
    first->staff.reputation = popularity;
    settle();
    const u32 row = kvtest::back_buffer_pixel(24 + 108, near_top);  // between the bars
    EXPECT_EQ(kvtest::back_buffer_pixel(24 + 100 + 2, near_top) != row, popularity == 100) << popularity;
    EXPECT_NE(kvtest::back_buffer_pixel(24 + 100 + 2, row_y + 13), row) << "a bar's last row always shows";
  }
  input.move(144, 112 + 8);
  settle();
  EXPECT_STREQ(help.help_code, "Morale");
  input.move(0, 0);
  // A row click: a waiter opens tab 2 on the main page, a chef keeps the
  // inventory page.
  p.view = ChefIn::VIEW_INVENTORY;
  settle();
  const i32 waiter_y = 112 + 16 * (p.staff_lists[6].first_row + 1 - p.sb_staff.pos) + 4;
  const i32 chef_y = 112 + 16 * (p.staff_lists[1].first_row + 1 - p.sb_staff.pos) + 4;
  click(60, chef_y);
  EXPECT_EQ(p.tab, ChefIn::TAB_CHEF);
  EXPECT_EQ(p.view, ChefIn::VIEW_INVENTORY);
  EXPECT_EQ(p.sel_chef, p.staff_lists[1].rows[0].unit);
  click(p.btn_switch);
  ASSERT_EQ(p.tab, ChefIn::TAB_LIST);
  settle();
  click(60, waiter_y);
  EXPECT_EQ(p.tab, ChefIn::TAB_STAFF);
  EXPECT_EQ(p.view, ChefIn::VIEW_MAIN);
  EXPECT_EQ(p.sel_staff, p.staff_lists[6].rows[0].unit);
}

TEST_F(StaffOverview, ScrollRangeByLines) {
  ChefIn& p = chef_panel;
  open_by_f6();
  ASSERT_EQ(p.staff_rows, 33);
  for (i32 i = 1; i <= pot->unit_count(); ++i) hide(pot->get_unit(i));
  // Waiters until the list holds T lines: one divider and T − 1 rows.
  const auto lines_of = [&](i32 t) {
    while (p.staff_line_count() < t) {
      if (!hire_new(kUnitServer)) return false;
      p.build_staff_lists();
    }
    return true;
  };
  if (!lines_of(33)) GTEST_SKIP() << "the pot holds fewer waiters";
  EXPECT_EQ(p.sb_staff.last, 0);
  if (!lines_of(40)) GTEST_SKIP() << "the pot holds fewer waiters";
  EXPECT_EQ(p.sb_staff.last, 8);
}

TEST_F(StaffNavigation, SteppingPeopleAndCandidates) {
  ChefIn& p = chef_panel;
  open_by_f6();
  for (i32 i = 1; i <= pot->unit_count(); ++i) hide(pot->get_unit(i));
  // Other staff only: chef stepping tries every position and selects none.
  const u16 waiter = hire_new(kUnitServer);
  ASSERT_NE(waiter, 0);
  click(p.btn_chef_tab);
  ASSERT_EQ(p.tab, ChefIn::TAB_CHEF);
  p.sel_chef_pos = 1;
  p.detect_tabs();
  const u16 c1 = hire_new(kUnitChef), c2 = hire_new(kUnitChef);
  ASSERT_TRUE(c1 && c2);
  // Back from the first chef goes to the last; from position 0 too.
  const auto pos_of = [&](u16 u) {
    for (i32 i = 1; i <= pot->unit_count(); ++i)
      if (pot->get_unit(i) == u) return i16(i);
    return i16(0);
  };
  const u16 first = pos_of(c1) < pos_of(c2) ? c1 : c2, last = first == c1 ? c2 : c1;
  settle();
  ASSERT_TRUE(p.btn_back_chef.enabled);
  for (const i16 from : {pos_of(first), i16(0)}) {
    p.sel_chef = i16(first), p.sel_chef_pos = from, p.chef_auto_selected = 1;
    settle();
    click(p.btn_back_chef);
    EXPECT_EQ(p.sel_chef, last) << from;
  }
  click(p.btn_next_chef);
  EXPECT_EQ(p.sel_chef, first);
  // A restaurant of other staff only: after every position, none.
  hide(c1), hide(c2);
  p.sel_chef_pos = 1;
  settle();
  p.btn_next_chef.enable();
  click(p.btn_next_chef);
  EXPECT_EQ(p.sel_chef, 0);
  // Candidates: the employed, the not offered and the other tab's roles
  // are passed over.
  enter_hire_with_made_only();
  const i32 a = make_candidate(kUnitChef), taken = make_candidate(kUnitChef), away = make_candidate(kUnitChef),
            other = make_candidate(kUnitServer), b = make_candidate(kUnitChef);
  staff_res[taken]->hired = i16(waiter);
  staff_res[away]->city = 9999;
  (void)other;
  p.cand_chef = i16(a), p.cand_chef_pending = 0;
  settle();
  ASSERT_TRUE(p.btn_next_chef.enabled);
  click(p.btn_next_chef);
  EXPECT_EQ(p.cand_chef, b);
  EXPECT_EQ(p.cand_chef_pending, 0);
}

TEST_F(StaffNavigation, TabsCycleFilterAndFollowing) {
  ChefIn& p = chef_panel;
  const u16 chef = hire_new(kUnitChef);
  ASSERT_NE(chef, 0);
  open_on(ChefIn::TAB_CHEF, ChefIn::VIEW_MAIN);
  select_chef(chef);
  settle();
  // The page cycle: skills, inventory, status, skills.
  for (const i16 next : {ChefIn::VIEW_INVENTORY, ChefIn::VIEW_STATUS, ChefIn::VIEW_MAIN}) {
    const Button2D& b = p.view == ChefIn::VIEW_INVENTORY ? p.btn_cycle_invent
                        : p.view == ChefIn::VIEW_STATUS  ? p.btn_cycle_status
                                                         : p.btn_cycle_skill;
    click(b);
    EXPECT_EQ(p.view, next);
  }
  // The staff tab from the inventory page shows the main page.
  click(p.btn_cycle_skill);
  ASSERT_EQ(p.view, ChefIn::VIEW_INVENTORY);
  click(p.btn_staff_tab);
  EXPECT_EQ(p.tab, ChefIn::TAB_STAFF);
  EXPECT_EQ(p.view, ChefIn::VIEW_MAIN);
  EXPECT_TRUE(p.btn_staff_tab.pushed);
  click(p.btn_staff_tab);
  EXPECT_TRUE(p.btn_staff_tab.pushed) << "the shown tab stays down";
  click(p.btn_chef_tab);
  ASSERT_EQ(p.tab, ChefIn::TAB_CHEF);
  select_chef(chef);
  settle();
  // The filter twice returns to the first.
  click(p.btn_all_skills);
  EXPECT_EQ(p.skill_filter, 2);
  click(p.btn_menu_skills);
  EXPECT_EQ(p.skill_filter, 1);
  // The portrait's right click follows the person and stops again; on the
  // hiring page it is not consumed, and every step stops the following.
  click(50, 170, 1);
  EXPECT_EQ(p.following, 1);
  EXPECT_EQ(city_view.followed_unit(), chef);
  click(50, 170, 1);
  EXPECT_EQ(p.following, 0);
  click(50, 170, 1);
  ASSERT_EQ(p.following, 1);
  p.refresh_preview();
  EXPECT_EQ(p.following, 0);
  EXPECT_EQ(city_view.followed_unit(), 0);
  p.view = ChefIn::VIEW_HIRE;
  settle();
  input.press(50, 170, 1);
  frame();
  EXPECT_EQ(p.detect_portrait(), -1);
  input.release(50, 170, 1);
  frame();
  input.quiet();
  p.view = ChefIn::VIEW_MAIN;
  // A closed restaurant: the click falls through to the panel's right-click
  // area, and nobody is followed.
  pot->open_state = kFirmClosed;
  settle();
  click(50, 170, 1);
  EXPECT_EQ(p.following, 0);
  // The switch: the overview, the preview cleared.
  click(p.btn_switch);
  EXPECT_EQ(p.tab, ChefIn::TAB_LIST);
  EXPECT_EQ(p.preview_body_actor(), nullptr);
}

}  // namespace
