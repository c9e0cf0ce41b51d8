// Batched drawing of the actors of one definition: a sector's identical
// chairs or walkers wait per level of detail (16 at most) and are drawn
// together. Skinned models deform each actor into its own block of one
// merged mesh and draw it once a material; small static models (a head, a
// car) are copied into a merged mesh placed in the world the same way (one
// such mesh for each look in use where the actors' materials differ from
// the model's, as a traffic light's lamps do); other static models draw one
// material at a time for every waiting actor, changing only the transform.
#include <memory>
#include <vector>
#include <cstring>

#include "core/mem.h"
#include "gfx/transform_node.h"
#include "mesh/actor.h"
#include "mesh/actor_def.h"
#include "mesh/actor_switches.h"
#include "mesh/anim_def.h"
#include "mesh/model_set.h"
#include "mesh/plane.h"
#include "mesh/plane_vertex.h"
#include "mesh/seams/mesh_scene_seam.h"
#include "mesh/skin.h"

u8 batch_static_models = 1;
u8 batch_skinned_format7 = 0;
u8 batch_skinned_models = 1;
u8 batch_own_looks = 1;

namespace {

constexpr i32 kMaxBatchVertices = 12288;
constexpr i32 kMaxBatchIndices = 16384;
constexpr u8 kCopiedFlags = 0x08 | 0x20;

Plane* level_plane(Plane* p, i32 level) { return !p ? nullptr : level == 0 ? p : p->lod(level); }

i32 capacity_of(const Plane& p) {
  const i32 by_vertices = p.vertex_count > 0 ? kMaxBatchVertices / p.vertex_count : 16;
  const i32 by_indices = p.triangle_count > 0 ? kMaxBatchIndices / (3 * p.triangle_count) : 16;
  i32 c = by_vertices < by_indices ? by_vertices : by_indices;
  return c < 16 ? c : 16;
}

const Plane& batch_geometry_of(const Plane& p) {
  return p.shares_geometry && p.geometry_source ? *p.geometry_source : p;
}

// Every material drawn in the opaque pass: a merged copy keeps no other.
bool opaque_only(const Plane& p) {
  if (p.material_count < 1) return false;
  for (i32 m = 0; m < p.material_count; ++m)
    if (p.materials[m].pass != 1) return false;
  return true;
}

// A small static plane whose records the processor can place in the world:
// a position and a normal to turn, no tangent frame, second world, point
// sprites, water surface or reflection that the copy would lose.
bool placeable(const Plane& p) {
  const u8 f = p.vertex_format;
  if (!(f == 1 || f == 2 || f == 3 || f == 4 || f == 9) || p.mixed_primitives || p.surface_mode != 0 ||
      (p.flags & Plane::kFlagTangentLighting) || !opaque_only(p))
    return false;
  for (i32 m = 0; m < p.material_count; ++m)
    if (p.materials[m].reflection_level > 0) return false;
  return true;
}

void count_person(Actor* a, View3D* view, i32 pass);

// An actor's plane draws in a merged batch with the batch's plane colour
// where it tints (a tint of its own is drawn alone) and no texture
// transform; as a copy of the model with the model's materials too (a
// placed model's other materials, a texture variant or lit lamps, go to the
// batch of their look).
bool drawn_like_batch(const Plane& p, const Plane& model, const Plane& batch) {
  return p.material_count == model.material_count && (p.flags & Plane::kFlagBit4) == (batch.flags & Plane::kFlagBit4) &&
         (!(p.flags & Plane::kFlagBit4) || p.color == batch.color) &&
         (p.flags2 & Plane::kFlags2SecondPass) == (batch.flags2 & Plane::kFlags2SecondPass) &&
         p.tex_tran == batch.tex_tran && p.tex_tran <= 0;
}

bool same_materials(const Plane& a, const Plane& b) {
  if (a.material_count != b.material_count) return false;
  for (i32 m = 0; m < a.material_count; ++m)
    if (!a.materials[m].equals(b.materials[m])) return false;
  return true;
}

bool looks_like_model(const Plane& p, const Plane& model, const Plane& batch) {
  return drawn_like_batch(p, model, batch) && same_materials(p, model);
}

// The model's vertex records placed where the actor stands, into copy
// `slot` of a placed batch.
void place_copy(Plane& b, i32 slot, const Plane& g, const Plane& p, const Actor& actor) {
  const u32 stride = plane_vertex_size(b.vertex_format);
  const u8* from = g.get_vertex_data();
  u8* to = b.get_vertex_data();
  if (!from || !to || !stride || g.vertex_format != b.vertex_format) return;
  u8* block = to + size_t(slot) * size_t(g.vertex_count) * stride;
  std::memcpy(block, from, size_t(g.vertex_count) * stride);
  if (!p.transform_baked && actor.node) {
    TransformNode* at = actor.scale_node && actor.scale_node->parent == actor.node ? actor.scale_node : actor.node;
    transform_vertex_records(block, g.vertex_count, b.vertex_format, at->world_matrix());
  }
  b.invalidate(Plane::kChangedAll);
}

// Draws the first n copies of a merged batch, lit and shadowed as its first
// actor.
void draw_merged(Plane& b, i32 n, i32 prepared, const Plane* lp, Actor& a0, View3D* view, i32 pass) {
  const i32 vertex_count = b.vertex_count, triangle_count = b.triangle_count;
  // One material: the first n copies' entries lead the list. More: each
  // material's run holds its entries of every prepared copy in order.
  const bool runs = b.material_count > 1;
  if (lp) {
    b.vertex_count = n * lp->vertex_count;
    if (!runs) b.triangle_count = n * lp->triangle_count;
  }
  a0.choose_lights();
  b.owner_kind = 4;
  b.set_owner(&a0);
  a0.set_plane_shadow(view, &b);
  if (runs)
    b.render_copies(view, pass, n, prepared);
  else
    b.render(view, pass, 0, nullptr);
  b.owner_kind = 0;
  b.set_owner(nullptr);
  b.vertex_count = vertex_count;
  b.triangle_count = triangle_count;
  count_person(&a0, view, pass);
}

// The actor takes its sector's lights as they are, not a choice of its own
// nearest ones: a merged batch is lit as its first actor is.
bool lit_as_sector(const Actor& a) {
  MeshSceneSeam& scene = mesh_scene_seam();
  return !a.sector || !scene.sector_dynamic_lights(a.sector) || scene.sector_light_count(a.sector) < Actor::kLights;
}

// Shadows drawn in this view: each actor's distance decides whether its
// plane casts, which one batch cannot keep apart.
bool casts_shadows(View3D* view) {
  MeshViewData data;
  mesh_scene_seam().view_data(view, data);
  return data.shadow_distance >= 1;
}

void count_person(Actor* a, View3D* view, i32 pass) {
  if (pass == 1 && a && a->owner_type() == Actor::kPersonOwner && a->fade_grace == 10)
    mesh_scene_seam().count_person_drawn(view);
}

}  // namespace

