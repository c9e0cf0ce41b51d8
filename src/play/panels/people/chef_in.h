#pragma once
// ChefIn (global `chef_panel`): the staff panel at the left of the city view.
// It manages the people of the restaurant the view shows: a chef's page
// (tab 0), another staff member's page (tab 2) and the staff overview
// (tab 3); on a person's page a view picks what the right-hand part shows
// (main page, hiring list, the fire, salary, transfer, apprentice and item
// pages, inventory, status).
//
// Not a Panel2D: the city view, the bottom bar and the frame step call its
// init, deinit, draw, input, update, open and close directly. Every draw
// call first runs the refresh (selections, default candidates, restaurant
// tree); the widget layer then decides which commands are available, and
// the next frame's input acts on that.
#include <memory>
#include <string>
#include <vector>

#include "api/city_panel_ops.h"
#include "platform/types.h"
#include "ui/button_2d.h"
#include "ui/pop_up_win.h"
#include "ui/scroll_bar_2d.h"

class BmpRes;
class Firm;
struct FoodOrder;
class Group;
class Recipe;
struct RecipeInfo;
class Actor;
class ActorDef;
class ActorOwner;
class Font2D;
class PanelActorList;
class Scene;
class Texture;
class Unit;
class UnitChef;
class UnitStaff;
class View3D;

// One row of the staff overview: its row button, the unit it shows and
// that unit's 1-based position in the restaurant's unit list.
struct StaffRow {
  Button2D button;
  i16 unit = 0;
  i16 firm_pos = 0;
};

// The overview's list of one role: its divider's line, then its rows.
struct StaffList {
  std::unique_ptr<StaffRow[]> rows;
  i16 first_row = -1;
  i16 count = 0;
};

// A line of a chef's recipe-skill list: the recipe and its skill 0..100.
struct SkillRow {
  Button2D button;
  i16 recipe = 0;
  i16 skill = 0;
};

// The recipe-skill group of one recipe type: a header line that folds.
struct SkillList {
  Button2D unfold_button;  // shown while folded
  Button2D fold_button;    // shown while unfolded
  std::unique_ptr<SkillRow[]> rows;
  i16 first_line = -1;  // the header's line in the whole list
  i16 count = 0;
  u8 expanded = 0;
};

// A text the text layer wrote, as a test reads it back.
struct ChefText {
  enum Kind : u8 { kAt, kCentred, kParagraph };
  u8 kind = kAt;
  const void* font = nullptr;
  i16 x1 = 0, y1 = 0, x2 = -1, y2 = -1;
  std::string text;
};

// One candidate row of the hiring list: its bar and the STAFF record.
struct HireRow {
  Button2D button;
  i16 staff = 0;
};

// The hiring list's group of one role, a header row and its candidates.
struct HireList {
  Button2D expand_button;
  Button2D collapse_button;
  std::unique_ptr<HireRow[]> rows;  // rows 1..count at [0..count-1]
  u8 expanded = 0;
  i16 first_row = -1;  // index of the header row in the whole list
  i16 count = 0;
};

// The restaurant tree's entry of one city: its fold button and one row
// button per restaurant of the player's company there (tag: the
// restaurant's position in the company's list).
struct RestListCity {
  Button2D header_button;
  std::unique_ptr<Button2D[]> rest_buttons;
  u8 expanded = 0;
  i16 first_line = -1;
  i16 count = 0;
};

class ChefIn {
 public:
  enum Tab : i16 { TAB_CHEF = 0, TAB_STAFF = 2, TAB_LIST = 3 };
  enum View : i16 {
    VIEW_MAIN,
    VIEW_HIRE,
    VIEW_FIRE,
    VIEW_TRANSFER,
    VIEW_RAISE,
    VIEW_INVENTORY,
    VIEW_STATUS,
    VIEW_TAKE_APPRENTICE,
    VIEW_RELEASE_APPRENTICE,
    VIEW_ITEM
  };
  static constexpr u32 kReleaseMs = 10000;
  static constexpr i32 kMaxSalary = 10000;
  // The salary step's factor stops here: the range never needs more.
  static constexpr i16 kMaxSalaryStep = 1000;
  static constexpr i32 kHireRoles = 10;  // roles 2..11
  static constexpr i32 kStaffLists = 15;
  static constexpr i32 kSkillTypes = 15;
  static constexpr i32 kHireRowsShown = 12;
  static constexpr i16 kHireTop = 80, kHireRowH = 20;
  static constexpr i16 kTreeTop = 273, kTreeRowH = 16;
  static constexpr i32 kTextures = 7;
  // Textures "chef", "cface", "chefhlst", "INGRPREV", "RECIPREV" go 10 s
  // after closing; "PERFIN" and "ITEMPREV" stay until deinit.
  static constexpr i32 kReleasedTextures = 5;

