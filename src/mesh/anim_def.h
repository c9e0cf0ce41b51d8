#pragma once
// Animation sets: every animation of one family of skinned models. All
// clips of a set share one time line; each bone has one track of keyed
// transforms and a clip is a named time range on that line. A set also
// carries optional per-material colour and opacity tracks, a few extra
// records that only the compiled file keeps, and the bone tree its keys
// belong to.
//
// A set comes from up to three files sharing a folder and base name:
// ".AM2" (authored: clips, matrix keys, material block), ".AM3" (the bone
// tree) and ".AMT" (compiled: rotation and translation keys, optionally
// already relative to the parent bone). Each is an archive record found
// through the model directory or a loose file. Counts that do not fit the
// bytes of a file end the program with a report naming the file.
//
// Poses are evaluated into the bone nodes of a mesh (anim_pose.cpp): the
// keys around the clip time are found per track (a small window around the
// key found last frame, else an interpolation search), interpolated,
// optionally cross-faded from a captured pose, and written into the nodes'
// local matrices. Evaluation allocates nothing.
//
// Main thread only. Sets are read-only while poses are evaluated.
#include "core/record_layout.h"
#include "gfx/matrix4.h"
#include "platform/types.h"

class Actor;
class BoneTree;
class ByteReader;
class ByteWriter;
class File;
class FileMem;
class Plane;

// One key of a bone track (also the key record of the compiled file): a
// time on the set's line in ms, a unit quaternion (x, y, z, w) and a
// translation.
struct BoneKey {
  static constexpr u32 kSize = 32;
  float time;
  float rotation[4];
  float translation[3];

  // rotation from the upper 3 x 3 of m, translation from its fourth row.
  void from_matrix(float key_time, const Matrix4& m);
  // The rotation matrix with the translation in the fourth row.
  void to_matrix(Matrix4& out) const;
  // Time and translation linearly, rotation along the shorter arc; f 0 is
  // a, 1 is b.
  void interpolate(const BoneKey& a, const BoneKey& b, float f);
  KV_RECORD_MEMBERS
};

struct BoneTrack {
  i32 key_count;
  BoneKey* keys;  // in increasing time
};

// Colour components 0 to 1.
struct ColorKey {
  static constexpr u32 kSize = 16;
  float time, red, green, blue;
  KV_RECORD_MEMBERS
};

struct AlphaKey {
  static constexpr u32 kSize = 8;
  float time, alpha;
  KV_RECORD_MEMBERS
};

struct ColorTrack {
  i32 count;
  ColorKey* keys;
};

struct AlphaTrack {
  i32 count;
  AlphaKey* keys;
};

struct AnimClip {
  static constexpr int kNameSize = 50;
  char name[kNameSize + 1];
  u8 user_flag;    // 0 after loading; set_clip_info sets it
  i32 user_value;  // from the file, read by game code
  float start;     // ms on the set's line
  float end;
  float get_duration() const { return end - start; }
};

// Kept with the set and written back to compiled files; nothing else reads
// it. bone -999 for none.
struct AnimExtraRecord {
  static constexpr int kNameSize = 50;
  u32 value;
  i32 bone;
  char name[kNameSize + 1];
  u8 flag;
};

struct AnimExtraList {
  i32 count;
  AnimExtraRecord* records;
};

// Stored records of the two set files.
struct AnimClipImage {  // 62 bytes
  static constexpr u32 kSize = 62;
  char name[AnimClip::kNameSize];
  i32 user_value;
  float start;
  float end;
  KV_RECORD_MEMBERS
};

// A key of the authored file: the time, then the first three columns of
// the 4 x 4 transform (row vectors), column after column: element (row r,
// column c) is f[4c + r]; the fourth column is (0, 0, 0, 1).
struct AnimMatrixKeyImage {  // 52 bytes
  static constexpr u32 kSize = 52;
  float time;
  float f[12];
  KV_RECORD_MEMBERS
  static AnimMatrixKeyImage from_matrix(float key_time, const Matrix4& m);
  Matrix4 matrix() const;
};

struct AnimExtraImage {  // 59 bytes; bone -1 for none
  static constexpr u32 kSize = 59;
  u32 value;
  i32 bone;
  char name[AnimExtraRecord::kNameSize];
  u8 flag;
  KV_RECORD_MEMBERS
};

// The keys around a time: a alone (f 0) at or outside the track's ends,
// both with a.time <= t <= b.time inside, none for an empty track.
template <typename Key>
struct KeyPair {
  const Key* a = nullptr;
  const Key* b = nullptr;
  float f = 0;
};

class AnimDef {
 public:
  static constexpr i32 kMaxSubs = 25;
  static constexpr int kFolderSize = 256;
  static constexpr int kNameSize = 32;
  // Tags of the extension blocks.
  static constexpr i32 kEndTag = 0;
  static constexpr i32 kMaterialTag = 1;
  // `state`
  static constexpr u8 kEmpty = 0;
  static constexpr u8 kHeaders = 1;  // the clip table only
  static constexpr u8 kLoaded = 2;

  AnimDef() = default;
  ~AnimDef() { release(false); }
  AnimDef(const AnimDef&) = delete;
  AnimDef& operator=(const AnimDef&) = delete;