void ActorDef::build_batches() {
  if (batch_ready) return;
  batch_ready = 1;
  for (i32 l = 0; l < kBatchLevels; ++l) {
    delete batch_planes[l];
    batch_planes[l] = nullptr;
    batch_capacity[l] = batch_prepared[l] = batch_count[l] = 0;
  }
  if (batch_matrices) MEM_DEL(batch_matrices);
  batch_matrices = nullptr;
  free_look_batches();
  batch_merged_static = 0;
  Plane* s = model ? model->main : nullptr;
  if (!s) return;
  if (model->kind == ModelSet::kSkinned && s->vertex_format != 7) {
    for (i32 l = 0; l < kBatchLevels; ++l) {
      const Plane* lp = level_plane(s, l);
      const i32 capacity = lp ? capacity_of(*lp) : 0;
      batch_capacity[l] = u8(capacity);
      if (capacity <= 1 || !opaque_only(*lp) || lp->vertex_format == 7) continue;
      auto* b = new Plane(s->vertex_format, 1);
      b->init(0, 0, 0, s->node_count);
      b->flags = u8((b->flags & ~kCopiedFlags) | (s->flags & kCopiedFlags));
      b->flags2 = u8((b->flags2 & ~Plane::kFlags2SecondPass) | (s->flags2 & Plane::kFlags2SecondPass));
      // The level's own: only the main mesh looks its transform up by name.
      b->tex_tran = lp->tex_tran;
      batch_planes[l] = b;
    }
  } else if (model->kind == ModelSet::kSkinned || model->kind == ModelSet::kStatic) {
    const bool skinned = model->kind == ModelSet::kSkinned;
    for (i32 l = 0; l < kBatchLevels; ++l) {
      Plane* lp = level_plane(s, l);
      if (!lp || (!skinned && lp->vertex_format == 7)) continue;
      if (!skinned && capacity_of(*lp) == kBatchSlots && placeable(*lp)) {
        // Small enough to place on the processor: one draw a material for
        // the whole batch instead of one an actor.
        auto* b = new Plane(lp->vertex_format, 1);
        b->init(0, 0, 0, 0);
        b->flags = lp->flags;
        b->flags2 = lp->flags2;
        b->color = lp->color;
        b->tex_tran = lp->tex_tran;
        batch_planes[l] = b;
        batch_capacity[l] = kBatchSlots;
        batch_merged_static = u8(batch_merged_static | (1u << l));
        continue;
      }
      batch_planes[l] = new Plane(*lp, true);
      batch_capacity[l] = batch_prepared[l] = kBatchSlots;
    }
    if (!skinned) batch_matrices = static_cast<float*>(MEM_ADD_CLEAR(kBatchLevels * kBatchSlots * 16 * sizeof(float)));
  }
}

