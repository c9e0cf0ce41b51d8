// Harbourton drawn by the city view on a 1024 x 768 headless device: the
// ground, a road piece, the restaurants' upgrade models and bodies, a car and a
// pedestrian at the pixels where they stand; actors made through the view's
// creation routines and gone with their release; the fog colour of the
// time of day; and a decor piece turning see-through.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "app/sys.h"
#include "app/vga_buf.h"
#include "core/screen_mode.h"
#include "game/game_clock.h"
#include "game/scene_clock_link.h"
#include "game/tables/animation_res.h"
#include "game/tables/firm_upgrade_item_res.h"
#include "game/tables/item_res.h"
#include "game/tables/model_res.h"
#include "gfx/sys3d.h"
#include "gfx/texture_fixture.h"
#include "mesh/actor.h"
#include "mesh/actor_switches.h"
#include "mesh/plane.h"
#include "mesh/plane_material.h"
#include "platform/gfx/d3d9.h"
#include "scene/billboard.h"
#include "scene/light_sys.h"
#include "scene/scene_render_state.h"
#include "scene/scene_sector.h"
#include "scene/view3d.h"
#include "platform/math/mtk.h"
#include "support/back_buffer_pixel.h"
#include "support/recording_seams.h"
#include "view/view_fixture.h"
#include "world/city/city_map.h"
#include "world/city/decor.h"
#include "world/firm/floor.h"
#include "world/firm/item.h"
#include "world/food/supplier_link_array.h"
#include "world/traffic/car.h"
#include "world/traffic/car_array.h"
#include "world/traffic/road_piece.h"
#include "world/traffic/road_piece_array.h"
#include "world/traffic/traffic_light.h"
#include "world/traffic/walker.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_customer.h"
#include "world/unit/unit_types.h"

namespace {

using viewtest::CityViewSuite;

constexpr i32 kWidth = 1024, kHeight = 768;

// The frame's colour at (x, y).
struct CityRgb {
  int r = 0, g = 0, b = 0;
  bool operator==(const CityRgb&) const = default;
};

CityRgb pixel(i32 x, i32 y) {
  const u32 v = kvtest::back_buffer_pixel(x, y);
  return {int(v >> 16 & 0xFF), int(v >> 8 & 0xFF), int(v & 0xFF)};
}

// The whole frame, read at once.
std::vector<CityRgb> grab() {
  std::vector<CityRgb> out(size_t(kWidth) * size_t(kHeight));
  IDirect3DSurface9* bb = nullptr;
  if (sys3d.device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb) != D3D_OK) return out;
  D3DLOCKED_RECT lr{};
  if (bb->LockRect(&lr, nullptr, D3DLOCK_READONLY) == D3D_OK) {
    for (i32 y = 0; y < kHeight; ++y)
      for (i32 x = 0; x < kWidth; ++x) {
        u32 v = 0;
        std::memcpy(&v, static_cast<const u8*>(lr.pBits) + size_t(y) * size_t(lr.Pitch) + size_t(x) * 4, 4);
        out[size_t(y) * kWidth + size_t(x)] = {int(v >> 16 & 0xFF), int(v >> 8 & 0xFF), int(v & 0xFF)};
      }
    bb->UnlockRect();
  }
  bb->Release();
  return out;
}

bool greyish(const CityRgb& c) { return std::abs(c.r - c.g) < 12 && std::abs(c.g - c.b) < 12; }
bool greenish(const CityRgb& c) { return c.g > c.r + 8 && c.g > c.b + 8; }
bool reddish(const CityRgb& c) { return c.r > c.g + 64 && c.r > c.b + 64; }
bool copperish(const CityRgb& c) { return c.r > c.g + 30 && c.g > c.b + 30; }
bool yellowish(const CityRgb& c) { return c.r > c.b + 64 && c.g > c.b + 64; }
bool slateish(const CityRgb& c) { return c.b > c.r + 40 && c.b > c.g + 30; }
bool brickish(const CityRgb& c) { return c.r > c.g + 40 && c.r > c.b + 20; }

