/*
 * Gives world objects their default behaviour: saving, position, angles, draw distance and
 * visibility. Saving goes through WorldObjectState, which state fills and set_state takes back,
 * while the layout macro fixes its byte image. Several defaults depend on the type word, so an
 * object's type decides its draw distance and whether it is shown.
 */
#include "game/world_object.h"

#include <cmath>
#include <numbers>

#include "core/angle.h"
#include "core/file.h"
#include "scene/display_switch.h"
#include "scene/view3d.h"

// Eight four-byte fields at offsets 0 to 28 fill the 32-byte block. Moving one changes the saved
// format, and existing saves would be read wrongly.
#define KV_WORLD_OBJECT_LAYOUT(F, Z) \
  F(0, type)                         \
  F(4, x)                            \
  F(8, y)                            \
  F(12, z)                           \
  F(16, angle_x)                     \
  F(20, angle_y)                     \
  F(24, angle_z)                     \
  F(28, extra)
KV_RECORD_DEFINE(WorldObjectState, WorldObjectState::kSize, KV_WORLD_OBJECT_LAYOUT)

namespace {
constexpr float kRadiansPerDegree = 0.017453292f;
constexpr u32 kPersonType = 10;
constexpr u32 kHiddenPersonType = 18;
constexpr u32 kSwitchedType = 7;
}  // namespace

// The derived part is already gone here, so a derived deinit can't be reached; derived classes
// must do their own cleanup in their own destructor.
WorldObject::~WorldObject() { WorldObject::deinit(); }

bool WorldObject::write(File& file) {
  u8 image[WorldObjectState::kSize];
  state().to_image(image);
  return file.write(image, sizeof image) != 0;
}

bool WorldObject::read(File& file) {
  u8 image[WorldObjectState::kSize];
  // A failed read returns before set_state, leaving the object as it was.
  if (!file.read(image, sizeof image)) return false;
  WorldObjectState s;
  s.from_image(image);
  set_state(s);
  return true;
}

int WorldObject::kind_code() { return get_type() == 2 || get_type() == 19 ? 3 : 1; }

void WorldObject::set_position(float px, float py, float pz) { x = px, y = py, z = pz; }

Vector3& WorldObject::get_position(Vector3& out) {
  out = Vector3(x, y, z);
  return out;
}

void WorldObject::move_to(float px, float py, float pz) { x = px, y = py, z = pz; }

float WorldObject::get_angle_x_degrees() { return angle_x / kRadiansPerDegree; }
float WorldObject::get_angle_y_degrees() { return angle_y / kRadiansPerDegree; }
float WorldObject::get_angle_z_degrees() { return angle_z / kRadiansPerDegree; }

bool WorldObject::choose_variant(View3D* view, float* out_distance) {
  // Without a view or an output nothing is written, yet the result still follows from the type.
  if (view && out_distance) {
    *out_distance = view->default_draw_distance;
    if (get_type() == kPersonType || get_type() == kHiddenPersonType) {
      // The view's first detail switch picks the nearer person distance.
      *out_distance = view->person_draw_distances[view->detail_switches[0] ? 0 : 1];
      return true;
    }
  }
  return get_type() != kSwitchedType;
}

bool WorldObject::is_shown() {
  // Type 18 gets a person's draw distance in choose_variant but is not shown.
  if (get_type() == kHiddenPersonType) return false;
  if (get_type() == kSwitchedType) return scene_display_switch != 0;
  return true;
}

bool WorldObject::is_visible_in_view(View3D*, i32) { return true; }

float WorldObject::angle_to(const Vector3& point) const {
  // A point straight above or below has no heading, since z plays no part here.
  if (point.x == x && point.y == y) return 0;
  Angle to_point;
  to_point.set_vector(double(point.x) - x, double(point.y) - y);
  Angle own;
  own.set_radians(angle_x);
  float r = (to_point - own).radians();
  constexpr float kPi = std::numbers::pi_v<float>;
  // Brings the difference back to the shorter way round: 3.5 becomes about -2.78.
  if (r > kPi) r -= 2 * kPi;
  if (r < -kPi) r += 2 * kPi;
  return r;
}

WorldObjectState WorldObject::state() const {
  return WorldObjectState{get_type(), x, y, z, angle_x, angle_y, angle_z, extra};
}

// Assigns the fields directly, so overridden setters such as set_angle_x don't run when an object
// is read from a file.
void WorldObject::set_state(const WorldObjectState& s) {
  type_word = i32(s.type);
  x = s.x, y = s.y, z = s.z;
  angle_x = s.angle_x, angle_y = s.angle_y, angle_z = s.angle_z;
  extra = s.extra;
}
