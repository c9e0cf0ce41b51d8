#pragma once
// What the cursor guard of the message boxes asks of the input object: the
// game's input object of this folder by default; tests install recorders.
#include "platform/types.h"

class InputSeam {
 public:
  virtual ~InputSeam() = default;
  // The pointer position (read on entry as desktop coordinates, written on
  // leave).
  virtual void pointer_position(i32* x, i32* y) = 0;
  virtual void set_pointer_position(i32 x, i32 y) = 0;
  virtual void hide_cursor() = 0;
  virtual void show_cursor() = 0;
  virtual int next_event() = 0;
};

// The game's input object (mouse.cpp).
class MouseInput : public InputSeam {
 public:
  void pointer_position(i32* x, i32* y) override;
  void set_pointer_position(i32 x, i32 y) override;
  void hide_cursor() override;
  void show_cursor() override;
  int next_event() override;
};

InputSeam& input_seam();
void install_input_seam(InputSeam& seam);
