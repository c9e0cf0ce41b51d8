/*
 * Shows signal states as coloured lamps on the actors of traffic lights, and saves those states. A
 * light is made by add, which fixes its city, road object, type and kind; set_state then stores a
 * state and, when the light has an actor, repaints it through lamp_colour. Loading fills lights
 * that already exist, so the road networks have to be built before read runs, and it restores just
 * the world object state and the signal state.
 */
#include "world/traffic/traffic_light.h"

#include "api/view_api.h"
#include "core/game_config.h"
#include "core/view_focus.h"
#include "game/tables/traffic_light_res.h"
#include "mesh/actor.h"
#include "mesh/plane.h"
#include "mesh/plane_material.h"
#include "scene/view3d.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/traffic/road_piece_array.h"

TrafficLightArray traffic_light_array;

namespace {

// Lamp colours as red, green, blue, alpha.
constexpr u8 kDark[4] = {0, 0, 0, 0};
constexpr u8 kRed[4] = {255, 0, 0, 0};
constexpr u8 kGreen[4] = {0, 255, 0, 0};
constexpr u8 kYellow[4] = {255, 255, 0, 0};

// [state][lamp 1..5]
constexpr const u8* kCarLamps[3][5] = {
    {kGreen, kDark, kDark, kDark, kRed},
    {kDark, kRed, kDark, kYellow, kDark},
    {kDark, kRed, kGreen, kDark, kDark},
};
constexpr const u8* kWalkerLamps[3][2] = {
    {kDark, kRed},
    {kGreen, kDark},
    {kGreen, kDark},
};

// Only the low 16 bits count, taken as signed: 0x10005 finds city 5 and 0xFFFF asks for -1.
City* light_city(u32 city_no) { return city_array[i32(i16(city_no))]; }

}  // namespace

void TrafficLight::init(u32 city_no, u32 road_object_no, u16 type_no, u8 kind_no) {
  if (initialised) return;
  city = city_no;
  road_object = road_object_no;
  type = type_no;
  kind = kind_no;
  initialised = 1;
}

// Packs blue in the lowest byte, then green, red and alpha, so yellow comes out as 0x00FFFF00.
// Returns false, with bgra untouched, for a state, kind or lamp outside the tables.
bool TrafficLight::lamp_colour(u8 kind_no, u8 state_no, u32 lamp, u32& bgra) {
  if (state_no > kGo || lamp < 1) return false;
  const u8* c = nullptr;
  if (kind_no == kCarSignal && lamp <= 5) c = kCarLamps[state_no][lamp - 1];
  if (kind_no == kWalkerSignal && lamp <= 2) c = kWalkerLamps[state_no][lamp - 1];
  if (!c) return false;
  bgra = u32(c[2]) | u32(c[1]) << 8 | u32(c[0]) << 16 | u32(c[3]) << 24;
  return true;
}

void TrafficLight::apply_to_actor(Actor& a) const {
  Plane* plane = a.first_plane();
  if (!plane) return;
  // Lamp n colours material n, so material 0 is left alone; a model with 3 materials shows lamps 1
  // and 2.
  for (u32 lamp = 1; lamp <= kLampCount; ++lamp) {
    u32 bgra = 0;
    // Lamps beyond the model's materials are skipped.
    if (!lamp_colour(kind, state, lamp, bgra) || i32(lamp) >= plane->material_count) continue;
    const ColorRGBA c(u8(bgra >> 16), u8(bgra >> 8), u8(bgra), u8(bgra >> 24));
    plane->materials[lamp].ambient = c;
    plane->materials[lamp].emissive = c;
  }
  plane->invalidate(Plane::kChangedAll);
}

// Setting the current state again skips the repaint. kShowAgain keeps the stored state and forces
// a repaint, which suits an actor that has not been painted yet.
void TrafficLight::set_state(i8 s) {
  if (s == i8(state) && s != kShowAgain) return;
  if (s != kShowAgain) state = u8(s);
  if (Actor* a = actor ? view_api().city_actor(u32(actor)) : nullptr) apply_to_actor(*a);
}

City* TrafficLight::get_city() const { return light_city(city); }

RoadPiece* TrafficLight::get_road_object() const {
  City* c = get_city();
  return c && c->road_system ? c->road_system->get_piece(i32(road_object)) : nullptr;
}

// Limits the shadow pass alone: setting 0 draws no shadow, 1 and 2 draw it up to kShadowDistance
// from the camera, and other settings draw it at any distance.
bool TrafficLight::shadow_test(bool shadow_pass, i32 shadow_setting, float camera_distance) {
  if (!shadow_pass) return true;
  if (shadow_setting == 0) return false;
  if (shadow_setting == 1 || shadow_setting == 2) return camera_distance <= kShadowDistance;
  return true;
}

bool TrafficLight::is_visible_in_view(View3D* view, i32) {
  const bool shadow_pass = view && view->shadow_view != 0;
  return shadow_test(shadow_pass, i32(game_config.quality_level), view_focus().camera.dist);
}

void TrafficLight::write_record(ByteWriter& w) const {
  WorldObject::state().write(w);
  w.put_u8(state);
}

bool TrafficLight::read_record(ByteReader& r) {
  WorldObjectState s;
  if (!s.read(r)) return false;
  const u8 st = r.take_u8();
  // The type and city come from init, not from the record, and are checked before the light is
  // altered.
  if (!r.ok() || st > kGo || !traffic_light_res.has_id(type) || !get_city()) return false;
  WorldObject::set_state(s);
  state = st;
  return true;
}

// ---- the array --------------------------------------------------------------

void TrafficLightArray::write(ByteWriter& w) const {
  w.put_u32(u32(size()));
  w.put_u32(u32(live_count()));
  lights_.for_each([&](i32 recno, const TrafficLight& light) {
    w.put_u32(u32(recno));
    light.write_record(w);
  });
}

bool TrafficLightArray::read(ByteReader& r) {
  r.take_u32();  // the saved array's size: the road networks made this one
  const u32 live = r.take_u32();
  // A record number, the state block and the state byte a light.
  if (!r.ok() || live > u32(live_count()) || !r.check_count(i32(live), 4 + WorldObjectState::kSize + 1, live_count()))
    return false;
  // A failure part way leaves the lights already read with their new states.
  for (u32 i = 0; i < live; ++i) {
    TrafficLight* light = lights_.get(i32(r.take_u32()));
    if (!r.ok() || !light || !light->read_record(r)) return false;
  }
  return true;
}

i32 TrafficLightArray::add(u32 city, u32 road_object, u16 type, u8 kind) {
  auto* light = new TrafficLight;
  light->init(city, road_object, type, kind);
  const i32 n = lights_.add(light);
  // The city lists the light by its number, so the array has to assign one first.
  light->record_no = u32(n);
  if (City* c = light_city(city)) c->add_traffic_light(u32(n));
  return n;
}

void TrafficLightArray::remove_light(i32 n) {
  TrafficLight* light = lights_.get(n);
  if (!light) return;
  if (light->actor && view_api().city_actor(u32(light->actor))) view_api().release_city_actor(u32(light->actor));
  // Finds the city through the light, so it must come before the delete.
  if (City* c = light->get_city()) c->remove_traffic_light_entry(u32(n));
  light->deinit();
  delete light;
  lights_.remove(n);
}

// Unlike remove_light, this leaves the cities' lists and the view's actors alone.
void TrafficLightArray::deinit() {
  for (i32 n = lights_.size(); n >= 1; --n)
    if (TrafficLight* light = lights_.get(n)) {
      light->deinit();
      delete light;
      lights_.remove(n);
    }
  lights_.slots().clear(1);
}
