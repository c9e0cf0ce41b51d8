#pragma once
// RenderTarget: the object-glow render target of a view. It draws the view's
// frame in its stages and lays the blurred glow over it.
#include "platform/types.h"

class View3D;

class RenderTarget {
 public:
  // Draws the view's whole frame through the target's stages.
  void render_view(View3D* view, i32 billboards);
};
