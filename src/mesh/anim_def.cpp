// AnimDef: sub-definitions, the relative-key conversion, release and the
// small offered operations on a loaded set.
#include "mesh/anim_def.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "core/mem.h"
#include "mesh/bone_tree.h"
#include "platform/ascii_text.h"
#include "platform/math/mtk.h"

namespace {

// Manages what a loaded animation set holds and reworks its bone keys in place. make_keys_relative
// orders the bones by the tree and passes each to convert_to_parent; reduce_keys lets
// next_kept_key pick the keys that must stay and replaces the track's block. The set owns its
// tracks, clips, tree and sub-definitions, and release frees them, also from the destructor.
// Blocks from the MEM_ macros are freed through a helper that accepts null, while the tree and the
// sub-definitions are deleted as objects.
void anim_def_free_block(void* block) {
  if (block) MEM_DEL(block);
}

// Within 0.003 on each quaternion component (q or -q is the same turn) and
// 0.03 on each translation component.
bool reproduces(const BoneKey& got, const BoneKey& want) {
  // Each sign is followed over all four components, so a mixture of matching and negated ones is
  // refused. (0, 0, 0, 1) against (0, 0, 0, -1) passes as negated.
  bool same = true, negated = true;
  for (int i = 0; i < 4; ++i) {
    same = same && std::fabs(got.rotation[i] - want.rotation[i]) <= 0.003f;
    negated = negated && std::fabs(got.rotation[i] + want.rotation[i]) <= 0.003f;
  }
  if (!same && !negated) return false;
  // The negated comparison makes a NaN count as a mismatch, so such a key is kept.
  for (int i = 0; i < 3; ++i)
    if (!(std::fabs(got.translation[i] - want.translation[i]) <= 0.03f)) return false;
  return true;
}

// Not clamped: from 100 to 200, time 150 gives 0.5 and 250 gives 1.5. Two keys at the same time
// give 0, the earlier key.
float fraction_at(float from, float to, float t) {
  const float span = to - from;
  return span != 0 ? (t - from) / span : 0.0f;
}

// The farthest key j after i, less than 250.1 ms on, whose interpolation
// with i reproduces every key between them; i + 1 when there is none.
i32 next_kept_key(const BoneKey* keys, i32 count, i32 i) {
  i32 next = i + 1;
  // A failing j does not end the search, as a farther key may still fit. The window does end it,
  // which relies on increasing key times.
  for (i32 j = i + 2; j < count && keys[j].time - keys[i].time < 250.1f; ++j) {
    bool all = true;
    for (i32 k = i + 1; all && k < j; ++k) {
      BoneKey between;
      between.interpolate(keys[i], keys[j], fraction_at(keys[i].time, keys[j].time, keys[k].time));
      all = reproduces(between, keys[k]);
    }
    if (all) next = j;
  }
  return next;
}

}  // namespace

// The resize may move the block, so pointers into the track's keys do not survive the call. New
// keys are zeroed: 4 keys and n 3 return 4 and leave a count of 7.
i32 AnimDef::append_keys(BoneTrack& track, i32 n) {
  const i32 first = track.key_count;
  if (n <= 0) return first;
  track.keys = static_cast<BoneKey*>(MEM_RESIZE(track.keys, u32(first + n) * u32(sizeof(BoneKey))));
  std::memset(static_cast<void*>(track.keys + first), 0, size_t(n) * sizeof(BoneKey));
  track.key_count = first + n;
  return first;
}

void AnimDef::make_clip_order() {
  // An order that already exists is kept, so it has to be freed before a changed clip table can be
  // sorted again.
  if (clip_count <= 0 || clip_order) return;
  clip_order = static_cast<i32*>(MEM_ADD(u32(clip_count) * u32(sizeof(i32))));
  for (i32 i = 0; i < clip_count; ++i) clip_order[i] = i;
  std::sort(clip_order, clip_order + clip_count,
            [this](i32 a, i32 b) { return compare_nocase(clips[a].name, clips[b].name) < 0; });
}

