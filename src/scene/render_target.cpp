#include "scene/render_target.h"

#include "scene/view3d.h"

// Until the glow stages exist the frame is the view's plain pass.
void RenderTarget::render_view(View3D* view, i32 billboards) {
  if (view) view->render(billboards);
}
