#pragma once
// Definitions around small planes and a recording owner, for the actor
// tests and the placement benchmark.
#include <string>
#include <vector>

#include "gfx/bound_box.h"
#include "mesh/actor.h"
#include "mesh/actor_def.h"
#include "mesh/model_set.h"
#include "mesh/plane.h"
#include "mesh/plane_vertex.h"

namespace actortest {

// A format-1 plane of one triangle with `nodes` bone nodes, drawn from
// memory (no device needed); its vertices span (0, 0, 0) to (size, size, 0).
inline Plane* triangle_plane(u8 nodes, float size = 1) {
  auto* p = new Plane(1, 1);
  p->init(3, 1, 1, nodes);
  auto* v = p->vertex_records<PlaneVertex1>();
  v[0] = PlaneVertex1{{0, 0, 0}, {0, 0, 1}, 0, 0, 0};
  v[1] = PlaneVertex1{{size, 0, 0}, {0, 0, 1}, 0, 1, 0};
  v[2] = PlaneVertex1{{0, size, 0}, {0, 0, 1}, 0, 0, 1};
  p->set_triangle(0, 0, 0, 1, 2);
  return p;
}

// A definition around such a plane with the given model-space sphere and a
// box about it.
inline void define(ActorDef& def, const BoundSphere& sphere, u8 nodes = 1) {
  def.create_from_plane(triangle_plane(nodes), &sphere);
  const float c[3] = {sphere.center.x, sphere.center.y, sphere.center.z};
  for (int a = 0; a < 3; ++a) {
    def.model->box[a] = c[a] - sphere.radius;
    def.model->box[3 + a] = c[a] + sphere.radius;
  }
}

// Answers with its type and records every call by name.
class RecordingOwner final : public ActorOwner {
 public:
  explicit RecordingOwner(i32 type = 3) { type_word = type; }
  void set_heading(float a) override { calls.push_back("heading " + std::to_string(a)); }
  void set_pitch(float a) override { calls.push_back("pitch " + std::to_string(a)); }
  void set_roll(float a) override { calls.push_back("roll " + std::to_string(a)); }
  bool fade_distance(View3D*, float*) override { return false; }
  bool may_draw() override { return true; }
  void drawn() override {}
  i32 filter_visibility(i32 result) override { return result; }
  bool pre_test(View3D*, i32) override { return true; }

  std::vector<std::string> calls;
};

}  // namespace actortest
