#pragma once
// What the input object asks of the pointer it moves: the mouse cursor of
// this folder by default; tests install recorders.
#include "platform/types.h"

class PointerSeam {
 public:
  virtual ~PointerSeam() = default;
  virtual void move_to(i32 x, i32 y) = 0;
  virtual void set_hidden(u8 hidden) = 0;
  virtual void protect_area(i32 x1, i32 y1, i32 x2, i32 y2) = 0;
  virtual void end_protect() = 0;
};

// The game's mouse cursor (mouse_cursor.cpp).
class MouseCursorPointer : public PointerSeam {
 public:
  void move_to(i32 x, i32 y) override;
  void set_hidden(u8 hidden) override;
  void protect_area(i32 x1, i32 y1, i32 x2, i32 y2) override;
  void end_protect() override;
};

PointerSeam& pointer_seam();
void install_pointer_seam(PointerSeam& seam);
