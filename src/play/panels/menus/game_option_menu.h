#pragma once
// GameOptionMenu (global `game_option_menu`): the load and save panel. Over
// the title it stands centred; in play at (8, 32), with the game clock
// stopped while it is open. Its load page lists the saved games newest
// first with the picture and details of the selected one, loads it (at once
// from the title, after a confirmation in play) and deletes saves; its save
// page lists the same under a row for a new save and writes a new numbered
// save or over the selected one, asking for a description.
//
// game_option_menu.cpp  the frame: creation, opening, closing, the settings
//                       snapshot, drawing and input of the frame's buttons
// save_list_pages.cpp   the row list, the two pages, loading and saving
#include <memory>
#include <string>
#include <vector>

#include "platform/types.h"
#include "ui/button_2d.h"
#include "ui/input_box.h"
#include "ui/pop_up_win.h"
#include "ui/scroll_bar_2d.h"

class BmpRes;
class GameFile;
class Texture;

// One row of the list: a save (its button's tag the save's position in
// game_file_array) or the save page's new-save row.
struct SaveRow {
  static constexpr u8 kSave = 0, kNewSave = 3;
  Button2D button;
  u8 kind = kSave;
};

// The settings the panel puts back on Close: CONFIG.DAT's fields by their
// offsets 18, 19 (its low 16 bits), 24, 25, 28, 29, 156, 88, 86, 94, 79, 83.
struct SettingsSnapshot {
  u8 menu_setting_18 = 0;
  i16 view_distance = 0;
  u8 place_view_setting = 0, texture_filter = 0, camera_moves = 0, food_menu_setting = 0;
  u32 quality_level = 0;
  u16 effects_volume = 0, music_volume = 0;
  u8 options_94 = 0;
  u8 mouse_speed = 0;
  u8 help_text_mode = 0;
};

class GameOptionMenu {
 public:
  static constexpr i16 kWidth = 519, kHeight = 407, kOptionsHeight = 537;
  static constexpr i16 kBoxWidth = 311, kBoxHeight = 150;
  static constexpr u32 kTextureHoldMs = 10000;
  static constexpr i32 kPageRows = 13;
  static constexpr i16 kRowHeight = 24;
  static constexpr const char* kNewSavePrefix = "KV";
  enum Page : i32 { load_page = 0, save_page = 1, options_page = 2 };
  enum Pending : u8 { pending_delete = 0, pending_overwrite = 1, pending_new_save = 2, pending_load = 3 };
  enum Tab : int { tab_load, tab_save, tab_options, kTabs };

  GameOptionMenu() = default;
  ~GameOptionMenu() { destroy(); }
  GameOptionMenu(const GameOptionMenu&) = delete;
  GameOptionMenu& operator=(const GameOptionMenu&) = delete;

  // The panel's top-left corner: centred while the title shows, else (8, 32).
  static void origin(i16* x, i16* y);
  // A game time of `minute` as "%02d:%02d" with the AM or PM text.
  static std::string game_time_text(float minute);
  // The campaign line: campaign and chapter, or free play.
  static std::string chapter_text(const GameFile& file);
  // The loading bar's kind for a save of that campaign: 3, 4, else 2.
  static u8 load_kind(u8 campaign);
  // The texture name of a save's picture: SAVE\KV0003.SAV takes KV0003.
  static std::string picture_texture_name(const GameFile& file);

  void create();
  void destroy();
  void open();
  void close();
  void select_page(i32 p);
  void update();
  void draw(u8 layer);
  bool detect();
  void restore_settings();
  void take_snapshot();
  void build_list(i16 select);
  void deselect();
  i32 music_volume_value(i32 percent);
  i32 music_volume_percent(i32 value);
  bool is_open() const { return open_flag != 0; }
  // The mouse wheel scrolls the list on the load and save pages.
  bool takes_wheel() const { return open_flag && (page == load_page || page == save_page); }

  // The row list's selected save row's entry; null when none or its tag
  // lies outside the list.
  GameFile* selected_save() const;
  // The entry of a save row; null for the new-save row or a stale tag.
  static GameFile* row_save(const SaveRow& row);
  // The visible rows: first (0-based in `rows`) and count.
  i32 first_visible() const;
  i32 visible_count() const;

  i16 x1 = 0, y1 = 0, x2 = 0, y2 = 0, width = kWidth, height = kHeight;
  BmpRes* bitmap_set = nullptr;
  Texture* texture = nullptr;
  Texture* picture = nullptr;
  Button2D ok_button, cancel_button, close_button;
  Button2D tabs[kTabs];
  std::vector<std::unique_ptr<SaveRow>> rows;
  i32 selected = -1;  // 1-based in rows, -1 none
  Button2D delete_button;
  ScrollBar2D scroll_bar;
  PopUpWin confirm;
  u8 pending = pending_delete;
  InputBox name_box;
  i32 page = load_page;
  u32 closed_at = 0;
  u8 created = 0;
  u8 open_flag = 0;
  u8 paused_by_panel = 0;
  u8 cursor_shown_by_panel = 0;
  SettingsSnapshot snapshot;

 private:
  void place_controls();
  void set_help_areas();
  void draw_page(u8 layer);
  void draw_details(u8 layer, const GameFile& file);
  void draw_rows(u8 layer);
  bool detect_load_page();
  bool detect_save_page();
  // A click on a visible row: the selection, then its action on a double
  // click. True when a row took the click.
  bool detect_rows();
  void select_row(i32 index);
  void act_on_selection();
  bool panel_rule();
  void load_picture(const GameFile& file);
  void release_picture();
  void ask(u8 action, const char* text);
  void delete_selected();
  void load_save(i32 entry, bool confirmed);
  void write_save(bool new_save);
};

// The draw callback of the panel's list bar.
bool draw_save_list_scroll_bar(ScrollBar2D* bar, u8 layer);

extern GameOptionMenu game_option_menu;
extern BmpRes game_option_res;
