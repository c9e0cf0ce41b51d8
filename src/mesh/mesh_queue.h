#pragma once
// The draw-order queue as the mesh drawing hands its runs to it: a plane
// queued for ordered drawing names its draw group, interns its materials
// and commits one item (the bucket's sort key) before the runs that go into
// that bucket. The scene's draw reorder buffer implements it; nothing is
// drawn until its owner flushes it.
#include "platform/gfx/d3d9.h"
#include "platform/types.h"

class TransformNode;
struct PlaneMaterial;

// One item of the draw-order queue: what its bucket is sorted by.
struct MeshQueueItem {
  u8 vertex_format = 0;
  u32 options = 0;
  u32 material_handle = 0;
  u32 primitive_type = 0;  // 1 points, 2 lines, 4 triangles
};

// One draw record handed to the queue. The vertex range is (minimum,
// maximum + 1); a minimum above the maximum asks the queue to work it out
// from the indices. Points use first and end as vertex numbers.
struct MeshQueueRun {
  i32 vertex_count = 0;
  i32 min_vertex = 0;
  i32 end_vertex = 0;
  i32 first = 0;
  i32 end = 0;
  i32 primitive_count = 0;
  TransformNode* bones = nullptr;
  i32 node_count = 0;
};

class MeshQueue {
 public:
  virtual ~MeshQueue() = default;

  // The draw group the following items go to.
  virtual void begin_group(i32 kind) = 0;
  // The handle of a stored copy equal to the material (the previous handle
  // while it still matches).
  virtual u32 intern_material(u32 previous, const PlaneMaterial& material) = 0;
  // The bucket the following runs go to.
  virtual void commit_item(const MeshQueueItem& item) = 0;
  virtual void add_buffer_run(IDirect3DVertexBuffer9* vertices, IDirect3DIndexBuffer9* indices,
                              const MeshQueueRun& run) = 0;
  virtual void add_memory_run(const void* vertices, const u16* indices, const MeshQueueRun& run) = 0;
  virtual void add_points(const void* vertices, const MeshQueueRun& run) = 0;
};
