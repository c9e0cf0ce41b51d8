#pragma once
// What the shell asks of the 2D layer, dialogue boxes, pop-ups and fonts.
#include "platform/types.h"

class Texture;

// One font of the engine start: the name and the nine values Font2D::init takes.
struct FontSpec {
  const char* name;
  i32 size1, size2, third;
  i32 first_char, last_char;
  u8 switches[4];
};

class UiSeam {
 public:
  virtual ~UiSeam() = default;
  virtual void init_view2d() = 0;
  virtual void deinit_view2d() = 0;
  // Its resources, before a display-mode change.
  virtual void release_view2d() = 0;
  virtual bool view2d_can_render() = 0;
  virtual void render_view2d() = 0;
  virtual void clear_view2d_batch() = 0;
  virtual void put_view2d_quad(i32 x1, i32 y1, i32 x2, i32 y2, u32 colour) = 0;
  // The texels (sx1, sy1)-(sx2, sy2) of a texture stretched over the
  // rectangle, tinted by a 0xAARRGGBB colour, filtered.
  virtual void put_view2d_texture(Texture* texture, i32 sx1, i32 sy1, i32 sx2, i32 sy2, i32 x1, i32 y1, i32 x2, i32 y2,
                                  u32 colour) = 0;
  virtual void draw_dialogs(int layer_mask) = 0;
  virtual int dialog_count() = 0;
  // Non-zero when the pop-up window took the event.
  virtual int popup_detect() = 0;
  virtual bool popup_open() = 0;
  // Either focus holder of the text boxes is set.
  virtual bool text_box_focus() = 0;
  virtual void init_font(int index, const FontSpec& font) = 0;
  virtual void release_fonts() = 0;
};

UiSeam& ui_seam();
void install_ui_seam(UiSeam& seam);
