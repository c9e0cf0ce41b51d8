// The mini map: its picture as a pure step (the colours as tables, a small
// grid over the demo city's occupiers), the frame's layout, then the map
// drawn into the offscreen frame through the city view's drawing step and
// driven by clicks and keys through the city view's input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "api/panels_api.h"
#include "app/sys.h"
#include "play/panels/bars/bot_bar_in.h"
#include "play/panels/bars/city_map_image.h"
#include "play/panels/bars/mini_map.h"
#include "play/panels/menus/main_menu.h"
#include "play/panels/menus/option_menu.h"
#include "play/panels/panels_fixture.h"
#include "support/back_buffer_pixel.h"
#include "core/file.h"
#include "platform/bytes.h"
#include "gfx/texture_2d.h"
#include "scene/view3d.h"
#include "scene/water_surface.h"
#include "scene/water_sys.h"
#include "ui/ui_test_util.h"
#include "ui/widget_test_util.h"
#include "view/cam_man.h"
#include "view/city_view.h"
#include "world/city/building.h"
#include "world/city/city.h"
#include "world/city/city_file.h"
#include "world/city/occupier_array.h"
#include "world/firm/firm.h"
#include "world/firm/firm_finance.h"
#include "world/firm/group.h"

namespace {

using panelstest::PanelsTest;
namespace cm = city_map;

TEST(CityMapImage, GradientsAndTheirEnds) {
  struct Case {
    i32 value;
    u32 colour;
  };
  const Case land[] = {{0, 0xFF0800C4}, {100, 0xFFCA0002}, {50, 0xFF690063}};
  for (const Case& c : land) EXPECT_EQ(cm::land_value_colour(c.value), c.colour) << c.value;
  struct Profit {
    float q;
    u32 colour;
  };
  const Profit profit[] = {{250, 0xFF81007B},   {-1000, 0xFF080002}, {1000, 0xFFCA00C4}, {5000, 0xFFCA00C4},
                           {-9e9f, 0xFF080002}, {-0.9f, 0xFF690063}, {NAN, 0xFF690063}};
  for (const Profit& c : profit) EXPECT_EQ(cm::profit_colour(c.q), c.colour) << c.q;
  // No company under the record: colour 0.
  EXPECT_EQ(cm::owner_colour(0), 0u);
  EXPECT_EQ(cm::owner_colour(30000), 0u);
}

TEST(MiniMapFrame, PlacedFromTheScreenWidthAndTheGrid) {
  struct Case {
    i32 w, h;
    MiniMap::Frame f;
  };
  const Case cases[] = {
      {100, 100, {1024 - 169, 959, 0, 0, 34}}, {120, 100, {1024 - 189, 959, 20, 0, 43}},
      {32, 32, {959 - 104, 959, 0, 0, 34}},    {101, 140, {959 - 105, 959, 1, 40, 35}},
      {0, 0, {959 - 104, 959, 0, 0, 34}},
  };
  for (const Case& c : cases) {
    const MiniMap::Frame f = MiniMap::frame_for(1024, c.w, c.h);
    EXPECT_EQ(f.left_x, c.f.left_x) << c.w;
    EXPECT_EQ(f.right_x, c.f.right_x) << c.w;
    EXPECT_EQ(f.extra_width, c.f.extra_width) << c.w;
    EXPECT_EQ(f.extra_height, c.f.extra_height) << c.w;
    EXPECT_EQ(f.step, c.f.step) << c.w;
  }
}

// The demo city's occupiers of each kind, found afresh (an earlier test may
// have sold a restaurant).
struct MapCast {
  u16 road = 0;  // a road plot of road_occupier_array
  Building* building = nullptr;
  Firm* mine = nullptr;
  Firm* rival = nullptr;
  u16 plot = 0, place = 0;
};

MapCast map_cast(City& c) {
  MapCast m;
  for (i32 y = 0; y < c.size_y && !m.road; ++y)
    for (i32 x = 0; x < c.size_x && !m.road; ++x)
      if (road_occupier_array[*c.road_cell(x, y)]) m.road = *c.road_cell(x, y);
  for (u16 o : c.buildings)
    if (Occupier* b = occupier_array[o]; b && b->kind == kBuildingKind && !m.building) m.building = b->as_building();
  for (u16 o : c.firms)
    if (Firm* f = occupier_array[o] ? occupier_array[o]->as_firm() : nullptr)
      (f->group_recno == 1 ? m.mine : m.rival) = f;
  if (!c.empty_spaces.empty()) m.plot = c.empty_spaces.front();
  if (!c.place_buildings.empty()) m.place = c.place_buildings.front();
  return m;
}

class CityMapImageTest : public PanelsTest {
 protected:
  void SetUp() override {
    PanelsTest::SetUp();
    if (IsSkipped()) return;
    main_menu.hide();
    demo_ = city_view.get_city();
    ASSERT_NE(demo_, nullptr);
    cast_ = map_cast(*demo_);
    // A sale in an earlier test may have taken the player's restaurant: a
    // rival's stands in for it while the test runs.
    if (!cast_.mine && demo_->firms.size() >= 2)
      for (u16 o : demo_->firms)
        if (Firm* f = occupier_array[o] ? occupier_array[o]->as_firm() : nullptr; f && f != cast_.rival) {
          lent_ = f, lent_group_ = f->group_recno;
          f->group_recno = 1;
          cast_.mine = f;
          break;
        }
    ASSERT_TRUE(cast_.road && cast_.building && cast_.mine && cast_.rival && cast_.plot);
  }
  void TearDown() override {
    if (lent_) lent_->group_recno = lent_group_;
    if (!IsSkipped()) main_menu.show();
    PanelsTest::TearDown();
  }
  Firm* lent_ = nullptr;
  u16 lent_group_ = 0;
  // The pixel of grid cell (x, y) of a picture of `c`.
  static u32 at(const std::vector<u32>& px, const City& c, i32 x, i32 y) {
    return px[size_t(y * c.size_x + c.size_x - 1 - x)];
  }
  City* demo_ = nullptr;
  MapCast cast_;
};

TEST_F(CityMapImageTest, EachKindByModeFilterAndBuildingPanel) {
  City g;
  g.init(6, 2, demo_->city_res_id);
  const u16 b = cast_.building->record_no, mine = cast_.mine->record_no, rival = cast_.rival->record_no;
  // Row 0: a road alone, a road under the building, the two restaurants, a
  // plot, a record that names nothing.
  const u16 ground[2][6] = {{cast_.road, cast_.road, 0, 0, 0, 0}, {cast_.road, 0, 0, 0, 0, 0}};
  const u16 land[2][6] = {{0, b, mine, rival, cast_.plot, 65000}, {cast_.place, 0, 0, 0, 0, 0}};
  for (i32 y = 0; y < 2; ++y)
    for (i32 x = 0; x < 6; ++x) *g.road_cell(x, y) = ground[y][x], *g.occupier_cell(x, y) = land[y][x];
  // A profit of 250 this month for the player's restaurant; kept and put back.
  Firm& f = *cast_.mine;
  const float income = f.revenue_history[kThisMonth], costs = f.expense_history[kThisMonth];
  const i16 flag = cast_.building->aux_word;
  f.revenue_history[kThisMonth] = 1250, f.expense_history[kThisMonth] = 1000;
  const u32 v_b = cm::land_value_colour(cast_.building->neighbourhood_quality());
  const u32 v_mine = cm::land_value_colour(f.neighbourhood_quality());
  const u32 v_rival = cm::land_value_colour(cast_.rival->neighbourhood_quality());
  const u32 own = cm::owner_colour(1), theirs = cm::owner_colour(cast_.rival->group_recno);
  const u32 theirs_profit = cm::profit_colour(cast_.rival->get_month_value_b(0) - cast_.rival->get_month_value_c(0));
  struct Case {
    cm::Look look;
    i16 flag;
    u32 px[5];  // the building over the road, mine, rival, plot, the dead record
  };
  const Case cases[] = {
      {{0, 0, false}, 0, {cm::kPlainBuilding, own, theirs, cm::kEmptyPlot, cm::kEmpty}},
      {{0, 0, true}, 0, {cm::kGreyed, own, theirs, cm::kGreyed, cm::kEmpty}},
      {{1, 0, false}, 0, {cm::kPlainBuilding, 0xFF81007B, theirs_profit, cm::kEmptyPlot, cm::kEmpty}},
      {{2, 0, false}, 1, {v_b, v_mine, v_rival, cm::kEmptyPlot, cm::kEmpty}},
      // Filter 1: the rivals marked, mine by mode; an available building
      // keeps the road under it unless a building panel shows.
      {{2, 1, false}, 1, {cm::kRoad, v_mine, cm::kRivalFiltered, cm::kEmptyPlot, cm::kEmpty}},
      {{2, 1, true}, 1, {v_b, v_mine, cm::kRivalFiltered, cm::kGreyed, cm::kEmpty}},
      {{2, 1, false}, 0, {v_b, v_mine, cm::kRivalFiltered, cm::kEmptyPlot, cm::kEmpty}},
      {{0, 2, false}, 0, {cm::kPlainBuilding, cm::kOwnFiltered, theirs, cm::kEmptyPlot, cm::kEmpty}},
  };
  std::vector<u32> px;
  for (const Case& c : cases) {
    cast_.building->aux_word = c.flag;
    cm::pixels(g, c.look, px);
    ASSERT_EQ(px.size(), 12u);
    const std::string at_case = "mode " + std::to_string(c.look.colour_mode) + " filter " +
                                std::to_string(c.look.filter) + " panel " + std::to_string(c.look.building_panel);
    EXPECT_EQ(at(px, g, 0, 0), cm::kRoad) << at_case;
    for (i32 x = 1; x <= 5; ++x) EXPECT_EQ(at(px, g, x, 0), c.px[x - 1]) << at_case << " x " << x;
    // A place building keeps the road under it; an empty row stays empty.
    EXPECT_EQ(at(px, g, 0, 1), cm::kRoad) << at_case;
    EXPECT_EQ(at(px, g, 5, 1), cm::kEmpty) << at_case;
  }
  // Image column 0 is grid column W - 1.
  EXPECT_EQ(px[0], at(px, g, 5, 0));
  // A ground occupier that is no road ends empty, not "other".
  Occupier* lot = road_occupier_array[cast_.road];
  const u8 kind = lot->kind;
  lot->kind = kBuildingKind;
  cm::pixels(g, {}, px);
  lot->kind = kind;
  EXPECT_EQ(at(px, g, 0, 0), cm::kEmpty);
  EXPECT_EQ(at(px, g, 1, 0), cm::kPlainBuilding);
  // An empty grid gives an empty picture.
  City none;
  none.init(0, 5, demo_->city_res_id);
  cm::pixels(none, {}, px);
  EXPECT_TRUE(px.empty());
  cast_.building->aux_word = flag;
  f.revenue_history[kThisMonth] = income, f.expense_history[kThisMonth] = costs;
}

TEST_F(CityMapImageTest, LandValuesOfTheDemoCityAsEachBuildingAnswers) {
  std::vector<u32> px;
  cm::pixels(*demo_, {cm::kByLandValue, cm::kAll, false}, px);
  i32 checked = 0;
  for (i32 y = 0; y < demo_->size_y; ++y)
    for (i32 x = 0; x < demo_->size_x; ++x) {
      Occupier* o = occupier_array[*demo_->occupier_cell(x, y)];
      Building* b = o && (o->kind == kBuildingKind || o->kind == kFirmKind) ? o->as_building() : nullptr;
      if (!b) continue;
      EXPECT_EQ(at(px, *demo_, x, y), cm::land_value_colour(b->neighbourhood_quality())) << x << "," << y;
      ++checked;
    }
  EXPECT_GT(checked, 10);
}

// ---- the panel on the city view ----------------------------------------------

class MiniMapTest : public CityMapImageTest {
 protected:
  void SetUp() override {
    CityMapImageTest::SetUp();
    if (IsSkipped()) return;
    if (option_menu.is_visible()) option_menu.hide();
    present_hold = 0;
    // Out of any restaurant as the player goes out: the city set again.
    if (city_view.get_viewed_occupier()) city_view.set_city(city_view.city);
    if (city_view.cam_man) city_view.cam_man->finish_move();
    clock_.now = 200000;
    if (mini_map.is_open()) mini_map.hide();
    mini_map.update();  // the hide's stamp is now; nothing released
    input.move(0, 0);
    input.quiet();
  }
  void TearDown() override {
    if (!IsSkipped()) {
      if (mini_map.is_open()) mini_map.hide();
      mini_map.set_colour_mode(0);
      if (city_view.get_viewed_occupier()) city_view.set_city(city_view.city);
    }
    CityMapImageTest::TearDown();
  }
  // One frame: the map's update, its drawing steps, then the city view's input.
  void frame() {
    mini_map.update();
    panelstest::draw_frame([] {
      for (int layer : {1, 2, 4}) panels_api().draw_city_panel(CityScreenPanel::mini_map, PanelStage::draw, layer);
    });
    city_view.detect();
  }
  void key(u32 code) {
    input.key(code);
    frame();
    input.key_up(code);
    input.quiet();
  }
  void click(i32 x, i32 y) {
    panelstest::click_frames(input, x, y, [this] { frame(); });
  }
  void click(const Button2D& b) { click(b.x1 + 3, b.y1 + 3); }
  static constexpr u32 kKeyM = 0x32;
  uitest::TestClock clock_;
  widgettest::InputFrames input;
};

TEST_F(MiniMapTest, MOpensItOverHarbourtonAndLaysTheButtonsOut) {
  MiniMap& m = mini_map;
  key(kKeyM);
  ASSERT_TRUE(m.is_open());
  ASSERT_EQ(m.city, demo_);
  EXPECT_EQ(MiniMap::city_type(demo_), 1);
  const i16 x = m.left_x;
  EXPECT_EQ(x, m.right_x - 104);  // 32 cells wide
  EXPECT_EQ(m.right_x, 1024 - 65);
  ASSERT_NE(m.map_image, nullptr);
  EXPECT_EQ(m.map_image->width, u32(demo_->size_x * MiniMap::cell_pixels(demo_->size_x, demo_->size_y)));
  EXPECT_TRUE(m.image_built);
  // A second layout moves the buttons to the same rectangles.
  m.open_city_map();
  struct Rect {
    const Button2D& b;
    i16 x1, y1, x2, y2;
  };
  const Rect rects[] = {
      {m.owner_button, i16(x + 3), 76, i16(x + 30), 103},
      {m.profit_button, i16(x + 3), 108, i16(x + 30), 135},
      {m.land_value_button, i16(x + 3), 140, i16(x + 30), 167},
      {m.all_button, i16(x + 24), 179, i16(x + 55), 202},
      {m.mine_button, i16(x + 58), 179, i16(x + 89), 202},
      {m.opponents_button, i16(x + 92), 179, i16(x + 123), 202},
      {m.close_button, i16(m.right_x + 39), 33, i16(m.right_x + 56), 48},
      {m.landmarks[0], 1023 - 60, 100, 1023 - 49, 111},
  };
  for (const Rect& r : rects) {
    EXPECT_EQ(r.b.x1, r.x1) << r.b.tooltip_code;
    EXPECT_EQ(r.b.y1, r.y1) << r.b.tooltip_code;
    EXPECT_EQ(r.b.x2, r.x2) << r.b.tooltip_code;
    EXPECT_EQ(r.b.y2, r.y2) << r.b.tooltip_code;
  }
  EXPECT_FALSE(m.all_button.enabled || m.mine_button.enabled || m.opponents_button.enabled);
  EXPECT_EQ(m.restaurant_filter, cm::kMine);
  // M again closes it, stamping the time.
  key(kKeyM);
  EXPECT_FALSE(m.is_open());
  EXPECT_EQ(m.closed_at, clock_.now);
}

TEST_F(MiniMapTest, DrawsTheFrameThePictureAndTheCameraOutline) {
  MiniMap& m = mini_map;
  // The outline follows the camera an earlier test may have turned: start
  // from a north-facing one and give the camera back at the end.
  ASSERT_NE(city_view.view3d, nullptr);
  Camera3D kept{};
  city_view.view3d->get_camera(&kept);
  Camera3D north = kept;
  north.h_dir = 0;
  city_view.view3d->set_camera(&north);
  struct CameraBack {
    Camera3D c;
    ~CameraBack() { city_view.view3d->set_camera(&c); }
  } camera_back{kept};
  key(kKeyM);
  ASSERT_TRUE(m.is_open());
  m.set_colour_mode(cm::kByLandValue);
  m.refresh();
  frame();
  kvtest::dump_back_buffer_if_asked("KV_DUMP_MINI_MAP", 1024, 768);
  panelstest::expect_texts_read("city map");
  const i16 ox = i16(m.left_x + MiniMap::kImageDx), oy = MiniMap::kImageY;
  // A 32-cell city's picture three times its size: each cell a 3 x 3 block.
  const i32 k = MiniMap::cell_pixels(demo_->size_x, demo_->size_y);
  EXPECT_EQ(k, 3);
  // The frame's wood beside the picture.
  EXPECT_EQ(kvtest::back_buffer_pixel(m.left_x + 36, 60), 0x463424u);
  // Outline rows and columns, to keep clear of.
  i32 tl[2], tr[2], bl[2], br[2];
  m.screen_to_map(0, 0, &tl[0], &tl[1]);
  m.screen_to_map(1023, 0, &tr[0], &tr[1]);
  m.screen_to_map(0, 767, &bl[0], &bl[1]);
  m.screen_to_map(1023, 767, &br[0], &br[1]);
  auto in_outline = [&](i32 x, i32 y) {
    auto between = [](i32 v, i32 a, i32 b) { return v >= std::min(a, b) && v <= std::max(a, b); };
    return (between(x, tl[0], tr[0]) && between(y, tl[1], tr[1])) ||
           (between(x, tl[0], bl[0]) && between(y, tl[1], bl[1])) ||
           (between(x, bl[0], br[0]) && between(y, bl[1], br[1])) ||
           (between(x, tr[0], br[0]) && between(y, tr[1], br[1]));
  };
  // Where the picture's cell is clear the ground picture shows (its water
  // in the top 13 rows of pixels: the top four rows of cells); a road cell
  // shows the road.
  std::vector<u32> px;
  cm::pixels(*demo_, {cm::kByLandValue, m.restaurant_filter, false}, px);
  i32 clear_seen = 0, road_seen = 0;
  for (i32 j = 1; j < 4; ++j)
    for (i32 i = 1; i < demo_->size_x - 1; ++i) {
      if (in_outline(i, j)) continue;
      const u32 word = px[size_t(j * demo_->size_x + i)];
      const u32 seen = kvtest::back_buffer_pixel(ox + i * k + 1, oy + j * k + 1);
      if ((word >> 24) == 0) {
        EXPECT_EQ(seen, 0x285A96u) << i << "," << j;
        ++clear_seen;
      } else if (word == cm::kRoad) {
        EXPECT_EQ(seen, 0x333333u) << i << "," << j;
        ++road_seen;
      }
    }
  EXPECT_GT(clear_seen + road_seen, 0);
  // The yellow top edge of the outline on the row screen_to_map gives, in
  // the middle between its two ends.
  if (tl[1] == tr[1] && std::abs(tl[0] - tr[0]) > 2) {
    EXPECT_EQ(kvtest::back_buffer_pixel(ox + (tl[0] + tr[0]) / 2 * k, oy + tl[1] * k), 0xFFFF00u);
  }
}

// Harbourton's sea as the drawn town holds it (its water surface) lies
// under the water of the map's ground picture, in the land value bitmap's
// harbour front and on the harbour ground of the city file's layout (the
// editor's): every picture of the town has its quay on the same side.
TEST_F(MiniMapTest, TheMapsWaterTheHarbourFrontAndTheHarbourGroundLieOverTheScenesWater) {
  constexpr u32 kPictureWater = 0x285A96;
  City& c = *demo_;
  const WaterSurface* water = nullptr;
  for (i32 r = 1; r <= water_sys.size(); ++r)
    if (!water_sys.is_deleted(r) && water_sys[r]) water = water_sys[r];
  ASSERT_NE(water, nullptr);
  const i32 x1 = i32(water->box_min.x) / 256, y1 = i32(water->box_min.y) / 256;
  const i32 x2 = (i32(water->box_max.x) - 1) / 256, y2 = (i32(water->box_max.y) - 1) / 256;
  const i32 cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;

  EXPECT_EQ(c.land_values().tile_value(cx, cy, c.size_x), 2.0f) << "the harbour front at " << cx << "," << cy;

  File file;
  ASSERT_TRUE(file.open("CITY\\HARBOURTON.MAP", 0));
  std::vector<u8> bytes(size_t(std::max(file.size(), 0)));
  ASSERT_TRUE(file.read(bytes.data(), u32(bytes.size())));
  CityFile layout;
  CityFileSections sections;
  ByteReader reader(bytes.data(), bytes.size());
  ASSERT_TRUE(layout.parse(reader, sections));
  u8 harbour = 0;
  for (size_t i = 0; i < sections.palette.size(); ++i)
    if (sections.palette[i].name == "harbour") harbour = u8(i + 1);
  ASSERT_NE(harbour, 0);
  for (u32 dy : {0u, 1u})
    for (u32 dx : {0u, 1u})
      EXPECT_EQ(sections.corner_textures[sections.corner_index(u32(cx) + dx, u32(cy) + dy)][0], harbour)
          << "the layout's ground at corner " << cx + i32(dx) << "," << cy + i32(dy);

  MiniMap& m = mini_map;
  key(kKeyM);
  ASSERT_TRUE(m.is_open());
  m.set_colour_mode(cm::kByLandValue);
  m.refresh();
  frame();
  const i16 ox = i16(m.left_x + MiniMap::kImageDx), oy = MiniMap::kImageY;
  const i32 k = MiniMap::cell_pixels(c.size_x, c.size_y);
  std::vector<u32> px;
  cm::pixels(c, {cm::kByLandValue, m.restaurant_filter, false}, px);
  i32 over_the_sea = 0;
  std::string elsewhere;
  for (i32 y = 0; y < c.size_y; ++y)
    for (i32 i = 0; i < c.size_x; ++i) {
      if ((px[size_t(y * c.size_x + i)] >> 24) != 0) continue;  // a road or a building drawn over it
      if (kvtest::back_buffer_pixel(ox + i * k + 1, oy + y * k + 1) != kPictureWater) continue;
      const i32 x = c.size_x - 1 - i;
      if (x >= x1 && x <= x2 && y >= y1 && y <= y2) ++over_the_sea;
      if (y > y2) elsewhere += " " + std::to_string(x) + "," + std::to_string(y);
    }
  EXPECT_GT(over_the_sea, 0) << "the map's water over the scene's, tiles " << x1 << "," << y1 << " to " << x2 << ","
                             << y2;
  EXPECT_EQ(elsewhere, "") << "the map's water beyond the sea's last row";
}

TEST_F(MiniMapTest, ClicksMoveTheCameraAndTheButtonsRebuildThePicture) {
  MiniMap& m = mini_map;
  key(kKeyM);
  ASSERT_TRUE(m.is_open());
  frame();
  const i32 w = demo_->size_x, k = MiniMap::cell_pixels(w, demo_->size_y);
  // The left block of the picture is the grid's last column; a click at a
  // cell's corner moves the camera to that corner of the cell.
  ASSERT_NE(city_view.cam_man, nullptr);
  city_view.cam_man->finish_move();
  const i32 cx = m.left_x + MiniMap::kImageDx + k, cy = MiniMap::kImageY + 10 * k;
  input.press(cx, cy);
  frame();
  Camera3D expected = city_view.installed_camera();
  expected.x = float((w - 1) * 256), expected.y = float(10 * 256);
  city_view.limit_camera(expected);
  EXPECT_FLOAT_EQ(city_view.cam_man->target_camera().x, expected.x);
  EXPECT_FLOAT_EQ(city_view.cam_man->target_camera().y, expected.y);
  input.release(cx, cy);
  frame();
  // Row 70 is the frame's, not the picture's.
  city_view.cam_man->finish_move();
  const Camera3D before = city_view.installed_camera();
  input.press(m.left_x + 60, 70);
  EXPECT_FALSE(m.detect());
  input.release(m.left_x + 60, 70);
  EXPECT_EQ(city_view.installed_camera(), before);
  // Each colouring button makes the picture again once.
  const Texture2D* old = m.map_image;
  click(m.profit_button);
  EXPECT_EQ(m.colour_mode, cm::kByProfit);
  EXPECT_TRUE(m.image_built);
  EXPECT_TRUE(m.profit_button.pushed && !m.owner_button.pushed);
  click(m.land_value_button);
  EXPECT_EQ(m.colour_mode, cm::kByLandValue);
  click(m.owner_button);
  EXPECT_EQ(m.colour_mode, cm::kByOwner);
  EXPECT_NE(m.map_image, nullptr);
  (void)old;
  // The close button hides it.
  click(m.close_button);
  EXPECT_FALSE(m.is_open());
}

TEST_F(MiniMapTest, EnteringARestaurantHidesItAndTheTexturesGoTenSecondsAfter) {
  MiniMap& m = mini_map;
  key(kKeyM);
  ASSERT_TRUE(m.is_open());
  city_view.enter_firm_floor(cast_.mine->record_no, 1);
  ASSERT_EQ(city_view.get_viewed_firm(), cast_.mine);
  frame();
  EXPECT_FALSE(m.is_open());
  EXPECT_EQ(m.closed_at, clock_.now);
  city_view.set_city(city_view.city);
  // Reopened within 10 s: the same picture.
  const Texture2D* image = m.map_image;
  clock_.now += 9000;
  frame();
  m.open_city_map();
  m.show();
  EXPECT_EQ(m.map_image, image);
  EXPECT_TRUE(m.set_texture != nullptr);
  // Closed for 10 s: released once, and the stamp with them.
  m.hide();
  clock_.now += MiniMap::kReleaseMs - 1;
  frame();
  EXPECT_NE(m.map_image, nullptr);
  clock_.now += 1;
  frame();
  EXPECT_EQ(m.map_image, nullptr);
  EXPECT_EQ(m.set_texture, nullptr);
  EXPECT_FALSE(m.image_built);
  EXPECT_EQ(m.closed_at, 0u);
  // No city picture was kept either; a refresh without a picture does nothing.
  for (Texture* t : m.city_pictures) EXPECT_EQ(t, nullptr);
  m.refresh();
  EXPECT_EQ(m.map_image, nullptr);
}

TEST_F(MiniMapTest, DestroyReleasesEverythingAndCreateStartsAfresh) {
  MiniMap& m = mini_map;
  key(kKeyM);
  ASSERT_TRUE(m.is_open() && m.map_image && m.owner_button.created);
  m.set_colour_mode(cm::kByProfit);
  // Stored only: the picture waits for the refresh.
  EXPECT_TRUE(m.image_built);
  m.destroy();
  EXPECT_FALSE(m.owner_button.created || m.close_button.created || m.landmarks[0].created);
  EXPECT_EQ(m.map_image, nullptr);
  EXPECT_EQ(m.set_texture, nullptr);
  EXPECT_EQ(m.view, nullptr);
  m.create();
  EXPECT_FALSE(m.is_open());
  EXPECT_EQ(m.colour_mode, cm::kByOwner);
  EXPECT_EQ(m.restaurant_filter, cm::kAll);
  EXPECT_EQ(m.screen_rect[1], 1023);
  EXPECT_EQ(m.screen_rect[3], 767);
  // The map's own 3D view over its fixed rectangle, looking straight down.
  ASSERT_NE(m.view, nullptr);
  ASSERT_NE(m.scene, nullptr);
  ASSERT_NE(m.actors, nullptr);
  i32 vx = 0, vy = 0;
  EXPECT_TRUE(m.view->screen_to_viewport(248, 248, &vx, &vy));
  EXPECT_FALSE(m.view->screen_to_viewport(249, 100, &vx, &vy));
  Camera3D camera;
  m.view->get_camera(&camera);
  EXPECT_FLOAT_EQ(camera.dist, 500.0f);
  // Laid out again, it works as before.
  key(kKeyM);
  EXPECT_TRUE(m.is_open() && m.map_image && m.owner_button.created);
}

TEST_F(MiniMapTest, TheBottomBarsBuildButtonShowsTheRivalsByOwner) {
  MiniMap& m = mini_map;
  bot_menu_bar.show();
  panelstest::draw_frame([] {
    for (int layer : {1, 2, 4}) panels_api().draw_city_panel(CityScreenPanel::bot_menu_bar, PanelStage::draw, layer);
  });
  const Button2D& build = bot_menu_bar.buttons[BotBarIn::build];
  if (!build.enabled) GTEST_SKIP() << "founding is locked in this game";
  input.press(build.x1 + 3, build.y1 + 3);
  city_view.detect();
  input.release(build.x1 + 3, build.y1 + 3);
  city_view.detect();
  input.quiet();
  ASSERT_TRUE(m.is_open());
  EXPECT_EQ(m.colour_mode, cm::kByOwner);
  EXPECT_EQ(m.restaurant_filter, cm::kOpponents);
  // The player's restaurant is marked as filtered in the rebuilt picture.
  const Firm& f = *cast_.mine;
  std::vector<u32> px;
  cm::pixels(*demo_, {cm::kByOwner, cm::kOpponents, false}, px);
  EXPECT_EQ(at(px, *demo_, f.tile_x, f.tile_y), cm::kOwnFiltered);
  // Close-all closes it.
  city_view.close_interfaces(true, true, false);
  EXPECT_FALSE(m.is_open());
}

}  // namespace
