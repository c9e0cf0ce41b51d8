#pragma once
// UgExtIn (global `upgrade_exterior_panel`): where the player buys exterior
// upgrades for one of his restaurants. Page 0 lists the upgrades that fit
// the restaurant's building and kind with their stars and prices, shows the
// selected one turning in a small 3D view, the whole building with its
// installed and ticked upgrades in a second view the player turns with the
// mouse, the view rating now and after the purchase, and buys the ticked
// rows (for a franchised restaurant optionally on every member). Page 1
// lists the player's restaurants to switch to another one.
//
// The game's loader creates it hidden; the bottom bar opens it; the city
// view draws it, renders its previews, draws its overlay, feeds it input
// and closes it.
#include <memory>
#include <vector>

#include "platform/types.h"
#include "scene/scene.h"
#include "ui/button_2d.h"
#include "ui/panel_2d.h"
#include "ui/pop_up_win.h"
#include "ui/scroll_bar_2d.h"

class Actor;
class ActorDef;
class BmpRes;
class Firm;
class Group;
class PanelActorList;
class Texture;
class View3D;
class UgUpgradeOwner;
struct Camera3D;
struct FirmUpgradeItem;

class UgExtIn final : public Panel2D {
 public:
  static constexpr i16 kX1 = 8, kY1 = 32, kX2 = 638, kY2 = 438;
  static constexpr i32 kUpgradePage = 5, kFirmPage = 11;
  static constexpr i16 kRowX = 24, kUpgradeRowY = 280, kFirmRowY = 116, kRowW = 580, kRowH = 20;
  static constexpr u32 kTextureHoldMs = 10000;
  static constexpr i32 kBoughtCue = 29;
  static constexpr i32 kBuildingDistance = 3000;
  // The previews' viewports, inclusive.
  static constexpr i16 kUpgradeView[4] = {450, 85, 613, 248};
  static constexpr i16 kBuildingView[4] = {263, 82, 432, 251};
  static constexpr float kStoreyHeight = 160.0f;
  static constexpr float kStartYaw = 1.3090f, kStartPitch = 0.5236f;
  static constexpr float kUpgradeTurn = 0.01f;
  static constexpr float kDragScale = 400.0f, kDragLimit = 2.9671f;
  static constexpr u32 kPlainMaterial = 0xFFF0F0F0;
  static constexpr const char* kTexture = "UGEXTIN";

  // Row states.
  static constexpr u8 kFree = 0, kTicked = 1, kInstalled = 2;

  struct UpgradeRow {
    Button2D button;
    u8 state = kFree;
    u16 upgrade = 0;  // `firm_upgrade_item_res` id
  };
  struct FirmRow {
    Button2D button;
    u16 occupier = 0;
  };
  // One upgrade the purchase installs: on which restaurant, which record,
  // at what price.
  struct Purchase {
    Firm* firm = nullptr;
    u16 upgrade = 0;
    float price = 0;
  };

  UgExtIn();
  ~UgExtIn() override;

  bool Init() override;
  bool Release() override;
  bool HandleInput(u8 already_handled) override;
  bool Draw(u8 layer) override;

  void set_firm(i32 occupier) { requested_firm = i16(occupier); }
  void open();
  // The bottom bar's upgrade button: the viewed restaurant of the player's
  // company on page 0 (the view flown to it), without one the restaurant
  // list; another company's restaurant opens nothing.
  void open_for_viewed_firm();
  // Hides the panel and stamps its close time.
  void close();
  void update();
  void render_previews();
  void draw_overlay(u8 layer);
  void refresh_upgrade_list();
  void refresh_firm_list();
  void compute_total();
  // -1 no restaurant, -2 too little cash (nothing bought), else the number
  // of upgrades installed.
  i32 buy_upgrades();
  // What the purchase would install now; the total cost is their sum.
  std::vector<Purchase> plan_purchase() const;

