#pragma once
// The furniture and room tools on The Copper Pot's first storey: the city
// view answering the restaurants' questions as the game installs it, the
// interface texts the storey's checks show loaded, the
// camera straight above the storey, the millisecond clock in the test's
// hand, and the mouse driven through the input object's queue one frame
// at a time, each frame the city view's whole input step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/interface_texts.h"
#include "app/mouse.h"
#include "app/sys.h"
#include "core/view_focus.h"
#include "game/tables/item_res.h"
#include "mesh/actor.h"
#include "mesh/plane.h"
#include "mesh/plane_vertex.h"
#include "scene/scene.h"
#include "platform/math/mtk.h"
#include "platform/timer.h"
#include "scene/view3d.h"
#include "view/furniture_rules.h"
#include "view/storey_fixture.h"
#include "view/view_fixture.h"
#include "view/view_link.h"
#include "view/view_owners.h"
#include "world/firm/firm.h"
#include "world/firm/floor.h"
#include "world/firm/item.h"
#include "world/firm/item_array.h"
#include "world/firm/item_set.h"
#include "world/firm/room.h"

namespace viewtest {

using furniture::Cell;

class FurnitureSuite : public StoreySuite {
 protected:
  explicit FurnitureSuite(std::string folder) : StoreySuite(std::move(folder)) {}
  void SetUp() override {
    StoreySuite::SetUp();
    if (!entered() || HasFatalFailure()) return;
    plat::set_time_source([this] { return now; });
    txt_inter.load_inter();
    clear_mouse();
    saved_draw_distance_ = world_view3d.default_draw_distance;
    world_view3d.default_draw_distance = 100000;
    // Every kind of object shows, as the shell's set-up has it.
    std::memcpy(saved_kinds_, kind_visible, sizeof saved_kinds_);
    std::memset(kind_visible, 1, sizeof kind_visible);
    look_down();
    city_view.info_enabled = 0;
  }
  void TearDown() override {
    if (entered()) {
      city_view.set_view_mode(ViewMode(ViewMode::kSelectInterior));
      clear_mouse();
      world_view3d.default_draw_distance = saved_draw_distance_;
      std::memcpy(kind_visible, saved_kinds_, sizeof saved_kinds_);
      plat::set_time_source({});
      txt_inter.deinit();
    }
    StoreySuite::TearDown();
  }

  // The camera straight above the storey's centre, all of it in view.
  void look_down() {
    const Vector3 at = world_of(float(storey->grid_width) * 8, float(storey->grid_height) * 8);
    Camera3D c = city_view.installed_camera();
    c.x = at.x, c.y = at.y, c.z = at.z;
    c.h_dir = 0, c.v_dir = 1.5f, c.dist = 900;
    world_view3d.set_camera(&c);
    city_view.cam_man->finish_move();
    city_view.cam_man->to = Camera3D{};
  }
  // The pointer over a world point; false when it is off the view.
  bool point_at_world(const Vector3& p) {
    i32 vx = 0, vy = 0;
    i32 sx = 0, sy = 0;
    if (!world_view3d.project_point(p, &vx, &vy, nullptr) || !world_view3d.viewport_to_screen(vx, vy, &sx, &sy))
      return false;
    mouse.x = sx, mouse.y = sy;
    return true;
  }
  // The pointer where the view's pick meets the item's actor (the actor
  // made first, as the drawing makes it): from the middle of its bounding
  // sphere outward; false when no point near it does.
  bool point_at_item(const Item& item) {
    show_items();
    const Actor* a = item.actor > 0 ? view_actor_list[item.actor] : nullptr;
    if (!a) return false;
    BoundSphere s;
    a->get_bounding_sphere(s, 1);
    if (!point_at_world(s.center)) return false;
    const i32 cx = mouse.x, cy = mouse.y;
    for (i32 r = 0; r <= 12; ++r)
      for (i32 dy = -r; dy <= r; ++dy)
        for (i32 dx = -r; dx <= r; ++dx) {
          if (std::max(std::abs(dx), std::abs(dy)) != r) continue;
          float hit[3];
          const Plane* p = city_view.pick_actor(cx + dx, cy + dy, hit, ~0u, ~0u);
          const Actor* picked = p ? p->owner_actor() : nullptr;
          if (picked == a) {
            mouse.x = cx + dx, mouse.y = cy + dy;
            return true;
          }
        }
    return false;
  }
  // The pointer over the centre of a storey cell.
  void point_at(Cell c) { ASSERT_TRUE(point_at_world(world_of(float(c.x) * 16 + 8, float(c.y) * 16 + 8))); }
  // The cell the view finds under the pointer.
  Cell cell_under_pointer() {
    Cell c{-999, -999};
    city_view.screen_to_floor_loc(mouse.x, mouse.y, &c.x, &c.y, storey->floor_no, pot);
    return c;
  }

