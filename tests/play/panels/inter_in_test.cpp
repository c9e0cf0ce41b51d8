// The interior build panel: its tables (pages, categories, locks, grid,
// effects) as tables of cases, then the panel inside The Copper Pot drawn
// into the offscreen frame and driven by clicks through the city view's
// input, from the bottom bar's interior button to a bought table set.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "api/panels_api.h"
#include "app/interface_texts.h"
#include "app/mouse.h"
#include "app/sys.h"
#include "gfx/matrix4.h"
#include "gfx/texture.h"
#include "gfx/texture_2d.h"
#include "gfx/texture_manager.h"
#include "mesh/actor.h"
#include "scene/view3d.h"
#include "scene/view_2d.h"
#include "ui/panel_actor_list.h"
#include "world/firm/firm_finance.h"
#include "world/firm/item.h"
#include "world/firm/item_array.h"
#include "world/firm/item_set.h"
#include "core/screen_mode.h"
#include "game/game.h"
#include "game/help.h"
#include "game/tables/furni_res.h"
#include "game/tables/item_res.h"
#include "game/tables/item_set_res.h"
#include "game/tables/room_res.h"
#include "game/tables/texture_table.h"
#include "play/panels/bars/bot_bar_in.h"
#include "play/panels/bars/inter_in.h"
#include "play/panels/bars/mini_map.h"
#include "play/panels/manage/recipe_in.h"
#include "play/panels/people/chef_in.h"
#include "play/panels/reports/repo_in.h"
#include "play/panels/menus/main_menu.h"
#include "play/panels/menus/option_menu.h"
#include "play/panels/panels_fixture.h"
#include "scene/bmp_res.h"
#include "scene/scene_sector.h"
#include "support/back_buffer_pixel.h"
#include "support/key_light_look.h"
#include "ui/ui_test_util.h"
#include "ui/widget_test_util.h"
#include "view/city_view.h"
#include "world/city/city.h"
#include "world/city/occupier_array.h"
#include "world/firm/firm.h"
#include "world/firm/floor.h"
#include "world/firm/group.h"
#include "world/firm/room.h"

