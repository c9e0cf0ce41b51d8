// Plane queueing: the runs of a plane go to the draw-order queue, which
// groups them by draw kind, material state, vertex format, options and
// primitive type and draws them later in its own order. No device state is
// set here.
#include <cstring>

#include "core/mem.h"
#include "mesh/actor.h"
#include "mesh/mesh_queue.h"
#include "mesh/plane_draw.h"

namespace {

// The plane's material handle words, zeroed once per rebuilt material
// array; the heap array follows the material capacity.
u32* handle_words(Plane& p) {
  if (p.material_count > 4) {
    const u32 bytes = u32(p.material_capacity) * 4;
    if (!p.material_words) {
      p.material_words = static_cast<u32*>(MEM_ADD_CLEAR(bytes));
    } else if (mem.get_mem_size(p.material_words) < bytes) {
      p.material_words = static_cast<u32*>(MEM_RESIZE(p.material_words, bytes));
      p.has_material_words = 0;
    }
  }
  u32* words = p.material_count > 4 ? p.material_words : p.material_words_inline;
  if (!p.has_material_words) {
    std::memset(words, 0, size_t(p.material_count) * 4);
    p.has_material_words = 1;
  }
  return words;
}

}  // namespace

void Plane::queue(MeshQueue& queue, View3D* view, int blend_pass) {
  if (blend_pass == 2 && opaque_state == 1) return;
  PlaneDrawCall call(*this, view);
  if (Plane* sub = call.lod_plane()) {
    sub->queue(queue, view, blend_pass);
    return;
  }
  group_for_runs(*this);
  update_hardware_buffers();
  call.tangents(blend_pass);
  if (!uses_pass(blend_pass)) return;

  MeshQueueRun run;
  // Baked vertices are already in the world.
  run.bones = transform_baked ? nullptr : bones;
  run.node_count = transform_baked ? 0 : node_count;
  // Planes of actors that belong to a game object go by the owner's type.
  const Actor* actor = owner_actor();
  const i32 owner_type = actor ? actor->owner_type() : 0;
  queue.begin_group(owner_type > 0 ? owner_type + 11 : i32(owner_kind));
  MeshQueueItem item;
  item.vertex_format = vertex_format;
  item.options = render_options(call.data);

  u32* words = handle_words(*this);
  u32 default_handle = 0;
  call.borrow_geometry();
  if (!call.from_memory()) call.borrow_buffers();
  const u8* records = get_vertex_data();
  run.vertex_count = vertex_count;

  for (i32 t = 0; t < triangle_count;) {
    const u32 m = triangle_materials[t];
    const i32 end = call.run_end(t, m);
    PlaneMaterial& mat = call.material(materials, m);
    if (!PlaneDrawCall::pass_ok(mat, blend_pass)) {
      t = end;
      continue;
    }
    if (triangle_count < 2 || material_count < 2) {
      run.min_vertex = 0, run.end_vertex = vertex_count;
    } else if (material_vertex_ranges && call.in_tables(m)) {
      run.min_vertex = material_vertex_ranges[m * 2], run.end_vertex = material_vertex_ranges[m * 2 + 1] + 1;
    } else {
      // The queue works the range out from the indices.
      run.min_vertex = vertex_count, run.end_vertex = 1;
    }
    if (m < u32(material_count)) {
      words[m] = queue.intern_material(words[m], mat);
      item.material_handle = words[m];
    } else {
      default_handle = queue.intern_material(default_handle, mat);
      item.material_handle = default_handle;
    }

    if (!call.from_memory()) {
      item.primitive_type = kTriangleList;
      queue.commit_item(item);
      run.first = 3 * t, run.end = 3 * end, run.primitive_count = end - t;
      queue.add_buffer_run(vertex_buffer, index_buffer, run);
    } else if (!mixed_primitives) {
      item.primitive_type = kTriangleList;
      queue.commit_item(item);
      run.first = 3 * t, run.end = 3 * end, run.primitive_count = end - t;
      queue.add_memory_run(records, triangles, run);
    } else {
      for (i32 i = t; i < end;) {
        const u32 kind = primitive_type(triangles, i);
        i32 j = i + 1;
        while (j < end && primitive_type(triangles, j) == kind) ++j;
        item.primitive_type = kind;
        queue.commit_item(item);
        for (i32 e = i; e < j && kind != kTriangleList; ++e) {
          MeshQueueRun one = run;
          one.primitive_count = 1;
          if (kind == kPointList) {
            one.first = triangles[size_t(e) * 3], one.end = one.first + 1;
            queue.add_points(records, one);
          } else {
            one.min_vertex = vertex_count, one.end_vertex = 0;
            one.first = 3 * e, one.end = 3 * e + 2;
            queue.add_memory_run(records, triangles, one);
          }
        }
        if (kind == kTriangleList) {
          MeshQueueRun stretch = run;
          stretch.first = 3 * i, stretch.end = 3 * j, stretch.primitive_count = j - i;
          queue.add_memory_run(records, triangles, stretch);
        }
        i = j;
      }
    }
    t = end;
  }
}