class CityPictureTest : public CityViewSuite {
 protected:
  CityPictureTest() : CityViewSuite("city_picture") {}
  static void SetUpTestSuite() { textest::start_device(nullptr, kWidth, kHeight); }
  void SetUp() override {
    CityViewSuite::SetUp();
    if (!entered()) return;
    if (!sys3d.device) GTEST_SKIP() << "no device";
    // The models' classes take their animation sets from the table.
    animation_res.init();
    model_res.deinit();
    model_res.init();
    saved_minute_ = game_clock.minute;
    game_clock.minute = 12 * 60;
    colour_.attach(sys3d.back_buffer);
    depth_.attach(sys3d.depth_surface);
    city_view.set_city(record);
    city_view.enter();
    world_view3d.set_viewport(&colour_, &depth_, 0, 0, kWidth - 1, kHeight - 1);
    city_view.set_projection(1, 20000);
    // Every kind of object shown, as the program starts.
    std::memcpy(saved_kinds_, kind_visible, sizeof saved_kinds_);
    std::memset(kind_visible, 1, sizeof kind_visible);
  }
  void TearDown() override {
    if (entered() && sys3d.device) {
      game_clock.minute = saved_minute_;
      std::memcpy(kind_visible, saved_kinds_, sizeof saved_kinds_);
      city_view.leave(true, false);
      car_array.deinit();
      walker_array.deinit();
      animation_res.deinit();
      colour_.release();
      depth_.release();
    }
    CityViewSuite::TearDown();
  }
  // A car on the first road piece and a pedestrian with a head beside it,
  // for the cameras close over them.
  void add_car_and_pedestrian(RoadPiece*& piece) {
    piece = city().road_system ? city().road_system->get_piece(1) : nullptr;
    ASSERT_NE(piece, nullptr);
    ASSERT_GT(car_array.create_car(piece->x, piece->y, piece->z, 1, piece), 0u);
    const u32 w = walker_array.add(u16(record));
    ASSERT_GT(w, 0u);
    Walker& walker = *walker_array[i32(w)];
    walker.x = piece->x + 150, walker.y = piece->y, walker.z = 0;
    const i16 cls = model_res.search_class("CUST_M_ADULT");
    walker.f.look.model_class = u16(cls);
    walker.f.look.model = u16(model_res.search_body("BODY_CUST_M2", cls));
    walker.f.look.model_set = u16(model_res.search_head("HEAD_CUST_M", cls));
  }
  // Low from the side before the hall's front, where the buildings hide ground.
  static Camera3D side_camera() {
    Camera3D side;
    side.x = 2496, side.y = 4096, side.z = 160;
    side.h_dir = 1.5708f, side.v_dir = 0.15f, side.dist = 1500;
    return side;
  }
  // The cameras the comparisons of two drawing paths look from: above the
  // roofs, close over the car and the pedestrian on `piece`, from the side
  // and, with `whole_town`, over all of it.
  static std::vector<std::function<void()>> comparison_cameras(const RoadPiece& piece, bool whole_town) {
    std::vector<std::function<void()>> out{[] { look_down(2950, 4250, 2000); },
                                           [&piece] { look_down(piece.x, piece.y, 600); },
                                           [] {
                                             const Camera3D side = side_camera();
                                             world_view3d.set_camera(&side);
                                           }};
    if (whole_town) out.push_back([] { look_down(4096, 4096, 6000); });
    return out;
  }
  // Looks straight down on (x, y) from `height`, screen up along +x.
  static void look_down(float x, float y, float height) {
    Camera3D c;
    c.x = x, c.y = y, c.z = 0;
    c.v_dir = 1.5707f;
    c.dist = height;
    world_view3d.set_camera(&c);
  }
  static void draw() {
    city_view.pre_render_chain();
    city_view.render_3d();
    kvtest::dump_back_buffer_if_asked("KV_CITY_PICTURE", kWidth, kHeight);
  }
  // The current camera's frame rendered with `way` off, then on, each
  // picture grabbed and its draws counted; `way` is left at `after`.
  struct BothWays {
    std::vector<CityRgb> frames[2];
    u64 draws[2] = {};
  };
  static BothWays render_both_ways(u8& way, u8 after) {
    BothWays out;
    for (u8 on : {u8(0), u8(1)}) {
      way = on;
      const u64 before = plat::gfx_stats(sys3d.device).draw_calls;
      world_view3d.render_frame(1);
      out.draws[on] = plat::gfx_stats(sys3d.device).draw_calls - before;
      out.frames[on] = grab();
    }
    way = after;
    return out;
  }
  static size_t pixels_differing(const BothWays& b) {
    size_t n = 0;
    for (size_t k = 0; k < b.frames[0].size(); ++k) n += !(b.frames[0][k] == b.frames[1][k]);
    return n;
  }
  // Where a world point falls on the screen.
  static bool screen_of(const Vector3& p, i32& x, i32& y) {
    float depth = 0;
    return world_view3d.project_point(D3DVECTOR{p.x, p.y, p.z}, &x, &y, &depth);
  }
  static bool screen_of(const Actor& a, i32& x, i32& y) {
    BoundSphere s;
    a.get_bounding_sphere(s, 1);
    return screen_of(s.center, x, y);
  }
  // Where a point beyond the far plane (the sky's billboards) falls.
  static bool sky_screen_of(const Vector3& p, i32& x, i32& y) {
    world_view3d.update_matrices();
    Vector3 s;
    const D3DVECTOR at{p.x, p.y, p.z};
    D3DXVec3TransformCoord(&s, &at, &world_view3d.view_proj_viewport);
    x = i32(s.x), y = i32(s.y);
    return s.z > 0;
  }
  // Some pixel within `reach` of (x, y) passes the test.
  static bool near(i32 x, i32 y, i32 reach, const std::function<bool(const CityRgb&)>& test) {
    for (i32 dy = -reach; dy <= reach; ++dy)
      for (i32 dx = -reach; dx <= reach; ++dx)
        if (x + dx >= 0 && x + dx < kWidth && y + dy >= 0 && y + dy < kHeight && test(pixel(x + dx, y + dy)))
          return true;
    return false;
  }

 private:
  VgaBuf colour_, depth_;
  SceneClockLink clock_;
  SeamSwap<SceneClockSeam> clock_swap_{scene_clock_seam, install_scene_clock_seam, clock_};
  float saved_minute_ = 0;
  u8 saved_kinds_[kKindCount] = {};
};

// The restaurant with a building of that building record's kind.
Firm* firm_at(City& c, float x, float y) {
  for (u16 o : c.firms)
    if (Firm* f = occupier_array[o] ? occupier_array[o]->as_firm() : nullptr; f && f->x == x && f->y == y) return f;
  return nullptr;
}

