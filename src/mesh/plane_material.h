#pragma once
// The material of a mesh's triangles: the four lighting colours and the
// specular power of the device material, five texture stages, the shading,
// effect and pass codes, reflection settings and per-material options.
//
// Colours are 32-bit colour values whose bytes in memory are red, green,
// blue and alpha (r + g << 8 + b << 16 + a << 24).
//
// A material holds one texture reference per non-null stage. Copying the
// record by value does not count references: copies go through assign, and
// a byte image of a material (store) is never released.
#include "gfx/texture.h"
#include "platform/gfx/d3d9_types.h"
#include "platform/types.h"

// How materials count their stage textures. By default through the owning
// texture manager (TextureManager::add_ref, Texture::release); tests put
// counters of their own in place. A null entry leaves that step out.
struct TextureRefHooks {
  void (*add_ref)(Texture* texture) = nullptr;
  void (*release)(Texture* texture) = nullptr;
};
extern TextureRefHooks texture_ref_hooks;

// The initial diffuse, ambient and specular colour: bytes 240, 240, 240, 255.
inline constexpr u32 kDefaultMaterialColor = 0xFFF0F0F0u;
inline constexpr u32 kWhiteColor = 0xFFFFFFFFu;

struct PlaneMaterial {
  static constexpr int kStages = 5;
  // Size of the record in the binary mesh image.
  static constexpr u32 kStoredSize = 83;
  // Bits 12 to 15 of `flags` choose the ambient source.
  static constexpr u32 kAmbientSourceMask = 0xF000;
  // Bit 3 of `mat_flags`: the material also draws in pass 3.
  static constexpr u8 kMatFlagPass3 = 0x08;

  u32 diffuse;
  u32 ambient;
  u32 specular;
  u32 emissive;
  float power;
  u32 reflection_color;
  float reflection_level;
  u32 tint;
  u32 flags;
  Texture* textures[kStages];
  // Top byte 1: driven by a texture effect (low 16 bits its id, bits 16 to
  // 23 its variant).
  u32 shade_mode;
  u32 effect;
  u32 effect_arg;
  u32 pass;
  // Null, or five clock values (one per stage) from the tagged heap.
  u32* stage_start_times;
  u16 tex_effect_id;
  u16 transparency;
  i16 second_texture;
  u8 mat_flags;

  // Defaults of a fresh slot. Does not release anything held before.
  void init();
  // Drops the stage textures and the start-time block.
  void release();
  // Takes over every setting of src, counting texture references.
  void assign(const PlaneMaterial& src);
  // Every field equal, the texture pointers and the start-time block
  // pointer included.
  bool equals(const PlaneMaterial& other) const;
  bool differs(const PlaneMaterial& other) const { return !equals(other); }

  // The new reference is taken before the old one is dropped, so setting
  // the same texture again is safe.
  void set_texture(i32 stage, Texture* texture);
  void set_ambient(u32 value);
  void set_specular(u32 value, float specular_power);
  void set_emissive(u32 value) { emissive = value; }
  void set_reflection(u32 value, float level);
  void set_tint(u32 value) { tint = value; }
  void set_mat_flag_bit3(bool on);
  u32 stage_start_time(i32 stage) const;
  void set_stage_start_time(i32 stage, u32 time);

  void to_d3d_material(D3DMATERIAL9* out) const;
  // The environment-mapping option bit of the drawing entries; the caller
  // passes its view's environment-mapping switch.
  u32 environment_option(bool view_environment_mapping) const;

  // The 83-byte little-endian image of the record. Pointer slots are
  // written as 0: they mean nothing outside this process.
  void store(u8* out) const;
  // Fills the fields from such an image without touching references: the
  // stages and the start-time block come out empty.
  void load(const u8* in);
};

// The four bytes of a colour value as device colour floats (byte / 255), in
// memory order red, green, blue, alpha.
D3DCOLORVALUE color_to_d3d(u32 color);
