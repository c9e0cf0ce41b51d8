/*
 * Passes calls from the game, the shell and the dialogue box on to the one global city_view,
 * filling in fixed flags where the caller has no say, or answers from its fields and
 * view_actor_list. Nothing is cached here, so an answer holds only for the moment of the call. The
 * 3D view and the camera manager may be absent; methods that work through them test the pointer
 * first and then do nothing or answer false.
 */
#include "view/view_link.h"

#include "mesh/actor.h"
#include "scene/light_sys.h"
#include "scene/scene.h"
#include "scene/scene_sector.h"
#include "scene/view3d.h"
#include "scene/water_sys.h"
#include "view/city_view.h"
#include "world/firm/firm.h"

// ---- the game's steps ----

void ViewLink::load(ResStep step) {
  // The shared globals and the city view come before the place view's part of the same step;
  // release() undoes them in the opposite order.
  if (step == ResStep::base_view) BaseView::init_globals();
  if (step == ResStep::city_view) city_view.init();
  load_place_step(step);
}

void ViewLink::release(ResStep step) {
  release_place_step(step);
  if (step == ResStep::city_view) city_view.deinit();
  if (step == ResStep::base_view) BaseView::deinit_globals();
}

// ---- ViewApi ----

// The in-game release closes everything and leaves for good: the cities go
// right after.
void ViewLink::close_city_view_interfaces() { city_view.close_interfaces(true, true, true); }
void ViewLink::leave_city_view_again() { city_view.leave(true, true); }
// Passes the same flags as leave(), so the two have the same effect.
void ViewLink::leave_city_view() { city_view.leave(false, false); }
void ViewLink::set_city(i32 city) { city_view.set_city(city); }
void ViewLink::goto_city(const char* name) { city_view.goto_city(name); }
void ViewLink::reset_camera(bool immediate) { city_view.reset_camera(immediate); }
void ViewLink::fly_to_building(i32 occupier) { city_view.fly_to_building(occupier, false, false); }
void ViewLink::show_whole_city(bool immediate) { city_view.show_whole_city(immediate); }
void ViewLink::look_at_point(float x, float y, bool immediate) { city_view.look_at_point(x, y, immediate); }
// The mode is narrowed to 8 bits first, so 256 would arrive as 0.
void ViewLink::set_city_view_mode(i32 mode) { city_view.set_view_mode(ViewMode(i8(mode))); }

void ViewLink::release_city_actor(u32 actor) { city_view.release_actor(i32(actor)); }

Actor* ViewLink::city_actor(u32 actor) { return view_actor_list[i32(actor)]; }

void ViewLink::release_scene_actor(Actor* actor) {
  if (!actor) return;
  // A slot number alone is not enough: the list entry must also be this very actor. Only then does
  // the city view release it; otherwise it is taken out of its sector and scene directly.
  if (actor->list_slot > 0 && view_actor_list[actor->list_slot] == actor)
    city_view.release_actor(actor->list_slot);
  else {
    // Read before the sector removal, so the second step does not depend on what the first does to
    // the actor.
    Scene* scene = actor->scene;
    if (actor->sector) actor->sector->remove_actor(actor);
    if (scene) scene->remove_actor(actor);
  }
}

bool ViewLink::city_actor_in_view(u32 actor) {
  Actor* a = view_actor_list[i32(actor)];
  return a && city_view.view3d && a->test_visible(city_view.view3d, 2) != 0;
}

// 15 includes the 1 that refresh() passes but not the 16 of refresh_terrain().
void ViewLink::refresh_city_view() { city_view.refresh(15); }

void ViewLink::show_status_message(const char* text, i32 code) { city_view.set_info_text(text, i8(code)); }

bool ViewLink::placing_set(PlacingSet& set) { return city_view.carried_riders(set); }

i32 ViewLink::room_tool_kind() { return city_view.room_tool_kind(); }

bool ViewLink::city_view_buying() {
  const i8 m = city_view.current_mode().get();
  return m == ViewMode::kPlaceItem || m == ViewMode::kPlaceItemSet;
}

bool ViewLink::shows_firm_interior(View3D* view) {
  // The null test comes first because city_view.view3d may be null too, and two nulls would
  // compare equal.
  return view && view == city_view.view3d && city_view.get_viewed_firm() && city_view.get_floor();
}

