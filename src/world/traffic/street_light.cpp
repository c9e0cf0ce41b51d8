/*
 * Switches street lamps on and off by the game clock and carries the result to the view's actors.
 * The array's process step changes just the lit and changed flags; a later draw call reads them,
 * updates the lamp's materials and the glow, and clears the changed flag. Lights are held by a
 * 1-based record number that their city's list repeats, so adding and removing must update both.
 */
#include "world/traffic/street_light.h"

#include <memory>

#include <cmath>

#include "api/view_api.h"
#include "core/record_layout.h"
#include "game/game_clock.h"
#include "game/tables/street_light_res.h"
#include "mesh/actor.h"
#include "mesh/plane.h"
#include "mesh/plane_material.h"
#include "scene/billboard.h"
#include "world/city/city.h"
#include "world/city/city_array.h"

StreetLightArray street_light_array;

// Byte offsets in the saved block, packed without padding: pos starts at 6 and takes 12 bytes, so
// type follows at 18, and heading at 38 ends the 42 bytes.
#define KV_STREET_LIGHT_LAYOUT(F, Z) \
  F(0, record_no)                    \
  F(4, city)                         \
  F(6, pos)                          \
  F(18, type)                        \
  F(20, lamp_actor)                  \
  F(24, changed)                     \
  F(25, lit)                         \
  F(26, glow_actor)                  \
  F(30, colour)                      \
  F(34, radius)                      \
  F(38, heading)
KV_RECORD_DEFINE(StreetLightImage, StreetLightImage::kSize, KV_STREET_LIGHT_LAYOUT)

namespace {

// The flicker at dusk: off from this many minutes on, lit again after the
// second bound; before, on and off in steps of the third.
constexpr float kFlickerDark = 0.15f;
constexpr float kFlickerEnd = 0.44f;
constexpr float kFlickerStep = 0.027f;

void set_lamp_flags(Actor* lamp, u32 flags) {
  Plane* plane = lamp ? lamp->first_plane() : nullptr;
  if (!plane) return;
  for (i32 m = 0; m < plane->material_count; ++m) plane->materials[m].flags = flags;
  plane->invalidate(Plane::kChangedAll);
}

// The camera-facing quad a glow actor owns; none for another kind of actor.
Billboard* glow_quad(Actor* glow) {
  if (!glow || glow->def_mode != Actor::kOwnDefBillboard) return nullptr;
  // The static cast checks nothing itself, so the def_mode test above must come first.
  return static_cast<Billboard*>(glow->anchor);
}

}  // namespace

void StreetLight::set_location(float px, float py, float pz, float heading_radians, u16 type_no) {
  own.pos[0] = px, own.pos[1] = py, own.pos[2] = pz;
  set_position(px, py, pz);
  own.heading = heading_radians;
  own.type = type_no;
}

void StreetLight::set_colour(const u8 rgba[4]) {
  for (int i = 0; i < 4; ++i) own.colour[i] = rgba[i];
}

void StreetLight::update_lit() { update_at(game_clock.minute_of_day(), game_clock.minutes_since(kDusk)); }

void StreetLight::update_at(float minute, float since_dusk) {
  bool on = is_night(minute);
  const bool flickers = street_light_res.has_id(own.type) && street_light_res[own.type].lit != 0;
  // At 0.03 minutes past dusk 0.03 / 0.027 rounds to 1, odd, so the lamp is lit; at 0.05 it rounds
  // to 2, so it is dark.
  if (on && flickers) {
    const float t = since_dusk;
    if (t >= kFlickerEnd)
      on = true;
    else if (t >= kFlickerDark)
      on = false;
    else
      on = (i64(std::round(t / kFlickerStep)) & 1) != 0;
  }
  // The changed flag goes up on a switch and stays up until a draw, so several flickers between
  // two draws reach the actors as the last state.
  if (on && !own.lit) {
    own.lit = 1;
    own.changed = 1;
  } else if (!on && own.lit) {
    own.lit = 0;
    own.changed = 1;
  }
}

void StreetLight::apply_to_actors() {
  Actor* lamp = own.lamp_actor ? view_api().city_actor(u32(own.lamp_actor)) : nullptr;
  Actor* glow = own.glow_actor ? view_api().city_actor(u32(own.glow_actor)) : nullptr;
  apply_to(lamp, glow, view_api().city_view3d());
}

void StreetLight::apply_to(Actor* lamp, Actor* glow, View3D* view) {
  // The glow turns toward the camera on every draw while it shows.
  if (Billboard* quad = glow_quad(glow); own.lit && quad && view) quad->update_matrix(*view);
  // The turn toward the camera comes before this exit because the camera can move while the lit
  // state stands still.
  if (!own.changed) return;
  if (glow) glow->set_highlight(own.lit);
  set_lamp_flags(lamp, own.lit ? kLitMaterialFlags : kDarkMaterialFlags);
  own.changed = 0;
}

void StreetLight::write_record(ByteWriter& w) const {
  state().write(w);
  own.write(w);
}

// Fills locals first, so a refused record leaves this light as it was.
bool StreetLight::read_record(ByteReader& r) {
  WorldObjectState s;
  StreetLightImage image;
  if (!s.read(r) || !image.read(r)) return false;
  if (!street_light_res.has_id(image.type) || !city_array[image.city]) return false;
  set_state(s);
  own = image;
  // The saved numbers name actors of an earlier view; 0 makes drawing and removal skip them.
  own.lamp_actor = own.glow_actor = 0;
  return true;
}

// ---- the array --------------------------------------------------------------

i32 StreetLightArray::add_light(u16 city) {
  City* c = city_array[city];
  if (!c) return 0;
  auto* light = new StreetLight;
  const i32 n = lights_.add(light);
  // The array picks the number, so it can be stored only after the add. Loading hands it to the
  // slot frame for comparison.
  light->own.record_no = u32(n);
  light->own.city = city;
  c->add_street_light(u32(n));
  return n;
}

void StreetLightArray::remove_light(i32 n) {
  StreetLight* light = lights_.get(n);
  if (!light) return;
  for (i32 a : {light->own.lamp_actor, light->own.glow_actor})
    if (a && view_api().city_actor(u32(a))) view_api().release_city_actor(u32(a));
  // Reads the city number from the light, so it has to run before the delete.
  if (City* c = city_array[light->own.city]) c->remove_street_light_entry(u32(n));
  light->deinit();
  delete light;
  lights_.remove(n);
}

void StreetLightArray::deinit() {
  for (i32 n = lights_.size(); n >= 1; --n) remove_light(n);
  lights_.slots().clear(1);
}

namespace {
constexpr SlotFrame kStreetLightFrame{4};
}  // namespace

bool StreetLightArray::write(ByteWriter& w) const {
  return lights_.write_frame(w, kStreetLightFrame, [&](const StreetLight& light) { light.write_record(w); });
}

bool StreetLightArray::read(ByteReader& r) {
  return lights_.read_frame_or_release(
      r, kStreetLightFrame,
      [&](i32, u16) -> StreetLight* {
        // Owned here until the record is accepted, so a refusal frees it.
        auto light = std::make_unique<StreetLight>();
        return light->read_record(r) ? light.release() : nullptr;
      },
      [](const StreetLight& light) { return i32(light.own.record_no); }, [](StreetLight* light) { delete light; });
}

void StreetLightArray::process() {
  for (i32 n = lights_.size(); n >= 1; --n)
    if (StreetLight* light = lights_.get(n)) light->update_lit();
}