namespace {

using panelstest::PanelsTest;
using Tab = InterIn::Tab;

std::string ids(const std::vector<Tab>& tabs) {
  std::string s;
  for (const Tab& t : tabs) s += std::string(s.empty() ? "" : " ") + t.prefix + std::to_string(t.id);
  return s;
}

TEST(InterCatalogue, PagesAndCategoriesByRoomKind) {
  EXPECT_EQ(ids(InterIn::pages_of(-2)), "m_fur_1 m_dec_2 m_raw_4 m_lg_5 m_oth_6");
  EXPECT_EQ(ids(InterIn::pages_of(1)), "m_eaa_7 m_raw_3");
  EXPECT_EQ(ids(InterIn::pages_of(2)), "m_wc_8 m_raw_3");
  EXPECT_EQ(ids(InterIn::pages_of(3)), "m_wc_9 m_raw_3");
  EXPECT_EQ(ids(InterIn::pages_of(4)), "m_ctr_10 m_raw_3 m_lg_5");
  EXPECT_EQ(ids(InterIn::pages_of(5)), "");
  struct Case {
    i32 page, kind;
    bool feature;
    const char* cats;
  };
  const Case cases[] = {
      {1, -2, true, "s_sts_1 s_lts_2"},
      {2, -2, true, "s_wm_3 s_fp_4 s_tm_5"},
      {3, 1, true, "s_wal_6 s_flo_7"},
      {3, 4, true, "s_flo_7"},  // the open kitchen: floors only
      {4, -2, true, "s_wal_6 s_flo_7 s_roo_8"},
      {5, -2, true, "s_lw_9 s_lf_10 s_lt_11"},
      {5, 4, true, "s_lw_9 s_lf_10"},
      {6, -2, true, "s_rcp_12 s_pf_13"},
      {6, -2, false, "12"},  // one category without a prefix
      {7, 1, true, "14"},
      {10, 4, true, "17"},
      {11, -2, true, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ids(InterIn::categories_of(c.page, c.kind, c.feature)), c.cats) << c.page << " " << c.kind;
}

TEST(InterCatalogue, CampaignLocksAsOneTable) {
  struct Case {
    InterIn::LockInput in;
    bool rooms, locked, p1, p4, p5, p6;
    i16 moved;  // where the open storey's page 1 goes
  };
  const Case cases[] = {
      // A free game and campaign 2 lock nothing.
      {{0, 0, false, 0, 0}, true, false, true, true, true, true, 0},
      {{2, 1, false, 0, 0}, true, false, true, true, true, true, 0},
      // Campaign 1 stages 1 and 2: pages 1, 4, 5, 6 and the rooms locked,
      // the selection moves to page 2.
      {{1, 1, false, 0, 0}, false, true, false, false, false, false, 2},
      {{1, 2, true, 1, 5}, false, true, false, false, false, false, 2},
      // Tutorial 1 at step 12 moves it to page 5, at step 13 page 5 opens.
      {{1, 1, true, 1, 12}, false, true, false, false, false, false, 5},
      {{1, 1, true, 1, 13}, false, true, false, false, true, false, 5},
      {{1, 1, true, 2, 13}, false, true, false, false, false, false, 2},
      // Stages 3 and 4: only the rooms; from stage 5 nothing.
      {{1, 3, false, 0, 0}, false, false, true, true, true, true, 0},
      {{1, 4, false, 0, 0}, false, false, true, true, true, true, 0},
      {{1, 5, false, 0, 0}, true, false, true, true, true, true, 0},
      // Another campaign's early stages lock the pages, not the rooms.
      {{3, 1, false, 0, 0}, true, true, false, false, false, false, 0},
      {{3, 3, false, 0, 0}, true, true, true, true, true, true, 0},
  };
  for (const Case& c : cases) {
    const InterIn::Locks l = InterIn::locks_for(c.in);
    const std::string at = "campaign " + std::to_string(c.in.campaign) + " stage " + std::to_string(c.in.stage) +
                           " tutorial " + std::to_string(c.in.tutorial_id) + " step " +
                           std::to_string(c.in.tutorial_step);
    EXPECT_EQ(l.rooms_enabled, c.rooms) << at;
    EXPECT_EQ(l.pages_locked, c.locked) << at;
    if (l.pages_locked) {
      EXPECT_EQ(l.page1.enabled, c.p1) << at;
      EXPECT_EQ(l.page4.enabled, c.p4) << at;
      EXPECT_EQ(l.page5.enabled, c.p5) << at;
      EXPECT_EQ(l.page6.enabled, c.p6) << at;
      EXPECT_STREQ(l.page1.tooltip, "m_fur_d");
      EXPECT_STREQ(l.page5.tooltip, "m_lg_d");
    }
    EXPECT_EQ(InterIn::moved_page(c.in, -2, 1), c.moved) << at;
    EXPECT_EQ(InterIn::moved_page(c.in, -2, 2), 0) << at;
    EXPECT_EQ(InterIn::moved_page(c.in, 1, 4), 0) << at;  // only on the open storey
  }
  // Tutorial 4 at step 5 moves the set categories to the second.
  EXPECT_EQ(InterIn::moved_category({0, 0, true, 4, 5}, 1), 2);
  EXPECT_EQ(InterIn::moved_category({0, 0, true, 4, 5}, 2), 0);
  EXPECT_EQ(InterIn::moved_category({0, 0, true, 4, 6}, 1), 0);
  EXPECT_EQ(InterIn::moved_category({0, 0, false, 4, 5}, 1), 0);
}

TEST(InterInfo, EffectsBarsThemesAndSetPositions) {
  // At most two rows, the non-zero effects in order.
  struct Rows {
    i16 v[3];
    i32 n, first, second;
  };
  const Rows rows[] = {{{0, 0, 0}, 0, 0, 0}, {{5, 0, 7}, 2, 1, 3}, {{1, 2, 3}, 2, 1, 2}, {{0, 9, 0}, 1, 2, 0}};
  for (const Rows& r : rows) {
    i32 out[2] = {};
    EXPECT_EQ(InterIn::effect_rows(r.v, out), r.n);
    if (r.n > 0) {
      EXPECT_EQ(out[0], r.first);
    }
    if (r.n > 1) {
      EXPECT_EQ(out[1], r.second);
    }
  }
  const i16 members[] = {10, 0, 15};
  EXPECT_EQ(InterIn::running_average(members, 3), 12);
  const i16 truncating[] = {1, 2, 2};
  EXPECT_EQ(InterIn::running_average(truncating, 3), 1);  // 1, 3/2 = 1, 4/3 = 1
  EXPECT_EQ(InterIn::running_average(members, 0), 0);
  EXPECT_EQ(InterIn::bar_width(50), 96);
  EXPECT_EQ(InterIn::bar_width(100), 196);
  EXPECT_EQ(InterIn::bar_width(1), -2);
  EXPECT_STREQ(InterIn::theme_icon(0), "_STEA");
  EXPECT_STREQ(InterIn::theme_icon(15), "_RDC");
  EXPECT_EQ(InterIn::theme_icon(16), nullptr);
  EXPECT_EQ(InterIn::theme_icon(-1), nullptr);
  struct Pos {
    i32 d;
    float x, y;
  };
  // A 2 x 1 member at (3, 4).
  const Pos pos[] = {{0, 4.0f, 4.5f},  {2, -5.0f, 3.0f}, {4, -4.0f, -4.0f},
                     {6, 4.0f, -3.0f}, {1, 0, 0},        {8, 4.0f, 4.5f}};
  for (const Pos& p : pos) {
    float px = -1, py = -1;
    InterIn::member_position(3, 4, 2, 1, p.d, &px, &py);
    EXPECT_FLOAT_EQ(px, p.x) << p.d;
    EXPECT_FLOAT_EQ(py, p.y) << p.d;
  }
}

TEST(InterInLayout, LayoutRecordOfTheSixScreenModes) {
  const i32 expected[6][6] = {{8, 256, 631, 183, 2, 4},   {24, 376, 759, 183, 2, 6},  {8, 544, 1015, 183, 2, 10},
                              {8, 736, 1271, 183, 2, 14}, {8, 800, 1271, 183, 2, 14}, {8, 976, 1591, 183, 2, 19}};
  for (int i = 0; i < kScreenModeCount; ++i) {
    const ScreenMode* m = screen_mode_record(i);
    const i32 got[6] = {m->build_panel_pos[0],  m->build_panel_pos[1],  m->build_panel_size[0],
                        m->build_panel_size[1], m->build_panel_grid[0], m->build_panel_grid[1]};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(got[k], expected[i][k]) << "mode " << i << " value " << k;
  }
}

// The level-0 texels of a 32-bit texture, row by row; empty for another kind.
std::vector<u32> texels(Texture* t) {
  std::vector<u32> out;
  auto* t2 = dynamic_cast<Texture2D*>(t);
  D3DLOCKED_RECT lr{};
  if (!t2 || !t2->texture || FAILED(t2->texture->LockRect(0, &lr, nullptr, D3DLOCK_READONLY))) return out;
  for (u32 y = 0; y < t->height; ++y) {
    const u8* row = static_cast<const u8*>(lr.pBits) + size_t(y) * size_t(lr.Pitch);
    for (u32 x = 0; x < t->width; ++x) {
      u32 v = 0;
      std::memcpy(&v, row + size_t(x) * 4, 4);
      out.push_back(v);
    }
  }
  t2->texture->UnlockRect(0);
  return out;
}

// ---- the panel in The Copper Pot ---------------------------------------------

class InterInTest : public PanelsTest {
 protected:
  void SetUp() override {
    PanelsTest::SetUp();
    if (IsSkipped()) return;
    panelstest::leave_title_menus();
    saved_stage_ = game.stage, saved_campaign_ = game.campaign;
    game.stage = 0, game.campaign = 0;
    clock_.now = 500000;
    reset_mouse();
    // The Copper Pot, or the first restaurant left once a sale took it.
    pot_ = city_view.goto_firm_by_name("The Copper Pot", 1);
    is_pot_ = pot_ != 0;
    for (u16 o : city_view.get_city()->firms)
      if (!pot_ && occupier_array[o] && occupier_array[o]->as_firm()) pot_ = o;
    ASSERT_NE(pot_, 0);
    // A fresh start: no page or category kept from an earlier test.
    interior_panel.selected_page = interior_panel.selected_category = 0;
    city_view.enter_firm_floor(pot_, 1);
    firm_ = city_view.get_viewed_firm();
    ASSERT_NE(firm_, nullptr);
    storey_ = city_view.get_floor();
    ASSERT_NE(storey_, nullptr);
    city_view.record_viewed_firm();
  }
  void TearDown() override {
    if (!IsSkipped()) {
      // A test that stopped before putting the hall back.
      if (kept_hall_) restore_hall(*kept_hall_);
      kept_hall_.reset();
      if (interior_panel.is_visible()) interior_panel.hide();
      city_view.select_room(0);
      city_view.set_view_mode(ViewMode(ViewMode::kCity));
      game.stage = saved_stage_, game.campaign = saved_campaign_;
      reset_mouse();
      main_menu.show();
    }
    PanelsTest::TearDown();
  }
  static void reset_mouse() {
    mouse.queue_read = mouse.queue_write = 0;
    mouse.next_event();
    mouse.held[0] = mouse.held[1] = 0;
    mouse.button[0] = mouse.button[1] = ButtonRecord{};
    mouse.dz = mouse.prev_dz = 0;
    mouse.x = mouse.y = 0;
  }
  // One frame as the game runs it: the strip's update, the drawing steps
  // of the bottom bar and the strip, then the city view's input.
  void frame(u32 ms = 20) {
    clock_.now += ms;
    sys.elapsed_ms = ms;
    interior_panel.update();
    city_view.record_viewed_firm();
    panelstest::draw_frame([] {
      PanelsApi& p = panels_api();
      for (int layer : {1, 2, 4}) {
        p.draw_city_panel(CityScreenPanel::bot_menu_bar, PanelStage::draw, layer);
        p.draw_city_panel(CityScreenPanel::interior_panel, PanelStage::draw, layer);
      }
      // The city view flushes the first pass's 2D before the previews.
      view_2d.render();
      p.draw_city_panel(CityScreenPanel::interior_panel, PanelStage::preview, 7);
    });
    city_view.detect();
    mouse.next_event();
  }
  void event(u32 kind) { mouse.push_mouse_event(kind, clock_.now); }
  void press_at(i32 x, i32 y) {
    mouse.x = x, mouse.y = y;
    event(input_kind::kLeftDown);
    mouse.next_event();
    frame();
  }
  void release_at(i32 x, i32 y) {
    mouse.x = x, mouse.y = y;
    event(input_kind::kLeftUp);
    mouse.next_event();
    frame();
  }
  void click_at(i32 x, i32 y) {
    press_at(x, y);
    release_at(x, y);
    frame(400);
  }
  void click(const Button2D& b) { click_at(b.x1 + 3, b.y1 + 3); }
  void key(u32 code) {
    mouse.push_key_event(input_kind::kKeyDown, code, clock_.now);
    mouse.next_event();
    frame();
    mouse.push_key_event(input_kind::kKeyUp, code, clock_.now);
    mouse.next_event();
  }
  // Opens the strip with the bottom bar's interior button.
  void open_strip() {
    frame();
    click(bot_menu_bar.buttons[BotBarIn::interior]);
    ASSERT_TRUE(interior_panel.is_visible());
    frame();
  }
  static Button2D* tab_with(const std::vector<Button2D*>& list, u32 tag) {
    for (Button2D* b : list)
      if (b->tag == tag) return b;
    return nullptr;
  }
  // Opens the strip, then the page and category by their ids.
  void show_category(i32 page, i32 category) {
    open_strip();
    if (Button2D* p = tab_with(interior_panel.page_tabs, u32(page)); p && interior_panel.page_id() != page) click(*p);
    ASSERT_EQ(interior_panel.page_id(), page);
    if (Button2D* c = tab_with(interior_panel.category_tabs, u32(category));
        c && interior_panel.category_id() != category)
      click(*c);
    ASSERT_EQ(interior_panel.category_id(), category);
  }
  // The camera straight above the storey, the strip below it.
  void look_down() {
    Matrix4 m;
    std::memcpy(&m, storey_->world_matrix, sizeof m);
    D3DVECTOR at{float(storey_->grid_width) * 8, float(storey_->grid_height) * 8, 0};
    point_transform(at, m);
    Camera3D c = city_view.installed_camera();
    c.x = at.x, c.y = at.y, c.z = at.z;
    c.h_dir = 0, c.v_dir = 1.5f, c.dist = 1300;
    city_view.view3d->set_camera(&c);
    city_view.cam_man->finish_move();
    city_view.cam_man->to = Camera3D{};
  }
  // The screen point over a cell's centre; false off the view or behind
  // the strip.
  bool screen_of(i32 cx, i32 cy, i32* sx, i32* sy) {
    Matrix4 m;
    std::memcpy(&m, storey_->world_matrix, sizeof m);
    D3DVECTOR p{float(cx) * 16 + 8, float(cy) * 16 + 8, 0};
    point_transform(p, m);
    i32 vx = 0, vy = 0;
    View3D* v = city_view.view3d;
    if (!v->project_point(p, &vx, &vy, nullptr) || !v->viewport_to_screen(vx, vy, sx, sy)) return false;
    return *sy > 40 && *sy < interior_panel.y1 - 10 && *sx > 10 && *sx < 1000;
  }
  float cash() const { return firm_->asset_values[ASSET_CASH]; }

  // What the furnishing test clears from the hall, kept to be put back as a
  // layout file's read puts it, so that the lessons after it find the
  // Pot's tables, lamps and kitchen where they were.
  struct Piece {
    i16 id = 0;
    i8 dir = 0;
    i16 x = 0, y = 0;
  };
  struct KeptRoom {
    i16 kind = 0, x1 = 0, y1 = 0, x2 = 0, y2 = 0, floor_texture = 0, wall_texture = 0;
    std::vector<Piece> sets, items, doors;
  };
  struct KeptHall {
    std::vector<KeptRoom> kitchens;
    std::vector<Piece> sets, items;
  };
  // A set by the corner its direction names, as create_item_set takes it.
  static Piece set_piece(const ItemSet& s) {
    const bool right = s.direction == 2 || s.direction == 4, bottom = s.direction == 4 || s.direction == 6;
    return {i16(s.set_id), i8(s.direction), right ? s.x2 : s.x1, bottom ? s.y2 : s.y1};
  }
  // A piece the storey keeps by itself: a set's member, what a dining place
  // lays.
  static bool comes_back_by_itself(Item& it) { return it.item_set || it.as_tableware() || it.as_dish(); }
  KeptHall keep_hall() const {
    KeptHall k;
    for (i32 i = 1; i <= storey_->extra_list_count(); ++i)
      if (const ItemSet* s = item_set_array[storey_->get_item_set(i)]; s && !s->room_recno)
        k.sets.push_back(set_piece(*s));
    for (i32 i = 1; i <= storey_->item_count2(); ++i)
      if (Item* it = storey_->get_item(i);
          it && !comes_back_by_itself(*it) && (item_res.get_type_of_item(it->item_id).flags & ItemTypeInfo::kPlaceable))
        k.items.push_back({i16(it->item_id), i8(it->direction), it->x1, it->y1});
    for (i32 i = 1; i <= storey_->room_count(); ++i) {
      const Room* r = room_array[storey_->get_room(i)];
      if (!r || r->kind != 1) continue;
      KeptRoom kr{r->kind,          i16(r->x1),      i16(r->y1), i16(r->x2), i16(r->y2),
                  r->floor_texture, r->wall_texture, {},         {},         {}};
      for (i32 n = 1; n <= r->item_set_count(); ++n)
        if (const ItemSet* s = item_set_array[r->item_set_recno(n)]) kr.sets.push_back(set_piece(*s));
      for (i32 n = 1; n <= r->item_count(); ++n) {
        Item* it = item_array[r->item_recno(n)];
        if (!it || comes_back_by_itself(*it)) continue;
        (it->as_door() ? kr.doors : kr.items).push_back({i16(it->item_id), i8(it->direction), it->x1, it->y1});
      }
      k.kitchens.push_back(kr);
    }
    return k;
  }
  // What the player may move out of the hall, and the kitchen (a
  // restaurant has one), unrefunded.
  void clear_hall() {
    for (i32 i = storey_->extra_list_count(); i >= 1; --i)
      if (const ItemSet* s = item_set_array[storey_->get_item_set(i)]; s && !s->room_recno)
        storey_->remove_item_set_at(i, false, true);
    for (i32 i = storey_->item_count2(); i >= 1; --i)
      if (const Item* it = storey_->get_item(i);
          it && (item_res.get_type_of_item(it->item_id).flags & ItemTypeInfo::kPlaceable))
        storey_->remove_listed_item(i, 0, false, true);
    for (i32 i = storey_->room_count(); i >= 1; --i)
      if (const Room* r = room_array[storey_->get_room(i)]; r && r->kind == 1) storey_->del_room(i);
  }
  // The hall cleared again, then the kept kitchen, sets and pieces put back
  // unpaid.
  void restore_hall(const KeptHall& k) {
    clear_hall();
    for (const KeptRoom& kr : k.kitchens) {
      const u16 recno = storey_->add_room(kr.kind, kr.x1, kr.y1, kr.x2, kr.y2);
      Room* r = room_array[recno];
      ASSERT_NE(r, nullptr);
      r->floor_texture = kr.floor_texture, r->wall_texture = kr.wall_texture;
      for (const Piece& d : kr.doors) storey_->create_door(recno, d.id, d.dir, d.x, d.y);
      for (const Piece& s : kr.sets) storey_->create_item_set(s.id, s.dir, s.x, s.y, false, true);
      for (const Piece& it : kr.items) storey_->create_item(it.id, it.dir, it.x, it.y, false, true);
    }
    for (const Piece& s : k.sets) storey_->create_item_set(s.id, s.dir, s.x, s.y, false, true);
    for (const Piece& it : k.items) storey_->create_item(it.id, it.dir, it.x, it.y, false, true);
  }
  // The storey's rooms, sets and pieces as sorted lines, to compare; what
  // the dining places lay may come back on another place.
  std::vector<std::string> hall_lines() const {
    std::vector<std::string> out;
    for (i32 i = 1; i <= storey_->room_count(); ++i)
      if (const Room* r = room_array[storey_->get_room(i)])
        out.push_back("room " + std::to_string(r->kind) + " " + std::to_string(r->x1) + "," + std::to_string(r->y1) +
                      "-" + std::to_string(r->x2) + "," + std::to_string(r->y2));
    for (i32 i = 1; i <= storey_->extra_list_count(); ++i)
      if (const ItemSet* s = item_set_array[storey_->get_item_set(i)]) {
        const Piece p = set_piece(*s);
        out.push_back("set " + std::to_string(p.id) + " " + std::to_string(p.dir) + " " + std::to_string(p.x) + "," +
                      std::to_string(p.y));
      }
    for (i32 i = 1; i <= storey_->item_count(); ++i)
      if (Item* it = storey_->get_item2(i); it && !it->is_removing() && !it->as_tableware() && !it->as_dish())
        out.push_back("item " + std::to_string(it->item_id) + " " + std::to_string(it->direction) + " " +
                      std::to_string(it->x1) + "," + std::to_string(it->y1));
    std::sort(out.begin(), out.end());
    return out;
  }

  uitest::TestClock clock_;
  Firm* firm_ = nullptr;
  Floor* storey_ = nullptr;
  i32 pot_ = 0;
  bool is_pot_ = false;
  i16 saved_stage_ = 0, saved_campaign_ = 0;
  std::optional<KeptHall> kept_hall_;
};

// The same program and restaurant for the catalogue, the info pane and the
// preview.
class InterCatalogueTest : public InterInTest {};
class InterInfoTest : public InterInTest {};
class InterPreviewTest : public InterInTest {};

TEST_F(InterInTest, TheStripsTextsReadInsideTheirBoxes) {
  open_strip();
  frame();
  panelstest::expect_texts_read("interior strip");
}

TEST_F(InterInTest, TheInteriorButtonOpensTheStripAndEscapeClosesIt) {
  open_strip();
  InterIn& p = interior_panel;
  EXPECT_EQ(p.room_kind, InterIn::kOpenStorey);
  EXPECT_EQ(p.x1, 8);
  EXPECT_EQ(p.y1, 544);
  EXPECT_EQ(p.x2, 1022);
  EXPECT_EQ(p.y2, 726);
  EXPECT_TRUE(bot_menu_bar.buttons[BotBarIn::interior].pushed);
  EXPECT_EQ(p.page_id(), 1);
  EXPECT_EQ(p.category_id(), 1);
  EXPECT_EQ(p.add_item.x1, p.x2 - 151);
  EXPECT_EQ(p.delete_room.x1, p.x2 - 67);
  EXPECT_EQ(p.close_button.x1, p.x2 - 23);
  EXPECT_EQ(p.page_tabs[2]->x1, p.x1 + 128 + 80);
  EXPECT_EQ(p.category_tabs[1]->x1, p.x1 + 352 + 32);
  // The frame's left and right pieces, and the pushed first page tab.
  EXPECT_EQ(kvtest::back_buffer_pixel(p.x1 + 60, p.y1 + 170), 0x343C4Eu);
  EXPECT_EQ(kvtest::back_buffer_pixel(p.x2 - 10, p.y1 + 100), 0x343C4Eu);
  EXPECT_EQ(kvtest::back_buffer_pixel(p.page_tabs[0]->x1 + 5, p.page_tabs[0]->y1 + 5), 0xC89628u);
  EXPECT_EQ(kvtest::back_buffer_pixel(p.page_tabs[1]->x1 + 5, p.page_tabs[1]->y1 + 5), 0x586480u);
  kvtest::dump_back_buffer_if_asked("KV_DUMP_INTER", 1024, 768);
  // The first category holds the row of rugs; the table tops hold nothing
  // here: no tile, an empty scroll range, no preview, and a click in the
  // grid does nothing.
  ASSERT_EQ(p.tile_count(), 1);
  EXPECT_EQ(i32(p.tiles[0]->tag), item_set_res.search("RUGROW"));
  if (Button2D* t = tab_with(p.page_tabs, 2)) click(*t);
  ASSERT_EQ(p.page_id(), 2);
  if (Button2D* c = tab_with(p.category_tabs, 5)) click(*c);
  ASSERT_EQ(p.category_id(), 5);
  EXPECT_EQ(p.tile_count(), 0);
  EXPECT_EQ(p.first_tile, 0);
  EXPECT_EQ(p.tile_bar.first, 0);
  EXPECT_EQ(p.tile_bar.last, -1);
  EXPECT_EQ(p.selected_entry, 0);
  click_at(p.x1 + InterIn::kGridDx + 10, p.y1 + InterIn::kGridDy + 10);
  EXPECT_EQ(city_view.current_mode().get(), ViewMode::kSelectInterior);
  // Escape closes it; the city view is back in its selection mode.
  key(0x01);
  frame();
  EXPECT_FALSE(p.is_visible());
  EXPECT_FALSE(bot_menu_bar.buttons[BotBarIn::interior].pushed);
}

TEST_F(InterInTest, FurnishingTheCopperPotFromTheStrip) {
  InterIn& p = interior_panel;
  // Whatever happens below, the hall is the Pot's again at the end.
  kept_hall_ = keep_hall();
  const std::vector<std::string> hall = hall_lines();
  show_category(1, 2);
  // The table for four, the highest entry that passes (the table for two
  // comes only from a supplier the company does not deal with).
  const i16 table4 = item_set_res.search("TABLE4");
  ASSERT_GT(p.tile_count(), 0);
  if (is_pot_) {
    EXPECT_EQ(i32(p.tiles[0]->tag), table4);
  }
  const i16 set = i16(p.tiles[0]->tag);
  EXPECT_EQ(p.entry(), set);
  const InterIn::Figures fg = p.figures();
  EXPECT_EQ(fg.price, i32(item_set_res.price_of(set)));
  if (is_pot_) {
    EXPECT_EQ(fg.price, 190);
  }
  EXPECT_FALSE(fg.name.empty());
  click(*p.tiles[0]);
  EXPECT_EQ(city_view.current_mode().get(), ViewMode::kPlaceItemSet);
  EXPECT_EQ(city_view.item_set_record, set);
  EXPECT_EQ(p.member_count, item_set_res[set].member_count());

  // Down on a free cell of the hall: the table and four chairs, paid for.
  look_down();
  i32 sx = 0, sy = 0, ax = -1;
  for (i32 y = 2; y + 4 < storey_->grid_height && ax < 0; ++y)
    for (i32 x = 2; x + 4 < storey_->grid_width && ax < 0; ++x)
      if (!storey_->get_room_at(x, y) && storey_->can_place_item_set(set, 0, i16(x), i16(y)) &&
          screen_of(x, y, &sx, &sy))
        ax = x;
  ASSERT_GE(ax, 0) << "no free anchor in view";
  const i32 sets = storey_->extra_list_count();
  const float before = cash();
  mouse.x = sx, mouse.y = sy;
  frame();
  click_at(sx, sy);
  ASSERT_EQ(storey_->extra_list_count(), sets + 1);
  EXPECT_FLOAT_EQ(before - cash(), item_set_res.price_of(set));

  // The walls from the finishes page, at once.
  city_view.set_view_mode(ViewMode(ViewMode::kSelectInterior));
  click(*tab_with(p.page_tabs, 4));
  ASSERT_EQ(p.category_id(), InterIn::kWallFinish);
  const i16 walls = storey_->wall_texture;
  const i16 brick = wall_texture_res.search("BRICKWAL");
  Button2D* brick_tile = nullptr;
  for (Button2D* t : p.tiles)
    if (i32(t->tag) == brick) brick_tile = t;
  ASSERT_NE(brick_tile, nullptr);
  EXPECT_EQ(brick_tile->y2 - brick_tile->y1 + 1, InterIn::kTallTile);
  click(*brick_tile);
  EXPECT_EQ(storey_->wall_texture, brick);
  EXPECT_EQ(city_view.current_mode().get(), ViewMode::kSelectInterior);

  // A kitchen from the room types.
  click(*tab_with(p.category_tabs, InterIn::kRoomTypes));
  Button2D* kitchen = nullptr;
  for (Button2D* t : p.tiles)
    if (t->tag == 1) kitchen = t;
  ASSERT_NE(kitchen, nullptr);
  click(*kitchen);
  EXPECT_EQ(city_view.current_mode().get(), ViewMode::kCreateRoom);
  EXPECT_EQ(city_view.interior_category, 1);

  // A drag over free floor lays it out: the hall cleared of what the
  // player may move, as a room needs nine cells a side.
  // A restaurant has one kitchen: the Pot's own goes first.
  clear_hall();
  const i32 rooms = storey_->room_count();
  constexpr i32 kSide = 9;
  i32 bx = 0, by = 0, ex = 0, ey = 0;
  bool spot = false;
  for (i32 y = 1; y + kSide < storey_->grid_height && !spot; ++y)
    for (i32 x = 1; x + kSide < storey_->grid_width && !spot; ++x)
      spot = storey_->can_place_room(x, y, x + kSide - 1, y + kSide - 1, 1, Floor::kNewRoom, 0) &&
             screen_of(x, y, &bx, &by) && screen_of(x + kSide - 1, y + kSide - 1, &ex, &ey);
  if (is_pot_) {
    EXPECT_TRUE(spot);
  }
  Room* room = nullptr;
  if (spot) {
    mouse.x = bx, mouse.y = by;
    frame();
    press_at(bx, by);
    mouse.x = ex, mouse.y = ey;
    frame(250);
    frame();
    release_at(ex, ey);
    ASSERT_EQ(storey_->room_count(), rooms + 1);
    room = room_array[storey_->get_room(storey_->room_count())];
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(room->kind, 1);
  } else {
    // Another restaurant's hall may have no room to spare.
    storey_->wall_texture = walls;
    return;
  }
  ASSERT_NE(room, nullptr);
  // Selecting it reopens the strip on its kind, keeping the finishes.
  city_view.set_view_mode(ViewMode(ViewMode::kSelectInterior));
  city_view.select_room(room->room_recno);
  EXPECT_EQ(p.room_kind, 1);
  EXPECT_EQ(p.page_id(), 3);
  EXPECT_STREQ(p.page_tabs[0]->help_title, txt_help3.get_text("INTHELP", 1));
  EXPECT_EQ(p.page_tabs[1]->help_title[0], '\0');  // the finishes page has none
  EXPECT_EQ(ids(InterIn::pages_of(1)), "m_eaa_7 m_raw_3");
  city_view.select_room(0);
  EXPECT_EQ(p.room_kind, InterIn::kOpenStorey);
  EXPECT_EQ(p.page_id(), 4);

  // The walls and the hall as they were, for the tests after this one.
  storey_->wall_texture = walls;
  restore_hall(*kept_hall_);
  kept_hall_.reset();
  const std::vector<std::string> now = hall_lines();
  std::vector<std::string> gone, added;
  std::set_difference(hall.begin(), hall.end(), now.begin(), now.end(), std::back_inserter(gone));
  std::set_difference(now.begin(), now.end(), hall.begin(), hall.end(), std::back_inserter(added));
  EXPECT_EQ(gone, std::vector<std::string>{}) << "not put back";
  EXPECT_EQ(added, std::vector<std::string>{}) << "put back elsewhere";
  city_view.refresh(1);
}

TEST_F(InterCatalogueTest, EveryPageOfTheCopperPotOffersSomething) {
  if (!is_pot_) GTEST_SKIP() << "The Copper Pot was sold by an earlier test";
  InterIn& p = interior_panel;
  for (i32 kind : {-2, 1, 2, 3, 4}) {
    p.open(kind);
    for (i16 page = 1; page <= i16(p.page_tabs.size()); ++page) {
      p.selected_page = page;
      p.build_category_tabs(false);
      i32 offered = 0;
      std::string seen;
      for (i16 cat = 1; cat <= i16(p.category_tabs.size()); ++cat) {
        p.selected_category = cat;
        p.build_item_list();
        offered += p.tile_count();
        // Highest entry first, each one passing.
        for (i32 t = 1; t < p.tile_count(); ++t) EXPECT_GT(p.tiles[size_t(t - 1)]->tag, p.tiles[size_t(t)]->tag);
        seen += " " + std::to_string(p.category_id()) + ":" + std::to_string(p.tile_count());
      }
      EXPECT_GT(offered, 0) << "kind " << kind << " page " << p.page_id() << seen;
    }
  }
  // On the open storey's page 2: the wall speaker of class 5 (placed on a
  // wall) in category 3 and an item in category 4.
  p.open(-2);
  p.selected_page = 2;
  p.build_category_tabs(false);
  p.build_item_list();
  ASSERT_EQ(p.category_id(), 3);
  ASSERT_GT(p.tile_count(), 0);
  const ItemInfo& speaker = item_res[i32(p.tiles[0]->tag)];
  EXPECT_EQ(speaker.item_class, 5);
  EXPECT_EQ(item_res.get_type_of_item(speaker.id).placement, 'W');
  p.selected_category = 2;
  p.build_item_list();
  EXPECT_GT(p.tile_count(), 0);
  p.selected_page = p.selected_category = 0;
}

TEST_F(InterInTest, AnotherRestaurantReopensTheStripOnTheOpenStorey) {
  open_strip();
  interior_panel.open(1);
  ASSERT_EQ(interior_panel.room_kind, 1);
  Firm* other = nullptr;
  for (u16 o : city_view.get_city()->firms)
    if (Firm* g = occupier_array[o] ? occupier_array[o]->as_firm() : nullptr; g && g != firm_ && !other) other = g;
  ASSERT_NE(other, nullptr);
  city_view.enter_firm_floor(other->record_no, 1);
  interior_panel.update();
  EXPECT_TRUE(interior_panel.is_visible());
  EXPECT_EQ(interior_panel.room_kind, InterIn::kOpenStorey);
  EXPECT_EQ(city_view.current_mode().get(), ViewMode::kSelectInterior);
  city_view.record_viewed_firm();
  // The same restaurant the next frame: left as it is.
  interior_panel.open(2);
  interior_panel.update();
  EXPECT_EQ(interior_panel.room_kind, 2);
  city_view.enter_firm_floor(pot_, 1);
}

// The strip reopened for another restaurant closes the panels that share
// the screen with it: the staff panel and the recipe book with their close
// times, the mini map and the report window.
TEST_F(InterInTest, ReopeningForAnotherRestaurantClosesThePanelsBesideIt) {
  open_strip();
  Firm* other = nullptr;
  for (u16 o : city_view.get_city()->firms)
    if (Firm* g = occupier_array[o] ? occupier_array[o]->as_firm() : nullptr; g && g != firm_ && !other) other = g;
  ASSERT_NE(other, nullptr);
  report_panel.open();  // first: it closes the staff panel itself
  chef_panel.open();
  recipe_menu_interface.open_for_selected_firm();
  recipe_menu_interface.set_open_flag();
  mini_map.show();
  constexpr u32 kUnstamped = 12345;
  chef_panel.close_time = recipe_menu_interface.close_time = kUnstamped;
  ASSERT_NE(sys.last_ms, kUnstamped);
  ASSERT_TRUE(chef_panel.is_open() && recipe_menu_interface.is_open() && mini_map.is_open() &&
              report_panel.is_visible());
  city_view.enter_firm_floor(other->record_no, 1);
  interior_panel.update();
  ASSERT_TRUE(interior_panel.is_visible());
  EXPECT_FALSE(chef_panel.is_open());
  EXPECT_EQ(chef_panel.close_time, sys.last_ms);
  EXPECT_FALSE(recipe_menu_interface.is_open());
  EXPECT_NE(recipe_menu_interface.close_time, kUnstamped);
  EXPECT_FALSE(mini_map.is_open());
  EXPECT_FALSE(report_panel.is_visible());
  city_view.record_viewed_firm();
  city_view.enter_firm_floor(pot_, 1);
}

TEST_F(InterInTest, TheSetTextureIsKeptTenSecondsAfterHiding) {
  open_strip();
  InterIn& p = interior_panel;
  ASSERT_NE(p.bitmap_texture, nullptr);
  p.hide();
  clock_.now += InterIn::kTextureHoldMs;
  p.update();
  EXPECT_NE(p.bitmap_texture, nullptr);  // not yet more than 10 s
  p.show_panel();
  frame();
  p.hide();
  clock_.now += InterIn::kTextureHoldMs + 1;
  p.update();
  EXPECT_EQ(p.bitmap_texture, nullptr);
  EXPECT_EQ(p.closed_at, 0u);
  p.show_panel();
  frame();
  EXPECT_NE(p.bitmap_texture, nullptr);  // taken again by the draw
}

TEST_F(InterInTest, ModeButtonsLeaveTheClickAndEscapeIsSwallowed) {
  open_strip();
  InterIn& p = interior_panel;
  const std::pair<Button2D*, i8> cases[] = {{&p.add_item, ViewMode::kMoveItem},
                                            {&p.delete_item, ViewMode::kRemoveItem},
                                            {&p.add_room, ViewMode::kAdjustRoom},
                                            {&p.delete_room, ViewMode::kDeleteRoom}};
  for (const auto& [b, mode] : cases) {
    city_view.set_view_mode(ViewMode(ViewMode::kSelectInterior));
    frame();
    mouse.x = b->x1 + 3, mouse.y = b->y1 + 3;
    event(input_kind::kLeftDown);
    mouse.next_event();
    EXPECT_FALSE(p.HandleInput(0)) << int(mode);
    EXPECT_EQ(city_view.current_mode().get(), mode);
    event(input_kind::kLeftUp);
    mouse.next_event();
    frame();
    EXPECT_TRUE(b->pushed) << int(mode);  // the drawing shows the mode
  }
  // Campaign 1's early stages lock both room buttons.
  game.campaign = 1, game.stage = 3;
  frame();
  EXPECT_FALSE(p.add_room.enabled);
  EXPECT_FALSE(p.delete_room.enabled);
  EXPECT_STREQ(p.add_room.disabled_tooltip_code, "aroom_ds");
  game.campaign = 0, game.stage = 0;
  frame();
  EXPECT_TRUE(p.add_room.enabled);
  // Its help tells where the rooms' own pieces are.
  EXPECT_STREQ(p.add_room.tooltip_code, "aroom_up");
  const HelpEntry* room_help = help.find_entry("aroom_up");
  ASSERT_NE(room_help, nullptr);
  EXPECT_STREQ(room_help->title, "Rooms");
  // An Escape the close button does not take is swallowed all the same.
  p.close_button.hide();
  mouse.push_key_event(input_kind::kKeyDown, 0x01, clock_.now);
  mouse.next_event();
  EXPECT_TRUE(p.HandleInput(0));
  EXPECT_TRUE(p.is_visible());
  p.close_button.show();
  // Nothing at all while another panel took the input.
  EXPECT_FALSE(p.HandleInput(1));
}

TEST_F(InterCatalogueTest, TilesScrollByTheBarAndTheWheel) {
  // Nine entries over a grid of four columns.
  const i32 saved = screen_layout.build_panel_grid[1];
  screen_layout.build_panel_grid[1] = 4;
  show_category(4, InterIn::kFloorFinish);
  InterIn& p = interior_panel;
  while (p.tile_count() < 9) {
    // More floors than the demo has: the same entries, as the list builds them.
    Button2D* b = new Button2D;
    b->create_custom(0, 0, 55, 55, &InterIn::paint_item_tile, 0, 0, 0, 1, 1);
    b->set_label("-none", nullptr, {});
    p.tiles.push_back(b);
  }
  const InterIn::Grid g = InterIn::grid_for(InterIn::kFloorFinish);
  p.tile_bar.page = g.rows;
  p.tile_bar.set_range(0, (p.tile_count() + g.columns - 1) / g.columns - 1, 0);
  EXPECT_EQ(p.tile_bar.last, 2);
  p.layout_item_tiles(g.page, g.rows, g.columns, i16(p.x1 + InterIn::kGridDx), i16(p.y1 + InterIn::kGridDy),
                      InterIn::kTile, g.tile_h, InterIn::kTileGap);
  EXPECT_EQ(p.tiles[4]->x1, p.x1 + InterIn::kGridDx);
  EXPECT_EQ(p.tiles[4]->y1, p.y1 + InterIn::kGridDy + 64);
  EXPECT_EQ(p.tiles[3]->x2, p.x1 + InterIn::kGridDx + 3 * 64 + 55);
  frame();
  // The wheel over the grid moves one row.
  mouse.x = p.x1 + InterIn::kGridDx + 20, mouse.y = p.y1 + InterIn::kGridDy + 20;
  mouse.dz = -120;
  frame();
  mouse.dz = 0;
  EXPECT_EQ(p.tile_bar.pos, 1);
  EXPECT_EQ(p.first_tile, 5);
  EXPECT_EQ(p.tiles[4]->y1, p.y1 + InterIn::kGridDy);
  EXPECT_TRUE(panels_api().takes_wheel(WheelPanel::interior_build));
  screen_layout.build_panel_grid[1] = saved;
  p.build_item_list();
}

TEST_F(InterCatalogueTest, TilesPaintedLayerByLayerShowWhatTileByTileShowed) {
  // The tables' tiles and two with a picture (one pushed), a tile chosen
  // and the pointer over another: every layer of every kind of tile.
  show_category(1, 2);
  InterIn& p = interior_panel;
  ASSERT_GT(p.tile_count(), 0);
  click(*p.tiles[0]);
  for (int k = 0; k < 4; ++k) {
    Button2D* b = new Button2D;
    b->create_custom(0, 0, 55, 55, &InterIn::paint_item_tile, 0, 0, 0, 1, 1);
    b->set_label(k < 2 ? "_alpha_T" : "-Tile", nullptr, {});
    if (k == 1) b->push();
    p.tiles.insert(p.tiles.begin() + 1, b);
  }
  const InterIn::Grid g = InterIn::grid_for(p.category_id());
  p.layout_item_tiles(g.page, g.rows, g.columns, i16(p.x1 + InterIn::kGridDx), i16(p.y1 + InterIn::kGridDy),
                      InterIn::kTile, g.tile_h, InterIn::kTileGap);
  mouse.x = p.tiles[3]->x1 + 20, mouse.y = p.tiles[3]->y1 + 20;
  frame(0);
  const std::vector<u32> layered = kvtest::back_buffer_pixels(p.x1, p.y1, p.x2, p.y2);
  p.tiles_by_layer = false;
  frame(0);
  p.tiles_by_layer = true;
  const std::vector<u32> plain = kvtest::back_buffer_pixels(p.x1, p.y1, p.x2, p.y2);
  EXPECT_EQ(p.tiles[3]->label[0], '_') << "the picture was found";
  ASSERT_EQ(layered.size(), plain.size());
  size_t differ = 0;
  for (size_t i = 0; i < plain.size(); ++i) differ += layered[i] != plain[i];
  EXPECT_EQ(differ, 0u);
  p.build_item_list();
}

TEST_F(InterCatalogueTest, ATileWithoutAPictureShowsThePiecesNameNotItsCode) {
  Button2D coded, named;
  coded.create_custom(100, 100, 155, 155, &InterIn::paint_item_tile, 0, 0, 0, 1, 1);
  coded.set_label("_COOKTOP1", nullptr, {});
  coded.set_help_text("Cooktop", "");
  named.create_custom(300, 100, 355, 155, &InterIn::paint_item_tile, 0, 0, 0, 1, 1);
  named.set_label("Cooktop", nullptr, {});
  mouse.x = mouse.y = 0;
  panelstest::draw_frame([&] {
    InterIn::paint_item_tile(&coded, 1);
    InterIn::paint_item_tile(&named, 1);
  });
  EXPECT_EQ(coded.label[0], '-') << "the demo has no picture for it";
  const std::vector<u32> a = kvtest::back_buffer_pixels(100, 100, 155, 155);
  const std::vector<u32> b = kvtest::back_buffer_pixels(300, 100, 355, 155);
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(a, b) << "the tile reads as the piece's name";
  coded.destroy(), named.destroy();
}

TEST_F(InterInfoTest, InfoPaneBarsPricesAndThemes) {
  show_category(2, 3);
  InterIn& p = interior_panel;
  ASSERT_GT(p.tile_count(), 0);
  ItemInfo& speaker = item_res[i32(p.tiles[0]->tag)];
  const i16 c = speaker.comfort, d = speaker.decoration, m = speaker.music;
  speaker.comfort = 50, speaker.decoration = 0, speaker.music = 0;
  frame();
  // One row: its back at y2 - 56, the bar 96 wide.
  const i32 y = p.y2 - 56 + 4;
  const u32 bar = kvtest::back_buffer_pixel(p.x1 + 216, y);
  EXPECT_GT((bar >> 8) & 0xFF, 100u) << std::hex << bar;
  EXPECT_EQ(kvtest::back_buffer_pixel(p.x1 + 217, y), 0x1E222Eu);
  // Three effects show the first two.
  speaker.decoration = 20, speaker.music = 30;
  i32 rows[2] = {};
  EXPECT_EQ(InterIn::effect_rows(p.figures().effects, rows), 2);
  EXPECT_EQ(rows[1], 2);
  speaker.comfort = c, speaker.decoration = d, speaker.music = m;
  // A theme code beyond the firm types shows no icon.
  const i32 themes = speaker.theme_count();
  speaker.add_theme(1);
  speaker.add_theme(99);
  EXPECT_EQ(p.figures().themes.size(), size_t(1));
  speaker.themes.resize(themes);
  // The food lift's upper part without a price borrows its lower part's.
  ItemInfo& top = item_res[item_res.search_item("LIFTTOP1")];
  const float price = top.price;
  top.price = 0;
  for (i32 e = 1; e <= item_res.count(); ++e)
    if (&item_res[e] == &top) p.tiles[0]->set_tag(u32(e));
  EXPECT_EQ(p.figures().price, i32(item_res[item_res.search_item("LIFT1")].price));
  top.price = price;
  p.build_item_list();
}

TEST_F(InterInfoTest, SwatchesOfFinishesAndRooms) {
  show_category(4, InterIn::kWallFinish);
  InterIn& p = interior_panel;
  ASSERT_GT(p.tile_count(), 0);
  frame();
  // The brick wall: the mask's alpha with the texture's colours.
  ASSERT_NE(p.swatch, nullptr);
  EXPECT_STREQ(p.swatch->name, "_alpha_T");
  {
    const char* label = p.tiles[0]->label;
    Texture* finish = texture_manager.get_texture(label + 1, TextureManager::kKind2D, 0, 0);
    ASSERT_NE(finish, nullptr);
    const std::vector<u32> tex = texels(finish), mask = texels(p.swatch);
    const u32 tw = finish->width, th = finish->height, mw = p.swatch->width;
    ASSERT_EQ(mask.size(), size_t(mw) * p.swatch->height);
    ASSERT_EQ(tex.size(), size_t(tw) * th);
    // Colours from the texture at (x mod w, y mod h), the mask's own alpha
    // (clear at the corner, opaque in the middle).
    for (u32 y : {0u, 7u, 70u})
      for (u32 x : {0u, 5u, 70u, 91u})
        EXPECT_EQ(mask[y * mw + x] & 0xFFFFFFu, tex[(y % th) * tw + x % tw] & 0xFFFFFFu) << x << " " << y;
    EXPECT_EQ(mask[0] >> 24, 0u);
    EXPECT_EQ(mask[46 * mw + 46] >> 24, 255u);
    texture_manager.release_texture(finish);
  }
  // The same finish twice: the storey's meshes are dropped once, the
  // swatch goes each time.
  const i16 walls = storey_->wall_texture;
  storey_->wall_texture = 0;
  // The storey's meshes as the drawing's pre-render makes them.
  auto sector = [&] {
    city_view.frame_prepared = 0;
    city_view.pre_render_chain();
    return CityView::storey_sector(*storey_);
  };
  SceneSector* shown = sector();
  ASSERT_NE(shown, nullptr);
  ASSERT_NE(shown->main_plane, nullptr);
  click(*p.tiles[0]);
  EXPECT_EQ(storey_->wall_texture, i16(p.tiles[0]->tag));
  EXPECT_EQ(shown->main_plane, nullptr);
  shown = sector();
  ASSERT_NE(shown, nullptr);
  ASSERT_NE(shown->main_plane, nullptr);
  frame();
  EXPECT_NE(p.swatch, nullptr);
  click(*p.tiles[0]);
  EXPECT_NE(shown->main_plane, nullptr);  // nothing changed, nothing refreshed
  EXPECT_EQ(storey_->wall_texture, i16(p.tiles[0]->tag));
  frame();
  ASSERT_NE(p.swatch, nullptr);  // built again by the next draw
  p.release_swatch();
  storey_->wall_texture = walls;
  city_view.refresh(1);
  // A room type with a ready-made swatch takes no composed one; one
  // without any texture draws none.
  click(*tab_with(p.category_tabs, InterIn::kRoomTypes));
  for (Button2D* t : p.tiles)
    if (t->tag == 1) click(*t);
  city_view.set_view_mode(ViewMode(ViewMode::kSelectInterior));
  frame();
  EXPECT_EQ(p.swatch, nullptr);
  for (Button2D* t : p.tiles)
    if (t->tag == 2) click(*t);
  city_view.set_view_mode(ViewMode(ViewMode::kSelectInterior));
  frame();
  EXPECT_EQ(p.swatch, nullptr);
  p.draw_texture_swatch(0, 0, 91, 91, "NOSUCHTEX");
  EXPECT_EQ(p.swatch, nullptr);
}

// An ambient light another scene left on (a preview switches its lights on
// when it sets them up) does not light this preview's draw.
TEST_F(InterPreviewTest, AnotherScenesAmbientLightLeavesThePreviewAsItWas) {
  InterIn& p = interior_panel;
  show_category(2, 3);
  ASSERT_NE(p.preview_actor, 0);
  // What the panels set up so far left on, out of the way while this runs.
  const std::vector<Light3D*> left(Light3D::ambient_lights, Light3D::ambient_lights + Light3D::ambient_count);
  for (Light3D* l : left) l->switch_off();
  frame(0);
  const auto view = [&] { return kvtest::back_buffer_pixels(p.x1 + 19, p.y1 + 43, p.x1 + 106, p.y1 + 130); };
  const std::vector<u32> alone = view();
  Light3D other;
  other.set_type(Light3D::kAmbient);
  other.color = ColorRGBA(255, 255, 255, 255);
  other.switch_on();
  ASSERT_TRUE(other.on_device);
  frame(0);
  const std::vector<u32> beside = view();
  EXPECT_TRUE(other.on_device) << "the other scene's light is back on after the draw";
  other.switch_off();
  ASSERT_EQ(alone.size(), beside.size());
  i32 changed = 0;
  for (size_t i = 0; i < alone.size(); ++i) changed += alone[i] != beside[i];
  EXPECT_EQ(changed, 0) << "pixels the other scene's ambient light changed";
  for (Light3D* l : left) l->switch_on();
}

// Every piece the strip sells shows in its preview: the pixels that differ
// from the view's ground are bright enough to stand out on it (the wall
// speaker, a near-black box, was lost on the dark ground).
TEST_F(InterPreviewTest, EveryPieceStandsOutOnThePreviewsGround) {
  InterIn& p = interior_panel;
  open_strip();
  auto luma = [](u32 c) {
    return 0.299 * double(c >> 16 & 0xFF) + 0.587 * double(c >> 8 & 0xFF) + 0.114 * double(c & 0xFF);
  };
  i32 checked = 0;
  for (Button2D* page : std::vector<Button2D*>(p.page_tabs)) {
    // Sets are made of these pieces; finishes and rooms show swatches.
    if (page->tag == 1 || page->tag == 3 || page->tag == 4) continue;
    click(*page);
    for (size_t c = 0; c < p.category_tabs.size(); ++c) {
      click(*p.category_tabs[c]);
      for (i32 t = 0; t < p.tile_count(); ++t) {
        city_view.set_view_mode(ViewMode(ViewMode::kSelectInterior));
        click(*p.tiles[size_t(t)]);
        if (!p.preview_actor && !p.member_count) continue;
        kvtest::face_start_angle(*p.preview_view);
        frame(0);
        const std::vector<u32> view = kvtest::back_buffer_pixels(p.x1 + 19, p.y1 + 43, p.x1 + 106, p.y1 + 130);
        // The ground: the view's corner.
        const u32 ground = view.front();
        double sum = 0;
        i32 n = 0;
        for (u32 px : view)
          if (px != ground) sum += luma(px), ++n;
        const double mean = n ? sum / n : 0;
        const std::string what = item_res[i32(p.tiles[size_t(t)]->tag)].name;
        EXPECT_GT(n, 300) << what << " is hardly shown";
        EXPECT_GE(mean, luma(ground) + 24) << what << ": " << n << " pixels of mean " << mean << " on " << luma(ground);
        ++checked;
      }
    }
  }
  city_view.set_view_mode(ViewMode(ViewMode::kSelectInterior));
  EXPECT_GT(checked, 5);
}

TEST_F(InterPreviewTest, ThePreviewSizesTurnsAndDrags) {
  InterIn& p = interior_panel;
  show_category(2, 3);
  ASSERT_NE(p.preview_actor, 0);
  kvtest::face_start_angle(*p.preview_view);
  // Its key light lights the side the camera sees, no ambient light on
  // (turned away it lit a tenth of the view).
  const kvtest::KeyLightLook k = kvtest::key_light_look(
      p.preview_scene, [&] { frame(0); }, p.x1 + 19, p.y1 + 43, p.x1 + 106, p.y1 + 130);
  EXPECT_GT(k.lit, k.area / 5) << "the key light lit " << k.lit << " of " << k.area;
  EXPECT_EQ(p.size_camera(200.0f, 300.0f), 300);
  EXPECT_EQ(p.size_camera(0.01f, 300.0f), 20);
  // The slow turn: 0.0003 rad a millisecond.
  Camera3D before, after;
  p.preview_view->get_camera(&before);
  sys.elapsed_ms = 1000;
  p.update();
  p.preview_view->get_camera(&after);
  EXPECT_NEAR(before.h_dir - after.h_dir, 0.3f, 1e-4f);
  // A drag from inside the view turns it, at most 170 degrees.
  const i32 px = p.x1 + 60, py = p.y1 + 80;
  press_at(px, py);
  p.preview_view->get_camera(&before);
  mouse.x = px - 4000;
  EXPECT_TRUE(p.HandleInput(0));
  p.preview_view->get_camera(&after);
  EXPECT_NEAR(after.h_dir, p.drag_base_angle - InterIn::kDragLimit, 1e-4f);
  mouse.x = px + 40;
  p.HandleInput(0);
  p.preview_view->get_camera(&after);
  EXPECT_NEAR(after.h_dir, p.drag_base_angle + 0.1f, 1e-4f);
  release_at(px, py);
  // A set shows one actor per member at its place.
  click(*tab_with(p.page_tabs, 1));
  click(*tab_with(p.category_tabs, 2));
  const ItemSetInfo& set = item_set_res[p.entry()];
  EXPECT_EQ(p.member_count, set.member_count());
  EXPECT_EQ(p.preview_actor, 0);
  for (i32 i = 0; i < p.member_count; ++i) {
    Actor* a = (*p.preview_actors)[p.member_actors[i]];
    ASSERT_NE(a, nullptr);
    const i32 dir = set.items[i].facing % 8;
    const ItemInfo& info = item_res[set.items[i].item];
    float mx = 0, my = 0;
    InterIn::member_position(set.items[i].x, set.items[i].y, info.get_width(dir), info.get_height(dir), dir, &mx, &my);
    Vector3 at;
    a->get_position(at);
    EXPECT_FLOAT_EQ(at.x, (mx - float(set.size1) / 2) * 16) << i;
    EXPECT_FLOAT_EQ(at.y, (my - float(set.size2) / 2) * 16) << i;
  }
  // Hiding clears the preview.
  p.hide();
  EXPECT_EQ(p.member_count, 0);
  EXPECT_EQ(p.member_actors[0], 0);
}

}  // namespace
