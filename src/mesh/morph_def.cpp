/*
 * Deforms a chosen list of a mesh's vertices between named target shapes. A data file fills
 * parallel arrays with one slot per moving vertex: its number in the mesh, its rest shape, its
 * current shape, its transition steps, and four more arrays for each target. Showing a target,
 * running a transition or mixing weights changes the current shape, and apply then writes that
 * shape into the mesh, at most once per clock tick. A current_target of 0 means the shape lies
 * between targets, and next_target tells where a transition lands. An animation file is matched to
 * targets by name, so the morph data has to be loaded first.
 */
#include "mesh/morph_def.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "core/err.h"
#include "core/file.h"
#include "core/mem.h"
#include "core/misc.h"
#include "core/str.h"
#include "gfx/seams/gfx_shell_seam.h"
#include "gfx/transform_node.h"
#include "mesh/model_stream.h"
#include "mesh/plane.h"
#include "mesh/plane_vertex.h"
#include "mesh/skin.h"
#include "platform/ascii_text.h"
#include "platform/bytes.h"
#include "platform/math/mtk.h"

// Byte offsets within a file record: a 4-byte vertex number, then vectors of three floats, 12
// bytes each, hence 4, 16 and, for targets, 28 and 40.
#define KV_MORPH_REST_VERTEX_LAYOUT(F, Z) \
  F(0, vertex)                            \
  F(4, position)                          \
  F(16, normal)
KV_RECORD_DEFINE(MorphRestVertexImage, MorphRestVertexImage::kSize, KV_MORPH_REST_VERTEX_LAYOUT)

#define KV_MORPH_TARGET_VERTEX_LAYOUT(F, Z) \
  F(0, vertex)                              \
  F(4, position)                            \
  F(16, normal)                             \
  F(28, position_offset)                    \
  F(40, normal_offset)
KV_RECORD_DEFINE(MorphTargetVertexImage, MorphTargetVertexImage::kSize, KV_MORPH_TARGET_VERTEX_LAYOUT)

#define KV_MORPH_WEIGHT_KEY_LAYOUT(F, Z) \
  F(0, time)                             \
  F(4, weight)
KV_RECORD_DEFINE(MorphWeightKey, MorphWeightKey::kSize, KV_MORPH_WEIGHT_KEY_LAYOUT)

u32 morph_clock() { return gfx_shell_seam().game_ms(); }

namespace {

constexpr const char* kMorphDefDamaged = "Damaged morph file : %s";

void morph_def_free_block(void* block) {
  if (block) MEM_DEL(block);
}

// Adds n zeroed elements to a block that holds old_count of them: with 4 and 2 the block is
// resized to 6 and elements 4 and 5 are cleared. Callers begin a new array with a null pointer and
// an old_count of 0. The elements are moved as raw bytes, so T has to be plain data.
template <typename T>
void grow_array(T*& array, i32 old_count, i32 n) {
  // A count of zero leaves a new array null, which is why copies into such arrays are guarded by
  // their count.
  if (n <= 0) return;
  array = static_cast<T*>(MEM_RESIZE(array, u32(old_count + n) * u32(sizeof(T))));
  std::memset(static_cast<void*>(array + old_count), 0, size_t(n) * sizeof(T));
}

// The cleared memory gives every target null array pointers, which grow_array needs as its
// starting point.
MorphTarget* new_targets(i32 n) {
  return n > 0 ? static_cast<MorphTarget*>(MEM_ADD_CLEAR(u32(n) * u32(sizeof(MorphTarget)))) : nullptr;
}

D3DVECTOR vec(const float (&v)[3]) { return D3DVECTOR{v[0], v[1], v[2]}; }

// Positions move as points, normals and offsets as directions.
D3DVECTOR as_point(const D3DVECTOR& v, const D3DMATRIX* m) {
  D3DVECTOR out = v;
  // A null matrix stands for no transform: the vector comes back unchanged.
  if (m) point_transform(out, v, *m);
  return out;
}
D3DVECTOR as_direction(const D3DVECTOR& v, const D3DMATRIX* m) {
  D3DVECTOR out = v;
  if (m) vector_transform(out, v, *m);
  return out;
}

// With s at -1 this is a minus b, the way the transitions work out their steps.
D3DVECTOR add_scaled(const D3DVECTOR& a, const D3DVECTOR& b, float s) {
  return D3DVECTOR{a.x + b.x * s, a.y + b.y * s, a.z + b.z * s};
}

D3DVECTOR normalized(const D3DVECTOR& v) {
  D3DVECTOR out;
  vector_normalize(out, v);
  return out;
}

// Copies bytes, so the address inside a vertex record needs no particular alignment.
void put_vector(u8* at, const D3DVECTOR& v) { std::memcpy(at, &v, sizeof v); }

// The parts are joined with nothing between them, so the folder has to bring its own trailing
// separator.
Str file_path(const char* folder, const char* name, const char* ext) {
  Str path(folder);
  path += name;
  path += ext;
  return path;
}

}  // namespace

