/*
 * Collects bone influences per vertex and turns them, with the world matrices of a mesh's nodes,
 * into deformed positions, normals and tangent frames. Records are added first and then given
 * influences through add_to, which also tracks the highest bone number that deform and
 * deformed_positions check before they read any matrix. Level and shadow skins hang off a skin
 * with links in both directions, and whichever side goes away first has to clear the other's
 * pointer.
 */
#include "mesh/skin.h"

#include <cmath>
#include <cstring>

#include "core/err.h"
#include "core/mem.h"
#include "mesh/plane.h"
#include "mesh/plane_vertex.h"

i32 SkinVertexSet::add(i32 n) {
  KV_ASSERT(n >= 0);
  const i32 first = size();
  // Asking for 32 spare records keeps repeated small additions from reallocating each time: 10
  // records in a full set plus 5 new ones reserve 47.
  if (first + n > capacity()) reserve(first + n + Skin::kGrowth);
  resize(first + n);
  for (i32 i = first; i < first + n; ++i) (*this)[i].init();
  return first;
}

void SkinVertexSet::free() {
  // The records must be deinitialised while their storage still exists, so this comes before
  // release.
  for (i32 i = size() - 1; i >= 0; --i) (*this)[i].deinit();
  release();
}

Skin::~Skin() {
  // Both back links are cut first, so that no other skin keeps a pointer to this one while its own
  // shadow and level skins are destroyed.
  leave_owner();
  if (shadow_owner && shadow_owner->shadow_skin == this) shadow_owner->shadow_skin = nullptr;
  shadow_owner = nullptr;
  clear();
  release_lod_skins();
}

void Skin::leave_owner() {
  // The slot is emptied only while it still names this skin; a successor already placed there is
  // not wiped out.
  if (owner && owner_level >= 1 && owner_level <= kLevels && owner->lod_skins[owner_level - 1] == this)
    owner->lod_skins[owner_level - 1] = nullptr;
  owner = nullptr;
}

int Skin::add_to(SkinVertexSet& set, i32 record, i32 bone, const D3DVECTOR& point, const D3DVECTOR& normal,
                 float weight) {
  KV_ASSERT(record >= 0 && record < set.size());
  const int stored = set[record].add_bone(bone, point, normal, weight);
  // The highest bone covers all three record sets and falls back only in clear, so it may exceed
  // what the current weights need but is not too low for influences added here.
  if (stored && bone > highest_bone_) highest_bone_ = bone;
  // The cached bone set may be out of date now; used_bones rebuilds it on its next call.
  used_state_ = 0;
  return stored;
}

int Skin::add_influence(i32 record, i32 bone, const D3DVECTOR& point, const D3DVECTOR& normal, float weight) {
  return add_to(vertices, record, bone, point, normal, weight);
}

int Skin::add_tangent_influence(i32 record, i32 bone, const D3DVECTOR& point, const D3DVECTOR& normal, float weight) {
  return add_to(tangents, record, bone, point, normal, weight);
}

int Skin::add_binormal_influence(i32 record, i32 bone, const D3DVECTOR& point, const D3DVECTOR& normal, float weight) {
  return add_to(binormals, record, bone, point, normal, weight);
}

void Skin::normalize_vertex(i32 record) {
  KV_ASSERT(record >= 0 && record < vertices.size());
  vertices[record].normalize();
}

void Skin::normalize_tangent_vertex(i32 record) {
  KV_ASSERT(record >= 0 && record < tangents.size());
  tangents[record].normalize();
}

void Skin::normalize_binormal_vertex(i32 record) {
  KV_ASSERT(record >= 0 && record < binormals.size());
  binormals[record].normalize();
}

void Skin::compute_bounds() {
  i32 top_bone = 0;
  float reach = 0;
  for (i32 r = 0; r < vertices.size(); ++r) {
    const SkinVertex& sv = vertices[r];
    const int n = sv.influence_count < SkinVertex::kMaxInfluences ? sv.influence_count : SkinVertex::kMaxInfluences;
    for (int i = 0; i < n; ++i) {
      const SkinInfluence& in = sv.influences[i];
      // The negated test skips a NaN weight as well as zero and negative ones.
      if (!(in.weight > 0)) continue;
      if (in.bone + 1 > top_bone) top_bone = in.bone + 1;
      const float d = length(in.point);
      if (d > reach) reach = d;
    }
  }
  // Without a weighted influence, log2(0) times a reach of 0 would give NaN; 1 makes the radius 0.
  if (top_bone < 1) top_bone = 1;
  bound_center[0] = bound_center[1] = bound_center[2] = 0;
  // With a farthest offset of 2 and bone 7 the highest, top_bone is 8 and the radius is 2 * 3 = 6.
  bound_radius = reach * std::log2(float(top_bone));
}

