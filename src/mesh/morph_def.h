#pragma once
// Morph objects: a subset of a mesh's vertices moved between named shapes
// ("targets"), at once, linearly over a time span, or as a weighted sum of
// target offsets driven by a keyed weight animation. After a mesh is posed
// each frame its morph objects write their current shape into it.
//
// Files (loose, little-endian): ".MDA" holds the rest shape of the moving
// vertices per sub-mesh and the targets; ".MA" the weight tracks. Counts
// that do not fit the bytes of a file end the program with a report naming
// the file. Morphs run on the game clock.
#include "core/record_layout.h"
#include "platform/d3d_types.h"
#include "platform/types.h"

class Plane;
class Skin;
class MorphDef;

// A moving vertex of an ".MDA" sub-mesh: its sub-mesh-relative number and
// rest shape.
struct MorphRestVertexImage {
  static constexpr u32 kSize = 28;
  i32 vertex;
  float position[3];
  float normal[3];
  KV_RECORD_MEMBERS
};

// A vertex of a target: its shape and its offsets from the rest shape.
struct MorphTargetVertexImage {
  static constexpr u32 kSize = 52;
  i32 vertex;
  float position[3];
  float normal[3];
  float position_offset[3];
  float normal_offset[3];
  KV_RECORD_MEMBERS
};

struct MorphWeightKey {
  static constexpr u32 kSize = 8;
  float time;  // ms
  float weight;
  KV_RECORD_MEMBERS
};

struct MorphTarget {
  static constexpr int kNameSize = 50;
  char name[kNameSize + 1];
  // n entries each (n: the object's moving vertices).
  D3DVECTOR* positions;
  D3DVECTOR* position_offsets;
  D3DVECTOR* normals;
  D3DVECTOR* normal_offsets;
};

struct MorphWeightTrack {
  i32 key_count;
  MorphWeightKey* keys;
};

// A keyed weight per target of a morph object.
class MorphAnim {
 public:
  static constexpr i32 kFixedWeights = 256;

  MorphAnim() = default;
  ~MorphAnim() { release(); }
  MorphAnim(const MorphAnim&) = delete;
  MorphAnim& operator=(const MorphAnim&) = delete;

  // Reads folder + name + ".MA" for the object's targets (once): entries
  // naming a target the object lacks are skipped. Missing: fatal.
  void load(const char* folder, const char* name, const MorphDef& morph);
  void copy_from(const MorphAnim& other);
  void release();
  // Sets the object's weights for `time` ms after the start: with loop the
  // animation starts over at its length, without it holds the last keys.
  void update(MorphDef& morph, float time, bool loop) const;

  u8 state = 0;
  i32 track_count = 0;
  MorphWeightTrack* tracks = nullptr;
  float length = 0;
};

class MorphDef {
 public:
  static constexpr int kKeySize = 50;

  MorphDef() = default;
  ~MorphDef() { release(); }
  MorphDef(const MorphDef&) = delete;
  MorphDef& operator=(const MorphDef&) = delete;

  // Reads folder + name + ".MDA" (nothing when loaded); positions go
  // through `transform` as points, normals and offsets as directions. Then
  // shows target 1. Missing: fatal.
  void load(const char* key, const char* folder, const char* name, const D3DMATRIX* transform);
  // Key, vertices and targets of `other` (transformed); a copy of its weight
  // animation starts now, else target 1 shows.
  void copy_from(const MorphDef& other, const D3DMATRIX* transform);
  // Adds other's vertices (numbered after this object's vertex_total) to
  // this object and to its targets of the same names; targets other lacks
  // keep the rest shape there.
  void append(const MorphDef& other, const D3DMATRIX* transform);
  void append_file(const char* folder, const char* name, const D3DMATRIX* transform);
  // Starts the weight animation folder + name + ".MA" now.
  void start_animation(const char* folder, const char* name);

  // 1-based number of the first target of that name (case ignored), 0 none.
  i32 find_target(const char* name) const;
  void set_target(const char* name);
  void start_transition(const char* name, u32 length);
  void start_transition_at(const char* name, u32 start, u32 length);
  // weights: one per target.
  void set_weights(const float* weights);
  void start_weight_transition(const float* weights, u32 start, u32 length);
  // Writes the current shape into the mesh once per clock value; vertices
  // outside the mesh (and skin bones outside its nodes) are skipped.
  void apply(Plane* mesh, Skin* skin);
  void release();

  u8 state = 0;
  char key[kKeySize + 1] = {};
  i32 target_count = 0;
  MorphTarget* targets = nullptr;
  i32 vertex_total = 0;
  i32 morph_vertex_count = 0;
  u32* vertex_indices = nullptr;
  u32 transition_start = 0;
  u32 transition_end = 0;
  u32 transition_length = 0;
  u32 last_applied = 0;
  D3DVECTOR* cur_positions = nullptr;
  D3DVECTOR* cur_normals = nullptr;
  D3DVECTOR* position_steps = nullptr;
  D3DVECTOR* normal_steps = nullptr;
  D3DVECTOR* base_positions = nullptr;
  D3DVECTOR* base_normals = nullptr;
  i32 current_target = 0;
  i32 next_target = 0;
  u32 anim_active = 0;
  u32 anim_start = 0;
  MorphAnim* anim = nullptr;

 private:
  friend class MorphFileReader;
  // Room for n more moving vertices in every array; the index of the first.
  i32 grow(i32 n);
  void free_arrays();
  void show(i32 target);
  // Adds the part of the running transition between `from` and `to`.
  void advance(u32 from, u32 to);
  // Starts the change towards next_target (its steps from the current
  // shape).
  void begin_transition(u32 start, u32 length);
  // Morph vertex k of rest shape + the weighted offsets.
  void weighted(i32 k, const float* weights, D3DVECTOR& position, D3DVECTOR& normal) const;
  void write_vertex(Plane& mesh, Skin* skin, i32 k, u32 vertex);
};

// The clock morphs run on (the game clock, ms).
u32 morph_clock();
