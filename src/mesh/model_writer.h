#pragma once
// The one description of the model streams a writer fills: static models
// (".SMO") and skinned models (".AM1") of versions 0, 50, 500 and 501, held
// in memory. The data tools write the demo models with it and the city
// editor saves merged decor through it. Counts and indices are written as
// given (a count left unset is the size of its array), so tests can make
// malformed streams; versions 500 and 501 store each material's triangles
// as one strip.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/types.h"

enum class ModelKind { static_model, skinned };

// One bone's share of a skinned vertex, in that bone's own space.
struct ModelInfluence {
  i32 bone = 0;
  float weight = 1.0f;
  float position[3] = {};
  float normal[3] = {};
};

struct ModelVertex {
  float position[3] = {};
  float normal[3] = {0.0f, 0.0f, 1.0f};
  float uv[2] = {};
  float color[3] = {1.0f, 1.0f, 1.0f};     // red, green, blue; version 501
  std::vector<ModelInfluence> influences;  // skinned kind
  std::optional<i32> influence_count;
  i32 ref_count = 0;  // skinned kind: unused references, written as zeros
};

using ModelTriangle = std::array<u16, 3>;

// One material's geometry at one level: vertices and triangles with
// indices relative to the material's first vertex.
struct ModelGeometry {
  std::vector<ModelVertex> vertices;
  std::vector<ModelTriangle> triangles;
  // Versions 500 and 501: this strip instead of the one built from the
  // triangles, and this strip length (n, the strip holding n + 2 indices).
  std::optional<std::vector<u16>> strip;
  std::optional<i32> strip_length;
  std::optional<i32> vertex_count;
  std::optional<i32> triangle_count;
};

// Settings of the extension blocks (versions 500 and 501). A block is
// written when some material sets it; the others get its neutral entry.
struct ModelBlocks {
  std::optional<i32> transparency;  // block 1
  struct Specular {
    i32 value = 0;
    u8 flag = 0;
  };
  std::optional<Specular> specular;  // block 2
  struct SecondTexture {
    i16 texture = 0;  // 1-based record number, 0 none
    i16 flags = 0;    // bit 0: a reflection map name follows
    std::string reflection_map;
  };
  std::optional<SecondTexture> second_texture;  // skinned block 3, static block 4
  std::optional<i16> duplicate;                 // block 5
  // Block 6: translucent, normal_map, specular_in_normal_alpha,
  // specular_mask, specular_colour_map, reflection, reflection_mask,
  // reflection_map (texture numbers 0-based, -1 none).
  std::optional<std::array<i32, 8>> normal_map;
  struct ThirdPass {
    i32 value = 0;
    i16 flag = 0;
  };
  std::optional<ThirdPass> third_pass;  // block 7
  struct Effect {
    i32 on = -1;
    i16 a = 0, b = 0;
  };
  std::optional<Effect> effect;  // block 8
};

struct ModelMaterial {
  // Colour slots 1 to 5 as red, green, blue, alpha (0 to 1). The stream
  // holds four of them (skinned 500/501), five (static 500/501) or three
  // without alpha (versions 0 and 50). The fourth is a static model's
  // emissive colour: black unless asked for, or the lit model draws white.
  float colors[5][4] = {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}};
  i32 texture_index = -1;
  // Static version 50: bit 31 of the texture word, no transparency test.
  bool skip_transparency_test = false;
  ModelGeometry geometry;
  ModelBlocks blocks;
};

struct ModelTextureRecord {
  std::string name;       // up to 20 bytes; longer names are cut
  std::vector<u8> image;  // a whole image file, or empty
  std::optional<i32> image_size;
};

struct ModelDescription {
  ModelKind kind = ModelKind::static_model;
  i32 version = 500;
  i32 bone_count = 0;  // skinned kind
  float bounds[4] = {};
  std::vector<ModelMaterial> materials;
  std::vector<ModelTextureRecord> textures;
  // Level-of-detail sets of the static kind: one geometry per material.
  std::vector<std::vector<ModelGeometry>> lods;
  std::optional<i32> flat_normals;  // static block 3
  i32 end_block = 0;                // the id that ends the block list
  std::vector<u8> trailer;          // written after that id
  std::optional<i32> material_count, texture_count, lod_count;
  // Version 0: the shared vertex pool and the uv table (one entry per pool
  // vertex; a corner's uv number is its vertex number).
  std::optional<i32> pool_count, uv_count;
};

std::vector<u8> write_model(const ModelDescription& model);

// The triangles as one strip: each triangle after the first is joined by
// degenerate steps that keep its winding. Degenerate triangles are dropped.
std::vector<u16> strip_from_triangles(const std::vector<ModelTriangle>& triangles);