  // The roles of the staff tab: manager to receptionist (4..11).
  static bool is_staff_role(i32 role) { return role >= 4 && role <= 11; }
  // A unit the event scripts hid: never listed, never chosen by default.
  static bool is_hidden(const Unit& u);

  // ---- object, opening, update (selection operations too) ----
  void init();
  void deinit();
  bool is_open() const { return open_flag != 0; }
  void open();
  void close();
  // close, then the closing stamp: what every caller but the tutorial does.
  void close_and_stamp();
  void select_staff();
  void update();
  void auto_select();
  void pick_default_candidates();
  void reset_selection();
  bool is_candidate_hired(i32 record, i32 group) const;
  void pop_rest_buttons_except(i32 city, i32 index);

  // ---- drawing ----
  void draw(int layer);
  void draw_panel_back(i16 extra);
  // The own chef of the last refresh; null when none.
  UnitChef* own_chef() const;

  // ---- input ----
  bool input();

  // ---- hiring list ----
  void build_hire_list();
  void draw_hire_list();
  void draw_hire_texts();
  bool detect_hire_list();
  float chef_skill_average(i32 id);
  // The candidate after (dir 1) or before (dir -1) the current one of the
  // chef tab (chef) or the staff tab; false when none qualifies.
  bool step_candidate(bool chef, int dir);

  // The inventory's trash button at a 1-based position; null outside.
  Button2D* get_trash_button(i16 position) const;

  // ---- restaurant tree ----
  void build_rest_lists();
  void draw_tree_texts();
  // A row of the tree window: a city header or a restaurant (button index).
  struct TreeRow {
    i16 row;
    i16 city;
    i16 button;  // -1 for the header
  };
  // The rows inside the window, top first, as the texts and buttons place
  // them; returns their number (at most `max`).
  i32 tree_rows(TreeRow* out, i32 max) const;

  // ---- text layer ----
  // Layer 2: the rule line; layer 4: every text of the tab and page.
  void draw_rule_line();
  void draw_texts();
  // The I key's table of skill values: its row of recipe class k (1 to 3)
  // under the headings at skill_top + 4, and whether it shows this frame.
  i32 skill_value_row(i32 recipe_class) const { return skill_top + 19 + 16 * (recipe_class - 1); }
  bool skill_table_shown() const {
    return show_skill_values && tab == TAB_CHEF && (view == VIEW_MAIN || view == VIEW_HIRE);
  }
  // Every text written goes here too while set (tests read it back).
  std::vector<ChefText>* text_log = nullptr;
  void put_text(Font2D& font, i16 x, i16 y, const char* text, i16 right = -1, ColorRGBA colour = kTextColour);
  void put_text_centre(Font2D& font, i16 x1, i16 y1, i16 x2, i16 y2, const char* text, ColorRGBA colour = kTextColour);
  void put_text_paragraph(Font2D& font, i16 x1, i16 y1, i16 x2, i16 y2, const char* text, i16 spacing,
                          ColorRGBA colour = kTextColour);
  static constexpr ColorRGBA kTextColour{255, 255, 255, 255};

  // ---- skill grid and recipe-skill lists ----
  void draw_skill_grid();
  // The grid's skill of class k and type t on the page shown, 0..100.
  float grid_skill(i32 recipe_class, i32 type);
  void refresh_skill_lists() { build_skill_lists(); }
  void build_skill_lists();
  void draw_skill_lists();
  void draw_skill_texts();
  bool detect_skill_lists();
  // Every scroll bar of the panel paints through this.
  static bool paint_scroll_bar(ScrollBar2D* bar, u8 layer);

  // ---- staff overview ----
  void build_staff_lists();
  void draw_staff_rows();
  void draw_staff_names();
  bool detect_staff_rows();
  // Total lines of the overview: a divider and the rows of each role.
  i32 staff_line_count() const;

  // ---- 3D figure ----
  void refresh_preview();
  void clear_preview();
  void setup_preview_scene();
  void render_preview();

  // ---- navigation ----
  // 1 consumed, 0 go on, -1 the input call ends unconsumed.
  i32 detect_skill_filter();
  bool detect_page_cycle();
  i32 detect_portrait();
  bool detect_tabs();
  bool detect_stepping();

