#pragma once
// FdMenuIn (global `food_menu_interface`): the food menu designer. The
// viewed restaurant's food menu as a book over the interior view (a cover,
// then spreads of an odd left and an even right page) with a tool bar below
// it: dishes by recipe type, beverages by kind and the two set menus as
// lines with prices, stars, sales plates and small buttons; the player
// turns pages, marks lines, sets prices, the discount and the three styles,
// deletes entries (at once across the franchise) and hands lines over to
// the recipe book, the beverage panel and the chef assignment. Closing
// carries the menu over to the franchise's other restaurants.
//
// A plain panel: create and destroy by the game's loader, draw and detect by
// the city view, update by the frame step. With the page-turn setting on, a
// turn shows the turning page as an animated 3D page over the still 2D
// pages, in the book's own scene and view.
#include <memory>
#include <vector>

#include "gfx/color_rgba.h"
#include "platform/types.h"
#include "scene/scene.h"
#include "ui/button_2d.h"
#include "ui/pop_up_win.h"
#include "ui/txt_box_2d.h"

class Actor;
class ActorDef;
class BmpRes;
class DynamicTexture;
class FoodMenu;
class Font2D;
class PanelActorList;
class Texture;
class View3D;
class WorldObject;

// One line of the book: a dish, a beverage or a set-menu entry.
struct FdMenuLine {
  static constexpr u32 kDish = 0, kBeverage = 1, kSection1 = 2, kSection2 = 3;

  u32 kind = kDish;
  // Covers the whole line; tag: the 1-based index in the list it shows;
  // tag2: the group and the position in it (FdMenuIn::line_of).
  Button2D main;
  i32 page = 0;
  Button2D assign_chef, second, price_up, price_down;
  // Only while the line is marked; made by the line's drawing.
  std::unique_ptr<TxtBox2D> price_field;

  bool marked() const { return main.pushed != 0; }
};

struct FdMenuLineGroup {
  i32 first_page = 0, last_page = 0;  // -1 when the layout leaves it out
  std::vector<std::unique_ptr<FdMenuLine>> lines;
};

class FdMenuIn {
 public:
  static constexpr i32 kGroups = 20;
  static constexpr i32 kDishGroups = 15;
  static constexpr i32 kColdDrinks = 16, kHotDrinks = 17;
  static constexpr i32 kSection1Group = 18, kSection2Group = 19;
  static constexpr u32 kTextureHoldMs = 10000;
  static constexpr i32 kDiscountStep = 5, kDiscountMax = 80;
  static constexpr float kSmallStep = 0.20f, kLargeStep = 1.00f;
  static constexpr i32 kTitleStyles = 4, kTextStyles = 3;
  static constexpr const char* kBookTexture = "FOODMENU";
  static constexpr const char* kErrorText = "Food menu error";

  // The page-turn states.
  enum Turn : u32 { kNoTurn, kBack, kForward, kToCover, kFromCover };

  // The tool bar's left edge, the book's and the bar's vertical origin and
  // the spine, for the current screen.
  static i16 x0();
  static i16 y0();
  static i16 xc();

  FdMenuIn() = default;
  FdMenuIn(const FdMenuIn&) = delete;
  FdMenuIn& operator=(const FdMenuIn&) = delete;

  void create();
  void destroy();
  void draw(u8 layer, bool with_tool_bar);
  // The confirmation pop-up, painted after every panel.
  void paint_popup(u8 layer);
  bool detect();
  void update();
  void layout_pages();
  void clear_lines();

  static Font2D* title_font(i32 style);
  static Font2D* text_font(i32 style);
  static ColorRGBA background_colour(i32 background);
  static BmpRes* background_bitmaps(i32 background);

  void draw_page_frames(u8 layer);
  void draw_page_frame(i32 page, u8 layer);
  void draw_page(i32 page, u8 layer);
  static bool draw_dish_line(Button2D* button, u8 layer);
  static bool draw_beverage_line(Button2D* button, u8 layer);
  static bool draw_section_line(Button2D* button, u8 layer);

  bool detect_edit();
  void hide_page_buttons();
  void unmark_lines();
  void set_title_style(i32 s) { title_style = u16(s); }
  void set_text_style(i32 s) { text_style = u16(s); }
  void set_background(i32 b) { background = u16(b); }
  void set_page_turn(u32 t) { turn_state = t; }
  // A turn of the book (kBack, kForward, kToCover, kFromCover): animated
  // with the page-turn setting on (the update then ends it with
  // end_page_turn), else at once.
  void turn_page(u32 turn);
  // The animated turn of the current turn state: the page model and its
  // clip, the camera and the two page-side textures. A turn that cannot
  // animate ends at once.
  void start_page_turn();
  void capture_turning_page();
  void render_turning_page_back();
  static i32 page_turn_clip(u32 state);
  float page_turn_duration(u32 state) const;
  bool page_turn_done() const;
  // The current page a finished turn leaves: back two, on two, the cover
  // or page 1.
  void end_page_turn(u32 turn);
  void set_menu(i32 record) { menu = u16(record); }

