// The report window: the line-chart plotter's points as a pure function,
// the scroll-bar painter and the window drawn into the offscreen frame and
// read back, the selection walk, the pages forced by the campaign stage and
// the restaurant list on a fresh title world with restaurants added, driven
// by clicks and keys through the city view's input; the list's bars on the
// books of a real demo day.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "api/panels_api.h"
#include "app/seams/panel_seam.h"
#include "app/sys.h"
#include "core/game_config.h"
#include "game/game.h"
#include "game/game_clock.h"
#include "game/tables/city_res.h"
#include "gfx/texture_manager.h"
#include "play/panels/bars/bot_bar_in.h"
#include "play/panels/menus/main_menu.h"
#include "play/panels/menus/menu_common.h"
#include "play/panels/menus/option_menu.h"
#include "play/panels/menus/sel_cmp.h"
#include "play/panels/panels_fixture.h"
#include "play/panels/people/chef_in.h"
#include "play/panels/reports/line_chart.h"
#include "play/panels/reports/repo_in.h"
#include "play/panels/reports/vscroll_bar.h"
#include "scene/view_2d.h"
#include "support/back_buffer_pixel.h"
#include "support/demo_day.h"
#include "ui/widget_test_util.h"
#include "view/city_view.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/city/occupier_array.h"
#include "world/firm/firm.h"
#include "world/firm/franchise.h"
#include "world/firm/group.h"

