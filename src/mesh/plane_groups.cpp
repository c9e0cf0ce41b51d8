// Plane: grouping of the triangle list by material, strip data, and the
// refresh of the device buffers.
#include <algorithm>
#include <cstring>

#include "core/err.h"
#include "core/mem.h"
#include "mesh/plane.h"
#include "mesh/plane_vertex.h"

namespace {

template <typename T>
void plane_groups_free_block(T*& p) {
  if (p) {
    MEM_DEL(p);
    p = nullptr;
  }
}

u32 region_of(u16 length) { return length ? u32(length) + 2 : 0; }

// Widens [lo, hi] over n corners; a missing corner (0xFFFF) never lowers lo
// and counts as 0 for hi. Eight corners a step in vector lanes: the
// compiler does not vectorise a 16-bit unsigned min/max on its own.
void corner_range(const u16* c, size_t n, u16& lo, u16& hi) {
  using Lanes = u16 __attribute__((vector_size(16)));
  constexpr size_t kLanes = sizeof(Lanes) / sizeof(u16);
  size_t i = 0;
  if (n >= kLanes) {
    Lanes low = {}, high = {};
    low += lo;
    high += hi;
    const Lanes none = Lanes{} + Plane::kNoCorner;
    for (; i + kLanes <= n; i += kLanes) {
      Lanes v;
      std::memcpy(&v, c + i, sizeof v);
      low = v < low ? v : low;
      const Lanes w = v == none ? Lanes{} : v;
      high = w > high ? w : high;
    }
    for (size_t k = 0; k < kLanes; ++k) {
      lo = std::min(lo, u16(low[k]));
      hi = std::max(hi, u16(high[k]));
    }
  }
  for (; i < n; ++i) {
    lo = std::min(lo, c[i]);
    hi = std::max(hi, c[i] == Plane::kNoCorner ? u16(0) : c[i]);
  }
}

}  // namespace

void Plane::group_triangles_by_material(bool sort) {
  if (triangle_count < 2 || material_count < 2) {
    plane_groups_free_block(material_vertex_ranges);
    plane_groups_free_block(material_run_ends);
    return;
  }
  // Run ends are 16-bit, and every entry must name a material of the plane.
  if (triangle_count > 0xFFFF)
    err.fatal("Mesh has %d triangle entries; at most 65535 can be grouped by material", int(triangle_count));
  // The fields in locals: with byte-wise aliasing allowed, every 16-bit
  // store below would otherwise reload them.
  const i32 tris = triangle_count;
  const u16* mats = triangle_materials;
  // The highest entry first (a loop without an exit), the culprit only when
  // there is one.
  u16 highest = 0;
  for (i32 t = 0; t < tris; ++t) highest = std::max(highest, mats[t]);
  if (highest >= material_count)
    for (i32 t = 0; t < tris; ++t)
      if (mats[t] >= material_count)
        err.fatal("Mesh triangle %d uses material %d of %d", int(t), int(mats[t]), int(material_count));

  const size_t materials_n = size_t(material_count);
  if (!sort) {
    // Each material's end is set by its last run, below.
    material_run_ends = static_cast<u16*>(MEM_RESIZE(material_run_ends, u32(materials_n * 2)));
    std::memset(material_run_ends, 0, materials_n * 2);
  } else {
    // A stable counting sort: the order within a material is kept.
    const size_t n = size_t(tris);
    auto* sorted = static_cast<u16*>(MEM_ADD(u32(n * 6)));
    auto* sorted_materials = static_cast<u16*>(MEM_ADD(u32(n * 2)));
    auto* next = static_cast<u16*>(MEM_ADD_CLEAR(u32(materials_n * 2)));
    for (size_t t = 0; t < n; ++t) ++next[mats[t]];
    u32 start = 0;
    for (size_t m = 0; m < materials_n; ++m) {
      const u32 count = next[m];
      next[m] = u16(start);
      start += count;
    }
    const u16* corners = triangles;
    for (size_t t = 0; t < n; ++t) {
      const u16 m = mats[t];
      const u16 at = next[m]++;
      std::memcpy(sorted + size_t(at) * 3, corners + t * 3, 6);
      sorted_materials[at] = m;
    }
    plane_groups_free_block(material_run_ends);
    material_run_ends = next;
    MEM_DEL(triangles);
    MEM_DEL(triangle_materials);
    triangles = sorted;
    triangle_materials = sorted_materials;
    triangle_capacity = tris;
  }

  u16* ranges = static_cast<u16*>(MEM_RESIZE(material_vertex_ranges, u32(materials_n * 4)));
  material_vertex_ranges = ranges;
  for (size_t m = 0; m < materials_n; ++m) {
    ranges[m * 2] = u16(vertex_count - 1);
    ranges[m * 2 + 1] = 0;
  }
  // A material's triangles mostly come in runs: the lowest and highest
  // corner of a run are taken over its corners as one flat array.
  const u16* corners = triangles;
  u16* ends = sort ? nullptr : material_run_ends;
  mats = triangle_materials;
  for (i32 t = 0; t < tris;) {
    const u16 m = mats[t];
    i32 end = t + 1;
    while (end < tris && mats[end] == m) ++end;
    corner_range(corners + size_t(t) * 3, size_t(end - t) * 3, ranges[size_t(m) * 2], ranges[size_t(m) * 2 + 1]);
    if (ends) ends[m] = u16(end);
    t = end;
  }
}

