/*
 * Forwards the device wrapper's HDR and resize calls to hdr_effect and RenderTarget, keeping no
 * state of its own between the calls.
 */
#include "scene/gfx_scene_link.h"

#include "scene/hdr_effect.h"
#include "scene/render_target.h"

GfxSceneLink gfx_scene_link;

bool GfxSceneLink::hdr_supported(IDirect3D9* d3d, const D3DCAPS9& caps, D3DFORMAT display_format) {
  return hdr_effect.check_device(d3d, caps, display_format);
}

void GfxSceneLink::prepare_hdr_chain() { hdr_effect.clear_textures(); }

void GfxSceneLink::rebuild_view_targets() {
  RenderTarget::request_rebuild(1);
  hdr_effect.check_resize();
}
