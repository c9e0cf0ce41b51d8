#pragma once
// BuilIpIn (global `building_resturant_independent_panel`): the second step
// of founding. For the picked site, or the restaurant being rebuilt, the
// player chooses the cuisine, the firm type that serves it, one or two
// storeys and the footprint, and sees the price and the upkeep; OK goes on
// to the rename panel, Cancel back to the building-site panel.
#include <memory>
#include <vector>

#include "platform/types.h"
#include "ui/button_2d.h"
#include "ui/panel_2d.h"

class BmpRes;
class Building;
class Texture;

class BuilIpIn : public Panel2D {
 public:
  static constexpr u32 kTextureHoldMs = 10000;
  static constexpr float kNoSiteCost = 1000000.0f;
  static constexpr int kClasses = 6;
  enum Size : u8 { size_3x3, size_3x2, size_4x3 };

  // The occupier as any building (a restaurant too); null otherwise.
  static Building* any_building(u16 occupier);
  // The type button's image and hover title (the button's tag is the type).
  static bool draw_type_button(Button2D* button, u8 layer);

  bool Init() override;
  bool Release() override;
  bool HandleInput(u8 already_handled) override;
  bool Draw(u8 layer) override;

  void reopen();
  void close();
  void build_type_list();
  void show_type_window();
  void apply_size_limits();
  void take_building_size();
  void take_plot_size();
  void take_firm_size();
  // Total price and upkeep for s storeys (1 or 2), W x D and type T, by the
  // building-site panel's mode; the price is kept in `cost`.
  float cost_of(i32 s, i32 w, i32 d, i32 t);
  i32 maintenance(i32 s, i32 w, i32 d, i32 t);
  void confirm();
  void update();

  u8 get_class() const { return recipe_class; }
  u8 get_storeys() const { return storeys; }
  u8 get_firm_type() const { return firm_type; }
  u8 get_width() const { return width; }
  u8 get_depth() const { return depth; }
  float get_cost() const { return cost; }
  i32 type_count() const { return i32(type_buttons.size()); }

  u8 rebuild = 0;
  u16 rebuilt_firm = 0;
  Texture* texture = nullptr;
  BmpRes* bitmaps = nullptr;
  Button2D close_button, ok_button, cancel_button, back_button, next_button;
  Button2D class_buttons[kClasses];
  Button2D storey_buttons[2];
  Button2D size_buttons[3];  // 3x3, 3x2, 4x3
  std::vector<std::unique_ptr<Button2D>> type_buttons;
  i16 first_type = 1;
  u8 size_choice = 0;
  u8 recipe_class = 0;
  u8 storeys = 0;
  u8 firm_type = 0;
  float cost = 0;
  u8 width = 0, depth = 0;
  u32 closed_at = 0;
  // Whether the franchise and independent choices would be offered: the
  // player's company has a restaurant. Both stay hidden in this panel.
  u8 firm_choice_enabled = 0;

 private:
  void clear_type_buttons();
  void set_tooltips();
  void push_only(Button2D* group, int count, int chosen);
  bool act_on_buttons();
};

extern BuilIpIn building_resturant_independent_panel;
// The set "BUILIPIN".
extern BmpRes building_resturant_independent_res;
