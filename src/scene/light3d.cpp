/*
 * Turns light parameters into Direct3D light records and moves lights on and off the device.
 * Setters and the node callback mark a light dirty; update rebuilds its record from the orbit
 * angles, the position and the node's parents. switch_on runs update first, then enters the light
 * in the shared ambient list or in a device slot, and switch_off undoes whichever entry it finds.
 * The ambient list and the slot table are static, so they are shared by all lights and must lose a
 * light before it dies, which release sees to.
 */
#include "scene/light3d.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/game_config.h"
#include "gfx/dynamic_texture.h"
#include "gfx/sys3d.h"
#include "gfx/texture_manager.h"
#include "gfx/transform_node.h"
#include "gfx/vertex_shader_builder.h"
#include "platform/math/mtk.h"

namespace {

constexpr float kRightAngle = 1.5707964f;
constexpr float kRange = 10000.0f;
// The engine's default light colour.
constexpr ColorRGBA kLightColor(240, 240, 240, 255);

// Compares bits, not values: a NaN equals an identical NaN, while 0.0 and -0.0 differ.
template <class T>
bool same_bytes(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// One step of the ambient sum: sum + colour byte x intensity, truncated, in
// a range that keeps the conversion defined.
i32 add_truncated(i32 sum, u8 byte, float intensity) {
  // A sum of 100 plus byte 240 at intensity 0.5 gives 220. NaN fails the next test and comes back
  // as -1e9, which clamp_byte later turns into 0.
  const double v = std::trunc(double(sum) + double(float(byte) * intensity));
  if (!(v > -1e9)) return v > 0 ? i32(1e9) : i32(-1e9);  // also NaN
  return v < 1e9 ? i32(v) : i32(1e9);
}

// slot_lights is indexed by the slot numbers sys3d hands out, so both limits must stay equal.
static_assert(Light3D::kMaxSlots == i32(Sys3D::kMaxLights));

u8 clamp_byte(i32 v) { return u8(std::clamp(v, 0, 255)); }

void set_builder_dirty(u32 bits) {
  if (sys3d.vertex_shaders) sys3d.vertex_shaders->dirty |= bits;
}

}  // namespace

// Overwrites placement, colour, range and shadow settings, so callers set their own values after
// it. Device state is left alone; a light that is on keeps its old slot or list entry until
// switch_off.
void Light3D::set_type(u32 light_type) {
  type = light_type;
  position = Vector3(0, 0, 0);
  yaw = 0;
  pitch = kRightAngle;
  distance = 0;
  theta = phi = kRightAngle;
  range = kRange;
  intensity = 1.0f;
  color = kLightColor;
  attenuation[0] = 1.0f, attenuation[1] = 1.0f, attenuation[2] = 0.0f;
  shadow_level = type == kDirectional ? 1 : 0;
  if (type == kSpot || type == kPoint) {
    // A node that is kept gets the callback again, because copy_from creates nodes without one.
    if (node)
      node->set_callback(this, node_changed);
    else
      node = new TransformNode(this, node_changed);
  } else {
    delete node;
    node = nullptr;
  }
  base_position = position;
  base_range = range;
  enabled = 1;
  active_override = 0;
  sun = 0;
  release_shadow_textures();
  dirty = 1;
}

void Light3D::node_changed(void* light) { static_cast<Light3D*>(light)->invalidate(); }

bool Light3D::update() {
  // The node is asked even when the light is clean, since a parent may have moved without any
  // field of the light changing.
  if (node && node->update_world(true)) dirty = 1;
  if (!dirty) return false;

  d3d_light = D3DLIGHT9{};
  Matrix4 m;
  matrix_orbit_camera(m, yaw, pitch, 0, distance);
  matrix_multiply_translation(m, position);
  if (node) {
    // The orbit matrix becomes the node's local matrix, so that the world matrix read below adds
    // the parents' placement to it.
    node->local = m;
    node->invalidate();
  }

  float lit[4];
  color.to_float4_scaled(lit, intensity);
  const D3DCOLORVALUE coloured{lit[0], lit[1], lit[2], lit[3]};
  const D3DCOLORVALUE black{0, 0, 0, 1};
  switch (type) {
    case kAmbient:
      // Direct3D 9 has no ambient light type. The record carries a valid type with black diffuse
      // and specular, but switch_on sends ambient lights through the render state instead.
      d3d_light.Type = D3DLIGHT_DIRECTIONAL;
      d3d_light.Ambient = coloured;
      d3d_light.Diffuse = d3d_light.Specular = black;
      break;
    case kDirectional:
    case kSpot:
    case kPoint:
      d3d_light.Type = type == kDirectional ? D3DLIGHT_DIRECTIONAL : type == kSpot ? D3DLIGHT_SPOT : D3DLIGHT_POINT;
      d3d_light.Ambient = black;
      d3d_light.Diffuse = d3d_light.Specular = coloured;
      break;
    default:
      break;
  }

  const Matrix4& placed = node ? node->world_matrix() : m;
  Vector3 where, toward;
  matrix_get_translation(where, placed);
  matrix_get_z_axis(toward, placed);
  d3d_light.Position = where;
  d3d_light.Direction = toward;
  d3d_light.Range = range;
  d3d_light.Falloff = 1.0f;
  d3d_light.Attenuation0 = attenuation[0];
  d3d_light.Attenuation1 = attenuation[1];
  d3d_light.Attenuation2 = attenuation[2];
  d3d_light.Theta = theta;
  d3d_light.Phi = phi;
  // Cleared last, so a node_changed call made during the node work above does not force another
  // rebuild.
  dirty = 0;
  return true;
}

// Channels are clamped after the last light, not at each step. Two lights of red 240 at
// intensities 0.5 and 1 sum to 360 and give 255; a negative intensity can still bring such a sum
// down.
ColorRGBA Light3D::ambient_sum() {
  i32 r = 0, g = 0, b = 0;
  for (i32 i = 0; i < ambient_count; ++i) {
    const Light3D* l = ambient_lights[i];
    r = add_truncated(r, l->color.r, l->intensity);
    g = add_truncated(g, l->color.g, l->intensity);
    b = add_truncated(b, l->color.b, l->intensity);
  }
  return ColorRGBA(clamp_byte(r), clamp_byte(g), clamp_byte(b), 255);
}

void Light3D::send_ambient() {
  sys3d.set_render_state(D3DRS_AMBIENT, ambient_sum().to_d3dcolor());
  set_builder_dirty(VertexShaderBuilder::kDirtyAmbient);
}

// The record is brought up to date even for a light that is already on. on_device is set only once
// every step has worked, so a refused light can simply be switched on again later.
void Light3D::switch_on() {
  update();
  if (on_device) return;
  if (type == kAmbient) {
    // A full list refuses the light: it stays off the device.
    if (ambient_count >= kMaxAmbient) return;
    ambient_lights[ambient_count++] = this;
    on_device = 1;
    send_ambient();
    return;
  }
  device_index = -1;
  const i32 slot = sys3d.alloc_light_slot();
  if (slot < 0 || slot >= i32(Sys3D::kMaxLights)) return;
  IDirect3DDevice9* device = sys3d.device;
  // When either device call fails the slot goes back to sys3d, and the light stays off with
  // device_index -1.
  if (!device || FAILED(device->SetLight(DWORD(slot), &d3d_light)) || FAILED(device->LightEnable(DWORD(slot), TRUE))) {
    sys3d.release_light_slot(slot);
    return;
  }
  device_index = slot;
  on_device = 1;
  // sys3d keeps a pointer to the record, not a copy: later updates show through it, and the light
  // must leave its slot before it is destroyed.
  sys3d.light_slots[slot] = &d3d_light;
  slot_lights[slot] = this;
  set_builder_dirty(type == kDirectional ? VertexShaderBuilder::kDirtyDirectional
                    : type == kSpot      ? VertexShaderBuilder::kDirtySpot
                                         : VertexShaderBuilder::kDirtyPoint);
}

void Light3D::switch_off() {
  if (!on_device) return;
  // Taken out of wherever it is, also when its type changed while on.
  if (device_index != -1) {
    // The slot is given back even when the device is gone, which keeps the slot bookkeeping
    // balanced.
    if (sys3d.device) sys3d.device->LightEnable(DWORD(device_index), FALSE);
    sys3d.release_light_slot(device_index);
    if (device_index >= 0 && device_index < kMaxSlots && slot_lights[device_index] == this)
      slot_lights[device_index] = nullptr;
    device_index = -1;
  }
  bool listed = false;
  for (i32 i = ambient_count - 1; i >= 0; --i) {
    if (ambient_lights[i] != this) continue;
    // Closes the gap and keeps the order of the rest. Removing index 0 of 3 moves two pointers
    // down, then the freed last entry is nulled.
    std::memmove(&ambient_lights[i], &ambient_lights[i + 1], size_t(ambient_count - i - 1) * sizeof(Light3D*));
    ambient_lights[--ambient_count] = nullptr;
    listed = true;
    break;
  }
  // Sent after the removal, so the new sum no longer contains this light. listed covers a light
  // whose type was changed away from ambient while it was on.
  if (type == kAmbient || listed) send_ambient();
  on_device = 0;
}

bool Light3D::is_active() const {
  if (!enabled) return false;
  // The override decides for every type, but it cannot bring back a light that is not enabled.
  if (active_override) return override_answer != 0;
  if (type == kAmbient || type == kDirectional) return true;
  if (type == kSpot || type == kPoint) return node != nullptr;
  return false;
}

bool Light3D::skips_shadow_map() const {
  // Both sides are widened so that a mixed signed comparison cannot distort them. With quality
  // above 0 and lod_near 1, level 1 keeps its map and level 2 skips it.
  return game_config.quality_level == 0 || shadow_level == 0 || i64(shadow_level) > i64(game_config.lod_near);
}

u32 Light3D::shadow_map_width() const { return shadow_texture ? shadow_texture->width : 0; }

// The old texture goes first, so after any failure the slot is null rather than holding a texture
// of the wrong size.
bool Light3D::create_texture(Texture*& slot, i32 size, u32 format) {
  release_texture(slot);
  if (size < 1) return false;
  DynamicTexture* t = texture_manager.new_dynamic_texture();
  if (!t) return false;
  if (t->create(u32(size), u32(size), 1, i32(format)) != 1) {
    t->release();
    return false;
  }
  slot = t;
  return true;
}

void Light3D::release_texture(Texture*& slot) {
  if (slot) slot->release();
  slot = nullptr;
}

bool Light3D::create_shadow_texture(i32 size, u32 format) { return create_texture(shadow_texture, size, format); }

bool Light3D::create_second_shadow_texture(i32 size, u32 format) {
  return create_texture(second_shadow_texture, size, format);
}

void Light3D::release_second_shadow_texture() { release_texture(second_shadow_texture); }

void Light3D::release_shadow_textures() {
  release_texture(second_shadow_texture);
  release_texture(shadow_texture);
}

// Owner, device slot and on_device stay this light's own. If it is on, its entry remains where it
// was, and switch_off finds it there even under the new type.
void Light3D::copy_from(const Light3D& other) {
  if (&other == this) return;
  type = other.type;
  if (other.node) {
    if (!node)
      node = new TransformNode;
    else
      node->detach();
    node->local = other.node->world_matrix();
    node->invalidate();
  } else {
    delete node;
    node = nullptr;
  }
  position = other.position;
  yaw = other.yaw;
  pitch = other.pitch;
  distance = other.distance;
  theta = other.theta;
  phi = other.phi;
  range = other.range;
  intensity = other.intensity;
  color = other.color;
  base_position = other.base_position;
  base_range = other.base_range;
  std::memcpy(attenuation, other.attenuation, sizeof attenuation);
  enabled = other.enabled;
  active_override = other.active_override;
  override_answer = other.override_answer;
  shadow_level = other.shadow_level;
  sun = other.sun;
  shadow_view_matrix = other.shadow_view_matrix;
  shadow_projection_matrix = other.shadow_projection_matrix;
  shadow_map_ready = other.shadow_map_ready;
  // The copy holds references of its own, so releasing it never frees the
  // textures of the light it was copied from.
  for (auto [mine, theirs] : {std::pair{&shadow_texture, other.shadow_texture},
                              std::pair{&second_shadow_texture, other.second_shadow_texture}}) {
    // With the same texture on both sides the reference already held is enough; adding another
    // would never be balanced.
    if (*mine == theirs) continue;
    if (theirs) texture_manager.add_ref(theirs);
    release_texture(*mine);
    *mine = theirs;
  }
  dirty = 1;
}

// Neither the node nor the owner is compared, so two spot lights under different parents can be
// equal. Shadow textures match by pointer, not by content.
bool Light3D::equals(const Light3D& other) const {
  return type == other.type && same_bytes(position, other.position) && same_bytes(yaw, other.yaw) &&
         same_bytes(pitch, other.pitch) && same_bytes(distance, other.distance) && same_bytes(theta, other.theta) &&
         same_bytes(phi, other.phi) && same_bytes(range, other.range) && same_bytes(intensity, other.intensity) &&
         same_bytes(color, other.color) && same_bytes(base_position, other.base_position) &&
         same_bytes(base_range, other.base_range) && same_bytes(attenuation, other.attenuation) &&
         enabled == other.enabled && active_override == other.active_override &&
         override_answer == other.override_answer && shadow_level == other.shadow_level && sun == other.sun &&
         same_bytes(shadow_view_matrix, other.shadow_view_matrix) &&
         same_bytes(shadow_projection_matrix, other.shadow_projection_matrix) &&
         shadow_map_ready == other.shadow_map_ready && shadow_texture == other.shadow_texture &&
         second_shadow_texture == other.second_shadow_texture;
}

void Light3D::release() {
  // Must come first: the shared tables and sys3d still point into this object while it is on.
  switch_off();
  delete node;
  node = nullptr;
  if (owner) {
    LightOwner* o = owner;
    // Cleared before the call, so a release made from inside it does not tell the owner twice. The
    // owner must not destroy the light there, because its textures are given back afterwards. The
    // destructor runs all this again and finds nothing left.
    owner = nullptr;
    o->light_released(this);
  }
  release_shadow_textures();
}
