// The Copper Pot's first storey drawn by the city view on the headless
// device at 1024 x 768: looking straight down, the storey's floor, a room's
// floor, a wall and its outside face show at known pixels; seen from the
// side, a table and a waiter the test placed stand upright at the heights
// of a table's top and a person's hips, chest and head; and a hint bar set
// by a mode handler darkens the top rows; flat-coloured furniture shows
// its own colour in the lit room, not white; and the cafe a campaign
// script builds in Millbrook shows its floor over the city's ground.
#include <cstdlib>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "app/vga_buf.h"
#include "core/game_config.h"
#include "core/screen_mode.h"
#include "game/game_clock.h"
#include "game/tables/building_res.h"
#include "game/tables/firm_res.h"
#include "game/tables/item_res.h"
#include "game/tables/model_res.h"
#include "game/tables/recipe_res.h"
#include "gfx/sys3d.h"
#include "gfx/texture_fixture.h"
#include "mesh/actor.h"
#include "mesh/plane_vertex.h"
#include "mesh/plane.h"
#include "platform/math/mtk.h"
#include "platform/gfx/d3d9.h"
#include "scene/frame_passes.h"
#include "scene/scene.h"
#include "scene/scene_sector.h"
#include "scene/view3d.h"
#include "scene/view_2d.h"
#include "support/back_buffer_pixel.h"
#include "support/recording_seams.h"
#include "view/storey_fixture.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/city/occupier_array.h"
#include "world/firm/item.h"
#include "world/firm/room.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"
#include "world/staff/unit_server.h"
#include "world/unit/unit_customer.h"

