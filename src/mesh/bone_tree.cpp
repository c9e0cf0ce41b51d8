/*
 * Builds skeletons as arrays of nodes linked by index, and keeps the global table that turns bone
 * names into numeric ids. Loading first checks and collects the whole stream, then makes the
 * nodes, gets an id for each name from the table and links children to parents. Matching two trees
 * compares only these ids, so both must have been loaded against the same table contents. Emptying
 * the table makes the ids held by existing trees meaningless.
 */
#include "mesh/bone_tree.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/file.h"
#include "core/mem.h"
#include "mesh/model_stream.h"
#include "platform/ascii_text.h"

// The offsets are those of the packed file record: 4 bytes of index and 50 of name put child_count
// at 54, and the record ends at 58. A plain struct copy would not fit, because alignment normally
// moves child_count to 56 in memory.
#define KV_BONE_RECORD_LAYOUT(F, Z) \
  F(0, bone_index)                  \
  F(4, name)                        \
  F(54, child_count)
KV_RECORD_DEFINE(BoneRecordImage, BoneRecordImage::kSize, KV_BONE_RECORD_LAYOUT)

BoneNameRes bone_name_res;

// Only the names are used by init; ids come from the position in the list. An entry put in the
// middle would shift the later ids away from constants such as kBoneRoot.
const BoneNameRecord kBuiltInBoneNames[kBuiltInBoneNameCount] = {
    {1, "bip01 head"},    {2, "bip01 L Hand"},     {3, "bip01 R Hand"},   {4, "bip01"},
    {5, "Bone Eyebrows"}, {6, "Bone Eyes"},        {7, "Bone Upper Lip"}, {8, "Bone Lower Lips"},
    {9, "Bone Smile"},    {10, "Bone Middle Jaw"}, {11, "Bone Jaw"},
};

namespace {

constexpr u32 kRecordSize = BoneRecordImage::kSize;

// A name as the table keeps it: cut at 50 characters.
struct CutName {
  // A search has to cut its text just as add does. Otherwise a 60-character name would never equal
  // its stored 50 characters, and find_or_add would register it again on each call.
  explicit CutName(const char* text) { copy_text(text_, sizeof text_, text); }
  const char* c_str() const { return text_; }
  char text_[BoneNameRecord::kNameSize + 1];
};

}  // namespace

// ---------------------------------------------------------------------------
// BoneTree

BoneTree::BoneTree(const BoneTree& source) : bone_count(source.bone_count) {
  if (!source.storage) return;
  const u32 bytes = u32(bone_count + 1) * u32(sizeof(BoneTreeNode));
  storage = static_cast<BoneTreeNode*>(MEM_ADD(bytes));
  // Links are indices, not pointers, so a byte copy gives a complete tree; only nodes has to be
  // set to the new block.
  std::memcpy(storage, source.storage, bytes);
  nodes = storage + 1;
}

void BoneTree::create(i32 count) {
  free();
  if (count < 0) count = 0;
  bone_count = count;
  storage = static_cast<BoneTreeNode*>(MEM_ADD_CLEAR(u32(count + 1) * u32(sizeof(BoneTreeNode))));
  nodes = storage + 1;
  // Starts at -1 to set up the root node as well. Cleared memory is not enough, since a link of 0
  // would mean bone 0.
  for (i32 i = -1; i < count; ++i) nodes[i] = BoneTreeNode{i, 0, kNoBone, kNoBone, kNoBone, kNoBone, kNoBone};
}

void BoneTree::free() {
  if (storage) MEM_DEL(storage);
  storage = nodes = nullptr;
  bone_count = 0;
}

int BoneTree::load(FileMem& stream) {
  ModelStream in(stream);
  if (!in.valid()) {
    free();
    return 0;
  }
  return load(in.in);
}

