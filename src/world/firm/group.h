#pragma once
// Companies (global `group_array`): the player's company (kind 1, record 1)
// and the computer rival (kind 3, record 2). A company lists its
// restaurants, the suppliers, performance groups and furniture suppliers
// it signed up and its supplier contracts, rolls up its restaurants'
// monthly figures and keeps books of its own (group_finance.cpp).
#include <memory>
#include <span>
#include <vector>

#include "core/dyn_array.h"
#include "core/object_array.h"
#include "core/record_layout.h"
#include "gfx/color_rgba.h"
#include "world/firm/account_book.h"
#include "world/firm/firm_finance.h"
#include "world/firm/firm_types.h"

// A company's asset kinds are the restaurant's plus its loan.
inline constexpr i16 ASSET_LOAN = 5;
inline constexpr i32 kGroupAssetKinds = 6;

// The company's stored block, laid out field by field as it is saved.
struct GroupState : MonthlySeries {
  static constexpr u32 kSize = 17612;
  static constexpr u32 kNameSize = 31, kSecondNameSize = 17, kDisplayNameSize = 65;

  u16 recno = 0;
  u8 group_kind = 0;  // 1 player, 3 rival
  char name[kNameSize] = {};
  char second_name[kSecondNameSize] = {};
  char display_name[kDisplayNameSize] = {};
  i32 creation_date = 0;
  ColorRGBA colour{0, 0, 0, 0};
  // ---- the history block: MonthlySeries and the restaurant's market share, then these ----
  i16 franchise_count_history[kHistoryMonths] = {};
  i16 restaurant_count_history[kHistoryMonths] = {};
  float market_share_history[kHistoryMonths] = {};
  float loan_history[kHistoryMonths] = {};
  float category_history[kFinanceCategories][kHistoryMonths] = {};
  // ---- the books ----
  float credit_extra = 0;   // the event script's extra credit line
  float interest_rate = 0;  // percent a year, while a campaign stage runs
  float cash = 0;
  float net_total = 0;
  float profit_history[kHistoryMonths] = {};
  float operating_profit_history[kHistoryMonths] = {};
  float revenue_history[kHistoryMonths] = {};
  float expense_history[kHistoryMonths] = {};
  float spare_history_a[kHistoryMonths] = {};
  float spare_history_b[kHistoryMonths] = {};
  float month_totals[kFinanceCategories] = {};
  float year_totals[kFinanceCategories] = {};
  float last_month_totals[kFinanceCategories] = {};
  float last_year_totals[kFinanceCategories] = {};
  float asset_values[kGroupAssetKinds] = {};
  float tc_figure = 0;
  float recurring_today[kFinanceCategories] = {};
  float recurring_assets_today[kGroupAssetKinds] = {};

  KV_RECORD_MEMBERS
};

// One supplier contract: a (supplier position, ingredient) pair.
struct SupplierContract {
  u16 supplier = 0;  // 1-based position in the company's supplier list
  u16 ingredient = 0;
  u16 amount = 0;
};

class PlayerGroup;
struct FirmState;

class Group : public GroupState {
 public:
  static constexpr i32 kFirmStep = 5, kListStep = 10;

  Group() = default;
  virtual ~Group();
  Group(const Group&) = delete;
  Group& operator=(const Group&) = delete;

  void init(u8 kind, const char* name, const char* second_name, ColorRGBA colour);
  virtual void post_init() {}
  virtual void pre_deinit() {}
  virtual void next_day(i16 days);
  virtual void next_month();
  virtual void next_year();
  virtual AiGroup* as_ai_group() { return nullptr; }
  virtual PlayerGroup* as_player_group() { return nullptr; }
  const AiGroup* as_ai_group() const { return const_cast<Group*>(this)->as_ai_group(); }
  bool is_player() const { return const_cast<Group*>(this)->as_player_group() != nullptr; }
  // The block, the four lists, the contracts; the player's part follows.
  virtual void write(ByteWriter& w) const;
  // False (a damaged or short section) as soon as something does not fit.
  virtual bool read(ByteReader& r);

  // ---- restaurants ----
  void add_firm(u16 occupier);
  void remove_firm(i32 position);
  i16 firm_count() const { return i16(firm_list.size()); }
  u16 get_firm_recno(i32 position) const;
  // Null for an occupier that is gone or no restaurant.
  Firm* get_firm(i32 position) const;
  // The list position of that occupier, 0 when not listed.
  i32 find_firm(u16 occupier) const;

