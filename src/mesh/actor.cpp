// Actor: the record, its construction from the definition, its links to the
// scene and its release.
#include "mesh/actor.h"

#include <cmath>
#include <cstring>

#include "core/mem.h"
#include "gfx/seams/gfx_shell_seam.h"
#include "gfx/transform_node.h"
#include "mesh/actor_def.h"
#include "mesh/anim_def.h"
#include "mesh/model_set.h"
#include "mesh/morph_def.h"
#include "mesh/plane.h"
#include "mesh/seams/mesh_scene_seam.h"
#include "mesh/sprite_def.h"

namespace {

void no_update(void*) {}

// Takes the pointer by reference and leaves it null, so a second deinit, such as the destructor's
// after an explicit one, finds nothing to free.
template <typename T>
void free_block(T*& p) {
  if (p) MEM_DEL(p);
  p = nullptr;
}

// Takes everything still hanging from the node off it, so that nothing
// keeps a link to it once it is gone.
void delete_node(TransformNode*& n) {
  if (!n) return;
  while (n->first_child) n->first_child->detach();
  n->detach();
  delete n;
  n = nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction

void Actor::init() {
  // A node that already exists is kept with its local matrix, so calling init again does not move
  // the actor; only a new node starts at the identity.
  if (!node) {
    node = new TransformNode(this, no_update);
    node->on_moved = &Actor::node_moved;
    node->local = identity_matrix;
    node->invalidate();
  }
  // A new model gives a new sphere: kept spheres are asked again.
  ++TransformNode::changes;
  ++sphere_moves;
  if (multi_part)
    init_parts();
  else
    init_single();

  blend_state = 0;
  // Must follow init_parts or init_single, which set kind, plane and bone_count. With no bones, as
  // in an empty model, both per-bone arrays stay null.
  const i32 bones = multi_part ? bone_count : (plane ? plane->node_count : 0);
  blend_keys = bones > 0 ? static_cast<BoneKey*>(MEM_ADD_CLEAR(u32(bones) * u32(sizeof(BoneKey)))) : nullptr;
  blend_on = 0;
  pose_hints = kind == ModelSet::kSkinned && bones > 0 ? static_cast<u32*>(MEM_ADD_CLEAR(u32(bones) * 4)) : nullptr;
  // Sprites start at clip 0, other kinds at clip 1.
  if (kind == ModelSet::kSprite) {
    anim_index = 0;
    if (multi_part) std::memset(part_anim_index, 0, sizeof part_anim_index);
  } else {
    anim_index = 1;
  }
  anim_start = gfx_shell_seam().game_ms();
  scale = 1.0f;
  fade_in_alpha0 = 255;
  casts_shadow = 1;
  see_through = 0;
  shadow_level = 0;
  second_shadow_level = 0;
  fade_state = 0;
  alpha_factor[0] = alpha_factor[1] = alpha_factor[2] = 255;
}

// With share false the copy gets its own geometry, so writing to it leaves the model's mesh alone.
// The caller owns the result.
Plane* Actor::copy_plane(const Plane& model_plane, bool share) {
  auto* copy = new Plane(model_plane, share);
  copy->owner_kind = 4;
  copy->set_owner(this);
  copy->geometry_dirty = 0;
  return copy;
}

// Only bones without a parent are hung on the actor's node; the rest follow through their own
// parents, so the skeleton's inner links stay intact. Either array may be null.
void Actor::hang_root_bones(TransformNode* bones, TransformNode* adjust, i32 count) {
  for (i32 i = 0; i < count; ++i) {
    if (adjust && !adjust[i].parent) adjust[i].set_parent(node);
    if (bones && !bones[i].parent) bones[i].set_parent(node);
  }
}

// Bit 0 of flags2 switches the alpha override and bit 1 the brightness override, so a value of 2
// gives brightness only. Both amounts start from the same colour alpha.
void Actor::take_overrides(const Plane& p) {
  brightness_override = (p.flags2 >> 1) & 1;
  brightness = p.color.a;
  alpha = p.color.a;
  alpha_override = p.flags2 & 1;
}

void Actor::init_single() {
  const ModelSet* model = def ? def->model : nullptr;
  if (!model) return;
  kind = u8(model->kind);
  if (!model->main) return;  // an empty model: no plane
  // A sprite's frames are written into its copy.
  plane = copy_plane(*model->main, kind != ModelSet::kSprite);
  hang_root_bones(plane->bones, plane->bone_adjust, plane->node_count);
  std::memcpy(box, model->box, sizeof box);
  take_overrides(*plane);
}

// Works in two passes: the first copies the planes, joins their bones and boxes and sums the
// centres; the second needs the finished average centre to measure the radius.
void Actor::init_parts() {
  std::memset(centre, 0, sizeof centre);
  radius = 0;
  const Plane* first = nullptr;
  i32 count = 0;
  for (i32 slot = 0; slot < kParts; ++slot) {
    const ModelSet* model = part_defs[slot] ? part_defs[slot]->model : nullptr;
    if (!model || !model->main) continue;
    Plane* copy = copy_plane(*model->main, true);
    part_planes[slot] = copy;
    if (!first) {
      first = copy;
      // The actor keeps the first part's nodes for every part.
      shared_nodes[0] = copy->bones;
      shared_nodes[1] = copy->bone_adjust;
      shared_nodes[2] = copy->bone_counter;
      bone_count = copy->node_count;
      // The actor now owns these nodes, so deleting this plane must not free them; release_parts
      // does that.
      copy->owns_nodes = 0;
      kind = u8(model->kind);
      hang_root_bones(copy->bones, copy->bone_adjust, copy->node_count);
      std::memcpy(box, model->box, sizeof box);
    } else {
      // The copy's own nodes go; its levels and "#S" companion borrowed
      // them and follow it to the shared set.
      adopt_node_set(*copy, *first);
      for (i32 level = 1; level <= Plane::kLevels; ++level)
        if (Plane* sub = copy->lod(level)) adopt_node_set(*sub, *first);
      if (Plane* companion = copy->get_attached_a()) adopt_node_set(*companion, *first);
      // The box grows to hold every part: x from -1 to 1 joined with x from 0 to 3 gives -1 to 3.
      for (int a = 0; a < 3; ++a) {
        box[a] = std::fmin(box[a], model->box[a]);
        box[3 + a] = std::fmax(box[3 + a], model->box[3 + a]);
      }
      take_overrides(*copy);
    }
    for (int a = 0; a < 3; ++a) centre[a] += model->centre[a];
    ++count;
  }
  // Without a usable part, centre and radius stay zero and the division below is skipped.
  if (count == 0) return;
  for (float& c : centre) c /= float(count);
  // The radius reaches the far side of the farthest part's sphere. Two parts of radius 1 centred
  // at z 0 and z 2 give centre 1 and radius 1 + 1 = 2.
  for (const ActorDef* d : part_defs) {
    const ModelSet* model = d ? d->model : nullptr;
    if (!model || !model->main) continue;
    const float dx = model->centre[0] - centre[0], dy = model->centre[1] - centre[1], dz = model->centre[2] - centre[2];
    radius = std::fmax(radius, std::sqrt(dx * dx + dy * dy + dz * dz) + model->radius);
  }
}

// A multi-part actor answers with the values stored by init_parts, a single one reads its model on
// each call. Without a model the sphere is a point at the origin.
BoundSphere Actor::model_sphere() const {
  BoundSphere s{{0, 0, 0}, 0};
  if (multi_part) {
    s.center = Vector3(centre[0], centre[1], centre[2]);
    s.radius = radius;
  } else if (const ModelSet* model = def ? def->model : nullptr) {
    s.center = Vector3(model->centre[0], model->centre[1], model->centre[2]);
    s.radius = model->radius;
  }
  return s;
}

// ---------------------------------------------------------------------------
// Links

void Actor::set_sector(SceneSector* s) {
  // A null sector also clears the scene, and the planes are told the same sector as the actor.
  sector = s;
  scene = s ? mesh_scene_seam().sector_scene(s) : nullptr;
  if (plane) plane->set_sector(s);
  for (Plane* p : part_planes)
    if (p) p->set_sector(s);
}

void Actor::set_scene(Scene* s) {
  // With no sector set, deinit will not ask the scene seam to take the actor out of one.
  sector = nullptr;
  scene = s;
}

// ---------------------------------------------------------------------------
// Per-part colour tables

bool Actor::set_part_colour_count(i32 part, i32 count) {
  if (part < 0 || part >= kParts || count < 0) return false;
  if (count == 0) {
    free_block(part_colours[part]);
  } else {
    // A missing table counts as zero old entries, so a new one is cleared whole. Growing from 2 to
    // 5 keeps entries 0 and 1 and clears 2 to 4, which is 12 bytes; shrinking clears nothing.
    const i32 old = part_colours[part] ? part_colour_count[part] : 0;
    part_colours[part] = static_cast<SpriteColour*>(MEM_RESIZE(part_colours[part], u32(count) * 4));
    if (count > old) std::memset(part_colours[part] + old, 0, size_t(count - old) * 4);
  }
  part_colour_count[part] = count;
  return true;
}

bool Actor::set_part_colour(i32 part, i32 index, const SpriteColour& colour) {
  if (part < 0 || part >= kParts || index < 0 || index >= part_colour_count[part] || !part_colours[part]) return false;
  part_colours[part][index] = colour;
  return true;
}

// ---------------------------------------------------------------------------
// Release

void Actor::deinit() {
  // Leaving the sector comes first, while the actor still has its planes and nodes.
  if (sector) mesh_scene_seam().remove_actor_from_sector(sector, *this);
  free_block(light_table);
  blend_state = 0;
  free_block(pose_hints);
  blend_on = 0;
  free_block(blend_keys);
  // The callback still finds the planes, nodes and definition, but the light table, pose hints and
  // blend keys are already gone.
  if (on_release) on_release(this);

  delete plane;
  plane = nullptr;
  release_parts();
  drawn_plane = nullptr;
  std::memset(draw_list, 0, sizeof draw_list);
  release_nodes();

  // A shared definition stays in def, so init can build from it again; an owned one is deleted and
  // def becomes null. The anchor is deleted only in billboard mode and merely forgotten in the
  // other two.
  if (def_mode == kOwnDefBillboard || def_mode == kOwnDefItem || def_mode == kOwnDef) {
    delete def;  // its destructor releases it
    def = nullptr;
    if (def_mode == kOwnDefBillboard && anchor) {
      anchor->release_anchor();
      delete anchor;
    }
    anchor = nullptr;
  }

  // The null test in the loop condition covers an actor that never had a morph. The objects go
  // before the array that lists them.
  for (i16 i = 0; morphs && i < morph_count; ++i) delete morphs[i];
  free_block(morphs);
  morph_count = morph_capacity = 0;

  on_draw = nullptr;
  for (i32 part = 0; part < kParts; ++part) {
    free_block(part_colours[part]);
    part_colour_count[part] = 0;
  }
}

// The planes go first because they point into the shared node set, which is freed once, with the
// bone count it was made with.
void Actor::release_parts() {
  for (Plane*& p : part_planes) {
    delete p;
    p = nullptr;
  }
  if (shared_nodes[0] || shared_nodes[1] || shared_nodes[2])
    Plane::delete_node_set(shared_nodes[0], shared_nodes[1], shared_nodes[2], bone_count);
}

// delete_node detaches whatever still hangs from each node, so children owned elsewhere survive as
// roots.
void Actor::release_nodes() {
  if (scale_node) delete_node(scale_node);
  delete_node(node);
}