void Skin::deform(Plane* mesh) {
  auto update_bones = [mesh] {
    if (!mesh->bones) return;
    for (i32 i = 0; i < mesh->node_count; ++i) mesh->bones[i].update_world(true);
  };
  if (mesh->vertex_format == 7) {
    // Deformed on the graphics card from the bone matrices alone.
    update_bones();
    return;
  }
  // Writing into shared geometry would deform the other meshes that use it, so sharing ends before
  // the record pointer is fetched.
  if (mesh->shares_geometry) mesh->unshare();

  i32 size = 0;
  u8* data = mesh->get_vertex_data(&size);
  const u32 normal_offset = plane_vertex_normal_offset(mesh->vertex_format);
  D3DVECTOR scratch;
  // A format without a normal sends its results to one scratch vector with stride 0.
  D3DVECTOR* normals = normal_offset && data ? reinterpret_cast<D3DVECTOR*>(data + normal_offset) : &scratch;
  const int normal_stride = normal_offset ? size : 0;
  update_bones();

  if (highest_bone_ >= mesh->node_count)
    err.fatal("Skin uses bone %d of a mesh with %d bones", int(highest_bone_), int(mesh->node_count));
  // Never write past the mesh's vertices, whatever the record count.
  auto limit = [mesh](i32 n) { return n < mesh->vertex_count ? n : mesh->vertex_count; };
  if (data && mesh->bones) {
    const auto* bone_matrices = static_cast<const D3DMATRIX*>(&mesh->bones[0].world);
    const int bone_stride = int(sizeof(TransformNode));
    skin_deform(limit(vertices.size()), reinterpret_cast<D3DVECTOR*>(data), size, normals, normal_stride,
                vertices.data(), int(sizeof(SkinVertex)), bone_matrices, bone_stride);
    if (mesh->vertex_format == 5 && tangents.size()) {
      // Tangents and binormals take the place of the normals in this call, so they are turned as
      // directions, and the positions go to scratch. 36 and 60 are their byte offsets in a format
      // 5 record.
      skin_deform(limit(tangents.size()), &scratch, 0, reinterpret_cast<D3DVECTOR*>(data + 36), size, tangents.data(),
                  int(sizeof(SkinVertex)), bone_matrices, bone_stride);
      skin_deform(limit(binormals.size()), &scratch, 0, reinterpret_cast<D3DVECTOR*>(data + 60), size, binormals.data(),
                  int(sizeof(SkinVertex)), bone_matrices, bone_stride);
    }
  }

  mesh->transform_baked = 1;
  const u8 dirty = mesh->geometry_dirty;
  mesh->invalidate(Plane::kChangedTriangles);
  // Puts back the mark from before invalidate, so that deforming does not itself alter it.
  mesh->geometry_dirty = dirty;
}

bool Skin::deformed_positions(const Plane& mesh, std::vector<D3DVECTOR>& out) {
  // The records may belong to the source mesh, but the bones are those of the mesh passed in.
  const Plane& g = mesh.shares_geometry && mesh.geometry_source ? *mesh.geometry_source : mesh;
  const u32 stride = plane_vertex_size(g.vertex_format);
  const u8* records = g.vertex_format >= 1 && g.vertex_format <= 9 ? g.vertices[g.vertex_format - 1] : nullptr;
  // A bone the mesh lacks gives a plain false here, where deform raises a fatal error.
  if (!mesh.bones || vertices.size() == 0 || highest_bone_ >= mesh.node_count || !stride || !records) return false;
  for (i32 i = 0; i < mesh.node_count; ++i) mesh.bones[i].update_world(true);
  out.resize(size_t(g.vertex_count));
  // Records past the skin's keep the mesh's own positions, as deform leaves them.
  for (i32 i = vertices.size(); i < g.vertex_count; ++i) std::memcpy(&out[size_t(i)], records + size_t(i) * stride, 12);
  const i32 n = vertices.size() < g.vertex_count ? vertices.size() : g.vertex_count;
  skin_deform(n, out.data(), int(sizeof(D3DVECTOR)), nullptr, 0, vertices.data(), int(sizeof(SkinVertex)),
              static_cast<const D3DMATRIX*>(&mesh.bones[0].world), int(sizeof(TransformNode)));
  return true;
}