namespace {

constexpr D3DCOLOR kPictureClear = 0xFF0000FFu;  // blue: nothing drawn there
constexpr i32 kPictureW = 1024, kPictureH = 768;

u32 picture_pixel(i32 x, i32 y) { return kvtest::back_buffer_pixel(x, y); }

class StoreyPictureTest : public viewtest::StoreySuite {
 protected:
  StoreyPictureTest() : StoreySuite("storey_picture") {}
  static void SetUpTestSuite() { textest::start_device(nullptr, kPictureW, kPictureH); }
  void SetUp() override {
    StoreySuite::SetUp();
    if (!entered() || HasFatalFailure()) return;
    saved_layout_ = screen_layout;
    set_screen_mode(kDefaultScreenMode);
    colour_.attach(sys3d.back_buffer);
    depth_.attach(sys3d.depth_surface);
    city_view.enter();
    world_view3d.set_viewport(&colour_, &depth_, 0, 0, kPictureW - 1, kPictureH - 1);
    world_view3d.set_projection(1, 20000, 20000);
    world_view3d.set_clear(1, 1, kPictureClear);
    // Objects and people fade out beyond the view's draw distances, which
    // nothing else sets yet; this view draws far.
    saved_draw_distance_ = world_view3d.default_draw_distance;
    std::memcpy(saved_person_distances_, world_view3d.person_draw_distances, sizeof saved_person_distances_);
    world_view3d.default_draw_distance = 20000;
    world_view3d.person_draw_distances[0] = world_view3d.person_draw_distances[1] = 20000;
    game_clock.minute = 12 * 60;
    std::memcpy(saved_kinds_, kind_visible, sizeof saved_kinds_);
    std::memset(kind_visible, 1, sizeof kind_visible);
  }
  void TearDown() override {
    if (entered() && !HasFatalFailure()) {
      world_view3d.default_draw_distance = saved_draw_distance_;
      std::memcpy(world_view3d.person_draw_distances, saved_person_distances_, sizeof saved_person_distances_);
      std::memcpy(kind_visible, saved_kinds_, sizeof saved_kinds_);
      city_view.leave(true, false);
      view_2d.deinit();
      register_unit_class(kUnitServer, nullptr);
      register_unit_class(kUnitCustomer, nullptr);
      colour_.release();
      depth_.release();
      forget_view_surfaces();
      screen_layout = saved_layout_;
    }
    StoreySuite::TearDown();
  }
  // Looks straight down on the storey point from `height` and draws one
  // frame as the shell does.
  // The frame's colour where the storey point shows.
  u32 pixel_at(float x, float y, float z) {
    const Vector3 p = world_of(x, y, z);
    i32 vx = 0, vy = 0, sx = 0, sy = 0;
    float depth = 0;
    if (!world_view3d.project_point(D3DVECTOR{p.x, p.y, p.z}, &vx, &vy, &depth) ||
        !world_view3d.viewport_to_screen(vx, vy, &sx, &sy))
      return kPictureClear & 0xFFFFFF;
    return picture_pixel(sx, sy);
  }
  // The mean colour of a wall face at storey x across rows y1..y2, 40 to
  // 150 high.
  struct Mean {
    i32 r, g, b;
    i32 sum() const { return r + g + b; }
  };
  Mean face_mean(float x, float y1, float y2) {
    i64 r = 0, g = 0, b = 0, n = 0;
    for (i32 i = 0; i < 8; ++i)
      for (i32 k = 0; k < 8; ++k) {
        const u32 c = pixel_at(x, y1 + (y2 - y1) * (float(i) + 0.5f) / 8, 40 + 110 * (float(k) + 0.5f) / 8);
        r += c >> 16 & 0xFF, g += c >> 8 & 0xFF, b += c & 0xFF, ++n;
      }
    return {i32(r / n), i32(g / n), i32(b / n)};
  }
  void frame_at(float x, float y, float height) {
    const Vector3 at = world_of(x, y);
    Camera3D c;
    c.x = at.x, c.y = at.y, c.z = at.z;
    c.v_dir = 1.5f;
    c.dist = height;
    show(c);
  }
  // Looks at the storey point (x, y, z) from `dist` away, `tilt` above the
  // floor's plane, turned `turn` about the vertical, and draws one frame.
  void frame_from(float x, float y, float z, float turn, float tilt, float dist) {
    const Vector3 at = world_of(x, y, z);
    Camera3D c;
    c.x = at.x, c.y = at.y, c.z = at.z;
    c.h_dir = turn, c.v_dir = tilt;
    c.dist = dist;
    show(c);
  }
  // The wall switch as the W key sets it: 0 off, 2 on.
  void show_walls(u8 mode) {
    city_view.wall_mode = mode;
    city_view.refresh(1);
    city_view.release_upgrade_actors();
  }
  void show(const Camera3D& c) {
    world_view3d.set_camera(&c);
    city_view.render();
    kvtest::dump_back_buffer_if_asked("KV_STOREY_PICTURE", kPictureW, kPictureH);
  }

  VgaBuf colour_, depth_;

