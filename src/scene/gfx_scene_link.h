#pragma once
// The scene side of the device wrapper's seam: the HDR chain's device check
// and preparation, and after a display-mode change the rebuild of the glow
// targets and of the chain at the new size.
#include "gfx/seams/gfx_scene_seam.h"

class GfxSceneLink final : public GfxSceneSeam {
 public:
  bool hdr_supported(IDirect3D9* d3d, const D3DCAPS9& caps, D3DFORMAT display_format) override;
  void prepare_hdr_chain() override;
  void rebuild_view_targets() override;
};

extern GfxSceneLink gfx_scene_link;