TEST_F(CityPictureTest, TheCityAtNoonShowsGroundRoadUpgradesACarAndAPedestrian) {
  ASSERT_TRUE(world_view3d.is_ready());
  // Every restaurant of the town comes with an exterior upgrade whose model
  // is in the data.
  i32 restaurants = 0;
  for (u16 o : city().firms) {
    Firm* f = occupier_array[o]->as_firm();
    if (!f || !f->width()) continue;  // a plot without a building of its own
    ++restaurants;
    bool modelled = false;
    for (i32 i = 1; i <= f->link_count(); ++i)
      if (const SupplierLink* link = supplier_link_array[f->get_supplier_link(i)])
        modelled |= firm_upgrade_item_res.has_id(link->item) && firm_upgrade_item_res[link->item].get_model();
    EXPECT_TRUE(modelled) << "restaurant " << o;
  }
  EXPECT_EQ(restaurants, 3);

  // Over the hall with its roof sign, the grill beside it and the quay road.
  look_down(2950, 4250, 2000);
  Firm* hall = firm_at(city(), 2688, 4480);
  Firm* grill = firm_at(city(), 3328, 4480);
  ASSERT_NE(hall, nullptr);
  ASSERT_NE(grill, nullptr);
  RoadPiece* road = nullptr;
  for (u32 n = 1; city().road_system && n <= city().road_system->count(); ++n) {
    RoadPiece* p = city().road_system->get_piece(i32(n));
    if (p->x == 2560 && p->y == 3584) road = p;
    EXPECT_EQ(p->extra, 1.0f) << "road piece " << n;  // the map's scale: 0 would draw it at no size
  }
  ASSERT_NE(road, nullptr);
  draw();
  const std::vector<CityRgb> empty = grab();
  i32 x = 0, y = 0;
  ASSERT_TRUE(screen_of(Vector3{2800, 5100, 0}, x, y));
  const CityRgb grass = pixel(x, y);
  EXPECT_TRUE(greenish(grass)) << grass.r << " " << grass.g << " " << grass.b;
  ASSERT_TRUE(screen_of(Vector3{road->x, road->y, road->z}, x, y));
  const CityRgb tarmac = pixel(x, y);
  EXPECT_TRUE(greyish(tarmac)) << tarmac.r << " " << tarmac.g << " " << tarmac.b;
  for (auto [firm, test] : {std::pair<Firm*, bool (*)(const CityRgb&)>{hall, copperish}, {grill, yellowish}}) {
    ASSERT_FALSE(firm->link_actors.empty());
    Actor* upgrade = view_actor_list[i32(firm->link_actors[0])];
    ASSERT_NE(upgrade, nullptr);
    ASSERT_TRUE(screen_of(*upgrade, x, y));
    const CityRgb c = pixel(x, y);
    EXPECT_TRUE(test(c)) << "restaurant " << firm->record_no << ": " << c.r << " " << c.g << " " << c.b;
  }

  // A car on the road and a pedestrian on the grass, each where it stands.
  ASSERT_GT(car_array.create_car(3100, 3700, 0, 1, road), 0u);
  const u32 w = walker_array.add(u16(record));
  ASSERT_GT(w, 0u);
  Walker& walker = *walker_array[i32(w)];
  walker.x = 2700, walker.y = 5100, walker.z = 0;
  const i16 cls = model_res.search_class("CUST_M_ADULT");
  walker.f.look.model_class = u16(cls);
  walker.f.look.model = u16(model_res.search_body("BODY_CUST_M2", cls));
  walker.f.look.model_set = u16(model_res.search_head("HEAD_CUST_M", cls));
  ASSERT_NE(walker.f.look.model, 0);
  draw();
  Actor* car = view_actor_list[i32(car_array[i32(city().cars.back())]->actor)];
  ASSERT_NE(car, nullptr);
  ASSERT_TRUE(screen_of(*car, x, y));
  // Its dark cabin roof in the middle, its red body before and behind it,
  // 40 to 100 units from its middle (18 to 46 pixels from up here).
  EXPECT_TRUE(near(x, y, 24, reddish));
  EXPECT_FALSE(near(x, y, 8, reddish));
  Actor* body = view_actor_list[i32(walker.f.actor)];
  ASSERT_NE(body, nullptr);
  EXPECT_NE(view_actor_list[i32(walker.f.proxy_actor)], nullptr);  // with its head
  // The pedestrian is small from up here: a few pixels near the point it
  // stands on are no longer the grass of the empty frame (its head, on its
  // head bone, leans a few pixels away from that point in the view).
  ASSERT_TRUE(screen_of(*body, x, y));
  EXPECT_TRUE(near(x, y, 8, [&](const CityRgb& c) { return !greenish(c); })) << x << " " << y;
  EXPECT_TRUE(greenish(empty[size_t(y) * kWidth + size_t(x)]));
}

// The restaurants stand as bodies around their storeys, which lie in their
// footprints' first corners: seen from above, the slate roof covers the
// hall's and the grill's storeys beside their upgrades, and the ground
// shows in the rest of the footprints; seen from the street, the hall's
// brick walls rise over both storeys.
TEST_F(CityPictureTest, BuildingsStandAsBodiesAroundTheirStoreys) {
  for (u16 o : city().firms) {
    Firm* f = occupier_array[o]->as_firm();
    if (!f || !f->width()) continue;
    bool ground = false;
    for (i32 i = 1; i <= f->link_count(); ++i)
      if (const SupplierLink* link = supplier_link_array[f->get_supplier_link(i)])
        ground |= firm_upgrade_item_res.has_id(link->item) && firm_upgrade_item_res[link->item].storey == 1 &&
                  firm_upgrade_item_res[link->item].get_model();
    EXPECT_TRUE(ground) << "restaurant " << o;
  }
  look_down(2950, 4250, 2000);
  draw();
  // Off the roof sign and the awning: the hall's and the grill's roofs (328
  // up) over their storeys, the ground beyond them in the same footprints.
  for (const Vector3& roof : {Vector3{2350, 4420, 328}, Vector3{3200, 4420, 328}}) {
    i32 x = 0, y = 0;
    ASSERT_TRUE(screen_of(roof, x, y));
    const CityRgb c = pixel(x, y);
    EXPECT_TRUE(slateish(c)) << roof.x << ": " << c.r << " " << c.g << " " << c.b;
  }
  for (const Vector3& ground : {Vector3{2850, 4700, 0}, Vector3{2450, 4750, 0}, Vector3{3450, 4300, 0}}) {
    i32 x = 0, y = 0;
    ASSERT_TRUE(screen_of(ground, x, y));
    const CityRgb c = pixel(x, y);
    EXPECT_FALSE(slateish(c)) << ground.x << " " << ground.y << ": " << c.r << " " << c.g << " " << c.b;
  }
  // Before the middle of the hall's front.
  Camera3D side = side_camera();
  world_view3d.set_camera(&side);
  draw();
  // Beside the door and the window over it, on each storey of the front wall.
  for (float z : {80.0f, 240.0f}) {
    i32 x = 0, y = 0;
    ASSERT_TRUE(screen_of(Vector3{2688 - 96, 4096, z}, x, y));
    const CityRgb c = pixel(x, y);
    EXPECT_TRUE(brickish(c)) << z << ": " << c.r << " " << c.g << " " << c.b;
  }
}