// Reads a morph file from its memory image; counts are checked against the
// bytes left before anything is made for them.
class MorphFileReader {
 public:
  // Only the pointer to the path is kept, for the error message, so the text has to outlive the
  // reader.
  MorphFileReader(FileMem& file, const char* path) : path_(path), stream_(file) {}

  i32 get_i32() { return stream_.get_i32(); }
  float get_f32() { return stream_.get_f32(); }
  // The size given is the least that one counted item takes up in the file, so a count the file
  // cannot hold is caught before memory is set aside for it.
  void check(i64 n, u64 size) {
    if (!stream_.fits(n, size_t(size))) err.fatal(kMorphDefDamaged, path_);
  }
  // The stored name may fill its whole field with no terminator, so out needs kNameSize + 1 bytes.
  void name(char* out) {
    in_.take_bytes(out, MorphTarget::kNameSize);
    out[MorphTarget::kNameSize] = 0;
  }

  // Works in two passes: the rest vertices of all sub-meshes are gathered into one list, then each
  // target is read against that list. The transform is applied on the way in, so nothing later
  // needs to know about it.
  void read_data(MorphDef& m, const D3DMATRIX* transform) {
    struct SubMesh {
      i32 first, count;
      u32 base;
    };
    const i32 sub_count = get_i32();
    // A sub-mesh takes at least 8 bytes, its two counts, even when none of its vertices move.
    check(sub_count, 8);
    std::vector<SubMesh> subs;
    subs.reserve(size_t(sub_count));
    for (i32 s = 0; s < sub_count; ++s) {
      const i32 vertex_count = get_i32();
      const i32 moving = get_i32();
      check(moving, MorphRestVertexImage::kSize);
      // Vertex numbers in the file start again at 0 for each sub-mesh. If the first has 100
      // vertices with 10 moving, the second gets base 100 and first slot 10, and its vertex 3 is
      // stored as 103.
      const u32 base = u32(m.vertex_total);
      // No targets exist yet, so this extends only the arrays of the object itself; the target
      // arrays are made below at their final size.
      const i32 first = m.grow(moving);
      for (i32 k = 0; k < moving; ++k) {
        MorphRestVertexImage rec;
        rec.read(in_);
        m.vertex_indices[first + k] = base + u32(rec.vertex);
        m.base_positions[first + k] = as_point(vec(rec.position), transform);
        m.base_normals[first + k] = as_direction(vec(rec.normal), transform);
      }
      subs.push_back({first, moving, base});
      // Moves on by all the vertices of the sub-mesh, not just the moving ones, because the stored
      // numbers count through the whole mesh.
      m.vertex_total = i32(base + u32(vertex_count));
    }
    const i32 target_count = get_i32();
    // Each target needs at least its name and one 4-byte list count per sub-mesh.
    check(target_count, MorphTarget::kNameSize + 4 * u64(sub_count));
    const i32 n = m.morph_vertex_count;
    m.targets = new_targets(target_count);
    m.target_count = target_count;
    for (i32 t = 0; t < target_count; ++t) {
      MorphTarget& target = m.targets[t];
      name(target.name);
      // A target starts as the rest shape with no offsets.
      grow_array(target.positions, 0, n);
      grow_array(target.normals, 0, n);
      grow_array(target.position_offsets, 0, n);
      grow_array(target.normal_offsets, 0, n);
      if (n) {
        std::memcpy(target.positions, m.base_positions, size_t(n) * sizeof(D3DVECTOR));
        std::memcpy(target.normals, m.base_normals, size_t(n) * sizeof(D3DVECTOR));
      }
      for (const SubMesh& sub : subs) {
        const i32 listed = get_i32();
        check(listed, MorphTargetVertexImage::kSize);
        // A target lists a sub-mesh's vertices in the rest list's order: each
        // scan goes on from the last match.
        i32 cursor = sub.first;
        for (i32 k = 0; k < listed; ++k) {
          MorphTargetVertexImage rec;
          rec.read(in_);
          const u32 vertex = sub.base + u32(rec.vertex);
          // The scan stays within the slots of this sub-mesh. A vertex it does not find is passed
          // over: the cursor stays put and the target keeps its rest values there.
          for (i32 i = cursor; i < sub.first + sub.count; ++i) {
            if (m.vertex_indices[i] != vertex) continue;
            target.positions[i] = as_point(vec(rec.position), transform);
            target.normals[i] = as_direction(vec(rec.normal), transform);
            target.position_offsets[i] = as_direction(vec(rec.position_offset), transform);
            target.normal_offsets[i] = as_direction(vec(rec.normal_offset), transform);
            // Stays on the match instead of moving past it, so a vertex listed twice in a row
            // finds its slot again and the later record wins.
            cursor = i;
            break;
          }
        }
      }
    }
  }

