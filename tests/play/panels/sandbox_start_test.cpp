// The sandbox world the set-up's play button builds on the demo data: the
// clock and the open end, the two companies and their colours, the cities,
// the player's restaurants on the home city's sandbox spots, the one chef,
// the money and the recipes; then back to the title.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "app/sys.h"
#include "ui/widget_test_util.h"
#include "ui/ui_test_util.h"
#include "support/back_buffer_pixel.h"
#include "play/panels/bars/mini_map.h"
#include "api/panels_api.h"
#include "core/date.h"
#include "core/screen_mode.h"
#include "gfx/texture_2d.h"
#include "game/game.h"
#include "game/game_clock.h"
#include "game/tables/city_res.h"
#include "game/tables/firm_res.h"
#include "game/tables/recipe_res.h"
#include "game/tables/staff_res.h"
#include "play/panels/menus/main_menu.h"
#include "play/panels/menus/option_menu.h"
#include "play/panels/menus/progress_in.h"
#include "play/panels/menus/sand_box_p.h"
#include "play/panels/panels_fixture.h"
#include "view/city_view.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/city/map_item_res.h"
#include "world/city/occupier_array.h"
#include "view/place.h"
#include "view/place_bui.h"
#include "world/firm/firm.h"
#include "world/firm/group.h"
#include "world/food/recipe_array.h"
#include "world/staff/unit_staff.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_chef.h"

