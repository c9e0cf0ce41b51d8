#pragma once
// RepoList (global `report_list_panel`): the report window's lists page.
// Six lists behind tabs: the player's restaurants (a name column and three
// columns chosen from 26 figures, scrolled sideways by a slider, sorted by
// a heading click, narrowed to one city; a chooser ticks the figures), the
// ingredients the company's suppliers offer, the star-chef and popular-food
// rankings with their achievements (only while a campaign stage runs), and
// the company's performance groups and furniture suppliers, each with a
// gallery of the selected entry's stage items or goods.
//
// The page, its tabs and painters live in repo_list.cpp; the restaurant
// list and its chooser in repo_list_rest.cpp; the supplier, group and
// furniture lists in repo_list_supp.cpp; the rankings in repo_list_rank.cpp.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/types.h"
#include "ui/button_2d.h"
#include "ui/panel_2d.h"
#include "ui/scroll_bar_2d.h"

class BmpRes;
class Firm;
class PlayerGroup;
class Texture;

class RepoList : public Panel2D {
 public:
  enum List : i16 {
    restaurants = 0,
    suppliers = 1,
    star_chefs = 2,
    popular_food = 3,
    perform_groups = 4,
    furni_suppliers = 5
  };
  static constexpr i16 kLists = 6;
  static constexpr i16 kKinds = 26;  // column kinds 1..26 besides the name
  static constexpr i16 kTextures = 4;
  static constexpr u32 kTextureHoldMs = 10000;
  static constexpr i16 kRowLines = 13;
  static constexpr i16 kChooserLines = 27, kChooserView = 17, kChooserHeadingLine = 16;
  static constexpr i16 kSupplierLines = 15, kGroupLines = 8, kGalleryItems = 6;
  static constexpr i16 kMaxChefRows = 30, kMaxFoodRows = 10;
  static constexpr size_t kJoinedTypesMax = 400;
  static constexpr size_t kRecipeNameKeep = 50;
  static constexpr i16 kStageCategory = 13;

  // One row of the restaurant list: a restaurant by its place in its city.
  struct RestRow {
    u16 number = 0;  // 1-based in the city's restaurant list
    u16 city = 0;
    u8 present = 1;
  };
  // One entry of the city drop-down: city 0 stands for all cities.
  struct CityEntry {
    Button2D button;
    u16 city = 0;
    i16 line = -1;
    u8 shown = 0;
  };

  bool Init() override;
  bool Release() override;
  bool HandleInput(u8 already_handled) override;
  bool Draw(u8 layer) override;

  // The report window's calls: prepare then open when it shows the page,
  // close when it hides it; update once a frame.
  void prepare();
  void open();
  void close();
  void update();
  void draw_overlay(u8 layer);

  static bool draw_scroll_bar(ScrollBar2D* bar, u8 layer);
  static bool draw_slider(Slider2D* bar, u8 layer);

  i16 x0() const;
  i16 y0() const;
  // The visible tabs left to right from X = 184; a hidden tab leaves no gap.
  void lay_out_tabs();
  bool tab_shown(i16 list) const;
  // The list's rows as prepare and a tab click build them.
  void select_list(i16 list);

  // ---- the restaurant list (repo_list_rest.cpp) ----
  void build_city_entries();
  void refresh_rows(bool forced);
  // The row's restaurant; null when its city or its number is gone.
  static Firm* row_firm(const RestRow& row);
  bool row_shown(const RestRow& row) const;
  i32 shown_row_count() const;
  // Shown row n (1-based); null past the last.
  const RestRow* shown_row(i32 n) const;
  // The natural order by `sort_key`, reversed while the natural-order
  // flag is clear: texts as unsigned bytes A to Z, numbers largest first.
  static int compare_restaurants(const RestRow* a, const RestRow* b);
  void sort_rows(i16 kind);
  // Column c (1..3): the kind its key holds at the slider's position, 0
  // when empty.
  i16 column_kind(i32 column) const;
  void derive_column_keys();
  void choose_city(u16 city);
  void step_city(i32 direction);
  // A cell as text (empty for the icon kinds 3..8 and for a gone row).
  static std::string cell_text(const Firm& f, i16 kind);
  // The icons of kinds 3..8: full count and half flag; false for others.
  static bool cell_icons(const Firm& f, i16 kind, i32& full, bool& half);
  // The kind's heading: argument 1 in the chooser, 2 in the list.
  static const char* kind_heading(i16 kind, i32 form);
  void draw_restaurant_list();
  void write_restaurant_list();
  void draw_city_drop_down(u8 layer);
  void draw_chooser(u8 layer);
  bool restaurant_input();
  bool chooser_input();
  void close_chooser();

