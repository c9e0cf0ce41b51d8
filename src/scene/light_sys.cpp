/*
 * Drives a map's lights, sun, moon and scattering from keyframes scheduled over the day. All
 * changes meet in one blended keyframe, current: load fills it and creates the scene's lights,
 * then update adds the day change and the special change to it, copies it to the lights and starts
 * the next day change when a new schedule entry comes into force. A change is stored as rates per
 * minute, and two weights share colour and scattering between the two changes. update_sky places
 * the billboards and hands the scattering block to the shaders. Entries and keyframes are numbered
 * from 1.
 */
#include "scene/light_sys.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/err.h"
#include "gfx/sys3d.h"
#include "gfx/transform_node.h"
#include "gfx/vertex_shader_builder.h"
#include "scene/light3d.h"
#include "scene/billboard.h"
#include "scene/scene.h"
#include "scene/sky_box.h"
#include "scene/seams/scene_clock_seam.h"
#include "scene/view3d.h"

LightSys light_sys;

namespace {

constexpr float kFullTurn = 360.0f;
constexpr float kDayMinutes = 1440.0f;

// Sets every byte to zero, whatever defaults the block's own constructor gives.
void zero_scattering(ScatteringParams& s) { std::memset(static_cast<void*>(&s), 0, sizeof s); }

// A byte from a blended value, truncated; out of range (or not a number,
// from a schedule that gave one) it is held at the ends.
u8 colour_byte(float v) { return v > 0 ? u8(std::min(v, 255.0f)) : 0; }

// The scattering values a change moves besides the sun angle: sun colour
// and the five scales, as pointers into one block.
template <class Block, class Value>
struct Moved {
  explicit Moved(Block& s)
      : v{&s.sun_color.r, &s.sun_color.g,     &s.sun_color.b, &s.rayleigh_scale,
          &s.mie_scale,   &s.term_multiplier, &s.hg_g,        &s.distance_scale} {}
  // The order is the same for every block, so index i names the same value in rates, current and
  // target. The loops over it count to 8 literally and must change with it.
  Value* v[8];
};
using ScatterValues = Moved<ScatteringParams, float>;
using ConstScatterValues = Moved<const ScatteringParams, const float>;

}  // namespace

void LightTransition::reset() { *this = LightTransition{}; }

void LightTransition::reset_keeping_weight() {
  // The weight outlives a finished special change because start_day_transition reads it: later day
  // changes still move by only the remaining share.
  const float w = weight;
  *this = LightTransition{};
  weight = w;
}

LightSys::~LightSys() { clear(nullptr); }

void LightSys::add_scaled(ScatteringParams& to, const ScatteringParams& delta, float s) {
  ScatterValues out(to);
  ConstScatterValues d(delta);
  for (int i = 0; i < 8; ++i) *out.v[i] += s * *d.v[i];
}

// ---- load and clear ----

void LightSys::load(const char* map_name, Scene* scene, const char* archive_map) {
  clear(scene);
  read_keyframes("common");
  read_special_keyframes();
  read_day(map_name, archive_map);

  const float now = scene_clock_seam().time_of_day();
  const i32 count = entry_count();
  // Finds the last entry that has started. Before the first start of the day, the last entry is
  // still running from yesterday.
  i32 k = 0;
  for (i32 i = 1; i <= count; ++i)
    if (entry(i).start <= now) k = i;
  if (k == 0) k = count;
  current_entry = i16(k);
  // The blend starts from the entry before k, wrapping to the last. With starts 360 and 1080 and
  // the time 300, k is 2, the base is entry 1, and the change has run for 300 - 1080 + 1440 = 660
  // minutes.
  set_current_keyframe(entry(k == 1 ? count : k - 1).keyframe);

  for (i32 i = 0; i < current.light_count; ++i) {
    Light3D* light = scene ? scene->add_light() : nullptr;
    lights[i] = light;
    if (!light) continue;
    const LightRecord& r = current.lights[i];
    if (r.type_code == 1) {
      // set_type resets angles, colour and the enabled flag, so it has to run before the record's
      // values are stored.
      light->set_type(Light3D::kDirectional);
      light->set_sun(1);
      scene->set_shadow_light(light);
    } else {
      light->set_type(Light3D::kAmbient);
    }
    light->yaw = r.yaw;
    light->pitch = r.pitch;
    light->color =
        ColorRGBA(colour_byte(r.color[0]), colour_byte(r.color[1]), colour_byte(r.color[2]), colour_byte(r.color[3]));
    light->set_enabled(r.on != 0);
    light->invalidate();
  }

  const DayEntry& e = entry(k);
  start_day_transition(e.keyframe, e.duration);
  // Catches up the part of the change that has already passed. The lights receive the result at
  // the next update, through apply_keyframe.
  advance_day_transition(now >= e.start ? now - e.start : now - e.start + kDayMinutes);
  last_time = now;
}