// The ground drawn before the opaque actors, so a software driver fills it
// while the rest is sent, gives the picture of the actors-first order: from
// above over the roofs, close over a car and a pedestrian, and before the
// hall's front, where the buildings hide ground.
TEST_F(CityPictureTest, TheGroundDrawnFirstGivesThePictureOfTheActorsFirst) {
  // Still frames: the actors' clocks stand between the two orders.
  RecordingGfxShellSeam still;
  still.on_game_ms = [] { return 50000u; };
  still.on_last_ms = [] { return 50000u; };
  SeamSwap<GfxShellSeam> still_swap{gfx_shell_seam, install_gfx_shell_seam, still};
  RoadPiece* piece = nullptr;
  add_car_and_pedestrian(piece);
  if (HasFatalFailure()) return;
  const auto cameras = comparison_cameras(*piece, false);
  for (size_t i = 0; i < std::size(cameras); ++i) {
    cameras[i]();
    city_view.pre_render_chain();
    const BothWays b = render_both_ways(world_view3d.ground_first, 0);
    EXPECT_EQ(pixels_differing(b), 0u) << "camera " << i;
    // Not an empty frame: the ground's green or the buildings' brick shows.
    EXPECT_GT(std::count_if(b.frames[1].begin(), b.frames[1].end(),
                            [](const CityRgb& c) { return greenish(c) || brickish(c); }),
              10000)
        << "camera " << i;
  }
}

// Each sector's translucent pass asks only the actors its opaque pass of
// the same render drew: the picture and the draws of the walk over every
// actor again, from above the town, close over a car and a pedestrian and
// from the side, with translucent actors in view; and a camera turned
// between renders asks the new render's actors, not the last one's.
TEST_F(CityPictureTest, TheTranslucentPassOverTheDrawnActorsGivesThePictureOfTheWholeWalk) {
  RecordingGfxShellSeam still;
  still.on_game_ms = [] { return 50000u; };
  still.on_last_ms = [] { return 50000u; };
  SeamSwap<GfxShellSeam> still_swap{gfx_shell_seam, install_gfx_shell_seam, still};
  RoadPiece* piece = nullptr;
  add_car_and_pedestrian(piece);
  if (HasFatalFailure()) return;
  const auto cameras = comparison_cameras(*piece, true);
  i32 translucent_in_view = 0;
  for (size_t i = 0; i < std::size(cameras); ++i) {
    cameras[i]();
    city_view.pre_render_chain();
    const BothWays b = render_both_ways(translucent_asks_shown, 1);
    for (i32 slot = 1; slot <= view_actor_list.size(); ++slot)
      if (const Actor* a = view_actor_list[slot]; a && a->visible && a->plane && a->plane->uses_pass(2))
        ++translucent_in_view;
    EXPECT_EQ(pixels_differing(b), 0u) << "camera " << i;
    EXPECT_EQ(b.draws[1], b.draws[0]) << "camera " << i;
  }
  EXPECT_GT(translucent_in_view, 0);
}

// Each sector's opaque pass passes over the still actors it found outside
// the view: from four cameras, each drawn first from a camera beside it
// (panned and turned, so that the notes come from another view) and then
// from itself, the picture and the draws are those of the pass that tests
// every actor, and that frame did pass over some.
TEST_F(CityPictureTest, TheOpaquePassOverTheActorsLeftOutsideGivesThePictureOfTheWholeTest) {
  RecordingGfxShellSeam still;
  still.on_game_ms = [] { return 50000u; };
  still.on_last_ms = [] { return 50000u; };
  SeamSwap<GfxShellSeam> still_swap{gfx_shell_seam, install_gfx_shell_seam, still};
  RoadPiece* piece = nullptr;
  add_car_and_pedestrian(piece);
  if (HasFatalFailure()) return;
  const auto cameras = comparison_cameras(*piece, true);
  auto tests_of_all = [] {
    std::vector<u32> out;
    for (i32 slot = 1; slot <= view_actor_list.size(); ++slot)
      out.push_back(view_actor_list[slot] ? view_actor_list[slot]->sphere_tests : 0);
    return out;
  };
  for (size_t i = 0; i < std::size(cameras); ++i) {
    cameras[i]();
    Camera3D beside;
    world_view3d.get_camera(&beside);
    beside.move(300, -200);
    beside.h_dir += 0.6f;
    world_view3d.set_camera(&beside);
    city_view.pre_render_chain();
    sector_skips_outside = 1;
    world_view3d.render_frame(1);
    cameras[i]();
    city_view.pre_render_chain();
    // Noting first: the whole test after it asks every actor again.
    BothWays b;
    i32 untested[2] = {};
    for (u8 on : {u8(1), u8(0)}) {
      sector_skips_outside = on;
      const std::vector<u32> before = tests_of_all();
      const u64 draws = plat::gfx_stats(sys3d.device).draw_calls;
      world_view3d.render_frame(1);
      b.draws[on] = plat::gfx_stats(sys3d.device).draw_calls - draws;
      b.frames[on] = grab();
      const std::vector<u32> after = tests_of_all();
      for (size_t k = 0; k < before.size() && k < after.size(); ++k) untested[on] += after[k] == before[k];
    }
    sector_skips_outside = 1;
    EXPECT_GT(untested[1], untested[0]) << "camera " << i << ": nothing passed over";
    EXPECT_EQ(pixels_differing(b), 0u) << "camera " << i;
    EXPECT_EQ(b.draws[1], b.draws[0]) << "camera " << i;
  }
}

