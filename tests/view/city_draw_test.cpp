// The city view's drawing against a recording panel interface: the passes
// in their order on each layer, the bars under the main menu, the chef panel
// only while open, and the panels drawn also when the 3D view is not ready.
#include <algorithm>

#include "core/game_config.h"
#include "scene/view3d.h"
#include "view/city_view_draw.h"
#include "view/view_fixture.h"

namespace {

using viewtest::CityViewSuite;
using Draw = viewtest::PanelLog::Draw;
using P = CityScreenPanel;
using S = PanelStage;

class CityDrawTest : public CityViewSuite {
 protected:
  CityDrawTest() : CityViewSuite("city_draw") {}
  void SetUp() override {
    CityViewSuite::SetUp();
    if (!entered()) return;
    city_view.set_city(record);
  }

  std::vector<Draw> on_layer(int layer) const {
    std::vector<Draw> out;
    for (const Draw& d : panels.drawn)
      if (d.layer == layer) out.push_back(d);
    return out;
  }
  bool drew(P p, S s = S::draw) const {
    return std::any_of(panels.drawn.begin(), panels.drawn.end(),
                       [&](const Draw& d) { return d.panel == p && d.stage == s; });
  }
};

TEST_F(CityDrawTest, PassesRunInTheirOrderOnEachLayer) {
  panels.chef_open = true;
  city_view.render();
  // Each layer sees the same panels in the same order: the four passes.
  std::vector<Draw> expected;
  for (int pass = 1; pass <= 4; ++pass)
    for (const DrawStep& s : city_draw_pass(pass))
      if (s.entry == DrawEntry::panel) expected.push_back({s.panel, s.stage, 0});
  for (int layer : {1, 2, 4}) {
    std::vector<Draw> seen = on_layer(layer);
    for (Draw& d : seen) d.layer = 0;
    EXPECT_EQ(seen, expected) << "layer " << layer;
  }
  // The whole first pass (every layer) before any preview; the previews
  // between the passes, in their rows.
  const auto first_preview =
      std::find_if(panels.drawn.begin(), panels.drawn.end(), [](const Draw& d) { return d.layer == 0; });
  ASSERT_NE(first_preview, panels.drawn.end());
  EXPECT_EQ(first_preview->panel, P::buy_ingredients_panel);
  EXPECT_EQ(std::prev(first_preview)->layer, 4);
  EXPECT_EQ(std::prev(first_preview)->panel, P::customer_dialog_panel);
  const std::vector<Draw> previews = on_layer(0);
  ASSERT_EQ(previews.size(), city_preview_row(1).size() + city_preview_row(2).size());
  EXPECT_EQ(previews.back().panel, P::chef_assignment_panel);
  // The first pass begins with the menus; the chef panel comes after the bars.
  const std::vector<Draw> layer1 = on_layer(1);
  EXPECT_EQ(layer1[0].panel, P::main_menu);
  EXPECT_EQ(layer1[1].panel, P::select_campaign_panel);
  EXPECT_EQ(layer1[2].panel, P::sand_box_panel);
  EXPECT_EQ(layer1.back().panel, P::tutorial_panel);
}

TEST_F(CityDrawTest, RulesOfTheBarsAndTheChefPanel) {
  city_view.render();
  EXPECT_FALSE(drew(P::chef_panel));  // closed
  EXPECT_TRUE(drew(P::top_menu_bar));
  EXPECT_TRUE(drew(P::bot_menu_bar));
  EXPECT_TRUE(drew(P::customer_panel));  // relies on its own visible flag

  panels.drawn.clear();
  RecordingPanelSeam title;  // the title menu shows
  title.on_visible = [](int step) { return step == panel_step::main_menu; };
  SeamSwap<PanelSeam> title_swap{panel_seam, install_panel_seam, title};
  panels.chef_open = true;
  city_view.render();
  EXPECT_FALSE(drew(P::top_menu_bar));
  EXPECT_FALSE(drew(P::bot_menu_bar));
  EXPECT_TRUE(drew(P::top_menu_bar, S::drop_down));  // the bars' overlays are not ruled
  EXPECT_TRUE(drew(P::chef_panel));
}

TEST_F(CityDrawTest, PanelsDrawWhenTheViewIsNotReady) {
  const u8 saved = game_config.hdr_enabled;
  for (u8 hdr : {u8(0), u8(1)}) {
    game_config.hdr_enabled = hdr;
    panels.drawn.clear();
    ASSERT_FALSE(world_view3d.is_ready());
    city_view.render();
    EXPECT_TRUE(drew(P::main_menu)) << "hdr " << int(hdr);
    EXPECT_TRUE(drew(P::tutorial_panel)) << "hdr " << int(hdr);
  }
  game_config.hdr_enabled = saved;
}

TEST_F(CityDrawTest, TheOrderedPassPreparesTheFrameOnce) {
  world_view3d.enable_draw_reorder(1);
  city_view.render_ordered();
  EXPECT_TRUE(city_view.frame_prepared);
  city_view.render();
  EXPECT_FALSE(city_view.frame_prepared);  // the next frame prepares again
  world_view3d.enable_draw_reorder(0);
  city_view.render_ordered();
  EXPECT_FALSE(city_view.frame_prepared);  // without the pass: render does it
}

}  // namespace