 private:
  ScreenMode saved_layout_{};
  float saved_draw_distance_ = 0;
  float saved_person_distances_[2] = {};
  u8 saved_kinds_[kKindCount] = {};
};

// The colour's channels.
struct Rgb {
  i32 r, g, b;
  i32 sum() const { return r + g + b; }
};
Rgb rgb_of(u32 c) { return {i32(c >> 16 & 0xFF), i32(c >> 8 & 0xFF), i32(c & 0xFF)}; }

TEST_F(StoreyPictureTest, FloorsWallsFurnitureAWaiterAndTheHintBarAtKnownPixels) {
  ASSERT_TRUE(world_view3d.is_ready());
  ASSERT_TRUE(view_2d.init());
  view_2d.set_viewport(&colour_, &depth_, 0, 0, kPictureW - 1, kPictureH - 1);
  const float cx = float(storey->width()) * 8, cy = float(storey->height()) * 8;
  frame_at(cx, cy, 700);

  // The storey's oak floor in the dining room, the kitchen's white tiles.
  const Rgb oak = rgb_of(pixel_at(6 * 16 + 8, 8 * 16 + 8, 0));
  EXPECT_GT(oak.r, oak.g) << oak.r << " " << oak.g << " " << oak.b;
  EXPECT_GT(oak.g, oak.b);
  const Room* kitchen = nullptr;
  for (i32 i = 1; i <= storey->room_count(); ++i)
    if (const Room* r = room_array[storey->get_room(i)]; r && r->kind == 1) kitchen = r;
  ASSERT_NE(kitchen, nullptr);
  const Rgb tiles = rgb_of(pixel_at(float(kitchen->x1 + 3) * 16 + 8, float(kitchen->y1 + 3) * 16 + 8, 0));
  EXPECT_LT(std::abs(tiles.r - tiles.b), 24) << tiles.r << " " << tiles.g << " " << tiles.b;
  EXPECT_GT(tiles.sum(), oak.sum());

  // The right wall's inner face, lit from the room: brick, its outside
  // variant (rows 4-5 of every four) darker than the plain wall (rows 2-3).
  const Mean plain_wall = face_mean(23 * 16, 2 * 16, 4 * 16);
  const Mean outside = face_mean(23 * 16, 4 * 16, 6 * 16);
  EXPECT_GT(plain_wall.r, plain_wall.b * 2) << plain_wall.r << " " << plain_wall.g << " " << plain_wall.b;
  EXPECT_GT(outside.r, outside.b * 2) << outside.r << " " << outside.g << " " << outside.b;
  EXPECT_LT(outside.sum() * 10, plain_wall.sum() * 9) << outside.sum() << " " << plain_wall.sum();

  // A table and a waiter put down by the test stand upright where they
  // stand: seen from the side, something is drawn at their known heights
  // that was not drawn before, and nothing above them. The cameras stand
  // outside the storey, so the walls are off, as a player switches them off
  // to look in: the building's ground storey walls would stand between.
  show_walls(0);
  const float tx = 9 * 16 + 16, ty = 11 * 16 + 16;  // the middle of the 2 x 2 table
  auto table_view = [&] { frame_from(tx, ty, 20, 0, 0.5f, 220); };
  table_view();
  const u32 top_before = pixel_at(tx, ty, 31), leg_before = pixel_at(tx - 13, ty - 13, 10),
            above_before = pixel_at(tx, ty, 60);
  const i32 table = item_res.search_item("TABLE1");
  ASSERT_GT(table, 0);
  ASSERT_GT(storey->create_item(i16(table), 0, 9, 11, false, true), 0);
  table_view();
  EXPECT_NE(pixel_at(tx, ty, 31), top_before);            // its top, 32 up
  EXPECT_NE(pixel_at(tx - 13, ty - 13, 10), leg_before);  // a leg at a corner
  EXPECT_EQ(pixel_at(tx, ty, 60), above_before);
  // The waiter, as tall as the furniture's heights make a person.
  register_server_class();
  const u16 waiter = storey->create_unit(kUnitServer, 9, 4, nullptr, 0, 0, 0);
  ASSERT_GT(waiter, 0);
  Unit& w = *unit_array[waiter];
  w.f.look = UnitLook{};
  w.f.look.model_class = u16(model_res.search_class("STAFF_M"));
  ASSERT_GT(w.f.look.model_class, 0);
  w.choose_look();
  w.choose_anim_set();
  const float wx = w.f.pos_x + 16, wy = w.f.pos_y + 16;
  auto waiter_view = [&] { frame_from(wx, wy, 40, 0, 0.3f, 240); };
  w.f.floor = 0;  // not yet shown
  waiter_view();
  const u32 hips_before = pixel_at(wx, wy, 38), chest_before = pixel_at(wx, wy, 50), head_before = pixel_at(wx, wy, 68),
            over_before = pixel_at(wx, wy, 90);
  w.f.floor = storey->floor_recno;
  waiter_view();
  ASSERT_NE(w.f.actor, 0u);
  EXPECT_NE(pixel_at(wx, wy, 38), hips_before);
  EXPECT_NE(pixel_at(wx, wy, 50), chest_before);
  EXPECT_NE(pixel_at(wx, wy, 68), head_before);
  EXPECT_EQ(pixel_at(wx, wy, 90), over_before);

  show_walls(2);

  // A mode handler's line: the strip darkens the top rows.
  frame_at(cx, cy, 700);
  const Rgb before = rgb_of(picture_pixel(600, 30)), above = rgb_of(picture_pixel(600, 10));
  city_view.info_enabled = 1;
  city_view.set_info_text("Click to put it down.", 1);
  city_view.info_enabled = 0;
  frame_at(cx, cy, 700);
  const Rgb after = rgb_of(picture_pixel(600, 30));
  EXPECT_LT(after.sum(), before.sum() * 3 / 4) << before.sum() << " " << after.sum();
  EXPECT_EQ(rgb_of(picture_pixel(600, 10)).sum(), above.sum());  // the strip starts at row 24
}

// The guests of the classes the city draws them from and a waiter, as the
// storey dresses them in the texture drawn for their body: seen from the
// side, each in turn where the waiter above stood, each wears a head, and
// trousers of another colour than the top.
TEST_F(StoreyPictureTest, GuestsAndWaitersStandWithAHeadInTopsAndTrousers) {
  ASSERT_TRUE(world_view3d.is_ready());
  show_walls(0);
  register_server_class();
  register_customer_class();
  // The waiter in the body with texture groups (the waiters' shirt is a
  // uniform of its own colours).
  const struct {
    i32 type;
    const char* model_class;
    const char* body;
  } cases[] = {{kUnitCustomer, "CUST_M_YOUNG", nullptr},
               {kUnitCustomer, "CUST_F_YOUNG", nullptr},
               {kUnitServer, "STAFF_M", "BODY_VEST_M"}};
  for (const auto& c : cases) {
    const u16 r = storey->create_unit(c.type, 9, 4, nullptr, 0, 0, 0);
    ASSERT_GT(r, 0) << c.model_class;
    Unit& u = *unit_array[r];
    u.f.look = UnitLook{};
    u.f.look.model_class = u16(model_res.search_class(c.model_class));
    ASSERT_GT(u.f.look.model_class, 0) << c.model_class;
    if (c.body) u.f.look.model = u16(model_res.search_body(c.body, u.f.look.model_class));
    u.choose_look();
    u.choose_anim_set();
    const float ux = u.f.pos_x + 16, uy = u.f.pos_y + 16;
    auto view = [&] { frame_from(ux, uy, 40, 0, 0.3f, 240); };
    // The screen row through the body at `height`, left and right of its
    // middle.
    auto row = [&](float height) {
      const Vector3 p = world_of(ux, uy, height);
      i32 vx = 0, vy = 0, sx = 0, sy = 0;
      float depth = 0;
      std::vector<u32> out;
      if (world_view3d.project_point(D3DVECTOR{p.x, p.y, p.z}, &vx, &vy, &depth) &&
          world_view3d.viewport_to_screen(vx, vy, &sx, &sy))
        for (i32 dx = -14; dx <= 14; ++dx) out.push_back(picture_pixel(sx + dx, sy));
      return out;
    };
    u.f.floor = 0;  // not yet shown
    view();
    const std::vector<u32> head_before = row(68), chest_before = row(50), legs_before = row(20);
    u.f.floor = storey->floor_recno;
    view();
    ASSERT_NE(u.f.actor, 0u) << c.model_class;
    EXPECT_NE(row(68), head_before) << c.model_class << ": a head";
    // The mean colour of the row's pixels the figure covers.
    auto worn = [](const std::vector<u32>& shown, const std::vector<u32>& before) {
      i32 sum[3] = {}, n = 0;
      for (size_t i = 0; i < shown.size() && i < before.size(); ++i)
        if (shown[i] != before[i]) {
          const Rgb c = rgb_of(shown[i]);
          sum[0] += c.r, sum[1] += c.g, sum[2] += c.b, ++n;
        }
      return n ? Rgb{sum[0] / n, sum[1] / n, sum[2] / n} : Rgb{-1000, -1000, -1000};
    };
    const Rgb top = worn(row(50), chest_before), legs = worn(row(20), legs_before);
    const i32 apart = std::abs(top.r - legs.r) + std::abs(top.g - legs.g) + std::abs(top.b - legs.b);
    EXPECT_GT(apart, 90) << c.model_class << ": top " << top.r << " " << top.g << " " << top.b << ", legs " << legs.r
                         << " " << legs.g << " " << legs.b;
    // Out of the picture for the next: its actors go and it is not shown.
    city_view.release_actor(i32(u.f.actor));
    u.f.floor = 0;
  }
  show_walls(2);
}

// The demo furniture is coloured by flat textures: seen from above in the
// lit storey, the middle of each piece's top shows its colour, no brighter
// and a little darker where the room's light falls short of full. An
// emissive colour over the fixed grey material would show white here.
TEST_F(StoreyPictureTest, FlatColouredFurnitureShowsItsColour) {
  ASSERT_TRUE(world_view3d.is_ready());
  const struct {
    const char* item;
    Rgb colour;
  } cases[] = {
      {"STOVE1", {191, 191, 204}},  // in the kitchen
      {"DESK1", {140, 89, 51}},
  };
  for (const auto& c : cases) {
    const i32 id = item_res.search_item(c.item);
    ASSERT_GT(id, 0) << c.item;
    const Item* piece = nullptr;
    for (i32 i = 1; i <= storey->item_count(); ++i)
      if (const Item* it = storey->get_item2(i); it && it->item_id == id) piece = it;
    ASSERT_NE(piece, nullptr) << c.item;
    // Straight above it, so that no wall hides a piece standing by one.
    const float x = float(piece->x1 + piece->x2 + 1) * 8, y = float(piece->y1 + piece->y2 + 1) * 8;
    frame_at(x, y, 400);
    const Rgb seen = rgb_of(pixel_at(x, y, float(item_res[id].top_height) - 0.5f));
    const i32 want[3] = {c.colour.r, c.colour.g, c.colour.b}, got[3] = {seen.r, seen.g, seen.b};
    for (int k = 0; k < 3; ++k) {
      EXPECT_LE(got[k], want[k] + 12) << c.item << " " << seen.r << " " << seen.g << " " << seen.b;
      EXPECT_GE(got[k], want[k] * 3 / 5) << c.item << " " << seen.r << " " << seen.g << " " << seen.b;
    }
  }
}

}  // namespace

