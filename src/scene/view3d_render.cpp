// The 3D view: the frame passes and the draw reorder buffer.
#include "core/game_config.h"
#include "gfx/shader_scene.h"
#include "gfx/pixel_shader_set.h"
#include "gfx/sys3d.h"
#include "gfx/vertex_shader_builder.h"
#include "mesh/plane.h"
#include "scene/draw_reorder.h"
#include "scene/fog_state.h"
#include "scene/render_target.h"
#include "scene/scene.h"
#include "scene/scene_render_state.h"
#include "scene/sky_box.h"
#include "scene/view3d.h"

View3D world_view3d;

namespace {

// The sky effect whose clear colour comes from the background with alpha 0.
constexpr u32 kSkyEffectBackground = 23;

// What the shader owners read of the view while it is current.
ShaderView current_shader_view;

bool reflections_considered() { return game_config.water_detail == 2 || game_config.water_detail == 3; }

void send_view_transforms(View3D& view) {
  sys3d.view_matrix = view.d3d_view;
  sys3d.projection_matrix = view.d3d_projection;
  if (sys3d.vertex_shaders)
    sys3d.vertex_shaders->dirty |= VertexShaderBuilder::kDirtyView | VertexShaderBuilder::kDirtyProjection;
  if (!sys3d.device) return;
  sys3d.device->SetTransform(D3DTS_VIEW, &sys3d.view_matrix);
  sys3d.device->SetTransform(D3DTS_PROJECTION, &sys3d.projection_matrix);
  sys3d.device->SetViewport(&view.viewport);
}

// The sky box asks for the background colour as clear colour.
bool sky_takes_background(const Scene* scene) {
  if (!sky_switch || !scene || !scene->sky_box) return false;
  const SkyBox* sky = scene->sky_box;
  return sky->material_count > 0 && sky->materials && sky->materials[0].shade_mode == kSkyEffectBackground;
}

}  // namespace

// ---------------------------------------------------------------------------
// The frame dispatcher and the passes

void View3D::render_frame(i32 billboards) {
  if (render_target)
    render_target->render_view(this, billboards);
  else if (game_config.quality_level >= 1 && game_config.quality_level <= 4)
    render_with_shadow_maps(billboards);
  else
    render(billboards);
}

namespace {

// Steps shared by both passes after the per-frame resets: reflections,
// shader constants, fog, transforms, background colour and clear.
void pass_prologue(View3D& view) {
  if (reflections_considered() && sys3d.shadow_depth_surface && view.scene && view.scene->is_ready()) {
    if (view.pre_render_hook) view.pre_render_hook(&view);
    if (view.wants_reflection_pass()) view.render_reflections();
  }
  if (sys3d.vertex_shaders) sys3d.vertex_shaders->dirty = ~0u;
  if (view.fog) view.fog->begin_frame();

  view.update_matrices();
  send_view_transforms(view);

  u8 colour[4] = {0, 0, 0, 0};
  if (view.background_hook) view.background_hook(&view, colour);
  view.set_fog_color(ColorRGBA(colour[0], colour[1], colour[2], colour[3]));

  if (!view.clear_colour_flag && !view.clear_depth_flag) return;
  DWORD flags = 0;
  D3DCOLOR clear = 0;
  if (view.clear_colour_flag) {
    flags |= D3DCLEAR_TARGET;
    if (sky_takes_background(view.scene)) {
      clear = ColorRGBA(colour[0], colour[1], colour[2], 0).to_d3dcolor();
    } else {
      const u32 alpha = view.scene && view.scene->sky_box ? 0xFF000000u : 0;
      view.clear_colour = (view.clear_colour & 0x00FFFFFFu) | alpha;
      clear = view.clear_colour;
    }
  }
  if (view.clear_depth_flag) {
    flags |= D3DCLEAR_ZBUFFER;
    if (sys3d.stencil_bits) flags |= D3DCLEAR_STENCIL;
  }
  if (sys3d.device) sys3d.device->Clear(0, nullptr, flags, clear, 1.0f, 0);
}

// The per-frame resets every pass starts with.
void begin_pass(View3D& view) {
  view.adapt_draw_distance();
  view.reset_draw_count();
  sys3d.vs_switches = sys3d.ps_switches = 0;
  sys3d.applied_vs_id = sys3d.applied_ps_id = -1;
}

}  // namespace

void View3D::render(i32 billboards) {
  begin_pass(*this);
  pass_prologue(*this);
  if (!scene || !scene->is_ready() || !sys3d.device || FAILED(sys3d.device->BeginScene())) return;
  rendering = 1;
  scene->render(this);
  if (billboards == 1) scene->render_billboard(this);
  sys3d.device->EndScene();
  previous_camera = camera;
  rendering = 0;
}

void View3D::render_with_shadow_maps(i32 billboards) {
  if (!sys3d.shadow_map_depth || !sys3d.shader_model_pair) {
    // For good: later frames take the plain pass through the dispatcher.
    game_config.set_quality_level(0);
    render(billboards);
    return;
  }
  begin_pass(*this);
  pass_prologue(*this);
  if (shadows_enabled()) render_shadow_maps();
  render_shadow_receivers(billboards);
  previous_camera = camera;
}

void View3D::render_shadow_receivers(i32 billboards) {
  if (fog) fog->begin_frame();
  shadow_caster_pass = 0;
  shadow_receiver_pass = 1;
  invalidate();
  update_matrices();
  send_view_transforms(*this);

  if (sys3d.vertex_shaders) {
    ShaderView& sv = current_shader_view;
    sv.ready = is_ready();
    sv.hardware_depth = depth_texture_shadows != 0;
    if (scene) scene->fill_shader_lights(sv);
    sys3d.vertex_shaders->shadow_view = &sv;
    if (sys3d.pixel_shaders) sys3d.pixel_shaders->current_view = &sv;
  }

  rendering = 1;
  if (sys3d.device) sys3d.device->BeginScene();
  if (scene) {
    scene->render(this);
    if (billboards == 1) scene->render_billboard(this);
  }
  if (sys3d.device) sys3d.device->EndScene();
  rendering = 0;

  if (sys3d.vertex_shaders) sys3d.vertex_shaders->shadow_view = nullptr;
  if (sys3d.pixel_shaders) sys3d.pixel_shaders->current_view = nullptr;
  shadow_caster_pass = shadow_receiver_pass = 0;
  sys3d.set_texture(5, nullptr);
}

void View3D::render_billboard() {
  if (!scene || !scene->is_ready() || !sys3d.device || FAILED(sys3d.device->BeginScene())) return;
  rendering = 1;
  scene->render_billboard(this);
  sys3d.device->EndScene();
  previous_camera = camera;
  rendering = 0;
}

void View3D::pre_render() {
  update_matrices();
  if (!reorder || !scene) return;
  reorder->begin_frame();
  Scene::visibility_pass(scene, reorder, this);
  reorder->drop_stale();
}

// ---------------------------------------------------------------------------
// The draw reorder buffer

void View3D::enable_draw_reorder(i32 on) {
  if (on && !reorder) {
    reorder = new DrawReorder;
    reorder->attach_pools();
  } else if (!on && reorder) {
    delete reorder;
    reorder = nullptr;
  }
}
