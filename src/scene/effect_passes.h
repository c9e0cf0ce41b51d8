#pragma once
// What the full-screen effects (object glow, screen glow, the HDR chain,
// the screen filter) share: their screen quads, render targets and the 2D
// views they draw the quads through. A quad is a plane of vertex format 4
// whose vertices span w x h pixels with the half-pixel shift that puts
// texel centres on pixel centres; each effect rewrites its materials per
// pass. Each effect owns a View2D for its quads: its viewport is the pass's
// target size, and its feature word (the HDR flag, the filter bits) is
// what the pixel-shader selection reads.
#include "platform/gfx/d3d9.h"
#include "platform/types.h"

class DynamicTexture;
class Plane;
class Texture;
class View2D;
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

// A view of the effect's own over w x h pixels of the back buffer, clearing
// nothing.
View2D* new_effect_view(i32 w, i32 h);
void set_effect_viewport(View2D& view, i32 w, i32 h);
// The quad alone through the view into render target 0; the view's
// rectangle is first cleared to opaque black when asked. Nothing when the
// view cannot draw.
void draw_effect_quad(View2D& view, const Plane& quad, bool clear);
