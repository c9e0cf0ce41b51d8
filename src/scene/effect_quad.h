#pragma once
// The screen quads of the full-screen effects (object glow, screen glow,
// the HDR chain, the screen filter) and the private 2D view they are drawn
// through. A quad is a plane of vertex format 4 whose vertices span w x h
// pixels with the half-pixel shift that puts texel centres on pixel
// centres; each effect rewrites its materials per pass. The view is a
// View3D used for its viewport, clear settings and feature word (the HDR
// flag, the filter bits), which the pixel-shader selection reads; it maps
// one unit to one pixel with the origin at the top left.
#include "platform/gfx/d3d9.h"
#include "platform/types.h"
#include "scene/view3d.h"

class DynamicTexture;
class Plane;
class Texture;
struct PlaneMaterial;

// A plane of vertex format 4 over (0, 0)-(w, h) pixels, texture v from 0 to
// `v_max`, white vertices, with `materials` materials (render pass 1,
// raster flags 2 (no culling), no textures) and the two triangles
// (0, 3, 1), (1, 3, 2) once for each material.
Plane* new_effect_quad(i32 w, i32 h, float v_max, i32 materials);

// The material words the effects set per pass; a null stage is left bare.
void set_effect_material(PlaneMaterial& m, u32 effect_word, u32 blend_mode, u32 filter_preset, Texture* s0,
                         Texture* s1 = nullptr, Texture* s2 = nullptr, Texture* s3 = nullptr);

// The effects' render targets: one level of a dynamic texture kind (0 the
// back-buffer format, 1 A8R8G8B8, 9 A8, ...), given back to the texture
// manager; null when it could not be made.
DynamicTexture* new_effect_target(u32 w, u32 h, i32 kind);
void give_back(DynamicTexture*& texture);
// Level 0 of the texture (a reference the caller releases), null without.
IDirect3DSurface9* level0_surface(DynamicTexture* texture);
// Clears level 0 of each texture to its colour (all opaque black without
// colours), with no depth-stencil surface, keeping the device's render
// target 0 and depth-stencil surface.
void clear_targets(DynamicTexture* const* textures, i32 count, const D3DCOLOR* colours);

class EffectQuadView {
 public:
  static constexpr i32 kMaxQuads = 4;

  EffectQuadView() = default;
  ~EffectQuadView() { deinit(); }
  EffectQuadView(const EffectQuadView&) = delete;
  EffectQuadView& operator=(const EffectQuadView&) = delete;

  // The view on the system back and depth buffers over (0, 0)-(w - 1,
  // h - 1), clearing colour only, to opaque black.
  void init(i32 w, i32 h);
  void deinit();
  void set_viewport(i32 w, i32 h);
  // Surfaces, a viewport inside them and a usable device.
  bool can_render() const;
  // Queues a quad for the next render (its plane colour and materials are
  // read then).
  void put(Plane* quad);
  // Into the current render target 0: the clear when asked, then every
  // queued quad's materials of render pass 1. Empties the queue.
  void render();
  // Empties the queue without drawing.
  void render_nothing() { count_ = 0; }

  View3D view;

 private:
  Plane* queued_[kMaxQuads] = {};
  i32 count_ = 0;
};
