#pragma once
// The material set-up both model loaders share: colours, the vertex-colour
// decision, the texture records and the extension block list, turned into
// the colours, stage textures and shading, effect and pass codes of the
// plane's materials. Normal-mapped models switch the plane to the tangent
// vertex format here.
#include "gfx/color_rgba.h"
#include "mesh/model_stream.h"
#include "platform/types.h"

class Plane;
class Skin;
class Texture;
struct PlaneMaterial;

// Material codes written by the set-up.
namespace model_codes {
inline constexpr u32 kFlagSpecularLow = 2;         // low four bits of `flags`
inline constexpr u32 kFlagTranslucent = 0x100;     // bit 8 of `flags`
inline constexpr u32 kFlagVertexColors = 0x1000;   // bit 12 of `flags`
inline constexpr u32 kShadeTransparent = 0x20000;  // stage 0 only, with transparency
inline constexpr u8 kMatSecondTexture = 0x01;      // mat_flags bit 0
inline constexpr u8 kMatReflection = 0x02;         // mat_flags bit 1
inline constexpr u8 kMatDuplicate = 0x04;          // mat_flags bit 2
inline constexpr u8 kPlaneFlags2ThirdPass = 0x01;  // plane flags2 bit 0
inline constexpr u8 kPlaneFlags2LightMap = 0x02;   // plane flags2 bit 1
}  // namespace model_codes

// The bytes 200, 200, 200, 200 of the static models' specular colour.
inline constexpr ColorRGBA kStaticSpecularColor(200, 200, 200, 200);

// Whether a version-501 material's vertex colours vary: some colour, as
// read, differs from the first one, or equals it without being white.
class VertexColorVariation {
 public:
  void add(const float (&rgb)[3]);
  bool varies() const { return varies_; }

 private:
  float first_[3] = {};
  bool seen_ = false;
  bool varies_ = false;
};

// The set-up of one load.
class ModelSetup {
 public:
  // How texture records choose the texture kind and when they poll input.
  enum class TextureRule {
    kOld,         // versions 0 and 50: "#3D#" names a cube texture; no polling
    kSkinned500,  // "#3D#" names a cube texture
    kStatic500,   // always 2D
  };

  ModelSetup(Plane& plane, Skin* skin, ModelStream& stream, u8 background_textures)
      : plane_(plane), skin_(skin), stream_(stream), background_(background_textures) {}

  // Version 500/501 end of a material's vertices: version 500 always takes
  // the default ambient colour, version 501 keeps its ambient colour and
  // marks the material when the vertex colours vary.
  static void decide_vertex_colors(PlaneMaterial& m, bool is_501, const VertexColorVariation& colors);

  // One texture record: `texture` receives the texture with one reference
  // for the caller, or null. False when the record is cut short.
  bool read_texture_record(TextureRule rule, char (&name)[21], i32& image_size, Texture*& texture);

  // Versions 0 and 50: the records go straight to the materials whose
  // texture number (bits 0 to 30 of `texture_words`) names them, and a
  // texture with transparent texels makes them blended, unless bit 31 of
  // the word is set and `word_skips_test`. No table remains.
  bool read_textures_direct(i32 first_material, i32 material_count, i32 texture_count, const i32* texture_words,
                            bool word_skips_test);

  // Versions 500 and 501: the texture of each record into `table` (one
  // reference each) and onto stage 0 of the materials that name it.
  bool read_texture_table(TextureRule rule, i32 first_material, i32 material_count, const i32* texture_index,
                          i32 texture_count, Texture** table, char (&name)[21], i32& image_size);

  // The extension block list, ended by the first id the kind does not know.
  // False when a reflection map name is cut short. The three unsupported
  // combinations of the normal-map block are fatal.
  bool read_blocks(i32 first_material, i32 material_count, Texture* const* table, i32 texture_count);

 private:
  bool skinned() const { return skin_ != nullptr; }
  Texture* entry(Texture* const* table, i32 count, i32 k) const;
  void block_transparency(PlaneMaterial& m);
  void block_specular(PlaneMaterial& m);
  void block_flat_normals();
  bool block_second_texture(PlaneMaterial& m, Texture* const* table, i32 count);
  void block_duplicate(PlaneMaterial& m);
  void block_normal_map(PlaneMaterial& m, Texture* const* table, i32 count, bool& switched);
  void block_third_pass(PlaneMaterial& m);
  void block_effect(PlaneMaterial& m);
  void light_map(PlaneMaterial& m);

  Plane& plane_;
  Skin* skin_;
  ModelStream& stream_;
  u8 background_;
};
