// Actor animation: starting clips, the actor's own clock and the lazy pose
// evaluation of the draw preparation (once per clock value and level of
// detail, however many views draw the actor), sprite frames facing the
// camera, texture transforms chosen by clip name, and the morph objects.
#include <cmath>
#include <cstring>

#include "core/mem.h"
#include "gfx/seams/gfx_shell_seam.h"
#include "gfx/tex_tran_res.h"
#include "gfx/transform_node.h"
#include "mesh/actor.h"
#include "mesh/actor_def.h"
#include "mesh/anim_def.h"
#include "mesh/model_set.h"
#include "mesh/morph_def.h"
#include "mesh/plane.h"
#include "mesh/seams/mesh_scene_seam.h"
#include "mesh/skin.h"
#include "mesh/sprite_def.h"
#include "platform/ascii_text.h"

namespace {

// Playing a clip only records which clip it is and when it began; the clock is stepped and the
// bones are posed later, when a draw asks. A pose is due when pose_stale is set, the clock differs
// from pose_time or the level differs from pose_lod, so both play methods set pose_stale. For a
// single plane, prepare_draw goes through update_pose and pose_bones, and skin_due carries the
// pending deformation between them. A multi-part actor evaluates its clip once, through the first
// animated part listed, and the later parts rely on that result.
constexpr float kTwoPi = 6.28318530717958647692f;

const ModelSet* model_of(const ActorDef* d) { return d ? d->model : nullptr; }
SpriteDef* sprite_of(const ActorDef* d) { return model_of(d) ? model_of(d)->sprite : nullptr; }

Skin* skin_for(const ActorDef* d, i32 level) {
  Skin* s = model_of(d) ? model_of(d)->skin : nullptr;
  if (!s || level == 0) return s;
  return s->lod_skin(u32(level));
}

}  // namespace

u8 pose_far_bones_only = 1;

i8 sprite_view_direction(i32 directions, float camera_heading, float heading) {
  if (directions <= 0) return 0;
  // Adding 0.5 before the floor picks the nearest direction. With 8 directions a difference of a
  // quarter turn gives floor(2 + 0.5) = 2; minus an eighth of a turn gives floor(-1 + 0.5) = -1.
  i32 dir = i32(std::floor((camera_heading - heading) / kTwoPi * float(directions) + 0.5f)) % directions;
  // The remainder keeps the sign of a negative dividend, so -1 of 8 becomes 7 here.
  if (dir < 0) dir += directions;
  return i8(dir);
}

// Start times given to the play methods must come from this same clock, because step_clock
// compares them with it.
u32 Actor::clock_now() const {
  return owner_type() == kRealTimeOwner ? gfx_shell_seam().last_ms() : gfx_shell_seam().game_ms();
}

// Time is added step by step rather than taken from the start, so a change of speed affects only
// what follows. A second call with the same time adds nothing, which lets each sprite part call
// it.
void Actor::step_clock(u32 now) {
  if (now < anim_start) {
    anim_elapsed = 0;
  } else {
    // A late start counts from the start, not from a step before it (nor
    // from the unsigned difference stored when it was played).
    const double base = anim_last < anim_start ? 0.0 : double(anim_elapsed);
    // With start 1000, last step 900 and now 1050 at speed 1, the elapsed time becomes 0 + 50, not
    // 150.
    const u32 from = anim_last < anim_start ? anim_start : anim_last;
    const double t = base + double(now - from) * double(anim_speed);
    // Converting a double beyond the u32 range is undefined in C++, so the value stops at the
    // maximum.
    anim_elapsed = t >= 4294967295.0 ? 0xFFFFFFFFu : u32(t);
  }
  anim_last = now;
}

void Actor::set_anim_speed(float speed) {
  // A negative speed leaves the old one in force; zero holds the clip at its present time.
  if (speed >= 0) anim_speed = speed;
}

