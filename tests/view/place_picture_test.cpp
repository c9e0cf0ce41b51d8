// The demo place: Harbourton opened, the world set up with the second
// scenario's starting view "Place = Harbourton Arena", then the scene the
// arena's script builds (the Floor Map, the arena's inside, a light, two
// items and an avatar), drawn in one frame at 1024 x 768 on the headless
// device: known pixels on the stage, on the floor round it and on an item,
// and the avatar on the stage standing at the stage's height.
#include <cstring>

#include "app/sys.h"
#include "app/vga_buf.h"
#include "gfx/sys3d.h"
#include "gfx/video_config.h"
#include "mesh/actor.h"
#include "scene/view3d.h"
#include "game/scenario_def.h"
#include "support/back_buffer_pixel.h"
#include "view/city_view.h"
#include "view/place_fixture.h"
#include "view/screen_overlay.h"
#include "world/firm/item.h"
#include "world/firm/item_array.h"
#include "world/unit/unit.h"

namespace {

using placetest::PlaceSuite;

constexpr D3DCOLOR kPlaceClear = 0xFF0000FFu;  // blue: nothing drawn there

class PlacePictureTest : public PlaceSuite {
 protected:
  PlacePictureTest() : PlaceSuite("place_picture") {}
  static void SetUpTestSuite() {
    video_config.set_defaults();
    video_config.windowed = 1;
    video_config.width = 1024;
    video_config.height = 768;
    sys3d.init();
  }
  static void TearDownTestSuite() { sys3d.deinit(); }
  void SetUp() override {
    PlaceSuite::SetUp();
    if (!entered()) return;
    colour_.attach(sys3d.back_buffer);
    depth_.attach(sys3d.depth_surface);
    std::memcpy(saved_kinds_, kind_visible, sizeof saved_kinds_);
    std::memset(kind_visible, 1, sizeof kind_visible);
    BaseView::init_globals();
    city_view.init();
    sys.view_mode = 3;
  }
  void TearDown() override {
    if (entered()) {
      std::memcpy(kind_visible, saved_kinds_, sizeof saved_kinds_);
      city_view.deinit();
      city_view.city = 0;
      colour_.release();
      depth_.release();
    }
    PlaceSuite::TearDown();
  }
  // The frame's colour where a world point lands, as 0xRRGGBB.
  u32 pixel_at(const D3DVECTOR& p) {
    i32 x = 0, y = 0;
    float depth = 0;
    EXPECT_TRUE(place_view.view3d->project_point(p, &x, &y, &depth));
    return kvtest::back_buffer_pixel(x, y);
  }
  static int red(u32 c) { return int(c >> 16 & 0xFF); }
  static int blue(u32 c) { return int(c & 0xFF); }

  SeamSwap<PlaceViewSeam> place_seam_swap{place_view_seam, install_place_view_seam, link.place()};

  VgaBuf colour_, depth_;

