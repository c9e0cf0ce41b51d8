#include "mesh/plane.h"

#include <cstring>
#include <new>
#include <utility>

#include "core/err.h"
#include "core/mem.h"
#include "mesh/plane_vertex.h"
#include "mesh/seams/mesh_scene_seam.h"

namespace {

// Flag bits that a like-plane and a copy take from their model.
constexpr u8 kLikeFlags = 0xBC;  // bits 2, 3, 4, 5 and 7
constexpr u8 kCopyFlags = 0xFC;  // bits 2 to 7
constexpr u8 kCopyFlags2 = 0x03;

template <typename T>
void plane_free_block(T*& p) {
  if (p) {
    MEM_DEL(p);
    p = nullptr;
  }
}

template <typename T>
T* resize_block(T* p, size_t count, size_t unit = sizeof(T)) {
  return static_cast<T*>(MEM_RESIZE(p, u32(count * unit)));
}

template <typename T>
T* copy_block(const T* src, size_t count, size_t room) {
  if (!src || room == 0) return nullptr;
  T* p = static_cast<T*>(MEM_ADD(u32(room * sizeof(T))));
  if (count) std::memcpy(p, src, count * sizeof(T));
  return p;
}

void plane_no_update(void*) {}

TransformNode* make_nodes(int n, Plane* user, i32 inherit_mode) {
  auto* nodes = static_cast<TransformNode*>(MEM_ADD(u32(n * sizeof(TransformNode))));
  for (int i = 0; i < n; ++i) {
    new (&nodes[i]) TransformNode(user, plane_no_update);
    nodes[i].on_moved = &Plane::node_moved;
    nodes[i].inherit_mode = inherit_mode;
  }
  return nodes;
}

// Takes every node out of the tree, children included, so that no node
// inside or outside the set keeps a link to freed memory.
void unlink_nodes(TransformNode* nodes, int n) {
  if (!nodes) return;
  for (int i = 0; i < n; ++i) {
    nodes[i].detach();
    while (nodes[i].first_child) nodes[i].first_child->detach();
  }
}

void delete_nodes(TransformNode*& nodes, int n) {
  if (!nodes) return;
  for (int i = n - 1; i >= 0; --i) nodes[i].~TransformNode();
  MEM_DEL(nodes);
  nodes = nullptr;
}

// Index of node in nodes[0 .. n - 1], or -1.
int index_in(const TransformNode* nodes, int n, const TransformNode* node) {
  if (!nodes || !node) return -1;
  for (int i = 0; i < n; ++i)
    if (&nodes[i] == node) return i;
  return -1;
}

template <typename T>
void release_com(T*& p) {
  if (p) {
    p->Release();
    p = nullptr;
  }
}

void on_plane_device_event(void* context, i32 event, u32) { static_cast<Plane*>(context)->on_device_event(u32(event)); }

}  // namespace

void Plane::node_moved(void* plane) { ++static_cast<Plane*>(plane)->node_moves; }

// ---------------------------------------------------------------------------
// Construction and destruction

Plane::Plane(u8 format, u8 from_memory) {
  vertex_format = format;
  draw_from_memory = from_memory;
}

Plane::Plane(const Plane& like, LikeTag) {
  vertex_format = like.vertex_format;
  draw_from_memory = like.draw_from_memory;
  flags = u8(like.flags & kLikeFlags);
  flags2 = u8(like.flags2 & kCopyFlags2);
  tex_tran = like.tex_tran;
}

Plane::Plane(const Plane& src, bool share) { copy_from(src, share); }

Plane::~Plane() {
  // A plane deleted directly must not stay behind in its holder's slots.
  if (lod_parent)
    for (Plane*& slot : lod_parent->lods)
      if (slot == this) slot = nullptr;
  if (attach_owner) {
    if (attach_owner->attached_a == this) attach_owner->attached_a = nullptr;
    if (attach_owner->attached_b == this) attach_owner->attached_b = nullptr;
    attach_owner = nullptr;
  }
  free_all();
  delete_lods();
}

