// The dynamic vertex and index buffers: filled front to back without
// overwriting what the device may still draw, discarded and restarted from
// the front when a batch does not fit. A draw addresses the latest appends.
#include <cstring>

#include "core/err.h"
#include "gfx/format_tables.h"
#include "gfx/sys3d.h"

namespace {

// Hands out write windows in one vertex buffer per format and one shared index buffer, and
// remembers where the latest window lies in the last_ fields. A caller locks, writes and unlocks,
// or lets the append calls do all three; unlocking also binds the buffer to the device. The draws
// add the remembered base vertex and first index to the caller's offsets, so data must be appended
// before the draw that uses it.
constexpr u32 kIndexCapacity = Sys3D::kIndexBufferBytes / 2;

}  // namespace

void* Sys3D::lock_vertices(i8 format, u32 count) {
  if (format < 0 || format >= kVertexFormatCount) err.fatal("Cannot lock vertex buffer (format %d)", format);
  IDirect3DVertexBuffer9* vb = vertex_buffers[format];
  // More than a buffer holds would reach past its end.
  if (!vb || count > kDynamicVertices) err.fatal("Cannot lock vertex buffer (%s)", error_text(D3DERR_INVALIDCALL));
  const u32 stride = vertex_format_info(format)->stride;
  u32& fill = vertex_fill[format];
  void* data = nullptr;
  HRESULT hr;
  // A fill of 0 takes the discard path even when the batch fits. With room for 1000 vertices, a
  // fill of 900 and a count of 200 would reach 1100, so the batch goes to 0 and fill ends at 200.
  if (fill != 0 && fill + count <= kDynamicVertices) {
    hr = vb->Lock(fill * stride, count * stride, &data, D3DLOCK_NOOVERWRITE);
  } else {
    fill = 0;
    hr = vb->Lock(0, count * stride, &data, D3DLOCK_DISCARD | D3DLOCK_NOSYSLOCK);
  }
  if (FAILED(hr)) err.fatal("Cannot lock vertex buffer (%s)", error_text(hr));
  // Taken before fill advances, so it names the first vertex of this batch.
  last_base_vertex = fill;
  fill += count;
  last_vertex_buffer = vb;
  last_vertex_format = u32(format);
  last_vertex_stride = stride;
  last_vertex_count = count;
  return data;
}

// Works on the buffer and format left by the latest lock_vertices, so the two calls must pair up.
// The stream is bound at offset 0, which is why draws need the returned base vertex.
u32 Sys3D::unlock_vertices() {
  IDirect3DVertexBuffer9* vb = last_vertex_buffer;
  vb->Unlock();
  device->SetStreamSource(0, vb, 0, last_vertex_stride);
  device->SetIndices(index_buffer);
  set_current_vertex_format(i8(last_vertex_format));
  return last_base_vertex;
}

u32 Sys3D::append_vertices(i8 format, const void* source, u32 count) {
  void* data = lock_vertices(format, count);
  if (count) std::memcpy(data, source, size_t(count) * last_vertex_stride);
  return unlock_vertices();
}

void* Sys3D::lock_indices(u32 count) {
  if (!index_buffer || count > kIndexCapacity)
    err.fatal("Cannot lock index buffer (%s)", error_text(D3DERR_INVALIDCALL));
  void* data = nullptr;
  HRESULT hr;
  if (index_fill != 0 && index_fill + count <= kIndexCapacity) {
    hr = index_buffer->Lock(index_fill * 2, count * 2, &data, D3DLOCK_NOOVERWRITE | D3DLOCK_NOSYSLOCK);
  } else {
    index_fill = 0;
    hr = index_buffer->Lock(0, count * 2, &data, D3DLOCK_DISCARD | D3DLOCK_NOSYSLOCK);
  }
  if (FAILED(hr)) err.fatal("Cannot lock index buffer (%s)", error_text(hr));
  last_first_index = index_fill;
  last_index_count = count;
  index_fill += count;
  return data;
}

u32 Sys3D::unlock_indices() {
  index_buffer->Unlock();
  device->SetIndices(index_buffer);
  return last_first_index;
}

u32 Sys3D::append_indices(const u16* source, u32 count, u16 base) {
  // Takes no lock, so the first index and count of the earlier batch stay in force.
  if (count == 0) return index_fill;
  u16* data = static_cast<u16*>(lock_indices(count));
  if (base == 0) {
    std::memcpy(data, source, size_t(count) * 2);
  } else {
    // Shifts a batch numbered from 0 to vertices further into the append: 0, 1, 2 with a base of 4
    // become 4, 5, 6. The sum is cut to 16 bits.
    for (u32 i = 0; i < count; ++i) data[i] = u16(source[i] + base);
  }
  return unlock_indices();
}

void Sys3D::draw_primitive(i32 type, u32 start_vertex, u32 primitive_count) {
  // With the latest append at vertex 100, a start_vertex of 6 draws from 106.
  device->DrawPrimitive(primitive_type_to_d3d(type), start_vertex + last_base_vertex, primitive_count);
  add_stat(0, type == 4 || type == 5 ? primitive_count : 0);
}

void Sys3D::draw_indexed_primitive(i32 type, u32 start_index, u32 primitive_count) {
  // The device adds the base vertex to each index it reads, so indices count from the start of the
  // latest vertex append and must stay below last_vertex_count.
  device->DrawIndexedPrimitive(primitive_type_to_d3d(type), INT(last_base_vertex), 0, last_vertex_count,
                               start_index + last_first_index, primitive_count);
  add_stat(0, type == 4 || type == 5 ? primitive_count : 0);
}