namespace {

// The cafe campaign 2's fifth stage opens for its open-kitchen lesson, as
// the demo's script builds it: its city, position and turn read from the
// script's add_firm line.
struct ScriptedCafe {
  std::string city;
  Vector3 at{};
  float degrees = 0;
};

bool read_scripted_cafe(ScriptedCafe& out) {
  std::ifstream in(kvtest::source_dir() + "/content/RESOURCE/SSCRIPT.RES.scripts/VALLEY1.TXT");
  for (std::string line; std::getline(in, line);) {
    if (line.find("\"add_firm\"") == std::string::npos || line.find("\"CAFE32\"") == std::string::npos) continue;
    char city[32] = {};
    float x = 0, y = 0, z = 0, degrees = 0;
    const size_t call = line.find("\"add_firm\"");
    if (std::sscanf(line.c_str() + call, "\"add_firm\" , \"%31[^\"]\" , XYZ ( %f , %f , %f ) , %f", city, &x, &y, &z,
                    &degrees) != 5)
      return false;
    out.city = city;
    out.at = Vector3(x, y, z);
    out.degrees = degrees;
    return true;
  }
  return false;
}

}  // namespace

// Seen from above, the scripted cafe's storey shows its own floor, not the
// city's grass: the ground where the script stands the cafe does not rise
// over the storey.
TEST_F(StoreyPictureTest, TheScriptedCafesFloorShowsOverTheCitysGround) {
  ScriptedCafe cafe;
  ASSERT_TRUE(read_scripted_cafe(cafe));
  const i32 town = city_array.open_city_file((cafe.city + ".MAP").c_str());
  ASSERT_GT(town, 0);
  City* c = city_array[town];
  ASSERT_TRUE(c->has_terrain());
  c->load_map(0);
  c->build_from_map(u32(-1));
  const i16 building = building_res.search_by_name("CAFE32");
  ASSERT_GT(building, 0);
  const float turn = float(u8(i32(cafe.degrees * 0.7111111f))) * 6.2831853f / 256.0f;
  const i32 record = occupier_array.add_firm(
      u16(town), cafe.at, turn, u16(building), 1, 1, 1, u8(std::max<i16>(recipe_res.search_class("DR"), 0)),
      u8(FirmRes::parse_level("MEDIUM")), u8(firm_res.search("CAFE")), "", 0, 0, 0);
  ASSERT_GT(record, 0);
  city_view.set_city(town);
  city_view.enter_firm_floor(record, 1);
  storey = city_view.get_floor();
  ASSERT_NE(storey, nullptr);
  city_view.build_interior_sectors();
  const float cx = float(storey->width()) * 8, cy = float(storey->height()) * 8;
  frame_at(cx, cy, 700);
  // The cafe's oak boards (brown: red over green over blue) across the
  // storey, clear of its walls; the city's grass is green over red.
  for (const auto& [fx, fy] : {std::pair{0.25f, 0.3f}, {0.5f, 0.5f}, {0.75f, 0.7f}}) {
    const Rgb seen = rgb_of(pixel_at(float(storey->width()) * 16 * fx, float(storey->height()) * 16 * fy, 0));
    EXPECT_GT(seen.r, seen.g) << "at " << fx << "," << fy << ": " << seen.r << " " << seen.g << " " << seen.b;
    EXPECT_GT(seen.g, seen.b) << "at " << fx << "," << fy;
  }
}