void Plane::reserve_strip_indices(u32 more) {
  if (strip_size + more <= strip_capacity) return;
  if (shares_geometry) unshare();
  strip_capacity = strip_size + more;
  strip_indices = static_cast<u16*>(MEM_RESIZE(strip_indices, strip_capacity * 2));
}

u32 Plane::add_strip_indices(i32 material, u16 n) {
  if (shares_geometry) unshare();
  KV_ASSERT(material >= 0 && material < material_capacity);
  has_strips = 1;
  if (!strip_lengths) strip_lengths = static_cast<u16*>(MEM_ADD_CLEAR(u32(material_capacity) * 2));

  u32 start = 0;
  for (i32 m = 0; m < material; ++m) start += region_of(strip_lengths[m]);
  const u16 old = strip_lengths[material];
  if (u32(old) + n > 0xFFFF)
    err.fatal("Mesh strip of material %d too long: %u triangles", int(material), unsigned(u32(old) + n));
  const u32 old_region = region_of(old);
  strip_lengths[material] = u16(old + n);
  strip_index_total = u16(strip_index_total + n);
  const u32 new_region = region_of(strip_lengths[material]);

  const u32 old_size = strip_size;
  strip_size = old_size + new_region - old_region;
  if (strip_size > strip_capacity) {
    strip_capacity = strip_size + 256;
    strip_indices = static_cast<u16*>(MEM_RESIZE(strip_indices, strip_capacity * 2));
  }
  // The regions of the later materials move up behind the grown one.
  const u32 tail_from = start + old_region;
  if (old_size > tail_from && new_region != old_region)
    std::memmove(strip_indices + start + new_region, strip_indices + tail_from, size_t(old_size - tail_from) * 2);
  return start + old;
}

void Plane::clear_strips(bool free_arrays) {
  strip_index_total = 0;
  strip_size = 0;
  if (strip_lengths) std::memset(strip_lengths, 0, size_t(material_capacity) * 2);
  if (free_arrays) {
    plane_groups_free_block(strip_lengths);
    plane_groups_free_block(strip_indices);
    strip_capacity = 0;
  }
  has_strips = 0;
  use_strips = 0;
}

void Plane::set_use_strips(bool on) {
  if (u8(on) == use_strips) return;
  if (on && !has_strips) return;
  use_strips = on;
  invalidate(kChangedGrouping);
}

void Plane::copy_strips(const Plane& src) {
  if (&src == this) return;
  if (shares_geometry) unshare();
  use_strips = src.use_strips;
  has_strips = src.has_strips;
  strip_index_total = src.strip_index_total;
  if (src.strip_lengths && src.has_strips) {
    strip_lengths = static_cast<u16*>(MEM_RESIZE(strip_lengths, u32(material_capacity) * 2));
    std::memset(strip_lengths, 0, size_t(material_capacity) * 2);
    // Only as many lengths as both planes have slots for.
    const i32 n = material_count < src.material_capacity ? material_count : src.material_capacity;
    if (n > 0) std::memcpy(strip_lengths, src.strip_lengths, size_t(n) * 2);
    strip_capacity = src.strip_capacity;
    strip_size = src.strip_size;
    if (src.strip_indices && strip_capacity) {
      strip_indices = static_cast<u16*>(MEM_RESIZE(strip_indices, strip_capacity * 2));
      std::memcpy(strip_indices, src.strip_indices, size_t(strip_capacity) * 2);
    }
  }
}

bool Plane::update_hardware_buffers() {
  for (i32 i = 0; i < node_count; ++i) {
    if (adjust_linked && bone_counter)
      bone_counter[i].update_world(true);
    else if (bones)
      bones[i].update_world(true);
  }
  if (shares_geometry) return false;
  const bool buffers_missing = !draw_from_memory && (!vertex_buffer || !index_buffer);
  if (!(change_flags & (kChangedTriangles | kChangedGrouping)) && !buffers_missing) return false;
  update_opaque_state();
  if (!draw_from_memory) upload_device_buffers();
  change_flags = 0;
  return true;
}

