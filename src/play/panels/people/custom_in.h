#pragma once
// CustomIn (global `customer_panel`): the guests of the restaurant the city
// view shows, at the top left of the screen. List mode shows every guest
// with four gauges (satisfaction, waiting, bill, complaints); the single
// mode shows one guest's name, a turning 3D portrait and three pages:
// profile, courses and complaints.
//
// Not a Panel2D: the city view, the loader and the frame step call its
// init, deinit, draw, input, update, open and close directly. Entries keep
// unit record numbers only: every use resolves the guest again, so a guest
// who left between two calls is never read.
#include <string>
#include <vector>

#include "platform/types.h"
#include "ui/button_2d.h"
#include "ui/scroll_bar_2d.h"

class Actor;
class ActorDef;
class ActorOwner;
class BmpRes;
class Firm;
class Font2D;
class PanelActorList;
class Scene;
class Texture;
class Recipe;
class Unit;
class UnitCustomer;
struct BeverageInfo;
class View3D;
struct FoodOrder;

struct CustomInEntry {
  i16 unit_recno = 0;  // 0: empty
  Button2D row;
};

// A text the text layer wrote, as a test reads it back.
struct CustomText {
  i16 x = 0, y = 0;
  std::string text;
};

class CustomIn {
 public:
  enum Mode : i16 { kListMode = 1, kSingleMode = 2 };
  enum Page : i16 { kProfile = 1, kOrder = 2, kComplaint = 3 };
  static constexpr i32 kEntries = 500;  // entry 0 unused
  static constexpr i32 kMaxListed = kEntries - 1;
  static constexpr u32 kReleaseMs = 10000;
  static constexpr i16 kRowX = 16, kRowTop = 72, kRowH = 16;
  static constexpr i32 kOrderRows = 5;  // rows of the order page (unscaled)

  // ---- object ----
  void init();
  void deinit();
  bool is_open() const { return open != 0; }
  void set_open_flag() { open = 1; }
  void open_with_list();
  void open_with_customer();
  void load_bitmaps();
  void close();
  // close and the closing time: what every closer does.
  void close_and_stamp();
  void update();
  void build_list();

  // ---- drawing ----
  void draw(int layer);
  void draw_list(int layer);
  void draw_single(int layer);
  static bool paint_scroll_bar(ScrollBar2D* bar, u8 layer);

  // ---- profile page ----
  void draw_profile_page();
  void draw_profile_texts();
  // The second party drawing: the guest's own sex, then the others.
  void draw_party_with_self(UnitCustomer& c);
  i8 can_offer_food();
  float bill_total();
  static float waiting_level(i32 minutes);
  void draw_stars(i16 x, i16 y, i16 spacing, float count, bool half, i32 kind);
  void draw_waiting_icons(float order_minute, i16 y);
  void draw_dish_type(u16 recipe, i16 x, i16 y);

  // ---- order and complaint pages ----
  void draw_order_page();
  void draw_order_texts();
  bool order_page_input();
  void draw_complaint_page();
  void draw_complaint_texts();
  bool complaint_page_input();
  void update_complaint_scroll();

  // ---- portrait ----
  void setup_portrait_scene();
  void build_portrait();
  void clear_portrait();
  void render_portrait();
  Actor* body_actor() const;
  Actor* head_actor() const;

  // ---- input ----
  bool input();

  // ---- what the pages share ----
  // Draw, input and the portrait stand still while this holds: a tutorial
  // with the options menu up, or the offer-a-dish panel shown.
  static bool blocked();
  static bool offer_panel_visible();
  // The guest shown, resolved through the unit array; null when gone.
  UnitCustomer* shown() const;
  static UnitCustomer* customer_at(i32 record);
  // Units, company recipes and beverages by number; null when gone or out
  // of their tables.
  static Unit* customer_unit_at(i32 record);
  static Recipe* recipe_at(i32 record);
  static const BeverageInfo* beverage_at(i32 id);
  // The offered dish shows alone: offered, nothing ordered yet, still
  // starting and on the viewed restaurant's menu.
  bool offered_dish_shows(const UnitCustomer& c) const;
  bool prices_hidden(const UnitCustomer& c) const;
  i16 order_rows() const { return kOrderRows; }
  // Selects entry n (1..list_count) and builds its portrait.
  void select_entry(i32 n);

  // Every text written goes here too while set (tests read it back).
  std::vector<CustomText>* text_log = nullptr;
  void put_text(Font2D& font, i16 x, i16 y, const char* text, bool white, i16 right = -1);
  void put_text_centre(Font2D& font, i16 x1, i16 y1, i16 x2, i16 y2, const char* text);
  void put_paragraph(i16 x1, i16 y1, i16 x2, i16 y2, const char* text, bool white);

  u32 closed_time = 0;
  i16 unit_recno = 0;
  i16 list_index = 0;
  i16 list_count = 0;
  CustomInEntry entries[kEntries];
  Button2D back, next;
  Button2D profile_tab, order_tab, complaint_tab;
  Button2D close_button, go_list_button, offer_button;
  ScrollBar2D list_scroll, order_scroll, complaint_scroll;
  Texture* custom_tex = nullptr;
  Texture* recipe_tex = nullptr;
  Texture* beverage_tex = nullptr;
  BmpRes* bitmaps = nullptr;
  BmpRes* recipe_bitmaps = nullptr;
  BmpRes* beverage_bitmaps = nullptr;
  u8 open = 0;
  i16 mode = kListMode;
  i16 page = kProfile;
  u8 following = 0;
  i32 x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  i16 bottom = 0;
  i16 scroll_bottom = 0;
  i16 list_rows = 0;
  i16 complaint_lines = 0;

  Scene* portrait_scene = nullptr;
  View3D* portrait_view = nullptr;
  PanelActorList* actors = nullptr;
  i32 body_slot = 0, head_slot = 0;  // 1-based in the actor list, 0 none

 private:
  void make_portrait();
  void free_portrait();
  void remove_portrait_actors();
  i32 add_portrait_actor(Texture* tex1, Texture* tex2, ActorDef* model, ActorOwner* owner, i32 owner_type);
  // The first entry from `from` to `to` whose guest is here and in the
  // viewed restaurant (or either has none); 0 when none.
  i32 find_present(i32 from, i32 to) const;
  void select_found(i32 n);
};

extern CustomIn customer_panel;
// The top bar took the view to another restaurant: an open panel goes back
// to its list, without a portrait.
void customer_panel_follow_firm();
extern BmpRes customer_panel_res, beverage_preview_res;
