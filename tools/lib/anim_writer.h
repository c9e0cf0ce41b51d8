#pragma once
// Writers of the animation set files: the authored ".AM2" (clip records,
// matrix keys, extension blocks), the compiled ".AMT" (rotation and
// translation keys) and the ".AM3" bone tree. Counts are written as given
// (a count left unset is the size of its array), so tests can make
// malformed files.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "gfx/matrix4.h"
#include "lib/res_writer.h"
#include "mesh/anim_def.h"
#include "platform/types.h"

namespace kvtools {

struct AnimClipSpec {
  std::string name;  // up to 50 bytes, not terminated when 50 long
  i32 user_value = 0;
  float start = 0;
  float end = 0;
};

template <typename Key>
struct AnimTrackSpec {
  std::optional<i32> key_count;
  std::vector<Key> keys;
};

struct AnimMaterialSpec {
  std::optional<i32> color_count;
  std::vector<ColorKey> colors;
  std::optional<i32> alpha_count;
  std::vector<AlphaKey> alphas;
};

struct AnimExtraSpec {
  u32 value = 0;
  i32 bone = -1;  // -1: none
  std::string name;
  u8 flag = 0;
};

// One extension block: tag 1 carries a material block; any other tag is
// written alone.
struct AnimBlockSpec {
  i32 tag = AnimDef::kMaterialTag;
  std::optional<i32> material_count;
  std::vector<AnimMaterialSpec> materials;
  std::optional<i32> extra_count;
  std::vector<AnimExtraSpec> extras;
};

// What both set files hold besides their keys.
struct AnimFileCommon {
  std::optional<i32> track_count;
  std::optional<i32> clip_count;
  std::array<u8, 4> header_a{};
  std::array<u8, 4> header_b{};
  std::vector<AnimClipSpec> clips;
  std::vector<AnimBlockSpec> blocks;
  bool end_tag = true;  // the closing tag 0 after the blocks
};

// Matrix keys: the bone's 4 x 4 transform at a time (AnimMatrixKeyImage
// keeps its first three columns).
using AnimMatrixTrack = AnimTrackSpec<AnimMatrixKeyImage>;

struct Am2File : AnimFileCommon {
  std::vector<AnimMatrixTrack> tracks;
};

struct AmtFile : AnimFileCommon {
  i32 keys_relative = 0;
  std::vector<AnimTrackSpec<BoneKey>> tracks;
};

Bytes write_am2(const Am2File& file);
Bytes write_amt(const AmtFile& file);

// ".AM3": one record per bone (its index, name and children).
struct BoneRecordSpec {
  i32 index = 0;
  std::string name;
  std::optional<i32> child_count;
  std::vector<i32> children;
};

struct Am3File {
  std::optional<i32> record_count;
  std::vector<BoneRecordSpec> records;
};

// A tree of named bones from their parents (-1 for a top bone): one record
// per bone, children listed last first so that the tree lists them in
// index order.
Am3File bone_tree_file(const std::vector<std::string>& names, const std::vector<i32>& parents);
Bytes write_am3(const Am3File& file);

// A matrix key of `m` at `time`.
AnimMatrixKeyImage matrix_key(float time, const Matrix4& m);
// A compiled key: rotation about the unit axis by `angle` radians and a
// translation.
BoneKey bone_key(float time, const D3DVECTOR& axis, float angle, const D3DVECTOR& translation);

}  // namespace kvtools