  // Makes one track per target of the morph, in the morph's order, whatever order the file has.
  // That lets update pair track t with target t without looking at names.
  void read_anim(MorphAnim& a, const MorphDef& m) {
    const i32 entries = get_i32();
    a.length = get_f32();
    check(entries, MorphTarget::kNameSize + 4);
    a.track_count = m.target_count;
    // Room for at least one track is requested even without targets, since copy_from takes a null
    // pointer to mean there are no tracks to copy.
    a.tracks = static_cast<MorphWeightTrack*>(
        MEM_ADD_CLEAR(u32(a.track_count ? a.track_count : 1) * u32(sizeof(MorphWeightTrack))));
    for (i32 e = 0; e < entries; ++e) {
      char target[MorphTarget::kNameSize + 1];
      name(target);
      const i32 keys = get_i32();
      check(keys, MorphWeightKey::kSize);
      const i32 t = m.find_target(target);
      if (!t) {
        // The keys of an unknown target still have to be passed over, or the next entry would be
        // read from the wrong place.
        in_.skip(size_t(keys) * MorphWeightKey::kSize);
        continue;
      }
      // find_target counts from 1. When a name comes up again, its keys are added after those
      // already in the track.
      MorphWeightTrack& track = a.tracks[t - 1];
      grow_array(track.keys, track.key_count, keys);
      for (i32 k = 0; k < keys; ++k) track.keys[track.key_count + k].read(in_);
      track.key_count += keys;
    }
  }

 private:
  const char* path_;
  ModelStream stream_;
  // Refers into this object's own stream_, so stream_ has to stay declared before it. A copied
  // reader would still read through the original's stream.
  ByteReader& in_ = stream_.in;
};

// ---------------------------------------------------------------------------
// MorphAnim

void MorphAnim::load(const char* folder, const char* name, const MorphDef& morph) {
  // A loaded animation is kept as it is; call release before loading another.
  if (state) return;
  const Str path = file_path(folder, name, ".MA");
  if (!Misc::file_exists(path)) err.fatal("Error loading Morph Animation : %1s", path.c_str());
  FileMem file;
  file.open(path, 1, 0);
  MorphFileReader(file, path).read_anim(*this, morph);
  state = 1;
}