int BoneTree::load(ByteReader& in) {
  free();
  const i32 record_count = in.take_i32();
  // A record takes at least 58 bytes, so 580 bytes left allow at most 10 records. This bounds the
  // reserve below by the real size of the data.
  if (!in.ok() || record_count < 0 || record_count >= kMaxBones || u64(record_count) > in.remaining() / kRecordSize)
    return 0;
  // Everything is checked before the tree is made: a refused file leaves
  // no tree.
  i32 count = record_count;
  std::vector<std::pair<i32, std::string>> names;
  std::vector<std::pair<i32, i32>> links;  // (child, parent)
  names.reserve(size_t(record_count));
  for (i32 r = 0; r < record_count; ++r) {
    BoneRecordImage rec;
    if (!rec.read(in) || rec.bone_index < 0 || rec.bone_index >= kMaxBones) return 0;
    // The tree grows to cover the highest index seen: 3 records that mention child 7 give 8 bones,
    // and those without a record stay unnamed.
    count = std::max(count, rec.bone_index + 1);
    // A name may fill all 50 bytes without a terminator, hence the bounded length.
    names.emplace_back(rec.bone_index, std::string(rec.name, strnlen(rec.name, sizeof rec.name)));
    if (rec.child_count < 0 || u64(rec.child_count) > in.remaining() / 4) return 0;
    for (i32 c = 0; c < rec.child_count; ++c) {
      const i32 child = in.take_i32();
      if (child < 0 || child >= kMaxBones) return 0;
      count = std::max(count, child + 1);
      links.emplace_back(child, rec.bone_index);
    }
  }
  if (!in.ok()) return 0;
  create(count);
  for (const auto& [bone, name] : names) nodes[bone].name_id = bone_name_res.find_or_add(name.c_str());
  // Puts all bones under the root first, so a bone that no record lists as a child ends as a
  // top-level bone.
  for (i32 i = 0; i < count; ++i) set_parent(i, kRootBone);
  // Each insertion goes to the front, so children listed as 1, 2, 3 end up linked 3, 2, 1. A child
  // listed under two parents stays with the later one.
  for (const auto& [child, parent] : links) set_parent(child, parent);
  return 1;
}

void BoneTree::set_parent(i32 bone, i32 parent_bone) {
  if (!valid(bone) || (parent_bone != kNoBone && !node(parent_bone))) return;
  BoneTreeNode& b = nodes[bone];
  // A bone already under this parent keeps its place in the list.
  if (b.parent == parent_bone) return;
  // Takes the bone out of its old list. A missing neighbour means the bone was at that end, so the
  // parent's first or last link is mended instead.
  if (b.parent != kNoBone) {
    BoneTreeNode& old = nodes[b.parent];
    if (b.next_sibling != kNoBone)
      nodes[b.next_sibling].prev_sibling = b.prev_sibling;
    else
      old.last_child = b.prev_sibling;
    if (b.prev_sibling != kNoBone)
      nodes[b.prev_sibling].next_sibling = b.next_sibling;
    else
      old.first_child = b.next_sibling;
    b.parent = b.prev_sibling = b.next_sibling = kNoBone;
  }
  if (parent_bone == kNoBone) return;
  BoneTreeNode& p = nodes[parent_bone];
  // The old first child must be saved here before p.first_child is overwritten below.
  b.next_sibling = p.first_child;
  if (p.first_child != kNoBone)
    nodes[p.first_child].prev_sibling = bone;
  else
    p.last_child = bone;
  p.first_child = bone;
  b.prev_sibling = kNoBone;
  b.parent = parent_bone;
}

i32 BoneTree::link(i32 bone, i32 BoneTreeNode::*field) const {
  // Unlike valid, this accepts -1, so the top-level bones can be walked from the root node.
  return nodes && bone >= -1 && bone < bone_count ? nodes[bone].*field : kNoBone;
}

i32 BoneTree::find_bone(u32 id) const {
  // Id 0 marks unnamed bones; without this test the first unnamed one would be returned.
  if (id == 0) return kNoBone;
  for (i32 i = 0; i < bone_count; ++i)
    if (nodes[i].name_id == id) return i;
  return kNoBone;
}

i32 BoneTree::find_bone_by_name(const char* name) const {
  const u32 id = name ? bone_name_res.find(name) : 0;
  return id ? find_bone(id) : kNoBone;
}

const char* BoneTree::bone_name(i32 bone) const {
  return valid(bone) ? bone_name_res.name_of(nodes[bone].name_id) : "";
}

bool BoneTree::has_names() const {
  for (i32 i = 0; i < bone_count; ++i)
    if (nodes[i].name_id) return true;
  return false;
}

