#pragma once
// BuilRrIn (global `building_resturant_rename_panel`): the last step of
// founding. It offers the names of the new restaurant's firm type, takes a
// typed one, checks the name and the company's cash, and on confirmation
// pays, puts the restaurant on the picked site (or rebuilds the restaurant
// in place), names it and announces it.
#include <memory>
#include <vector>

#include "gfx/vector3.h"
#include "platform/types.h"
#include "ui/button_2d.h"
#include "ui/panel_2d.h"
#include "ui/pop_up_win.h"
#include "ui/scroll_bar_2d.h"
#include "ui/txt_box_2d.h"

class BmpRes;
class Texture;

class BuilRrIn : public Panel2D {
 public:
  static constexpr u32 kTextureHoldMs = 10000;
  static constexpr i32 kNameMax = 64;
  static constexpr i32 kMaxTags = 127;
  static constexpr i32 kListRows = 11;
  static constexpr i8 kCueBuildNewRestaurant = 12;
  static constexpr i32 kOpeningMessage = 1;

  // A suggested name: its button and its FIRMNAME record.
  struct NameTag {
    Button2D button;
    u16 record = 0;
  };

  // Where a restaurant of w2 x (d2 + 1) tiles stands on a site at p turned
  // by a, of w x d tiles.
  static Vector3 new_position(const Vector3& p, float a, i32 w, i32 d, i32 w2, i32 d2);

  bool Init() override;
  bool Release() override;
  bool HandleInput(u8 already_handled) override;
  bool Draw(u8 layer) override;

  void set_mode(u8 k) { kind = k; }
  void open();
  void close();
  void update();
  void set_new_firm(u16 record) { new_firm = record; }
  void build_name_list();
  void pick_free_name();
  // The suggestion at 1-based position i into the name and the field.
  void choose_name(i32 i);
  // The refusal text of the confirm checks; null when the name and the
  // cash pass.
  const char* refusal();
  // Pays and founds; the naming, the music and the pick's cancelling.
  void found_sequence();
  // 1 when it acted, 0 when the site is gone (nothing paid).
  i32 found_restaurant();
  const char* tag_name(i32 i) const;

  u8 rebuild = 0;
  u16 rebuilt_firm = 0;
  Texture* texture = nullptr;
  BmpRes* bitmaps = nullptr;
  Button2D close_button, confirm_button, cancel_button, left_arrow, right_arrow;
  ScrollBar2D scroll_bar;
  TxtBox2D name_field;
  std::vector<std::unique_ptr<NameTag>> tags;
  PopUpWin message_window, confirm_window;
  u8 tags_allocated = 0;
  u8 rebuild_list = 0;
  u8 list_open = 0;
  i16 selected = 0;
  u16 new_firm = 0;
  u8 kind = 0;
  i16 tag_count = 0;
  u32 closed_at = 0;
  char name[kNameMax + 1] = {};

 private:
  i32 found_independent();
  void refuse(const char* text);
  void set_name(const char* text);
  bool name_field_input();
  bool list_input();
  i32 last_page_top() const;
};

extern BuilRrIn building_resturant_rename_panel;
// The set "BUILRRIN".
extern BmpRes building_resturant_rename_rt_res;
