#pragma once
// The 2D toolkit as the shell asks for it: the 2D layer at the engine start,
// stop and display-mode changes, its batch each frame, the dialogue box, the
// first global pop-up window, the text fields' focus, and the fonts.
#include "app/seams/ui_seam.h"

class UiLink final : public UiSeam {
 public:
  void init_view2d() override;
  void deinit_view2d() override;
  void release_view2d() override;
  bool view2d_can_render() override;
  void render_view2d() override;
  void clear_view2d_batch() override;
  void put_view2d_quad(i32 x1, i32 y1, i32 x2, i32 y2, u32 colour) override;
  void put_view2d_texture(Texture* texture, i32 sx1, i32 sy1, i32 sx2, i32 sy2, i32 x1, i32 y1, i32 x2, i32 y2,
                          u32 colour) override;
  void draw_dialogs(int layer_mask) override;
  int dialog_count() override;
  int popup_detect() override;
  bool popup_open() override;
  bool text_box_focus() override;
  void init_font(int index, const FontSpec& font) override;
  void release_fonts() override;
};
