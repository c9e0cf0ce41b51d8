#pragma once
// The texture-effect table: one record per effect script of
// "RESOURCE\texteff.res", numbered from 1. A mesh material names an effect
// by a stage-mode word 0x01vvnnnn (variant vv, effect nnnn); the material
// stage setup applies the variant's layers as texture stages and evaluates
// the layer curves below every time it runs.
//
// `init` reads every script of the archive; `get` checks every number
// against the table, since effect numbers come from mesh data.
//
// A script is text: tokens separated by blanks, commas, colons, tabs and
// '=', lines ending in CR. It starts with a key and its format version (1.0
// or 2.0; any other leaves the record empty). Items are mostly key-value
// pairs whose key is not checked; optional items start with a keyword
// (compared without regard to case). Format 1 gives each layer its combine
// operations, flip-book frames, alpha, U and V curves, bump matrix and
// mapping flags; format 2 only its texture, U and V curves and matrix.
// Counts beyond the record (more than 5 variants or layers, names beyond 32
// characters) are read and dropped so the items after them stay in step.
#include "platform/types.h"

struct TexEffect {
  static constexpr int kVariants = 5;
  static constexpr int kLayers = 5;
  static constexpr int kNameSize = 33;

  u16 id;                          // 1-based record number
  char name[kNameSize];            // up to 32 characters
  i16 variant_count;               // at most 5
  i16 variant_key[kVariants];      // key by which callers select a variant
  i16 layer_count[kVariants];      // texture stages of each variant, at most 5
  i16 base_alpha[kVariants];       // 0 to 255, before the alpha curve is added
  float variant_param[kVariants];  // kept, read by nothing

  // Per variant and layer: Direct3D texture operations and arguments.
  // arg3 is applied as ARG0; extra_arg is kept and applied by nothing.
  u32 alpha_arg1[kVariants][kLayers];
  u32 alpha_arg2[kVariants][kLayers];
  u32 alpha_arg3[kVariants][kLayers];
  u32 alpha_op[kVariants][kLayers];
  u32 color_arg1[kVariants][kLayers];
  u32 color_arg2[kVariants][kLayers];
  u32 color_arg3[kVariants][kLayers];
  u32 color_op[kVariants][kLayers];
  u32 result_arg[kVariants][kLayers];  // 5 (temp) sends the stage's result to the temporary
  u32 extra_arg[kVariants][kLayers];
  // Flip-book frames of the layer's texture.
  float frame_duration[kVariants][kLayers];
  float* frame_times[kVariants][kLayers];  // frame_count durations, owned; null without frames
  i32 frame_count[kVariants][kLayers];
  char texture_name[kVariants][kLayers][kNameSize];
  // Curves: a type (0 Linear, 1 Sin, 2 Cos, 3 Tan, 4 Sin^2, 5 Cos^2,
  // 6 1/x^2) with amplitude, rate and a spare parameter.
  i32 alpha_curve[kVariants][kLayers];
  float alpha_params[kVariants][kLayers][3];
  i32 u_curve[kVariants][kLayers];
  float u_speed[kVariants][kLayers];  // the rate of a Linear curve
  float u_params[kVariants][kLayers][3];
  u32 u_address[kVariants][kLayers];  // 1 wrap, 3 clamp
  i32 v_curve[kVariants][kLayers];
  float v_speed[kVariants][kLayers];
  float v_params[kVariants][kLayers][3];
  u32 v_address[kVariants][kLayers];
  u32 bump[kVariants][kLayers];       // 1: bump-map parameters below
  u32 env_map[kVariants][kLayers];    // coordinates from the camera-space reflection vector
  u32 projected[kVariants][kLayers];  // projected coordinates
  float bump_mat00[kVariants][kLayers];
  float bump_mat01[kVariants][kLayers];
  float bump_mat10[kVariants][kLayers];
  float bump_mat11[kVariants][kLayers];
  float bump_lscale[kVariants][kLayers];
  float bump_loffset[kVariants][kLayers];
  float u_offset[kVariants][kLayers];
  float v_offset[kVariants][kLayers];
  float u_scale[kVariants][kLayers];
  float v_scale[kVariants][kLayers];
};

class TexEffectRes {
 public:
  constexpr TexEffectRes() = default;
  TexEffectRes(const TexEffectRes&) = delete;
  TexEffectRes& operator=(const TexEffectRes&) = delete;

  static constexpr const char* kFileName = "RESOURCE\\texteff.res";
  static constexpr i32 kMaxFrames = 65536;  // flip-book frames kept per layer

  // Reads every script of the archive (a missing archive is the fatal open
  // report) and builds the name index.
  void init();
  void deinit();

  // The record of a 1-based effect number; null for a number outside the table.
  const TexEffect* get(i32 id) const;
  // The effect number of a name, compared without regard to case; 0 when none.
  i32 find_effect(const char* name) const;

  // Fills a zeroed record from one script.
  static void read_script(TexEffect& effect, const void* text, u32 size);
  // The value of a texture operation or argument name; 0 for any other word.
  static u32 op_value(const char* name);
  // The curve type of a curve name; 0 for any other.
  static i32 curve_type(const char* name);

  // Curve values of a layer at a time in milliseconds: the U and V shifts of
  // its texture coordinates and the change added to the variant's base
  // alpha. A variant or layer outside the record gives 0.
  static float u_shift(const TexEffect& effect, i32 time, i32 variant, i32 layer);
  static float v_shift(const TexEffect& effect, i32 time, i32 variant, i32 layer);
  static float alpha_change(const TexEffect& effect, i32 time, i32 variant, i32 layer);

  u16* name_index = nullptr;     // effect numbers sorted by name
  TexEffect* effects = nullptr;  // one per archive record, in record order
  i16 count = 0;
  u8 loaded = 0;
};

extern TexEffectRes tex_effect_res;
