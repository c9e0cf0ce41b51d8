// The hooks the 3D view calls while it renders and the draw callback of
// every view actor.
#include "mesh/actor.h"
#include "view/base_view.h"

void BaseView::preview_item_callback(Actor* actor, View3D*, i32 pass, Plane**, i32*, TransformNode**) {
  if (pass != 1 || !actor) return;
}
