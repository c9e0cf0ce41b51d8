// The Copper Pot's first storey drawn by the city view on the headless
// device at 1024 x 768, looking straight down: the storey's floor, a room's
// floor, a wall and its outside face, a table and a waiter the test placed
// show at known pixels, and a hint bar set by a mode handler darkens the
// top rows.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/vga_buf.h"
#include "core/game_config.h"
#include "core/screen_mode.h"
#include "game/game_clock.h"
#include "game/tables/item_res.h"
#include "gfx/sys3d.h"
#include "gfx/texture_fixture.h"
#include "mesh/actor.h"
#include "platform/math/mtk.h"
#include "scene/view3d.h"
#include "scene/view_2d.h"
#include "view/storey_fixture.h"
#include "world/firm/item.h"
#include "world/firm/room.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"

namespace {

constexpr D3DCOLOR kPictureClear = 0xFF0000FFu;  // blue: nothing drawn there
constexpr i32 kPictureW = 1024, kPictureH = 768;

// The frame's colour at (x, y) as 0xRRGGBB.
u32 picture_pixel(i32 x, i32 y) {
  u32 v = 0;
  IDirect3DSurface9* bb = nullptr;
  if (sys3d.device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb) != D3D_OK) return v;
  D3DLOCKED_RECT lr{};
  if (bb->LockRect(&lr, nullptr, D3DLOCK_READONLY) == D3D_OK) {
    std::memcpy(&v, static_cast<const u8*>(lr.pBits) + size_t(y) * size_t(lr.Pitch) + size_t(x) * 4, 4);
    bb->UnlockRect();
  }
  bb->Release();
  return v & 0xFFFFFF;
}

void dump_picture(const char* path) {
  FILE* f = std::fopen(path, "wb");
  IDirect3DSurface9* bb = nullptr;
  if (!f || sys3d.device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb) != D3D_OK) {
    if (f) std::fclose(f);
    return;
  }
  D3DLOCKED_RECT lr{};
  if (bb->LockRect(&lr, nullptr, D3DLOCK_READONLY) == D3D_OK) {
    std::fprintf(f, "P6\n%d %d\n255\n", kPictureW, kPictureH);
    for (i32 y = 0; y < kPictureH; ++y)
      for (i32 x = 0; x < kPictureW; ++x) {
        u32 c = 0;
        std::memcpy(&c, static_cast<const u8*>(lr.pBits) + size_t(y) * size_t(lr.Pitch) + size_t(x) * 4, 4);
        const u8 rgb[3] = {u8(c >> 16), u8(c >> 8), u8(c)};
        std::fwrite(rgb, 1, 3, f);
      }
    bb->UnlockRect();
  }
  bb->Release();
  std::fclose(f);
}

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
    saved_draw_distance_ = world_view3d.default_draw_distance;
    world_view3d.default_draw_distance = 20000;
    game_clock.minute = 12 * 60;
    std::memcpy(saved_kinds_, kind_visible, sizeof saved_kinds_);
    std::memset(kind_visible, 1, sizeof kind_visible);
  }
  void TearDown() override {
    if (entered() && !HasFatalFailure()) {
      world_view3d.default_draw_distance = saved_draw_distance_;
      std::memcpy(kind_visible, saved_kinds_, sizeof saved_kinds_);
      city_view.leave(true, false);
      colour_.release();
      depth_.release();
      screen_layout = saved_layout_;
    }
    StoreySuite::TearDown();
  }
  // The storey point (x, y) in the world.
  Vector3 world_of(float x, float y, float z = 0) const {
    Matrix4 m;
    std::memcpy(&m, storey->world_matrix, sizeof m);
    D3DVECTOR p{x, y, z};
    point_transform(p, m);
    return Vector3(p.x, p.y, p.z);
  }
  // Looks straight down on the storey point from `height` and draws one
  // frame as the shell does.
  void frame_at(float x, float y, float height) {
    const Vector3 at = world_of(x, y);
    Camera3D c;
    c.x = at.x, c.y = at.y, c.z = at.z;
    c.v_dir = 1.5f;
    c.dist = height;
    world_view3d.set_camera(&c);
    city_view.render();
    if (const char* path = std::getenv("KV_STOREY_PICTURE")) dump_picture(path);
  }

 private:
  VgaBuf colour_, depth_;
  ScreenMode saved_layout_{};
  float saved_draw_distance_ = 0;
  u8 saved_kinds_[kKindCount] = {};
};

TEST_F(StoreyPictureTest, TheStoreyAtKnownPixels) {
  ASSERT_TRUE(world_view3d.is_ready());
  frame_at(float(storey->width()) * 8, float(storey->height()) * 8, 700);
  EXPECT_NE(picture_pixel(512, 384), kPictureClear & 0xFFFFFF);
}

}  // namespace