  // One frame of input: the last frame's marks dropped as the drawing drops
  // them, the next queued event made current, then the view.
  void frame() {
    if (Scene* sc = city_view.get_scene(); sc && sc->overlay_plane) sc->overlay_plane->clear_geometry();
    mouse.next_event();
    city_view.detect();
  }
  // The rectangles the frame marked in the colour (two triangles each),
  // and the world box they cover.
  i32 marks(ColorRGBA colour, BoundBox* box = nullptr) {
    Scene* sc = city_view.get_scene();
    Plane* p = sc ? sc->overlay_plane : nullptr;
    if (box) *box = BoundBox{};
    if (!p) return 0;
    i32 n = 0;
    const auto* v = p->vertex_records<PlaneVertex4>();
    for (i32 i = 0; i < p->vertex_count; ++i)
      if (v[i].color == colour.to_d3dcolor()) {
        ++n;
        if (box) box->add_point(v[i].position);
      }
    return n / 6;
  }
  // The world box of storey cells x1..x2, y1..y2 at a height.
  BoundBox cells_box(i32 x1, i32 y1, i32 x2, i32 y2, float z = 0) const {
    BoundBox b;
    for (const Vector3& p :
         {world_of(float(x1) * 16, float(y1) * 16, z), world_of(float(x2 + 1) * 16, float(y2 + 1) * 16, z)})
      b.add_point(p);
    return b;
  }
  static void expect_box(const BoundBox& got, const BoundBox& want) {
    EXPECT_NEAR(got.min.x, want.min.x, 0.01f);
    EXPECT_NEAR(got.min.y, want.min.y, 0.01f);
    EXPECT_NEAR(got.max.x, want.max.x, 0.01f);
    EXPECT_NEAR(got.max.y, want.max.y, 0.01f);
    EXPECT_NEAR(got.min.z, want.min.z, 0.01f);
  }
  void event(u32 kind) { mouse.push_mouse_event(kind, now); }
  void press(u32 kind = input_kind::kLeftDown) {
    event(kind);
    frame();
  }
  void release(u32 kind = input_kind::kLeftUp) {
    event(kind);
    frame();
  }
  void wait(u32 ms) {
    now += ms;
    frame();
  }
  // A press and a release 50 ms apart.
  void click(bool right = false) {
    press(right ? input_kind::kRightDown : input_kind::kLeftDown);
    now += 50;
    release(right ? input_kind::kRightUp : input_kind::kLeftUp);
    now += 400;  // the next press starts no double click
  }
  void double_click() {
    press();
    now += 50;
    release();
    now += 50;
    press();
    now += 50;
    release();
    now += 400;
  }
  void mode(i8 m) { city_view.set_view_mode(ViewMode(m)); }

  // The storey's meshes and items made, as the drawing's pre-render makes
  // them.
  void show_items() {
    city_view.frame_prepared = 0;
    city_view.pre_render_chain();
  }
  // Removals on a shown storey fade out; these end at once.
  void finish_fades() {
    ViewFocus f = view_focus();
    const u16 shown = f.storey;
    f.storey = 0;
    set_view_focus(f);
    for (int k = 0; k < 8 && storey->fading_items > 0; ++k) storey->process_items();
    f.storey = shown;
    set_view_focus(f);
  }

  // A cell (x, y) from which the item at the direction can go down, found
  // among the storey's free floor at least `margin` cells from its edges;
  // {-1, -1} when none.
  Cell free_spot(i16 id, i8 dir, i32 margin = 1) {
    for (i32 y = margin; y + margin < storey->grid_height; ++y)
      for (i32 x = margin; x + margin < storey->grid_width; ++x)
        if (!storey->get_room_at(x, y) && storey->can_place_item(id, dir, i16(x), i16(y))) return {x, y};
    return {-1, -1};
  }
  // The hall's table sets taken away, so whole sets have room.
  void clear_hall() {
    for (i32 i = storey->extra_list_count(); i >= 1; --i)
      if (const ItemSet* set = item_set_array[storey->get_item_set(i)]; set && !set->room_recno)
        storey->remove_item_set_at(i, false, true);
  }
  static i16 item_named(const char* name) { return item_res.search_item(name); }
  // The first item of the storey of the record.
  Item* find_item(i16 id) {
    return first_item(*storey, [id](const Item& it) { return it.item_id == id && !it.is_removing(); });
  }
  float cash() const { return pot->asset_values[ASSET_CASH]; }
  float write_offs() const { return pot->month_totals[FIN_WRITE_OFF]; }

  ViewLink link;
  SeamSwap<ViewApi> link_swap{view_api, install_view_api, link};
  u32 now = 1000000;

 private:
  float saved_draw_distance_ = 0;
  u8 saved_kinds_[kKindCount] = {};
};

}  // namespace viewtest
