// The top bar: its layout and city choice as pure steps, then the strip,
// its lists and the satisfaction box drawn into the offscreen frame through
// the city view's drawing stages and driven by clicks through the city
// view's input, over the title world (Harbourton with The Copper Pot).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "api/panels_api.h"
#include "app/sys.h"
#include "core/screen_mode.h"
#include "game/game.h"
#include "play/panels/bars/mini_map.h"
#include "play/panels/bars/top_bar.h"
#include "play/panels/manage/close_in.h"
#include "play/panels/menus/main_menu.h"
#include "play/panels/menus/option_menu.h"
#include "play/panels/panels_fixture.h"
#include "play/panels/reports/repo_in.h"
#include "support/back_buffer_pixel.h"
#include "ui/ui_test_util.h"
#include "ui/widget_test_util.h"
#include "view/cam_man.h"
#include "view/city_view.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/city/occupier_array.h"
#include "world/firm/firm.h"
#include "world/firm/group.h"

namespace {

using panelstest::PanelsTest;

class TopBarTest : public PanelsTest {
 protected:
  void SetUp() override {
    PanelsTest::SetUp();
    if (IsSkipped()) return;
    main_menu.hide();
    if (option_menu.is_visible()) option_menu.hide();
    present_hold = 0;
    clock_.now = 300000;
    go_out();
    if (mini_map.is_open()) mini_map.hide();
    if (report_panel.is_visible()) report_panel.close();
    TopBar& t = top_menu_bar;
    t.show();
    t.close_lists();
    t.end_notice();
    input.move(0, 0);
    input.quiet();
  }
  void TearDown() override {
    if (!IsSkipped()) {
      top_menu_bar.close_lists();
      top_menu_bar.end_notice();
      if (mini_map.is_open()) mini_map.hide();
      if (report_panel.is_visible()) report_panel.close();
      go_out();
      main_menu.show();
    }
    PanelsTest::TearDown();
  }
  static void go_out() {
    if (city_view.get_viewed_occupier()) city_view.set_city(city_view.city);
    city_view.set_view_mode(ViewMode(ViewMode::kCity));
    if (city_view.cam_man) city_view.cam_man->finish_move();
  }
  // One frame as the city view runs it: the bar's three drawing stages on
  // layers 1, 2 and 4, then the view's input.
  void frame() {
    panelstest::draw_frame([] {
      PanelsApi& p = panels_api();
      for (PanelStage s : {PanelStage::draw, PanelStage::drop_down, PanelStage::top_overlay})
        for (int layer : {1, 2, 4}) p.draw_city_panel(CityScreenPanel::top_menu_bar, s, layer);
    });
    city_view.detect();
  }
  void click(i32 x, i32 y) {
    panelstest::click_frames(input, x, y, [this] { frame(); });
  }
  void click(const Button2D& b) { click(b.x1 + 3, b.y1 + 3); }
  // The player's restaurants of the city shown, by position.
  static std::vector<Firm*> player_firms(City* c) {
    std::vector<Firm*> out;
    for (i32 i = 1; c && i <= c->firm_count(); ++i)
      if (Firm* f = c->get_firm(i); f && f->group_recno == 1) out.push_back(f);
    return out;
  }
  uitest::TestClock clock_;
  widgettest::InputFrames input;
};

TEST_F(TopBarTest, Explore) {
  for (i32 k = 1; k <= city_array.size(); ++k) {
    City* c = city_array[k];
    std::printf("slot %d: %p\n", k, (void*)c);
    for (i32 i = 1; c && i <= c->firm_count(); ++i) {
      Firm* f = c->get_firm(i);
      std::printf("  %d %s group %d ai %d level %d visits %d\n", i, f ? f->get_name() : "-", f ? f->group_recno : -1,
                  f && f->get_ai_group() ? 1 : 0, f ? f->satisfaction_level : 0, f ? f->level_visits : 0);
    }
  }
  std::printf("city_view.city %d campaign %d stage %d\n", city_view.city, game.campaign, game.stage);
  frame();
  frame();
  kvtest::dump_back_buffer_if_asked("KV_DUMP_TOP_BAR", 1024, 768);
  auto pot = player_firms(city_view.get_city());
  ASSERT_FALSE(pot.empty());
  city_view.enter_firm_floor(pot[0]->record_no, pot[0]->get_main_floor_index());
  frame();
  frame();
  kvtest::dump_back_buffer_if_asked("KV_DUMP_TOP_BAR", 1024, 768);
}

}  // namespace
