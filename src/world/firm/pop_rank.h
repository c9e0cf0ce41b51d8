#pragma once
// The popularity ranking (global `pop_rank`): every chef of the staff
// table ranked by popularity, and the recipes the cooking contests made
// known ranked by rating. A list is sorted again before it is read once
// something it is ranked by has changed. Positions are 1-based, 1 best.
#include <vector>

#include "platform/bytes.h"
#include "world/food/food_types.h"

class PopRank {
 public:
  static constexpr u32 kSize = 15;
  static constexpr i16 kChefRole = 2;

  // Every chef of the staff table without a unique model, in record
  // order, then sorted.
  void init();
  void deinit();

  // ---- chefs: staff record numbers ----
  i32 add_chef(u16 staff);
  void remove_chef(i32 position);
  // Sorts first when marked; null outside 1..count.
  const u16* get_chef(i32 position);
  void sort_chefs();
  i32 chef_count() const { return i32(chefs_.size()); }
  // The hired chef's unit record, 0 while the person is not hired.
  u16 get_unit(u16 staff) const;
  // The hired chef's byte, else the staff record's own; signed.
  i8 chef_popularity(u16 staff) const;
  // The hired chef's history text i (1-based, newest first); null for a
  // chef that is not hired or has fewer texts.
  const char* chef_figure(u16 staff, i32 i) const;
  // The rank of the chef that unit is, 0 for a unit that is no chef.
  i32 find_unit(u16 unit);
  void mark_chefs_unsorted() { chef_unsorted_ = 1; }

  // ---- recipes: recipe record numbers ----
  i32 add(u16 recipe);
  void remove_recipe(i32 position);
  const u16* get_recipe(i32 position);
  void sort_recipes();
  i32 recipe_count() const { return i32(recipes_.size()); }
  // The rank of that recipe, 0 when it is not listed.
  i32 find(u16 recipe);
  // The company recipe of an entry; null once deleted.
  const Recipe* get_recipe_object(u16 recipe) const;
  // The whole part of the recipe's rating.
  i8 recipe_rating(u16 recipe) const;
  // The recipe's history text i; null when it has fewer.
  const char* recipe_figure(u16 recipe, i32 i) const;
  void mark_recipes_unsorted() { recipe_unsorted_ = 1; }

  bool chefs_unsorted() const { return chef_unsorted_ != 0; }
  bool recipes_unsorted() const { return recipe_unsorted_ != 0; }

  // Saved section 38: the 15 bytes, then each present list as a u32 byte
  // count and its entries.
  void write(ByteWriter& w) const;
  // Refused (false, the ranking as it was) for negative counts, a byte
  // count that is not twice its list's count, or a short section.
  bool read(ByteReader& r);

 private:
  std::vector<u16> chefs_;
  std::vector<u16> recipes_;
  u8 chef_unsorted_ = 0;
  u8 recipe_unsorted_ = 0;
};

extern PopRank pop_rank;