  // ---- suppliers, performance groups, furniture suppliers ----
  void add_supplier(u16 id) { add_unique_id(supplier_list, id); }
  void add_perform_group(u16 id) { add_unique_id(perform_group_list, id); }
  void add_furni_supplier(u16 id) { add_unique_id(furni_supplier_list, id); }
  bool has_supplier(u16 id) const { return has_id(supplier_list, id); }
  bool has_perform_group(u16 id) const { return has_id(perform_group_list, id); }
  bool has_furni_supplier(u16 id) const { return has_id(furni_supplier_list, id); }
  // The ids at a position; the records are read from their tables.
  u16 get_supplier(i32 position) const { return id_at(supplier_list, position); }
  u16 get_perform_group(i32 position) const { return id_at(perform_group_list, position); }
  u16 get_furni_supplier(i32 position) const { return id_at(furni_supplier_list, position); }
  i16 get_supplier_count() const { return i16(supplier_list.size()); }
  i16 get_perform_group_count() const { return i16(perform_group_list.size()); }
  i16 furni_supplier_count() const { return i16(furni_supplier_list.size()); }
  // The furniture supplier ids as the furniture table's supplier test
  // takes them.
  std::span<const i16> furni_supplier_ids() const {
    if (furni_supplier_list.size() == 0) return {};
    return {static_cast<const i16*>(furni_supplier_list.element_ptr(1)), size_t(furni_supplier_list.size())};
  }
  // Whether a restaurant of the company has hired a group of that type.
  bool uses_perform_group(u16 type) const;

  // ---- supplier contracts ----
  void add_supplier_contract(u16 supplier, u16 ingredient, u16 amount);
  i32 find_supplier_contract(u16 supplier, u16 ingredient) const;
  void remove_supplier_contract(i32 position);
  const SupplierContract& get_supplier_entry(i32 position) const { return contracts_[size_t(position - 1)]; }
  i16 supplier_contract_count() const { return i16(contracts_.size()); }
  void remove_all_supplier_contracts();

  // ---- figures rolled up from the restaurants ----
  // Restaurant 1's ratings and ratios, recomputed with the company's.
  void refresh_statistics();
  // Entry 119 of the series as the 16-bit sum over the restaurants.
  void update_customers();
  void update_seats();
  void update_dishes();
  void update_drinks();
  void update_staff();
  // The restaurants' summed shares over the number of cities they stand
  // in; 0, storing nothing, without restaurants.
  float update_market_share();
  float weighted_occupancy() const;
  // The means of the restaurants' ratings, satisfaction and appeal that
  // the rating steps write: byte series as a 16-bit sum over the list
  // size in whole numbers; a restaurant that is gone adds 0 and counts.
  void update_rating_means();
  // The averages the restaurant's statistic updates write (company side).
  void update_average_spend();
  void update_customers_per_seat();
  void update_percour();
  i32 month_index() const;
  i32 last_month_index() const;
  i32 year_index() const;
  i32 year_cycle_index() const;

  // ---- books (group_finance.cpp) ----
  void add_revenue(i16 category, float amount, bool recurring);
  void add_expense(i16 category, float amount, bool recurring);
  // Either sign; no profit, revenue or expense series and no margin.
  void add_income(i16 category, float amount, bool recurring);
  void move_asset(i16 to, i16 from, float amount, bool recurring);
  void add_asset(i16 kind, float amount, bool recurring);
  void change_cash(float amount) { cash += amount; }
  float get_cash() const { return cash; }
  // `i` counts back from the current month (0).
  void add_profit_history(float amount, i32 i);
  void add_operating_profit_history(float amount, i32 i);
  void add_revenue_history(float amount, i32 i);
  void add_expense_history(float amount, i32 i);
  void add_spare_history_a(float amount, i32 i);
  void add_spare_history_b(float amount, i32 i);
  void add_month_total(i16 category, float amount);
  void add_year_total(i16 category, float amount);
  void add_last_month_total(i16 category, float amount);
  void add_last_year_total(i16 category, float amount);
  void add_asset_value(i16 kind, float amount);
  void add_net_total(float amount) { net_total += amount; }

  float get_loan() const { return asset_values[ASSET_LOAN]; }
  float asset_total() const;
  float get_credit_limit() const;
  float borrow(float amount);
  float repay(float amount);
  float daily_interest() const;