// Gives this object its own key arrays. The tracks keep their order, so the morph that plays the
// copy needs the same targets in the same order. The source has to be another object, because
// release empties this one first.
void MorphAnim::copy_from(const MorphAnim& other) {
  release();
  state = other.state;
  length = other.length;
  track_count = other.track_count;
  if (!other.tracks) return;
  tracks =
      static_cast<MorphWeightTrack*>(MEM_ADD_CLEAR(u32(track_count ? track_count : 1) * u32(sizeof(MorphWeightTrack))));
  for (i32 t = 0; t < track_count; ++t) {
    grow_array(tracks[t].keys, 0, other.tracks[t].key_count);
    if (other.tracks[t].key_count)
      std::memcpy(tracks[t].keys, other.tracks[t].keys, size_t(other.tracks[t].key_count) * sizeof(MorphWeightKey));
    tracks[t].key_count = other.tracks[t].key_count;
  }
}

// Also works on an animation that holds nothing. The keys go before the track array, which holds
// the only pointers to them.
void MorphAnim::release() {
  for (i32 t = 0; tracks && t < track_count; ++t) morph_def_free_block(tracks[t].keys);
  morph_def_free_block(tracks);
  tracks = nullptr;
  track_count = 0;
  length = 0;
  state = 0;
}

// Works out one weight per target for the given time and hands them all to set_weights. The time
// has to be in the same unit as the key times and the length.
void MorphAnim::update(MorphDef& morph, float time, bool loop) const {
  if (!state) return;
  // A length of 0 plays the start.
  if (loop && time >= length) time = length != 0 ? std::fmod(time, length) : 0.0f;
  // Played once, every track with keys stays on its last key from the end onwards. Looped, the
  // time has been wrapped above: with a length of 1000, 2300 becomes 300.
  const bool hold = !loop && time >= length;
  const i32 n = morph.target_count;
  // Spares a heap allocation at each update unless the morph has more than kFixedWeights targets.
  float fixed[kFixedWeights];
  std::vector<float> heap;
  float* weights = fixed;
  if (n > kFixedWeights) {
    heap.resize(size_t(n));
    weights = heap.data();
  }
  for (i32 t = 0; t < n; ++t) {
    // Zero stands for a target without a track, with an empty track, or whose first key is still
    // to come.
    weights[t] = 0;
    if (t >= track_count) continue;
    const MorphWeightTrack& track = tracks[t];
    const i32 count = track.key_count;
    if (count == 0) continue;
    const MorphWeightKey* keys = track.keys;
    if (hold || time >= keys[count - 1].time) {
      weights[t] = keys[count - 1].weight;
      continue;
    }
    // Written as a negation so that a time that is not a number ends here too.
    if (!(time >= keys[0].time)) continue;
    // Finds the last key at or before the time, taking key times to rise. Keys at 0, 100 and 300
    // with weights 0, 1 and 0 give, at time 150, k = 1, f = 50 / 200 = 0.25 and a weight of 0.75.
    // A track with one key never gets here, so k + 1 is valid.
    i32 k = 0;
    while (k + 1 < count - 1 && keys[k + 1].time <= time) ++k;
    const float span = keys[k + 1].time - keys[k].time;
    // Two keys at the same time would otherwise divide by zero.
    const float f = span != 0 ? (time - keys[k].time) / span : 0.0f;
    weights[t] = keys[k].weight + (keys[k + 1].weight - keys[k].weight) * f;
  }
  morph.set_weights(weights);
}

// ---------------------------------------------------------------------------
// MorphDef

i32 MorphDef::grow(i32 n) {
  // Extends all parallel arrays together, those of every target included, so that one slot number
  // fits them all. Returns the first new slot; the new slots are zero. The arrays may move, so
  // pointers into them must not be kept across this call.
  const i32 first = morph_vertex_count;
  if (n <= 0) return first;
  grow_array(vertex_indices, first, n);
  grow_array(cur_positions, first, n);
  grow_array(cur_normals, first, n);
  grow_array(position_steps, first, n);
  grow_array(normal_steps, first, n);
  grow_array(base_positions, first, n);
  grow_array(base_normals, first, n);
  for (i32 t = 0; t < target_count; ++t) {
    MorphTarget& target = targets[t];
    grow_array(target.positions, first, n);
    grow_array(target.normals, first, n);
    grow_array(target.position_offsets, first, n);
    grow_array(target.normal_offsets, first, n);
  }
  morph_vertex_count = first + n;
  return first;
}