i32 ActorDef::queue_draw(Actor* actor, View3D* view, i32 pass, ActorBatchList* list) {
  if (!actor) return 1;
  if (actor->see_through || actor->faded) return actor->alpha_factor[0] == 0 ? 1 : 0;
  if (actor->multi_part || !actor->plane || !model || !model->main) return 0;
  const bool format7 = model->main->vertex_format == 7;
  const u8 on = model->kind == ModelSet::kStatic    ? batch_static_models
                : model->kind == ModelSet::kSkinned ? (format7 ? batch_skinned_format7 : batch_skinned_models)
                                                    : 0;
  if (actor->special_mode || !on || actor->fade_in_rate != 0 || actor->morph_count > 0) return 0;
  build_batches();

  Plane* p = actor->plane;
  const i32 level = Actor::view_lod(*actor->plane, view, &p);
  Plane* b = batch_planes[level];
  if (!b || batch_capacity[level] == 0) return 0;
  Plane* base = model->base_plane();
  Plane* m = level_plane(base, level);
  if (!m) m = base;
  const bool is_static = model->kind == ModelSet::kStatic;
  if (is_static && !p->uses_pass(pass)) {
    if (p->uses_pass(3)) mesh_scene_seam().count_deferred_draw(view);
    return 1;
  }
  const bool placed = is_static && (batch_merged_static & (1u << level));
  const bool merged = (!is_static && !format7) || placed;
  // A merged copy takes the model's geometry (deformed, or placed from the
  // model's own): a plane changed since its copy draws alone unless only
  // its look could differ, and that is compared here.
  if (actor->plane->geometry_dirty && (!merged || (placed && &batch_geometry_of(*p) != &batch_geometry_of(*m))))
    return 0;
  // A placed actor whose materials alone differ goes to a batch of its look.
  bool own_look = false;
  if (merged && !looks_like_model(*p, *m, *b)) {
    if (!placed || !batch_own_looks || !drawn_like_batch(*p, *m, *b)) return 0;
    own_look = true;
  }
  if ((placed || (merged && m->material_count > 1)) && (!lit_as_sector(*actor) || casts_shadows(view))) return 0;
  if (own_look) return queue_own_look(*actor, view, pass, level, *p, *m, list);
  if (batch_count[level] >= batch_capacity[level]) flush(view, pass, level);
  if (merged && batch_count[level] >= batch_prepared[level]) {
    // A copy that would pass the 16-bit vertex limit is drawn by the actor.
    if (!b->merge(*m, true, 2)) return 0;
    b->copy_strips(*m);
    batch_regroup = u8(batch_regroup | (1u << level));
    ++batch_prepared[level];
  }
  const i32 slot = batch_count[level];
  const u32 now = actor->clock_now();
  auto pose = [&] {
    if (!actor->anim_def || (now == actor->pose_time && !actor->pose_stale)) return;
    actor->step_clock(now);
    u64 mask[4];
    const bool masked = actor->far_bone_mask(level, p, mask);
    actor->anim_def->evaluate_pose(p, u32(actor->anim_index), i16(actor->anim_sub), float(actor->anim_elapsed),
                                   actor->anim_loop != 0, bone_map, actor->blend_on ? actor->blend_keys : nullptr,
                                   float(actor->blend_time), &actor->pose_hint_set,
                                   reinterpret_cast<i32*>(actor->pose_hints), masked ? mask : nullptr);
    actor->pose_time = now;
    actor->pose_lod = i8(level);  // a far pose may leave bones a nearer level needs
    actor->pose_stale = 0;
    actor->skin_due = 1;  // deformed into the batch, not into its own plane
  };
  if (placed) {
    place_copy(*b, slot, batch_geometry_of(*m), *p, *actor);
    if (actor->on_draw) {
      i32 count = 0;
      TransformNode* node_slot = nullptr;
      actor->on_draw(actor, view, pass, nullptr, &count, &node_slot);
    }
  } else if (merged) {
    if (pass == 1) {
      pose();
      if (actor->on_draw) {
        Plane** none = nullptr;
        i32 count = 0;
        TransformNode* node_slot = nullptr;
        actor->on_draw(actor, view, 1, none, &count, &node_slot);
      }
    }
    Skin* skin = model->skin ? (level == 0 ? model->skin : model->skin->lod_skin(u32(level))) : nullptr;
    i32 record = 0;
    p->get_vertex_data(&record);
    const u8 fmt = b->vertex_format;
    if (skin && record > 0 && fmt >= 1 && fmt <= 9 && b->vertices[fmt - 1]) {
      // A window over this slot's block; restored on every path.
      TransformNode* nodes[3] = {b->bones, b->bone_adjust, b->bone_counter};
      const u8 node_count = b->node_count;
      u8* const vertex_array = b->vertices[fmt - 1];
      const i32 vertex_count = b->vertex_count;
      b->bones = p->bones;
      b->bone_adjust = p->bone_adjust;
      b->bone_counter = p->bone_counter;
      b->node_count = p->node_count;
      // The model's count: an actor's plane that shares its geometry holds none.
      const i32 copy_vertices = batch_geometry_of(*m).vertex_count;
      b->vertices[fmt - 1] = vertex_array + size_t(slot) * size_t(copy_vertices) * size_t(record);
      b->vertex_count = copy_vertices;
      skin->deform(b);
      b->vertices[fmt - 1] = vertex_array;
      b->vertex_count = vertex_count;
      b->bones = nodes[0];
      b->bone_adjust = nodes[1];
      b->bone_counter = nodes[2];
      b->node_count = node_count;
      b->invalidate(Plane::kChangedAll);
    }
  } else if (!is_static) {
    if (pass == 1) {
      pose();
      if (actor->on_draw) {
        Plane** none = nullptr;
        i32 count = 0;
        TransformNode* node_slot = nullptr;
        actor->on_draw(actor, view, 1, none, &count, &node_slot);
      }
    }
    batch_nodes[0][level][slot] = p->bones;
    batch_nodes[1][level][slot] = p->bone_adjust;
    batch_nodes[2][level][slot] = p->bone_counter;
  } else {
    Matrix4 world = identity_matrix;
    if (!p->transform_baked && actor->node) {
      // A scaled actor's meshes hang below its scale node.
      TransformNode* at =
          actor->scale_node && actor->scale_node->parent == actor->node ? actor->scale_node : actor->node;
      world = at->world_matrix();
    }
    std::memcpy(batch_matrices + (level * kBatchSlots + slot) * 16, &world, sizeof world);
    if (actor->on_draw) {
      i32 count = 0;
      TransformNode* node_slot = nullptr;
      actor->on_draw(actor, view, pass, nullptr, &count, &node_slot);
    }
  }
  batch_actors[level][slot] = actor;
  ++batch_count[level];
  join_batch_list(list);
  if (batch_count[level] >= batch_capacity[level]) flush(view, pass, level);
  actor->drawn_plane = b;
  if (actor->owner) actor->owner->drawn();
  return 1;
}

