#pragma once
// The working state of one call of a plane drawing entry and the steps the
// entries share: shadow-pass gating, level of detail, the borrowed geometry
// of a sharing plane, the world transform, geometry binding, run bounds,
// the material set-up of a run and the draw itself. Internal to the mesh
// drawing (plane_render.cpp, plane_render_runs.cpp, plane_queue.cpp).
#include "mesh/plane.h"
#include "mesh/seams/mesh_scene_seam.h"

class PlaneDrawCall {
 public:
  PlaneDrawCall(Plane& plane, View3D* view);
  // Gives back borrowed fields, releases the default material and resumes
  // the lights.
  ~PlaneDrawCall();
  PlaneDrawCall(const PlaneDrawCall&) = delete;
  PlaneDrawCall& operator=(const PlaneDrawCall&) = delete;

  // In a shadow-map pass only planes of enough detail cast; they draw with
  // the scene's lights off. False: draw nothing.
  bool shadow_gate();
  void resume_lights();
  // Drawing always uses the triangle list: strips give up their buffer.
  void drop_strips();
  // The sub-plane the view's level of detail asks for, or null; the lights
  // are resumed when there is one, as it suspends its own.
  Plane* lod_plane();
  // Tangents for tangent-space lighting, once, in pass 1.
  void tangents(int blend_pass);
  // A sharing plane takes its source's counts and tables for the call.
  void borrow_geometry();
  void give_back_geometry();

  // World transform. `interface_space`: planes of owner kind 6 take the
  // interface view's scale; `second_world`: the second blend matrix of
  // format 8.
  void set_world(bool interface_space, bool second_world);
  // After an interface-space plane: the view's own view and projection.
  void restore_view_matrices();
  // A sharing plane without buffers of its own takes references on its
  // source's (made first when the source has none yet).
  void borrow_buffers();
  // Drawn from memory: asked for, or holding lines and points.
  bool from_memory() const { return p.draw_from_memory == 1 || p.mixed_primitives; }
  // Streams or buffers of the plane; false when it draws nothing.
  bool bind_geometry();
  void stencil_reference();

  // Runs.
  i32 run_end(i32 t, u32 m) const;
  // The first triangle of run g: 0, or where run g - 1 ends.
  i32 run_start(i32 g) const;
  void vertex_range(u32 m, i32& lo, i32& hi) const;
  // Whether entry m of the borrowed or own per-material tables exists.
  bool in_tables(u32 m) const { return m < u32(table_materials); }
  static bool pass_ok(const PlaneMaterial& m, int blend_pass);
  // The material of index m from an array, the default one past the count.
  PlaneMaterial& material(PlaneMaterial* array, u32 m);

  // Run set-up steps, in their order.
  void send_material(const PlaneMaterial& m);
  void set_textures(const PlaneMaterial& m);
  void request_state(const PlaneMaterial& m, u32 base_options);
  void set_scattering_distance(const PlaneMaterial& m);
  // Texture-effect stepping on the material that owns the textures, then
  // the water reference point.
  void step_effects(PlaneMaterial& own, bool clock_rule);
  // The reflection texture stage of material m, -1 without one.
  i32 reflection_stage(const PlaneMaterial& m, u32 index) const;
  void begin_reflection(i32 stage, u32 index);
  void end_reflection(i32 stage);
  void apply_fog();
  void upload_bones();
  void blend_constants();
  // Draws entries t to end - 1 with the vertex range lo to hi.
  void draw(i32 t, i32 end, i32 lo, i32 hi);

  // How a full run set-up differs between the entries.
  struct RunStyle {
    bool clock_rule = false;       // texture effects step with the clock
    bool scattering = true;        // the scattering distance per run
    bool reflection_again = true;  // the reflection stage again after the state
    i32* setup = nullptr;          // fog and bones only with setup (a new shader sets it)
    i32 shader_at_call = 0;
  };
  // The whole set-up and draw of one run: `look` gives colours and state,
  // `own` the textures and texture effect; `index` is the material's slot
  // for the reflection tables, `tex_tran_pass` the texture-transform pass.
  void full_run(const PlaneMaterial& look, PlaneMaterial& own, u32 index, i32 tex_tran_pass, u32 base_options,
                const RunStyle& style, i32 t, i32 end, i32 lo, i32 hi);

  Plane& p;
  View3D* view;
  MeshSceneSeam& seam;
  MeshViewData data;
  bool lights_suspended = false;
  bool borrowed = false;
  bool defaults_ready = false;
  PlaneMaterial defaults{};

 private:
  // The plane's own values of the fields a sharing plane borrows.
  struct Own {
    i32 vertex_count, triangle_count;
    u16 *triangles, *triangle_materials;
    u16 strip_index_total;
    u16* strip_lengths;
    u32 strip_size;
    u16 *material_run_ends, *material_vertex_ranges;
  } own_{};
  i32 table_materials = 0;
};

// Groups the triangles by material (of the geometry's owner) when a plane
// of two or more materials has no run table yet and every entry names one
// of its materials; the run entries and the queue need contiguous runs.
void group_for_runs(Plane& p);

// Fatal when the device refuses the plane's stream or index buffer.
void bind_plane_buffers(Plane& p);