// The storey's floors and walls drawn before the city's ground, and the
// ground after them only where it is nearer, so that the ground under the
// building is rejected instead of filled, give the picture of the plain
// order: from above close and far (the ground around the building in
// view), from the side with the walls on and off.
TEST_F(StoreyPictureTest, TheStoreyDrawnBeforeTheGroundGivesThePictureOfThePlainOrder) {
  ASSERT_TRUE(world_view3d.is_ready());
  // The clocks held still: a window's glass steps its texture effect with
  // the frame clock, which a test's device seam may read from the timer.
  RecordingGfxShellSeam still;
  still.on_game_ms = [] { return 50000u; };
  still.on_last_ms = [] { return 50000u; };
  SeamSwap<GfxShellSeam> still_swap{gfx_shell_seam, install_gfx_shell_seam, still};
  const float cx = float(storey->width()) * 8, cy = float(storey->height()) * 8;
  struct Case {
    u8 walls;
    float turn, tilt, dist;
  };
  const Case cases[] = {{2, 0, 1.5f, 700}, {2, 0.7f, 1.2f, 2500}, {2, 0.4f, 0.5f, 900}, {0, 2.2f, 0.35f, 1200}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& k = cases[i];
    show_walls(k.walls);
    frame_from(cx, cy, 0, k.turn, k.tilt, k.dist);
    city_view.pre_render_chain();
    // A frame of this view first, so the pair compared both follow one of
    // it (not whatever light and device state an earlier test's scene left).
    world_view3d.render_frame(1);
    std::vector<u32> frames[2];
    u64 ground[2] = {};
    for (u8 first : {u8(0), u8(1)}) {
      world_view3d.interior_first = first;
      plat::GfxPassMeter& meter = plat::gfx_pass_meter();
      meter.clear();
      meter.start(sys3d.device);
      world_view3d.render_frame(1);
      meter.stop();
      ground[first] = meter.figures(int(FramePass::terrain)).samples;
      frames[first] = kvtest::back_buffer_pixels(0, 0, kPictureW - 1, kPictureH - 1);
    }
    world_view3d.interior_first = 0;
    size_t differ = 0, drawn = 0;
    for (size_t p = 0; p < frames[0].size(); ++p) {
      differ += (frames[0][p] & 0xFFFFFF) != (frames[1][p] & 0xFFFFFF);
      drawn += (frames[1][p] & 0xFFFFFF) != (kPictureClear & 0xFFFFFF);
    }
    EXPECT_EQ(differ, 0u) << "camera " << i;
    EXPECT_GT(drawn, size_t(kPictureW * kPictureH / 2)) << "camera " << i;
    if (k.tilt > 1) {
      EXPECT_LT(ground[1] + 10000, ground[0]) << "camera " << i;
    }
  }
}