void ActorDef::join_batch_list(ActorBatchList* list) {
  if (!list || batch_list == list) return;
  if (batch_list) unlink_batch();
  batch_list = list;
  batch_prev = list->last;
  batch_next = nullptr;
  if (list->last)
    list->last->batch_next = this;
  else
    list->first = this;
  list->last = this;
}

// One placed batch of a look: every copy made up front with the model's own
// material numbering (a merge would fold the model's equal materials, such
// as unlit lamps, into one), the look's materials set while it is empty.
struct LookBatch {
  std::unique_ptr<Plane> plane;
  i32 level = 0;
  i32 count = 0;
  Actor* actors[ActorDef::kBatchSlots] = {};
};
struct LookBatches {
  std::vector<std::unique_ptr<LookBatch>> batches;
};

namespace {

// More looks than this at one time draw alone.
constexpr size_t kMaxLooks = 8;

std::unique_ptr<LookBatch> make_look_batch(const Plane& model_level, const Plane& main_batch, i32 level) {
  auto lb = std::make_unique<LookBatch>();
  lb->level = level;
  auto* b = new Plane(model_level.vertex_format, 1);
  lb->plane.reset(b);
  b->init(0, 0, 0, 0);
  b->flags = main_batch.flags;
  b->flags2 = main_batch.flags2;
  b->color = main_batch.color;
  b->tex_tran = main_batch.tex_tran;
  const Plane& g = batch_geometry_of(model_level);
  for (i32 copy = 0; copy < ActorDef::kBatchSlots; ++copy) {
    const i32 first = b->triangle_count;
    // The first copy brings the model's materials in order; later copies
    // find them all and are renumbered to the model's own.
    if (!b->merge(model_level, true, copy == 0 ? 0 : 2)) return nullptr;
    b->copy_strips(model_level);
    if (b->material_count != model_level.material_count) return nullptr;
    for (i32 e = 0; e < g.triangle_count && first + e < b->triangle_count; ++e) {
      const u16 mat = g.triangle_materials[e];
      b->triangle_materials[first + e] = mat < model_level.material_count ? mat : Plane::kNoCorner;
    }
  }
  b->group_triangles_by_material(true);
  return lb;
}

}  // namespace