  // ---- the previews ----
  void reset_upgrade_scene();
  void reset_building_scene();
  void build_upgrade_preview();
  void clear_upgrade_preview();
  void build_building_preview();
  void clear_building_preview();
  // The building camera follows a held drag from inside its viewport.
  bool mouse_turn();
  // The ticked upgrades' pulse on the building, and the upgrade's turn.
  void animate();
  // The colour the ticked upgrades pulse in at a frame time.
  static ColorRGBA pulse_colour(ColorRGBA company, u32 ms);
  // From `start`, the camera steps 5 nearer until the model's diameter of
  // 2r spans `share` x `pixels` or the distance reaches `nearest`; the
  // distance it ends at.
  static float fit_camera(View3D& view, float start, float r, float pixels, float share, float nearest);
  // The slot (1 ground) of an upgrade's storey level on a restaurant with
  // that many storeys above ground.
  static i32 storey_slot(i32 level, i32 storeys_above);

  // ---- what the drawing, input and previews share ----
  // The requested restaurant; null when deleted or not a restaurant.
  Firm* requested() const;
  static Firm* firm_of(i32 occupier);
  static Group* company();
  // Stars are ignored by the unlock-all flag, or by the company's flag in a
  // campaign stage.
  bool stars_ignored() const;
  static bool fits(const FirmUpgradeItem& u, Firm& f);
  // The upgrade id of a restaurant's link i (1-based); 0 for one outside
  // the table.
  static i32 link_upgrade(const Firm& f, i32 i);
  // The restaurant has an upgrade of that code.
  static bool has_code(const Firm& f, const char* code);
  // The record of the code for the restaurant's kind and footprint, the
  // last in id order; 0 when none.
  static i32 variant_for(const char* code, Firm& f);
  const UpgradeRow* selected() const;
  // A ticked row's upgrade replaces `upgrade`.
  bool replaced_by_ticked(i32 upgrade) const;
  i32 row_count() const { return i32(upgrade_rows.size()); }

  i8 page = 0;
  Texture* texture = nullptr;
  BmpRes* bitmap_set = nullptr;
  Button2D close_button, yes_button, no_button, list_button, franchise_button;
  ScrollBar2D upgrade_scroll, firm_scroll;
  PopUpWin message;
  std::vector<std::unique_ptr<UpgradeRow>> upgrade_rows;
  std::vector<std::unique_ptr<FirmRow>> firm_rows;
  Scene building_scene;
  std::unique_ptr<View3D> building_view;
  std::unique_ptr<PanelActorList> building_actors;
  // The actor slot of each upgrade shown on the building, in id order.
  std::vector<i32> building_indices;
  i32 door_actor = 0;
  Scene upgrade_scene;
  std::unique_ptr<View3D> upgrade_view;
  std::unique_ptr<PanelActorList> upgrade_actors;
  i32 upgrade_actor = 0;
  i16 selected_row = 0;
  i16 shown_firm = 0;
  i16 requested_firm = 0;
  float star_rating = 0;
  i16 firm_row_count = 0;
  i8 building_actor_count = 0;
  i32 building_distance = kBuildingDistance;
  i8 current_view = 0;
  i8 predicted_view = 0;
  u32 close_time = 0;
  i32 total_cost = 0;
  i8 unlock_all = 0;
  // The pulse colour last written into the materials.
  ColorRGBA applied_colour{0, 0, 0, 0};
  // Frames in which the materials were rewritten (the pulse's cost).
  u32 material_writes = 0;

 private:
  void init_previews();
  void release_previews();
  void clear_upgrade_rows();
  void clear_firm_rows();
  i32 add_building_actor(ActorDef* def, i32 upgrade);
  void remove_building_actor(i32& slot);
  bool upgrade_row_input();
  bool firm_row_input();
  void draw_page0(u8 layer, Firm& f);
  void draw_page1(u8 layer);
  void draw_detail(u8 layer, const FirmUpgradeItem& u);
  void draw_upgrade_rows(u8 layer);
  void set_help_areas() const;
  std::unique_ptr<UgUpgradeOwner> upgrade_owner_;
  std::vector<std::unique_ptr<UgUpgradeOwner>> building_owners_;
};

extern UgExtIn upgrade_exterior_panel;
// The set "UGEXTIN".
extern BmpRes upgrade_exterior_panel_res;
