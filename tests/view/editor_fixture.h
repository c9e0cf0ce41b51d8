#pragma once
// The city view on Harbourton as the developer editor uses it: entered, its
// objects made into actors, the views answering the world (so a decor or a
// street light deleted takes its actor with it), the camera placed by the
// test and the mouse driven event by event on a clock of the test's own.
#include <cmath>
#include <cstring>
#include <vector>

#include "app/mouse.h"
#include "app/sys.h"
#include "mesh/actor.h"
#include "mesh/plane.h"
#include "mesh/plane_vertex.h"
#include "scene/scene.h"
#include "scene/view3d.h"
#include "view/city_input_fixture.h"
#include "view/view_link.h"
#include "world/city/city_edit_menu.h"
#include "world/city/decor.h"
#include "world/firm/floor_array.h"

namespace viewtest {

class EditorSuite : public CityInputSuite {
 protected:
  explicit EditorSuite(std::string folder) : CityInputSuite(std::move(folder)) {}
  void SetUp() override {
    CityInputSuite::SetUp();
    if (!entered()) return;
    saved_draw_distance_ = world_view3d.default_draw_distance;
    world_view3d.default_draw_distance = 100000;
    // Every kind of object shows, as the game's set-up switches them on.
    std::memcpy(saved_kinds_, kind_visible, sizeof saved_kinds_);
    std::memset(kind_visible, 1, sizeof kind_visible);
    city_view.enter();
    city_edit_menu.messages.clear();
  }
  void TearDown() override {
    if (entered()) {
      city_view.set_view_mode(ViewMode(0));
      city_view.leave(true, false);
      world_view3d.default_draw_distance = saved_draw_distance_;
      std::memcpy(kind_visible, saved_kinds_, sizeof saved_kinds_);
      city_edit_menu.messages.clear();
    }
    CityInputSuite::TearDown();
    // The arena's place, made through the views, goes while they answer.
    if (entered()) floor_array.deinit();
  }

  // Straight down on (x, y) from `height` above the ground, no move running.
  static Camera3D look_down(float x, float y, float height, float h_dir = 0) {
    Camera3D c = city_view.installed_camera();
    c.x = x, c.y = y, c.z = 0;
    c.h_dir = h_dir;
    c.v_dir = 1.5707f;
    c.dist = height;
    install(c);
    return c;
  }
  // The screen point of a world point; false off the screen.
  static bool screen_of(const Vector3& p, i32& sx, i32& sy) {
    i32 vx = 0, vy = 0;
    return world_view3d.project_point(D3DVECTOR{p.x, p.y, p.z}, &vx, &vy, nullptr) &&
           world_view3d.viewport_to_screen(vx, vy, &sx, &sy);
  }
  // The ground point under a screen point, at height z.
  static Vector3 ground_of(i32 sx, i32 sy, float z = 0) {
    Vector3 p(0, 0, z);
    EXPECT_TRUE(city_view.screen_to_ground(sx, sy, &p.x, &p.y, z));
    return p;
  }

  // ---- the city's decor ----
  Decor* decor_named(const char* name) {
    for (u32 n : city().decors)
      if (Decor* d = decor_array[n]; d && d->info && std::strcmp(d->info->name, name) == 0) return d;
    return nullptr;
  }
  static Actor* decor_actor(const Decor& d) { return d.actor ? view_actor_list[i32(d.actor)] : nullptr; }
  // The screen point of an actor's middle.
  static bool actor_on_screen(const Actor& a, i32& sx, i32& sy) {
    BoundSphere s;
    a.get_bounding_sphere(s, 1);
    return screen_of(Vector3(s.center.x, s.center.y, s.center.z), sx, sy);
  }
  // The camera over the decor from `height`, its actor made by a frame's
  // pre-render, and the screen point of the actor's middle.
  bool aim_at(const Decor& d, i32& sx, i32& sy, float height = 1500) {
    look_down(d.x, d.y, height);
    city_view.pre_render_chain();
    const Actor* a = decor_actor(d);
    return a && actor_on_screen(*a, sx, sy);
  }
  // The colour of the first vertex; the demo's decor models are of vertex
  // format 1.
  static D3DCOLOR first_colour(const Actor& a) {
    EXPECT_EQ(a.plane->vertex_format, 1);
    return a.plane->vertex_records<PlaneVertex1>()[0].color;
  }

  // ---- the mouse: each call makes one event current, as a frame does ----
  void mouse_event(u32 kind, i32 x, i32 y, u32 after) {
    mouse.x = x, mouse.y = y;
    clock_ += after;
    mouse.push_mouse_event(kind, clock_);
    mouse.next_event();
  }
  void press(i32 x, i32 y, u32 after = 400) { mouse_event(input_kind::kLeftDown, x, y, after); }
  // Released after `held` ms: up to 200 a click, longer the end of a drag.
  void release(i32 x, i32 y, u32 held = 40) { mouse_event(input_kind::kLeftUp, x, y, held); }
  void click(i32 x, i32 y) {
    press(x, y);
    release(x, y);
  }
  void double_press(i32 x, i32 y) {
    press(x, y);
    release(x, y);
    press(x, y, 40);
  }
  void right_click(i32 x, i32 y) {
    mouse_event(input_kind::kRightDown, x, y, 400);
    mouse_event(input_kind::kRightUp, x, y, 40);
  }
  // A frame without an event, the pointer at (x, y).
  void hover(i32 x, i32 y) {
    mouse.x = x, mouse.y = y;
    mouse.next_event();
  }

  // The scene's overlay mesh this frame, emptied by clear_overlay.
  static Plane* overlay() {
    Scene* s = city_view.get_scene();
    return s ? s->overlay_plane : nullptr;
  }
  static i32 overlay_triangles() { return overlay() ? overlay()->triangle_count : 0; }
  static void clear_overlay() {
    if (Plane* p = overlay()) p->clear_geometry();
  }
  // The colour of overlay vertex i as red, green, blue, alpha.
  static ColorRGBA overlay_colour(i32 i) {
    const auto* v = overlay()->vertex_records<PlaneVertex4>() + i;
    const u32 c = v->color;
    return ColorRGBA(u8(c >> 16), u8(c >> 8), u8(c), u8(c >> 24));
  }
  static std::vector<std::string> messages() {
    return std::vector<std::string>(city_edit_menu.messages.begin(), city_edit_menu.messages.end());
  }

  ViewLink link;
  SeamSwap<ViewApi> link_swap{view_api, install_view_api, link};

 private:
  float saved_draw_distance_ = 0;
  u8 saved_kinds_[kKindCount] = {};
  u32 clock_ = 500000;
};

}  // namespace viewtest