// Does nothing on an object that is already loaded. The object_key is only stored; the path comes
// from the folder and the name.
void MorphDef::load(const char* object_key, const char* folder, const char* name, const D3DMATRIX* transform) {
  if (state) return;
  const Str path = file_path(folder, name, ".MDA");
  if (!Misc::file_exists(path)) err.fatal("Error loading Morph Data : %1s", path.c_str());
  copy_text(key, sizeof key, object_key);
  FileMem file;
  file.open(path, 1, 0);
  MorphFileReader(file, path).read_data(*this, transform);
  state = 1;
  // Without targets there is nothing to show: the rest shape goes too.
  if (target_count == 0)
    free_arrays();
  else
    show(1);
}

void MorphDef::copy_from(const MorphDef& other, const D3DMATRIX* transform) {
  // Release would destroy the source if an object were copied onto itself.
  if (&other == this) return;
  release();
  if (!other.state) return;
  copy_text(key, sizeof key, other.key);
  // The targets have to exist before grow is called, because grow also makes their arrays.
  targets = new_targets(other.target_count);
  target_count = other.target_count;
  for (i32 t = 0; t < target_count; ++t) copy_text(targets[t].name, sizeof targets[t].name, other.targets[t].name);
  const i32 n = other.morph_vertex_count;
  grow(n);
  for (i32 k = 0; k < n; ++k) {
    vertex_indices[k] = other.vertex_indices[k];
    base_positions[k] = as_point(other.base_positions[k], transform);
    base_normals[k] = as_direction(other.base_normals[k], transform);
    for (i32 t = 0; t < target_count; ++t) {
      MorphTarget& to = targets[t];
      const MorphTarget& from = other.targets[t];
      to.positions[k] = as_point(from.positions[k], transform);
      to.normals[k] = as_direction(from.normals[k], transform);
      to.position_offsets[k] = as_direction(from.position_offsets[k], transform);
      to.normal_offsets[k] = as_direction(from.normal_offsets[k], transform);
    }
  }
  vertex_total = other.vertex_total;
  state = 1;
  // With a loaded animation the copy begins at the rest shape and plays from its start; otherwise
  // it shows the first target. A transition running in the source is not carried over.
  if (other.anim && other.anim->state) {
    anim = new MorphAnim;
    anim->copy_from(*other.anim);
    for (i32 k = 0; k < n; ++k) cur_positions[k] = base_positions[k], cur_normals[k] = base_normals[k];
    anim_active = 1;
    anim_start = morph_clock();
  } else if (target_count > 0) {
    show(1);
  }
}

