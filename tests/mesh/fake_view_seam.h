#pragma once
// A stand-in for the scene code behind the mesh drawing: views are plain
// records the test fills (handed to the mesh code as opaque handles), and
// every call the drawing makes is recorded. Installed for the life of the
// object; it is also the queue the tests hand the planes to.
#include <map>
#include <string>
#include <vector>

#include "mesh/plane_material.h"
#include "mesh/mesh_queue.h"
#include "support/silent_mesh_scene_seam.h"

namespace meshtest {

// What the fake keeps per view handle.
struct FakeView {
  MeshViewData data;
  Matrix4 view = identity_matrix;
  Matrix4 projection = identity_matrix;
  Matrix4 camera = identity_matrix;
  i32 second_pass_planes = 0;
  std::vector<PlaneEq> clip_planes;
  u32 fog_on = 1;

  View3D* handle() { return reinterpret_cast<View3D*>(this); }
};

class FakeViewSeam : public SilentMeshSceneSeam, public MeshQueue {
 public:
  FakeViewSeam() : saved_(&mesh_scene_seam()) { install_mesh_scene_seam(*this); }
  ~FakeViewSeam() override {
    install_mesh_scene_seam(*saved_);
    for (FakeView* v : made) delete v;
  }
  FakeViewSeam(const FakeViewSeam&) = delete;
  FakeViewSeam& operator=(const FakeViewSeam&) = delete;

  static FakeView& of(const View3D* v) { return *reinterpret_cast<FakeView*>(const_cast<View3D*>(v)); }

  void view_data(const View3D* v, MeshViewData& out) override { out = of(v).data; }
  void add_second_pass_plane(View3D* v) override { ++of(v).second_pass_planes; }
  void apply_fog(View3D*, u32 caps) override { calls.push_back("fog " + std::to_string(caps)); }
  void disable_fog(View3D*) override { calls.push_back("no fog"); }
  void apply_clip_planes(View3D*) override { ++clip_applies; }
  bool view_matrix(View3D* v, Matrix4& out) override { return (out = of(v).view), true; }
  bool projection_matrix(View3D* v, Matrix4& out) override { return (out = of(v).projection), true; }
  bool camera_matrix(View3D* v, Matrix4& out) override { return (out = of(v).camera), true; }
  void suspend_lights(View3D*) override { calls.push_back("suspend"); }
  void resume_lights(View3D*) override { calls.push_back("resume"); }
  bool stencil_marking(View3D*) override { return marking; }
  bool stencil_switch(View3D*) override { return stencil; }
  void set_stencil_switch(View3D*, bool on) override { stencil = on; }
  void interface_scale(float& p11, float& p22, float& v22) override { p11 = scale[0], p22 = scale[1], v22 = scale[2]; }
  i32 render_target_mode() override { return target_mode; }

  // The queue: each call as a line of text, handles counted per material.
  void begin_group(i32 kind) override { calls.push_back("group " + std::to_string(kind)); }
  u32 intern_material(u32 previous, const PlaneMaterial& m) override {
    ++interns;
    for (size_t i = 0; i < stored.size(); ++i)
      if (stored[i].equals(m)) return previous == i + 1 ? previous : u32(i + 1);
    stored.push_back(m);
    return u32(stored.size());
  }
  void commit_item(const MeshQueueItem& item) override { items.push_back(item); }
  void add_buffer_run(IDirect3DVertexBuffer9* vb, IDirect3DIndexBuffer9*, const MeshQueueRun& r) override {
    runs.push_back({vb ? 'b' : '-', r});
  }
  void add_memory_run(const void*, const u16*, const MeshQueueRun& r) override { runs.push_back({'m', r}); }
  void add_points(const void*, const MeshQueueRun& r) override { runs.push_back({'p', r}); }

  // Reflection views: new fake views that record what the drawing asks.
  View3D* make_reflection_view(View3D* from, const MeshCamera& camera, bool mirror) override {
    if (!reflections) return nullptr;
    auto* v = new FakeView(of(from));
    v->data.camera = camera;
    v->clip_planes.clear();
    made.push_back(v);
    calls.push_back(mirror ? "mirror view" : "texture view");
    return v->handle();
  }
  void add_clip_plane(View3D* v, const PlaneEq& plane) override { of(v).clip_planes.push_back(plane); }
  void set_user_clip_plane(View3D*, i32 index, bool, const PlaneEq& world, const PlaneEq&) override {
    calls.push_back("user plane " + std::to_string(index));
    user_plane = world;
  }
  u32 suspend_fog(View3D* v) override {
    const u32 saved = of(v).fog_on;
    of(v).fog_on = 0;
    return saved;
  }
  void restore_fog(View3D* v, u32 saved) override { of(v).fog_on = saved; }
  void render_reflection(View3D* v, float height, const u32* layers) override {
    calls.push_back("reflect");
    mirror_height = height;
    reflected_camera = of(v).data.camera;
    had_layers = layers != nullptr;
    if (on_reflect) on_reflect();
  }
  void destroy_reflection_view(View3D*) override { calls.push_back("destroy"); }

  struct Run {
    char kind;  // b buffers, m memory, p points
    MeshQueueRun run;
  };
  std::vector<std::string> calls;
  std::vector<MeshQueueItem> items;
  std::vector<Run> runs;
  std::vector<PlaneMaterial> stored;
  u32 interns = 0;
  u32 clip_applies = 0;
  bool marking = false, stencil = true, reflections = true, had_layers = false;
  float scale[3] = {1, 1, 1};
  i32 target_mode = 0;
  PlaneEq user_plane{};
  float mirror_height = 0;
  MeshCamera reflected_camera;
  void (*on_reflect)() = nullptr;
  std::vector<FakeView*> made;  // reflection views, newest last

 private:
  MeshSceneSeam* saved_;
};

}  // namespace meshtest
