// The view's full-screen effects: its object-glow target and its screen
// filter, both owned by the view and made on first use.
#include "gfx/dynamic_texture.h"
#include "scene/render_target.h"
#include "scene/screen_filter.h"
#include "scene/view3d.h"

bool View3D::use_render_target(u8 on) {
  if (!render_target) render_target = new RenderTarget;
  return render_target->enable(on);
}

bool View3D::create_screen_filter() {
  if (!screen_filter) screen_filter = new ScreenFilter;
  screen_filter->init(width, height);
  return screen_filter->ready != 0;
}

bool View3D::enable_screen_filter(u8 on) {
  if (on && !create_screen_filter()) return false;
  screen_filter_active = on && screen_filter && screen_filter->is_active() ? 1 : 0;
  return true;
}

bool View3D::activate_screen_filter(u32 bits) {
  if (!create_screen_filter()) return false;
  screen_filter->set_mode(bits);
  screen_filter_active = screen_filter->is_active() ? 1 : 0;
  return true;
}

void View3D::deactivate_screen_filter() {
  if (screen_filter) screen_filter->set_mode(0);
  screen_filter_active = 0;
}

IDirect3DSurface9* View3D::screen_filter_surface() const {
  IDirect3DSurface9* s = nullptr;
  if (screen_filter && screen_filter->texture && screen_filter->texture->texture)
    screen_filter->texture->texture->GetSurfaceLevel(0, &s);
  return s;
}

void View3D::release_effects() {
  delete render_target;
  render_target = nullptr;
  delete screen_filter;  // shuts it down first
  screen_filter = nullptr;
  screen_filter_active = 0;
}
