// Plane drawing with less than the whole-plane path: one run with its full
// set-up, the runs whose material passes a filter, and the repeat entries
// that draw again with the device state a previous draw left.
#include "gfx/sys3d.h"
#include "mesh/plane_draw.h"

namespace {

// A filter of 0 or above 0x3000000 takes every run; below 0x10000 the runs
// of that shade mode; otherwise the texture-effect runs.
bool passes_filter(u32 shade_mode, u32 filter) {
  if (filter == 0 || filter > 0x3000000) return true;
  if (filter < 0x10000) return shade_mode == filter;
  // The filter's exact value no longer counts here: 0x20000 takes any shade mode above 0xFFFF,
  // while a filter of 33 above takes mode 33 alone.
  return shade_mode > 0xFFFF;
}

// Run numbers name the plane's materials.
bool run_exists(const Plane& p, i32 g) { return g >= 0 && g < p.material_count; }

// The end of run g from the run table, cut to the entries; the scan rule
// without a table.
i32 table_end(const PlaneDrawCall& call, const Plane& p, i32 g, i32 t) {
  if (p.material_run_ends && call.in_tables(u32(g)))
    return p.material_run_ends[g] < p.triangle_count ? p.material_run_ends[g] : p.triangle_count;
  return call.run_end(t, u32(g));
}

// A run table entry of 0: the run is empty.
bool run_empty(const PlaneDrawCall& call, const Plane& p, i32 g) {
  return p.material_run_ends && call.in_tables(u32(g)) && p.material_run_ends[g] == 0;
}

}  // namespace

// Draws one material's run with its own set-up. With setup 0 the world matrix a previous draw left
// stays in use, and fog and bones are sent only if the vertex shader turns out to have changed.
void Plane::render_run(View3D* view, int blend_pass, int run, PlaneMaterial* material_override, int setup) {
  if (blend_pass == 2 && opaque_state == 1) return;
  if (!uses_pass(blend_pass) || !sys3d.device) return;
  // Read before any state changes, because full_run() compares it with the shader in place after
  // the material is applied.
  const i32 shader_at_call = sys3d.applied_vs_id;
  PlaneDrawCall call(*this, view);
  if (flags2 & kFlags2SecondPass) call.seam.add_second_pass_plane(view);
  if (!call.shadow_gate()) return;
  call.drop_strips();
  if (Plane* sub = call.lod_plane()) {
    sub->render_run(view, blend_pass, run, material_override, setup);
    return;
  }
  // Grouping moves entries, so it has to precede both the buffer update and the borrowing of the
  // arrays.
  group_for_runs(*this);
  update_hardware_buffers();
  call.tangents(blend_pass);
  call.borrow_geometry();
  if (setup) call.set_world(false, true);
  if (!call.bind_geometry()) return;
  call.stencil_reference();

  // Tested after borrowing, since the run table may be the source's. The geometry is bound by now
  // even when this run turns out to be empty.
  if (!run_exists(*this, run) || run_empty(call, *this, run)) return;
  const i32 t = call.run_start(run);
  if (t >= triangle_count) return;
  const u32 m = triangle_materials[t];
  const i32 end = call.run_end(t, m);
  i32 lo, hi;
  call.vertex_range(m, lo, hi);
  PlaneMaterial& own = call.material(materials, m);
  const PlaneMaterial& look = material_override ? *material_override : own;
  // The override's pass decides, not that of the material it replaces.
  if (!PlaneDrawCall::pass_ok(look, blend_pass)) return;
  PlaneDrawCall::RunStyle style;
  style.reflection_again = false;
  // Points at this method's own parameter, which full_run() may raise to 1; it is used only during
  // that call.
  style.setup = &setup;
  style.shader_at_call = shader_at_call;
  call.full_run(look, own, m, run, render_options(call.data) | call.data.render_options, style, t, end, lo, hi);
}