i32 Actor::view_lod(const Plane& p, const View3D* view, Plane** chosen) {
  MeshViewData data;
  mesh_scene_seam().view_data(view, data);
  // Mode 0 lets the plane choose from the view data, mode 1 takes the view's fixed level, and
  // other modes use the full mesh.
  i32 level = data.lod_mode == 0 ? p.select_lod(data) : data.lod_mode == 1 ? data.lod_level : 0;
  Plane* sub = nullptr;
  if (level > 0) {
    // The level goes in by pointer, so the caller gets the level find_lod leaves there. If no
    // plane is found, level and plane fall back together to 0 and p.
    sub = p.find_lod(&level, true);
    if (!sub) level = 0;
  }
  if (chosen) *chosen = sub ? sub : const_cast<Plane*>(&p);
  return level;
}

// ---------------------------------------------------------------------------
// Starting

void Actor::play_animation(AnimDef* set, const char* name, u32 start, u8 loop, u8 blend, u32 blend_time_ms) {
  // One sprite part is enough to treat the whole actor as a sprite: anim_def then stays as it was
  // and no blend starts.
  bool sprite = false;
  if (multi_part) {
    for (i32 slot = 0; slot < kParts; ++slot)
      if (sprite_of(part_defs[slot])) sprite = true;
    if (sprite)
      for (i32 slot = 0; slot < kParts; ++slot) {
        const SpriteDef* s = sprite_of(part_defs[slot]);
        // Parts without a sprite, and sprites that lack the name, get animation 0.
        const i32 found = s ? s->find_animation(name) : 0;
        part_anim_index[slot] = found < 0 ? 0 : found;
      }
  } else if (const SpriteDef* s = sprite_of(def)) {
    sprite = true;
    const i32 found = s->find_animation(name);
    anim_index = found < 0 ? 0 : found;
  }
  if (!sprite) {
    anim_def = set;
    u16 number = 0, sub = 0;
    if (set) set->find_animation(number, sub, name, u8(owner_type()), this);
    anim_index = i16(number);
    anim_sub = i8(u8(sub));
  }
  select_texture_transform(name);
  const u32 now = clock_now();
  anim_start = start;
  anim_last = now;
  // A start in the past begins that far into the clip, whatever the speed. A start in the future
  // wraps (now 1000, start 1200 gives 4294967096), which step_clock discards because anim_last is
  // below anim_start.
  anim_elapsed = now - start;
  anim_loop = loop;
  blend_on = 0;
  pose_stale = 1;
  // The blend starts from the pose the bones hold now, so it must be saved before the next
  // evaluation overwrites them. blend_keys needs room for one entry a bone.
  if (!sprite && blend && blend_keys) {
    TransformNode* bones = multi_part ? shared_nodes[0] : (plane ? plane->bones : nullptr);
    const i32 n = multi_part ? bone_count : (plane ? plane->node_count : 0);
    for (i32 b = 0; bones && b < n; ++b) blend_keys[b].from_matrix(0, bones[b].local);
    blend_on = blend;
    blend_time = blend_time_ms;
  }
  // Called last, so the callback sees the new clip's state complete.
  if (on_play) on_play(this, set, anim_index, anim_sub);
}

// Starts a clip without a search by name: the animation set and texture transform stay, nothing
// blends and on_play is not called. A part outside 0 to kParts - 1 sets the actor's common index
// instead.
void Actor::play_animation_number(i32 number, i32 sub, i32 part, u32 start, u8 loop) {
  if (part >= 0 && part < kParts)
    part_anim_index[part] = number;
  else
    anim_index = number;
  anim_sub = sub;
  const u32 now = clock_now();
  anim_start = start;
  anim_last = now;
  anim_elapsed = now - start;
  anim_loop = loop;
  blend_on = 0;
  pose_stale = 1;
}

// ---------------------------------------------------------------------------
// Draw preparation

namespace {

// The camera-facing matrix of a sprite at the actor's position.
Matrix4 sprite_matrix(View3D* view, const MeshViewData& data, const Vector3& position) {
  Matrix4 m = identity_matrix;
  if (data.camera.distance == 0)
    mesh_scene_seam().camera_matrix(view, m);
  else
    matrix_orbit_camera(m, data.camera.yaw, data.camera.pitch, 0, 0);
  // The position goes in after the rotation, replacing whatever translation the camera matrix
  // brought.
  m._41 = position.x;
  m._42 = position.y;
  m._43 = position.z;
  return m;
}

}  // namespace