  // ---- inventory page ----
  void build_inventory();
  void draw_inventory();
  void draw_inventory_texts();
  bool detect_inventory();

  // ---- status page and cooking queue ----
  void draw_status();
  void draw_status_texts();
  bool detect_status();
  void update_queue_range();
  // The selected chef's order while it cooks a live recipe (that recipe
  // in `recipe`); null otherwise.
  FoodOrder* cooking_order(Recipe** recipe) const;
  // The viewed restaurant's orders no chef took yet, in its list order:
  // live, with a dish, waiting and not held back; their number.
  i32 queue_orders(std::vector<const FoodOrder*>* out) const;
  // The star places of a star value: 1 full, 2 half; their number.
  static i32 star_kinds(float stars, bool half, u8 kinds[5]);
  // The clocks of a cooking time, none below 1.
  static i32 status_clocks(i32 total_time, i32 per_clock);

  // ---- mysterious-item page ----
  void build_item_buttons();
  void enable_item_buttons();
  void draw_item_page();
  void draw_item_texts();
  bool detect_item_buttons();
  static bool paint_item_button(Button2D* button, u8 layer);
  void put_item_frame(i16 x, i16 y, i16 w, i16 h);
  // Row i's top at the scroll position, and whether it is shown.
  i16 item_row_top(i32 i) const;
  bool item_row_shown(i32 i) const;
  i16 item_title_width() const;

  // ---- transfer, apprentice, item and assignment commands ----
  bool detect_apprentice_yes();
  // 1 consumed, 0 not pressed, -1 on to the final tests.
  i32 detect_item_yes();
  bool detect_assignments();
  // The transfer page's yes button, then its restaurant lists.
  bool detect_transfer();
  bool detect_rest_lists();

  // ---- the fields ----
  u32 close_time = 0;
  u8 chef_auto_selected = 0;
  u8 staff_auto_selected = 0;
  i16 sel_chef = 0;
  i16 sel_staff = 0;
  StaffList staff_lists[kStaffLists];
  Button2D btn_back_chef, btn_next_chef, btn_next_rest, btn_back_rest, btn_switch, btn_chef_tab, btn_staff_tab;
  Button2D btn_fire, btn_fire_yes, btn_fire_no;
  Button2D btn_hire, btn_hire_yes, btn_hire_no;
  Button2D btn_raise, btn_raise_yes, btn_raise_no, btn_salary_up, btn_salary_down;
  Button2D btn_transfer, btn_transfer_yes, btn_transfer_no;
  Button2D btn_take_apprentice, btn_take_apprentice_yes, btn_take_apprentice_no;
  Button2D btn_release_apprentice, btn_release_apprentice_yes, btn_release_apprentice_no;
  Button2D btn_item, btn_item_yes, btn_item_no;
  Button2D btn_all_rest, btn_other_rest, btn_my_rest;
  Button2D btn_cycle_invent, btn_cycle_skill, btn_cycle_status;
  Button2D btn_close, btn_all_skills, btn_menu_skills;
  Button2D btn_assign_auto, btn_assign_first, btn_assign_second;
  ScrollBar2D sb_skills, sb_rest_lists, sb_staff, sb_inventory, sb_hire, sb_queue, sb_item;
  i16 staff_rows = 0, skill_rows = 0, rest_list_rows = 0, inventory_rows = 0, queue_rows = 0;
  PopUpWin popup_1, popup_2, popup_3, popup_4;
  SkillList skill_lists[kSkillTypes];
  i16 skill_line_count = 0;
  std::unique_ptr<RestListCity[]> rest_lists;  // [0] stays empty
  i16 rest_list_city_count = 0;
  HireList hire_lists[kHireRoles];
  std::unique_ptr<Button2D[]> mi_buttons;
  i32 mi_count = 0;
  i32 mi_selected = 0;
  // chef, cface, chefhlst, INGRPREV, RECIPREV, PERFIN, ITEMPREV.
  Texture* textures[kTextures] = {};
  BmpRes* bmp_chef = nullptr;
  BmpRes* bmp_hire_list = nullptr;
  BmpRes* bmp_face = nullptr;
  BmpRes* bmp_ingr_preview = nullptr;
  BmpRes* bmp_recipe_preview = nullptr;
  BmpRes* bmp_perf = nullptr;
  BmpRes* bmp_item_preview = nullptr;
  u8 open_flag = 0;
  u8 rest_lists_valid = 0;
  i16 tab = TAB_CHEF;
  i16 view = VIEW_MAIN;
  i16 cand_chef = 1;
  i16 cand_staff = 1;
  i16 sel_chef_pos = 1;
  i16 sel_staff_pos = 1;
  i16 rest_line_count = 0;
  i16 hire_row_count = 0;
  i32 new_salary = 0;
  i16 cur_firm_index = 0;
  i16 transfer_city = 0;
  i16 transfer_firm = 0;
  u8 pick_cand_chef = 1;
  u8 pick_cand_staff = 1;
  u8 cand_chef_pending = 0;
  u8 cand_staff_pending = 0;
  u8 following = 0;
  Group* player_group = nullptr;
  Firm* last_firm = nullptr;
  Firm* cur_firm = nullptr;
  // The restaurant the tree was last checked against.
  Firm* tree_firm = nullptr;
  i16 tree_stage = -1;
  u8 skill_filter = 1;
  i32 panel_x1 = 0, panel_x2 = 0, panel_y1 = 0, panel_y2 = 0;
  i16 panel_bottom = 0;
  i16 skill_top = 0;
  i16 lists_bottom = 0;
  u8 show_skill_values = 0;
  // The 3D figure's scene, view and actors (made by init, gone in deinit);
  // the body (or unique figure) and the head of the person shown.
  Scene* preview_scene = nullptr;
  View3D* preview_view = nullptr;
  PanelActorList* preview_actors = nullptr;
  i32 preview_body = 0, preview_head = 0;  // slots of preview_actors, 0 none
  Actor* preview_body_actor() const;
  Actor* preview_head_actor() const;
  i16 own_chef_unit = 0;  // of the last refresh, 0 none
  // The inventory's trash buttons, each its own block.
  std::vector<std::unique_ptr<Button2D>> trash_buttons;