namespace {

using panelstest::PanelsTest;
using R = RepoIn;
using RowGroup = RepoIn::RowGroup;

constexpr u32 kTrack = 0x1E222E, kThumbIdle = 0xAA8C5A, kThumbOver = 0xD2B478, kThumbDragged = 0xF0DC96;
constexpr u32 kThumbTopRow = 0xFAF0DC, kThumbBottomRow = 0x5A4628;
constexpr u32 kBarPlus = 0x28C83C, kBarMinus = 0xDC2828;
constexpr u32 kKeyF8 = 0x42;

// The bars are sampled smoothly, so the edge rows of their images blend a
// little with what lies beside them in the atlas.
bool near_colour(u32 a, u32 b) {
  for (int shift : {0, 8, 16})
    if (std::abs(i32((a >> shift) & 0xFF) - i32((b >> shift) & 0xFF)) > 24) return false;
  return true;
}

// ---- the plotter's points --------------------------------------------------------------

TEST(LineChartPoints, TwelveMonthsOverAWidthAreTruncatedAndEndAtX2) {
  i32 values[120] = {};
  for (i32 i = 107; i <= 118; ++i) values[i] = i * 10;
  const LineChartPlot p = line_chart_points(100, 50, 251, 150, values, 107, 118, 2000, 0);
  ASSERT_EQ(p.points.size(), 12u);
  for (i32 i = 0; i < 12; ++i) {
    EXPECT_EQ(p.points[size_t(i)].x, 100 + 151 * i / 11) << i;
    EXPECT_EQ(p.points[size_t(i)].y, 150 - i32(i64(100) * values[107 + i] / 2000)) << i;
  }
  EXPECT_EQ(p.points.back().x, 251);
  EXPECT_EQ(p.zero_y, 150);
  EXPECT_FALSE(p.band);
}

TEST(LineChartPoints, TheClampedScaleAndItsZeroBand) {
  struct Case {
    i32 y1, y2, max, min;
    std::vector<i32> series;
    i32 zero_y;
    bool band;
    i32 band_y1, band_y2;
    i32 first_y;  // the first point's y
  };
  const Case cases[] = {
      // Every value positive: no band.
      {0, 100, 15000, -15000, {100, 200, 300}, 50, false, 0, 0, 50 - 0},
      // One -1 among them: three pixels round zero.
      {0, 100, 15000, -15000, {100, -1, 300}, 50, true, 49, 51, 50},
      // A rectangle two pixels high cuts the band at its edges.
      {0, 1, 15000, -15000, {-5, 5}, 0, true, 0, 1, 1},
      // 20,000 is clamped to the top in the special scale...
      {10, 110, 15000, -15000, {20000, 0}, 60, false, 0, 0, 10},
      // ...and lies above the rectangle in another.
      {10, 110, 10000, 0, {20000, 0}, 110, false, 0, 0, -90},
      // A negative top puts zero above y1; outside the special scale
      // negatives draw no band.
      {10, 110, -100, -300, {-200, -150}, 10 + (100 * -100) / 200, false, 0, 0, 60},
  };
  for (const Case& c : cases) {
    const LineChartPlot p =
        line_chart_points(0, c.y1, 99, c.y2, c.series.data(), 0, i32(c.series.size()) - 1, c.max, c.min);
    EXPECT_EQ(p.zero_y, c.zero_y) << c.max << " " << c.series[0];
    EXPECT_EQ(p.band, c.band) << c.max << " " << c.series[0];
    if (c.band) {
      EXPECT_EQ(p.band_y1, c.band_y1);
      EXPECT_EQ(p.band_y2, c.band_y2);
    }
    ASSERT_FALSE(p.points.empty());
    if (c.first_y != 50 - 0 || c.max != 15000) {
      EXPECT_EQ(p.points[0].y, c.first_y) << c.series[0];
    }
  }
  EXPECT_LT(line_chart_points(0, 10, 99, 110, nullptr, 0, 0, -100, -300).zero_y, 10);
}

TEST(LineChartPoints, EmptyAndFlatCallsPlotNothing) {
  const i32 values[4] = {1, 2, 3, 4};
  const LineChartPlot after = line_chart_points(0, 0, 99, 100, values, 3, 1, 100, 0);
  EXPECT_TRUE(after.points.empty());
  EXPECT_EQ(after.zero_y, 100);
  EXPECT_TRUE(line_chart_points(0, 0, 99, 100, values, 2, 2, 100, 0).points.empty());
  const LineChartPlot flat = line_chart_points(0, 20, 99, 80, values, 0, 3, 7, 7);
  EXPECT_TRUE(flat.points.empty());
  EXPECT_EQ(flat.zero_y, 80);
}

TEST(ScrollBarPainterMid, ShortThumbKeepsInsideTheBar) {
  struct Case {
    i16 t, b, y1, y2, mid;
  };
  const Case cases[] = {
      {100, 117, 50, 300, 108},  // inside: the plain midpoint
      {50, 55, 50, 300, 59},     // near the top: y1 + 9
      {290, 300, 50, 300, 291},  // near the bottom: y2 - 9
      {0, 4, 0, 10, 9},          // moved to y1 + 9 even though that passes y2 - 9
      {-5, -2, -20, 100, -3},    // negative halves round toward zero
  };
  for (const Case& c : cases) EXPECT_EQ(vscroll_short_mid(c.t, c.b, c.y1, c.y2), c.mid) << c.t << ".." << c.b;
}

TEST(ScrollBarPainterForms, LayerOneFormsDrawNothingElsewhere) {
  ScrollBar2D bar;
  for (VScrollForm f : {VScrollForm::save_list, VScrollForm::sand_box}) {
    EXPECT_FALSE(draw_vscroll_bar(f, nullptr, bar, 2));
    EXPECT_FALSE(draw_vscroll_bar(f, nullptr, bar, 4));
    EXPECT_TRUE(draw_vscroll_bar(f, nullptr, bar, 1));
  }
  // The others answer 1 on every layer, with or without their images.
  EXPECT_TRUE(draw_vscroll_bar(VScrollForm::report, nullptr, bar, 4));
  EXPECT_EQ(vscroll_style(VScrollForm::win_lose).short_thumb, 0);
  EXPECT_EQ(vscroll_style(VScrollForm::report_report).short_thumb, 1);
}

TEST(ReportListBars, CutsAndImages) {
  struct Case {
    bool profit;
    float value;
    i32 cut;
    bool loss;
  };
  const Case cases[] = {
      {false, 0, 10, false},     {false, 30000, 5, false}, {false, 59999, 0, false}, {false, 60000, 0, false},
      {false, 900000, 0, false}, {true, 15000, 5, false},  {true, 30000, 0, false},  {true, -3000, 9, true},
      {true, -29999, 0, true},   {true, -30000, 0, true},  {true, -90000, 0, true},  {false, 54000, 1, false},
  };
  for (const Case& c : cases) {
    const R::Bar b = c.profit ? R::profit_bar(c.value) : R::revenue_bar(c.value);
    EXPECT_EQ(b.cut, c.cut) << c.value;
    EXPECT_EQ(b.loss, c.loss) << c.value;
  }
  char out[64];
  EXPECT_TRUE(R::cut_name("Fourteen chars", 13, out, sizeof out));
  EXPECT_STREQ(out, "Fourteen char...");
  EXPECT_FALSE(R::cut_name("Thirteen char", 13, out, sizeof out));
  EXPECT_STREQ(out, "Thirteen char");
}

// ---- on the program ---------------------------------------------------------------------

// A fresh title world at every test, the window opened anew at the
// loader's step and the campaign state put back after.
class ReportTest : public PanelsTest {
 protected:
  void SetUp() override {
    PanelsTest::SetUp();
    if (IsSkipped()) return;
    saved_stage_ = game.stage, saved_campaign_ = game.campaign;
    saved_bar_ = bot_menu_bar.shown;
    saved_ready_ = game.ingame_ready;
    fresh_world();
    main_menu.hide();
    if (option_menu.is_visible()) option_menu.hide();
    present_hold = 0;
    city_view.set_view_mode(ViewMode(ViewMode::kCity));
    panels_api().release(ResStep::report_panel);
    panels_api().load(ResStep::report_panel);
    game.stage = 0, game.campaign = 0;
    company_ = group_array[1] ? group_array[1]->as_player_group() : nullptr;
    ASSERT_NE(company_, nullptr);
    pot_ = company_->get_firm(1);
    ASSERT_NE(pot_, nullptr);
  }
  void TearDown() override {
    if (!IsSkipped()) {
      report_panel.close();
      bot_menu_bar.shown = saved_bar_;
      fresh_world();
      game.stage = saved_stage_, game.campaign = saved_campaign_;
      game.ingame_ready = saved_ready_;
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
  // A player's restaurant like The Copper Pot in the city, at a free tile
  // of its own.
  Firm* add_firm(i32 city, const char* name, u16 group = 1) {
    const Vector3 pos{float((10 + 3 * next_tile_) * 256 + 128), float((40 + city) * 256 + 128), 0};
    ++next_tile_;
    const i32 r = occupier_array.add_firm(u16(city), pos, 0, pot_->building_type, 1, 1, group, 1, 0, pot_->firm_kind,
                                          name, 0, 0, 0);
    EXPECT_GT(r, 0);
    Firm* f = r ? occupier_array[r]->as_firm() : nullptr;
    if (f) std::snprintf(f->name, sizeof f->name, "%s", name), f->name_id = 0;
    return f;
  }
  // One frame: the window's drawing steps of the city view (its own and
  // its list's) and the bottom bar's, then the city view's input, then
  // the window's frame update.
  void frame() {
    panelstest::draw_frame([] {
      for (int layer : {1, 2, 4}) {
        panels_api().draw_city_panel(CityScreenPanel::report_panel, PanelStage::draw, layer);
        panels_api().draw_city_panel(CityScreenPanel::bot_menu_bar, PanelStage::draw, layer);
      }
      for (int layer : {1, 2, 4})
        panels_api().draw_city_panel(CityScreenPanel::report_panel, PanelStage::overlay, layer);
    });
    city_view.detect();
    panel_seam().update(panel_step::report_panel);
  }
  void click(i32 x, i32 y) {
    panelstest::click_frames(input, x, y, [this] { frame(); });
  }
  void double_click(i32 x, i32 y) {
    panelstest::double_click_frames(input, x, y, [this] { frame(); });
  }
  void key(u32 k) {
    input.key(k);
    frame();
    input.key_up(k);
    frame();
  }
  i32 x0() const { return report_panel.x0(); }
  i32 y0() const { return report_panel.y0(); }

  widgettest::InputFrames input;
  PlayerGroup* company_ = nullptr;
  Firm* pot_ = nullptr;
  i32 next_tile_ = 0;

 private:
  i16 saved_stage_ = 0, saved_campaign_ = 0;
  u8 saved_bar_ = 0, saved_ready_ = 0;
};

class ReportWindow : public ReportTest {};
class ReportList : public ReportTest {};
class ScrollBarPainter : public ReportTest {
 protected:
  // The bar's thumb of `length` pixels from the top: the first page and
  // range that give it.
  bool thumb_of(ScrollBar2D& bar, i32 length) {
    for (i32 page = 1; page <= 40; ++page)
      for (i32 last = page; last <= 600; ++last) {
        bar.page = page;
        bar.set_range(0, last, 0);
        if (bar.thumb_bottom() - bar.thumb_top() == length) return true;
      }
    return false;
  }
  void paint(VScrollForm form, const ScrollBar2D& bar) {
    panelstest::draw_frame([&] { draw_vscroll_bar(form, &report_panel_res, bar, 1); });
  }
  u32 at(i32 y) const { return kvtest::back_buffer_pixel(kX + 5, y); }
  static constexpr i16 kX = 100, kY1 = 100, kY2 = 400;
};

TEST_F(ScrollBarPainter, ThumbFormsStatesAndTheEmptyRange) {
  report_panel.build_firm_list();  // takes the set's texture
  ScrollBar2D bar;
  bar.create(kX, kY1, kX + 9, kY2, 2, nullptr, 0, 1, 1);
  input.move(900, 700);
  // 18 pixels: three pieces, the bottom cap's last row at b + 3.
  ASSERT_TRUE(thumb_of(bar, 18));
  i16 t = bar.thumb_top(), b = bar.thumb_bottom();
  ASSERT_EQ(t, kY1);
  paint(VScrollForm::report, bar);
  EXPECT_EQ(at(t - 1), kThumbTopRow);
  EXPECT_EQ(at(t + 10), kThumbIdle);
  EXPECT_EQ(at(b + 3), kThumbBottomRow);
  EXPECT_EQ(at(b + 5), kTrack);
  // 17 pixels at the top: two pieces, m moved to y1 + 9, so the top cap
  // starts at y1 and the bottom one ends at y1 + 17.
  ASSERT_TRUE(thumb_of(bar, 17));
  t = bar.thumb_top(), b = bar.thumb_bottom();
  paint(VScrollForm::report, bar);
  EXPECT_EQ(at(kY1), kThumbTopRow);
  EXPECT_EQ(at(kY1 + 17), kThumbBottomRow);
  EXPECT_EQ(at(b + 3), kTrack);
  // The cursor on the track far from the thumb lights the thumb too.
  input.move(kX + 2, kY2 - 2);
  paint(VScrollForm::report, bar);
  EXPECT_EQ(at(kY1 + 10), kThumbOver);
  input.move(900, 700);
  // The end-of-scenario form keeps three pieces.
  paint(VScrollForm::win_lose, bar);
  EXPECT_EQ(at(t - 1), kThumbTopRow);
  EXPECT_EQ(at(b + 3), kThumbBottomRow);
  // Lower down, centred on its midpoint.
  for (i32 p = bar.max_pos() / 2; p < bar.max_pos() && bar.thumb_bottom() - bar.thumb_top() != 17; ++p) bar.set_pos(p);
  t = bar.thumb_top(), b = bar.thumb_bottom();
  ASSERT_EQ(b - t, 17);
  const i16 m = vscroll_short_mid(t, b, kY1, kY2);
  paint(VScrollForm::report, bar);
  EXPECT_EQ(at(m - 9), kThumbTopRow);
  EXPECT_EQ(at(m + 8), kThumbBottomRow);
  // An empty range fills the track; the cursor anywhere on the bar lights
  // it, a drag keeps the pushed look off the bar.
  bar.set_range(0, 0, 0);
  input.move(kX + 2, kY2 - 2);
  paint(VScrollForm::report, bar);
  EXPECT_EQ(at(kY1 - 1), kThumbTopRow);
  EXPECT_EQ(at(kY2 + 3), kThumbBottomRow);
  EXPECT_EQ(at((kY1 + kY2) / 2), kThumbOver);
  bar.dragging = 1;
  input.move(900, 700);
  paint(VScrollForm::report, bar);
  EXPECT_EQ(at((kY1 + kY2) / 2), kThumbDragged);
  bar.destroy();
}

TEST_F(ScrollBarPainter, LineChartCurveInItsColourAtTheLastPoint) {
  const i32 values[3] = {0, 5000, 10000};
  constexpr ColorRGBA kCurve{20, 220, 240, 255};
  i32 zero = 0;
  panelstest::draw_frame([&] { zero = RepoIn::draw_line_chart(100, 100, 300, 200, values, 0, 2, 10000, 0, kCurve); });
  EXPECT_EQ(zero, 200);
  EXPECT_EQ(kvtest::back_buffer_pixel(299, 100), 0x14DCF0u);
  EXPECT_EQ(kvtest::back_buffer_pixel(200, 150), 0x14DCF0u);
}

TEST_F(ReportWindow, CentredWithItsTitleStripAndPageArea) {
  EXPECT_EQ(report_panel.x0(), (1024 - 631) / 2);
  EXPECT_EQ(report_panel.y0(), (768 - 407) / 2);
  report_panel.page = R::reports;
  report_panel.build_firm_list();
  report_panel.open();
  frame();
  frame();
  EXPECT_EQ(kvtest::back_buffer_pixel(x0() + 300, y0() + 12), 0x46281Eu);   // the title strip
  EXPECT_EQ(kvtest::back_buffer_pixel(x0() + 300, y0() + 200), 0xE8E2D2u);  // the page area
  // The header bar with the whole company's label in it.
  EXPECT_EQ(kvtest::back_buffer_pixel(x0() + 452, y0() + 44), 0xECE2C4u);
  EXPECT_TRUE(report_panel.tabs[R::reports].pushed);
  EXPECT_FALSE(report_panel.tabs[R::goals].pushed);
  panelstest::expect_texts_read("reports window");
}

TEST_F(ReportWindow, StagesForceGoalsAndSetTheTabs) {
  struct Case {
    i16 campaign, stage, asked, shown;
    bool tabs;
  };
  const Case cases[] = {
      {0, 0, R::lists, R::goals, true},           {0, 0, R::management, R::goals, true},
      {1, 2, R::lists, R::goals, false},          {1, 4, R::lists, R::lists, true},
      {2, 3, R::lists, R::goals, true},           {1, 2, R::reports, R::reports, false},
      {1, 4, R::management, R::management, true},
  };
  for (const Case& c : cases) {
    game.campaign = c.campaign, game.stage = c.stage;
    report_panel.close();
    report_panel.page = c.asked;
    report_panel.open();
    frame();
    EXPECT_EQ(report_panel.page, c.shown) << c.campaign << "/" << c.stage;
    EXPECT_EQ(report_panel.tabs[R::management].enabled != 0, c.tabs) << c.campaign << "/" << c.stage;
    EXPECT_EQ(report_panel.tabs[R::lists].enabled != 0, c.tabs) << c.campaign << "/" << c.stage;
  }
  // A disabled tab takes no click; an enabled one changes the page and,
  // after the update, alone shows pushed.
  game.campaign = 1, game.stage = 2;
  report_panel.page = R::goals;
  frame();
  const Button2D& lists_tab = report_panel.tabs[R::lists];
  click(lists_tab.x1 + 5, lists_tab.y1 + 5);
  EXPECT_EQ(report_panel.page, R::goals);
  game.campaign = 1, game.stage = 4;
  frame();
  click(lists_tab.x1 + 5, lists_tab.y1 + 5);
  EXPECT_EQ(report_panel.page, R::lists);
  for (i16 t = R::management; t <= R::goals; ++t) EXPECT_EQ(report_panel.tabs[t].pushed != 0, t == R::lists) << t;
}

TEST_F(ReportWindow, WalkStepsThroughCompanyFranchisesAndRestaurants) {
  Firm* second = add_firm(1, "Second Place");
  ASSERT_NE(second, nullptr);
  const i16 count = company_->firm_count();
  ASSERT_GE(count, 2);
  // Three franchise slots, the second deleted; the walk takes rivals' too.
  Firm* a = add_firm(1, "Chain A", 2);
  Firm* b = add_firm(1, "Chain B", 2);
  Firm* c = add_firm(1, "Chain C", 2);
  for (Firm* f : {a, b, c}) ASSERT_GT(franchise_array.add(f->record_no, 0), 0);
  franchise_array.del(2);
  ASSERT_EQ(franchise_array.size(), 3);
  R& w = report_panel;
  w.build_firm_list();
  struct Case {
    u8 mode;
    i16 kind, franchise, position;
    i32 direction;
    i16 to_kind, to_franchise, to_position;
  };
  const Case cases[] = {
      {1, R::restaurant_kind, 0, count, 1, R::company_kind, 0, count},    // last restaurant -> company
      {0, R::restaurant_kind, 0, count, 1, R::franchise_kind, 1, count},  // mode 0 skips the company
      {1, R::franchise_kind, 1, 1, 1, R::franchise_kind, 3, 1},           // over the deleted slot
      {1, R::franchise_kind, 3, 1, 1, R::restaurant_kind, 3, 1},          // last slot -> restaurant 1
      {1, R::company_kind, 0, 1, -1, R::restaurant_kind, 0, count},       // back from the company
      {1, R::franchise_kind, 1, 1, -1, R::company_kind, 1, 1},            // back from franchise 1
      {1, R::restaurant_kind, 0, 1, -1, R::franchise_kind, 3, 1},         // back from restaurant 1
      {1, R::franchise_kind, 3, 1, -1, R::franchise_kind, 1, 1},          // back over the deleted slot
  };
  for (const Case& k : cases) {
    w.list_mode = k.mode, w.kind = k.kind, w.selected_franchise = k.franchise, w.position = k.position;
    w.step_selection(k.direction);
    EXPECT_EQ(w.kind, k.to_kind) << k.kind << "/" << k.franchise << "/" << k.position << " by " << k.direction;
    if (k.to_kind == R::franchise_kind) {
      EXPECT_EQ(w.selected_franchise, k.to_franchise);
    }
    if (k.to_kind == R::restaurant_kind) {
      EXPECT_EQ(w.position, k.to_position);
    }
  }
  // At most three steps: with every slot deleted, mode 0 stops on an
  // invalid franchise.
  franchise_array.del(1);
  franchise_array.del(3);
  w.list_mode = 0, w.kind = R::restaurant_kind, w.position = count;
  w.step_selection(1);
  EXPECT_EQ(w.kind, R::franchise_kind);
  EXPECT_EQ(w.selected_franchise, 2);
  EXPECT_FALSE(w.selection_valid());
}

TEST_F(ReportWindow, BackAndNextButtonsOnTheReportsPage) {
  ASSERT_NE(add_firm(1, "Second Place"), nullptr);
  R& w = report_panel;
  w.page = R::reports;
  w.build_firm_list();
  w.open();
  frame();
  ASSERT_EQ(w.kind, R::company_kind);
  // No franchise: next goes over franchise 1 to restaurant 1.
  click(w.next_button.x1 + 4, w.next_button.y1 + 4);
  EXPECT_EQ(w.kind, R::restaurant_kind);
  EXPECT_EQ(w.position, 1);
  click(w.back_button.x1 + 4, w.back_button.y1 + 4);
  EXPECT_EQ(w.kind, R::company_kind);
}

TEST_F(ReportWindow, ListModeZeroChoosesTheFirstRestaurant) {
  R& w = report_panel;
  w.kind = R::company_kind;
  w.set_list_mode(0);
  EXPECT_EQ(w.kind, R::restaurant_kind);
  EXPECT_EQ(w.position, 1);
  // A chosen franchise stays chosen.
  w.kind = R::franchise_kind, w.selected_franchise = 4;
  w.set_list_mode(1);
  EXPECT_EQ(w.kind, R::franchise_kind);
  EXPECT_EQ(w.selected_franchise, 4);
}

TEST_F(ReportWindow, TickRepairsTheSelection) {
  R& w = report_panel;
  Firm* member = add_firm(1, "Chain", 1);
  const i32 f = franchise_array.add(member->record_no, 0);
  ASSERT_GT(f, 0);
  w.kind = R::franchise_kind, w.selected_franchise = i16(f);
  frame();
  EXPECT_EQ(w.kind, R::franchise_kind);
  franchise_array.del(f);
  frame();
  EXPECT_EQ(w.kind, R::restaurant_kind);
  w.position = i16(company_->firm_count() + 3);
  frame();
  EXPECT_EQ(w.position, company_->firm_count());
  // The header of a deleted franchise draws nothing and reads nothing.
  w.page = R::reports, w.kind = R::franchise_kind, w.selected_franchise = i16(f);
  w.open();
  panelstest::draw_frame([] { report_panel.dispatch_draw(7); });
}

TEST_F(ReportWindow, KeysTheBottomBarAndEscape) {
  R& w = report_panel;
  // F2 in a sandbox game: the goals page, which the game forces.
  key(widgettest::kKeyF2);
  EXPECT_TRUE(w.is_visible());
  EXPECT_EQ(w.page, R::goals);
  key(widgettest::kKeyF2);
  EXPECT_FALSE(w.is_visible());
  // F8: the reports page; its header opens the list; Escape closes the
  // window with the list open, and the pause menu stays shut.
  key(kKeyF8);
  ASSERT_TRUE(w.is_visible());
  EXPECT_EQ(w.page, R::reports);
  EXPECT_EQ(panels_api().city_panel_query(CityPanelQuery::report_page, 0), R::reports);
  EXPECT_TRUE(panels_api().takes_wheel(WheelPanel::report));
  click(x0() + 510, y0() + 48);
  EXPECT_EQ(w.list_open, 1);
  frame();
  // The list frame over the page, The Copper Pot's city heading in it.
  EXPECT_NE(kvtest::back_buffer_pixel(x0() + 500, y0() + 200), 0xE8E2D2u);
  key(widgettest::kKeyEscape);
  EXPECT_FALSE(w.is_visible());
  EXPECT_EQ(w.list_open, 0);
  EXPECT_FALSE(option_menu.is_visible());
  // The bottom bar's report button opens it and, pressed again, closes it.
  bot_menu_bar.show();
  frame();
  const Button2D& b = bot_menu_bar.buttons[BotBarIn::report];
  click(b.x1 + 4, b.y1 + 4);
  EXPECT_TRUE(w.is_visible());
  frame();
  EXPECT_TRUE(b.pushed);
  click(b.x1 + 4, b.y1 + 4);
  EXPECT_FALSE(w.is_visible());
}

// The report window opened over the staff panel closes it, stamping when.
// The keys and the bottom bar close every panel first; the window's own
// opening (the city view's report operation) must close it too.
TEST_F(ReportWindow, OpeningOverTheStaffPanelClosesIt) {
  chef_panel.open();
  ASSERT_TRUE(chef_panel.is_open());
  constexpr u32 kUnstamped = 12345;
  chef_panel.close_time = kUnstamped;
  frame();
  ASSERT_NE(sys.last_ms, kUnstamped);
  panels_api().city_panel_op(CityPanelOp::report_open, 0, 0);
  ASSERT_TRUE(report_panel.is_visible());
  EXPECT_FALSE(chef_panel.is_open());
  EXPECT_EQ(chef_panel.close_time, sys.last_ms);
  chef_panel.close();
}

// The player's way in a game from the title: a campaign 2 game, where the
// bottom bar's report button and F2 and F8 open the window.
TEST_F(ReportWindow, ReachedInACampaignGameFromTheTitle) {
  select_campaign_panel.open();
  select_campaign_panel.choose(2);
  ASSERT_EQ(game.campaign, 2);
  ASSERT_TRUE(bot_menu_bar.shown);
  present_hold = 0;  // the main loop's count after the wait
  frame();
  R& w = report_panel;
  const Button2D& b = bot_menu_bar.buttons[BotBarIn::report];
  ASSERT_TRUE(b.enabled);
  click(b.x1 + 4, b.y1 + 4);
  ASSERT_TRUE(w.is_visible());
  EXPECT_EQ(w.page, R::goals);                 // campaign 2 forces the goals page...
  EXPECT_TRUE(w.tabs[R::management].enabled);  // ...with both tabs usable
  click(w.tabs[R::management].x1 + 5, w.tabs[R::management].y1 + 5);
  EXPECT_EQ(w.page, R::management);
  key(widgettest::kKeyF2);
  EXPECT_FALSE(w.is_visible());
  key(kKeyF8);
  EXPECT_TRUE(w.is_visible());
  EXPECT_EQ(w.page, R::reports);
  click(x0() + 510, y0() + 48);
  EXPECT_EQ(w.list_open, 1);
}

// ---- the list ---------------------------------------------------------------------------

TEST_F(ReportList, RowsInModeZeroWithTwoFranchisesAndARivalCity) {
  Firm* a = add_firm(1, "Chain A");
  Firm* b = add_firm(1, "Chain B");
  Firm* rival = add_firm(1, "Rival Chain", 2);
  for (Firm* f : {a, b, rival}) ASSERT_GT(franchise_array.add(f->record_no, 0), 0);
  // A second city whose restaurants are all rivals'.
  const i32 millbrook = city_array.create_city(city_res.search("Millbrook"));
  ASSERT_GT(millbrook, 0);
  City* m = city_array[millbrook];
  for (i32 i = 1; i <= m->firm_count(); ++i)
    if (Firm* f = m->get_firm(i); f && f->group_recno == 1) {
      company_->remove_firm(company_->find_firm(f->record_no));
      f->group_recno = 2;
    }
  R& w = report_panel;
  w.list_mode = 0;
  w.build_firm_list();
  EXPECT_EQ(w.franchise_group.heading_row, 0);
  ASSERT_EQ(w.franchise_group.row_count, 2);
  EXPECT_EQ(w.franchise_group.rows[0]->tag, 1u);
  EXPECT_EQ(w.franchise_group.rows[1]->tag, 2u);
  ASSERT_EQ(w.city_groups.size(), 2u);
  EXPECT_EQ(w.city_groups[0]->heading_row, 3);
  EXPECT_EQ(w.city_groups[0]->row_count, company_->firm_count());
  EXPECT_EQ(w.city_groups[1]->row_count, 0);
  EXPECT_EQ(w.city_groups[1]->heading_row, -1);
  EXPECT_EQ(w.total_rows, 3 + 1 + company_->firm_count());
  // Rows tagged by the company's positions, in its order.
  for (size_t i = 0; i < w.city_groups[0]->rows.size(); ++i) EXPECT_EQ(w.city_groups[0]->rows[i]->tag, u32(i + 1));
  // The rival's franchise does not throw the list away frame after frame.
  w.city_groups[0]->expanded = 0;
  frame();
  EXPECT_EQ(w.franchises_built, 1);
  EXPECT_EQ(w.city_groups[0]->expanded, 0);
  // A restaurant sold (gone from the city) discards the list.
  company_->remove_firm(company_->find_firm(b->record_no));
  b->group_recno = 2;
  frame();
  EXPECT_EQ(w.cities_built, 0);
  EXPECT_EQ(w.total_rows, 1);
}

TEST_F(ReportList, CollapsingACityScrollsBackToTheTop) {
  // Twenty rows: the company, Harbourton with 12 restaurants, Millbrook
  // with 5.
  while (company_->firm_count() < 12) add_firm(1, "More Room");
  const i32 millbrook = city_array.create_city(city_res.search("Millbrook"));
  ASSERT_GT(millbrook, 0);
  auto in_millbrook = [&] {
    i32 n = 0;
    for (i32 p = 1; p <= company_->firm_count(); ++p) n += company_->get_firm(p)->city_no == millbrook;
    return n;
  };
  while (in_millbrook() < 5) add_firm(millbrook, "Mill House");
  ASSERT_EQ(in_millbrook(), 5);
  R& w = report_panel;
  w.page = R::reports;
  w.build_firm_list();
  ASSERT_EQ(w.total_rows, 20);
  w.open();
  w.list_open = 1;
  w.scroll.set_pos(2);
  frame();
  ASSERT_EQ(w.scroll.pos, 2);
  RowGroup& second = *w.city_groups[size_t(millbrook - 1)];
  ASSERT_EQ(second.row_count, 5);
  ASSERT_TRUE(w.row_visible(second.heading_row));
  click(second.collapse.x1 + 3, second.collapse.y1 + 3);
  EXPECT_EQ(second.expanded, 0);
  EXPECT_EQ(w.total_rows, 15);
  EXPECT_EQ(w.scroll.first, 0);
  EXPECT_EQ(w.scroll.last, 0);
  EXPECT_EQ(w.scroll.pos, 0);
  // Drawn from row 0: the company's row at the list's top again.
  frame();
  EXPECT_EQ(w.all_row.y1, y0() + 64);
  // Expanded again it scrolls once more.
  click(second.expand.x1 + 3, second.expand.y1 + 3);
  EXPECT_EQ(w.total_rows, 20);
  EXPECT_EQ(w.scroll.last, 3);
}

TEST_F(ReportList, NamesAreCutWithTheirHoverHelp) {
  Firm* long_name = add_firm(1, "Fourteen chars");
  Firm* short_name = add_firm(1, "Thirteen char");
  R& w = report_panel;
  w.page = R::reports;
  w.build_firm_list();
  w.open();
  w.list_open = 1;
  frame();
  const RowGroup& city = *w.city_groups[0];
  auto row_of = [&](const Firm* f) -> const Button2D* {
    for (const auto& b : city.rows)
      if (company_->get_firm(i32(b->tag)) == f) return b.get();
    return nullptr;
  };
  const Button2D* cut = row_of(long_name);
  const Button2D* whole = row_of(short_name);
  ASSERT_NE(cut, nullptr);
  ASSERT_NE(whole, nullptr);
  EXPECT_STREQ(cut->help_title, "Fourteen chars");
  EXPECT_STREQ(whole->help_title, "");
  // A single click lights a row, a double click chooses it and closes the
  // list.
  click(cut->x1 + 60, cut->y1 + 8);
  EXPECT_TRUE(cut->pushed);
  EXPECT_EQ(w.list_open, 1);
  double_click(whole->x1 + 60, whole->y1 + 8);
  EXPECT_EQ(w.list_open, 0);
  EXPECT_EQ(w.kind, R::restaurant_kind);
  EXPECT_EQ(company_->get_firm(w.position), short_name);
  EXPECT_EQ(w.selected_city, 1);
  // A click outside the open list closes it.
  click(x0() + 510, y0() + 48);
  ASSERT_EQ(w.list_open, 1);
  click(x0() + 200, y0() + 200);
  EXPECT_EQ(w.list_open, 0);
}

// Sales of 60,000 or more over 30 days fill the revenue bar; a loss of
// 30,000 or more fills the loss bar.
TEST_F(ReportList, FullBarsByPixel) {
  Firm* rich = add_firm(1, "Rich Table");
  Firm* poor = add_firm(1, "Poor Table");
  rich->add_income(FIN_REVENUE, 2500, false);              // 75,000 over 30 days
  poor->add_other_income(FIN_OTHER_INCOME, -1000, false);  // -30,000 and the costs
  R& w = report_panel;
  w.page = R::reports;
  w.build_firm_list();
  w.open();
  w.list_open = 1;
  frame();
  frame();
  const RowGroup& city = *w.city_groups[0];
  for (const auto& b : city.rows) {
    const Firm* f = company_->get_firm(i32(b->tag));
    if (f != rich && f != poor) continue;
    for (i32 r = 0; r < 10; ++r) {
      if (f == rich) {
        EXPECT_TRUE(near_colour(kvtest::back_buffer_pixel(x0() + 567, b->y1 + 3 + r), kBarPlus)) << r;
      }
      if (f == poor) {
        EXPECT_TRUE(near_colour(kvtest::back_buffer_pixel(x0() + 583, b->y1 + 3 + r), kBarMinus)) << r;
      }
    }
  }
}

// The Copper Pot's bars on its books of a real demo day at 11 pm, its
// staff's wages of the day still pending: the revenue bar's cut from 30
// days of the day's sales, the profit bar's from them less the month's
// estimate, which counts the pending wages.
TEST_F(ReportList, BarsOfTheDemoDayBooks) {
  const u32 saved_clock = game_config.clock_setting;
  game_config.clock_setting = 2;  // one day at a time
  kvtest::DemoDay day;
  ASSERT_TRUE(day.start(7)) << day.error;
  for (i32 n = 0; !day.over() && game_clock.minute < 23 * 60 && n < 100000; ++n) day.frame();
  game_config.clock_setting = saved_clock;
  Firm& pot = *day.pot;
  const float revenue = 30 * pot.get_category_month_total(FIN_REVENUE);
  ASSERT_GT(revenue, 0);
  const float wages = pot.pending_wages();
  EXPECT_GT(wages, 0);
  float estimate = 30 * pot.get_category_month_total(FIN_FOOD_COST);
  estimate += 30 * pot.get_category_month_total(FIN_DRINK_COST);
  estimate += wages;
  estimate += pot.get_training_budget();
  estimate += pot.perform_group_fees();
  estimate += pot.get_advertising_budget();
  estimate += pot.daily_maintenance();
  estimate += pot.get_category_month_total(FIN_WRITE_OFF);
  estimate += pot.get_category_month_total(FIN_FEES_INTEREST);
  EXPECT_FLOAT_EQ(pot.estimated_month_expenses(), estimate);
  const float profit = 30 * pot.get_category_month_total(FIN_OTHER_INCOME) + revenue - estimate;
  const i32 revenue_cut = i32(10 * (1 - std::min(1.0f, revenue / 60000)));
  const float p = profit / 30000;
  const i32 profit_cut = i32(10 * (1 - (p < 0 ? std::min(-p, 1.0f) : std::min(p, 1.0f))));

  company_ = day.company;
  R& w = report_panel;
  w.page = R::reports;
  w.build_firm_list();
  w.open();
  w.list_open = 1;
  frame();
  frame();
  const RowGroup& city = *w.city_groups[size_t(day.city - 1)];
  const Button2D* row = nullptr;
  for (const auto& b : city.rows)
    if (day.company->get_firm(i32(b->tag)) == &pot) row = b.get();
  ASSERT_NE(row, nullptr);
  const u32 profit_colour = profit < 0 ? kBarMinus : kBarPlus;
  for (i32 r = 0; r < 10; ++r) {
    EXPECT_EQ(near_colour(kvtest::back_buffer_pixel(x0() + 567, row->y1 + 3 + r), kBarPlus), r >= revenue_cut) << r;
    EXPECT_EQ(near_colour(kvtest::back_buffer_pixel(x0() + 583, row->y1 + 3 + r), profit_colour), r >= profit_cut) << r;
  }
  report_panel.close();
  day.stop();
}

}  // namespace
