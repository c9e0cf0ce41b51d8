#pragma once
// OfferFd (global `offer_favor_food_panel`): offers a customer its
// favourite dish, cooked by a chef the player picks in the chef assignment
// panel, at a price the player sets. An accepted offer puts the dish on the
// viewed restaurant's menu with that chef and the chosen stock; a pop-up
// tells the outcome. Three small previews show the customer, the dish on
// its plate and the chef.
#include <memory>
#include <vector>

#include "platform/types.h"
#include "play/panels/people/cust4_dlg.h"
#include "scene/scene.h"
#include "ui/button_2d.h"
#include "ui/panel_2d.h"
#include "ui/pop_up_win.h"

class BmpRes;
class PanelActorList;
class Texture;
class UnitCustomer;
class View3D;

class OfferFd final : public Panel2D {
 public:
  static constexpr i32 kWidth = 344, kHeight = 272;
  static constexpr u32 kTextureHoldMs = 10000;
  static constexpr const char* kTexture = "OfferFd";
  static constexpr float kSmallStep = 0.2f, kLargeStep = 1.0f;

  OfferFd() = default;
  ~OfferFd() override;

  bool Init() override;
  bool Release() override;
  // The city view passes the input to `handle_input`: the slot takes none.
  bool HandleInput(u8) override { return false; }
  bool Draw(u8 layer) override;

  bool handle_input(bool already_handled);
  // Opens on the customer panel's selected customer.
  void open();
  void close();
  void update();
  void render_previews();
  void build_customer_preview();
  void build_dish_preview();
  void build_chef_preview();
  // Makes the offer; the outcome's text number in OFFERFD, 0 when no offer
  // could be made.
  i32 make_offer();

  // The live customer of `customer_unit`, else null.
  UnitCustomer* customer() const;
  // The recipe (a `recipe_array` record) offered to the customer; 0 none.
  static i32 offered_recipe(const UnitCustomer& c);
  // The panel's own input is blocked: one of its sub-panels is open or a
  // tutorial stands still.
  static bool blocked();
  bool can_offer() const;

  i16 x0 = 0, y0 = 0;
  Texture* panel_texture = nullptr;
  BmpRes* bitmaps = nullptr;
  Button2D ok_button, cancel_button, recipe_button, chef_button, price_up_button, price_down_button;
  PopUpWin popup;
  u32 close_time = 0;
  float price = 0;
  i16 recipe = 0;
  i16 chef_unit = 0;
  i16 customer_unit = 0;
  Cust4Dlg::Figure customer_figure;
  Scene dish_scene;
  std::unique_ptr<View3D> dish_view;
  std::unique_ptr<PanelActorList> dish_actors;
  i32 dish_actor = 0, plate_actor = 0;
  Cust4Dlg::Figure chef_figure;
  std::vector<i16> inventory_ids;

 private:
  void set_up_scenes();
  void clear_previews();
};

extern OfferFd offer_favor_food_panel;
// The set "OFFERFD".
extern BmpRes offer_favor_food_panel_res;