Skin* Skin::create_lod_skin(u32 level, Skin* skin) {
  if (level < 1 || level > kLevels) return nullptr;
  // This has to come before the delete below, which would otherwise destroy the very skin being
  // installed.
  if (skin && lod_skins[level - 1] == skin) return skin;
  delete_lod_skin(level);
  if (!skin) skin = new Skin;
  // A skin taken from another slot empties that slot first, so it has one owner and is deleted
  // once.
  skin->leave_owner();
  skin->owner = this;
  skin->owner_level = u8(level);
  lod_skins[level - 1] = skin;
  return skin;
}

void Skin::delete_lod_skin(u32 level) {
  if (level < 1 || level > kLevels) return;
  delete lod_skins[level - 1];  // its destructor clears the slot
  lod_skins[level - 1] = nullptr;
}

void Skin::release_lod_skins() {
  // The level is unsigned; the loop ends when it reaches 0, after level 1.
  for (u32 level = kLevels; level >= 1; --level) delete_lod_skin(level);
  flag = 0;
  owner = nullptr;
}

void Skin::set_shadow_skin(Skin* skin) {
  // The previous shadow skin is only unlinked here, whereas clear deletes the one it finds.
  if (shadow_skin && shadow_skin != skin) shadow_skin->shadow_owner = nullptr;
  shadow_skin = skin;
  if (skin) skin->shadow_owner = this;
}

void Skin::clear() {
  vertices.free();
  tangents.free();
  binormals.free();
  highest_bone_ = -1;
  used_state_ = 0;
  bounds_set = 0;
  Skin* shadow = shadow_skin;
  // Both links are cut before the delete, so the shadow's destructor does not reach back into this
  // skin.
  shadow_skin = nullptr;
  if (shadow) {
    shadow->shadow_owner = nullptr;
    delete shadow;
  }
  shadow_owner = nullptr;
}

bool Skin::used_bones(u64 out[4]) {
  if (used_state_ == 0) {
    used_state_ = 1;
    for (u64& w : used_) w = 0;
    for (const SkinVertexSet* set : {&vertices, &tangents, &binormals})
      for (i32 r = 0; r < set->size(); ++r) {
        const SkinVertex& sv = (*set)[r];
        const int n = sv.influence_count < SkinVertex::kMaxInfluences ? sv.influence_count : SkinVertex::kMaxInfluences;
        for (int i = 0; i < n; ++i) {
          const i32 bone = sv.influences[i].bone;
          if (bone < 0) continue;
          // State 2 is kept as well, so later calls return false without another scan; the bones
          // up to 255 are still reported.
          if (bone > 255) used_state_ = 2;
          // Bone 70 sets bit 6 of word 1, since 70 >> 6 is 1 and 70 & 63 is 6.
          if (bone <= 255) used_[bone >> 6] |= u64(1) << (bone & 63);
        }
      }
  }
  for (int w = 0; w < 4; ++w) out[w] = used_[w];
  return used_state_ == 1;
}

i32 Skin::max_bone() const {
  i32 top = 0;
  // Weights are not looked at, unlike in compute_bounds, so a bone with weight 0 counts too. No
  // influences give 0.
  for (i32 r = 0; r < vertices.size(); ++r) {
    const SkinVertex& sv = vertices[r];
    const int n = sv.influence_count < SkinVertex::kMaxInfluences ? sv.influence_count : SkinVertex::kMaxInfluences;
    for (int i = 0; i < n; ++i)
      if (sv.influences[i].bone + 1 > top) top = sv.influences[i].bone + 1;
  }
  return top;
}

i32 Skin::max_influences() const {
  i32 top = 0;
  for (i32 r = 0; r < vertices.size(); ++r)
    if (vertices[r].influence_count > top) top = vertices[r].influence_count;
  return top;
}
