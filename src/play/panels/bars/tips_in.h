#pragma once
// TipsIn (global `tips_panel`): the tips the player was offered, one at a
// time, grouped into nine categories (the tip's type). The panel keeps a
// current category and a position in each; a tip counts as read once it
// has been on display for a second. The tips themselves are the tips
// manager's (tips_a); the bottom bar's tips button opens the panel.
#include <vector>

#include "platform/types.h"
#include "ui/button_2d.h"
#include "ui/panel_2d.h"

class BmpRes;
class Texture;
struct TipEntry;

class TipsIn final : public Panel2D {
 public:
  static constexpr i32 kCategories = 9;
  static constexpr u32 kReadAfterMs = 1000;
  static constexpr u32 kTextureHoldMs = 10000;
  static constexpr i16 kOptionLine = 16;
  static constexpr const char* kTexture = "TipsIn";

  struct Category {
    i16 position = 0;  // 1-based in tips; 0 for none
    Button2D option_button;
    std::vector<i16> tips;  // tips_a slots
  };

  bool Init() override;
  bool Release() override;
  bool HandleInput(u8 already_handled) override;
  bool Draw(u8 layer) override;

  void open();
  void close();
  void update();
  void build_lists();
  void clear_lists();
  void draw_option_bar(u8 layer);
  bool detect_option_bar();
  void label_option_bar();
  void paint_option_bar(u8 layer);

  // The panel's top-left corner.
  i16 origin_x() const;
  i16 origin_y() const;
  // The tips_a entry on display; null when none.
  TipEntry* shown_entry() const;
  // The category (1..9) of a tips_a slot; 0 for an empty slot or a tip the
  // table lacks or types outside 1..9.
  static i32 category_of(i32 slot);
  bool has_tips(i32 c) const { return !categories[c - 1].tips.empty(); }
  Category& at(i32 c) { return categories[c - 1]; }
  const Category& at(i32 c) const { return categories[c - 1]; }

  Texture* texture = nullptr;
  BmpRes* bmp_res = nullptr;
  Button2D button_ok, button_next_tip, button_prev_tip, button_next_category, button_prev_category;
  i16 category = -1;
  u8 option_bar_open = 1;
  u8 lists_built = 0;
  i16 other_categories = 0;
  u32 changed_time = 0;
  u32 close_time = 0;
  Category categories[kCategories];

 private:
  void step_category(int direction);
  void step_tip(int direction);
};

extern TipsIn tips_panel;
// The set "TIPSIN".
extern BmpRes tips_panel_res;
