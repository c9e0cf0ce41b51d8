// AnimDef: clip lookup by name, the key search and pose evaluation into the
// bone nodes of a mesh, and the key conversions.
#include <cmath>

#include "gfx/transform_node.h"
#include "mesh/anim_def.h"
#include "mesh/model_stream.h"
#include "mesh/plane.h"
#include "platform/ascii_text.h"
#include "platform/math/d3dx_math.h"
#include "platform/math/mtk.h"

namespace {

// Equal times give 0: the earlier key.
float fraction_of(float from, float to, float t) {
  // Times 2 and 6 with t at 3 give 1 / 4 = 0.25. The result is not held to 0..1; callers pass a t
  // that lies within the span.
  const float span = to - from;
  return span != 0 ? (t - from) / span : 0.0f;
}

template <typename Key>
KeyPair<Key> single(const Key* key) {
  KeyPair<Key> p;
  p.a = key;
  return p;
}

template <typename Key>
KeyPair<Key> pair_of(const Key* keys, i32 lo, i32 hi, float t) {
  KeyPair<Key> p;
  p.a = &keys[lo];
  // When both indexes are equal, b is left unset, which callers take as one key with nothing to
  // blend.
  if (hi != lo) {
    p.b = &keys[hi];
    p.f = fraction_of(p.a->time, p.b->time, t);
  }
  return p;
}

// A probe index from a real position, held to [lo, hi1] (NaN gives lo).
i32 probe_index(float x, i32 lo, i32 hi1) {
  // The test is negated because comparisons with NaN are false. Both range tests come before the
  // cast, since converting NaN or a value too large for the integer type is undefined.
  if (!(x >= float(lo))) return lo;
  if (x >= float(hi1)) return hi1;
  return i32(x);
}

// Tests the pair (m, m + 1) for t; when t lies outside it, narrows [lo, hi]
// to the side that holds t. Every narrowing moves lo up or hi down.
template <typename Key>
bool probe(const Key* keys, i32 m, float t, i32& lo, i32& hi) {
  // Reads keys[m + 1], so m may be at most one below the last key. When t is later than that
  // second key, lo can move right up to it and still lie before t.
  if (keys[m].time <= t && t <= keys[m + 1].time) return true;
  if (t > keys[m + 1].time)
    lo = m + 1;
  else
    hi = m;
  return false;
}

// The general search on [lo, hi]: an interpolated probe, a secant probe
// and a bisection probe per round, until the pair is found or the range
// has shrunk to one interval.
template <typename Key>
KeyPair<Key> search(const Key* keys, i32 lo, i32 hi, float t, i32& hint) {
  // Times at or beyond the ends give the end key alone. After these two tests t lies strictly
  // between the times of lo and hi, and each narrowing keeps it between them.
  if (t <= keys[lo].time) {
    hint = lo;
    return single(&keys[lo]);
  }
  if (t >= keys[hi].time) {
    hint = hi;
    return single(&keys[hi]);
  }
  for (;;) {
    if (hi - lo < 2) {
      hint = lo;
      return pair_of(keys, lo, hi, t);
    }
    i32 m = lo;
    const float span = keys[hi].time - keys[lo].time;
    // With lo 10 at time 0, hi 18 at time 80 and t at 25, the guess is 10 + 25 / 80 * 8 = 12.5, so
    // key 12 is probed. The cap of hi - 1 keeps key m + 1 inside the range.
    if (span > 0) m = probe_index(float(lo) + (t - keys[lo].time) / span * float(hi - lo), lo, hi - 1);
    if (probe(keys, m, t, lo, hi)) {
      hint = m;
      return pair_of(keys, m, m + 1, t);
    }
    if (hi - lo < 2) continue;
    const float step = keys[m + 1].time - keys[m].time;
    if (step > 0) {
      // Steps on from key m at its local spacing: m 12 at time 20, the next key at 30 and t at 55
      // give 12 + 3.5, so key 15. The failed probe has moved lo or hi, so g is tested against the
      // new range before use.
      const float g = float(m) + (t - keys[m].time) / step;
      if (g >= float(lo) && g < float(hi)) {
        m = i32(g);
        if (probe(keys, m, t, lo, hi)) {
          hint = m;
          return pair_of(keys, m, m + 1, t);
        }
        if (hi - lo < 2) continue;
      }
    }
    // Halving the range bounds the number of rounds when uneven key times make both guesses poor.
    // The range is at least 2 here, so m + 1 is still no more than hi.
    m = lo + (hi - lo) / 2;
    if (probe(keys, m, t, lo, hi)) {
      hint = m;
      return pair_of(keys, m, m + 1, t);
    }
  }
}

template <typename Key>
KeyPair<Key> search_track(const Key* keys, i32 count, float t) {
  if (count <= 0 || !keys) return {};
  if (count == 1) return single(&keys[0]);
  // Material tracks keep no hint between calls, so each search starts from the whole track and the
  // found index is dropped.
  i32 hint = 0;
  return search(keys, 0, count - 1, t, hint);
}

// Material effects that blend: the alpha-tested and opaque modes turn into
// their blended counterparts.
u32 blended_effect(u32 effect) {
  switch (effect) {
    case 0:
      return 10;
    case 14:
      return 15;
    case 20:
      return 21;
    default:
      return effect;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Keys

void BoneKey::from_matrix(float key_time, const Matrix4& m) {
  time = key_time;
  const Matrix4 copy = m;
  Quaternion q;
  D3DXQuaternionRotationMatrix(&q, &copy);
  rotation[0] = q.x, rotation[1] = q.y, rotation[2] = q.z, rotation[3] = q.w;
  // Translation is the fourth row of the matrix. A key holds only rotation and translation, so any
  // scale in the matrix has no field of its own.
  translation[0] = m._41, translation[1] = m._42, translation[2] = m._43;
}

void BoneKey::to_matrix(Matrix4& out) const {
  const Quaternion q(rotation[0], rotation[1], rotation[2], rotation[3]);
  // This call writes the whole matrix, so the translation has to be applied after it.
  D3DXMatrixRotationQuaternion(&out, &q);
  matrix_multiply_translation(out, D3DVECTOR{translation[0], translation[1], translation[2]});
}

void BoneKey::interpolate(const BoneKey& a, const BoneKey& b, float f) {
  const float g = 1.0f - f;
  const Quaternion qa(a.rotation[0], a.rotation[1], a.rotation[2], a.rotation[3]);
  const Quaternion qb(b.rotation[0], b.rotation[1], b.rotation[2], b.rotation[3]);
  Quaternion q;
  D3DXQuaternionSlerp(&q, &qa, &qb, f);
  // New values are worked out in locals before any member is written, so this key may itself be a
  // or b.
  const float at = a.time, bt = b.time;
  float tr[3];
  for (int i = 0; i < 3; ++i) tr[i] = g * a.translation[i] + f * b.translation[i];
  time = g * at + f * bt;
  rotation[0] = q.x, rotation[1] = q.y, rotation[2] = q.z, rotation[3] = q.w;
  for (int i = 0; i < 3; ++i) translation[i] = tr[i];
}

KeyPair<BoneKey> AnimDef::find_keys(const BoneTrack& track, float t, i32& hint) {
  const i32 count = track.key_count;
  const BoneKey* keys = track.keys;
  if (count < 2 || !keys) {
    hint = 0;
    return count == 1 && keys ? single(&keys[0]) : KeyPair<BoneKey>{};
  }
  i32 lo = 0, hi = count - 1;
  // A hint of -1, or one beyond this track's keys, skips the window and leads to the full search
  // below.
  if (hint >= 0 && hint < count) {
    // The window of up to four keys after (or before) the last key found:
    // a frame's step forward usually lands in it.
    bool holds = false;
    if (keys[hint].time <= t) {
      lo = hint;
      // With 20 keys and the hint at 6, the window is keys 6 to 10. If t is later than key 10, lo
      // stays at 6 and the general search covers 6 to 19 only.
      const i32 w = hint + 4 < count - 1 ? hint + 4 : count - 1;
      if (t <= keys[w].time) hi = w, holds = true;
    } else {
      hi = hint;
      const i32 w = hint - 4 > 0 ? hint - 4 : 0;
      if (keys[w].time <= t) lo = w, holds = true;
    }
    if (holds) {
      while (lo < hi && keys[lo + 1].time < t) ++lo;
      // The walk stops at the first pair whose later key is not before t. lo equals hi only when t
      // falls exactly on the last key.
      hint = lo;
      return lo == hi ? single(&keys[lo]) : pair_of(keys, lo, lo + 1, t);
    }
  }
  return search(keys, lo, hi, t, hint);
}

KeyPair<ColorKey> AnimDef::find_color_keys(const ColorTrack& track, float t) {
  return search_track(track.keys, track.count, t);
}

KeyPair<AlphaKey> AnimDef::find_alpha_keys(const AlphaTrack& track, float t) {
  return search_track(track.keys, track.count, t);
}

// ---------------------------------------------------------------------------
// Lookup

u32 AnimDef::find_clip(const char* clip_name) const {
  if (clip_count <= 0 || !clip_order || !clip_name) return 0;
  auto name_at = [this](i32 i) { return clips[clip_order[i]].name; };
  i32 lo = 0, hi = clip_count - 1;
  // clip_order has to list the clips by name without regard to case, or this early exit and the
  // halving below would miss names. Once past it, the name sought stays between those at lo and
  // hi.
  if (compare_nocase(clip_name, name_at(lo)) < 0 || compare_nocase(clip_name, name_at(hi)) > 0) return 0;
  while (hi - lo > 1) {
    const i32 mid = (lo + hi) / 2;
    if (compare_nocase(clip_name, name_at(mid)) >= 0)
      lo = mid;
    else
      hi = mid;
  }
  // Clip numbers start at 1, so 0 can mean not found: an order entry of 4 returns 5. The loop
  // leaves two neighbours, or a single clip, and both ends are tested.
  if (equal_nocase(clip_name, name_at(lo))) return u32(clip_order[lo] + 1);
  if (equal_nocase(clip_name, name_at(hi))) return u32(clip_order[hi] + 1);
  return 0;
}

void AnimDef::find_animation(u16& number, u16& sub, const char* clip_name, u8, const Actor*) const {
  number = sub = 0;
  // A set with no clips of its own returns here, without looking in its sub-definitions.
  if (clip_count <= 0) return;
  number = u16(find_clip(clip_name));
  if (number) return;
  for (i16 s = 1; s <= subdef_count; ++s) {
    // Sub-definitions are tried in order and the first match wins; empty slots are passed over.
    // The sub number also counts from 1, with 0 standing for this set.
    const u32 found = subs[s - 1] ? subs[s - 1]->find_clip(clip_name) : 0;
    if (found) {
      number = u16(found);
      sub = u16(s);
      return;
    }
  }
}

u16 AnimDef::find_animation_number(const char* clip_name, u8 owner_type, const Actor* owner) const {
  u16 number = 0, sub = 0;
  find_animation(number, sub, clip_name, owner_type, owner);
  return number;
}

AnimClip* AnimDef::get_animation(u32 number, u16 sub) const {
  if (sub != 0) {
    const AnimDef* s = get_sub_definition(i16(sub));
    return s ? s->get_animation(number, 0) : nullptr;
  }
  return clips && number >= 1 && number <= u32(clip_count) ? &clips[number - 1] : nullptr;
}

// ---------------------------------------------------------------------------
// Poses

void AnimDef::evaluate_pose(Plane* mesh, u32 clip, i16 sub, float time, bool loop, const i32* bone_map,
                            BoneKey* blend_keys, float blend_time, const AnimDef** hint_owner, i32* hints,
                            const u64* node_mask) {
  // The sub-definition does all the work with sub 0, so it does not redirect again. If there is
  // none, the mesh is left untouched.
  if (sub != 0) {
    AnimDef* s = get_sub_definition(sub);
    if (s) s->evaluate_pose(mesh, clip, 0, time, loop, bone_map, blend_keys, blend_time, hint_owner, hints, node_mask);
    return;
  }
  if (!mesh) return;
  // A set with only its headers reads its keys on first use, from the folder and name kept by
  // remember_source. A failure to reach kLoaded is caught on the next line.
  if (state == kHeaders) load(folder, name, false);
  if (state != kLoaded || clip < 1 || clip > u32(clip_count)) return;

  const AnimClip& c = clips[clip - 1];
  const float start = c.start, end = c.end, length = end - start;
  bool first_cycle = true;
  float t;
  if (loop) {
    first_cycle = time < length;
    // A clip of length 0 plays its start.
    t = length != 0 ? start + std::fmod(time, length) : start;
  } else {
    t = start + time;
    if (t < start) t = start;
    if (t > end) t = end;
  }

  const i32 nodes = mesh->bones ? mesh->node_count : 0;
  const bool use_hints = hint_owner && hints;
  // Hints are key indexes into one set's tracks. When another set wrote them, -1 is passed
  // instead, which makes find_keys search the whole track.
  const bool hints_valid = use_hints && *hint_owner == this;
  for (i32 i = 0; i < track_count; ++i) {
    const i32 target = bone_map ? bone_map[i] : i;
    if (target < 0 || target >= nodes) continue;
    // Each mask word covers 64 nodes: target 70 is bit 6 of word 1.
    if (node_mask && !((node_mask[target >> 6] >> (target & 63)) & 1)) continue;
    const BoneTrack& track = tracks[i];
    i32 hint = hints_valid ? hints[target] : -1;
    KeyPair<BoneKey> keys = find_keys(track, t, hint);
    if (use_hints) hints[target] = hint;
    if (!keys.a) continue;  // no keys: the node keeps its pose

    if (blend_keys && first_cycle) {
      // Cross-fade from the captured pose to the first key after the blend
      // time (or, for a clip shorter than it, to the key near its end).
      i32 h = hint;
      // goal cannot be null below: keys.a was found in this same track, so a search for another
      // time finds a key too.
      const BoneKey* goal;
      if (length > blend_time) {
        const KeyPair<BoneKey> g = find_keys(track, start + blend_time, h);
        goal = g.b && g.f > 0 ? g.b : g.a;
      } else {
        const KeyPair<BoneKey> g = find_keys(track, end, h);
        // With keys at 10 and 11, an end of 10.2 gives a fraction of 0.2 and picks the key at 10,
        // while an end of 10.5 picks the one at 11.
        goal = g.b && !(g.f < 0.25f) ? g.b : g.a;
      }
      // Once t reaches the goal, the pair found in the track is used as it is. Before that, a
      // start of 10, a goal at 14 and t at 11 give a quarter of the way from the captured pose.
      if (t < goal->time) {
        BoneKey& from = blend_keys[target];
        from.time = start;
        keys.a = &from;
        keys.b = goal;
        keys.f = fraction_of(start, goal->time, t);
      }
    }
    // Works on a copy, so blending does not change the key stored in the track.
    BoneKey pose = *keys.a;
    if (keys.b) pose.interpolate(*keys.a, *keys.b, keys.f);
    TransformNode& node = mesh->bones[target];
    pose.to_matrix(node.local);
    node.invalidate();
  }
  // Set after the loop, since the hints stored there now index this set's tracks.
  if (use_hints) *hint_owner = this;

  if (!color_tracks && !alpha_tracks) return;
  const i32 materials = material_count < mesh->material_count ? material_count : mesh->material_count;
  for (i32 m = 0; m < materials; ++m) {
    PlaneMaterial& material = mesh->materials[m];
    // White and opaque is the default, so a material without keys of its own has its tint reset
    // whenever the set has any material tracks.
    u8 rgb[3] = {255, 255, 255}, alpha = 255;
    if (color_tracks && m < color_track_count && color_tracks[m].count > 0) {
      const KeyPair<ColorKey> k = find_color_keys(color_tracks[m], t);
      ColorKey colour = *k.a;
      if (k.b) {
        const float g = 1.0f - k.f;
        colour.red = g * k.a->red + k.f * k.b->red;
        colour.green = g * k.a->green + k.f * k.b->green;
        colour.blue = g * k.a->blue + k.f * k.b->blue;
      }
      rgb[0] = model_color_byte(colour.red);
      rgb[1] = model_color_byte(colour.green);
      rgb[2] = model_color_byte(colour.blue);
    }
    if (alpha_tracks && m < alpha_track_count && alpha_tracks[m].count > 0) {
      const KeyPair<AlphaKey> k = find_alpha_keys(alpha_tracks[m], t);
      const float a = k.b ? (1.0f - k.f) * k.a->alpha + k.f * k.b->alpha : k.a->alpha;
      alpha = model_color_byte(a);
      // A material with alpha keys is switched to blending even while its alpha is 255. Repeating
      // this for each pose changes nothing more, as blended_effect returns 10, 15 and 21
      // unchanged.
      material.pass = 2;
      material.flags = (material.flags & ~0xF00u) | 0x100u;
      material.effect = blended_effect(material.effect);
    }
    material.set_tint(ColorRGBA(rgb[0], rgb[1], rgb[2], alpha));
  }
  mesh->set_flag_bit4(true);
  mesh->invalidate(Plane::kChangedVertices);
}
