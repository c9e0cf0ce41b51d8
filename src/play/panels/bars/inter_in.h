#pragma once
// InterIn (global `interior_panel`): the build strip along the bottom of a
// restaurant's interior. Four mode buttons hand the city view its item and
// room tools; a row of catalogue pages for the room kind in use, a row of
// furniture categories under the selected page and a scrolling grid of
// tiles offer what the restaurant may buy there; the info pane on the left
// names the selected entry with its price, effects and themes, and a small
// lit view turns its model.
//
// The panel serves one room kind: -2 the open storey, 1 to 4 the kind of
// the room selected in the city view. inter_in.cpp is the panel's life and
// its input and drawing order, inter_catalogue.cpp the tabs and tiles,
// inter_info.cpp the info pane, the swatch and the preview.
#include <memory>
#include <string>
#include <vector>

#include "core/camera3d.h"
#include "platform/types.h"
#include "scene/scene.h"
#include "ui/button_2d.h"
#include "ui/panel_2d.h"
#include "ui/scroll_bar_2d.h"

class Actor;
class BmpRes;
class PanelActorList;
class Texture;
class View3D;

class InterIn : public Panel2D {
 public:
  static constexpr i16 kOpenStorey = -2;
  static constexpr u32 kTextureHoldMs = 10000;
  static constexpr i32 kMaxMembers = 8;
  static constexpr float kTurnPerMs = 0.0003f;
  static constexpr float kDragLimit = 2.9670597f;
  static constexpr float kDragScale = 400.0f;
  static constexpr i16 kTile = 56, kTallTile = 120, kTileGap = 8;
  static constexpr i16 kGridDx = 352, kGridDy = 40;
  static constexpr u32 kEscape = 27;
  // The furniture categories of the finishes and the room types.
  static constexpr i16 kWallFinish = 6, kFloorFinish = 7, kRoomTypes = 8;

  // The catalogue's page and category tabs: the image prefix and the id.
  struct Tab {
    const char* prefix;
    i16 id;
  };
  // The pages of a room kind and the categories of a page, left to right.
  static std::vector<Tab> pages_of(i32 room_kind);
  static std::vector<Tab> categories_of(i32 page, i32 room_kind, bool feature_allowed);

  // What the campaign locks depend on: the game's campaign and stage (the
  // stage doubles as the campaign step) and the running tutorial.
  struct LockInput {
    i32 campaign = 0, stage = 0;
    bool tutorial = false;
    i32 tutorial_id = 0, tutorial_step = 0;
  };
  struct TabLock {
    bool enabled = true;
    const char* tooltip = nullptr;  // the disabled tooltip key
  };
  struct Locks {
    bool rooms_enabled = true;  // the room-type category and both room buttons
    // Page ids 1, 4, 5, 6; other pages stay as they are.
    TabLock page1, page4, page5, page6;
    bool pages_locked = false;  // whether the page rule applied at all
  };
  static Locks locks_for(const LockInput& in);
  // The page the open storey's selection moves to (0 none) when the
  // selected page has id `page`.
  static i16 moved_page(const LockInput& in, i32 room_kind, i32 page);
  // The category the selection moves to (0 none) when the selected one has
  // id `category`: tutorial 4 at its step 5 wants the second set category.
  static i16 moved_category(const LockInput& in, i32 category);

  // Rows, columns and the page size the grid shows in a category.
  struct Grid {
    i32 rows, columns, page;
    i16 tile_h;
  };
  static Grid grid_for(i32 category);
  // The tile rectangle of the k-th visible tile (0-based).
  void tile_rect(i32 k, i16* r) const;