// The city's traffic lights at mixed states, batched by the colours their
// lamps show, give the picture of each drawn alone (a few pixels a colour
// step apart at most), in fewer draws: from above and from about a light,
// at two assignments of states.
TEST_F(CityPictureTest, TrafficLightsBatchedByLookGiveThePictureOfEachDrawnAlone) {
  RecordingGfxShellSeam still;
  still.on_game_ms = [] { return 50000u; };
  still.on_last_ms = [] { return 50000u; };
  SeamSwap<GfxShellSeam> still_swap{gfx_shell_seam, install_gfx_shell_seam, still};
  ASSERT_GE(city().traffic_lights.size(), 4u);
  const TrafficLight* first = traffic_light_array[i32(city().traffic_lights[0])];
  ASSERT_NE(first, nullptr);
  const float lx = first->x, ly = first->y;
  auto side = [&](float heading) {
    Camera3D c;
    c.x = lx, c.y = ly, c.z = 130;
    c.h_dir = heading, c.v_dir = 0.1f, c.dist = 700;
    world_view3d.set_camera(&c);
  };
  const std::function<void()> cameras[] = {[&] { look_down(lx, ly, 1500); }, [&] { side(0); }, [&] { side(1.5708f); },
                                           [&] { side(3.1416f); }, [&] { side(-1.5708f); }};
  city_view.pre_render_chain();  // the lights' actors
  for (i32 shift : {0, 1}) {
    i32 k = shift;
    for (u32 n : city().traffic_lights)
      if (TrafficLight* t = traffic_light_array[i32(n)]; t && t->actor && view_actor_list[t->actor]) {
        t->state = u8(k++ % 3);
        t->apply_to_actor(*view_actor_list[t->actor]);
      }
    // The looks differ: the lamps of lights one and two, at two states.
    const Actor* a[2] = {view_actor_list[traffic_light_array[i32(city().traffic_lights[0])]->actor],
                         view_actor_list[traffic_light_array[i32(city().traffic_lights[1])]->actor]};
    ASSERT_TRUE(a[0] && a[1] && a[0]->plane && a[1]->plane);
    bool looks_differ = false;
    for (i32 m = 1; m < a[0]->plane->material_count; ++m)
      looks_differ |= !a[0]->plane->materials[m].equals(a[1]->plane->materials[m]);
    EXPECT_TRUE(looks_differ);
    for (size_t i = 0; i < std::size(cameras); ++i) {
      cameras[i]();
      city_view.pre_render_chain();
      const BothWays b = render_both_ways(batch_own_looks, 1);
      // A batch's copies are placed on the processor, a light drawn alone by
      // the device's transform: the shading may round one step apart (37
      // pixels of one camera seen after other tests of the program).
      size_t far_apart = 0;
      for (size_t p = 0; p < b.frames[0].size(); ++p) {
        const CityRgb &x = b.frames[0][p], &y = b.frames[1][p];
        far_apart += std::abs(x.r - y.r) > 1 || std::abs(x.g - y.g) > 1 || std::abs(x.b - y.b) > 1;
      }
      EXPECT_EQ(far_apart, 0u) << "camera " << i << ", states from " << shift;
      EXPECT_LE(pixels_differing(b), 64u) << "camera " << i << ", states from " << shift;
      EXPECT_LT(b.draws[1], b.draws[0]) << "camera " << i << ", states from " << shift;
    }
  }
}

// The sky drawn after the opaque pass, where the depth is still the clear's,
// gives the picture of the sky drawn first: over the horizon at noon and at
// 19:00 (the sun low, the clouds' layer over the sky), and before the hall,
// whose roof stands against the sky.
TEST_F(CityPictureTest, TheSkyDrawnLastGivesThePictureOfTheSkyDrawnFirst) {
  RecordingGfxShellSeam still;
  still.on_game_ms = [] { return 50000u; };
  still.on_last_ms = [] { return 50000u; };
  SeamSwap<GfxShellSeam> still_swap{gfx_shell_seam, install_gfx_shell_seam, still};
  struct Case {
    float minute, x, y, z, h_dir, v_dir, dist;
  };
  const Case cases[] = {{12 * 60, 4096, 4096, 0, 0, 0.05f, 3000},
                        {19 * 60, 4096, 4096, 0, 3.1416f, 0.05f, 3000},
                        {12 * 60, 2496, 4096, 160, 1.5708f, 0.15f, 1500}};
  for (const Case& k : cases) {
    game_clock.minute = k.minute;
    light_sys.resync();
    Camera3D c;
    c.x = k.x, c.y = k.y, c.z = k.z;
    c.h_dir = k.h_dir, c.v_dir = k.v_dir, c.dist = k.dist;
    world_view3d.set_camera(&c);
    city_view.pre_render_chain();
    const BothWays b = render_both_ways(world_view3d.sky_last, 1);
    const std::vector<CityRgb>(&frames)[2] = b.frames;
    EXPECT_EQ(pixels_differing(b), 0u) << k.minute << " " << k.h_dir;
    // The late sky drew: without it a large part of the frame is other.
    scene_render_state.sky = 0;
    world_view3d.render_frame(1);
    scene_render_state.sky = 1;
    const std::vector<CityRgb> bare = grab();
    size_t sky = 0;
    for (size_t i = 0; i < bare.size(); ++i) sky += !(bare[i] == frames[1][i]);
    EXPECT_GT(sky, 20000u) << k.minute << " " << k.h_dir;
    EXPECT_GT(
        std::count_if(frames[1].begin(), frames[1].end(), [](const CityRgb& p) { return greenish(p) || brickish(p); }),
        10000)
        << k.minute << " " << k.h_dir;
  }
}

