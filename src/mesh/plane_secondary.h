#pragma once
// The mesh renderer's secondary draw: meshes offered while a scene is
// walked (a sector's meshes and the meshes of its visible actors), drawn
// together afterwards for one pass. A mesh offered twice is drawn once.
#include "core/heap_array.h"

class Plane;
class View3D;

class SecondaryDraw {
 public:
  static constexpr i32 kGrowth = 16;

  void offer(Plane* plane);
  i32 count() const { return planes_.size(); }
  Plane* get(i32 i) const { return i >= 0 && i < planes_.size() ? planes_[i] : nullptr; }
  // Draws every offered mesh for the pass, in the order offered, and
  // empties the list.
  void render(View3D* view, int blend_pass);
  void clear() { planes_.clear(); }

 private:
  HeapArray<Plane*> planes_{kGrowth};
};

extern SecondaryDraw secondary_draw;
