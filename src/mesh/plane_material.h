#pragma once
// The material of a mesh's triangles: the four lighting colours and the
// specular power of the device material, five texture stages, the shading,
// effect and pass codes, reflection settings and per-material options.
//
// Colours are ColorRGBA values: bytes red, green, blue, alpha in memory.
//
// A material holds one texture reference per non-null stage. Copying the
// record by value does not count references: copies go through assign, and
// a byte image of a material (store) is never released.
#include "gfx/color_rgba.h"
#include "gfx/shared_colors.h"
#include "core/record_layout.h"
#include "gfx/texture.h"
#include "platform/gfx/d3d9_types.h"
#include "platform/types.h"

class File;
class FileMem;

// The initial diffuse, ambient and specular colour (240, 240, 240, 255).
inline constexpr ColorRGBA kDefaultMaterialColor(u8(default_material_color >> 16), u8(default_material_color >> 8),
                                                 u8(default_material_color), u8(default_material_color >> 24));
inline constexpr ColorRGBA kWhiteColor(255, 255, 255, 255);

struct PlaneMaterial {
  static constexpr int kStages = 5;
  // Size of the record in the binary mesh image.
  static constexpr u32 kStoredSize = 83;
  // Bits 12 to 15 of `flags` choose the ambient source.
  static constexpr u32 kAmbientSourceMask = 0xF000;
  // Bit 3 of `mat_flags`: the material also draws in pass 3.
  static constexpr u8 kMatFlagPass3 = 0x08;
  // Bit 4 of `mat_flags`: a light map was found for the material.
  static constexpr u8 kMatFlagLightMap = 0x10;
  // A material record of the binary mesh image: the stored record and five
  // bytes of no meaning, then one stage record per stage.
  static constexpr u32 kChunkSize = 88;
  static constexpr u32 kChunkNameSize = 65;

  ColorRGBA diffuse;
  ColorRGBA ambient;
  ColorRGBA specular;
  ColorRGBA emissive;
  float power;
  ColorRGBA reflection_color;
  float reflection_level;
  ColorRGBA tint;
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
  void set_ambient(ColorRGBA value);
  void set_specular(ColorRGBA value, float specular_power);
  void set_emissive(ColorRGBA value) { emissive = value; }
  void set_reflection(ColorRGBA value, float level);
  void set_tint(ColorRGBA value) { tint = value; }
  void set_mat_flag_bit3(bool on);
  void set_light_map(bool on);
  // Alpha-capable: takes part in pass 3 (bit 3 of `mat_flags`; the light-
  // mapped shade modes 12, 13, 17 and 18 need bit 4 as well).
  bool joins_pass3() const;
  u32 stage_start_time(i32 stage) const;
  void set_stage_start_time(i32 stage, u32 time);

  void to_d3d_material(D3DMATERIAL9* out) const;
  // The environment-mapping option bit of the drawing entries; the caller
  // passes its view's environment-mapping switch.
  u32 environment_option(bool view_environment_mapping) const;

  // The 83-byte little-endian image of the record (to_image, write).
  // Pointer slots are written as 0: they mean nothing outside this process,
  // and from_image and read leave them as they are.
  KV_RECORD_MEMBERS
  void store(u8* out) const { to_image(out); }
  // Fills the fields from such an image without touching references: the
  // stages and the start-time block come out empty.
  void load(const u8* in);

  // The material record of the binary mesh image. Writing: 1, or 0 when a
  // byte block could not be written. Reading: the stage textures come from
  // the texture manager by name (read in the background with
  // `background_textures`); 0 when the record is cut short.
  int write_chunk(File& file) const;
  void write_chunk(ByteWriter& out) const;
  int read_chunk(FileMem& file, u8 background_textures);
  bool read_chunk(ByteReader& in, u8 background_textures);
};