namespace {

using panelstest::PanelsTest;

// The restaurants of the world by name, with their city's record name.
struct Placed {
  std::string city, name;
  u16 group;
  Firm* firm;
};

std::vector<Placed> restaurants() {
  std::vector<Placed> out;
  for (i32 c = 1; c <= city_array.size(); ++c) {
    City* city = city_array.is_deleted(c) ? nullptr : city_array[c];
    for (i32 i = 1; city && i <= city->firm_count(); ++i)
      if (Firm* f = city->get_firm(i))
        out.push_back({city_res[city->city_res_id].name, f->get_name(), f->group_recno, f});
  }
  return out;
}

std::vector<UnitChef*> main_chefs() {
  std::vector<UnitChef*> out;
  for (i32 u = 1; u <= unit_array.size(); ++u)
    if (Unit* unit = unit_array.is_deleted(u) ? nullptr : unit_array[u])
      if (UnitChef* c = unit->as_chef(); c && c->c.main_character) out.push_back(c);
  return out;
}

class SandboxStartTest : public PanelsTest {
 protected:
  void SetUp() override {
    PanelsTest::SetUp();
    if (IsSkipped()) return;
    main_menu.hide();
    option_menu.hide();
    sand_box_panel.open();
    std::strcpy(sand_box_panel.player_name, "Ada Brook");
  }
  void TearDown() override {
    if (sand_box_panel.is_visible()) sand_box_panel.close();
    if (game.ingame_ready) {
      option_menu.return_to_title();
      progress_bar.finish();
    }
    PanelsTest::TearDown();
  }
  // Page 2 with the cuisine, then the cities checked in list order.
  void set_up(i32 cuisine, std::initializer_list<bool> cities, i32 colour = 0) {
    SandBoxP& s = sand_box_panel;
    for (i32 c = 0; c < SandBoxP::kCuisines; ++c) s.cuisine[c].pop();
    s.cuisine[cuisine - 1].push();
    s.chosen_cuisine = u8(cuisine);
    s.enter_page(2);
    size_t i = 0;
    for (bool on : cities) on ? s.city_boxes[i++]->push() : s.city_boxes[i++]->pop();
    for (Button2D& b : s.colours) b.pop();
    s.colours[colour].push();
  }
};

TEST_F(SandboxStartTest, SandboxStartBuildsTheOpenEndedWorldOnTheHomeCity) {
  SandBoxP& s = sand_box_panel;
  set_up(3, {true, true}, 2);  // seafood (home Harbourton), red
  ASSERT_EQ(s.chosen_type, 3);
  std::strcpy(s.company_name, "Brook & Co");
  s.money = 730000;
  const i16 model = s.chef_model_at(s.chef_position);
  s.play();

  EXPECT_FALSE(s.is_visible());
  EXPECT_EQ(sys.view_mode, 3);
  EXPECT_EQ(progress_bar.kind, 0);
  EXPECT_EQ(game_clock.day, u32(Date::julian(2009, 1, 1)));
  EXPECT_EQ(game.months, 12000u);
  EXPECT_EQ(game.end_day, u32(Date::add_months(Date::julian(2009, 1, 1), 12000)));
  EXPECT_EQ(game.campaign, 0);
  EXPECT_EQ(game.stage, 0);

  Group* player = group_array[1];
  Group* rival = group_array[2];
  ASSERT_TRUE(player && rival);
  EXPECT_TRUE(player->is_player());
  EXPECT_STREQ(player->name, "Brook & Co");
  EXPECT_EQ(player->colour, ColorRGBA(255, 0, 0, 255));
  EXPECT_EQ(rival->colour, ColorRGBA(255, 255, 0, 255));  // red's rival is yellow
  EXPECT_EQ(player->cash, 730000.0f);

  // Harbourton: its sandbox spot the player's, the rivals' spots kept;
  // Millbrook: every restaurant spot gone.
  i32 own = 0, rivals = 0;
  for (const Placed& p : restaurants()) {
    EXPECT_EQ(p.city, "Harbourton") << p.name;
    if (p.group == 1) {
      ++own;
      EXPECT_EQ(p.name, "Brook & Co");
      EXPECT_EQ(p.firm->firm_kind, 3);
      EXPECT_EQ(p.firm->cuisine_class, 3);
      EXPECT_LE(p.firm->market, 2);
    } else {
      ++rivals;
    }
  }
  EXPECT_EQ(own, 1);
  EXPECT_EQ(rivals, 2);
  EXPECT_EQ(city_array.size(), 2);
  EXPECT_STREQ(city_res[city_view.get_city()->city_res_id].name, "Harbourton");

  const std::vector<UnitChef*> chefs = main_chefs();
  ASSERT_EQ(chefs.size(), 1u);
  const StaffInfo* staff = staff_res[chefs[0]->staff.staff_id];
  ASSERT_NE(staff, nullptr);
  EXPECT_STREQ(staff->full_name, "Ada Brook");
  EXPECT_EQ(staff->recipe_class, 3);
  EXPECT_EQ(staff->body, model);
  EXPECT_EQ(chefs[0]->staff.morale, 100.0f);
  EXPECT_EQ(chefs[0]->staff.target_morale, 100.0f);

  i32 known = 0, given = 0;
  for (i32 id = 1; id <= recipe_res.count(); ++id) known += recipe_res[id].known_at_start != 0;
  for (i32 r = 1; r <= recipe_array.size(); ++r)
    if (const Recipe* recipe = recipe_array[r]) given += recipe_res[recipe->catalogue_id].known_at_start != 0;
  EXPECT_GT(known, 0);
  EXPECT_GE(given, known);
}

TEST_F(SandboxStartTest, SandboxStartTheLastCheckedCityIsHomeWhenTheTypeHasNoneOrItIsNotChecked) {
  // French (no home city) on both cities: Millbrook, listed last, is home;
  // its cafe is a rival's and stays, the scenario spot goes, and Harbourton
  // keeps only its rivals. No restaurant of the player: the camera resets.
  SandBoxP& s = sand_box_panel;
  set_up(2, {true, true}, 1);
  ASSERT_EQ(s.chosen_type, 1);
  s.play();
  i32 own = 0, in_mill = 0;
  for (const Placed& p : restaurants()) {
    own += p.group == 1;
    in_mill += p.city == "Millbrook";
  }
  EXPECT_EQ(own, 0);
  EXPECT_EQ(in_mill, 1);
  EXPECT_TRUE(main_chefs().empty());
  EXPECT_EQ(group_array[2]->colour, ColorRGBA(255, 0, 0, 255));  // brown's rival is red
  EXPECT_EQ(group_array[1]->cash, 500000.0f);
}

TEST_F(SandboxStartTest, SandboxStartOnMillbrookAloneLooksAtItsGroundAndItsMapShowsTheStreet) {
  // The player's way: French, only Millbrook checked. Millbrook gives the
  // player no spot, so the camera takes the stored one, whose point is the
  // middle of a city twice Millbrook's size: this city's far corner.
  uitest::TestClock clock;
  clock.now = 100000;
  widgettest::InputFrames input;
  set_up(2, {false, true});
  sand_box_panel.play();
  City* city = city_view.get_city();
  ASSERT_NE(city, nullptr);
  ASSERT_STREQ(city_res[city->city_res_id].name, "Millbrook");
  const float w = float(city->size_x) * 256, h = float(city->size_y) * 256;
  ASSERT_LE(w, city_view.default_camera->x);
  // The screen's middle and the middles of its four quarters fall on the
  // city's ground.
  const i32 x1 = screen_layout.view_x1, y1 = screen_layout.view_y1;
  const i32 dx = (screen_layout.view_x2 - x1) / 4, dy = (screen_layout.view_y2 - y1) / 4;
  const i32 points[5][2] = {{x1 + 2 * dx, y1 + 2 * dy},
                            {x1 + dx, y1 + dy},
                            {x1 + 3 * dx, y1 + dy},
                            {x1 + dx, y1 + 3 * dy},
                            {x1 + 3 * dx, y1 + 3 * dy}};
  for (const auto& p : points) {
    float gx = -1, gy = -1;
    ASSERT_TRUE(city_view.screen_to_ground(p[0], p[1], &gx, &gy, 0)) << p[0] << "," << p[1];
    EXPECT_TRUE(gx > 0 && gx < w && gy > 0 && gy < h) << p[0] << "," << p[1] << ": " << gx << "," << gy;
  }

  // M opens the city map: every street cell clear of the camera's outline
  // shows the road colour over its whole block of the picture, and no
  // other cell does. A frame here runs as the main loop's, which holds the
  // input for the frames after a loading picture.
  auto frame = [] {
    mini_map.update();
    panelstest::draw_frame([] {
      for (int layer : {1, 2, 4}) panels_api().draw_city_panel(CityScreenPanel::mini_map, PanelStage::draw, layer);
    });
    city_view.detect();
    if (present_hold > 0) --present_hold;
  };
  for (int i = 0; i < 20 && present_hold > 0; ++i) {
    input.quiet();
    frame();
  }
  constexpr u32 kKeyM = 0x32;
  input.quiet();
  input.key(kKeyM);
  frame();
  input.key_up(kKeyM);
  input.quiet();
  MiniMap& m = mini_map;
  ASSERT_TRUE(m.is_open());
  frame();
  kvtest::dump_back_buffer_if_asked("KV_DUMP_MILLBROOK_MAP", 1024, 768);
  const i32 k = MiniMap::cell_pixels(city->size_x, city->size_y);
  EXPECT_GE(k * city->size_x, 90);  // the picture fills the frame's well
  // The camera's outline: its four sides, each within the box between its
  // ends.
  i32 c[4][2];
  const i32 screen[4][2] = {{0, 0}, {1023, 0}, {0, 767}, {1023, 767}};
  for (int i = 0; i < 4; ++i) m.screen_to_map(screen[i][0], screen[i][1], &c[i][0], &c[i][1]);
  const int sides[4][2] = {{0, 1}, {0, 2}, {2, 3}, {1, 3}};
  auto near_outline = [&](i32 i, i32 j) {
    for (const auto& sd : sides) {
      const i32* a = c[sd[0]];
      const i32* b = c[sd[1]];
      if (i >= std::min(a[0], b[0]) - 1 && i <= std::max(a[0], b[0]) + 1 && j >= std::min(a[1], b[1]) - 1 &&
          j <= std::max(a[1], b[1]) + 1)
        return true;
    }
    return false;
  };
  const i32 ox = m.left_x + MiniMap::kImageDx, oy = MiniMap::kImageY;
  i32 streets = 0, others = 0;
  for (i32 y = 0; y < city->size_y; ++y)
    for (i32 x = 0; x < city->size_x; ++x) {
      const i32 i = city->size_x - 1 - x;  // the picture is mirrored
      if (near_outline(i, y)) continue;
      const bool street = road_occupier_array[*city->road_cell(x, y)] != nullptr;
      (street ? streets : others) += 1;
      for (const auto& d : {std::pair{0, 0}, std::pair{k - 1, k - 1}, std::pair{k / 2, k / 2}})
        EXPECT_EQ(kvtest::back_buffer_pixel(ox + i * k + d.first, oy + y * k + d.second) == 0x333333u, street)
            << "cell " << x << "," << y;
    }
  EXPECT_GE(streets, 16);
  EXPECT_GE(others, 16);
}

// The access of the first place of the city's place buildings.
i32 place_access(const char* city_name) {
  for (i32 c = 1; c <= city_array.size(); ++c) {
    City* city = city_array.is_deleted(c) ? nullptr : city_array[c];
    if (!city || std::strcmp(city_res[city->city_res_id].name, city_name) != 0) continue;
    for (u16 b : city->place_buildings)
      if (PlaceBui* pb = occupier_array[b] ? occupier_array[b]->as_place_bui() : nullptr)
        if (Place* p = pb->get_place()) return p->access;
  }
  return -1;
}

TEST_F(SandboxStartTest, SandboxStartOpensThePlacesOfTheSandboxAndClosesTheScenariosOnes) {
  SandBoxP& s = sand_box_panel;
  set_up(3, {true, true});
  MapItemInfo* arena = map_item_res[map_item_res.find("ARENA")];
  MapItemPlaceInfo* place = arena ? arena->as_place_building() : nullptr;
  ASSERT_NE(place, nullptr);
  const u8 kept = place->build_type;
  place->build_type = kBuildScenario;  // Harbourton's arena a scenario place
  s.play();
  place->build_type = kept;
  EXPECT_EQ(place_access("Harbourton"), 0);
  EXPECT_EQ(place_access("Millbrook"), 1);  // its stage is both
}

TEST_F(SandboxStartTest, SandboxStartSkipsACityWhoseFileIsMissing) {
  SandBoxP& s = sand_box_panel;
  set_up(3, {true, true});
  CityInfo& mill = city_res[2];
  char kept[sizeof mill.name];
  std::memcpy(kept, mill.name, sizeof kept);
  std::strcpy(mill.name, "Nowhere");
  s.play();
  std::memcpy(mill.name, kept, sizeof kept);
  EXPECT_EQ(city_array.size(), 1);
  i32 own = 0;
  for (const Placed& p : restaurants()) own += p.group == 1;
  EXPECT_EQ(own, 1);
  EXPECT_EQ(main_chefs().size(), 1u);
}

}  // namespace