  bool is_open() const { return open_flag != 0; }
  void set_open_flag() { open_flag = 1; }
  // What the open designer shows: its own pages, or one of the sub-pages
  // it opens over them (the beverage list, the chef assignment). Escape
  // belongs to a sub-page, not to the pause menu.
  enum PageMode : i32 { kBookPages = 0, kBeveragePage = 1, kChefPage = 2 };
  i32 page_mode() const;
  void close_sub_panels();
  void open();
  void build_lines(i32 menu_record);
  i16 page_of_recipe(i32 recipe) const;
  void close();
  void load_background(i32 bg);
  void reset_scene_values();
  void release_page_actor();
  void render_book_view();
  // The close button's and the city view key's end: the menu forgotten and
  // the release countdown started.
  void stamp();
  // What the panels that take the screen run: the page buttons hidden, the
  // sub-panels closed, closed, and the closing time kept.
  void close_and_stamp();

  // The shown menu, null when it is gone.
  FoodMenu* shown_menu() const;
  // The line a main button belongs to; null for any other button.
  FdMenuLine* line_of(const Button2D* main_button) const;
  // 1..count of a marked line on the shown spread, scanning each group
  // from its last line; null when none.
  FdMenuLine* marked_line_on_spread(i32* group_out = nullptr) const;
  // The spread (p, p + 1) holds the last page.
  bool on_last_spread() const;
  // A rating's stars: full ones and whether a half follows.
  static void stars_of(float quality, i32* full, bool* half);
  // This month's sales as plates: full ones and whether a half follows.
  static void plates_of(i32 sales, i32* full, bool* half);

  i16 tool_bar[4] = {};
  i16 book[4] = {};
  Button2D title_tab, title_left, title_right, text_tab, text_left, text_right, bg_tab, bg_left, bg_right;
  Button2D open_button, beverage_button, add_button, delete_button;
  Button2D prev_page, next_page;
  Button2D discount_bar, discount_up, discount_down;
  Button2D section2_up, section2_down, section1_up, section1_down;
  Button2D close_button;
  PopUpWin popup;
  Texture* book_texture = nullptr;
  BmpRes* bitmap_set = nullptr;
  u16 background = 1;
  u16 title_style = 1;
  u16 text_style = 1;
  u16 menu = 0;
  i16 page_count = 0;
  i16 current_page = 0;
  u32 close_time = 0;
  u8 open_flag = 0;
  u8 created = 0;
  Scene book_scene;
  std::unique_ptr<View3D> book_view;
  std::unique_ptr<PanelActorList> book_actors;
  Actor* page_actor = nullptr;
  WorldObject* page_owner = nullptr;
  i32 page_actor_slot = 0;
  std::unique_ptr<ActorDef> page_model;
  u32 turn_state = kNoTurn;
  u32 turn_start = 0;
  Texture* front_texture = nullptr;
  std::unique_ptr<DynamicTexture> back_texture;
  FdMenuLineGroup groups[kGroups];

  // What the hand-overs leave for the recipe book and the beverage panel:
  // the target list (0 the dish or beverage list, 1 set menu 1, 2 set menu
  // 2), the recipe book's type tab and its selected recipe (-1 none).
  u8 recipe_target = 0, beverage_target = 0;
  i32 recipe_type_tab = 0, recipe_selected = -1;
  // The book view's failure is told once per opening.
  u8 view_error_told = 0;

 private:
  void make_line(i32 group, u32 kind, i32 index);
  FdMenuLine* find_line(i32 group, i32 position) const;
  // A typed price into the menu, the field left without the focus.
  void take_typed_price(FdMenuLine& line);
  // Unmarks one line, taking its typed price and dropping its field.
  void release_line(FdMenuLine& line);
  bool line_input(FdMenuLine& line);
  bool field_input(FdMenuLine& line, bool price_acted);
  void step_line_price(FdMenuLine& line, float by);
  void step_section_price(i32 number, float by);
  void open_line(FdMenuLine& line);
  void delete_marked_line();
  void choose_background(i32 direction);
  void change_text_style(i32 s);
  bool tab_input(Button2D& tab, Button2D& left, Button2D& right);
  bool heading_input();
  bool click_elsewhere();
  i32 target_for_page() const;
  void hand_over_to_recipe_book(i32 recipe, i32 target, bool from_heading, i32 type_tab);
  void open_beverage_panel(i32 target);
  void open_chef_assignment(i32 dish);
  void update_menu_prices();
  void draw_section_price(i32 group, i32 column, i32 bottom, bool marked, u8 layer);
  void draw_line_price(FdMenuLine& line, const char* t, i32 o, i32 w, u8 layer);
};

extern FdMenuIn food_menu_interface;
// The set "FOODMENU".
extern BmpRes food_menu_res;