// A car stands on its wheels along its heading, 200 long: seen from above,
// its window-textured cabin roof (65 up) in its middle, the red body before
// and behind it (35 up), the road beside it and beyond its ends.
TEST_F(CityPictureTest, ACarStandsUprightAlongItsHeading) {
  RoadPiece* piece = city().road_system ? city().road_system->get_piece(1) : nullptr;
  ASSERT_NE(piece, nullptr);
  look_down(piece->x, piece->y, 600);
  const u32 car = car_array.create_car(piece->x, piece->y, piece->z, 1, piece);
  ASSERT_GT(car, 0u);
  draw();  // the pre-render makes the car's actor
  const Actor* body = view_actor_list[i32(car_array[i32(car)]->actor)];
  ASSERT_NE(body, nullptr);
  Matrix4 m;
  body->get_world_matrix(m);
  auto shown_at = [&](float x, float y, float z) {
    D3DVECTOR p{x, y, z};
    point_transform(p, m);
    i32 sx = 0, sy = 0;
    EXPECT_TRUE(screen_of(Vector3{p.x, p.y, p.z}, sx, sy));
    return pixel(sx, sy);
  };
  for (const CityRgb& c : {shown_at(0, -80, 35), shown_at(0, 80, 35)})
    EXPECT_TRUE(reddish(c)) << c.r << " " << c.g << " " << c.b;
  const CityRgb roof = shown_at(0, 0, 65);
  EXPECT_GE(roof.b, roof.r) << roof.r << " " << roof.g << " " << roof.b;
  for (const CityRgb& c : {shown_at(70, 0, 0), shown_at(0, -120, 0)})
    EXPECT_TRUE(greyish(c)) << c.r << " " << c.g << " " << c.b;
}

// A unit and an item of the shown storey, made by the view's creation
// routines and placed by the test, show where they stand; released, the
// owner forgets its actor and the ground shows there again.
TEST_F(CityPictureTest, ViewActorsShowWhereTheyStandUntilReleased) {
  Firm* hall = firm_at(city(), 2688, 4480);
  ASSERT_NE(hall, nullptr);
  city_view.enter_firm_floor(hall->record_no, 1);
  Floor* storey = city_view.get_floor();
  ASSERT_NE(storey, nullptr);
  city_view.build_interior_sectors();
  Item* item = nullptr;
  for (i32 i = 1; i <= storey->item_count() && !item; ++i)
    if (Item* it = storey->get_item2(i);
        it && !it->actor && item_res.has_id(it->item_id) && item_res[it->item_id].get_model())
      item = it;
  ASSERT_NE(item, nullptr);
  register_customer_class();
  const i32 unit = unit_array.add(kUnitCustomer);
  ASSERT_GT(unit, 0);
  Unit& u = *unit_array[unit];
  u.f.floor = storey->floor_recno;
  const i16 cls = model_res.search_class("CUST_M_ADULT");
  ModelBodyInfo* body_info = model_res.get_body(model_res.search_body("BODY_CUST_M2", cls));
  ASSERT_NE(body_info, nullptr);

  look_down(2688, 4480, 400);
  const Vector3 at_item{2640, 4480, 20}, at_unit{2740, 4480, 20};
  i32 ix = 0, iy = 0, ux = 0, uy = 0;
  ASSERT_TRUE(screen_of(at_item, ix, iy));
  ASSERT_TRUE(screen_of(at_unit, ux, uy));
  draw();
  const CityRgb ground_item = pixel(ix, iy), ground_unit = pixel(ux, uy);

  Actor* item_actor = city_view.create_item_actor(item_res[item->item_id].get_model(), *item);
  Actor* unit_actor = city_view.create_unit_actor(body_info->get_model(), u, 0, 0);
  ASSERT_NE(item_actor->sector, nullptr);
  ASSERT_NE(unit_actor->sector, nullptr);
  item_actor->set_position_xyz(at_item.x, at_item.y, at_item.z);
  unit_actor->set_position_xyz(at_unit.x, at_unit.y, at_unit.z);
  draw();
  EXPECT_TRUE(near(ix, iy, 3, [&](const CityRgb& c) { return !(c == ground_item); }));
  EXPECT_TRUE(near(ux, uy, 3, [&](const CityRgb& c) { return !(c == ground_unit); }));

  city_view.release_actor(item_actor);
  city_view.release_actor(unit_actor);
  EXPECT_EQ(item->actor, 0);
  EXPECT_EQ(u.f.actor, 0u);
  draw();
  EXPECT_EQ(pixel(ix, iy), ground_item);
  EXPECT_EQ(pixel(ux, uy), ground_unit);
  unit_array.del(unit);
  register_unit_class(kUnitCustomer, nullptr);
}