i16 AnimDef::add_sub_definition(const char* from_folder, const char* base_name, bool headers_only) {
  // The animation table adds at most 25; a set has no room for more.
  if (subdef_count >= kMaxSubs) return 0;
  auto sub = std::make_unique<AnimDef>();
  sub->load(from_folder, base_name, headers_only);
  sub->owner_id = owner_id;
  sub->is_sub = 1;
  subs[subdef_count] = sub.release();
  // The slot index was the old count, the returned number is one higher: the first sub-definition
  // is number 1.
  return ++subdef_count;
}

AnimDef* AnimDef::get_sub_definition(i16 number) const {
  return number >= 1 && number <= subdef_count ? subs[number - 1] : nullptr;
}

bool AnimDef::remove_sub_definition(i16 number) {
  if (number < 1 || number > subdef_count) return false;
  delete subs[number - 1];
  // The 1-based number is also the index of the next entry. Removing 2 of 4 moves entries 2 and 3
  // to 1 and 2, and the vacated last one is cleared so no pointer is held twice.
  for (i32 i = number; i < subdef_count; ++i) subs[i - 1] = subs[i];
  subs[--subdef_count] = nullptr;
  return true;
}

void AnimDef::convert_to_parent(i32 bone, i32 parent) {
  if (bone < 0 || bone >= track_count) return;
  // A parent without keys (or the root node) is the identity.
  if (parent < 0 || parent >= track_count || tracks[parent].key_count == 0) return;
  const BoneTrack& p = tracks[parent];
  BoneTrack& child = tracks[bone];
  // Carried from one child key to the next, since both tracks run forward in time; starting at 1
  // keeps j - 1 valid. With parent keys at 0, 100 and 200, a child key at 150 stops at j = 2 with
  // fraction 0.5.
  i32 j = 1;
  for (i32 k = 0; k < child.key_count; ++k) {
    BoneKey& key = child.keys[k];
    Matrix4 parent_matrix;
    if (p.key_count == 1) {
      p.keys[0].to_matrix(parent_matrix);
    } else {
      while (key.time > p.keys[j].time && j + 1 < p.key_count) ++j;
      const BoneKey& before = p.keys[j - 1];
      const BoneKey& after = p.keys[j];
      const float f = fraction_at(before.time, after.time, key.time);
      // Also covers child keys outside the parent's range: before its first key the fraction is
      // negative, past its last it exceeds 1, and the end key is used as it stands.
      if (f <= 0.001f) {
        before.to_matrix(parent_matrix);
      } else if (f >= 0.999f) {
        after.to_matrix(parent_matrix);
      } else {
        BoneKey between;
        between.interpolate(before, after, f);
        between.to_matrix(parent_matrix);
      }
    }
    Matrix4 key_matrix, inverse, local;
    key.to_matrix(key_matrix);
    matrix_inverse(inverse, parent_matrix);
    // With row vectors the model-space key is local * parent, so the local one is the key times
    // the parent's inverse.
    matrix_multiply(local, key_matrix, inverse);
    key.from_matrix(key.time, local);
  }
}

int AnimDef::make_keys_relative() {
  // A second conversion would take the parent out of the keys again, so the flag stops it.
  if (keys_relative == 1) return 1;
  if (bone_tree && tracks) {
    // Post-order over every top-level bone's subtree: a parent is converted
    // after all its descendants, so each child meets its parent's
    // model-space keys. Pre-order listed, then walked backwards.
    std::vector<i32> order, stack;
    for (i32 r = bone_tree->first_child(kRootBone); r != kNoBone; r = bone_tree->next_sibling(kRootBone, r))
      stack.push_back(r);
    // The bone count bounds the walk even if the tree's links form a loop.
    while (!stack.empty() && i32(order.size()) < bone_tree->bone_count) {
      const i32 b = stack.back();
      stack.pop_back();
      order.push_back(b);
      for (i32 c = bone_tree->first_child(b); c != kNoBone; c = bone_tree->next_sibling(b, c)) stack.push_back(c);
    }
    // Bone 0 with children 1 and 2 is listed 0, 2, 1 and converted 1, 2, 0.
    for (auto it = order.rbegin(); it != order.rend(); ++it) convert_to_parent(*it, bone_tree->parent(*it));
  }
  keys_relative = 1;
  return 1;
}