  float month_revenue() const { return month_totals[FIN_REVENUE]; }
  float month_expenses() const { return books::expenses_of(month_totals); }
  float month_other_income() const { return month_totals[FIN_OTHER_INCOME]; }
  float month_cost_of_sales() const { return books::cost_of_sales_of(month_totals); }
  float get_value_b(i16 category) const { return month_totals[category]; }
  float last_month_revenue() const { return last_month_totals[FIN_REVENUE]; }
  float last_month_expenses() const { return books::expenses_of(last_month_totals); }
  float last_month_other_income() const { return last_month_totals[FIN_OTHER_INCOME]; }
  float last_month_cost_of_sales() const { return books::cost_of_sales_of(last_month_totals); }
  float get_month_value(i16 category) const { return last_month_totals[category]; }
  float year_revenue() const { return year_totals[FIN_REVENUE]; }
  float year_expenses() const { return books::expenses_of(year_totals); }
  float year_other_income() const { return year_totals[FIN_OTHER_INCOME]; }
  float year_cost_of_sales() const { return books::cost_of_sales_of(year_totals); }
  float get_category_year_total(i16 category) const { return year_totals[category]; }
  float last_year_revenue() const { return last_year_totals[FIN_REVENUE]; }
  float last_year_expenses() const { return books::expenses_of(last_year_totals); }
  float last_year_other_income() const { return last_year_totals[FIN_OTHER_INCOME]; }
  float last_year_cost_of_sales() const { return books::cost_of_sales_of(last_year_totals); }
  float get_category_last_year_total(i16 category) const { return last_year_totals[category]; }
  // Entry 119 + i; i = 0 the current month down to -119.
  float get_profit_value(i32 i) const { return month_entry(profit_history, i); }
  float get_operating_profit_value(i32 i) const { return month_entry(operating_profit_history, i); }
  float get_value_c(i32 i) const { return month_entry(revenue_history, i); }
  float get_expense_value(i32 i) const { return month_entry(expense_history, i); }
  float get_spare_value_a(i32 i) const { return month_entry(spare_history_a, i); }
  float get_spare_value_b(i32 i) const { return month_entry(spare_history_b, i); }
  float get_asset_value(i16 kind) const { return asset_values[kind]; }
  // The n closed months before the current one.
  float category_months_sum(i16 category, i32 n) const;
  float cost_of_sales_months_sum(i32 n) const;
  float expenses_months_sum(i32 n) const;
  // The twelve closed months.
  float past_year_profit() const { return past_year(profit_history); }
  float past_year_operating_profit() const { return past_year(operating_profit_history); }
  float past_year_revenue() const { return past_year(revenue_history); }
  float rolling_month_revenue() const;
  float rolling_month_expenses() const;
  float rolling_month_other_income() const;
  float rolling_year_revenue() const;
  float rolling_year_expenses() const;
  float rolling_year_other_income() const;
  float estimated_month_expenses() const;
  float research_progress() const;
  void update_tc_figure();
  // GROUP DEFTC, read by every company's init.
  static float default_tc_figure;

  DynArray firm_list{2, kFirmStep};
  DynArray supplier_list{2, kListStep};
  DynArray perform_group_list{2, kListStep};
  DynArray furni_supplier_list{2, kListStep};

 protected:
  std::vector<SupplierContract> contracts_;

 private:
  static void add_unique_id(DynArray& list, u16 id);
  static bool has_id(const DynArray& list, u16 id);
  static u16 id_at(const DynArray& list, i32 position);
  static float month_entry(const float (&series)[kHistoryMonths], i32 i);
  static float past_year(const float (&series)[kHistoryMonths]);
  i16 sum_members(i16 (FirmState::*series)[kHistoryMonths]) const;
  void book_totals(i16 category, float amount, bool recurring);
  void update_margin();
  void shift_month();
};

class PlayerGroup final : public Group {
 public:
  static constexpr u32 kPlayerSize = 13;

  ~PlayerGroup() override { free_flags(); }
  void post_init() override { init_flags(); }
  void pre_deinit() override { free_flags(); }
  PlayerGroup* as_player_group() override { return this; }
  // Then the 13 bytes and each present flag array as a 16-bit count and
  // its bytes.
  void write(ByteWriter& w) const override;
  bool read(ByteReader& r) override;

  void init_flags();
  void free_flags();
  u8 is_ingredient_known(i32 id) const;
  // Ignores an id outside the ingredient table.
  void learn_ingredient(i32 id);
  bool is_staff_available(i32 id) const;
  void set_staff_available(i32 id);

  std::vector<u8> ingredient_flags;  // by ingredient id; byte 0 unused
  std::vector<u8> staff_flags;       // STAFF record n at n - 1
  bool has_ingredient_flags = false, has_staff_flags = false;
  float training_multiplier = 1.0f;
  u8 enable_all_upgrades = 0;
};

class AiGroup final : public Group {
 public:
  AiGroup* as_ai_group() override { return this; }
  void write(ByteWriter& w) const override;
  bool read(ByteReader& r) override;
};

class GroupArray {
 public:
  GroupArray() = default;
  ~GroupArray() { deinit(); }
  GroupArray(const GroupArray&) = delete;
  GroupArray& operator=(const GroupArray&) = delete;

  void init() {}
  void deinit();
  static std::unique_ptr<Group> factory(u8 kind);
  i16 add_group(u8 kind, const char* name, const char* second_name, ColorRGBA colour);
  void del_group(i32 recno);
  bool is_deleted(i32 recno) const { return groups_.is_deleted(recno); }
  Group* operator[](i32 recno) const { return groups_.get(recno); }
  i32 size() const { return groups_.size(); }

  void next_day(i16 days);
  void next_month();
  void next_year();

  // Saved section 20: the slot frame (i16 count) with each company's kind
  // byte as its selector, then the company; false when they do not fit.
  bool write(ByteWriter& w) const;
  // Into an empty array (refused, untouched, otherwise): refused, the
  // array left empty, for a kind other than 1 or 3, a damaged company or a
  // record number that is not its slot.
  bool read(ByteReader& r);

 private:
  ObjectArray<Group> groups_{1};
};

extern GroupArray group_array;