// The frame's fog takes the sky hook's colour, which follows the time of
// day: noon and 19:00 differ as the scattering gives. The sky box drawn
// above the horizon follows it too.
TEST_F(CityPictureTest, TheFogAndTheSkyTakeTheColourOfTheTimeOfDay) {
  Camera3D c;
  c.x = 4096, c.y = 4096, c.v_dir = 0.05f, c.dist = 3000;
  world_view3d.set_camera(&c);
  CityRgb seen[2], sky[2];
  int i = 0;
  for (float minute : {12.0f * 60, 19.0f * 60}) {
    game_clock.minute = minute;
    light_sys.resync();
    draw();
    sky[i] = pixel(kWidth / 2, 40);
    u8 hook[4];
    BaseView::sky_color_hook(&world_view3d, hook);
    // The device colour: blue in the low byte.
    const D3DCOLOR fog = world_view3d.fog_colour;
    EXPECT_EQ(int(fog >> 16 & 0xFF), hook[0]) << minute;
    EXPECT_EQ(int(fog >> 8 & 0xFF), hook[1]) << minute;
    EXPECT_EQ(int(fog & 0xFF), hook[2]) << minute;
    EXPECT_EQ(hook[3], 255) << minute;
    seen[i++] = CityRgb{hook[0], hook[1], hook[2]};
  }
  EXPECT_FALSE(seen[0] == seen[1]);
  // The evening sky is redder than the noon sky.
  EXPECT_GT(seen[1].r - seen[1].b, seen[0].r - seen[0].b);
  // Blue at noon, redder in the evening: never the black of an unlit box.
  EXPECT_GT(sky[0].b, sky[0].r + 40) << sky[0].r << " " << sky[0].g << " " << sky[0].b;
  EXPECT_GT(sky[1].r - sky[1].b, sky[0].r - sky[0].b) << sky[1].r << " " << sky[1].g << " " << sky[1].b;
}

// The sun and the moon add their discs to the sky (their blending never
// darkens it) and their quads' clear rims leave the sky as it is: no dark
// square stands where either billboard is, at noon or in the evening.
TEST_F(CityPictureTest, TheSunAndTheMoonNeverDarkenTheSky) {
  auto near = [](const CityRgb& a, const CityRgb& b) {
    return std::abs(a.r - b.r) <= 3 && std::abs(a.g - b.g) <= 3 && std::abs(a.b - b.b) <= 3;
  };
  int seen = 0;
  for (float minute : {12.0f * 60, 19.0f * 60}) {
    game_clock.minute = minute;
    light_sys.resync();
    for (int which = 0; which < 2; ++which) {
      // Looking from just behind (4096, 4096, 1200), over the roofs, toward
      // the billboard once the sky has placed it for this eye.
      Camera3D c;
      c.x = 4096, c.y = 4096, c.z = 1200, c.dist = 1;
      world_view3d.set_camera(&c);
      draw();
      draw();
      Billboard* b = which ? light_sys.sun : light_sys.moon;
      ASSERT_NE(b, nullptr);
      world_view3d.update_matrices();
      const Vector3 to = b->position - world_view3d.eye;
      if (to.z < -50) continue;  // below the horizon
      c.h_dir = std::atan2(to.y, to.x);
      c.v_dir = -std::atan2(to.z, std::sqrt(to.x * to.x + to.y * to.y));
      world_view3d.set_camera(&c);
      // The sky places its billboards by the camera of the frame before.
      draw();
      draw();
      i32 x = 0, y = 0, tx = 0, ty = 0;
      ASSERT_TRUE(sky_screen_of(b->position, x, y));
      // Half the quad's width along the camera's x axis, on the screen.
      const Matrix4& eye = world_view3d.get_camera_world_matrix();
      const float w = b->get_width() / 2;
      ASSERT_TRUE(sky_screen_of(b->position + Vector3{eye._11 * w, eye._12 * w, eye._13 * w}, tx, ty));
      const i32 half = std::abs(x - tx), out = half * 13 / 10, in = half * 9 / 10;
      if (half < 8 || x - out < 0 || y - out < 0 || x + out >= kWidth || y + out >= kHeight) continue;
      ++seen;
      const CityRgb centre = pixel(x, y), corner = pixel(x + in, y - in), sky = pixel(x + out, y - out);
      EXPECT_TRUE(near(corner, sky)) << minute << ": " << corner.r << " " << corner.g << " " << corner.b << " by "
                                     << sky.r << " " << sky.g << " " << sky.b;
      EXPECT_TRUE(centre.r >= sky.r - 3 && centre.g >= sky.g - 3 && centre.b >= sky.b - 3)
          << minute << ": " << centre.r << " " << centre.g << " " << centre.b << " by " << sky.r << " " << sky.g << " "
          << sky.b;
    }
  }
  EXPECT_GT(seen, 0);  // some billboard stood in the picture
}

// A decor piece hiding the centre of the screen while the camera moves
// turns see-through, and opaque again once the camera no longer looks
// through it.
TEST_F(CityPictureTest, DecorHidingTheCentreTurnsSeeThrough) {
  const ScreenMode saved_layout = screen_layout;
  screen_layout.width = kWidth, screen_layout.height = kHeight;
  Actor* hiding = nullptr;
  for (u32 n : city().decors)
    if (Decor* d = decor_array[n]) {
      city_view.make_decor_actor(*d);
      if (Actor* a = view_actor_list[i32(d->actor)]; a && a->plane && !hiding) hiding = a;
    }
  ASSERT_NE(hiding, nullptr);
  BoundSphere sphere;
  hiding->get_bounding_sphere(sphere, 1);
  CamMan& cam = *city_view.cam_man;
  auto look_at = [&](float x, float y) {
    Camera3D c;
    c.x = x, c.y = y, c.z = sphere.center.z;
    c.v_dir = 1.5f;
    c.dist = 600;
    world_view3d.set_camera(&c);
    cam.current = c;
    cam.update_see_through(&world_view3d);
  };
  look_at(sphere.center.x, sphere.center.y);
  EXPECT_EQ(hiding->combined_alpha(), CamMan::kSeeThroughAlpha);
  EXPECT_EQ(cam.see_through_count(), 1);
  look_at(sphere.center.x, sphere.center.y);  // still hiding: kept, not doubled
  EXPECT_EQ(cam.see_through_count(), 1);
  look_at(sphere.center.x + 3000, sphere.center.y + 3000);
  EXPECT_EQ(hiding->combined_alpha(), CamMan::kOpaqueAlpha);
  EXPECT_EQ(cam.see_through_count(), 0);
  screen_layout = saved_layout;
}