void Plane::copy_from(const Plane& src, bool share) {
  const Plane& origin = src.geometry_source ? *src.geometry_source : src;
  vertex_format = origin.vertex_format;
  draw_from_memory = origin.draw_from_memory;
  flags = u8(origin.flags & kCopyFlags);
  flags2 = u8(origin.flags2 & kCopyFlags2);
  if (!origin.bones) return;

  if (!share) {
    init(origin.vertex_count, origin.triangle_count, origin.material_count, origin.node_count);
    const u32 size = plane_vertex_size(vertex_format);
    const u8* from = size ? origin.vertices[vertex_format - 1] : nullptr;
    if (from && vertices[vertex_format - 1] && vertex_count)
      std::memcpy(vertices[vertex_format - 1], from, size_t(vertex_count) * size);
  } else {
    init(0, 0, origin.material_count, origin.node_count);
  }

  detail_min_a = origin.detail_min_a;
  detail_min_b = origin.detail_min_b;
  transform_baked = origin.transform_baked;
  tex_tran = origin.tex_tran;
  mixed_primitives = origin.mixed_primitives;
  use_strips = origin.use_strips;
  has_strips = origin.has_strips;
  if (!share) {
    if (triangle_count) {
      std::memcpy(triangles, origin.triangles, size_t(triangle_count) * 6);
      std::memcpy(triangle_materials, origin.triangle_materials, size_t(triangle_count) * 2);
    }
    if (has_strips) copy_strip_data(origin);
  }

  // The materials come from the plane that was passed, as far as the slots go.
  const i32 shared_materials = src.material_count < material_count ? src.material_count : material_count;
  for (i32 m = 0; m < shared_materials; ++m) materials[m].assign(src.materials[m]);

  if (owns_nodes) rebuild_node_links(origin);

  owner_kind = origin.owner_kind;
  owner = origin.owner;
  invalidate(kChangedAll);
  if (!share) copy_derived_tables(origin);
  has_material_words = 0;
  geometry_dirty = origin.geometry_dirty;

  for (i32 level = 1; level <= kLevels; ++level) {
    const Plane* sub = origin.lods[level - 1];
    if (!sub) continue;
    Plane* copy = new Plane(*sub, share);
    create_lod(level, copy);
    copy->assign_node_set(this);
  }
  lod_distance = origin.lod_distance;
  lod_count = origin.lod_count;

  if (origin.attached_a) {
    Plane* copy = new Plane(*origin.attached_a, share);
    set_attached_a(copy);
    copy->assign_node_set(this);
  }
  surface_mode = origin.surface_mode;

  if (share) {
    vertex_buffer = origin.vertex_buffer;
    index_buffer = origin.index_buffer;
    if (vertex_buffer) vertex_buffer->AddRef();
    if (index_buffer) index_buffer->AddRef();
    // A device loss must drop these references too, or the reset fails.
    if (vertex_buffer || index_buffer) link_device();
  }
  geometry_source = const_cast<Plane*>(&origin);
  shares_geometry = share;
}

void Plane::rebuild_node_links(const Plane& origin) {
  const int n = node_count < origin.node_count ? node_count : origin.node_count;
  for (int i = 0; i < n; ++i) {
    bones[i].local = origin.bones[i].local;
    bones[i].invalidate();
    bones[i].update_world(true);
  }
  // A parent inside the origin's sets becomes the copy's node at the same
  // place; one outside stays the same outside node.
  auto map_parent = [&](const TransformNode* parent, const TransformNode* first_set, TransformNode* first_copy,
                        const TransformNode* second_set, TransformNode* second_copy) -> TransformNode* {
    int k = index_in(first_set, n, parent);
    if (k >= 0) return &first_copy[k];
    k = index_in(second_set, n, parent);
    if (k >= 0 && second_copy) return &second_copy[k];
    return const_cast<TransformNode*>(parent);
  };
  for (int i = 0; i < n; ++i) {
    if (const TransformNode* p = origin.bones[i].parent) {
      bones[i].set_parent(map_parent(p, origin.bones, bones, origin.bone_adjust, bone_adjust));
      bones[i].invalidate();
      bones[i].update_world(true);
    }
    if (origin.bone_adjust && origin.bone_adjust[i].parent) {
      bone_adjust[i].set_parent(
          map_parent(origin.bone_adjust[i].parent, origin.bone_counter, bone_counter, nullptr, nullptr));
      bone_adjust[i].invalidate();
      bone_adjust[i].update_world(true);
    }
    if (origin.bone_counter && origin.bone_counter[i].parent) {
      bone_counter[i].set_parent(map_parent(origin.bone_counter[i].parent, origin.bones, bones, nullptr, nullptr));
      bone_counter[i].invalidate();
      bone_counter[i].update_world(true);
    }
  }
}

