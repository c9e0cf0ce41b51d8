#pragma once
// The food menus of the restaurants (global `food_menu_array`): each
// restaurant's dishes (company recipes with a price, an assigned chef and
// the stock set aside for it), beverages, a lunch and a dinner set menu, a
// discount and a background, with 120 months of sales figures. Changes to
// one member's menu spread across its franchise.
#include <memory>
#include <vector>

#include "core/object_array.h"
#include "core/record_layout.h"
#include "platform/types.h"

class Firm;
struct FoodMenuDish;
struct FoodMenuBeverage;
struct InventoryRecord;
struct RecipeInfo;

inline constexpr i32 kMenuMonths = 120;
inline constexpr i32 kThisMenuMonth = kMenuMonths - 1;

// The dish type of a catalogue recipe in a restaurant's cuisine; the
// recipe's own default type without a restaurant.
i32 recipe_type_for_firm(const RecipeInfo& info, const Firm* firm);

struct FoodMenuEntry {
  static constexpr u32 kSize = 12;
  static constexpr u16 kColdDrink = 16;
  static constexpr u16 kHotDrink = 17;

  bool is_beverage() const { return type == kColdDrink || type == kHotDrink; }

  u16 id = 0;    // `recipe_array` record, or a beverage id
  u16 type = 0;  // the dish type in the restaurant, or 16/17 for a beverage
  FoodMenuBeverage* beverage = nullptr;
  FoodMenuDish* dish = nullptr;

  KV_RECORD_MEMBERS
};

// The stored part of a dish, before its stock list.
struct FoodMenuDishHead {
  static constexpr u32 kSize = 858;

  u8 origin = 0;  // 1 put on the menu by the player, 2 through a set menu
  u16 recipe = 0;
  u16 menu = 0;
  float base_price = 0;  // before the discount
  u8 mark = 0;
  u16 unit = 0;  // the chef assigned, 0 none
  u16 rank = 0;
  i32 sales = 0;  // portions since the dish joined the menu
  u16 sold[kMenuMonths] = {};
  u8 rating[kMenuMonths] = {};  // average food rating of the portions sold
  float average_price[kMenuMonths] = {};

  KV_RECORD_MEMBERS
};

struct FoodMenuDish : FoodMenuDishHead {
  static constexpr i32 kMaxStock = 100;

  // The discounted price, rounded down to whole cents.
  float price() const;
  // Capped at 5 x the catalogue price; a negative price becomes 0.
  void set_price(float p);
  // Ignored once 100 are held.
  void add_stock(i32 record);
  i32 stock_count() const { return i32(stock.size()); }
  // Entry i, 1-based; null for a record that is gone.
  InventoryRecord* get_stock(i32 i) const;
  void remove_stock(i32 i);
  // A unit other than the assigned one loses the stock it holds here;
  // otherwise the assignment and the whole stock list are cleared.
  void release_unit(u16 releasing);
  void next_month();

  // The head, then the stock list as a list image.
  void write(ByteWriter& w) const;
  // Refuses a recipe that is not live and more than 100 stock records.
  bool read(ByteReader& r);

  std::vector<u16> stock;  // `inventory_array` records set aside
};

struct FoodMenuBeverage {
  static constexpr u32 kSize = 728;

  float price() const;
  // Kept within 0.2 to 3 times the beverage's base price.
  void set_price(float p);
  void next_month();

  u16 id = 0;
  u16 menu = 0;
  float base_price = 0;
  u16 sold[kMenuMonths] = {};
  float average_price[kMenuMonths] = {};

  KV_RECORD_MEMBERS
};

// The stored part of a set menu, before its entries.
struct FoodMenuSectionHead {
  static constexpr u32 kSize = 844;

  float total = 0;  // the set menu's price
  u16 customers[kMenuMonths] = {};
  u8 rating[kMenuMonths] = {};
  float amount[kMenuMonths] = {};

  KV_RECORD_MEMBERS
};

class FoodMenuSection : public FoodMenuSectionHead {
 public:
  bool can_add(u16 id, bool is_recipe, const Firm* firm) const;
  // 1 when added; the entries stay sorted by type.
  i32 add(u16 id, bool is_recipe, const Firm* firm);
  // The entry of that id and type, searched from the last; 0 when absent.
  i32 find(u16 id, u16 type) const;
  FoodMenuEntry* get(i32 i);
  const FoodMenuEntry* get(i32 i) const { return const_cast<FoodMenuSection*>(this)->get(i); }
  i32 entry_count() const { return i32(entries_.size()); }
  // Its dish's or beverage's price leaves the total.
  void remove_entry(i32 i);
  void recompute_total();
  float ingredient_cost_total() const;
  // What the entries' dishes and beverages cost ordered one by one.
  float price_sum() const;
  float average_current_rating() const;
  void next_month();
  // Drops the entries and the total; the histories stay.
  void clear();

