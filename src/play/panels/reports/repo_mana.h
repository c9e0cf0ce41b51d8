#pragma once
// RepoMana (global `report_management_panel`): the report window's
// management page, where the player runs his company. Six sections behind
// a row of tabs: policy (the planned opening, closing and last-order
// hours, table sharing and a restaurant's name), staff training budgets,
// uniforms, advertising budgets with the four media, recipe research
// budgets and the loan. Policy and uniforms act on the report window's
// selection (the whole company, one franchise or one restaurant); the
// budget sections list every player franchise and every restaurant of his
// outside a franchise, one slider a row.
//
// The frame (tabs, life, input order, draw layers, update, painters) lives
// in repo_mana.cpp; policy in repo_mana_policy.cpp; training and
// advertising in repo_mana_budgets.cpp; the loan in repo_mana_loan.cpp;
// recipe research in repo_mana_research.cpp; the uniforms and their
// figures in repo_mana_uniforms.cpp.
#include <memory>

#include "platform/types.h"
#include "ui/button_2d.h"
#include "ui/panel_2d.h"
#include "ui/scroll_bar_2d.h"
#include "ui/txt_box_2d.h"

class BmpRes;
class Firm;
class Franchise;
class PlayerGroup;
class Texture;
class UniformPreview;

// One row of the training and advertising lists: a franchise or an
// independent restaurant.
struct BudgetRow {
  Slider2D training, advertising;
  float training_value = 0, advertising_value = 0;  // what the sliders last stood for
  i16 line = -1;                                    // its row in the list; -1 when not listed
  // The player moved the training or the advertising slider since the
  // rows were built: its 0 is his, not a budget still to be shown.
  u8 moved[2] = {0, 0};
};

// The rows of one kind, indexed by franchise record or by position in the
// company's list (entry 0 unused).
struct BudgetBlock {
  std::unique_ptr<BudgetRow[]> rows;
  i32 size = 0;
  i16 header = -1;  // the heading's row; -1 without rows
  i16 count = 0;
  u8 built = 0;
  i16 placed_at[2] = {0, 0};  // the scroll positions the sliders were placed at: training, advertising
  // Null outside the array or for an entry that is not a row.
  BudgetRow* row(i32 i) const { return i >= 1 && i < size && rows[i].line >= 0 ? &rows[i] : nullptr; }
  void clear();
};

// One row of the recipe research list: a project of `recipe_research` and
// the slider of its budget.
struct ResearchRow {
  i32 project = 0;  // 1-based
  Slider2D slider;
};

class RepoMana : public Panel2D {
 public:
  enum Section : i16 { policy = 0, training = 1, uniforms = 2, advertising = 3, research = 4, loan = 5 };
  static constexpr i16 kSections = 6;
  static constexpr u32 kTextureHoldMs = 10000;
  static constexpr i16 kSliderWidth = 111, kSliderLast = 112;
  static constexpr i16 kRowHeight = 16;
  static constexpr i16 kTrainingTop = 112, kAdvertTop = 144;
  static constexpr i16 kTrainingRows = 14, kAdvertRows = 12;
  static constexpr i16 kResearchTop = 128, kResearchRows = 13;
  static constexpr float kLoanStep = 5000;
  static constexpr i32 kMedia = 4;     // television, radio, newspaper, magazine
  static constexpr i32 kPreviews = 4;  // receptionist, captain, waiter, kitchen porter

  // ---- the hours, as whole hours of the day ----
  struct Hours {
    i32 open = 0, close = 0, last = 0;
  };
  enum HourStep : u8 { open_up, open_down, close_up, close_down, last_up, last_down };
  // One press of an hour button between the earliest opening and the
  // latest closing hour.
  static void step_hours(Hours& h, HourStep step, float earliest, float latest);
  // "%02d:00", the hour 24 as "00:00".
  static void format_hour(i32 hour, char* out, size_t size);

  // ---- the budgets ----
  // The slider position a budget shows and the budget a position stands
  // for, under the section's maximum.
  static i32 budget_position(float budget, float maximum);
  static float position_budget(i32 position, float maximum);
  // The mean skill of the staff other than chefs: kind 1 over the
  // franchise record's restaurants, kind 2 over the company's restaurant
  // at that position; the sum truncated at every step.
  static i32 average_staff_skill(i32 kind, i32 id);
  // Whether the medium (1 television .. 4 magazine) is ticked. The ticks
  // live outside the page: they survive its release and start ticked
  // with the program.
  static bool medium_ticked(i32 medium);
  static void set_medium(i32 medium, bool ticked);

  // ---- the loan ----
  // The entries of the loan series the graph shows: up to 119, from the
  // start of the year, or in the first year from the start month.
  static void loan_graph_range(i32 month, i32 start_month, i32 year, i32 start_year, i32* first, i32* last);
  static float borrow_step(float amount, float credit_limit, bool up);
  static float repay_step(float amount, float loan, bool up);

  bool Init() override;
  bool Release() override;
  bool HandleInput(u8 already_handled) override;
  bool Draw(u8 layer) override;

  // The report window's calls: prepare then open when the page shows,
  // close when it hides or another page is current.
  void prepare();
  void open();
  void close();
  void update();
  // The uniforms' figures, after the panels have drawn.
  void render_previews();
  // The painters of the page's scroll bars and budget sliders.
  static bool draw_scroll_bar(ScrollBar2D* bar, u8 layer);
  static bool draw_slider(Slider2D* slider, u8 layer);