namespace {

// A flat square of one colour, unlit and opaque, over (x, y) at height z:
// the same vertices give two squares the same depths.
Plane* flat_square(const Vector3& at, float half, D3DCOLOR colour) {
  auto* p = new Plane(1, 1);
  p->init(0, 0, 0, 0);
  p->add_materials(1);
  PlaneMaterial& m = p->materials[0];
  m.effect = 0x0E;   // unlit, depth tested and written, not blended
  m.shade_mode = 0;  // the vertex colour
  m.flags = 2;       // no culling
  p->add_vertices(4, 0);
  PlaneVertex1* v = p->vertex_records<PlaneVertex1>();
  const float c[4][2] = {{-half, half}, {half, half}, {half, -half}, {-half, -half}};
  for (int i = 0; i < 4; ++i) v[i] = PlaneVertex1{{at.x + c[i][0], at.y + c[i][1], at.z}, {0, 0, 1}, colour, 0, 0};
  p->add_triangles(2, 0);
  p->set_triangle(0, 0, 0, 1, 2);
  p->set_triangle(1, 0, 0, 2, 3);
  p->invalidate(0xFFFFFFFFu);
  p->group_triangles_by_material(false);
  return p;
}

}  // namespace

// Where a mesh of the storey's and one of the ground meet at the same depth
// (a floor laid on the ground), the storey's shows whichever goes first: a
// green square of a storey sector over a red one of the ground's, both of
// the same vertices.
TEST_F(StoreyPictureTest, AtEqualDepthTheStoreysMeshWinsOverTheGroundsInBothOrders) {
  ASSERT_TRUE(world_view3d.is_ready());
  Scene* scene = city_view.get_scene();
  ASSERT_NE(scene, nullptr);
  const float cx = float(storey->width()) * 8, cy = float(storey->height()) * 8;
  const Vector3 at = world_of(cx, cy, 400);
  const float none[4] = {0, 0, 0, 0};
  SceneSector* made[2] = {};
  for (int k = 0; k < 2; ++k) {
    SceneSector* s = made[k] = scene->add_sector();
    const float bounds[6] = {at.x - 200, at.y - 200, at.z - 1, at.x + 200, at.y + 200, at.z + 1};
    s->init(bounds);
    s->set_plane(flat_square(at, 200, k ? 0xFF00FF00u : 0xFFFF0000u), none);
    s->priority = k ? -1 : 0;  // the storey's, the ground's
    s->set_enabled(1);
  }
  frame_from(cx, cy, 0, 0, 1.5f, 1200);
  i32 vx = 0, vy = 0, sx = 0, sy = 0;
  float depth = 0;
  ASSERT_TRUE(world_view3d.project_point(D3DVECTOR{at.x, at.y, at.z}, &vx, &vy, &depth) &&
              world_view3d.viewport_to_screen(vx, vy, &sx, &sy));
  for (u8 first : {u8(0), u8(1)}) {
    world_view3d.interior_first = first;
    world_view3d.render_frame(1);
    world_view3d.interior_first = 0;
    size_t green = 0, red = 0;
    for (const u32 c : kvtest::back_buffer_pixels(sx - 40, sy - 40, sx + 40, sy + 40)) {
      green += (c & 0xFFFFFF) == 0x00FF00u;
      red += (c & 0xFFFFFF) == 0xFF0000u;
    }
    EXPECT_EQ(green, 81u * 81u) << "storey first " << int(first);
    EXPECT_EQ(red, 0u) << "storey first " << int(first);
  }
  for (SceneSector* s : made) scene->remove_sector(s);
}
