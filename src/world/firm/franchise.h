#pragma once
// Franchises (global `franchise_array`): chains of restaurants of one
// company that share a name, budgets and joint books. Each keeps the
// restaurant's account block and monthly statistics for the chain as a
// whole; callers book every member's amounts here too.
#include "core/dyn_array.h"
#include "core/object_array.h"
#include "core/record_layout.h"
#include "world/firm/account_book.h"
#include "world/firm/firm_types.h"

struct FirmState;

// The franchise's stored block, laid out field by field as it is saved.
struct FranchiseState : MonthlySeries {
  static constexpr u32 kSize = 14660;
  static constexpr u32 kNameSize = 65;

  u16 recno = 0;
  u16 group_recno = 0;
  float revenue_history[kHistoryMonths] = {};
  float expense_history[kHistoryMonths] = {};
  float month_totals[kFinanceCategories] = {};
  float year_totals[kFinanceCategories] = {};
  float last_month_totals[kFinanceCategories] = {};
  float last_year_totals[kFinanceCategories] = {};
  float asset_values[kAssetKinds] = {};
  float recurring_today[kFinanceCategories] = {};
  float recurring_assets_today[kAssetKinds] = {};
  i16 member_history[kHistoryMonths] = {};
  i16 share_history[kHistoryMonths] = {};  // whole part of the members' share per city
  float category_history[kFinanceCategories][kHistoryMonths] = {};
  float training_budget = 0;
  float advertising_budget = 0;
  u8 setting_a = 0;
  u8 setting_b = 0;  // the members' percentage setting
  i8 appeal = 0;
  char name[kNameSize] = {};

  KV_RECORD_MEMBERS
};

class Franchise : public FranchiseState, public AccountBook<Franchise> {
 public:
  static constexpr i32 kMemberStep = 10;

  // ---- members ----
  void add_firm(u16 occupier);
  void remove_firm(i32 position);
  i32 firm_count() const { return member_list.size(); }
  u16 get_firm_recno(i32 position) const;
  // Null for an occupier that is gone or no restaurant.
  Firm* get_firm(i32 position) const;
  // The company of member 1, 0 without members.
  u16 get_group() const;
  // True when the last member's company is a rival, and without members.
  bool is_rival() const;

  // ---- budgets: every member gets the same ----
  void set_training_budget(float amount);
  void set_advertising_budget(float amount);
  // Gives every member the advertising and books it as category 7 for the
  // member, the franchise and the member's player company.
  void apply_advertising(float amount, i32 bonus);
  // The members' occupancy weighted by their seats; 0 without seats.
  float average_occupancy() const;

  // ---- books beyond the account block ----
  float estimated_month_expenses() const { return 0; }
  // 0..100: how alike the members' food, service and environment ratings are.
  i32 consistency_rating() const;

  // ---- statistics ----
  // After a member joined: the members' ratings, member 1's appeal and
  // satisfaction, the sums and member 1's ratios.
  void refresh();
  void sum_customers();
  void sum_seats();
  void sum_dishes();
  void sum_drinks();
  void sum_staff();
  // The members' means that their rating and figure steps keep current:
  // the ratings, satisfaction, appeal, seat occupancy and hourly profit.
  void update_rating_means();
  // The summed shares over the cities the members stand in; 0, storing
  // nothing, without members.
  float update_market_share();
  void update_average_spend();
  void update_customers_per_seat();
  void update_percour();

  void close_day(i32 days);
  void close_month();
  void close_year();

  // The block, then the member list's image.
  void write(ByteWriter& w) const;
  bool read(ByteReader& r);

  DynArray member_list{2, kMemberStep};

 private:
  i16 sum_members(i16 (FirmState::*series)[kHistoryMonths]) const;
};

class FranchiseArray {
 public:
  static constexpr i32 kGrowth = 20;

  FranchiseArray() = default;
  ~FranchiseArray() { deinit(); }
  FranchiseArray(const FranchiseArray&) = delete;
  FranchiseArray& operator=(const FranchiseArray&) = delete;

  void init() {}
  void deinit();
  // Founds a franchise from the restaurant, which becomes its first member.
  // The company is the restaurant's own; `group` only when it has none.
  i32 add(u16 occupier, u16 group);
  void del(i32 recno);
  Franchise* operator[](i32 recno) const { return franchises_.get(recno); }
  bool is_deleted(i32 recno) const { return franchises_.is_deleted(recno); }
  i32 size() const { return franchises_.size(); }

  void next_day(i32 days);
  void next_month();
  void next_year();

  // Saved section 18: the slot frame (u32 count, at most 32,767 slots)
  // over the franchises; false when they do not fit.
  bool write(ByteWriter& w) const;
  // Into an empty array (refused, untouched, otherwise): refused, the
  // array left empty, for a damaged franchise or member list, or a record
  // number that is not its slot.
  bool read(ByteReader& r);

 private:
  ObjectArray<Franchise> franchises_{kGrowth};
};

extern FranchiseArray franchise_array;
