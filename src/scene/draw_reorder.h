#pragma once
// DrawReorder: collects the draws of the visible sector meshes of one frame
// and issues them grouped by light set, draw group and key (vertex format,
// state word, material, primitive), so that lights, states, materials and
// vertex formats change as seldom as possible. A view owns one only when
// its owner asks for it (View3D::enable_draw_reorder).
//
// Caches (lights, light sets, materials) and batches live from frame to
// frame; what no frame touched for more than three frames is dropped. Call
// records are recycled through each batch's list and through two process
// pools of at most 40 records each, which exist while a buffer is attached.
//
// The mesh drawing queues its planes' runs through the MeshQueue side.
//
// Main thread only.
#include "core/object_array.h"
#include "mesh/mesh_queue.h"
#include "mesh/plane_material.h"
#include "platform/gfx/d3d9.h"
#include "platform/types.h"
#include "scene/light3d.h"

class Scene;
class SceneSector;
class TransformNode;
class View3D;

// The sort key of a batch. Keys compare as byte strings: the five fields in
// this order, each little-endian, byte by byte unsigned.
struct DrawKey {
  u32 light_set = 0;      // light-set entry number
  u32 vertex_format = 0;  // low byte: the vertex format
  u32 state_word = 0;     // the mesh's render-feature word
  u32 material = 0;       // material cache entry number
  u32 primitive = 0;      // engine primitive type
};
// -1, 0 or 1.
i32 compare_draw_keys(const DrawKey& a, const DrawKey& b);

struct DrawCall {
  u32 vertex_count = 0;
  u32 first_vertex = 0;
  const void* vertex_data = nullptr;  // memory draws
  IDirect3DVertexBuffer9* vertex_buffer = nullptr;
  u32 primitive_count = 0;
  TransformNode* node = nullptr;  // the first bone for vertex format 7
  u32 bone_count = 0;
  DrawCall* next = nullptr;
};

struct IndexedDrawCall {
  u32 vertex_count = 0;  // highest minus lowest vertex used
  u32 min_vertex = 0;
  const void* vertex_data = nullptr;
  IDirect3DVertexBuffer9* vertex_buffer = nullptr;
  u32 index_count = 0;
  u32 start_index = 0;
  const u16* index_data = nullptr;
  IDirect3DIndexBuffer9* index_buffer = nullptr;
  u32 primitive_count = 0;
  TransformNode* node = nullptr;
  u32 bone_count = 0;
  IndexedDrawCall* next = nullptr;
};

struct DrawBatch {
  DrawKey key;
  u32 last_frame = 0;
  DrawCall* first_call = nullptr;
  DrawCall* fill_call = nullptr;  // the next record to fill; none past the end
  IndexedDrawCall* first_indexed = nullptr;
  IndexedDrawCall* fill_indexed = nullptr;
};

struct DrawGroup {
  static constexpr i32 kBatchGrowth = 128;
  i32 batch_count = 0;
  i32 batch_capacity = 0;
  i32 cursor = 0;                // the flush's position
  DrawBatch* batches = nullptr;  // sorted by key
};

struct LightCacheEntry {
  u32 id = 0;
  u32 last_frame = 0;
  Light3D light;
};

struct LightSetEntry {
  static constexpr i32 kMaxLights = 32;
  u32 id = 0;
  u32 last_frame = 0;
  u32 light_count = 0;
  u32 lights[kMaxLights] = {};  // light cache ids
  u8 unlit = 0;
};

struct MaterialCacheEntry {
  u32 id = 0;
  u32 last_frame = 0;
  PlaneMaterial material{};
};

class DrawReorder final : public MeshQueue {
 public:
  static constexpr i32 kCacheGrowth = 30;
  static constexpr i32 kGroupSlack = 16;
  static constexpr i32 kPoolLimit = 40;
  // Entries older than this many frames are dropped.
  static constexpr u32 kStaleFrames = 3;
  // Bones per upload run, and the vertex-shader slot that takes them.
  static constexpr i32 kBoneRun = 24;
  static constexpr i32 kBoneSlot = 13;
  static constexpr u32 kSkinnedFormat = 7;
  // submit_split: largest piece of one indexed mesh.
  static constexpr u32 kSplitVertices = 12288;
  static constexpr u32 kSplitIndices = 16383;

  DrawReorder();
  ~DrawReorder() override { clear(); }
  DrawReorder(const DrawReorder&) = delete;
  DrawReorder& operator=(const DrawReorder&) = delete;