// The key blocks go first, as their pointers live in the arrays freed after them.
void AnimDef::free_material_tracks() {
  for (i32 m = 0; color_tracks && m < color_track_count; ++m) anim_def_free_block(color_tracks[m].keys);
  for (i32 m = 0; alpha_tracks && m < alpha_track_count; ++m) anim_def_free_block(alpha_tracks[m].keys);
  anim_def_free_block(color_tracks);
  anim_def_free_block(alpha_tracks);
  color_tracks = nullptr;
  alpha_tracks = nullptr;
  color_track_count = alpha_track_count = 0;
  material_count = 0;
}

void AnimDef::free_extra_records() {
  if (!extra_records) return;
  anim_def_free_block(extra_records->records);
  anim_def_free_block(extra_records);
  extra_records = nullptr;
}

void AnimDef::destroy_subs() {
  while (subdef_count > 0) {
    // Deleting a sub-definition runs its own release, which destroys any it holds in turn.
    delete subs[subdef_count - 1];
    subs[--subdef_count] = nullptr;
  }
}

AnimDef* AnimDef::release(bool keep_headers) {
  // Everything held is freed whatever the state says, so a set whose load
  // stopped half way is released whole.
  delete bone_tree;
  bone_tree = nullptr;
  for (i32 i = 0; tracks && i < track_count; ++i) {
    anim_def_free_block(tracks[i].keys);
    tracks[i] = BoneTrack{0, nullptr};
  }
  free_material_tracks();
  free_extra_records();
  // Cleared so that keys loaded later are converted afresh.
  keys_relative = 0;
  if (keep_headers) {
    // Only a loaded set drops to the headers state; an empty one stays empty.
    if (state == kLoaded) state = kHeaders;
    return this;
  }
  anim_def_free_block(tracks);
  tracks = nullptr;
  track_count = 0;
  anim_def_free_block(clip_order);
  clip_order = nullptr;
  anim_def_free_block(clips);
  clips = nullptr;
  clip_count = 0;
  destroy_subs();
  state = kEmpty;
  return this;
}

void AnimDef::set_clip_info(const char* clip_name, i32 value, u8 flag) {
  if (!clip_name) {
    for (i32 c = 0; c < clip_count; ++c) set_clip_info(c + 1, value, flag);
    return;
  }
  // An unknown name gives clip number 0, which the numbered overload ignores.
  set_clip_info(i32(find_clip(clip_name)), value, flag);
}

void AnimDef::set_clip_info(i32 clip_number, i32 value, u8 flag) {
  if (clip_number < 1 || clip_number > clip_count || !clips) return;
  clips[clip_number - 1].user_value = value;
  clips[clip_number - 1].user_flag = flag;
}

// Counts this set's bone keys only, not those of its sub-definitions or the material tracks.
u32 AnimDef::key_bytes() const {
  u32 keys = 0;
  for (i32 i = 0; tracks && i < track_count; ++i) keys += u32(tracks[i].key_count);
  return keys * BoneKey::kSize;
}

void AnimDef::reduce_keys() {
  for (i32 i = 0; tracks && i < track_count; ++i) {
    BoneTrack& track = tracks[i];
    if (track.key_count < 3) continue;
    std::vector<i32> kept{0};
    // The first key is kept from the start and the last is where the loop ends, so the track's
    // time range stays. Three equal keys at 0, 50 and 100 ms keep 0 and 2.
    for (i32 k = 0; k < track.key_count - 1;) {
      k = next_kept_key(track.keys, track.key_count, k);
      kept.push_back(k);
    }
    // Nothing was dropped, so the old block stays.
    if (i32(kept.size()) == track.key_count) continue;
    auto* keys = static_cast<BoneKey*>(MEM_ADD(u32(kept.size()) * u32(sizeof(BoneKey))));
    for (size_t k = 0; k < kept.size(); ++k) keys[k] = track.keys[kept[k]];
    anim_def_free_block(track.keys);
    track.keys = keys;
    track.key_count = i32(kept.size());
  }
}