i32 ActorDef::queue_own_look(Actor& actor, View3D* view, i32 pass, i32 level, Plane& p, const Plane& m,
                             ActorBatchList* list) {
  if (!look_batches) look_batches = new LookBatches;
  LookBatch* lb = nullptr;
  LookBatch* free_one = nullptr;
  for (auto& candidate : look_batches->batches) {
    if (candidate->level != level) continue;
    if (candidate->count == 0) {
      if (!free_one) free_one = candidate.get();
    } else if (same_materials(*candidate->plane, p)) {
      lb = candidate.get();
      break;
    }
  }
  if (!lb) {
    lb = free_one;
    if (!lb) {
      if (look_batches->batches.size() >= kMaxLooks) return 0;
      std::unique_ptr<LookBatch> made = make_look_batch(m, *batch_planes[level], level);
      if (!made) return 0;
      lb = made.get();
      look_batches->batches.push_back(std::move(made));
    }
    for (i32 i = 0; i < p.material_count; ++i) lb->plane->materials[i].assign(p.materials[i]);
  }
  place_copy(*lb->plane, lb->count, batch_geometry_of(m), p, actor);
  if (actor.on_draw) {
    i32 count = 0;
    TransformNode* node_slot = nullptr;
    actor.on_draw(&actor, view, pass, nullptr, &count, &node_slot);
  }
  lb->actors[lb->count++] = &actor;
  join_batch_list(list);
  actor.drawn_plane = lb->plane.get();
  if (lb->count >= kBatchSlots) {
    draw_merged(*lb->plane, lb->count, kBatchSlots, &m, *lb->actors[0], view, pass);
    lb->count = 0;
  }
  if (actor.owner) actor.owner->drawn();
  return 1;
}

