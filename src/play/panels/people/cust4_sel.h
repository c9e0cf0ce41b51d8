#pragma once
// Cust4Sel (global `customer_dialog_select_chef_panel`): the small dialog
// over a customer conversation in which the player names, by their faces,
// the chef who answers. A face click makes that chef the conversation's
// chef, rebuilds its figure and lays the conversation out again; the dialog
// stays until its close button, Escape or the close-all.
#include <memory>
#include <vector>

#include "platform/types.h"
#include "ui/button_2d.h"
#include "ui/panel_2d.h"
#include "ui/scroll_bar_2d.h"

class BmpRes;
class Texture;
class UnitChef;

class Cust4Sel final : public Panel2D {
 public:
  static constexpr i32 kWidth = 464, kHeight = 256;
  static constexpr i32 kFacesShown = 6, kFaceStep = 72;
  static constexpr i32 kRowPage = 5;
  static constexpr u32 kTextureHoldMs = 10000;

  // One line of the chosen chef's skills: a heading of recipe type `value`
  // (kind 0) or the chef's skill entry at position `value` (kind 1).
  struct RecipeRow {
    u8 kind = 0;
    i16 value = 0;
  };

  bool Init() override;
  bool Release() override;
  bool HandleInput(u8 already_handled) override;
  bool Draw(u8 layer) override;

  void open();
  void close();
  void update();
  void build_chef_list();
  void build_recipe_rows(i32 unit_recno);
  // The chef of the face at a 1-based list position; null outside the list
  // or for a unit that is no chef (any more).
  UnitChef* chef_at(i32 position) const;
  const RecipeRow* row_at(i32 position) const;
  i32 chef_count() const { return i32(chef_buttons.size()); }
  // The list positions shown: from the slider's position, six at most.
  i32 first_shown() const { return chef_slider.pos; }
  i32 last_shown() const;

  Texture* tex_dialog = nullptr;
  Texture* tex_faces = nullptr;
  BmpRes* bmp_dialog = nullptr;
  BmpRes* bmp_faces = nullptr;
  Button2D btn_close;
  Slider2D chef_slider;
  ScrollBar2D row_bar;
  std::vector<RecipeRow> recipe_rows;
  i16 selected = 0;
  u32 close_time = 0;
  std::vector<std::unique_ptr<Button2D>> chef_buttons;

 private:
  void free_lists();
  void release_textures();
};

extern Cust4Sel customer_dialog_select_chef_panel;
