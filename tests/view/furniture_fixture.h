#pragma once
// The furniture and room tools on The Copper Pot's first storey: the city
// view answering the restaurants' questions as the game installs it, the
// camera straight above the storey, the millisecond clock in the test's
// hand, and the mouse driven through the input object's queue one frame
// at a time, each frame the city view's whole input step.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/mouse.h"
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
#include "world/firm/firm.h"
#include "world/firm/floor.h"
#include "world/firm/item.h"
#include "world/firm/item_array.h"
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
    clear_mouse();
    saved_draw_distance_ = world_view3d.default_draw_distance;
    world_view3d.default_draw_distance = 100000;
    look_down();
    city_view.info_enabled = 0;
  }
  void TearDown() override {
    if (entered()) {
      city_view.set_view_mode(ViewMode(ViewMode::kSelectInterior));
      clear_mouse();
      world_view3d.default_draw_distance = saved_draw_distance_;
      plat::set_time_source({});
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
  Vector3 world_of(float x, float y, float z = 0) const {
    Matrix4 m;
    std::memcpy(&m, storey->world_matrix, sizeof m);
    D3DVECTOR p{x, y, z};
    point_transform(p, m);
    return Vector3(p.x, p.y, p.z);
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
  // The cells the frame marked in the colour (two triangles a cell).
  i32 marked_cells(ColorRGBA colour) {
    Scene* sc = city_view.get_scene();
    Plane* p = sc ? sc->overlay_plane : nullptr;
    if (!p) return 0;
    i32 n = 0;
    const auto* v = p->vertex_records<PlaneVertex4>();
    for (i32 i = 0; i < p->vertex_count; ++i)
      if (v[i].color == colour.to_d3dcolor()) ++n;
    return n / 6;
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

  // The storey's items made shown, as the drawing's pre-render makes them.
  void show_items() { city_view.pre_render_item(); }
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
};

}  // namespace viewtest
