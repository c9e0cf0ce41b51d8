// The 3D view: the shadow maps of the shadow-map pass.
#include "scene/view3d.h"

// No light gets a map yet: the receivers are drawn unshadowed.
void View3D::render_shadow_maps() {}

void View3D::render_shadow_map(Light3D*) {}