void Actor::prepare_draw(View3D* view, i32 pass, Plane*** list, i32* count, TransformNode** node_slot) {
  (void)pass;
  // The caller gets the actor's own array, which the next call overwrites; only the first *count
  // entries belong to this call.
  if (list) *list = draw_list;
  if (node_slot) *node_slot = nullptr;
  i32 n = 0;
  const u32 now = clock_now();
  if (!multi_part) {
    if (plane) {
      if (const SpriteDef* sprite = sprite_of(def)) {
        MeshViewData data;
        mesh_scene_seam().view_data(view, data);
        const i8 dir = sprite_view_direction(sprite->sprite_dir, data.camera.yaw, heading);
        step_clock(now);
        u8 mirrored = 0;
        u16 frames = 0;
        const i32 first = sprite->find_frames(i16(anim_index), dir, anim_elapsed, &mirrored, &frames);
        // When no frame is found the plane is still listed, with the quads it already had.
        if (first >= 0) {
          Vector3 at;
          get_position(at);
          sprite->build_quads(plane, i16(first), i16(frames), sprite_matrix(view, data, at), mirrored, scale, nullptr,
                              0);
        }
        draw_list[0] = plane;
      } else {
        draw_list[0] = update_pose(view);
      }
      n = 1;
      // Morphs run after posing because they work on the plane chosen there, and they run on every
      // call, even when the pose was kept.
      for (i16 i = 0; morphs && i < morph_count; ++i)
        if (morphs[i]) morphs[i]->apply(draw_list[0], skin_for(def, 0));
      drawn_plane = draw_list[0];
    }
  } else {
    MeshViewData data;
    mesh_scene_seam().view_data(view, data);
    const bool target_mode2 = mesh_scene_seam().render_target_mode() == 2;
    bool first_listed = true, pose_due = false;
    for (i32 slot = 0; slot < kParts; ++slot) {
      Plane* part = part_planes[slot];
      if (!part) continue;
      if (const SpriteDef* sprite = sprite_of(part_defs[slot])) {
        const i8 dir = sprite_view_direction(sprite->sprite_dir, data.camera.yaw, heading);
        step_clock(now);
        u8 mirrored = 0;
        u16 frames = 0;
        const i32 first = sprite->find_frames(i16(part_anim_index[slot]), dir, anim_elapsed, &mirrored, &frames);
        if (first >= 0) {
          Vector3 at;
          get_position(at);
          sprite->build_quads(part, i16(first), i16(frames), sprite_matrix(view, data, at), mirrored, scale,
                              part_colours[slot], part_colour_count[slot]);
        }
        draw_list[n++] = part;
        continue;
      }
      if (target_mode2 && !(part->flags2 & Plane::kFlags2SecondPass)) continue;
      // Without an animation set the part is listed at its full level, neither posed nor deformed.
      if (!anim_def) {
        draw_list[n++] = part;
        continue;
      }
      Plane* chosen = part;
      const i32 level = view_lod(*part, view, &chosen);
      // The first part to get here decides for all: its level and the clock are compared and
      // stored once, so later parts cannot make the pose look current before they deform.
      if (first_listed) {
        pose_due = pose_stale || now != pose_time || level != pose_lod;
        pose_time = now;
        pose_lod = i8(level);
        pose_stale = 0;
      }
      if (pose_due) {
        if (first_listed) {
          if (on_pose) on_pose(this, view);
          step_clock(now);
          anim_def->evaluate_pose(chosen, u32(anim_index), i16(anim_sub), float(anim_elapsed), anim_loop != 0,
                                  part_defs[slot]->bone_map, blend_on ? blend_keys : nullptr, float(blend_time),
                                  &pose_hint_set, reinterpret_cast<i32*>(pose_hints));
        }
        // This must follow the evaluation, since the skin reads the bones. Parts after the first
        // are skipped when their plane has format 7.
        if (first_listed || chosen->vertex_format != 7)
          if (Skin* skin = skin_for(part_defs[slot], level)) skin->deform(chosen);
      }
      first_listed = false;
      draw_list[n++] = level == 0 ? part : chosen;
    }
  }
  if (count) *count = n;
}