  i16 x0() const;
  i16 y0() const;
  // Whether the research tab is shown: campaign 2 from stage 3.
  static bool research_shown();

  // ---- policy ----
  void draw_policy_back();
  void draw_policy_text();
  bool policy_input();
  void apply_hours();
  void apply_hours_company();
  void apply_hours_franchise();
  void apply_hours_restaurant();
  void set_sharing_company(u8 flag);
  void set_sharing_franchise(u8 flag);
  void set_sharing_restaurant(u8 flag);
  // The restaurant the selection's values are read from; null when the
  // selection names none.
  Firm* source_firm() const;
  bool selection_remembered() const;
  bool rename_allowed() const;

  // ---- training and advertising ----
  void rebuild_rows();
  void build_franchise_rows();
  void build_independent_rows();
  void draw_training_back();
  void draw_training_text();
  void draw_advert_back();
  void draw_advert_text();
  bool training_input();
  bool advert_input();
  bool franchise_rows_input();
  bool independent_rows_input();
  // Whether the rows no longer match the company: its restaurants, the
  // player franchises, the franchise slots or the independents changed.
  bool rows_stale() const;

  // ---- recipe research ----
  void build_research_rows();
  void draw_research_back();
  void draw_research_text();
  bool research_input();

  // ---- uniforms ----
  void draw_uniforms_back();
  void draw_uniforms_text();
  bool uniforms_input();
  void prepare_previews();
  void refresh_previews();
  void clear_previews();
  // Kind k's radios: enabled when uniform u has a body of each gender.
  void update_gender_buttons(i32 k, i16 u);
  // Kind k's arrows: enabled when more than one uniform suits the cuisine.
  void update_uniform_arrows(i32 k, i32 cuisine);
  // The uniform an arrow steps to from `from` over the kind's uniforms of
  // the cuisine (highest id first, wrapping); a random one when `from` is
  // not among them, 0 when there is none.
  static i16 step_uniform(i32 kind, i32 cuisine, i16 from, bool next);
  // The selected restaurant while the selection is one restaurant.
  Firm* previewed_firm() const;

  // ---- loan ----
  void draw_loan_back();
  void draw_loan_text();
  void draw_loan_graph();
  bool loan_input();
  // The company's own rate while a campaign stage runs and it has one,
  // else the economy index.
  float interest_rate_shown() const;

  Texture* texture = nullptr;
  BmpRes* bitmaps = nullptr;
  Button2D tabs[kSections];
  Button2D rename_button;
  Button2D hour_buttons[6];  // in HourStep order
  Button2D share_on, share_off;
  BudgetBlock franchise_rows, independent_rows;
  i32 covered = 0;  // restaurants the two blocks cover
  i32 built_franchise_slots = 0, built_firm_count = 0;
  // Per kind k: 4k next, 4k + 1 previous, 4k + 2 male, 4k + 3 female.
  Button2D uniform_buttons[4 * kPreviews];
  i16 previewed = 0;  // the restaurant the figures were last refreshed for, 0 none
  std::unique_ptr<UniformPreview> previews[kPreviews];
  i32 preview_count = 0;
  Button2D media[kMedia];
  std::unique_ptr<ResearchRow[]> research_rows;
  i32 research_row_count = 0;
  ScrollBar2D research_scroll;
  Button2D borrow_up, borrow_down, borrow_ok, repay_up, repay_down, repay_ok;
  float borrow_amount = 0, repay_amount = 0;
  ScrollBar2D training_scroll, advert_scroll;
  i16 training_row_count = 0, advert_row_count = 0;
  float budget_total = 0;  // the daily total the budget section last showed
  Hours hours;
  i16 section = policy;
  i16 remembered_kind = 0, remembered_position = 0, remembered_franchise = 0;
  TxtBox2D name_box;
  u8 renaming = 0;  // the box took the focus through the rename button
  PlayerGroup* company = nullptr;
  u32 hidden_at = 0;

 private:
  void take_company();
  static bool blocked_by_pause();
  void make_previews();
  void free_previews();
  void show_uniform(i32 k, i16 u);
  void click_tab(i16 to);
  void layout_tabs(u8 layer);
  void section_back();
  void section_text();
  // The rows' geometry in the current section.
  i16 list_top() const;
  i16 visible_rows() const;
  ScrollBar2D& section_scroll();
  void place_sliders(BudgetBlock& block, i16 top);
  void draw_block_back(BudgetBlock& block, bool franchises);
  void draw_block_text(const BudgetBlock& block, bool franchises, bool advert);
  float apply_budgets(bool advert);
  void draw_budget_text(bool advert);
  // A gauge's filled part, the fraction of its 111 pixels, over its track.
  void put_budget_gauge(i16 x, i16 y, double fraction) const;
  void disable_sliders();
  bool block_input(BudgetBlock& block);
  void set_scroll_ranges();
  void read_selection();
  void set_sharing(u8 flag);
};

extern RepoMana report_management_panel;
// The set "REPOMANA": the tabs, the policy, budget and loan images, the
// medium pictures and the scroll bar's pieces.
extern BmpRes report_management_res;