  // The salary buttons' step factors and press counters.
  static i16 salary_raise_step, salary_lower_step;
  static i16 salary_raise_presses, salary_lower_presses;

 private:
  bool refresh();
  // The first person of the tab's roles not hidden (chef tab or staff tab).
  void select_first(bool chef);
  // The default candidate asked for: of the restaurant's cuisine (the
  // panel's own choice) or of any (the draw-time choice).
  void pick_candidate(bool chef, bool of_cuisine);
  void draw_widgets();
  void draw_tail(int layer);
  void draw_chef_tab_commands(i32 chefs, i32 chef_cands, i32 free_chefs);
  void draw_staff_tab_commands(i32 staff, i32 staff_cands, i32 free_staff);
  void draw_radios(Firm* f);
  void draw_staff_skill_bar(Firm* f);
  void draw_command_page();
  void place_tree();
  void free_rest_lists();
  void free_hire_lists();
  void refresh_fallback_candidates();
  void take_textures();
  void give_back_textures(i32 count);
  bool command_buttons(bool* consumed);
  void leave_pending_command(Button2D& entering);
  void enter_hire();
  bool hire_yes();
  bool fire_yes();
  bool salary_step(bool up);
  bool raise_yes();
  void load_new_salary();
  bool final_tests();
  UnitStaff* tab_person(bool as_chef) const;
  void make_preview();
  void free_preview();
  void remove_preview_actors();
  void aim_at_figure(const Actor& figure, const Actor* head);
  i32 add_preview_actor(ActorDef* model, ActorOwner* owner, i32 owner_type);
  void clear_pending_command();
  bool step_person(bool chef, int dir);
  void step_restaurant(int dir);
  void free_skill_lists();
  void free_staff_lists();
  UnitChef* page_chef() const;
  static const RecipeInfo* queue_dish(const FoodOrder& order);
  void free_item_buttons();
  void after_transfer(bool chef, bool clear_choice);
  void transfer_chef();
  void transfer_staff();
};

extern ChefIn chef_panel;
// The city view's operations on the staff panel (and the bottom bar's staff
// button); false for any other operation.
bool chef_panel_op(CityPanelOp op, i32 a);
// The panel's bitmap sets: "CHEF", "CHEFHLST", "CFACE"; "PERFIN" and
// "ITEMPREV" (also the mysterious-item pages'); "INGRPREV" and "RECIPREV"
// (also the recipe book's).
extern BmpRes chef_panel_res, chef_hire_list_res, chef_face_res, performance_panel_res, mysterious_item_preview_res,
    ingredient_preview_res, recipe_preview_res;
