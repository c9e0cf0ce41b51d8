/*
 * Turns in-memory descriptions of animation sets and bone trees into bytes by appending fields in
 * file order to one ByteWriter, whose take() gives the result. The two set writers share the
 * helpers for clips, tracks and blocks and differ in their headers and key type; the bone tree has
 * its own record loop. A count that was set goes out as it stands, and the array behind it is
 * still written in full, so the two may disagree.
 */
#include "lib/anim_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "mesh/bone_tree.h"
#include "platform/bytes.h"

namespace kvtools {

namespace {

template <typename T>
i32 count_of(const std::optional<i32>& given, const std::vector<T>& items) {
  return given ? *given : i32(items.size());
}

// Clears the field first so that the bytes after a short name are zero. A name of `size` bytes or
// more is cut to fill the field and has no terminator.
void put_name(char* field, size_t size, const std::string& name) {
  std::memset(field, 0, size);
  std::memcpy(field, name.data(), std::min(size, name.size()));
}

void put_clips(ByteWriter& out, const AnimFileCommon& file) {
  for (const AnimClipSpec& c : file.clips) {
    AnimClipImage rec{};
    put_name(rec.name, sizeof rec.name, c.name);
    rec.user_value = c.user_value;
    rec.start = c.start;
    rec.end = c.end;
    rec.write(out);
  }
}

template <typename Key>
void put_tracks(ByteWriter& out, const std::vector<AnimTrackSpec<Key>>& tracks) {
  for (const AnimTrackSpec<Key>& t : tracks) {
    out.put_i32(count_of(t.key_count, t.keys));
    for (const Key& k : t.keys) k.write(out);
  }
}

void put_blocks(ByteWriter& out, const AnimFileCommon& file) {
  for (const AnimBlockSpec& b : file.blocks) {
    out.put_i32(b.tag);
    // Other tags are a bare word: materials and extras set on such a block are not written.
    if (b.tag != AnimDef::kMaterialTag) continue;
    out.put_i32(count_of(b.material_count, b.materials));
    for (const AnimMaterialSpec& m : b.materials) {
      out.put_i32(count_of(m.color_count, m.colors));
      for (const ColorKey& k : m.colors) k.write(out);
      out.put_i32(count_of(m.alpha_count, m.alphas));
      for (const AlphaKey& k : m.alphas) k.write(out);
    }
    out.put_i32(count_of(b.extra_count, b.extras));
    for (const AnimExtraSpec& e : b.extras) {
      AnimExtraImage rec{};
      rec.value = e.value;
      rec.bone = e.bone;
      put_name(rec.name, sizeof rec.name, e.name);
      rec.flag = e.flag;
      rec.write(out);
    }
  }
  if (file.end_tag) out.put_i32(AnimDef::kEndTag);
}

void put_header_words(ByteWriter& out, const AnimFileCommon& file) {
  out.put_bytes(file.header_a.data(), 4);
  out.put_bytes(file.header_b.data(), 4);
}

}  // namespace

Bytes write_am2(const Am2File& file) {
  ByteWriter out;
  out.put_i32(count_of(file.track_count, file.tracks));
  out.put_i32(count_of(file.clip_count, file.clips));
  put_header_words(out, file);
  put_clips(out, file);
  put_tracks(out, file.tracks);
  put_blocks(out, file);
  return out.take();
}

Bytes write_amt(const AmtFile& file) {
  ByteWriter out;
  const i32 clips = count_of(file.clip_count, file.clips);
  out.put_i32(count_of(file.track_count, file.tracks));
  out.put_i32(0);
  out.put_i32(file.keys_relative);
  out.put_i16(i16(clips));
  // Tests the count as given, not the list: a count set to 0 leaves out both the header words and
  // the clips, even if the list holds some.
  if (clips != 0) {
    put_header_words(out, file);
    put_clips(out, file);
  }
  out.put_i16(0);
  out.put_i32(0);
  put_tracks(out, file.tracks);
  put_blocks(out, file);
  return out.take();
}

Am3File bone_tree_file(const std::vector<std::string>& names, const std::vector<i32>& parents) {
  Am3File file;
  for (size_t i = 0; i < names.size(); ++i) {
    BoneRecordSpec rec;
    rec.index = i32(i);
    rec.name = names[i];
    // Counts down, so parents {-1, 0, 0} give record 0 the children 2, 1. Bones past the end of
    // `parents` become nobody's child.
    for (size_t c = names.size(); c-- > 0;)
      if (c < parents.size() && parents[c] == i32(i)) rec.children.push_back(i32(c));
    file.records.push_back(std::move(rec));
  }
  return file;
}

Bytes write_am3(const Am3File& file) {
  ByteWriter out;
  out.put_i32(count_of(file.record_count, file.records));
  for (const BoneRecordSpec& r : file.records) {
    BoneRecordImage rec{};
    rec.bone_index = r.index;
    put_name(rec.name, sizeof rec.name, r.name);
    rec.child_count = count_of(r.child_count, r.children);
    rec.write(out);
    for (i32 c : r.children) out.put_i32(c);
  }
  return out.take();
}

AnimMatrixKeyImage matrix_key(float time, const Matrix4& m) { return AnimMatrixKeyImage::from_matrix(time, m); }

BoneKey bone_key(float time, const D3DVECTOR& axis, float angle, const D3DVECTOR& translation) {
  // A rotation quaternion takes half the angle: a half turn about z gives about (0, 0, 1, 0), with
  // the cosine last. The axis is not normalised here, so its length scales the first three parts.
  const float s = std::sin(angle / 2);
  return BoneKey{
      time, {axis.x * s, axis.y * s, axis.z * s, std::cos(angle / 2)}, {translation.x, translation.y, translation.z}};
}

}  // namespace kvtools
