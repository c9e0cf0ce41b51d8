#pragma once
// SandBoxP (global `sand_box_panel`): the full-screen set-up of a sandbox
// game the title's sandbox button opens over the parked city camera. Page 1
// takes the player's name, the cuisine and the chef's model; page 2 the
// company name, colour, starting money, cities and restaurant type. A 3D
// preview right of the controls shows the chef or the type's building, and
// the play button builds the sandbox world from the choices.
//
// sand_box_p.cpp the panel, its pages and drawing; sand_box_choosers.cpp the
// page-2 lists; sand_box_preview.cpp the 3D preview; sandbox_start.cpp the
// world it builds.
#include <memory>
#include <vector>

#include "game/world_object.h"
#include "gfx/color_rgba.h"
#include "platform/types.h"
#include "scene/scene.h"
#include "ui/button_2d.h"
#include "ui/panel_2d.h"
#include "ui/scroll_bar_2d.h"
#include "ui/txt_box_2d.h"

class Actor;
class BmpRes;
class PanelActorList;
class Texture;
class View3D;
struct Camera3D;

// The owner of a preview actor that is not an item preview: the chosen
// chef's model record (type 23) or an upgrade record (type 47).
class SandBoxOwner final : public WorldObject {
 public:
  static constexpr u32 kChefType = 23, kUpgradeType = 47;
  explicit SandBoxOwner(u32 kind, u16 record_id) : record(record_id) { set_type(kind); }
  u16 record = 0;
};

class SandBoxP : public Panel2D {
 public:
  static constexpr i32 kNameMax = 25, kCompanyMax = 64;
  static constexpr i32 kCuisines = 6, kColours = 5;
  static constexpr i32 kStartMoney = 500000, kMoneyStep = 10000;
  static constexpr i16 kDefaultCuisine = 2;
  static constexpr i16 kPreviewX = 250, kPreviewY = 61;  // to (W - 1, H - 31)
  static constexpr i32 kChefUnit = 2, kBonusChefUnit = 12;
  static constexpr i32 kNameRows = 10;
  static constexpr i32 kRedIndex = 2;

  SandBoxP();
  ~SandBoxP() override;

  bool Init() override;
  bool Release() override;
  bool HandleInput(u8 already_handled) override;
  bool Draw(u8 layer) override;

  void open();
  void close();
  void update();
  void draw_choice_arrows(u8 layer);

  // ---- pages (sand_box_p.cpp) ----
  bool input_page1();
  bool input_page2();
  void draw_page1(u8 layer);
  void draw_page2(u8 layer);
  void set_help_areas();
  void build_chef_list();
  void show_page_widgets();
  void enter_page(u8 to);
  // MINMONEY and MAXMONEY of the SANDBOX constants, read once a run.
  static i32 max_money();
  static i32 min_money();
  // A limit read from the constants; fatal when missing or not a number.
  static i32 read_money_limit(const char* key);
  static ColorRGBA colour_of(i32 index);
  // The home city name of a cuisine.
  static const char* home_city_of(i32 cuisine);
  // The chosen colour (the first pushed, index 0..4), -1 when none.
  i32 chosen_colour() const;
  // The first pushed cuisine button's number, 0 when none.
  i32 chosen_cuisine_button() const;
  i16 chef_model_at(i32 position) const;

  // ---- choosers (sand_box_choosers.cpp) ----
  void build_city_list();
  void build_name_list();
  void build_type_list();
  void check_cuisine_city(i32 cuisine);
  bool input_name_box();
  bool input_name_arrows();
  bool input_city_checks();
  bool input_type_buttons();
  bool input_name_list();
  void draw_city_checks(u8 layer);
  void draw_name_box(u8 layer);
  void draw_name_list(u8 layer);
  void draw_type_list(u8 layer);
  void choose_name(i32 position);
  const char* name_of_row(i32 position) const;
  i32 checked_city_count() const;
  static bool paint_city_check(Button2D* b, u8 layer);
  static bool paint_name_row(Button2D* b, u8 layer);
  static bool paint_type_button(Button2D* b, u8 layer);
  static bool paint_scroll_bar(ScrollBar2D* bar, u8 layer);

  // ---- preview (sand_box_preview.cpp) ----
  void setup_preview_lights();
  void build_preview();
  void reset_preview_camera();
  void clear_preview();
  void set_preview_camera(float x, float y, float z, float h_dir, float v_dir, float dist);
  void rotate_preview();
  void render_preview();
  bool wants_rotation() const;

  // ---- the start (sandbox_start.cpp) ----
  void play();
  void start_game();
  void create_player_chef(u16 occupier);
  void add_start_recipes();

  Texture* sheet = nullptr;
  Texture* gradient = nullptr;
  BmpRes* bitmap_set = nullptr;
  u8 page = 1;
  Button2D cuisine[kCuisines];
  Button2D prev_chef, next_chef, main_menu_button, next_button;
  TxtBox2D player_field;
  char player_name[kNameMax + 1] = {};
  Button2D play_button, back_button;
  Button2D colours[kColours];
  Button2D more_money, less_money, next_name, prev_name;
  ScrollBar2D name_bar;
  TxtBox2D company_field;
  char company_name[kCompanyMax + 1] = {};
  std::vector<std::unique_ptr<Button2D>> name_buttons, city_boxes, type_buttons;
  std::vector<i16> chef_models;
  i16 chef_position = 0;
  i16 name_position = 0;
  u8 list_open = 0;
  u8 chosen_type = 0;
  u8 chosen_cuisine = kDefaultCuisine;
  i32 money = kStartMoney;
  u32 closed_at = 0;
  std::unique_ptr<Camera3D> saved_camera;

  Scene preview_scene;
  std::unique_ptr<View3D> preview_view;
  std::unique_ptr<PanelActorList> preview_actors;
  i32 chef_slot = 0;
  // The owners of the list's actors by slot (null for an item preview).
  std::vector<std::unique_ptr<SandBoxOwner>> owners;
  u32 chef_offset = 0;  // where the chef's clip started, ms into it

 private:
  Actor* add_actor(i32 slot_owner_kind, u16 record, void* def_ptr, i32* slot_out);
  void take_out(i32 slot);
  void register_clips(bool on);
};

extern SandBoxP sand_box_panel;
extern BmpRes sand_box_panel_res;