  // ---- files (anim_files.cpp) ----
  // folder ends in a separator. Nothing when loaded (or, for a headers-only
  // load, when the clip table is there). A missing ".AM2" is fatal.
  void load(const char* folder, const char* name, bool headers_only);
  // The same with the authored file and the tree from open memory streams
  // (am3 may be null); their names stand in for the loose files when the
  // compiled file's time is compared.
  void load_from_streams(FileMem& am2, FileMem* am3, const char* folder, const char* name, bool headers_only);
  // Reads folder + name + ".AM3" into a new tree: 1 when one was read.
  int load_bone_tree(const char* folder, const char* name);
  // The compiled form of a loaded set: 1, or 0 (nothing written) when the
  // set is not loaded, has more clips than the file's 16-bit count holds,
  // or the file refused a write.
  int write_compiled(File& file) const;
  bool write_compiled(ByteWriter& out) const;

  // ---- the set (anim_def.cpp) ----
  // The new sub-definition's number (1 to 25); 0, and nothing stored, when
  // the set already holds 25.
  i16 add_sub_definition(const char* folder, const char* name, bool headers_only);
  // Null outside 1 .. subdef_count.
  AnimDef* get_sub_definition(i16 number) const;
  // Destroys it and moves later ones down a number; false outside
  // 1 .. subdef_count.
  bool remove_sub_definition(i16 number);
  // Turns model-space keys into keys relative to the parent bone, once, by
  // the bone tree; returns 1.
  int make_keys_relative();
  // keep_headers false: empty (state 0, sub-definitions destroyed); true:
  // the clip table and the empty tracks stay (state 1).
  AnimDef* release(bool keep_headers);
  // user_value and user_flag of the named clip (null: every clip) or of a
  // 1-based clip number.
  void set_clip_info(const char* clip_name, i32 value, u8 flag);
  void set_clip_info(i32 clip_number, i32 value, u8 flag);
  // 32 x the number of bone keys.
  u32 key_bytes() const;
  // Drops keys that interpolating their neighbours reproduces (within
  // 0.003 on the quaternion, 0.03 on the translation), keeping at least one
  // key every 250 ms.
  void reduce_keys();
  // Room for n more keys at the end of a track; the index of the first.
  static i32 append_keys(BoneTrack& track, i32 n);
  // Background loads are never started, so a set is always idle.
  bool is_idle() const { return true; }

  // ---- lookup and poses (anim_pose.cpp) ----
  // The clip number (1-based) and the sub-definition that holds it (0 this
  // set), both 0 when not found. A set without clips searches nothing.
  // Owner type and object are handed down and change nothing.
  void find_animation(u16& number, u16& sub, const char* clip_name, u8 owner_type, const Actor* owner) const;
  u16 find_animation_number(const char* clip_name, u8 owner_type, const Actor* owner) const;
  // The 1-based clip number in this set only, 0 when absent.
  u32 find_clip(const char* clip_name) const;
  // Clip `number` of this set (sub 0) or of sub-definition `sub`; null
  // outside the ranges.
  AnimClip* get_animation(u32 number, u16 sub) const;
  // Poses the mesh's bone nodes for `time` ms after the clip started. With
  // a bone map, track i drives node bone_map[i] (-999: none), else node i;
  // nodes outside the mesh are skipped. blend_keys (one per node) is the
  // pose captured at the start, cross-faded from during the first cycle.
  // hints (one per node) hold the keys found last call for the set in
  // *hint_owner. A clip or sub-definition number out of range does
  // nothing. Also tints the mesh's materials from the material tracks.
  // With a node mask (a bit a node), only the nodes it holds are posed.
  void evaluate_pose(Plane* mesh, u32 clip, i16 sub, float time, bool loop, const i32* bone_map, BoneKey* blend_keys,
                     float blend_time, const AnimDef** hint_owner, i32* hints, const u64* node_mask = nullptr);
  // The keys around t; hint in: the key found last time (-1: none), out:
  // the key found now.
  static KeyPair<BoneKey> find_keys(const BoneTrack& track, float t, i32& hint);
  static KeyPair<ColorKey> find_color_keys(const ColorTrack& track, float t);
  static KeyPair<AlphaKey> find_alpha_keys(const AlphaTrack& track, float t);

  // Fields, in the order of the set record.
  u8 state = kEmpty;
  u8 load_step = 0;
  u16 owner_id = 0;
  u16 owner_word = 0;
  char folder[kFolderSize + 1] = {};
  char name[kNameSize + 1] = {};
  i32 track_count = 0;
  i32 clip_count = 0;
  u8 header_a[4] = {};
  u8 header_b[4] = {};
  AnimClip* clips = nullptr;
  i32* clip_order = nullptr;  // 0-based clip indices sorted by name
  BoneTrack* tracks = nullptr;
  BoneTree* bone_tree = nullptr;
  i32 keys_relative = 0;
  i16 subdef_count = 0;
  u8 is_sub = 0;
  i32 material_count = 0;
  ColorTrack* color_tracks = nullptr;
  AlphaTrack* alpha_tracks = nullptr;
  // How many tracks the colour and alpha arrays were made with (a later
  // material block may name fewer or more materials).
  i32 color_track_count = 0;
  i32 alpha_track_count = 0;
  AnimExtraList* extra_records = nullptr;
  AnimDef* subs[kMaxSubs] = {};

 private:
  friend class AnimFileReader;
  void remember_source(const char* folder, const char* name);
  void make_clip_order();
  void free_material_tracks();
  void free_extra_records();
  void destroy_subs();
  void convert_to_parent(i32 bone, i32 parent);
  void write_material_block(ByteWriter& out) const;
};