// Flat-coloured decor is lit in its own colour: the tree's crown green, the
// bench brown, neither the white of a self-lit material.
TEST_F(CityPictureTest, FlatColouredDecorShowsItsColour) {
  look_down(1900, 4350, 1200);
  draw();
  i32 x = 0, y = 0;
  ASSERT_TRUE(screen_of(Vector3{1664, 4480, 260}, x, y));  // the tree's crown
  const CityRgb crown = pixel(x, y);
  EXPECT_TRUE(greenish(crown)) << crown.r << " " << crown.g << " " << crown.b;
  ASSERT_TRUE(screen_of(Vector3{2176, 4224, 21}, x, y));  // the bench's seat
  const CityRgb seat = pixel(x, y);
  EXPECT_TRUE(seat.r > seat.g + 30 && seat.g > seat.b + 20) << seat.r << " " << seat.g << " " << seat.b;
}

// The city loaded with its ground as built: every sector lit by its
// lightmap, the default white one too.
class CityGroundPictureTest : public CityPictureTest {
 protected:
  void SetUp() override {
    terrain_drops_white_lightmaps = 0;
    CityPictureTest::SetUp();
    terrain_drops_white_lightmaps = 1;
  }
  // The lit materials of the city's ground: under the white default
  // lightmap, and under a sector's own.
  void count_lit(i32& white, i32& own) {
    white = own = 0;
    CityMap* map = city().get_city_map();
    ASSERT_NE(map, nullptr);
    for (i32 n = 0; n < map->node_count(); ++n)
      for (i32 s = 1; s <= map->nodes[size_t(n)]->sector_count(); ++s) {
        const SceneSector* sector = map->nodes[size_t(n)]->get_sector(s);
        if (!sector || !sector->main_plane) continue;
        const Plane& p = *sector->main_plane;
        for (i32 m = 0; m < p.material_count; ++m) {
          const u32 mode = p.materials[m].shade_mode;
          if (mode != 25 && mode != 26 && mode != 28 && mode != 29) continue;
          Texture* lightmap = p.materials[m].textures[mode == 26 || mode == 29 ? 2 : 1];
          ASSERT_NE(lightmap, nullptr);
          ++(lightmap->every_texel_white() ? white : own);
        }
      }
  }
  void drop_in_every_sector() {
    CityMap* map = city().get_city_map();
    for (i32 n = 0; n < map->node_count(); ++n)
      for (i32 s = 1; s <= map->nodes[size_t(n)]->sector_count(); ++s)
        if (SceneSector* sector = map->nodes[size_t(n)]->get_sector(s); sector && sector->main_plane)
          drop_white_lightmaps(*sector->main_plane);
  }
};

// The ground of the sectors under the white default lightmap drawn without
// that stage gives the picture of the lit ground, pixel for pixel: over the
// whole town, over the hill (two ground textures and an overlay of rock),
// the market (its own grey lightmap, kept) and from the side.
TEST_F(CityGroundPictureTest, TheWhiteLightmapLeftOutGivesThePictureOfTheLitGround) {
  RecordingGfxShellSeam still;
  still.on_game_ms = [] { return 50000u; };
  still.on_last_ms = [] { return 50000u; };
  SeamSwap<GfxShellSeam> still_swap{gfx_shell_seam, install_gfx_shell_seam, still};
  i32 white = 0, own = 0;
  count_lit(white, own);
  if (HasFatalFailure()) return;
  // Harbourton's Quay and Market sectors have lightmaps of their own.
  ASSERT_GT(white, 0);
  ASSERT_GT(own, 0);
  Camera3D side = side_camera();
  const std::function<void()> cameras[] = {[] { look_down(4096, 4096, 6000); }, [] { look_down(6100, 7300, 2500); },
                                           [] { look_down(6144, 5120, 2500); }, [&] { world_view3d.set_camera(&side); },
                                           [&] { world_view3d.set_camera(city_view.default_camera.get()); }};
  std::vector<std::vector<CityRgb>> lit;
  for (const auto& camera : cameras) {
    camera();
    city_view.pre_render_chain();
    world_view3d.render_frame(1);
    lit.push_back(grab());
  }
  drop_in_every_sector();
  i32 white_after = 0, own_after = 0;
  count_lit(white_after, own_after);
  EXPECT_EQ(white_after, 0);
  EXPECT_EQ(own_after, own);
  for (size_t i = 0; i < std::size(cameras); ++i) {
    cameras[i]();
    city_view.pre_render_chain();
    world_view3d.render_frame(1);
    const std::vector<CityRgb> frame = grab();
    size_t differ = 0;
    for (size_t k = 0; k < frame.size(); ++k) differ += !(frame[k] == lit[i][k]);
    EXPECT_EQ(differ, 0u) << "camera " << i;
    EXPECT_GT(std::count_if(frame.begin(), frame.end(), [](const CityRgb& c) { return greenish(c); }), 10000)
        << "camera " << i;
  }
}

}  // namespace
