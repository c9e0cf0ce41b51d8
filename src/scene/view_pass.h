#pragma once
// What the frame passes of the 3D view share: transforms sent through the
// device wrapper's cache, and the view the shader owners read while a pass
// draws.
#include "gfx/matrix4.h"

struct ShaderView;
class View3D;

// Also flags the vertex-shader builder's view and projection constants.
void send_pass_transforms(const Matrix4& view, const Matrix4& projection);
// Fills `sv` from the view (readiness, lights, shadow maps) and makes it
// current in the vertex-shader builder and the pixel shader set.
void make_pass_view_current(View3D& view, ShaderView& sv);
void clear_pass_view();
