#pragma once
// What the device wrapper asks of the scene: its
// high-dynamic-range chain and the render targets that depend on the view.
#include "platform/gfx/d3d9.h"

class GfxSceneSeam {
 public:
  virtual ~GfxSceneSeam() = default;
  // Whether the high-dynamic-range pass can run with this graphics object,
  // these capabilities and this display format.
  virtual bool hdr_supported(IDirect3D9* d3d, const D3DCAPS9& caps, D3DFORMAT display_format) = 0;
  virtual void prepare_hdr_chain() = 0;
  // After a display-mode change.
  virtual void rebuild_view_targets() = 0;
};

GfxSceneSeam& gfx_scene_seam();
void install_gfx_scene_seam(GfxSceneSeam& seam);
