#pragma once
// AdventIn (global `adventure_panel`): the list of the places of every
// city open to the player's adventures, with the face of the person who
// stands for the selected place's contest. The fly button, or a double
// click on a row, flies the camera there with the main chef: a place whose
// contest is set up opens the contest registration when the camera comes
// to rest, any other is entered in the place view after three seconds.
//
// A plain panel: created and destroyed by the game's loader, drawn and
// offered the input by the city view, updated every frame.
#include <memory>
#include <vector>

#include "platform/types.h"
#include "ui/button_2d.h"
#include "ui/scroll_bar_2d.h"

class BmpRes;
class Place;
class PlaceBui;
class Texture;

class AdventIn {
 public:
  static constexpr u32 kTextureHoldMs = 10000;
  static constexpr u32 kFlightMs = 3000;
  static constexpr float kZoomStep = 300.0f;
  static constexpr i16 kRowStep = 16;
  static constexpr i16 kRowsTop = 84, kRowsLastTop = 164;

  struct PlaceRow {
    Button2D button;
    u16 place = 0;  // 1-based among the city's place buildings
    u16 city = 0;
  };
  struct ChefRow {
    u16 unit = 0;
    u16 restaurant = 0;  // 1-based in the company's list when built
  };

  void init();
  void deinit();
  void load();
  void set_open_flag() { open = 1; }
  void close();
  void close_detail() { selected_chef = 0; }
  bool is_open() const { return open != 0; }
  void draw(u8 layer);
  bool detect();
  void update();

  void build_place_list();
  void build_chef_list();
  void fly_to_place();
  // The place building and place of a row; null when gone.
  static PlaceBui* place_building_of(const PlaceRow& row);
  static Place* place_of(const PlaceRow& row);
  // Whether a place is offered: open to adventures, its contest not done.
  static bool listed(const Place& p);
  // The chef's unit record, 0 when there is no chef row.
  i32 chosen_chef_unit() const;
  static bool draw_scroll_bar(ScrollBar2D* bar, u8 layer);

  Button2D close_button, fly_button;
  ScrollBar2D scroll_bar;
  u8 open = 0;
  BmpRes* bitmaps = nullptr;
  BmpRes* faces = nullptr;
  Texture* panel_texture = nullptr;
  Texture* face_texture = nullptr;
  u32 closed_at = 0;
  u16 selected_city = 0;
  u16 selected_place = 0;
  std::vector<std::unique_ptr<PlaceRow>> place_rows;
  std::vector<ChefRow> chef_rows;
  i16 selected_chef = 0;
  // The chef a flight to a contest place keeps for its registration.
  u16 registration_chef = 0;
  // Why the last Go took nobody anywhere (an ADVENT text number), shown
  // until a place is chosen or the panel closes; 0 none.
  static constexpr i32 kNoChefNotice = 4, kNoPlaceNotice = 5;
  i32 notice = 0;

 private:
  void draw_face();
  void draw_place_rows();
  void draw_place_texts();
  bool detect_place_rows();
  void free_place_rows();
  void release_textures();
  const PlaceRow* pushed_row() const;
  // Go or a double click: flies when a chef and a place are chosen, else
  // says which is missing.
  void try_fly();
};

extern AdventIn adventure_panel;
// The sets "ADVENT" and "CFACE" (the faces, by the unique models' names).
extern BmpRes adventure_panel_res;