void Plane::init(i32 vertex_total, i32 triangle_total, i32 material_total, u8 nodes) {
  // The large geometry arrays stay for the next contents: taken afresh, a
  // reload of the same model would fault every page of them in again.
  const bool keep_vertices = plane_vertex_size(vertex_format) != 0;
  u8* kept_vertices = keep_vertices ? std::exchange(vertices[vertex_format - 1], nullptr) : nullptr;
  const i32 kept_vertex_capacity = kept_vertices ? vertex_capacity : 0;
  u16* kept_triangles = std::exchange(triangles, nullptr);
  u16* kept_triangle_materials = std::exchange(triangle_materials, nullptr);
  const i32 kept_triangle_capacity = kept_triangles && kept_triangle_materials ? triangle_capacity : 0;
  u16* kept_strip_indices = std::exchange(strip_indices, nullptr);
  const u32 kept_strip_capacity = kept_strip_indices ? strip_capacity : 0;
  free_all();
  if (kept_vertices) vertices[vertex_format - 1] = kept_vertices;
  vertex_capacity = kept_vertex_capacity;
  triangles = kept_triangles;
  triangle_materials = kept_triangle_materials;
  triangle_capacity = kept_triangle_capacity;
  strip_indices = kept_strip_indices;
  strip_capacity = kept_strip_capacity;
  if (nodes == 0) {
    owns_nodes = 0;
    node_count = lod_parent ? lod_parent->node_count : 0;
    bones = lod_parent ? lod_parent->bones : nullptr;
  } else {
    owns_nodes = 1;
    node_count = nodes;
    bones = make_nodes(nodes, this, 0);
    bone_adjust = make_nodes(nodes, this, 1);
    bone_counter = make_nodes(nodes, this, 2);
  }
  device_link.on_device_event = on_plane_device_event;
  device_link.context = this;
  device_link.argument = 0;
  add_vertices(vertex_total, 31);
  add_triangles(triangle_total, 7);
  add_materials(material_total);
  surface_mode = 0;
  color = kWhiteColor;
  detail_min_a = detail_min_b = 0;
  view_layers[0] = 1, view_layers[1] = 0;
  reflection_layers[0] = 1, reflection_layers[1] = 0;
}

void Plane::free_all() {
  geometry_source = nullptr;
  shares_geometry = 0;
  for (i32 level = kLevels; level >= 1; --level)
    if (lods[level - 1]) lods[level - 1]->free_all();
  lod_count = 0;
  plane_free_block(material_words);
  has_material_words = 0;
  plane_free_block(material_vertex_ranges);
  plane_free_block(material_run_ends);
  release_buffers();
  for (i32 m = material_count - 1; m >= 0; --m) materials[m].release();
  plane_free_block(materials);
  plane_free_block(texture_matrices);
  plane_free_block(material_tags);
  material_capacity = material_count = 0;
  for (u8*& array : vertices) plane_free_block(array);
  vertex_count = vertex_capacity = 0;
  plane_free_block(triangles);
  plane_free_block(triangle_materials);
  triangle_count = triangle_capacity = 0;
  clear_strips(true);
  if (device_link.is_linked()) sys3d.remove_device_resource(&device_link);
  release_node_set();
  node_count = 0;
  plane_free_block(shadow_data);
  for (Plane** slot : {&attached_a, &attached_b}) {
    Plane* p = *slot;
    *slot = nullptr;
    if (p) {
      p->attach_owner = nullptr;
      delete p;
    }
  }
  if (in_sector && sector) mesh_scene_seam().remove_plane_from_sector(sector, this);
  tex_tran = 0;
}