  void write(ByteWriter& w) const;
  // Refuses an entry type outside 1 to 17; the references stay unset.
  bool read(ByteReader& r);

 private:
  std::vector<FoodMenuEntry> entries_;
};

// The stored header of a menu.
struct FoodMenuHead {
  static constexpr u32 kSize = 12;

  u16 record = 0;
  u16 firm = 0;  // the restaurant's occupier record
  u16 discount = 0;
  u16 background = 0;  // `food_menu_bg_res` record
  u16 setting1 = 1;
  u16 setting2 = 1;

  KV_RECORD_MEMBERS
};

class FoodMenu : public FoodMenuHead {
 public:
  static constexpr i32 kLunch = 1;
  static constexpr i32 kDinner = 2;

  // The first background that suits the theme, else background 1.
  void init(u16 firm_record, i32 theme);
  // The restaurant; null when it is gone.
  Firm* get_firm() const;

  i32 dish_count() const { return i32(dishes_.size()); }
  FoodMenuDish* get_dish(i32 i) const;
  // The dish of a `recipe_array` record, from the last; 0 when absent.
  i32 find_dish(u16 recipe) const;
  i32 find_dish_by_recipe_res(u16 catalogue_id) const;
  i32 beverage_count() const { return i32(beverages_.size()); }
  FoodMenuBeverage* get_beverage(i32 i) const;
  i32 find_beverage(u16 id) const;
  bool is_empty() const;
  // Section 1 (lunch) or 2 (dinner); null otherwise.
  FoodMenuSection* section(i32 number);
  const FoodMenuSection* section(i32 number) const { return const_cast<FoodMenu*>(this)->section(number); }

  i32 count_dishes_with(u32 tag) const;
  i32 count_dishes_of_type(i32 type) const;

  // The dish's index. A dish already on the menu takes the new figures
  // and loses its stock.
  i32 add_dish(u16 recipe, float price, u8 origin, u8 mark, u16 unit);
  void remove_dish(i32 i, bool no_spread);
  i32 add_beverage(u16 id, float price);
  void remove_beverage(i32 i, bool no_spread);
  // 1 when the section took it.
  i32 add_to_section(i32 number, u16 id, bool is_recipe);
  void remove_from_section(i32 number, u16 id, u16 type, bool no_spread);
  void copy_from(i32 menu_record);
  void spread_to_franchise();
  // Equal sales share a rank.
  void rank_dishes();
  void next_month();
  float apply_discount(float price) const;

  // A dish sold: a rating or price below 0 is the recipe's own rating or
  // the dish's price; an uncounted sale adds to the sales total alone.
  void record_dish_sale(i32 i, i32 rating, float price, bool counted, bool rank);
  void record_beverage_sale(i32 i, float price, bool counted);

  // The header, the two counts, the dishes, the beverages, then the lunch
  // and the dinner set menu; the set menus' references are rebuilt.
  void write(ByteWriter& w) const;
  bool read(ByteReader& r);

 private:
  // The other menus of the restaurant's franchise.
  std::vector<FoodMenu*> franchise_menus() const;
  void link_section_entries();

  FoodMenuSection lunch_;
  FoodMenuSection dinner_;
  std::vector<std::unique_ptr<FoodMenuDish>> dishes_;
  std::vector<std::unique_ptr<FoodMenuBeverage>> beverages_;
};

class FoodMenuArray {
 public:
  FoodMenuArray() : slots_(13) {}
  ~FoodMenuArray() { deinit(); }
  FoodMenuArray(const FoodMenuArray&) = delete;
  FoodMenuArray& operator=(const FoodMenuArray&) = delete;

  i32 add(u16 firm_record, i32 theme);
  void del(i32 record);
  void next_month();
  FoodMenu* operator[](i32 record) const { return slots_.get(record); }
  bool is_deleted(i32 record) const { return slots_.is_deleted(record); }
  i32 size() const { return slots_.size(); }
  void deinit();

  // The slot frame (i16 count) over the menus; false when they do not fit
  // the count.
  bool write(ByteWriter& w) const;
  // All or nothing: a refused section leaves the array empty.
  bool read(ByteReader& r);

 private:
  ObjectArray<FoodMenu> slots_;
};

extern FoodMenuArray food_menu_array;

// GAMEPLAY MCOUNTER (at least 1: the most sales a dish's averages count)
// and FOODRATI NOSKILL (the skill of a dish cooked without a chef), read on
// first use and kept until reset: by the game when it loads GAMEPLAY.RES,
// by tests when they change it.
namespace food_constants {
i32 sale_count_cap();
i32 no_skill();
void reset();
}  // namespace food_constants