bool plane_strip_drawing = false;

void Plane::upload_device_buffers() {
  IDirect3DDevice9* device = sys3d.device;
  // The device refuses empty buffers, and an emptied plane may still be
  // drawn: it gets buffers of one record and one entry.
  const u32 stride = plane_vertex_size(vertex_format);
  const u32 vertex_bytes = u32(vertex_count) * stride;
  const bool strips = use_strips && plane_strip_drawing && strip_indices;
  const u32 index_bytes = strips ? u32(strip_size) * 2 : u32(triangle_count) * 6;
  const DWORD usage = sys3d.vertex_buffer_usage & ~DWORD(D3DUSAGE_DYNAMIC);
  const DWORD index_usage = sys3d.index_buffer_usage & ~DWORD(D3DUSAGE_DYNAMIC);

  if (vertex_buffer) {
    D3DVERTEXBUFFER_DESC desc;
    if (FAILED(vertex_buffer->GetDesc(&desc)) || desc.Size < vertex_bytes || desc.Format != D3DFMT_VERTEXDATA)
      safe_release(vertex_buffer);
  }
  if (!vertex_buffer) {
    // Format 5 goes through a vertex declaration, format 6 is point sprites.
    const DWORD fvf = vertex_format == 5 ? 0 : plane_vertex_fvf(vertex_format);
    const DWORD buffer_usage = usage | (vertex_format == 6 ? D3DUSAGE_POINTS : 0);
    const UINT size = vertex_bytes ? vertex_bytes : (stride ? stride : 1);
    const HRESULT hr =
        device ? device->CreateVertexBuffer(size, buffer_usage, fvf, D3DPOOL_DEFAULT, &vertex_buffer, nullptr)
               : D3DERR_INVALIDCALL;
    if (FAILED(hr)) {
      vertex_buffer = nullptr;
      err.fatal("Cannot create vertex buffer (%s)", Sys3D::error_text(hr));
    }
    link_device();
  }
  void* data = nullptr;
  HRESULT hr = vertex_buffer->Lock(0, 0, &data, D3DLOCK_NOSYSLOCK);
  if (FAILED(hr)) err.fatal("Cannot lock vertex buffer (%s)", Sys3D::error_text(hr));
  if (const u8* records = get_vertex_data(); records && vertex_bytes) std::memcpy(data, records, vertex_bytes);
  vertex_buffer->Unlock();

  // The triangle list, unless the strip-drawing switch is on.
  if (index_buffer) {
    D3DINDEXBUFFER_DESC desc;
    if (FAILED(index_buffer->GetDesc(&desc)) || desc.Size < index_bytes || desc.Format != D3DFMT_INDEX16)
      safe_release(index_buffer);
  }
  if (!index_buffer) {
    hr = device ? device->CreateIndexBuffer(index_bytes ? index_bytes : 6, index_usage, D3DFMT_INDEX16, D3DPOOL_DEFAULT,
                                            &index_buffer, nullptr)
                : D3DERR_INVALIDCALL;
    if (FAILED(hr)) {
      index_buffer = nullptr;
      err.fatal("Cannot create index buffer (%s)", Sys3D::error_text(hr));
    }
    link_device();
  }
  hr = index_buffer->Lock(0, 0, &data, D3DLOCK_NOSYSLOCK);
  if (FAILED(hr)) err.fatal("Cannot lock index buffer (%s)", Sys3D::error_text(hr));
  if (index_bytes) std::memcpy(data, strips ? static_cast<const void*>(strip_indices) : triangles, index_bytes);
  index_buffer->Unlock();
}

void Plane::on_device_event(u32 event) {
  if (event == 0) {
    release_buffers();
  } else if (event == 1 && !shares_geometry) {
    update_hardware_buffers();
  }
}

void Plane::update_opaque_state() {
  opaque_state = 1;
  for (i32 m = 0; m < material_count; ++m)
    if (materials[m].pass == 2) opaque_state = 0;
}

bool Plane::uses_pass(i32 pass) const {
  if (material_count > 0) {
    for (i32 m = 0; m < material_count; ++m) {
      if (materials[m].pass == u32(pass)) return true;
      if (pass == 3 && (materials[m].mat_flags & PlaneMaterial::kMatFlagPass3)) return true;
    }
    return false;
  }
  // A sharing plane has its entries in its source.
  const Plane* geometry = shares_geometry && geometry_source ? geometry_source : this;
  return pass == 1 && geometry->triangle_count > 0;
}