// Adds the vertices of the other morph behind this one's, for a mesh whose vertices were joined in
// the same order. This object's list of targets stays as it is: targets are matched by name, and
// those found only in the other are left out.
void MorphDef::append(const MorphDef& other, const D3DMATRIX* transform) {
  if (!other.state) return;
  if (!state) {
    copy_from(other, transform);
    return;
  }
  const i32 n = other.morph_vertex_count;
  const i32 first = grow(n);
  for (i32 k = 0; k < n; ++k) {
    const i32 at = first + k;
    // With a vertex_total of 200, the other's vertex 7 becomes 207.
    vertex_indices[at] = u32(vertex_total) + other.vertex_indices[k];
    base_positions[at] = as_point(other.base_positions[k], transform);
    base_normals[at] = as_direction(other.base_normals[k], transform);
  }
  for (i32 t = 0; t < target_count; ++t) {
    MorphTarget& to = targets[t];
    const i32 match = other.find_target(to.name);
    for (i32 k = 0; k < n; ++k) {
      const i32 at = first + k;
      if (match) {
        const MorphTarget& from = other.targets[match - 1];
        to.positions[at] = as_point(from.positions[k], transform);
        to.normals[at] = as_direction(from.normals[k], transform);
        to.position_offsets[at] = as_direction(from.position_offsets[k], transform);
        to.normal_offsets[at] = as_direction(from.normal_offsets[k], transform);
      } else {
        // The other morph lacks this target, so its vertices stay at rest in it; their offsets are
        // still zero from grow, so weights do not move them either.
        to.positions[at] = base_positions[at];
        to.normals[at] = base_normals[at];
      }
    }
  }
  // The new vertices show what the object shows.
  const MorphTarget* shown =
      current_target >= 1 && current_target <= target_count ? &targets[current_target - 1] : nullptr;
  // The steps of the new slots are zero, so during a running transition these vertices hold the
  // rest shape until a target is reached.
  for (i32 at = first; at < first + n; ++at) {
    cur_positions[at] = shown ? shown->positions[at] : base_positions[at];
    cur_normals[at] = shown ? shown->normals[at] : base_normals[at];
  }
  // Raised last, because the numbers stored above need the old total.
  vertex_total = i32(u32(vertex_total) + u32(other.vertex_total));
}

void MorphDef::append_file(const char* folder, const char* name, const D3DMATRIX* transform) {
  MorphDef other;
  // Loaded without the matrix, since append applies it; giving it here too would transform the
  // vertices twice.
  other.load("", folder, name, nullptr);
  append(other, transform);
}

void MorphDef::start_animation(const char* folder, const char* name) {
  if (!state) return;
  if (!anim) anim = new MorphAnim;
  // Needed because load ignores an animation that is already loaded.
  anim->release();
  anim->load(folder, name, *this);
  anim_active = 1;
  anim_start = morph_clock();
}

// Returns the number of the first match counted from 1, ignoring case, or 0 for a null or unknown
// name. Callers subtract 1 to index targets.
i32 MorphDef::find_target(const char* name) const {
  for (i32 t = 0; name && t < target_count; ++t)
    if (equal_nocase(targets[t].name, name)) return t + 1;
  return 0;
}

// Numbers out of range are ignored, so the 0 that find_target gives for an unknown name changes
// nothing.
void MorphDef::show(i32 target) {
  if (target < 1 || target > target_count) return;
  if (target != current_target) {
    current_target = target;
    const MorphTarget& t = targets[target - 1];
    for (i32 k = 0; k < morph_vertex_count; ++k) cur_positions[k] = t.positions[k], cur_normals[k] = t.normals[k];
  }
  transition_start = transition_end = morph_clock();
  transition_length = 0;
}

void MorphDef::set_target(const char* name) { show(find_target(name)); }

// The steps hold the whole way from the current shape to the goal, and advance adds fractions of
// them. The caller sets next_target first.
void MorphDef::begin_transition(u32 start, u32 length) {
  // Towards the next target; a weighted goal has set its steps already.
  if (next_target >= 1 && next_target <= target_count) {
    const MorphTarget& t = targets[next_target - 1];
    for (i32 k = 0; k < morph_vertex_count; ++k) {
      position_steps[k] = add_scaled(t.positions[k], cur_positions[k], -1.0f);
      normal_steps[k] = add_scaled(t.normals[k], cur_normals[k], -1.0f);
    }
  }
  // Marks the shape as lying between targets; apply moves a transition on only while this is 0.
  current_target = 0;
  transition_start = start;
  transition_end = start + length;
  transition_length = length;
}

// Starts now, from the current shape as it was last left. An unknown name, or the target already
// shown, changes nothing.
void MorphDef::start_transition(const char* name, u32 length) {
  if (length == 0) {
    set_target(name);
    return;
  }
  const i32 n = find_target(name);
  const u32 now = morph_clock();
  if (!n || n == current_target) return;
  // The same change started again in the same tick goes on as it is.
  if (current_target == 0 && next_target == n && transition_start == now && transition_length == length) return;
  next_target = n;
  begin_transition(now, length);
}