void LightSys::clear(Scene* scene) {
  common_keyframes.release();
  special_keyframes.release();
  entries.release();
  // The scene owns the lights, so they are only forgotten here. The two billboards below belong to
  // this object and are deleted, after the scene has let go of them.
  std::fill(std::begin(lights), std::end(lights), nullptr);
  light_count = 0;
  current = LightKeyframe{};
  zero_scattering(current.scattering);
  day_transition = LightTransition{};
  zero_scattering(day_transition.scattering);
  special_transition = LightTransition{};
  zero_scattering(special_transition.scattering);

  for (Billboard** b : {&moon, &sun}) {
    if (!*b) continue;
    if (scene)
      scene->remove_billboard(*b);
    else
      err.message("LightSys remove billboard without scene");
    delete *b;
    *b = nullptr;
  }
}

// ---- changes over time ----

void LightSys::set_current_keyframe(i32 n) {
  // An unknown number leaves the current keyframe as it is.
  if (n < 1 || n > common_count()) return;
  current = common(n);
}

// Stores the change from the current values to common keyframe n, taking d minutes. It starts from
// whatever has been reached, so interrupting an unfinished change causes no jump.
void LightSys::start_day_transition(i32 n, float d) {
  LightTransition& t = day_transition;
  t.reset();
  t.remaining = d;
  // The day gets the share that the special change leaves over.
  t.weight = 1 - special_transition.weight;
  if (n < 1 || n > common_count()) return;
  const LightKeyframe& target = common(n);
  std::memcpy(t.name, target.name, sizeof t.name);
  t.light_count = target.light_count;

  // This branch also protects the divisions by d below. It takes the target in full, without the
  // weight.
  if (d <= 0) {
    // No time to change over: the keyframe holds at once.
    t.remaining = 0;
    for (i32 i = 0; i < target.light_count; ++i) {
      LightRecord& c = current.lights[i];
      const LightRecord& g = target.lights[i];
      std::copy(std::begin(g.color), std::end(g.color), c.color);
      c.pitch = g.pitch;
      c.yaw = g.yaw;
      c.on = g.on;
    }
    ScatterValues cur(current.scattering);
    ConstScatterValues tgt(target.scattering);
    for (int i = 0; i < 8; ++i) *cur.v[i] = *tgt.v[i];
    current.scattering.spare = target.scattering.spare;
    set_sun_angle_direction(current.scattering, current.scattering.spare);
    return;
  }

  for (i32 i = 0; i < target.light_count; ++i) {
    const LightRecord& c = current.lights[i];
    const LightRecord& g = target.lights[i];
    LightTransition::Light& l = t.lights[i];
    // Going from 80 to 200 in 60 minutes stores 2 per minute.
    for (int j = 0; j < 4; ++j) l.color[j] = (g.color[j] - c.color[j]) / d;
    l.pitch = (g.pitch - c.pitch) / d;
    l.yaw = (g.yaw - c.yaw) / d;
    l.on = g.on;
  }
  ScatterValues delta(t.scattering);
  ScatterValues cur(current.scattering);
  ConstScatterValues tgt(target.scattering);
  for (int i = 0; i < 8; ++i) *delta.v[i] = (*tgt.v[i] - *cur.v[i]) / d;
  // The sun always moves forward.
  float diff = target.scattering.spare - current.scattering.spare;
  // From 350 to 10 degrees the difference is -340, which becomes 20: the sun passes 360 instead of
  // running back.
  if (diff < 0) diff += kFullTurn;
  t.scattering.spare = diff / d;
}

