#pragma once
// The place of a resumable model load, kept by the caller between calls.
// Each call the caller opens a memory file over the same image, moves it to
// `resume_position` and calls the step form again until `stage` is 0; then
// `result` tells success (1) or failure (0). The blocking forms run the same
// steps with a state of their own and no time limit.
//
// All fields are zero when constructed. release gives back what a load
// still holds (a failed load keeps its texture references until then);
// reset also clears every field for the next load.
#include "platform/types.h"

class Texture;

struct ModelLoadState {
  // Values of `stage`.
  static constexpr i8 kIdle = 0;
  static constexpr i8 kMaterialHeader = 1;
  static constexpr i8 kMaterialStrip = 2;
  static constexpr i8 kMaterialVertices = 3;
  static constexpr i8 kTextures = 4;
  static constexpr i8 kFinishGeometry = 5;  // static kind
  static constexpr i8 kLevels = 6;          // static kind
  static constexpr i8 kBlocks = 7;

  ModelLoadState() = default;
  ~ModelLoadState() { release(); }
  ModelLoadState(const ModelLoadState&) = delete;
  ModelLoadState& operator=(const ModelLoadState&) = delete;

  // Gives back the reference of every texture table entry and frees the
  // two tables.
  void release();
  void free_texture_table();
  void free_material_table();

 protected:
  // release, then every field of this record zero.
  void reset_common();

 public:
  u8 background_textures = 0;
  i8 stage = kIdle;
  i8 result = 0;
  i32 version = 0;
  u32 resume_position = 0;
  i32 material_count = 0;
  i32 texture_count = 0;
  i32 lod_count = 0;
  float bounds[4] = {};
  // The texture_index of each material record (tagged heap).
  i32* material_texture_index = nullptr;
  i32 first_material = 0;
  i32 material = 0;
  i32 strip_length = 0;
  i32 vertex_count = 0;
  i32 first_vertex = 0;
  i32 first_triangle = 0;
  u32 strip_start = 0;
  i32 strip_triangle_count = 0;
  i32 texture = 0;
  char texture_name[21] = {};
  i32 image_size = 0;
  // One entry per texture record, each holding one reference (tagged heap).
  Texture** texture_table = nullptr;
};

struct StaticLoadState : ModelLoadState {
  void reset();

  i32 lod = 0;
};

struct SkinnedLoadState : ModelLoadState {
  void reset();

  u8 allow_hardware_skinning = 0;
  i32 bone_count = 0;
  i32 triangle_counter = 0;
  i32 first_skin_vertex = 0;
};