void ViewLink::add_decor(Decor& decor) { city_view.make_decor_actor(decor); }

bool ViewLink::shows_firm_interior_close() { return city_view.camera_near_firm(); }

void ViewLink::storey_changed(u16 floor, i32 flags) {
  // Storey 0 is ignored, and a change on a storey other than the current one costs no refresh.
  if (floor && floor == u16(city_view.storey)) city_view.refresh(flags);
}

View3D* ViewLink::city_view3d() { return city_view.view3d; }

void ViewLink::follow_unit(u16 unit) {
  if (unit) city_view.camera_follow_unit(unit, CityView::kFollowDistance, CityView::kFollowAngle);
}

void ViewLink::stop_following_unit(u16 unit) {
  // A request for a unit that is not the one followed leaves the camera alone.
  if (unit && city_view.followed_unit() == unit) city_view.stop_following_unit(0);
}

SceneSector* ViewLink::room_light_sector(u16 room) {
  // Looked up with find(), since indexing the map would add an entry for an unknown room.
  auto it = city_view.room_sectors.find(room);
  return it == city_view.room_sectors.end() ? nullptr : it->second;
}

bool ViewLink::actor_listed(u32 actor) { return view_actor_list[i32(actor)] != nullptr; }

// ---- CityViewSeam ----

void ViewLink::set_viewport(VgaBuf* back, VgaBuf* depth, i32 x1, i32 y1, i32 x2, i32 y2) {
  if (city_view.view3d) city_view.view3d->set_viewport(back, depth, x1, y1, x2, y2);
}

void ViewLink::enter() { city_view.enter(); }
void ViewLink::leave() { city_view.leave(false, false); }
void ViewLink::process() { city_view.process(); }
void ViewLink::render() { city_view.render(); }
void ViewLink::render_ordered() { city_view.render_ordered(); }

void ViewLink::detect() { city_view.detect(); }

void ViewLink::save_clock() { city_view.save_clock(); }
bool ViewLink::restore_clock() { return city_view.restore_clock(); }
void ViewLink::record_viewed_firm() { city_view.record_viewed_firm(); }

void ViewLink::far_distances(float* first, float* second) {
  // Without a 3D view both outputs keep what the caller put in them.
  if (View3D* v = city_view.view3d) *first = v->far_perspective, *second = v->far_orthographic;
}

void ViewLink::set_far_distance(float distance) { city_view.set_far_distance(distance); }

bool ViewLink::frame_prepared() { return city_view.frame_prepared != 0; }
void ViewLink::pre_render() { city_view.pre_render_chain(); }

void ViewLink::draw_sun_and_moon() {
  if (city_view.view3d) light_sys.update_sky(city_view.view3d);
}

bool ViewLink::view_3d_ready() { return city_view.view3d && city_view.view3d->is_ready(); }
void ViewLink::render_3d() { city_view.render_3d(); }

bool ViewLink::camera_moving() { return city_view.cam_man && city_view.cam_man->is_moving(); }

// A move from the installed camera to the same camera looking at the target.
void ViewLink::start_camera_move(const float target[3]) {
  CamMan* cam = city_view.cam_man;
  if (!cam) return;
  const Camera3D from = city_view.installed_camera();
  Camera3D to = from;
  // Only the position differs between the two ends; the rest of the camera is copied, so it stays
  // the same through the move.
  to.x = target[0], to.y = target[1], to.z = target[2];
  cam->start_move(from, to);
}

// Points into city_view itself, so the caller must not delete it.
ContestWalk* ViewLink::contest_walk() { return &city_view.walk; }

int ViewLink::rebuild_water_surfaces() { return water_sys.refresh_surfaces(); }
void ViewLink::refresh() { city_view.refresh(1); }
void ViewLink::refresh_terrain() { city_view.refresh(16); }
void ViewLink::set_terrain_pass(bool on) { city_view.terrain_pass = on ? 1 : 0; }

// ---- UiViewSeam ----

void ViewLink::close_city_interfaces(u8 a, u8 b, u8 close_dialogues) {
  // Any nonzero byte counts as on.
  city_view.close_interfaces(a != 0, b != 0, close_dialogues != 0);
}
