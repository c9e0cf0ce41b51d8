#pragma once
// The geometry of one model definition: the main mesh of one of three kinds
// (static, skinned, sprite), up to four lower levels of detail, two optional
// companions (the "#S" mesh and the "#V" shadow volume), the bounding sphere
// and box, and an optional bone tree.
//
// A set is filled from its files at once (load) or step by step from
// background reads (start_load, then step once a frame until idle). Files
// are named folder + base + extension; level i (1 to 4) is base + "#" +
// (i + 1), the companions base + "#S" and base + "#V" (a skinned set's "#V"
// is always a static ".SMO"). The blocking load cuts a "#n" suffix off the
// base and then skips the levels up to n - 1; the background load keeps the
// whole base. Each file is an archive record the model directory names, or
// the loose file.
//
// A missing or refused main file leaves the set loaded without a main mesh
// (the definition's failure rule); missing levels and companions are
// skipped.
//
// Main thread only; background reads complete on the file worker and are
// only polled here.
#include <string>

#include "gfx/bound_box.h"
#include "platform/types.h"

class AsyncFile;
class BoneTree;
class FileMem;
class Plane;
class Skin;
class SpriteDef;
struct SkinnedLoadState;
struct StaticLoadState;

// A model file's path in pieces. With a cut level, a base ending in "#n"
// loses it and `first_level` is n - 1 (the levels up to it are skipped).
struct ModelFileNames {
  std::string folder;  // with its separator
  std::string base;
  std::string ext;
  i32 first_level = 0;
  // Level i (1 to 4): base + "#" + (i + 1) + ext.
  std::string level(i32 i) const;
  // base + suffix + ext (".SMO" with force_static).
  std::string companion(const char* suffix, bool force_static) const;
};
ModelFileNames split_model_path(const char* file_path, bool cut_level);

// The plane borrows `from`'s node set; a plane with more nodes than that
// set counts no more than it has (its skin then refuses to deform it).
void adopt_node_set(Plane& plane, const Plane& from);

class ModelSet {
 public:
  // Model kinds.
  static constexpr u16 kStatic = 0;
  static constexpr u16 kSkinned = 1;
  static constexpr u16 kSprite = 2;
  // The wanted-files mask: bit i - 1 asks for level i.
  static constexpr u16 kWantLevels = 0x000F;
  static constexpr u16 kWantShadowMesh = 0x0100;    // "#S"
  static constexpr u16 kWantShadowVolume = 0x0200;  // "#V"
  static constexpr i32 kLevels = 4;
  static constexpr int kNameSize = 32;
  static constexpr int kPathSize = 260;
  // Levels switch no nearer than this.
  static constexpr float kMinLevelDistance = 500.0f;

  ModelSet() = default;
  ~ModelSet() { release(); }
  ModelSet(const ModelSet&) = delete;
  ModelSet& operator=(const ModelSet&) = delete;

  // Finishes a running background load first; nothing when loaded.
  void load(const char* file_path, u16 model_kind, u8 skinned_flag, u16 wanted);
  // Nothing when loaded (or already loading).
  void start_load(const char* file_path, u16 model_kind, u8 skinned_flag, u16 wanted);
  // One step of a background load; never waits for a read.
  void step();
  // Wraps the plane (not copied, owned from now on) as a static model; the
  // sphere is taken, or computed from the mesh when null.
  void init_from_plane(Plane* plane, const BoundSphere* sphere);
  // A model of a copy of the plane (sharing its geometry with `share`).
  void clone_from_plane(const char* file_path, u16 model_kind, const Plane& plane, bool share);
  // Ends a running background load, deleting what it made.
  void release_pending();
  void release();

  bool is_idle() const { return load_state == 0; }
  bool is_static() const { return kind == kStatic; }
  // The plane drawn for the model: the main mesh's geometry source when it
  // shares one.
  Plane* base_plane() const;

  // 0 when neither the model directory nor the disk has the file, else the
  // tree reader's result.
  int load_bone_tree(const char* tree_path);
  int read_bone_tree(FileMem& file);
  // 0 when the other tree's bone count differs from the main mesh's node
  // count; else a copy and 1.
  int copy_bone_tree(const BoneTree& other);
  // Hangs the main mesh's nodes as the tree says, once; 1.
  int link_bones();

  // Fields, in the order of the set record.
  u8 loaded = 0;
  u8 load_state = 0;
  u16 kind = kStatic;
  char name[kNameSize + 1] = {};
  Plane* main = nullptr;
  Skin* skin = nullptr;
  SpriteDef* sprite = nullptr;
  u32 bounds_from_mesh = 0;
  float centre[3] = {};
  float radius = 0;
  float box[6] = {};  // minimum x, y, z, then maximum
  BoneTree* bones = nullptr;
  u32 bones_linked = 0;
  char path[kPathSize + 1] = {};
  AsyncFile* pending_files[kLevels + 1] = {};  // the main file, then levels 1 to 4
  AsyncFile* pending_s_file = nullptr;
  AsyncFile* pending_v_file = nullptr;
  Plane* pending_plane = nullptr;
  Skin* pending_skin = nullptr;
  StaticLoadState* reader_state = nullptr;
  SkinnedLoadState* skinned_reader_state = nullptr;
  u16 want = 0;
  u8 skin_flag = 0;

 private:
  // The parts of the blocking load.
  void load_mesh(const char* file_path, const ModelFileNames& n);
  void load_sprite(const char* file_path);
  // A whole main mesh from its image (with its skin when mesh_skin is
  // given); null when the reader refuses it.
  Plane* read_mesh(const u8* data, size_t size, Skin** mesh_skin, u8 flag);
  static void keep_buffers_for_format(Plane& mesh);
  void read_level(i32 level, const u8* data, size_t size);
  void attach_shadow_mesh(const u8* data, size_t size);
  void attach_shadow_volume(const u8* data, size_t size, const char* file_path);
  // The sprite set from its text; false when the text is no sprite.
  bool build_sprite(const u8* text, u32 size, u8 background_textures);
  // The main mesh's level count (its present levels) and distance.
  void set_levels();
  void bounds_from_plane();
  void bounds_from_skin();
  void bounds_from_sprite();

  // The background load (model_set_background.cpp).
  void step_sprite();
  void step_level(i32 level, i32 stage);
  // Runs the level's resumable reader once: 1 done, 0 refused, -1 more.
  int run_reader(i32 level);
  void finish_levels();
  void step_companions();
  void end_background(bool complete);
};