void Plane::clear_geometry() {
  if (shares_geometry) release_buffers();
  shares_geometry = 0;
  geometry_source = nullptr;
  triangle_count = 0;
  mixed_primitives = 0;
  clear_strips(false);
  vertex_count = 0;
  for (i32 m = material_count - 1; m >= 0; --m) materials[m].release();
  material_count = 0;
  has_material_words = 0;
  invalidate(kChangedAll);
}

void Plane::release_buffers() {
  release_com(index_buffer);
  release_com(vertex_buffer);
}

void Plane::link_device() {
  if (device_link.is_linked()) return;
  // Also for a plane that holds buffers without ever having been through
  // init: whatever holds default-pool buffers must hear of a loss.
  device_link.on_device_event = on_plane_device_event;
  device_link.context = this;
  sys3d.add_device_resource(&device_link);
}

// ---------------------------------------------------------------------------
// Growth

void Plane::grow_vertices(i32 capacity) {
  if (shares_geometry) unshare();
  vertex_capacity = capacity;
  const u32 size = plane_vertex_size(vertex_format);
  if (size) vertices[vertex_format - 1] = resize_block(vertices[vertex_format - 1], size_t(vertex_capacity), size);
}

void Plane::reserve_vertices(i32 more) {
  KV_ASSERT(more >= 0);
  if (vertex_count + i64(more) <= kMaxVertices && vertex_count + more > vertex_capacity)
    grow_vertices(vertex_count + more);
}

i32 Plane::add_vertices(i32 n, i32 extra) {
  KV_ASSERT(n >= 0 && extra >= 0);
  if (vertex_count + i64(n) > kMaxVertices)
    err.fatal("Mesh vertex limit exceeded: %d vertices asked, at most %d fit 16-bit indices",
              int(vertex_count + i64(n)), int(kMaxVertices));
  if (vertex_count + n > vertex_capacity || vertex_capacity == 0) grow_vertices(vertex_count + n + extra);
  const i32 first = vertex_count;
  vertex_count += n;
  return first;
}

i32 Plane::add_triangles(i32 n, i32 extra) {
  KV_ASSERT(n >= 0 && extra >= 0);
  if (triangle_count + n > triangle_capacity || triangle_capacity == 0) {
    if (shares_geometry) unshare();
    triangle_capacity = triangle_count + n + extra;
    triangles = resize_block(triangles, size_t(triangle_capacity) * 3);
    triangle_materials = resize_block(triangle_materials, size_t(triangle_capacity));
  }
  const i32 first = triangle_count;
  triangle_count += n;
  return first;
}

i32 Plane::add_materials(i32 n) {
  KV_ASSERT(n >= 0);
  const i32 old_count = material_count;
  if (material_count + n > material_capacity || material_capacity == 0) {
    material_capacity = material_count + n + 1;
    const size_t cap = size_t(material_capacity);
    materials = resize_block(materials, cap);
    texture_matrices = resize_block(texture_matrices, cap);
    material_tags = resize_block(material_tags, cap);
    if (material_words) material_words = resize_block(material_words, cap);
    // Present strip lengths always keep one slot per material.
    if (strip_lengths) strip_lengths = resize_block(strip_lengths, cap);
  }
  material_count += n;
  init_material_slots(old_count, material_count);
  return old_count;
}

void Plane::init_material_slots(i32 from, i32 to) {
  if (to > 4) {
    // The words move to the heap once there are more than four, and keep
    // their values when they were in use.
    if (!material_words) material_words = static_cast<u32*>(MEM_ADD_CLEAR(u32(material_capacity) * 4));
    if (has_material_words && from <= 4) std::memcpy(material_words, material_words_inline, size_t(from) * 4);
  }
  for (i32 m = from; m < to; ++m) {
    materials[m].init();
    texture_matrices[m] = identity_matrix;
    material_tags[m] = -1;
    if (to > 4)
      material_words[m] = 0;
    else
      material_words_inline[m] = 0;
    if (strip_lengths) strip_lengths[m] = 0;
  }
}

u8* Plane::get_vertex_data(i32* record_size) {
  return const_cast<u8*>(static_cast<const Plane*>(this)->get_vertex_data(record_size));
}