void ActorDef::flush_looks(View3D* view, i32 pass, i32 level) {
  if (!look_batches) return;
  for (auto& lb : look_batches->batches) {
    if (lb->count == 0 || (level != -1 && level != lb->level)) continue;
    const Plane* lp = level_plane(model ? model->base_plane() : nullptr, lb->level);
    if (lp && lb->actors[0]) draw_merged(*lb->plane, lb->count, kBatchSlots, lp, *lb->actors[0], view, pass);
    lb->count = 0;
  }
}

void ActorDef::free_look_batches() {
  delete look_batches;
  look_batches = nullptr;
}

void ActorDef::unlink_batch() {
  auto* list = static_cast<ActorBatchList*>(batch_list);
  if (!list) return;
  (batch_prev ? batch_prev->batch_next : list->first) = batch_next;
  (batch_next ? batch_next->batch_prev : list->last) = batch_prev;
  batch_list = nullptr;
  batch_prev = batch_next = nullptr;
}

void ActorDef::flush(View3D* view, i32 pass, i32 level) {
  for (i32 l = 0; l < kBatchLevels; ++l) {
    Plane* b = batch_planes[l];
    if (!b || (level != -1 && level != l)) continue;
    if (batch_regroup & (1u << l)) {
      b->group_triangles_by_material(true);
      batch_regroup = u8(batch_regroup & ~(1u << l));
    }
    const i32 n = batch_count[l];
    Actor* a0 = batch_actors[l][0];
    if (n > 0 && a0) {
      const bool format7 = b->vertex_format == 7;
      const bool placed = batch_merged_static & (1u << l);
      if (model && ((model->kind == ModelSet::kSkinned && !format7) || placed)) {
        draw_merged(*b, n, batch_prepared[l], level_plane(model->base_plane(), l), *a0, view, pass);
      } else if (model && model->kind == ModelSet::kSkinned) {
        TransformNode* nodes[3] = {b->bones, b->bone_adjust, b->bone_counter};
        b->owner_kind = 4;
        for (i32 i = 0; i < n; ++i) {
          Actor* a = batch_actors[l][i];
          a->choose_lights();
          b->set_owner(a);
          b->bones = batch_nodes[0][l][i];
          b->bone_adjust = batch_nodes[1][l][i];
          b->bone_counter = batch_nodes[2][l][i];
          a->set_plane_shadow(view, b);
          if (i == 0 || b->material_count > 1)
            b->render(view, pass, 0, a->plane ? &a->plane->materials : nullptr);
          else
            b->redraw(view, pass, i32(a->effect_id));
          count_person(a, view, pass);
        }
        b->owner_kind = 0;
        b->set_owner(nullptr);
        b->bones = nodes[0];
        b->bone_adjust = nodes[1];
        b->bone_counter = nodes[2];
      } else if (b->bones) {
        b->owner_kind = 4;
        Plane* level_model = level_plane(model ? model->main : nullptr, l);
        for (i32 m = 0; m < b->material_count; ++m)
          for (i32 i = 0; i < n; ++i) {
            Actor* a = batch_actors[l][i];
            a->choose_lights();
            b->set_owner(a);
            std::memcpy(&b->bones[0].local, batch_matrices + (l * kBatchSlots + i) * 16, sizeof(Matrix4));
            b->bones[0].invalidate();
            a->set_plane_shadow(view, b);
            if (i == 0) {
              Plane* source = l == 0 ? a0->plane : level_model;
              if (source && m < source->material_count) b->render_run(view, pass, m, &source->materials[m], 1);
            } else if (a->plane && m < a->plane->material_count) {
              b->redraw_run(view, pass, m, &a->plane->materials[m], i32(a->effect_id));
            }
            if (m == 0) count_person(a, view, pass);
          }
        b->owner_kind = 0;
        b->set_owner(nullptr);
      }
    }
    batch_count[l] = 0;
  }
  flush_looks(view, pass, level);
  if (level == -1) unlink_batch();
}