 private:
  u8 saved_kinds_[kKindCount] = {};
};

TEST_F(PlacePictureTest, TheDemoArenaAtKnownPixels) {
  if (!sys3d.device) GTEST_SKIP() << "no device";
  const i32 city = open_harbourton();
  ASSERT_GT(city, 0);
  Place& arena = *first_place_building(city)->get_place();
  contests.named.insert(arena.cook_cont);  // the scenario's contest makes it a cooking arena

  // The second scenario's starting view.
  char kind[] = "Place", target[] = "Harbourton Arena";
  char* names[] = {kind};
  char* values[] = {target};
  ScenarioDef s;
  s.start_year = ScenarioDef::kKeepDate;
  copy_text(s.script_name, sizeof s.script_name, "HARBOUR2");
  s.views = ScenarioEntries{names, values, 1};
  game.setup_world(&s);
  ASSERT_EQ(place_view.get_place(), &arena);
  EXPECT_EQ(sys.view_mode, 4);

  // What the arena's script builds.
  place_view.load_floor_map("ARENA.FLM");
  ASSERT_EQ(arena.width(), 160);
  EXPECT_EQ(arena.cell_code(95, 95), StoreyGrid::STAGE);
  EXPECT_EQ(arena.cell_code(0, 95), StoreyGrid::WALL_CAN_SHARE);
  ASSERT_GT(place_view.add_decor("MODEL\\EXTERIOR\\DECOR\\ARENA\\", "cooking_arena", Vector3(480, 480, 0), 0), 0u);
  ASSERT_GT(place_view.add_light("DIRECTIONAL", Vector3(480, 480, 800), 0.5f, 1.2f, 0, 0.2f, 255, 255, 255), 0);
  const i32 table = place_view.add_item("TABLE1", "N", 8, 8);
  ASSERT_GT(place_view.add_item("CHAIR1", "S", 8, 11), 0);
  ASSERT_GT(table, 0);
  const i32 chef = place_view.add_unit("CHEF_M", "UNIQ_QUILLET", "", 29, 29, 0, "", "Quillet");
  ASSERT_GT(chef, 0);

  Camera3D c;
  c.x = 480, c.y = 480, c.z = 0;
  c.v_dir = 1.5f;
  c.dist = 1200;
  View3D& v = *place_view.view3d;
  v.set_camera(&c);
  v.set_viewport(&colour_, &depth_, 0, 0, 1023, 767);
  v.set_clear(1, 1, kPlaceClear);
  v.default_draw_distance = 20000;  // nothing else sets them yet
  v.person_draw_distances[0] = v.person_draw_distances[1] = 20000;
  place_view.render();  // the first frame makes the stage's actor
  place_view.render();
  kvtest::dump_back_buffer_if_asked("KV_PLACE_PICTURE", 1024, 768);

  const u32 stage = pixel_at(D3DVECTOR{420, 480, 32});
  const u32 floor = pixel_at(D3DVECTOR{880, 480, 0});
  const Item& t = *item_array[table];
  const u32 item = pixel_at(D3DVECTOR{float(t.x1 * 16 + 16), float(t.y1 * 16 + 16), 32});  // the table's top
  for (u32 px : {stage, floor, item}) EXPECT_NE(px, kPlaceClear & 0xFFFFFF);
  EXPECT_GT(red(stage), blue(stage) + 40) << std::hex << stage;  // the red stage
  EXPECT_GE(blue(floor), red(floor)) << std::hex << floor;       // the blue-grey floor
  EXPECT_NE(item, floor) << std::hex << item;

  // The avatar on the stage stands at its height, the top of its head
  // seen from above in the stage's middle, a person's height over it.
  const Actor* body = view_actor_list[i32(unit_array[chef]->f.actor)];
  ASSERT_NE(body, nullptr);
  Vector3 at;
  body->get_position(at);
  EXPECT_NEAR(at.z, 32.0f, 0.01f);
  BoundSphere sphere;
  body->get_bounding_sphere(sphere, 1);
  EXPECT_NEAR(sphere.center.z, 32 + 37, 8);  // half a person up
  const u32 head = pixel_at(D3DVECTOR{at.x, at.y, at.z + 70});
  EXPECT_FALSE(red(head) > blue(head) + 40) << std::hex << head;  // not the stage

  // Under the cinematics' black layer, opaque once drawn, the scene is not
  // drawn (nothing of it would show); a fade-out about to begin draws it.
  auto frame_draws = [] {
    const u64 before = plat::gfx_stats(sys3d.device).draw_calls;
    place_view.render();
    return plat::gfx_stats(sys3d.device).draw_calls - before;
  };
  const u64 plain = frame_draws();
  const bool made = cinematics_panel.created == 0;
  if (made) cinematics_panel.Panel2D::open(0, 0, 1024, 768, 0, 0, 0);
  cinematics_panel.open();
  cinematics_panel.set_background_fade(1, 0, 0);
  EXPECT_GE(frame_draws(), plain);  // its first drawing fixes the fade's start
  EXPECT_LT(frame_draws(), plain / 2);
  cinematics_panel.set_background_fade(-1, 1000, 5000);
  frame_draws();
  EXPECT_LT(frame_draws(), plain / 2);  // black until the fade-out begins
  cinematics_panel.background_start -= 5000;
  EXPECT_GE(frame_draws(), plain);
  cinematics_panel.close();
  if (made) cinematics_panel.Panel2D::close();
}

}  // namespace
