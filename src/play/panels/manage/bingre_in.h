#pragma once
// BIngreIn (global `buy_ingredients_panel`): the shop in which the player
// buys ingredients from a seller unit for a buyer unit of his side: the
// seller's offered inventory records with name, quality stars, unit price
// and a chosen amount, the total booked against the company's cash, a
// turning 3D preview of the selected ingredient on its plate, and the
// recipe book for reference. Event scripts open it for a seller and name
// the buyer; the adventure panel names its chef.
#include <memory>
#include <vector>

#include "platform/types.h"
#include "scene/scene.h"
#include "ui/button_2d.h"
#include "ui/panel_2d.h"
#include "ui/pop_up_win.h"
#include "ui/scroll_bar_2d.h"

class BmpRes;
class PanelActorList;
class Texture;
class View3D;
struct InventoryRecord;

class BIngreIn final : public Panel2D {
 public:
  static constexpr i32 kWidth = 292, kHeight = 280;
  static constexpr i32 kPageRows = 5;
  static constexpr i32 kRowStep = 36;
  static constexpr u32 kTextureHoldMs = 10000;
  static constexpr i32 kMaxInventory = 100;
  static constexpr float kPitchMin = 0.34906584f, kPitchMax = 1.5707964f, kTurnStep = 2.9670597f;
  static constexpr const char* kTexture = "BIngreIn";

  struct OfferRow {
    Button2D card, more, less, check;
    u16 record = 0;  // the seller's inventory record
    i32 count = 0;   // chosen, in the record's unit; never below 0
  };

  bool Init() override;
  bool Release() override;
  bool HandleInput(u8 already_handled) override;
  bool Draw(u8 layer) override;

  // The script command's opening for a seller unit.
  void open_ingredients_panel(i32 seller_unit);
  void set_buyer(i32 unit) { buyer = u16(unit); }
  void close();
  void update();
  void render_preview();
  void build_list();
  void set_up_preview();
  void clear_preview();
  // The purchase of everything chosen; what it told the player is in the
  // message or done window.
  void buy();
  // The total of the rows: each price rounded to cents times its count.
  float compute_total() const;
  // The count one more press gives: +1 below the available amount, else
  // its whole part (never past the offer).
  static i32 more_of(i32 count, float available);
  // A price per purchase unit as shown per the displayed unit.
  static float shown_price(float price, i32 ingredient, i32 shown_unit);
  static bool draw_scroll_bar(ScrollBar2D* bar, u8 layer);
  static bool paint_check(Button2D* b, u8 layer);

  InventoryRecord* record_of(const OfferRow& row) const;
  OfferRow* selected_row() const;
  i16 origin_x() const;
  i16 origin_y() const;

  Texture* texture = nullptr;
  BmpRes* bitmaps = nullptr;
  Button2D close_button, buy_button, cancel_button, more_button, less_button, zoom_button, recipe_button;
  ScrollBar2D scroll_bar;
  PopUpWin preview_window, done_window, message_window;
  std::vector<std::unique_ptr<OfferRow>> offers;
  Scene scene;
  std::unique_ptr<View3D> view;
  std::unique_ptr<PanelActorList> actors;
  i32 food_actor = 0, plate_actor = 0;
  u8 list_built = 0;
  i16 selected = 0;
  i16 offer_count = 0;
  u16 seller = 0;
  float total = 0;
  u32 closed_at = 0;
  u16 buyer = 0;

 private:
  void create_frame_buttons(bool from_script);
  void place_row(OfferRow& row, i32 k);
  void set_row_help(OfferRow& row, const char* name);
  const char* offer_name(const InventoryRecord& r) const;
  bool detect_rows();
};

extern BIngreIn buy_ingredients_panel;
// The set "BINGREIN".
extern BmpRes buy_ingredients_panel_res;