  // The call-record pools exist while at least one buffer is attached.
  void attach_pools();
  void detach_pools();
  // Every batch, group, cached material and light released; detached.
  void clear();
  // Empties the draw lists; the records stay for reuse.
  void begin_frame();

  // The cache id for a light (a hint that still matches is taken first).
  u32 cache_light(u32 hint, const Light3D& light);
  // The light-set id for a sector's own lights (their cache ids must be
  // stored in `reorder_light` first) and unlit flag.
  u32 cache_light_set(u32 hint, const SceneSector& sector);
  u32 cache_material(u32 hint, const PlaneMaterial& material);

  DrawKey& key() { return current_key; }
  void set_group(i32 n);
  // The batch of the current group with the current key; made when absent.
  void select_batch();

  void add_draw(const void* vertices, u32 first, u32 end, u32 primitive_count, TransformNode* node, u32 bone_count);
  void add_buffer_draw(IDirect3DVertexBuffer9* vertices, u32 first, u32 end, u32 primitive_count, TransformNode* node,
                       u32 bone_count);
  // min above max asks for the range used by the indices.
  void add_indexed_draw(const void* vertices, u32 vertex_count, u32 min, u32 max, const u16* indices, u32 first_index,
                        u32 end_index, u32 primitive_count, TransformNode* node, u32 bone_count);
  void add_indexed_buffer_draw(IDirect3DVertexBuffer9* vertices, IDirect3DIndexBuffer9* indices, u32 min, u32 max,
                               u32 first_index, u32 end_index, u32 primitive_count, TransformNode* node,
                               u32 bone_count);
  // ---- the mesh drawing's queue ----
  void begin_group(i32 kind) override { set_group(kind); }
  u32 intern_material(u32 previous, const PlaneMaterial& material) override {
    return cache_material(previous, material);
  }
  void commit_item(const MeshQueueItem& item) override;
  // Indices in a device buffer cannot be read back: an open range is the
  // whole mesh.
  void add_buffer_run(IDirect3DVertexBuffer9* vertices, IDirect3DIndexBuffer9* indices,
                      const MeshQueueRun& run) override;
  void add_memory_run(const void* vertices, const u16* indices, const MeshQueueRun& run) override;
  void add_points(const void* vertices, const MeshQueueRun& run) override;

  // One large indexed mesh handed to add_indexed_draw in device-sized pieces.
  void submit_split(const void* vertices, u32 vertex_count, const u16* indices, u32 index_count, u32 primitive_count,
                    TransformNode* node);

  void drop_stale();
  void flush(Scene* scene, View3D* view, i32 pass);
  // The bone rows of a skinned draw into the current vertex program, in
  // runs of kBoneRun bones.
  static void upload_bones(TransformNode* bones, u32 count);

  // ---- queries ----
  i32 get_group_count() const { return group_count; }
  const DrawGroup* get_group(i32 n) const { return n >= 0 && n < group_count ? &groups[n] : nullptr; }
  DrawBatch* get_current_batch() const { return current_batch; }
  LightCacheEntry* get_light(u32 id) const { return lights.get(i32(id)); }
  LightSetEntry* get_light_set(u32 id) const { return light_sets.get(i32(id)); }
  MaterialCacheEntry* get_material(u32 id) const { return materials.get(i32(id)); }
  i32 light_entry_count() const { return lights.live_count(); }
  i32 light_set_entry_count() const { return light_sets.live_count(); }
  i32 material_entry_count() const { return materials.live_count(); }
  // Records in the two process pools, and whether they exist.
  static i32 pooled_calls();
  static i32 pooled_indexed_calls();
  static i32 attached_count();

  // ---- fields, in order ----
  ObjectArray<LightCacheEntry> lights{kCacheGrowth};
  ObjectArray<LightSetEntry> light_sets{kCacheGrowth};
  ObjectArray<MaterialCacheEntry> materials{kCacheGrowth};
  i32 group_count = 0;
  i32 group_capacity = 0;
  i32 current_group = 0;
  DrawGroup* groups = nullptr;
  DrawBatch* current_batch = nullptr;
  DrawKey current_key;

 private:
  bool attached = false;
  // The frame number of the application's draw counter.
  static u32 current_frame();
  DrawCall* next_call();
  IndexedDrawCall* next_indexed();
  void release_batch(DrawBatch& batch);
  void release_light_entry(i32 id);
  void release_material_entry(i32 id);
  void draw_batch(const DrawBatch& batch, View3D* view, bool& states_pending);
};
