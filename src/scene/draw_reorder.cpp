/*
 * Collects one frame's draws and replays them sorted, so that few device states change. Callers
 * turn lights, light sets and materials into cache ids, which go into the current key, choose a
 * group, select that key's batch and append call records to it. flush then walks all groups
 * together by light set and compares each batch with the last one drawn, to change lights, flags
 * and material only where they differ. begin_frame empties the record chains but keeps them, and
 * drop_stale removes what has gone unused, judged by sys.draw_count.
 */
#include "scene/draw_reorder.h"

#include <algorithm>
#include <cstring>

#include "app/sys.h"
#include "core/err.h"
#include "gfx/format_tables.h"
#include "gfx/sys3d.h"
#include "gfx/texture.h"
#include "gfx/transform_node.h"
#include "gfx/vertex_shader_builder.h"
#include "platform/bytes.h"
#include "platform/math/mtk.h"
#include "scene/fog_state.h"
#include "scene/scene.h"
#include "scene/scene_sector.h"
#include "scene/view3d.h"

// ---------------------------------------------------------------------------
// Keys

namespace {

// The key as the byte string it is ordered by.
void key_bytes(const DrawKey& k, u8 (&out)[20]) {
  // The lowest byte comes first, so the order is not numeric: light set 256 is 00 01 00 00 and
  // sorts before light set 1, which is 01 00 00 00. Sorting and searching must both go through
  // compare_draw_keys for this reason.
  le::put(out, k.light_set);
  le::put(out + 4, k.vertex_format);
  le::put(out + 8, k.state_word);
  le::put(out + 12, k.material);
  le::put(out + 16, k.primitive);
}

}  // namespace