  // ---- the supplier, performance-group and furniture lists (repo_list_supp.cpp) ----
  void select_suppliers();
  void select_perform_groups();
  void select_furni_suppliers();
  void choose_perform_group(u16 id);
  void choose_furni_supplier(u16 id);
  // Every ingredient entry of the company's suppliers, flagged ones too.
  i32 all_supplier_entries() const;
  // Row n (1-based) of the supplier list: its supplier and entry; false past the last.
  bool supplier_row(i32 n, i16& supplier, i32& entry) const;
  // The names of the supplier's furniture types, last to first, ", "
  // between, cut at kJoinedTypesMax characters.
  static std::string joined_type_names(i16 supplier);
  // Quality icons from x: "starall" and "starhalf", 13 apart or 7 past
  // five stars, none starting beyond `stop`; the x of each icon drawn.
  static std::vector<i16> quality_icon_xs(float rating, i16 x, i16 stop, std::vector<bool>* halves = nullptr);
  void draw_supplier_list();
  void write_supplier_list();
  void draw_group_list(bool furniture);
  void write_group_list(bool furniture);
  void draw_gallery(bool furniture);
  bool supplier_input();
  bool group_input(bool furniture);
  // The gallery's item count of the list's selection.
  i32 gallery_count(bool furniture) const;

  // ---- the rankings (repo_list_rank.cpp) ----
  void select_star_chefs();
  void select_popular_food();
  // The staff record at the rank; 0 when none.
  static u16 chef_at(i32 rank);
  static u16 recipe_at(i32 rank);
  // The award icon a text earns: the first contest name it holds decides.
  static const char* award_icon(const char* text);
  // The recipe's name as shown: cut to 50 characters and "..." from 51.
  static std::string shown_recipe_name(const char* name, bool* cut = nullptr);
  // The achievement count of a ranked chef (0 unless employed) or recipe.
  static i32 chef_achievements(u16 staff);
  static i32 recipe_achievements(u16 recipe);
  void draw_chef_list();
  void write_chef_list();
  void draw_food_list();
  void write_food_list();
  bool ranking_input(bool food);

  // ---- state ----
  Button2D tabs[kLists];
  Texture* textures[kTextures] = {};
  BmpRes* bitmaps = nullptr;
  BmpRes* faces = nullptr;
  BmpRes* pictures = nullptr;
  i16 current = restaurants;
  u8 supplier_total_valid = 0;
  i16 supplier_total = 0;
  i16 selected_chef = 0, selected_food = 0;
  PlayerGroup* company = nullptr;
  ScrollBar2D group_scroll, supplier_scroll, ranking_scroll, detail_scroll, furni_scroll;
  std::array<i16, kKinds + 1> keys{};
  Button2D column_boxes[kKinds];
  Button2D chooser_open, chooser_close;
  Button2D headings[4];
  Button2D prev_city, next_city;
  ScrollBar2D row_scroll;
  Slider2D column_slider;
  ScrollBar2D chooser_scroll;
  i16 company_filter = 1, city_filter = 0, chosen_count = kKinds, sort_key = 0;
  u8 natural_order = 1;
  // The drop-downs of the city box and of the company (never filled); the
  // window clears both when it opens its own.
  u8 city_list_open = 0, company_list_open = 0, chooser_is_open = 0;
  Button2D group_left, group_right;
  i16 selected_group = 0, group_page = 0;
  Button2D furni_left, furni_right;
  i16 selected_furni = 0, furni_page = 0;
  u32 closed_at = 0;
  std::vector<std::unique_ptr<RestRow>> rows;
  std::vector<std::unique_ptr<Button2D>> company_entries;  // made and freed, never filled
  std::vector<std::unique_ptr<CityEntry>> city_entries;
  std::vector<std::unique_ptr<Button2D>> chef_rows, food_rows, group_rows, furni_rows;
  std::vector<i16> stage_items;

 private:
  void take_company();
  void take_textures();
  void give_back_textures();
  void free_rows(std::vector<std::unique_ptr<Button2D>>& list);
  void make_row_buttons(std::vector<std::unique_ptr<Button2D>>& list, i32 count, i16 x, i16 y, const char* odd,
                        const char* even, const char* down, const char* over);
  void draw_page_layer(u8 layer);
};

extern RepoList report_list_panel;
// The sets "REPOLIST" (tabs, buttons, stripes, frames, icons), "CFACE" (chef
// portraits) and "RECIPREV" (recipe pictures; the recipe book's).
extern BmpRes report_list_res;
