/*
 * Gathers distinct, non-null planes in a shared list; render() draws the renderable ones, then
 * forgets them all.
 */
#include "mesh/plane_secondary.h"

#include "mesh/plane.h"

SecondaryDraw secondary_draw;

void SecondaryDraw::offer(Plane* plane) {
  if (!plane) return;
  for (Plane* p : planes_)
    if (p == plane) return;
  planes_.push_back(plane);
}

void SecondaryDraw::render(View3D* view, int blend_pass) {
  for (Plane* p : planes_)
    if (p->is_renderable()) p->render(view, blend_pass);
  planes_.clear();
}