i32 compare_draw_keys(const DrawKey& a, const DrawKey& b) {
  u8 x[20], y[20];
  key_bytes(a, x);
  key_bytes(b, y);
  // Only the sign of memcmp's result means anything, so it is folded to -1, 0 or 1. Zero means
  // that all five fields are equal, which select_batch takes as the same batch.
  const int c = std::memcmp(x, y, sizeof x);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// ---------------------------------------------------------------------------
// The call-record pools

namespace {

// Free lists shared by every DrawReorder in the process, linked through the records' own next
// fields. The two counts are the list lengths, and attached is the number of buffers between
// attach_pools and detach_pools.
struct CallPools {
  DrawCall* calls = nullptr;
  i32 call_count = 0;
  IndexedDrawCall* indexed = nullptr;
  i32 indexed_count = 0;
  i32 attached = 0;
};
CallPools pools;

// Takes the head of the free list, or allocates when the list is empty. The record is reset after
// its link has been read: a link left in place would tie the rest of the pool to the batch's
// chain.
template <typename Record>
Record* take_record(Record*& head, i32& count) {
  if (!head) return new Record{};
  Record* r = head;
  head = r->next;
  --count;
  *r = Record{};
  return r;
}

// The record after a batch's last filled one: the chain keeps its records
// from frame to frame, and grows from the pool when it runs out.
template <typename Record>
Record* next_in_chain(Record*& first, Record*& fill, Record*& pool, i32& pool_count) {
  // fill is the last record filled this frame, null before the first one. slot refers to the link
  // itself, so a new record stored there joins the chain at once. With two records kept from the
  // last frame, the first two calls reuse them and the third goes to take_record.
  Record*& slot = fill ? fill->next : first;
  if (!slot) slot = take_record(pool, pool_count);
  fill = slot;
  return slot;
}

// Records beyond the pool's limit, or while no buffer is attached, go back
// to the heap.
template <typename Record>
void give_back(Record* list, Record*& head, i32& count) {
  while (list) {
    // Read before the branches below, which either overwrite the link or delete the record that
    // holds it.
    Record* next = list->next;
    // With an empty pool, a chain of 50 records leaves 40 in the pool and deletes 10.
    if (pools.attached > 0 && count < DrawReorder::kPoolLimit) {
      list->next = head;
      head = list;
      ++count;
    } else {
      delete list;
    }
    list = next;
  }
}

template <typename Record>
void free_pool(Record*& head, i32& count) {
  while (head) {
    Record* next = head->next;
    delete head;
    head = next;
  }
  count = 0;
}

}  // namespace

i32 DrawReorder::pooled_calls() { return pools.call_count; }
i32 DrawReorder::pooled_indexed_calls() { return pools.indexed_count; }
i32 DrawReorder::attached_count() { return pools.attached; }

// The flag makes repeated calls harmless: a buffer counts once in pools.attached, and detach_pools
// takes back exactly that one.
void DrawReorder::attach_pools() {
  if (attached) return;
  attached = true;
  ++pools.attached;
}

// The last buffer to detach frees both lists. Records still held by batches are not touched here;
// give_back deletes them later if no buffer is attached by then.
void DrawReorder::detach_pools() {
  if (!attached) return;
  attached = false;
  if (--pools.attached > 0) return;
  free_pool(pools.calls, pools.call_count);
  free_pool(pools.indexed, pools.indexed_count);
}

// ---------------------------------------------------------------------------
// Life cycle

DrawReorder::DrawReorder() = default;

u32 DrawReorder::current_frame() { return sys.draw_count; }

// Hands back the whole chain from its first record, including records that were not filled this
// frame. All four pointers are cleared because the records may now be deleted or serve another
// batch.
void DrawReorder::release_batch(DrawBatch& batch) {
  give_back(batch.first_call, pools.calls, pools.call_count);
  give_back(batch.first_indexed, pools.indexed, pools.indexed_count);
  batch.first_call = batch.fill_call = nullptr;
  batch.first_indexed = batch.fill_indexed = nullptr;
}

void DrawReorder::release_light_entry(i32 id) {
  LightCacheEntry* e = lights.get(id);
  if (!e) return;
  lights.remove(id);
  delete e;  // the copy gives back its own texture references
}

// The entry leaves the list before it is deleted, so its id no longer leads to it. Unlike a
// light's copy, the material is released by an explicit call.
void DrawReorder::release_material_entry(i32 id) {
  MaterialCacheEntry* e = materials.get(id);
  if (!e) return;
  materials.remove(id);
  e->material.release();
  delete e;
}

// DrawBatch and DrawGroup have no destructors, so the records must be given back before the batch
// arrays go, and those before the group array. Detaching comes after the batches, so that records
// just returned to the pools are freed too when this was the last buffer.
void DrawReorder::clear() {
  for (i32 g = 0; g < group_count; ++g) {
    DrawGroup& group = groups[g];
    for (i32 b = 0; b < group.batch_count; ++b) release_batch(group.batches[b]);
    delete[] group.batches;
  }
  delete[] groups;
  groups = nullptr;
  group_count = group_capacity = current_group = 0;
  current_batch = nullptr;
  detach_pools();
  for (i32 id = 1; id <= materials.size(); ++id) release_material_entry(id);
  for (i32 id = 1; id <= lights.size(); ++id) release_light_entry(id);
  for (i32 id = 1; id <= light_sets.size(); ++id) delete light_sets.get(id);
  materials.slots().clear(1);
  lights.slots().clear(1);
  light_sets.slots().clear(1);
}

void DrawReorder::begin_frame() {
  current_batch = nullptr;
  for (i32 g = 0; g < group_count; ++g) {
    DrawGroup& group = groups[g];
    for (i32 b = 0; b < group.batch_count; ++b) {
      DrawBatch& batch = group.batches[b];
      // draw_batch walks the whole chain and not just up to the fill pointer, so old counts must
      // be zeroed. If five records were filled last frame and two are filled now, the other three
      // are skipped as empty.
      for (DrawCall* c = batch.first_call; c; c = c->next) c->vertex_count = c->primitive_count = 0;
      for (IndexedDrawCall* c = batch.first_indexed; c; c = c->next) c->index_count = c->primitive_count = 0;
      batch.fill_call = nullptr;
      batch.fill_indexed = nullptr;
    }
  }
}

// ---------------------------------------------------------------------------
// Caches

namespace {

// The entry the hint names when it still matches, else the first match from
// the last entry down, else a new entry filled by `fill`; it is marked used
// in `frame`.
template <typename Entry, typename Match, typename Fill>
u32 cached(ObjectArray<Entry>& list, u32 hint, u32 frame, Match match, Fill fill) {
  // The hint is checked by content, since its id may meanwhile have no entry or one that no longer
  // matches. Passing back the id from the previous call avoids the linear search below.
  Entry* found = list.get(i32(hint));
  if (!found || !match(*found)) {
    found = nullptr;
    for (i32 id = list.size(); id >= 1 && !found; --id)
      if (Entry* e = list.get(id); e && match(*e)) found = e;
  }
  if (!found) {
    found = new Entry;
    fill(*found);
    found->id = u32(list.add(found));
  }
  // Renewed at each lookup, hit or new: this mark is what keeps the entry from being removed by
  // drop_stale.
  found->last_frame = frame;
  return found->id;
}

}  // namespace

u32 DrawReorder::cache_light(u32 hint, const Light3D& light) {
  return cached(
      lights, hint, current_frame(), [&](const LightCacheEntry& e) { return e.light.equals(light); },
      [&](LightCacheEntry& e) { e.light.copy_from(light); });
}

u32 DrawReorder::cache_light_set(u32 hint, const SceneSector& sector) {
  // Lights past the 32nd are left out both when comparing and when storing, so a sector with 40
  // lights is known by its first 32.
  const i32 count = std::min(sector.get_light_count(), LightSetEntry::kMaxLights);
  return cached(
      light_sets, hint, current_frame(),
      [&](const LightSetEntry& e) {
        if (e.light_count != u32(count) || e.unlit != sector.unlit) return false;
        // Ids are compared position by position, so the same lights in another order make a
        // separate set.
        for (i32 i = 0; i < count; ++i)
          if (e.lights[i] != sector.get_light(i)->reorder_light) return false;
        return true;
      },
      [&](LightSetEntry& e) {
        e.light_count = u32(count);
        for (i32 i = 0; i < count; ++i) e.lights[i] = sector.get_light(i)->reorder_light;
        e.unlit = sector.unlit;
      });
}

u32 DrawReorder::cache_material(u32 hint, const PlaneMaterial& material) {
  return cached(
      materials, hint, current_frame(), [&](const MaterialCacheEntry& e) { return e.material.equals(material); },
      [&](MaterialCacheEntry& e) {
        e.material.init();
        e.material.assign(material);
      });
}

// ---------------------------------------------------------------------------
// Groups and batches

void DrawReorder::set_group(i32 n) {
  if (n < 0) n = 0;
  if (n >= group_count) {
    if (n >= group_capacity) {
      // Asking for group 20 with no groups yet gives a capacity of 36 and a count of 21; the
      // groups below 20 exist but are empty.
      const i32 capacity = n + kGroupSlack;
      DrawGroup* grown = new DrawGroup[size_t(capacity)];
      // The copy takes over the batches pointers, so deleting the old array frees the group
      // records alone.
      std::copy(groups, groups + group_count, grown);
      delete[] groups;
      groups = grown;
      group_capacity = capacity;
    }
    group_count = n + 1;
  }
  current_group = n;
  // The old batch belongs to another group or an earlier choice. Until select_batch runs, the add
  // functions find no batch and drop their draws.
  current_batch = nullptr;
}

void DrawReorder::select_batch() {
  if (group_count == 0) set_group(0);
  DrawGroup& group = groups[current_group];
  // Binary search over the sorted batches. Without a match, lo ends at the first batch with a
  // greater key, which is where the new one must go to keep the order.
  i32 lo = 0, hi = group.batch_count;
  while (lo < hi) {
    const i32 mid = (lo + hi) / 2;
    const i32 c = compare_draw_keys(group.batches[mid].key, current_key);
    if (c == 0) {
      lo = hi = mid;
      break;
    }
    if (c < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  if (lo >= group.batch_count || compare_draw_keys(group.batches[lo].key, current_key) != 0) {
    if (group.batch_count == group.batch_capacity) {
      const i32 capacity = group.batch_capacity + DrawGroup::kBatchGrowth;
      DrawBatch* grown = new DrawBatch[size_t(capacity)];
      std::copy(group.batches, group.batches + group.batch_count, grown);
      delete[] group.batches;
      group.batches = grown;
      group.batch_capacity = capacity;
    }
    std::copy_backward(group.batches + lo, group.batches + group.batch_count, group.batches + group.batch_count + 1);
    // After the shift this slot still holds a copy of the batch that moved up. It must be reset,
    // or two batches would own the same record chains.
    group.batches[lo] = DrawBatch{};
    group.batches[lo].key = current_key;
    ++group.batch_count;
  }
  // Taken only now, because growing or shifting the array moves batches. A later insertion in this
  // group makes the pointer stale in the same way, and every selection sets it anew.
  current_batch = &group.batches[lo];
  current_batch->last_frame = current_frame();
}

// ---------------------------------------------------------------------------
// Draw records

DrawCall* DrawReorder::next_call() {
  DrawBatch* b = current_batch;
  return b ? next_in_chain(b->first_call, b->fill_call, pools.calls, pools.call_count) : nullptr;
}

IndexedDrawCall* DrawReorder::next_indexed() {
  DrawBatch* b = current_batch;
  return b ? next_in_chain(b->first_indexed, b->fill_indexed, pools.indexed, pools.indexed_count) : nullptr;
}

namespace {

u32 stride_of(const DrawBatch* batch) {
  const VertexFormatInfo* info = vertex_format_info(i8(batch->key.vertex_format & 0xFF));
  return info ? info->stride : 0;
}

// A reversed range gives 0 and not a huge wrapped number; draw_batch then skips the record.
u32 span(u32 first, u32 end) { return end > first ? end - first : 0; }

// The one way a draw record is filled: the whole record but the link that
// keeps the batch's chain.
template <typename Record>
void fill_record(Record* r, Record value) {
  // Null means that no batch is selected, and the draw is dropped.
  if (!r) return;
  // Keeps the link to the records after this one; without it they would be lost to the batch and
  // leak.
  value.next = r->next;
  *r = value;
}

}  // namespace

void DrawReorder::add_draw(const void* vertices, u32 first, u32 end, u32 primitive_count, TransformNode* node,
                           u32 bone_count) {
  // Needed before stride_of, which reads the batch's key.
  if (!current_batch) return;
  // The start is folded into the address, so first_vertex is stored as 0: vertex 10 at a stride of
  // 32 lies 320 bytes in. Only the pointer is kept, so the vertices must stay valid until the
  // flush.
  const void* at = static_cast<const u8*>(vertices) + size_t(first) * stride_of(current_batch);
  fill_record(next_call(), DrawCall{span(first, end), 0, at, nullptr, primitive_count, node, bone_count, nullptr});
}

void DrawReorder::add_buffer_draw(IDirect3DVertexBuffer9* vertices, u32 first, u32 end, u32 primitive_count,
                                  TransformNode* node, u32 bone_count) {
  fill_record(next_call(),
              DrawCall{span(first, end), first, nullptr, vertices, primitive_count, node, bone_count, nullptr});
}

void DrawReorder::add_indexed_draw(const void* vertices, u32 vertex_count, u32 min, u32 max, const u16* indices,
                                   u32 first_index, u32 end_index, u32 primitive_count, TransformNode* node,
                                   u32 bone_count) {
  // Finds the range from the indices, with max one past the highest: indices 7, 9, 8 give min 7
  // and max 10, so three vertices. When there are no indices, max is raised to min and the count
  // is 0.
  if (max < min) {
    min = vertex_count, max = 0;
    for (u32 i = first_index; i < end_index; ++i) {
      min = std::min<u32>(min, indices[i]);
      max = std::max<u32>(max, u32(indices[i]) + 1);
    }
    if (max < min) max = min;
  }
  fill_record(next_indexed(),
              IndexedDrawCall{max - min, min, vertices, nullptr, span(first_index, end_index), first_index, indices,
                              nullptr, primitive_count, node, bone_count, nullptr});
}

void DrawReorder::add_indexed_buffer_draw(IDirect3DVertexBuffer9* vertices, IDirect3DIndexBuffer9* indices, u32 min,
                                          u32 max, u32 first_index, u32 end_index, u32 primitive_count,
                                          TransformNode* node, u32 bone_count) {
  fill_record(next_indexed(),
              IndexedDrawCall{span(min, max), min, nullptr, vertices, span(first_index, end_index), first_index,
                              nullptr, indices, primitive_count, node, bone_count, nullptr});
}

// ---------------------------------------------------------------------------
// The mesh drawing's queue

void DrawReorder::commit_item(const MeshQueueItem& item) {
  // The light set is not part of the item; it stays as last set through key().
  current_key.vertex_format = item.vertex_format;
  current_key.state_word = item.options;
  current_key.material = item.material_handle;
  current_key.primitive = item.primitive_type;
  select_batch();
}

void DrawReorder::add_buffer_run(IDirect3DVertexBuffer9* vertices, IDirect3DIndexBuffer9* indices,
                                 const MeshQueueRun& run) {
  const bool open = run.end_vertex <= run.min_vertex;
  add_indexed_buffer_draw(vertices, indices, open ? 0 : u32(run.min_vertex),
                          open ? u32(run.vertex_count) : u32(run.end_vertex), u32(run.first), u32(run.end),
                          u32(run.primitive_count), run.bones, u32(run.node_count));
}

void DrawReorder::add_memory_run(const void* vertices, const u16* indices, const MeshQueueRun& run) {
  add_indexed_draw(vertices, u32(run.vertex_count), u32(run.min_vertex), u32(run.end_vertex), indices, u32(run.first),
                   u32(run.end), u32(run.primitive_count), run.bones, u32(run.node_count));
}

// For points, first and end count vertices, not indices.
void DrawReorder::add_points(const void* vertices, const MeshQueueRun& run) {
  add_draw(vertices, u32(run.first), u32(run.end), u32(run.primitive_count), run.bones, u32(run.node_count));
}

// Meshes below both limits go out whole. Too many vertices cause a split by vertex range, too many
// indices alone a split by index count. The pieces compute their own primitive counts as
// triangles.
void DrawReorder::submit_split(const void* vertices, u32 vertex_count, const u16* indices, u32 index_count,
                               u32 primitive_count, TransformNode* node) {
  if (vertex_count < kSplitVertices && index_count < kSplitIndices) {
    add_indexed_draw(vertices, vertex_count, 0, vertex_count, indices, 0, index_count, primitive_count, node, 0);
    return;
  }
  if (vertex_count >= kSplitVertices) {
    // Runs of whole triangles whose used vertex range stays below the limit.
    u32 start = 0;
    while (start + 3 <= index_count) {
      u32 lo = indices[start], hi = indices[start];
      u32 end = start;
      while (end + 3 <= index_count) {
        u32 l = lo, h = hi;
        for (u32 i = end; i < end + 3; ++i) l = std::min<u32>(l, indices[i]), h = std::max<u32>(h, indices[i]);
        // The index limit holds here too: a longer run would not fit the
        // device's dynamic index buffer.
        if ((h - l + 1 >= kSplitVertices || end + 3 - start > kSplitIndices) && end > start) break;
        lo = l, hi = h;
        end += 3;
      }
      add_indexed_draw(vertices, vertex_count, lo, hi + 1, indices, start, end, (end - start) / 3, node, 0);
      start = end;
    }
    return;
  }
  for (u32 start = 0; start < index_count;) {
    const u32 end = std::min(index_count, start + kSplitIndices / 3 * 3);
    // The range 1 to 0 makes add_indexed_draw scan each piece for the vertices it uses. 30000
    // indices become pieces of 16383 and 13617, or 5461 and 4539 triangles.
    add_indexed_draw(vertices, vertex_count, 1, 0, indices, start, end, (end - start) / 3, node, 0);
    start = end;
  }
}

// ---------------------------------------------------------------------------
// Dropping what was not used lately

void DrawReorder::drop_stale() {
  // Ages are unsigned differences, which stay right when the counter wraps. Something last used in
  // frame 10 survives through frame 13 and is dropped in frame 14.
  const u32 now = current_frame();
  for (i32 g = 0; g < group_count; ++g) {
    DrawGroup& group = groups[g];
    i32 kept = 0;
    for (i32 b = 0; b < group.batch_count; ++b) {
      DrawBatch& batch = group.batches[b];
      if (now - batch.last_frame < kStaleFrames + 1) {
        // Moving kept batches down in order leaves the group sorted, as select_batch requires. The
        // copies left past the new count are not released, since their chains now belong to the
        // moved batches.
        if (kept != b) group.batches[kept] = batch;
        ++kept;
      } else {
        release_batch(batch);
      }
    }
    group.batch_count = kept;
  }
  for (i32 id = 1; id <= materials.size(); ++id) {
    MaterialCacheEntry* e = materials.get(id);
    if (e && now - e->last_frame > kStaleFrames) release_material_entry(id);
  }
  for (i32 id = 1; id <= light_sets.size(); ++id) {
    LightSetEntry* e = light_sets.get(id);
    if (e && now - e->last_frame > kStaleFrames) {
      light_sets.remove(id);
      delete e;
    }
  }
  for (i32 id = 1; id <= lights.size(); ++id) {
    LightCacheEntry* e = lights.get(id);
    if (e && now - e->last_frame > kStaleFrames) release_light_entry(id);
  }
  current_batch = nullptr;
}

// ---------------------------------------------------------------------------
// Flushing to the device

namespace {

// Lights go off in the reverse of the order they came on. Ids without a cache entry and inactive
// lights are skipped.
void switch_set_lights(const DrawReorder& reorder, const LightSetEntry* set, bool on) {
  if (!set) return;
  if (on) {
    for (u32 i = 0; i < set->light_count; ++i)
      if (LightCacheEntry* e = reorder.get_light(set->lights[i]); e && e->light.is_active()) e->light.switch_on();
  } else {
    for (u32 i = set->light_count; i-- > 0;)
      if (LightCacheEntry* e = reorder.get_light(set->lights[i]); e && e->light.is_active()) e->light.switch_off();
  }
}

// Records the matrix in sys3d as well as on the device, and marks the world part of the vertex
// shader constants as changed, so that shaders see the new matrix too.
void set_world(const D3DMATRIX& m) {
  Sys3D& d = sys3d;
  d.world_kind = 2;
  d.world_cache = m;
  if (d.vertex_shaders) d.vertex_shaders->dirty |= VertexShaderBuilder::kDirtyWorld;
  d.device->SetTransform(D3DTS_WORLD, &m);
}

}  // namespace

void DrawReorder::upload_bones(TransformNode* bones, u32 count) {
  VertexShaderBuilder* b = sys3d.vertex_shaders;
  if (!b || !b->current || !bones) return;
  float rows[DrawReorder::kBoneRun * 12];
  for (u32 first = 0; first < count; first += DrawReorder::kBoneRun) {
    const u32 n = std::min<u32>(count - first, DrawReorder::kBoneRun);
    for (u32 k = 0; k < n; ++k) {
      Matrix4 t;
      matrix_transpose(t, bones[first + k].world_matrix());
      // The transposed matrix gives three rows of four floats per bone, 12 in all; the fourth row
      // is not sent. For 30 bones, the first run fills 72 rows from row 0 and the second 18 rows
      // from row 72.
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) rows[k * 12 + r * 4 + c] = t.m[r][c];
    }
    b->set_constant(nullptr, DrawReorder::kBoneSlot, i32(3 * first), i32(3 * n), rows);
  }
}

namespace {

// Skinned draws take node as an array of bones and leave the world transform alone. Other draws
// use the node's own matrix, or identity without a node.
template <typename Record>
void place(const Record& r, u32 format) {
  if (format == DrawReorder::kSkinnedFormat)
    DrawReorder::upload_bones(r.node, r.bone_count);
  else
    set_world(r.node ? r.node->world_matrix() : identity_matrix);
}

void bind_vertex_buffer(IDirect3DVertexBuffer9* vb, u32 stride) {
  const HRESULT hr = sys3d.device->SetStreamSource(0, vb, 0, stride);
  if (FAILED(hr)) err.fatal("Cannot set vertex buffer (%s)", Sys3D::error_text(hr));
}

}  // namespace

void DrawReorder::draw_batch(const DrawBatch& batch, View3D* view, bool& states_pending) {
  (void)view;
  Sys3D& d = sys3d;
  const u32 format = batch.key.vertex_format & 0xFF;
  const VertexFormatInfo* info = vertex_format_info(i8(format));
  const u32 stride = info ? info->stride : 0;
  const i32 type = i32(batch.key.primitive);
  // Material state is applied at the batch's first real draw, after its vertex format has been set
  // or its vertices appended, and not again for the records that follow.
  auto apply_once = [&] {
    if (!states_pending) return;
    d.apply_material();
    states_pending = false;
  };
  for (const DrawCall* r = batch.first_call; r; r = r->next) {
    if (r->vertex_count == 0) continue;
    place(*r, format);
    if (r->vertex_buffer) {
      bind_vertex_buffer(r->vertex_buffer, stride);
      d.set_current_vertex_format(i8(format));
      apply_once();
      d.device->DrawPrimitive(primitive_type_to_d3d(type), r->first_vertex, r->primitive_count);
      d.add_stat(0, r->primitive_count);
    } else {
      d.append_vertices(i8(format), r->vertex_data, r->vertex_count);
      apply_once();
      d.draw_primitive(type, 0, r->primitive_count);
    }
  }
  for (const IndexedDrawCall* r = batch.first_indexed; r; r = r->next) {
    if (r->index_count == 0) continue;
    place(*r, format);
    if (r->vertex_buffer && r->index_buffer) {
      bind_vertex_buffer(r->vertex_buffer, stride);
      const HRESULT hr = d.device->SetIndices(r->index_buffer);
      if (FAILED(hr)) err.fatal("Cannot set index buffer (%s)", Sys3D::error_text(hr));
      d.set_current_vertex_format(i8(format));
      apply_once();
      d.device->DrawIndexedPrimitive(primitive_type_to_d3d(type), 0, r->min_vertex, r->vertex_count, r->start_index,
                                     r->primitive_count);
      d.add_stat(0, r->primitive_count);
    } else if (r->vertex_data && r->index_data) {
      // Only the used vertices are copied, starting at min_vertex, so the indices must shift down
      // by as much. For min_vertex 100 the 16-bit offset is 65436, and index 105 plus that wraps
      // to 5.
      d.append_vertices(i8(format), static_cast<const u8*>(r->vertex_data) + size_t(r->min_vertex) * stride,
                        r->vertex_count);
      d.append_indices(r->index_data + r->start_index, r->index_count, u16(0u - r->min_vertex));
      apply_once();
      d.draw_indexed_primitive(type, 0, r->primitive_count);
    }
  }
}

// Draws only batches whose material belongs to the given pass. The cursors restart at 0 on each
// call, so the same queued draws can be flushed once per pass.
void DrawReorder::flush(Scene* scene, View3D* view, i32 pass) {
  Sys3D& d = sys3d;
  if (!d.device || !view) return;
  d.world_kind = 1;
  d.world_cache = identity_matrix;
  d.device->SetTransform(D3DTS_WORLD, &identity_matrix);
  for (i32 g = 0; g < group_count; ++g) groups[g].cursor = 0;
  bool first = true;
  bool drew = false;
  DrawKey previous;
  const LightSetEntry* lit = nullptr;  // the set whose lights are on

  for (;;) {
    // The sweep takes the smallest light set waiting at a cursor.
    bool any = false;
    u32 sweep = 0;
    i32 first_group = 0, last_group = 0;
    // With cursors waiting at light sets 3, 1 and 1, the sweep is 1 and covers the second and
    // third groups. The groups between first and last that wait at a larger set fall through the
    // inner loop.
    for (i32 g = 0; g < group_count; ++g) {
      const DrawGroup& group = groups[g];
      if (group.cursor >= group.batch_count) continue;
      const u32 ls = group.batches[group.cursor].key.light_set;
      if (!any || ls < sweep)
        sweep = ls, first_group = last_group = g, any = true;
      else if (ls == sweep)
        last_group = g;
    }
    if (!any) break;

    for (i32 g = first_group; g <= last_group; ++g) {
      DrawGroup& group = groups[g];
      // The test is for sets up to the sweep and not just equal ones, because byte order can put a
      // smaller number after a larger one: a sweep of 256 also takes a batch of set 1 that follows
      // it.
      while (group.cursor < group.batch_count && group.batches[group.cursor].key.light_set <= sweep) {
        const DrawBatch& batch = group.batches[group.cursor++];
        const MaterialCacheEntry* mat = materials.get(i32(batch.key.material));
        // The cursor has already moved on, so a skipped batch cannot stall the sweep. previous is
        // left alone too, as it must describe the state that the last drawn batch put on the
        // device.
        if ((!batch.fill_call && !batch.fill_indexed) || !mat || mat->material.pass != u32(pass)) continue;
        const DrawKey& key = batch.key;

        if (first || key.light_set != previous.light_set) {
          // The old set goes off before the new one comes on. lit may become null for an id
          // without a set, which switches nothing and counts as not unlit.
          switch_set_lights(*this, lit, false);
          lit = light_sets.get(i32(key.light_set));
          switch_set_lights(*this, lit, true);
          const u8 unlit = lit ? lit->unlit : 0;
          if (scene && unlit != scene->lighting_mode) {
            if (unlit)
              scene->disable_lights();
            else
              scene->enable_lights();
            scene->lighting_mode = unlit;
          }
        }
        if (first || key.state_word != previous.state_word)
          d.set_material_flags(d.filter_material_flags(key.state_word | view->feature_flags()));
        if (first || key.material != previous.material) {
          const PlaneMaterial& m = mat->material;
          D3DMATERIAL9 dm;
          m.to_d3d_material(&dm);
          d.device->SetMaterial(&dm);
          // Stages without a texture are set to null, so none keeps the texture of the previous
          // material.
          for (u32 s = 0; s < PlaneMaterial::kStages; ++s)
            d.set_texture(s, m.textures[s] ? m.textures[s]->base_texture : nullptr);
          d.set_blend_mode(m.effect);
          d.set_stage_mode(m.shade_mode);
          d.set_tex_control(i32(i16(m.tex_effect_id)));
          d.set_filter_preset(m.effect_arg);
          d.set_draw_options(i32(m.flags));
          // Applied ahead of the fog choice, which reads d.applied.flags. draw_batch applies once
          // more when the batch's vertex format is in place.
          d.apply_material();
          if (d.applied.flags & 0xE)
            view->apply_fog(i32(d.get_caps_word()));
          else if (view->fog)
            view->fog->disable();
        }
        bool pending = true;
        draw_batch(batch, view, pending);
        drew = true;
        previous = key;
        first = false;
      }
    }
  }
  // Leaves no light of the last set switched on after the pass. The scene's lighting mode stays as
  // the last batch needed it.
  if (drew) switch_set_lights(*this, lit, false);
}