const u8* Plane::get_vertex_data(i32* record_size) const {
  const Plane* p = shares_geometry && geometry_source ? geometry_source : this;
  const u32 size = plane_vertex_size(p->vertex_format);
  if (record_size) *record_size = i32(size);
  return size ? p->vertices[p->vertex_format - 1] : nullptr;
}

// ---------------------------------------------------------------------------
// Triangle list

void Plane::set_triangle(i32 i, u16 material, u16 first, u16 second, u16 third) {
  if (shares_geometry) unshare();
  KV_ASSERT(i >= 0 && i < triangle_count);
  u16* t = triangles + size_t(i) * 3;
  t[0] = first, t[1] = second, t[2] = third;
  triangle_materials[i] = material;
}

void Plane::set_line(i32 i, u16 material, u16 first, u16 second) {
  set_triangle(i, material, first, second, kNoCorner);
  mixed_primitives = 1;
}

void Plane::set_point(i32 i, u16 material, u16 first) {
  set_triangle(i, material, first, kNoCorner, kNoCorner);
  mixed_primitives = 1;
}

u32 Plane::primitive_type(const u16* triangle_list, i32 i) {
  const u16* t = triangle_list + size_t(i) * 3;
  if (t[2] != kNoCorner) return kTriangleList;
  return t[1] == kNoCorner ? kPointList : kLineList;
}

// ---------------------------------------------------------------------------
// Change tracking and sharing

void Plane::invalidate(u32 bits) {
  change_flags |= bits;
  if (bits & kChangedGrouping) {
    plane_free_block(material_run_ends);
    plane_free_block(material_vertex_ranges);
  }
  if (bits & (kChangedVertices | kChangedTriangles | kChangedGrouping)) geometry_dirty = 1;
}

bool Plane::unshare() {
  if (!shares_geometry) return false;
  release_buffers();
  shares_geometry = 0;
  const Plane* src = geometry_source;
  if (!src || !src->bones) return false;
  copy_geometry_from(*src);
  if (has_strips) copy_strip_data(*src);
  const u8 dirty = src->geometry_dirty;
  invalidate(kChangedAll);
  copy_derived_tables(*src);
  geometry_dirty = dirty;
  return true;
}

void Plane::copy_geometry_from(const Plane& origin) {
  if (vertex_format != origin.vertex_format) {
    // The source changed its format since: take its records as they are.
    if (plane_vertex_size(vertex_format)) plane_free_block(vertices[vertex_format - 1]);
    vertex_count = vertex_capacity = 0;
    vertex_format = origin.vertex_format;
  }
  const i32 vfirst = add_vertices(origin.vertex_count, 31);
  const i32 tfirst = add_triangles(origin.triangle_count, 7);
  const u32 size = plane_vertex_size(vertex_format);
  const u8* from = size ? origin.vertices[vertex_format - 1] : nullptr;
  if (from && origin.vertex_count)
    std::memcpy(vertices[vertex_format - 1] + size_t(vfirst) * size, from, size_t(origin.vertex_count) * size);
  if (origin.triangle_count) {
    std::memcpy(triangles + size_t(tfirst) * 3, origin.triangles, size_t(origin.triangle_count) * 6);
    std::memcpy(triangle_materials + tfirst, origin.triangle_materials, size_t(origin.triangle_count) * 2);
  }
}

void Plane::copy_strip_data(const Plane& origin) {
  strip_index_total = origin.strip_index_total;
  plane_free_block(strip_lengths);
  if (origin.strip_lengths && material_capacity > 0) {
    strip_lengths = static_cast<u16*>(MEM_ADD_CLEAR(u32(material_capacity) * 2));
    const i32 n = material_count < origin.material_capacity ? material_count : origin.material_capacity;
    if (n > 0) std::memcpy(strip_lengths, origin.strip_lengths, size_t(n) * 2);
  }
  strip_capacity = origin.strip_capacity;
  strip_size = origin.strip_size;
  plane_free_block(strip_indices);
  strip_indices = copy_block(origin.strip_indices, strip_size, strip_capacity);
}