void Plane::render_filtered(View3D* view, int blend_pass, u32 filter, int effect_slot) {
  if (blend_pass == 2 && opaque_state == 1) return;
  // A filter that takes only some runs is checked against the materials first, so a plane without
  // a match costs no view data or buffer work.
  if (!(filter == 0 || filter > 0x3000000)) {
    bool any = false;
    for (i32 m = 0; m < material_count && !any; ++m) any = passes_filter(materials[m].shade_mode, filter);
    if (!any) return;
  }
  if (!sys3d.device) return;
  PlaneDrawCall call(*this, view);
  if (!call.shadow_gate()) return;
  call.drop_strips();
  if (Plane* sub = call.lod_plane()) {
    sub->render_filtered(view, blend_pass, filter, effect_slot);
    return;
  }
  update_hardware_buffers();
  call.tangents(blend_pass);
  // Tested only after the detail plane was chosen, so a detail plane can still draw in a pass this
  // plane does not use.
  if (!uses_pass(blend_pass)) return;
  call.borrow_geometry();
  call.set_world(false, true);
  if (!call.bind_geometry()) return;
  call.stencil_reference();
  // One scattering distance for all runs, from the first material.
  call.set_scattering_distance(call.material(materials, 0));

  const u32 base = render_options(call.data) | call.data.render_options;
  PlaneDrawCall::RunStyle style;
  style.clock_rule = true;
  // Keeps full_run() from replacing the shared distance set above with a value for each run.
  style.scattering = false;
  style.reflection_again = false;
  for (i32 t = 0; t < triangle_count;) {
    const u32 m = triangle_materials[t];
    const i32 end = call.run_end(t, m);
    i32 lo, hi;
    call.vertex_range(m, lo, hi);
    PlaneMaterial& mat = call.material(materials, m);
    if (passes_filter(mat.shade_mode, filter) && PlaneDrawCall::pass_ok(mat, blend_pass))
      call.full_run(mat, mat, m, i32(m), base, style, t, end, lo, hi);
    t = end;
  }
}

// Draws all entries in one call and binds neither buffers nor textures: those must still be in
// place from an earlier draw. Only the world matrix, clip planes, bones and pending material state
// are brought up to date.
void Plane::redraw(View3D* view, int blend_pass, int) {
  if (blend_pass == 2 && opaque_state == 1) return;
  if (!sys3d.device) return;
  PlaneDrawCall call(*this, view);
  if (!call.shadow_gate()) return;
  update_hardware_buffers();
  call.borrow_geometry();
  // Format 7 places its vertices through the bone palette.
  if (vertex_format != 7) call.set_world(false, false);
  // The count is the source's when geometry is shared, hence the test after borrowing. Reading the
  // first entry's material needs at least one entry.
  if (triangle_count <= 0) return;
  const u32 m = triangle_materials[0];
  i32 lo, hi;
  call.vertex_range(m, lo, hi);
  if (!PlaneDrawCall::pass_ok(call.material(materials, m), blend_pass)) return;
  call.seam.apply_clip_planes(view);
  sys3d.apply_material();
  call.upload_bones();
  call.blend_constants();
  call.draw(0, triangle_count, lo, hi);
}

// Repeats one run on the buffers and textures already bound, but sends the material colours again,
// so an override can change them between draws.
void Plane::redraw_run(View3D* view, int blend_pass, int run, PlaneMaterial* material_override, int) {
  if (blend_pass == 2 && opaque_state == 1) return;
  if (!sys3d.device || !run_exists(*this, run)) return;
  PlaneDrawCall call(*this, view);
  if (!call.shadow_gate()) return;
  group_for_runs(*this);
  update_hardware_buffers();
  call.borrow_geometry();
  if (vertex_format != 7) call.set_world(false, false);
  if (run_empty(call, *this, run)) return;
  const i32 t = call.run_start(run);
  // With one material and no run table the run is the whole plane; otherwise the table or the scan
  // gives its end.
  const i32 end = material_count < 2 && !material_run_ends ? triangle_count : table_end(call, *this, run, t);
  i32 lo, hi;
  call.vertex_range(u32(run), lo, hi);
  const PlaneMaterial& look = material_override ? *material_override : call.material(materials, u32(run));
  if (!PlaneDrawCall::pass_ok(look, blend_pass)) return;
  call.send_material(look);
  call.seam.apply_clip_planes(view);
  sys3d.apply_material();
  call.upload_bones();
  call.blend_constants();
  call.draw(t, end, lo, hi);
}

// Changes only the textures before drawing: world matrix and material state stay as the previous
// draw left them, and the material's pass is not tested.
void Plane::render_run_textures(View3D* view, int blend_pass, int run, int bind_buffers, int) {
  if (blend_pass == 2 && opaque_state == 1) return;
  if (!sys3d.device || !run_exists(*this, run)) return;
  PlaneDrawCall call(*this, view);
  if (flags2 & kFlags2SecondPass) call.seam.add_second_pass_plane(view);
  if (!call.shadow_gate()) return;
  group_for_runs(*this);
  update_hardware_buffers();
  call.borrow_geometry();
  // With bind_buffers 0 this plane's buffers must already be bound.
  if (bind_buffers && !call.bind_geometry()) return;
  const i32 t = call.run_start(run);
  const i32 end = material_count < 2 ? triangle_count : table_end(call, *this, run, t);
  i32 lo, hi;
  call.vertex_range(u32(run), lo, hi);
  call.set_textures(call.material(materials, u32(run)));
  call.seam.apply_clip_planes(view);
  call.draw(t, end, lo, hi);
}