void LightSys::advance_day_transition(float e) {
  LightTransition& tr = day_transition;
  if (tr.remaining <= 0) {
    tr.reset();
    return;
  }
  // The step is cut to the time left so that it cannot overshoot. With 3 minutes left and 5
  // elapsed it moves 3; remaining drops to -2, and the next call resets the change.
  const float t = std::min(tr.remaining, e);
  // Colours and scattering values move by the weighted step s. Yaw, pitch and the sun angle use
  // the plain step t, because the special change does not touch them.
  const float s = t * tr.weight;
  for (i32 i = 0; i < tr.light_count; ++i) {
    LightRecord& c = current.lights[i];
    const LightTransition::Light& d = tr.lights[i];
    for (int j = 0; j < 4; ++j) c.color[j] += s * d.color[j];
    c.yaw += t * d.yaw;
    c.pitch += t * d.pitch;
    c.on = d.on;
  }
  add_scaled(current.scattering, tr.scattering, s);
  float& angle = current.scattering.spare;
  angle += t * tr.scattering.spare;
  if (angle > kFullTurn) angle = 0;
  // The direction is derived from the angle and must be recomputed whenever the angle moves.
  set_sun_angle_direction(current.scattering, angle);
  tr.remaining -= e;
}

void LightSys::update() {
  SceneClockSeam& clock = scene_clock_seam();
  const float e = clock.minutes_since(last_time);
  advance_day_transition(e);

  LightTransition& sp = special_transition;
  // Runs after the day change, so its on switches win while both are active.
  if (sp.remaining > 0) {
    const float t = std::min(sp.remaining, e);
    const float s = t * sp.weight;
    for (i32 i = 0; i < sp.light_count; ++i) {
      LightRecord& c = current.lights[i];
      for (int j = 0; j < 4; ++j) c.color[j] += s * sp.lights[i].color[j];
      c.on = sp.lights[i].on;
    }
    add_scaled(current.scattering, sp.scattering, s);
    sp.remaining -= e;
  } else {
    sp.reset_keeping_weight();
  }

  apply_keyframe();
  const float now = clock.time_of_day();
  last_time = now;

  const i32 count = entry_count();
  for (i32 i = 1; i <= count; ++i) {
    // Both ends count, so at the exact start of entry i + 1 two entries pass, and the later one
    // ends up current. Before the first start none passes, and yesterday's last entry stays in
    // force.
    const bool in_force = i < count ? entry(i).start <= now && now <= entry(i + 1).start : entry(i).start <= now;
    if (in_force && current_entry != i) {
      start_day_transition(entry(i).keyframe, entry(i).duration);
      current_entry = i16(i);
    }
  }
}

void LightSys::apply_keyframe() {
  for (i32 i = 0; i < current.light_count; ++i) {
    Light3D* light = lights[i];
    // Null when load had no scene or the lights have been removed.
    if (!light) continue;
    const LightRecord& r = current.lights[i];
    light->yaw = r.yaw;
    light->pitch = r.pitch;
    light->color =
        ColorRGBA(colour_byte(r.color[0]), colour_byte(r.color[1]), colour_byte(r.color[2]), colour_byte(r.color[3]));
    light->set_enabled(r.on != 0);
    if (light->type == Light3D::kDirectional) light->intensity = kDirectionalIntensity;
    // The fields were written directly, so the light has to be told to rebuild its device record.
    light->invalidate();
  }
}

// ---- the sky ----

void LightSys::update_sky(View3D* view) {
  if (!view) return;
  Vector3 camera{0, 0, 0};
  // Without a camera node the sky is centred on the origin.
  if (TransformNode* node = view->get_camera_node()) matrix_get_translation(camera, node->world_matrix());
  const float* sd = current.scattering.sun_direction;
  Vector3 d{sd[0], sd[1], sd[2]};
  const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  // A zero direction is left alone to avoid dividing by zero; sun and moon then sit at the camera.
  if (length > 0) d = Vector3{d.x / length, d.y / length, d.z / length};
  const Vector3 moon_at{camera.x + kSkyDistance * d.x, camera.y + kSkyDistance * d.y, camera.z + kSkyDistance * d.z};
  // The sun stands against its light's direction. Angle 0 gives (0, 0, -1), so the sun is
  // kSkyDistance above the camera and the moon the same distance below.
  const Vector3 sun_at{camera.x - kSkyDistance * d.x, camera.y - kSkyDistance * d.y, camera.z - kSkyDistance * d.z};

  Scene* scene = view->scene;
  if (!moon) moon = add_sky_billboard(scene, moon_at, kMoonSize, "moon01");
  // Moved on every call, so the billboard keeps its distance however far the camera travels.
  moon->set_position(moon_at);

  if (scene && scene->sky_layer) {
    const float a = current.scattering.spare;
    // At 90 degrees or less the layer keeps the colour it was last given.
    if (a > 90) scene->sky_layer->set_color(ColorRGBA(255, 255, 255, sky_layer_alpha(a)));
  }

  if (!sun) sun = add_sky_billboard(scene, sun_at, kSunSize, "sun01");
  sun->set_position(sun_at);

  if (VertexShaderBuilder* builder = sys3d.vertex_shaders) builder->set_scattering_params(&current.scattering);
}