void Plane::copy_derived_tables(const Plane& origin) {
  plane_free_block(material_run_ends);
  plane_free_block(material_vertex_ranges);
  const size_t n = size_t(origin.material_count);
  material_run_ends = copy_block(origin.material_run_ends, n, n);
  material_vertex_ranges = copy_block(origin.material_vertex_ranges, n * 2, n * 2);
}

// ---------------------------------------------------------------------------
// Node set

void Plane::release_node_set() {
  if (owns_nodes) delete_node_set(bones, bone_adjust, bone_counter, node_count);
  bones = bone_adjust = bone_counter = nullptr;
  owns_nodes = 0;
}

void Plane::delete_node_set(TransformNode*& bone_nodes, TransformNode*& adjust_nodes, TransformNode*& counter_nodes,
                            int n) {
  unlink_nodes(adjust_nodes, n);
  unlink_nodes(counter_nodes, n);
  unlink_nodes(bone_nodes, n);
  delete_nodes(counter_nodes, n);
  delete_nodes(adjust_nodes, n);
  delete_nodes(bone_nodes, n);
}

void Plane::assign_node_set(const Plane* other) {
  release_node_set();
  if (!other) return;
  bones = other->bones;
  bone_adjust = other->bone_adjust;
  bone_counter = other->bone_counter;
}

// ---------------------------------------------------------------------------
// Levels of detail

Plane* Plane::create_lod(i32 level, Plane* plane) {
  if (level < 1 || level > kLevels) return nullptr;
  if (plane && lods[level - 1] == plane) return plane;
  delete_lod(level);
  if (!plane) plane = new Plane(*this, LikeTag{});
  plane->attach_as_lod(this, level);
  return plane;
}

void Plane::delete_lod(i32 level) {
  if (level < 1 || level > kLevels) return;
  Plane* p = lods[level - 1];
  lods[level - 1] = nullptr;
  if (p) {
    p->lod_parent = nullptr;
    delete p;
  }
}

void Plane::delete_lods() {
  for (i32 level = kLevels; level >= 1; --level) delete_lod(level);
  lod_count = 0;
  lod_parent = nullptr;
}

void Plane::attach_as_lod(Plane* parent, i32 level) {
  if (level < 1 || level > kLevels) return;
  if (parent == lod_parent && (!parent || parent->lods[level - 1] == this)) return;
  if (lod_parent)
    for (Plane*& slot : lod_parent->lods)
      if (slot == this) slot = nullptr;
  lod_parent = parent;
  if (parent) parent->lods[level - 1] = this;
}

void Plane::set_owner(void* owner_object) {
  owner = owner_object;
  if (!lod_count) return;
  for (i32 level = kLevels; level >= 1; --level)
    if (lods[level - 1]) lods[level - 1]->owner = owner_object;
}

// ---------------------------------------------------------------------------
// Attachments, sectors, small settings

void Plane::set_attached_a(Plane* p) {
  KV_ASSERT(p);
  if (attached_a) attached_a->attach_owner = nullptr;
  attached_a = p;
  p->attach_owner = this;
}

void Plane::set_attached_b(Plane* p) {
  KV_ASSERT(p);
  if (attached_b) attached_b->attach_owner = nullptr;
  attached_b = p;
  p->attach_owner = this;
}

void Plane::register_in_sector() {
  if (!sector || in_sector) return;
  in_sector = 1;
  mesh_scene_seam().add_plane_to_sector(sector, this);
}

void Plane::unregister_from_sector() {
  if (!sector || !in_sector) return;
  in_sector = 0;
  mesh_scene_seam().remove_plane_from_sector(sector, this);
}

void Plane::set_tangent_lighting(bool on) {
  // Tangent-space lighting is the device's dot-product bump path.
  if (vertex_format == 5 && sys3d.use_dot3_bump) set_flag(kFlagTangentLighting, on);
}

void Plane::copy_materials(const Plane& src) {
  if (&src == this) return;
  for (i32 m = material_count - 1; m >= 0; --m) materials[m].release();
  material_count = 0;
  add_materials(src.material_count);
  for (i32 m = 0; m < src.material_count; ++m) materials[m].assign(src.materials[m]);
}