  // The shown figures of an effect row list: at most two of the three
  // values, the non-zero ones in order; their effect numbers (1..3).
  static i32 effect_rows(const i16 values[3], i32 rows_out[2]);
  // A set's effect: the running average over its members' non-zero values,
  // truncated at every step in 16 bits.
  static i16 running_average(const i16* values, i32 count);
  // The width of an effect bar for a percentage.
  static i32 bar_width(i32 value);
  // The theme icon of a firm type code, null for one outside the table.
  static const char* theme_icon(i32 code);
  // The preview position of a set member at direction d, in cells.
  static void member_position(i32 x, i32 y, i32 w, i32 h, i32 d, float* px, float* py);

  bool Init() override;
  bool Release() override;
  bool HandleInput(u8 already_handled) override;
  bool Draw(u8 layer) override;

  void open(i32 kind);
  void show_panel();
  void hide();
  void update();
  void render_preview();
  BmpRes* get_bitmap_set() const { return bitmap_set; }

  // ---- the catalogue (inter_catalogue.cpp) ----
  void build_page_tabs(bool keep);
  void build_category_tabs(bool keep);
  void build_item_list();
  static void free_button_list(std::vector<Button2D*>& list);
  void layout_item_tiles(i32 page_size, i32 rows, i32 columns, i16 x, i16 y, i16 w, i16 h, i16 gap);
  bool detect_page_tabs();
  bool detect_category_tabs();
  bool detect_item_tiles();
  void apply_campaign_locks();
  void paint_tab_list(std::vector<Button2D*>& list, u8 layer);
  void paint_item_tiles(u8 layer);
  static bool paint_item_tile(Button2D* tile, u8 layer);
  // The tiles painted layer by layer rather than tile by tile: the same
  // picture in fewer draws.
  bool tiles_by_layer = true;
  static bool paint_scroll_bar(ScrollBar2D* bar, u8 layer);
  // The selected tab's id, category id and entry number; 0 for none.
  i32 page_id() const;
  i32 category_id() const;
  i32 entry() const;
  i32 tile_count() const { return i32(tiles.size()); }

  // ---- the info pane and the preview (inter_info.cpp) ----
  void draw_info_pane(u8 layer);
  void draw_texture_swatch(i16 sx1, i16 sy1, i16 sx2, i16 sy2, const char* name);
  void release_swatch();
  void set_preview_lights();
  void clear_preview();
  void build_preview();
  // The entry's name, price, effects and themes as the pane shows them.
  struct Figures {
    std::string name;
    i32 price = 0;
    i16 effects[3] = {};
    std::vector<i16> themes;
    bool swatch = false;
  };
  Figures figures() const;
  // The camera distance the sizing search stops at for a model radius,
  // starting from `start`.
  i32 size_camera(float radius, float start);

  i16 room_kind = kOpenStorey;
  i16 selected_page = 0, selected_category = 0, selected_entry = 0;
  i16 first_tile = 0;
  u32 closed_at = 0;
  u8 built = 0;
  Texture* bitmap_texture = nullptr;
  BmpRes* bitmap_set = nullptr;
  Button2D add_item, delete_item, add_room, delete_room, close_button;
  Scene preview_scene;
  std::unique_ptr<View3D> preview_view;
  std::unique_ptr<PanelActorList> preview_actors;
  i32 preview_actor = 0;
  i32 member_actors[kMaxMembers] = {};
  i16 member_count = 0;
  std::vector<Button2D*> page_tabs, category_tabs, tiles;
  ScrollBar2D tile_bar;
  Texture* swatch = nullptr;
  // The press the preview drag started from and the camera angle then.
  float drag_base_angle = 0;
  u8 dragging = 0;

 private:
  void draw_background();
  void push_mode_button();
  bool press_in_preview() const;
  void turn_by_drag();
  void remove_actor(i32& slot);
  void pick_tab(std::vector<Button2D*>& list, i16& selected, i32 index);
  void apply_finish(i32 category, i32 record);
  i32 add_preview_actor(i32 item_id, bool animate);
};

extern InterIn interior_panel;
// The set "INTERIN": the strip's frame, buttons, tabs and tile frames, the
// effect bars and theme icons, and the hint bar's three placement icons.
extern BmpRes interior_panel_res;