// Finds the bones a reduced level needs, so that the rest can be left unposed; false means that
// all must be posed. A blend, or a level plane with bones of its own, rules the mask out.
bool Actor::far_bone_mask(i32 level, const Plane* chosen, u64 mask[4]) const {
  if (!pose_far_bones_only || level <= 0 || blend_on || !plane || !chosen || !plane->bones ||
      chosen->bones != plane->bones)
    return false;
  const i32 n = plane->node_count;
  Skin* skin = skin_for(def, level);
  // Four words of 64 bits hold at most 256 bones.
  if (n <= 0 || n > 256 || !skin) return false;
  // The stored mask holds only while the skin, the bone array and the count of relinks are
  // unchanged, because attaching a node can make another bone necessary.
  if (far_mask_relinks == TransformNode::relinks && far_mask_skin == skin && far_mask_bones == plane->bones) {
    std::memcpy(mask, far_mask, sizeof far_mask);
    return true;
  }
  if (!skin->used_bones(mask)) return false;
  const TransformNode* const sets[3] = {plane->bones, plane->bone_adjust, plane->bone_counter};
  // Turns a node of any of the three parallel arrays into its bone number; -1 marks a node outside
  // the skeleton.
  auto index_of = [&](const TransformNode* node) -> i32 {
    for (const TransformNode* s : sets)
      if (s && node >= s && node < s + n) return i32(node - s);
    return -1;
  };
  // Bone 70, for example, is bit 6 of word 1.
  auto set = [mask](i32 b) { mask[b >> 6] |= u64(1) << (b & 63); };
  // A bone that carries a node from outside the skeleton is kept even if the skin does not use it,
  // or the attached node would hang from an old pose.
  for (i32 b = 0; b < n; ++b)
    for (const TransformNode* s : sets)
      for (const TransformNode* c = s ? s[b].first_child : nullptr; c; c = c->next_sibling)
        if (index_of(c) < 0) set(b);
  // The walk reads a copy, so parents added on the way do not start walks of their own.
  const u64 wanted[4] = {mask[0], mask[1], mask[2], mask[3]};
  for (i32 b = 0; b < n; ++b) {
    if (!((wanted[b >> 6] >> (b & 63)) & 1)) continue;
    // A bone's place depends on its parents, so the whole chain is kept up to the first node
    // outside the skeleton.
    for (const TransformNode* p = plane->bones[b].parent; p; p = p->parent) {
      const i32 up = index_of(p);
      if (up < 0) break;
      set(up);
    }
  }
  std::memcpy(far_mask, mask, sizeof far_mask);
  far_mask_relinks = TransformNode::relinks;
  far_mask_skin = skin;
  far_mask_bones = plane->bones;
  return true;
}

// Poses the bones without deforming the skin, for callers that need only the bones.
Plane* Actor::pose_bones(View3D* view) {
  if (!plane) return nullptr;
  Plane* chosen = plane;
  const i32 level = view_lod(*plane, view, &chosen);
  const u32 now = clock_now();
  if (anim_def && (pose_stale || now != pose_time || level != pose_lod)) {
    // The callback runs before the clock step, so a speed it sets already counts for this pose.
    if (on_pose) on_pose(this, view);
    step_clock(now);
    u64 mask[4];
    const bool masked = far_bone_mask(level, chosen, mask);
    anim_def->evaluate_pose(chosen, u32(anim_index), i16(anim_sub), float(anim_elapsed), anim_loop != 0, def->bone_map,
                            blend_on ? blend_keys : nullptr, float(blend_time), &pose_hint_set,
                            reinterpret_cast<i32*>(pose_hints), masked ? mask : nullptr);
    pose_time = now;
    pose_lod = i8(level);
    pose_stale = 0;
    // Stays set until update_pose deforms, so a draw at the same clock value still gets its skin
    // after an earlier call for the bones alone.
    skin_due = 1;
  }
  return chosen;
}

Plane* Actor::update_pose(View3D* view) {
  Plane* chosen = pose_bones(view);
  if (!chosen) return nullptr;
  if (skin_due) {
    if (Skin* skin = skin_for(def, pose_lod)) skin->deform(chosen);
    skin_due = 0;
  }
  return chosen;
}

