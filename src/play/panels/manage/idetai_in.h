#pragma once
// IDetaiIn (global `item_detail_panel`): the detail panel of one placed
// interior item of the viewed restaurant, with a slowly turning 3D preview.
// Pane 1 shows a dining table's set and lets the player choose the piece
// that stands on the table (flowers, a candle, a lamp, or none) and apply it
// to this table, every table of the same kind, every table of the
// restaurant or of its franchise, buying the new pieces less what the old
// ones are worth (the list keeps its old name, chair kinds); pane 2 sets a lamp's
// intensity and radius with the same four scopes; pane 3 reads another
// piece of furniture's value, ratings and status.
//
// idetai_in.cpp is the panel's life, its lists, opening and closing and the
// preview; idetai_in_draw.cpp the drawing; idetai_in_apply.cpp the input
// and applying chairs and lamp settings.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/types.h"
#include "scene/scene.h"
#include "ui/button_2d.h"
#include "ui/panel_2d.h"
#include "ui/pop_up_win.h"
#include "ui/scroll_bar_2d.h"

class BmpRes;
class Floor;
class Item;
class ItemSet;
class PanelActorList;
class Texture;
class View3D;

class IDetaiIn final : public Panel2D {
 public:
  static constexpr u8 PANE_TABLE = 1, PANE_LIGHT = 2, PANE_ITEM = 3;
  static constexpr u32 kTextureHoldMs = 10000;
  static constexpr float kTurnPerMs = 0.0003f;
  static constexpr float kPitch = 0.34906584f;
  static constexpr float kDragLimit = 2.9670597f;
  static constexpr float kDragScale = 400.0f;
  // Lamps of this type keep their settings.
  static constexpr i16 kFixedLightType = 68;
  static constexpr i16 kSetHeadClass = 18, kLightClass = 10, kChairClass = 3;
  static constexpr i32 kBarPixels = 93;
  static constexpr i32 kMaxPreviewActors = 8;

  // A row of one of the two lists: the scope, or an ITEM record (-1 for
  // the no-chairs row).
  struct ButtonEntry {
    Button2D button;
    i16 value = 0;
  };
  // One chair place chosen for applying.
  struct ChairPlace {
    u16 storey;
    i16 x, y;
    i8 dir;     // the way a new piece faces
    i32 chair;  // the piece standing there, 0 none
  };
  // Figures of the table pane: the set's bars and value.
  struct SetFigures {
    i32 bar_a = 0, bar_b = 0;
    float value = 0;
  };

  bool Init() override;
  bool Release() override;
  bool HandleInput(u8 already_handled) override;
  bool Draw(u8 layer) override;

  void open(i32 pane, i32 item_key);
  void close();
  void update();
  void render_preview();
  bool draw_chair_list(u8 layer);
  bool is_apply_list_open() const { return apply_list_open != 0; }
  bool is_chair_list_open() const { return chair_list_open != 0; }

  // ---- what the panes read ----
  // The item shown; null when its record is gone.
  Item* shown_item() const;
  // The item's set when it stands in one that is live.
  ItemSet* shown_set() const;
  // Whether the viewed restaurant belongs to a live franchise.
  static bool has_franchise();
  SetFigures set_figures() const;
  // The pane-3 status line; empty when the item has none.
  std::string status_line() const;
  // The list offers the pieces that stand on a table: these item types.
  static bool is_table_piece_type(i32 item_type) { return item_type == 43 || item_type == 68 || item_type == 70; }
  // The ITEM record of the table piece standing over the table's
  // footprint (the last placed first) on the viewed storey; 0 none.
  static i32 current_chair_kind(const Item& table);
  // The table's piece places, cells of its own footprint: one, and a
  // second when its set has four or more members.
  struct Cell {
    i16 x, y;
    i8 dir;
  };
  static std::vector<Cell> piece_places(const Item& table, const ItemSet& set);
  // The table piece standing at a cell of the storey; 0 none.
  static i32 piece_at(const Floor& storey, i32 x, i32 y);
  // The ITEM record the chosen row names; 0 for no chairs.
  i32 chosen_kind() const;

  // ---- applying (idetai_in_apply.cpp) ----
  // The places the current scope reaches for the kind (0: none);
  // false when the scope cannot be served.
  bool collect_places(i32 kind, std::vector<ChairPlace>& out) const;
  // The cost of the places: new pieces less the worth of the old ones.
  static float chair_cost(i32 kind, const std::vector<ChairPlace>& places);
  bool apply_chairs();
  void apply_light(Item* item) const;
  void apply_lights();
  void step_apply(i32 step);

  // ---- the preview (idetai_in.cpp) ----
  void build_preview();
  void clear_preview();
  // The camera distance the fit stops at for the radius sum, the ratio
  // limit and the reference in pixels.
  i32 fit_camera(float radius, float limit, float reference);

  Texture* panel_texture = nullptr;
  BmpRes* bitmaps = nullptr;
  Button2D close_button, ok_button;
  Button2D apply_next_button, apply_prev_button;
  Button2D chair_next_button, chair_prev_button;
  ScrollBar2D apply_scroll, chair_scroll;
  Slider2D intensity_slider, radius_slider;
  std::vector<std::unique_ptr<ButtonEntry>> chair_kinds;
  std::vector<std::unique_ptr<ButtonEntry>> apply_entries;
  Scene preview_scene;
  std::unique_ptr<View3D> preview_view;
  std::unique_ptr<PanelActorList> preview_actors;
  std::vector<i32> preview_actor_ids;
  i8 apply_choice = 0;
  u8 pane = 0;
  i16 item_key = 0;
  i16 chair_cell_1[2] = {}, chair_cell_2[2] = {};
  std::string light_labels[4], table_labels[4];
  u8 apply_list_open = 0;
  u8 chair_list_open = 0;
  i8 chair_kind_index = 0;
  i16 bar_a = 0, bar_b = 0;
  PopUpWin popup;
  u32 close_time = 0;
  // The chair-kind icons drawn while the panel shows, by ITEM record:
  // kept until it closes rather than taken every frame.
  std::vector<std::pair<i32, Texture*>> icon_textures;
  void release_icons();
  // The preview's viewport, set by the pane.
  i16 view_rect[4] = {};

  static bool paint_scroll_bar(ScrollBar2D* bar, u8 layer);
  static bool paint_slider(Slider2D* bar, u8 layer);

 private:
  void build_chair_list();
  void build_apply_list();
  i32 add_preview_actor(i32 item_id, bool single);
  bool press_in_preview() const;
  void turn_by_drag();
  bool list_input();
  bool table_input();
  bool light_input();
  bool apply_arrows_input();
  void draw_table_pane(u8 layer);
  void draw_light_pane(u8 layer);
  void draw_item_pane(u8 layer);
  void draw_apply_rows(u8 layer);
  void draw_kind_icon(i32 kind, i16 x1, i16 y1, i16 x2, i16 y2);
  float drag_base = 0;
  u8 dragging = 0;
};

extern IDetaiIn item_detail_panel;
// The set "IDETAIIN".
extern BmpRes item_detail_panel_res;