// The caller owns the result; clear takes it out of the scene and deletes it.
Billboard* LightSys::add_sky_billboard(Scene* scene, const Vector3& at, float size, const char* texture) {
  auto* b = new Billboard;
  Billboard::MaterialWords words;
  words.blend_mode = 27;
  words.effect = 65554;
  words.pass = 1;
  words.raster_flags = 0;
  b->create(at, size, size, texture, 0, 0, 0, 0, 0, 0, 0, words);
  b->kind = Billboard::kSkyKind;
  if (scene) scene->add_billboard(b);
  return b;
}

u8 LightSys::sky_layer_alpha(float a) {
  // Fades in from 90 to 100 degrees and out from 270 to 280. Both 95 and 275 give 127.5, truncated
  // to 127.
  if (a < 100) return colour_byte((a - 90) * 255 / 10);
  if (a <= 270) return 255;
  if (a < 280) return colour_byte((a - 280) * 255 / -10);
  return 0;
}

// ---- operations the game does not call ----

void LightSys::resync() {
  // Unlike load, this jumps to the keyframe of the entry in force without blending. Before the
  // first start it takes entry 1, not the last one.
  const float now = scene_clock_seam().time_of_day();
  i32 k = 1;
  for (i32 i = 1; i <= entry_count(); ++i)
    if (entry(i).start <= now) k = i;
  if (entry_count() == 0) return;
  current_entry = i16(k);
  set_current_keyframe(entry(k).keyframe);
  apply_keyframe();
}

void LightSys::start_special_transition(i32 n, float duration, float weight) {
  LightTransition& t = special_transition;
  t.reset();
  t.remaining = duration;
  t.weight = weight;
  // A day change already running is cut to the other share at once, even when n turns out to be
  // unknown.
  day_transition.weight = 1 - weight;
  if (n < 1 || n > special_count()) return;
  const LightKeyframe& target = special(n);
  std::memcpy(t.name, target.name, sizeof t.name);
  t.light_count = target.light_count;
  // Without time to change over, the weighted share of the keyframe is
  // taken at once.
  const bool at_once = !(duration > 0);
  // With d = 1 the stored rate is the whole difference. At weight 0.25, going from 100 towards 200
  // adds 25 at once.
  const float d = at_once ? 1.0f : duration;
  for (i32 i = 0; i < target.light_count; ++i) {
    LightRecord& c = current.lights[i];
    for (int j = 0; j < 4; ++j) t.lights[i].color[j] = (target.lights[i].color[j] - c.color[j]) / d;
    t.lights[i].on = target.lights[i].on;
    if (!at_once) continue;
    for (int j = 0; j < 4; ++j) c.color[j] += weight * t.lights[i].color[j];
    c.on = t.lights[i].on;
  }
  ScatterValues delta(t.scattering);
  ScatterValues cur(current.scattering);
  ConstScatterValues tgt(target.scattering);
  for (int i = 0; i < 8; ++i) *delta.v[i] = (*tgt.v[i] - *cur.v[i]) / d;
  if (at_once) {
    add_scaled(current.scattering, t.scattering, weight);
    // Keeps update from adding the same difference again.
    t.remaining = 0;
  }
}

void LightSys::remove_all_lights(Scene* scene) {
  // Without a scene the pointers are merely dropped, and apply_keyframe then skips them.
  if (scene) scene->remove_all_lights();
  // The scene deleted them.
  std::fill(std::begin(lights), std::end(lights), nullptr);
}

bool LightSys::line_of_sight(View3D* view, const Vector3& point) {
  if (!view) return false;
  // The eye as the view places it: the camera's orbit about its target.
  Camera3D camera;
  view->get_camera(&camera);
  Matrix4 orbit;
  matrix_orbit_camera(orbit, camera.h_dir, camera.v_dir, camera.roll, camera.dist);
  Vector3 back;
  matrix_get_translation(back, orbit);
  const Vector3 eye{camera.x + back.x, camera.y + back.y, camera.z + back.z};
  // Without a scene nothing can block the segment, so the point counts as visible.
  return !view->scene || !view->scene->segment_blocked(eye, point);
}