// Like start_transition, but the start may lie in the past or the future.
void MorphDef::start_transition_at(const char* name, u32 start, u32 length) {
  const i32 n = find_target(name);
  if (!n) return;
  const u32 now = morph_clock();
  // The sum is taken in 64 bits so that it cannot wrap. A change from 1000 lasting 500 is already
  // over at 1600, so the target is shown at once.
  if (length == 0 || u64(start) + length <= u64(now)) {
    show(n);
    return;
  }
  if (n == current_target) return;
  if (current_target == 0 && next_target == n && transition_start == start && transition_length == length) return;
  // Brings a running transition up to the new start before the new steps are measured. With one
  // from 1000 to 2000, last applied at 1400, and a new start of 1500, the stretch from 1400 to
  // 1500 is added.
  if (current_target == 0)
    advance(transition_start > last_applied ? transition_start : last_applied,
            start < transition_end ? start : transition_end);
  next_target = n;
  begin_transition(start, length);
}

// Adds each target's offsets, times its weight, to the rest shape: a rest x of 10 with offsets 4
// and -2 and weights 0.5 and 1 gives 10 + 2 - 2 = 10. Null weights give the rest shape. The normal
// is not brought back to unit length here.
void MorphDef::weighted(i32 k, const float* weights, D3DVECTOR& position, D3DVECTOR& normal) const {
  position = base_positions[k];
  normal = base_normals[k];
  for (i32 t = 0; weights && t < target_count; ++t) {
    if (weights[t] == 0) continue;
    position = add_scaled(position, targets[t].position_offsets[k], weights[t]);
    normal = add_scaled(normal, targets[t].normal_offsets[k], weights[t]);
  }
}

// Needs one weight per target, in target order, or null for the rest shape.
void MorphDef::set_weights(const float* weights) {
  for (i32 k = 0; k < morph_vertex_count; ++k) weighted(k, weights, cur_positions[k], cur_normals[k]);
  transition_start = transition_end = morph_clock();
  transition_length = 0;
}

void MorphDef::start_weight_transition(const float* weights, u32 start, u32 length) {
  const u32 now = morph_clock();
  if (length == 0 || u64(start) + length <= u64(now)) {
    set_weights(weights);
    return;
  }
  for (i32 k = 0; k < morph_vertex_count; ++k) {
    D3DVECTOR p, nrm;
    weighted(k, weights, p, nrm);
    position_steps[k] = add_scaled(p, cur_positions[k], -1.0f);
    normal_steps[k] = add_scaled(nrm, cur_normals[k], -1.0f);
  }
  // No target to land on: the steps carry the shape all the way.
  next_target = 0;
  // Comes after next_target is cleared, or begin_transition would replace the weighted steps with
  // those towards a target.
  begin_transition(start, length);
}

// Adds the share of the steps that falls between two times. Over a length of 1000, calls for 0 to
// 250 and 250 to 1000 add 0.25 and 0.75, which together make the whole way.
void MorphDef::advance(u32 from, u32 to) {
  // Signed 64-bit, so that an end before the start gives a negative span and no movement instead
  // of a huge one.
  const i64 span = i64(to) - i64(from);
  if (transition_length == 0 || span <= 0) return;
  const float f = float(span) / float(transition_length);
  for (i32 k = 0; k < morph_vertex_count; ++k) {
    cur_positions[k] = add_scaled(cur_positions[k], position_steps[k], f);
    cur_normals[k] = add_scaled(cur_normals[k], normal_steps[k], f);
  }
}

