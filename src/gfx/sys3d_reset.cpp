// Device loss and reset, presentation with its position in the flip chain,
// and the list of objects that hold default-pool resources.
#include "core/err.h"
#include "gfx/sys3d.h"
#include "gfx/pixel_shader_set.h"
#include "gfx/seams/gfx_shell_seam.h"
#include "gfx/vertex_shader_builder.h"

i32 Sys3D::check_device() {
  if (!device) return -1;
  HRESULT hr = device->TestCooperativeLevel();
  if (hr == D3D_OK) return 0;
  if (hr == D3DERR_DEVICENOTRESET) return 1;
  return -1;
}

void Sys3D::reset_device() {
  if (!device) return;

  // Lost event, last entry first; the link is read before each call.
  for (DeviceResource* r = resources_tail; r;) {
    DeviceResource* prev = r->prev;
    if (r->on_device_event) r->on_device_event(r->context, DeviceResource::kLost, r->argument);
    r = prev;
  }

  release_dynamic_buffers();
  // Sizes of the extra surfaces to make again; a failed reset keeps them
  // for the next attempt, which then restores the surfaces too.
  if (shadow_depth_surface) restore_sizes_[0] = {shadow_depth_width, shadow_depth_height};
  if (render_texture) restore_sizes_[1] = {render_texture_width, render_texture_height};
  if (shadow_map_depth) restore_sizes_[2] = {shadow_map_depth_width, shadow_map_depth_height};
  release_shadow_map_depth_buffer();
  release_shadow_depth_surface();
  release_render_texture();
  release_surfaces();
  if (vertex_shaders) vertex_shaders->reset();
  if (pixel_shaders) pixel_shaders->release_all();

  if (FAILED(device->Reset(&present_params))) {
    // Stays lost with everything released; the next check answering 1 runs
    // the whole reset again.
    err.message("D3D RESET FAIL");
    return;
  }
  ms_type_applied = ms_type_requested;
  ms_quality_applied = ms_quality_requested;

  if (FAILED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back_buffer))) back_buffer = nullptr;
  if (FAILED(device->GetDepthStencilSurface(&depth_surface))) depth_surface = nullptr;
  create_dynamic_buffers();
  const SurfaceSize sizes[3] = {restore_sizes_[0], restore_sizes_[1], restore_sizes_[2]};
  restore_sizes_[0] = restore_sizes_[1] = restore_sizes_[2] = SurfaceSize{};
  if (sizes[0].width) create_shadow_depth_surface(sizes[0].width, sizes[0].height);
  if (sizes[1].width) create_render_texture(sizes[1].width, sizes[1].height);
  if (sizes[2].width) create_shadow_map_depth_buffer(sizes[2].width, sizes[2].height);

  // Restore event, first entry first, feeding the input devices in between.
  for (DeviceResource* r = resources_head; r;) {
    DeviceResource* next = r->next;
    if (r->on_device_event) r->on_device_event(r->context, DeviceResource::kRestored, r->argument);
    gfx_shell_seam().poll_input();
    r = next;
  }

  swap_position = 0;
  lights_in_use = 0;
  set_default_states();
  restore_material_request();
  reapply_state_caches();
  // The builder's shaders went with the device: the next run binds again.
  if (vertex_shaders) applied_vs_id = -1;
  mesh_word = 0;
  clear_and_present_chain();
}

void Sys3D::present() {
  if (level < kDevice) return;
  device->Present(nullptr, nullptr, nullptr, nullptr);
  presents.fetch_add(1, std::memory_order_relaxed);
  ++swap_position;
  u32 length = swap_chain_length();
  if (swap_position >= length) swap_position %= length;
}

void Sys3D::flip_to_primary() {
  if (level < kDevice || swap_position == 0) return;
  for (u32 n = swap_chain_length() - swap_position; n > 0; --n) device->Present(nullptr, nullptr, nullptr, nullptr);
}

void Sys3D::restore_flip_position() {
  if (level < kDevice || swap_position == 0) return;
  for (u32 n = swap_position; n > 0; --n) device->Present(nullptr, nullptr, nullptr, nullptr);
}

void Sys3D::add_device_resource(DeviceResource* entry) {
  if (!entry || entry->owner) return;
  entry->owner = this;
  entry->next = nullptr;
  entry->prev = resources_tail;
  if (resources_tail)
    resources_tail->next = entry;
  else
    resources_head = entry;
  resources_tail = entry;
}

void Sys3D::remove_device_resource(DeviceResource* entry) {
  if (!entry || !entry->owner) return;
  Sys3D& list = *entry->owner;
  if (entry->prev)
    entry->prev->next = entry->next;
  else
    list.resources_head = entry->next;
  if (entry->next)
    entry->next->prev = entry->prev;
  else
    list.resources_tail = entry->prev;
  entry->next = entry->prev = nullptr;
  entry->owner = nullptr;
}
