#pragma once
// Skeletons: numbered bones linked into first-child / next-sibling lists
// under one root node, each bone named by an id of the global bone name
// table. Animation sets and skinned models read their trees from ".AM3"
// files; two trees are matched by name id into a bone map that says which
// model bone each animation track drives.
//
// -999 means no bone throughout (links, maps, lookups); -1 as a parent is
// the root node, so a bone with parent -1 is a top-level bone.
#include "core/heap_array.h"
#include "core/record_layout.h"
#include "platform/bytes.h"
#include "platform/types.h"

class FileMem;

inline constexpr i32 kNoBone = -999;
inline constexpr i32 kRootBone = -1;

struct BoneTreeNode {
  i32 index;
  u32 name_id;  // 0: no name
  i32 parent;
  i32 prev_sibling;
  i32 next_sibling;
  i32 last_child;
  i32 first_child;
};

// The fixed head of a bone record of an ".AM3" file (i32 bone_index,
// name[50], i32 child_count); child_count i32 child indices follow.
struct BoneRecordImage {
  static constexpr u32 kSize = 58;
  static constexpr int kNameSize = 50;
  i32 bone_index;
  char name[kNameSize];
  i32 child_count;
  KV_RECORD_MEMBERS
};

class BoneTree {
 public:
  // Bone and child indices of a file must lie below this.
  static constexpr i32 kMaxBones = 65536;

  BoneTree() = default;
  BoneTree(const BoneTree& source);
  BoneTree& operator=(const BoneTree&) = delete;
  ~BoneTree() { free(); }

  // count bones, all unlinked and unnamed (the old nodes are freed).
  void create(i32 count);
  void free();

  // Reads the ".AM3" format from the stream's position: 1, or 0 for a
  // malformed tree (a negative or too large index, a record cut short),
  // after which the tree holds no bones.
  int load(FileMem& stream);
  int load(ByteReader& in);

  // Moves `bone` to the front of `parent`'s child list (-1 the root node,
  // -999 unlinks it). Indices outside the tree are ignored.
  void set_parent(i32 bone, i32 parent);
  // Links of a bone; -999 outside the tree.
  i32 parent(i32 bone) const { return link(bone, &BoneTreeNode::parent); }
  i32 first_child(i32 bone) const { return link(bone, &BoneTreeNode::first_child); }
  i32 last_child(i32 bone) const { return link(bone, &BoneTreeNode::last_child); }
  i32 prev_sibling(i32 /*bone*/, i32 child) const { return link(child, &BoneTreeNode::prev_sibling); }
  i32 next_sibling(i32 /*bone*/, i32 child) const { return link(child, &BoneTreeNode::next_sibling); }

  // The lowest bone with that name id, -999 when none (also for id 0).
  i32 find_bone(u32 name_id) const;
  // By text through the name table, without registering it; -999 when the
  // name was never registered.
  i32 find_bone_by_name(const char* name) const;
  // "" for an unnamed bone or one outside the tree.
  const char* bone_name(i32 bone) const;
  u32 name_id(i32 bone) const { return valid(bone) ? nodes[bone].name_id : 0; }

  // 1 when `other` (an animation set's tree) cannot drive this tree (a
  // model's) bone for bone.
  int needs_map(const BoneTree& other) const;
  // map[i] for every bone i of `other`: this tree's bone of the same name
  // (-999 when none), or i itself when either tree is unnamed. The caller
  // gives room for other.bone_count entries.
  void match_bones(i32* map, const BoneTree& other) const;

  bool valid(i32 bone) const { return nodes && bone >= 0 && bone < bone_count; }
  bool has_names() const;

  i32 bone_count = 0;
  BoneTreeNode* storage = nullptr;  // bone_count + 1 nodes, the root first
  BoneTreeNode* nodes = nullptr;    // storage + 1: nodes[-1] is the root node

 private:
  i32 link(i32 bone, i32 BoneTreeNode::*field) const;
  BoneTreeNode* node(i32 i) { return nodes && i >= -1 && i < bone_count ? &nodes[i] : nullptr; }
};

// One entry of the bone name table: ids count from 1 in order of
// registration; names are cut at 50 characters.
struct BoneNameRecord {
  static constexpr int kNameSize = 50;
  u32 id;
  char name[kNameSize + 1];
};

// The global table of bone names. Ids never change and names are never
// removed until deinit; lookups ignore case (letters fold to lower case).
class BoneNameRes {
 public:
  static constexpr i32 kGrowth = 30;

  constexpr BoneNameRes() = default;
  ~BoneNameRes() { deinit(); }
  BoneNameRes(const BoneNameRes&) = delete;
  BoneNameRes& operator=(const BoneNameRes&) = delete;

  // Empties the table, then registers the names of the given records in
  // order (ids 1 to count).
  void init(const BoneNameRecord* records, i32 count);
  void deinit();
  bool initialised() const { return sorted_ != 0; }

  // 0 when the name is not registered.
  u32 find(const char* text) const;
  // Registers the name (cut at 50 characters) under the next id.
  u32 add(const char* text);
  // 0 for null; else the id, registering the name when new.
  u32 find_or_add(const char* text);
  // "" for id 0 or an unknown id.
  const char* name_of(u32 id) const;
  // Null for id 0 or an unknown id.
  const BoneNameRecord* record(u32 id) const;
  i32 count() const { return records_.size(); }

 private:
  // The place where a name sorts in sorted_ids_ and whether it is there.
  i32 lower_bound(const char* text) const;

  HeapArray<BoneNameRecord> records_{kGrowth, "engine-source\\gx3d\\bonetree"};
  u32 index_capacity_ = 0;
  u32* sorted_ids_ = nullptr;
  u32 sorted_ = 0;
};

extern BoneNameRes bone_name_res;

// The names the game looks bones up by, registered at start-up as ids 1 to
// 11 (1 the head, 2 and 3 the hands, 4 the skeleton's root).
inline constexpr i32 kBuiltInBoneNameCount = 11;
extern const BoneNameRecord kBuiltInBoneNames[kBuiltInBoneNameCount];
inline constexpr u32 kBoneHead = 1;
inline constexpr u32 kBoneLeftHand = 2;
inline constexpr u32 kBoneRightHand = 3;
inline constexpr u32 kBoneRoot = 4;

// For a run outside the game (a tool), which has no bone-name table of its
// own: the built-in names serve while the object lives.
class BuiltInBoneNames {
 public:
  BuiltInBoneNames() : own_(!bone_name_res.initialised()) {
    if (own_) bone_name_res.init(kBuiltInBoneNames, kBuiltInBoneNameCount);
  }
  ~BuiltInBoneNames() {
    if (own_) bone_name_res.deinit();
  }
  BuiltInBoneNames(const BuiltInBoneNames&) = delete;
  BuiltInBoneNames& operator=(const BuiltInBoneNames&) = delete;

 private:
  bool own_;
};
