#pragma once
// Light3D: one light of a scene (ambient, directional, spot or point). It
// keeps its parameters in engine terms, turns them into a device light
// record only when something changed, and puts itself into or takes itself
// out of the device: ambient lights into a shared list whose sum is the
// device's ambient colour, the others into one of the device's eight light
// slots (listed by slot). Spot and point lights hang on a TransformNode so
// that they can follow a moving object; a change above them flags a rebuild.
//
// Lights are created and owned by a scene or a scene sector; the owner hears
// of a light's release through LightOwner.
#include "gfx/color_rgba.h"
#include "gfx/matrix4.h"
#include "platform/gfx/d3d9.h"
#include "platform/types.h"

class Light3D;
class Texture;
class TransformNode;

// What owns a light: told when the light is released.
class LightOwner {
 public:
  virtual void light_released(Light3D* light) = 0;

 protected:
  ~LightOwner() = default;
};

class Light3D {
 public:
  static constexpr u32 kAmbient = 1;
  static constexpr u32 kDirectional = 2;
  static constexpr u32 kSpot = 3;
  static constexpr u32 kPoint = 4;
  static constexpr i32 kMaxAmbient = 16;

  Light3D() = default;
  ~Light3D() { release(); }
  Light3D(const Light3D&) = delete;
  Light3D& operator=(const Light3D&) = delete;

  // Stores the type and every default; spot and point lights get a node
  // (an existing one is kept), the others lose theirs.
  void set_type(u32 light_type);
  void invalidate() { dirty = 1; }
  // Change callback of the node; `light` is the light.
  static void node_changed(void* light);
  // Rebuilds the device record when dirty (also when the node or one of its
  // parents moved); false when nothing was to be done.
  bool update();
  void switch_on();
  void switch_off();

  // The on-test: enabled, then the override when set, else ambient and
  // directional lights always and spot and point lights with a node.
  bool is_active() const;
  bool is_enabled() const { return enabled != 0; }
  bool has_active_override() const { return active_override != 0; }
  u8 active_override_value() const { return override_answer; }
  void set_enabled(u8 on) { enabled = on; }
  void set_sun(u8 on) { sun = on; }
  TransformNode* get_node() const { return node; }

  // True when the configured shadow quality is 0, the light's shadow level
  // is 0 or above the configured shadow detail.
  bool skips_shadow_map() const;
  // A directional light with a shadow level above 0.
  bool casts_shadow() const { return type == kDirectional && shadow_level > 0; }
  // Width in texels of the light's shadow map, 0 without one.
  u32 shadow_map_width() const;

  // A size x size dynamic texture of one level in the engine format code;
  // false (nothing kept) when it cannot be made.
  bool create_shadow_texture(i32 size, u32 format);
  bool create_second_shadow_texture(i32 size, u32 format);
  void release_second_shadow_texture();
  void release_shadow_textures();

  // Takes the other light's type, placement and parameters (its node's
  // world matrix as the local matrix of a node of its own, without
  // callback), with a reference of its own on each shadow texture. Never
  // the other's device state.
  void copy_from(const Light3D& other);
  // Same type and parameters; whether either is on the device is not
  // compared.
  bool equals(const Light3D& other) const;

  // Switches the light off, deletes the node, tells the owner and gives back
  // the shadow textures.
  void release();

  // The ambient colour of the listed ambient lights: each channel the
  // running truncated sum of colour x intensity, clamped to 255; alpha 255.
  static ColorRGBA ambient_sum();

  // ---- fields, in order ----
  u32 type = 0;
  TransformNode* node = nullptr;  // owned
  LightOwner* owner = nullptr;
  Vector3 position{0, 0, 0};  // relative to the node's parent with a node
  float yaw = 0;
  float pitch = 0;
  float distance = 0;  // orbit distance of the orientation matrix
  float theta = 0;     // inner cone angle of a spot light
  float phi = 0;       // outer cone angle
  float range = 0;
  float intensity = 0;
  ColorRGBA color{0, 0, 0, 0};
  Vector3 base_position{0, 0, 0};
  float base_range = 0;
  float attenuation[3] = {};  // constant, linear, quadratic
  u8 enabled = 0;
  u8 active_override = 0;
  u8 override_answer = 0;  // active_override_value()
  i32 shadow_level = 0;    // 0: never a shadow map
  u8 sun = 0;
  Matrix4 shadow_view_matrix{};
  Matrix4 shadow_projection_matrix{};
  u8 shadow_map_ready = 0;  // set while the light's shadow map is drawn
  u8 on_device = 0;
  Texture* shadow_texture = nullptr;
  Texture* second_shadow_texture = nullptr;
  u32 dirty = 0;
  D3DLIGHT9 d3d_light{};
  i32 device_index = -1;
  // The draw reorder buffer's light cache id of the last frame: a hint,
  // checked before use.
  u32 reorder_light = 0;

  // The ambient lights switched on, in order.
  static inline Light3D* ambient_lights[kMaxAmbient] = {};
  static inline i32 ambient_count = 0;
  // The other lights switched on, by their device slot.
  static constexpr i32 kMaxSlots = 8;
  static inline Light3D* slot_lights[kMaxSlots] = {};

 private:
  static bool create_texture(Texture*& slot, i32 size, u32 format);
  static void release_texture(Texture*& slot);
  // Sends the ambient sum and flags the shader constants.
  static void send_ambient();
};
