// The 3D view: the reflection textures drawn before a pass.
#include "scene/view3d.h"

bool View3D::wants_reflection_pass() { return false; }

void View3D::render_reflections() {}