void MorphDef::write_vertex(Plane& mesh, Skin* skin, i32 k, u32 vertex) {
  const D3DVECTOR& p = cur_positions[k];
  if (mesh.vertex_format == 7) {
    PlaneVertex7& r = mesh.vertex_records<PlaneVertex7>()[vertex];
    r.position_a = p;
    r.normal_a = normalized(p);
    return;
  }
  i32 stride = 0;
  u8* record = mesh.get_vertex_data(&stride);
  if (!record) return;
  record += size_t(vertex) * size_t(stride);
  // The position sits at the start of the record, so an offset of 0 can mean that there is no
  // normal to write.
  const u32 normal_at = plane_vertex_normal_offset(mesh.vertex_format);
  if (skin) {
    if (vertex >= u32(skin->vertices.size())) return;
    const SkinVertex& sv = skin->vertices[i32(vertex)];
    // Only the first influence places the vertex. Without one, or with a bone the mesh does not
    // have, the record is left as it was.
    const i32 bone = sv.influence_count > 0 ? sv.influences[0].bone : -1;
    if (bone < 0 || bone >= mesh.node_count || !mesh.bones) return;
    D3DVECTOR moved;
    point_transform(moved, p, mesh.bones[bone].world_matrix());
    put_vector(record, moved);
    if (normal_at) put_vector(record + normal_at, normalized(moved));
    return;
  }
  put_vector(record, p);
  if (normal_at) put_vector(record + normal_at, normalized(cur_normals[k]));
}

void MorphDef::apply(Plane* mesh, Skin* skin) {
  if (!mesh || !state) return;
  // Has to come before any vertex is written, so that the morph does not show on meshes that
  // shared this geometry.
  if (mesh->shares_geometry) mesh->unshare();
  const u32 now = morph_clock();
  // The tick is remembered by the morph, not by the mesh, so a second call in the same tick writes
  // nothing.
  if (last_applied == now) return;
  if (anim_active && anim) anim->update(*this, float(i64(now) - i64(anim_start)), true);
  if (current_target == 0) {
    // Only the time since the last apply is added. For a transition from 1000 to 2000, applies at
    // 1200 and 1500 add 0.2 and then 0.3 of the steps.
    const u32 from = transition_start > last_applied ? transition_start : last_applied;
    if (now < transition_end && now >= transition_start) {
      advance(from, now);
    } else if (now >= transition_end && last_applied < transition_end) {
      // The rest of the way; a target then takes over exactly.
      advance(from, transition_end);
      // After a weighted goal this stays 0. The branch still runs only once, because last_applied
      // has then reached transition_end.
      current_target = next_target;
      if (current_target >= 1 && current_target <= target_count) {
        const MorphTarget& t = targets[current_target - 1];
        for (i32 k = 0; k < morph_vertex_count; ++k) cur_positions[k] = t.positions[k], cur_normals[k] = t.normals[k];
      }
    }
  }
  // Vertex numbers beyond the end of the mesh are left out, so a morph made for a larger mesh
  // writes nothing past the records.
  const u32 vertices = u32(mesh->vertex_count);
  for (i32 k = 0; k < morph_vertex_count; ++k)
    if (vertex_indices[k] < vertices) write_vertex(*mesh, skin, k, vertex_indices[k]);
  last_applied = now;
  mesh->invalidate(Plane::kChangedTriangles);
}

// Leaves state, key and vertex_total alone. A morph loaded without targets therefore still counts
// as loaded, and append still shifts new vertices by its total.
void MorphDef::free_arrays() {
  for (i32 t = 0; targets && t < target_count; ++t) {
    morph_def_free_block(targets[t].positions);
    morph_def_free_block(targets[t].normals);
    morph_def_free_block(targets[t].position_offsets);
    morph_def_free_block(targets[t].normal_offsets);
  }
  morph_def_free_block(targets);
  targets = nullptr;
  target_count = 0;
  for (D3DVECTOR** a : {&cur_positions, &cur_normals, &position_steps, &normal_steps, &base_positions, &base_normals}) {
    morph_def_free_block(*a);
    *a = nullptr;
  }
  morph_def_free_block(vertex_indices);
  vertex_indices = nullptr;
  morph_vertex_count = 0;
}

// Returns the object to its unloaded state, after which load and copy_from can fill it again.
void MorphDef::release() {
  free_arrays();
  delete anim;
  anim = nullptr;
  anim_active = anim_start = 0;
  state = 0;
  key[0] = 0;
  vertex_total = 0;
  transition_start = transition_end = transition_length = last_applied = 0;
  current_target = next_target = 0;
}