// ---------------------------------------------------------------------------
// Texture transforms

void Actor::select_texture_transform(const char* name) {
  // Texture transforms start on the game clock, even for an actor whose clips run on real time.
  const u32 now = gfx_shell_seam().game_ms();
  auto choose = [&](Plane* p, ActorDef* d) {
    // Records are numbered from 1: zero or less means none, and the number equal to the size is
    // still valid.
    if (!p || !d || d->tex_tran_record <= 0 || d->tex_tran_record > tex_tran_res.models.size()) return;
    const TexTranModel* record = tex_tran_res.model(d->tex_tran_record);
    const TexAnimUV* entry = record->get_anim(i16(d->model_kind()), name);
    // A clip name without an entry clears the transform that an earlier clip chose.
    p->tex_tran = entry ? i32(entry->index) : 0;
    p->tex_tran_arg = entry ? now : 0;
    // The mark also makes queue_draw refuse the plane where the batch is not a merged one.
    p->geometry_dirty = 1;
  };
  if (multi_part)
    for (i32 slot = 0; slot < kParts; ++slot) choose(part_planes[slot], part_defs[slot]);
  else
    choose(plane, def);
}

void Actor::reset_texture_transform() {
  auto reset = [](Plane* p, const ActorDef* d) {
    // Returns to the transform of the model's main plane; a plane whose model has none keeps its
    // own.
    if (p && model_of(d) && model_of(d)->main) p->tex_tran = model_of(d)->main->tex_tran;
  };
  if (multi_part)
    for (i32 slot = 0; slot < kParts; ++slot) reset(part_planes[slot], part_defs[slot]);
  else
    reset(plane, def);
}

// ---------------------------------------------------------------------------
// Morph objects

namespace {

// Room grows by four entries at a time. Only the list of pointers moves, so MorphDef pointers
// handed out earlier stay valid.
MorphDef* append_morph(Actor& a) {
  if (a.morph_count >= a.morph_capacity) {
    const i16 grown = i16(a.morph_capacity + 4);
    auto** list = static_cast<MorphDef**>(MEM_ADD_CLEAR(u32(grown) * u32(sizeof(MorphDef*))));
    if (a.morphs) {
      std::memcpy(list, a.morphs, sizeof(MorphDef*) * u32(a.morph_count));
      MEM_DEL(a.morphs);
    }
    a.morphs = list;
    a.morph_capacity = grown;
  }
  auto* m = new MorphDef;
  a.morphs[a.morph_count++] = m;
  return m;
}

}  // namespace

// Having a morph keeps the actor out of batched drawing. Keys are not compared with those present;
// of two equal ones find_morph returns the earlier.
MorphDef* Actor::add_morph(const char* key, const char* folder, const char* name) {
  MorphDef* m = append_morph(*this);
  m->load(key, folder, name, nullptr);
  return m;
}

MorphDef* Actor::add_morph_copy(const MorphDef& other) {
  MorphDef* m = append_morph(*this);
  m->copy_from(other, nullptr);
  return m;
}

MorphDef* Actor::find_morph(const char* key) const {
  for (i16 i = 0; morphs && key && i < morph_count; ++i)
    if (morphs[i] && equal_nocase(morphs[i]->key, key)) return morphs[i];
  return nullptr;
}

bool Actor::show_morph_target(const char* key, const char* target) {
  MorphDef* m = find_morph(key);
  // Testing the name first leaves the current shape alone when the target is unknown; 0 counts as
  // not found.
  if (!m || m->find_target(target) == 0) return false;
  m->set_target(target);
  return true;
}

bool Actor::move_morph_to(const char* key, const char* target, u32 length) {
  MorphDef* m = find_morph(key);
  if (!m || m->find_target(target) == 0) return false;
  m->start_transition(target, length);
  return true;
}

// True says only that the key exists, not that the animation was found.
bool Actor::start_morph_animation(const char* key, const char* folder, const char* name) {
  MorphDef* m = find_morph(key);
  if (!m) return false;
  m->start_animation(folder, name);
  return true;
}
