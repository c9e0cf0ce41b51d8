#pragma once
// A model definition: one loaded model as the game's tables and objects
// share it. Every actor of the model points to the same definition. It owns
// the model set (mesh, skin or sprite, bounds, bone tree, companions), the
// map from an animation set's bones to the model's, the model's texture
// transform record and the state of the batched drawing of its actors.
//
// Kinds by extension: none ".SMO" (static), exactly ".SPR" (sprite), any
// other given string ".AM1" (skinned, with an ".AM3" bone tree beside it).
// Creating operations do nothing on a loaded definition, so a table may ask
// twice. A model whose file is missing or refused leaves the definition
// loaded with an empty model set (no main mesh); tables that need the file
// test for it.
//
// Main thread only. A background load (start_load, then step_load until
// idle) is finished by a blocking load of the same definition.
#include <string>

#include "platform/types.h"

class Actor;
class ActorDef;
class TransformNode;
class View3D;

// The definitions holding queued actors, in queueing order; the caller owns
// the list.
struct ActorBatchList {
  ActorDef* first = nullptr;
  ActorDef* last = nullptr;
};
class AnimDef;
class AsyncFile;
class FileMem;
class ModelSet;
class Plane;
struct BoundSphere;

class ActorDef {
 public:
  static constexpr i32 kBatchLevels = 5;
  static constexpr i32 kBatchSlots = 16;
  // Values of `load_step` during a background load.
  static constexpr i8 kStepModel = 11;
  static constexpr i8 kStepBones = 12;
  static constexpr i8 kStepTexTran = 13;
  static constexpr i8 kStepDone = 14;

  ActorDef() = default;
  ~ActorDef() { deinit(); }
  ActorDef(const ActorDef&) = delete;
  ActorDef& operator=(const ActorDef&) = delete;

  // folder ends in a separator. `option` is the skinned reader's flag,
  // `want` the model set's wanted-files mask.
  void load(const char* folder, const char* name, u8 option, const char* ext, AnimDef* anim, u16 want);
  // As load, with the model built from a copy of the plane.
  void load_from_plane(const char* folder, const char* name, const char* ext, AnimDef* anim, const Plane& source);
  // Wraps the plane (not copied; the definition owns it from now on) as a
  // static model; the sphere is computed from the mesh when null.
  void create_from_plane(Plane* plane, const BoundSphere* sphere);
  void deinit();

  // The background load: the model set's own background load and the read
  // of the ".AM3" tree, advanced by step_load.
  void start_load(const char* folder, const char* name, u8 option, const char* ext, AnimDef* anim, u16 want);
  bool is_idle() const { return load_step <= 0; }
  void step_load();
  void cancel_load();

  // The bone map of the set over this model, from folder + name + ".AM3"
  // or, without that file, from the set's own tree when its keys are
  // relative. False when there is no set or no tree to match.
  bool load_bone_map(const char* folder, const char* name, AnimDef* anim);
  bool load_bone_map_from(FileMem* file, AnimDef* anim);
  // The model's texture transform record, looked up once.
  void find_texture_transform();

  // The model kind (0 without a model).
  u16 model_kind() const;

  // Fields, in the order of the definition record.
  u8 loaded = 0;
  i8 load_step = 0;
  AsyncFile* bone_file = nullptr;
  AnimDef* pending_anim_def = nullptr;
  ModelSet* model = nullptr;
  i32* bone_map = nullptr;  // one model bone per bone of the set, or null
  u32 batch_ready = 0;
  u8 batch_capacity[kBatchLevels] = {};
  u8 batch_prepared[kBatchLevels] = {};
  u8 batch_count[kBatchLevels] = {};
  u8 batch_regroup = 0;
  // Levels whose batch plane holds merged copies of a static model placed
  // in the world (a bit per level).
  u8 batch_merged_static = 0;
  float* batch_matrices = nullptr;  // kBatchLevels x kBatchSlots matrices, tagged heap
  Actor* batch_actors[kBatchLevels][kBatchSlots] = {};
  Plane* batch_planes[kBatchLevels] = {};
  // The queued actors' bones, bone_adjust and bone_counter arrays.
  TransformNode* batch_nodes[3][kBatchLevels][kBatchSlots] = {};
  // Placed static copies whose materials differ from the model's (a traffic
  // light's lamps): a batch for each look in use (actor_batch.cpp).
  struct LookBatches* look_batches = nullptr;
  void* batch_list = nullptr;
  ActorDef* batch_next = nullptr;
  ActorDef* batch_prev = nullptr;
  i32 tex_tran_record = 0;  // 0 not looked up, -1 none

  // ---- batched drawing of the model's actors (actor_batch.cpp) ----
  void build_batches();
  // 1: handled (queued, or nothing to draw in this pass); 0: the caller
  // draws the actor itself.
  i32 queue_draw(Actor* actor, View3D* view, i32 pass, ActorBatchList* list);
  // level 0..4, or -1 for every level and leaving the list.
  void flush(View3D* view, i32 pass, i32 level);

  // The bone count `bone_map` was made for.
  i32 bone_map_count = 0;

 private:
  // Leaves the batch list the definition is in.
  void unlink_batch();
  // Joins `list` (flushed at its end) unless already in it.
  void join_batch_list(ActorBatchList* list);
  // Queues a placed actor of its own look; 0 when it must draw alone.
  i32 queue_own_look(Actor& actor, View3D* view, i32 pass, i32 level, Plane& p, const Plane& m, ActorBatchList* list);
  void flush_looks(View3D* view, i32 pass, i32 level);
  void free_look_batches();
  // The path and kind a load asks for.
  static u16 kind_of(const char* ext);
  // The set's own tree as the model's, when its keys are relative.
  bool take_set_tree(const AnimDef& anim);
  // Links the model's nodes by its tree (relative keys) and builds the map.
  void match_bones(const AnimDef& anim);
  void free_bone_map();
};

// A static model's file name without its ".SMO" (in any case): tables and
// scripts name the file whole, and the definition adds the extension.
std::string static_model_base(const char* file_name);