int BoneTree::needs_map(const BoneTree& other) const {
  if (other.bone_count > bone_count) return 1;
  bool mismatch = false;
  for (i32 i = 0; i < other.bone_count; ++i) {
    const u32 id = other.nodes[i].name_id;
    // Unnamed bones of the other tree are not compared. Id 7 against id 9 at the same index is a
    // mismatch.
    if (id && id != nodes[i].name_id) {
      mismatch = true;
      break;
    }
  }
  if (!has_names()) return 0;
  return other.has_names() && mismatch ? 1 : 0;
}

void BoneTree::match_bones(i32* map, const BoneTree& other) const {
  if (!map) return;
  if (has_names() && other.has_names()) {
    for (i32 i = 0; i < other.bone_count; ++i) {
      const u32 id = other.nodes[i].name_id;
      map[i] = id ? find_bone(id) : kNoBone;
    }
    return;
  }
  // Without names on both sides bones pair by index: 5 bones against 3 here give 0, 1, 2, -999,
  // -999.
  for (i32 i = 0; i < other.bone_count; ++i) map[i] = i < bone_count ? i : kNoBone;
}

// ---------------------------------------------------------------------------
// BoneNameRes

void BoneNameRes::init(const BoneNameRecord* records, i32 count) {
  deinit();
  for (i32 i = 0; records && i < count; ++i) add(records[i].name);
  sorted_ = 1;
}

void BoneNameRes::deinit() {
  if (sorted_ids_) MEM_DEL(sorted_ids_);
  sorted_ids_ = nullptr;
  // Has to go to 0 together with the pointer, or the next add would skip the allocation and write
  // through null.
  index_capacity_ = 0;
  records_.release();
  sorted_ = 0;
}

// Gives the first place whose name does not sort before the text, or the table size when all do.
// The caller must still test for equality.
i32 BoneNameRes::lower_bound(const char* text) const {
  i32 lo = 0, hi = records_.size();
  while (lo < hi) {
    const i32 mid = lo + (hi - lo) / 2;
    if (compare_nocase(records_[i32(sorted_ids_[mid]) - 1].name, text) < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

u32 BoneNameRes::find(const char* text) const {
  if (!text || records_.empty()) return 0;
  const CutName name(text);
  const i32 at = lower_bound(name.c_str());
  if (at >= records_.size()) return 0;
  const u32 id = sorted_ids_[at];
  return equal_nocase(records_[i32(id) - 1].name, name.c_str()) ? id : 0;
}

u32 BoneNameRes::add(const char* text) {
  const CutName name(text);
  BoneNameRecord& rec = records_.emplace_back();
  rec.id = u32(records_.size());
  copy_text(rec.name, sizeof rec.name, name.c_str());
  const u32 n = u32(records_.size());
  // Grows with 30 spare slots: the first name makes room for 31, and the 32nd raises it to 62.
  if (n > index_capacity_) {
    index_capacity_ = n + kGrowth;
    sorted_ids_ = static_cast<u32*>(MEM_RESIZE(sorted_ids_, index_capacity_ * u32(sizeof(u32))));
  }
  // The new id is not in the index yet: search the n - 1 that are.
  i32 lo = 0, hi = i32(n) - 1;
  while (lo < hi) {
    const i32 mid = lo + (hi - lo) / 2;
    // The <= puts a new name after equal ones, so find keeps returning the oldest id.
    if (compare_nocase(records_[i32(sorted_ids_[mid]) - 1].name, rec.name) <= 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  std::memmove(sorted_ids_ + lo + 1, sorted_ids_ + lo, size_t(i32(n) - 1 - lo) * sizeof(u32));
  sorted_ids_[lo] = rec.id;
  return rec.id;
}

u32 BoneNameRes::find_or_add(const char* text) {
  if (!text) return 0;
  const u32 id = find(text);
  return id ? id : add(text);
}

const BoneNameRecord* BoneNameRes::record(u32 id) const {
  return id >= 1 && id <= u32(records_.size()) ? &records_[i32(id) - 1] : nullptr;
}

const char* BoneNameRes::name_of(u32 id) const {
  const BoneNameRecord* r = record(id);
  return r ? r->name : "";
}
