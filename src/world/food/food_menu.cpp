/*
 * Keeps each restaurant's menu: its dishes and beverages, the lunch and dinner sections built from
 * them, their prices, and their monthly sales figures. FoodMenuArray holds the menus by record
 * number, and a dish or beverage finds its discount by looking its menu up there. A FoodMenu owns
 * its dishes and beverages while section entries only point at them, so entries must leave the
 * sections before the object they name is destroyed. Removals, and prices on request, spread to
 * the other menus of a franchise. Saved entries carry ids and types, and loading ends by linking
 * them to their objects again.
 */
#include "world/food/food_menu.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "game/tables/beverage_res.h"
#include "game/tables/food_menu_bg_res.h"
#include "game/tables/game_play_res.h"
#include "game/tables/recipe_res.h"
#include "world/city/occupier.h"
#include "world/city/occupier_array.h"
#include "world/firm/firm.h"
#include "world/firm/franchise.h"
#include "world/food/inventory_array.h"
#include "world/food/list_image.h"
#include "world/food/recipe_array.h"

// Of an entry only the id and type are saved as fields; link_section_entries finds its dish or
// beverage pointer again after loading.
#define KV_FOOD_MENU_ENTRY_LAYOUT(F, Z) \
  F(0, id)                              \
  F(2, type)                            \
  Z(4, 4)                               \
  Z(8, 4)
KV_RECORD_DEFINE(FoodMenuEntry, FoodMenuEntry::kSize, KV_FOOD_MENU_ENTRY_LAYOUT)

#define KV_FOOD_MENU_DISH_LAYOUT(F, Z) \
  F(0, origin)                         \
  F(1, recipe)                         \
  F(3, menu)                           \
  F(5, base_price)                     \
  F(9, mark)                           \
  F(10, unit)                          \
  F(12, rank)                          \
  F(14, sales)                         \
  F(18, sold)                          \
  F(258, rating)                       \
  F(378, average_price)
KV_RECORD_DEFINE(FoodMenuDishHead, FoodMenuDishHead::kSize, KV_FOOD_MENU_DISH_LAYOUT)

#define KV_FOOD_MENU_BEVERAGE_LAYOUT(F, Z) \
  F(0, id)                                 \
  F(2, menu)                               \
  F(4, base_price)                         \
  F(8, sold)                               \
  F(248, average_price)
KV_RECORD_DEFINE(FoodMenuBeverage, FoodMenuBeverage::kSize, KV_FOOD_MENU_BEVERAGE_LAYOUT)

#define KV_FOOD_MENU_SECTION_LAYOUT(F, Z) \
  F(0, total)                             \
  F(4, customers)                         \
  F(244, rating)                          \
  F(364, amount)
KV_RECORD_DEFINE(FoodMenuSectionHead, FoodMenuSectionHead::kSize, KV_FOOD_MENU_SECTION_LAYOUT)

#define KV_FOOD_MENU_HEAD_LAYOUT(F, Z) \
  F(0, record)                         \
  F(2, firm)                           \
  F(4, discount)                       \
  F(6, background)                     \
  F(8, setting1)                       \
  F(10, setting2)
KV_RECORD_DEFINE(FoodMenuHead, FoodMenuHead::kSize, KV_FOOD_MENU_HEAD_LAYOUT)

FoodMenuArray food_menu_array;

namespace {

constexpr i32 kStockStep = 10;
// The highest type a loaded section entry may carry; types start at 1.
constexpr i32 kEntryTypes = FoodMenuEntry::kHotDrink;

// The oldest month is at index 0 and the current one at the end, so 5, 7, 9 becomes 7, 9, 0.
// Copying forward is sound here because the target starts before the source.
template <typename T, size_t N>
void drop_oldest_menu_month(T (&months)[N]) {
  std::copy(months + 1, months + N, months);
  months[N - 1] = T{};
}

// On whole cents, so an exact price (10.00 at 25 % is 7.50) is not lost to
// float rounding; rounded down.
float discounted_price(float price, u16 discount) {
  // A price read from a damaged file may be too large for cents (or no
  // number at all): it is discounted as it is.
  if (!(std::fabs(price) < 1e12f)) return discount ? price * float(100 - i32(discount)) / 100 : price;
  long long cents = std::llround(double(price) * 100.0);
  // Integer division drops the part of a cent: 9.99 at 25 % is 999 * 75 / 100 = 749 cents, or
  // 7.49.
  if (discount) cents = cents * (100 - i32(discount)) / 100;
  return float(double(cents) / 100.0);
}

// A dish or beverage whose menu number names no live menu is priced without a discount.
u16 menu_discount(u16 menu) {
  const FoodMenu* m = food_menu_array[menu];
  return m ? m->discount : 0;
}

// Customers' averages count at most MCOUNTER sales of a month.
i32 menu_sale_weight(i32 sold) { return std::clamp(sold, 1, food_constants::sale_count_cap()); }

// Each constant is read from the game play table at its first use and kept. After that table is
// loaded anew, reset must run, or the old values stay in force.
struct KeptFoodConstants {
  std::optional<i32> sale_count_cap, no_skill;
};
KeptFoodConstants kept_food_constants;

}  // namespace

i32 food_constants::sale_count_cap() {
  auto& slot = kept_food_constants.sale_count_cap;
  // The lower bound of 1 keeps the limits in menu_sale_weight in order, since std::clamp needs its
  // low limit not to exceed its high one.
  if (!slot) slot = std::max(1, gameplay_int(game_play_res.value("GAMEPLAY", "MCOUNTER")));
  return *slot;
}

i32 food_constants::no_skill() {
  auto& slot = kept_food_constants.no_skill;
  if (!slot) slot = i32(gameplay_real(game_play_res.value("FOODRATI", "NOSKILL")));
  return *slot;
}

void food_constants::reset() { kept_food_constants = KeptFoodConstants{}; }

// The same recipe can count as a different type in restaurants of different cuisine, so code that
// needs a type passes the firm along.
i32 recipe_type_for_firm(const RecipeInfo& info, const Firm* firm) {
  return firm ? info.type_for_class(firm->cuisine_class) : info.default_type();
}

// ---- dishes and beverages ----

float FoodMenuDish::price() const { return discounted_price(base_price, menu_discount(menu)); }

// The limit is five times the catalogue price, taken before any discount: with a catalogue price
// of 8, asking 50 gives 40. When the recipe is gone only the lower bound of 0 applies.
void FoodMenuDish::set_price(float p) {
  if (const Recipe* r = recipe_array[recipe]) p = std::min(p, 5 * recipe_res[r->catalogue_id].price);
  base_price = std::max(p, 0.0f);
}

// Once the list holds kMaxStock records a further one is dropped without notice to the caller.
void FoodMenuDish::add_stock(i32 record) {
  if (stock_count() < kMaxStock) stock.push_back(u16(record));
}

InventoryRecord* FoodMenuDish::get_stock(i32 i) const {
  return i >= 1 && i <= stock_count() ? inventory_array[stock[size_t(i - 1)]] : nullptr;
}

void FoodMenuDish::remove_stock(i32 i) {
  if (i >= 1 && i <= stock_count()) stock.erase(stock.begin() + (i - 1));
}

// Three cases: with no unit assigned nothing happens; another unit takes only the stock records it
// holds and the assigned unit stays; the assigned unit itself, or 0, clears the unit and the whole
// stock list.
void FoodMenuDish::release_unit(u16 releasing) {
  if (!unit) return;
  if (releasing && releasing != unit) {
    std::erase_if(stock, [releasing](u16 record) {
      const InventoryRecord* held = inventory_array[record];
      return held && held->holder == releasing;
    });
    return;
  }
  unit = 0;
  stock.clear();
}

void FoodMenuDish::next_month() {
  drop_oldest_menu_month(sold);
  drop_oldest_menu_month(rating);
  drop_oldest_menu_month(average_price);
}

void FoodMenuDish::write(ByteWriter& w) const {
  FoodMenuDishHead::write(w);
  write_list_image(w, stock, kStockStep);
}

bool FoodMenuDish::read(ByteReader& r) {
  // Recipes must be loaded before menus, because a dish whose recipe counts as deleted is refused.
  return FoodMenuDishHead::read(r) && !recipe_array.is_deleted(recipe) && read_list_image(r, stock, kMaxStock);
}

float FoodMenuBeverage::price() const { return discounted_price(base_price, menu_discount(menu)); }

// The price is held between a fifth and three times the table price: a beverage listed at 2 can
// cost from 0.40 to 6. An id without a table record has a base of 0, which forces the price to 0.
void FoodMenuBeverage::set_price(float p) {
  const float base = beverage_res.has_id(id) ? beverage_res[id].price : 0;
  base_price = std::clamp(p, 0.2f * base, 3 * base);
}

void FoodMenuBeverage::next_month() {
  drop_oldest_menu_month(sold);
  drop_oldest_menu_month(average_price);
}

// ---- set menus ----

bool FoodMenuSection::can_add(u16 id, bool is_recipe, const Firm* firm) const {
  if (!firm) return false;
  i32 type = 0;
  if (is_recipe) {
    const Recipe* recipe = recipe_array[id];
    if (!recipe) return false;
    const RecipeInfo& info = recipe_res[recipe->catalogue_id];
    // A recipe is admitted only if it has an entry for the firm's cuisine; beverages are instead
    // admitted by the group of that cuisine.
    if (!info.find_class(firm->cuisine_class)) return false;
    type = recipe_type_for_firm(info, firm);
    // The drink types are the beverages'.
    if (!RecipeRes::is_valid_type(type)) return false;
  } else {
    if (!beverage_res.has_id(id) || RecipeRes::class_group(firm->cuisine_class) != 1) return false;
    type = beverage_res[id].recipe_type;
  }
  // The type is used as an index into the type table just below, so it must lie within it.
  if (type < 1 || type > recipe_res.type_table_count()) return false;
  const auto same_type =
      std::count_if(entries_.begin(), entries_.end(), [type](const FoodMenuEntry& e) { return e.type == type; });
  // The count is taken before the new entry is added, hence the strict comparison: with a limit of
  // 2, a section that already has two of the type refuses a third.
  return same_type < recipe_res.get_type(type).max_dishes;
}

// Only the id and type are set here. The pointer to the dish or beverage and the change to total
// are left to FoodMenu::add_to_section.
i32 FoodMenuSection::add(u16 id, bool is_recipe, const Firm* firm) {
  if (!can_add(id, is_recipe, firm)) return 0;
  FoodMenuEntry e;
  e.id = id;
  e.type = u16(is_recipe ? recipe_type_for_firm(recipe_res[recipe_array[id]->catalogue_id], firm)
                         : beverage_res[id].recipe_type);
  entries_.push_back(e);
  // Entries stay ordered by type, and the stable sort keeps those of one type in the order they
  // were added.
  std::stable_sort(entries_.begin(), entries_.end(),
                   [](const FoodMenuEntry& a, const FoodMenuEntry& b) { return a.type < b.type; });
  return 1;
}

// The type is compared as well, because a recipe and a beverage can have the same id number.
i32 FoodMenuSection::find(u16 id, u16 type) const {
  for (i32 i = entry_count(); i >= 1; --i)
    if (entries_[size_t(i - 1)].id == id && entries_[size_t(i - 1)].type == type) return i;
  return 0;
}

FoodMenuEntry* FoodMenuSection::get(i32 i) { return i >= 1 && i <= entry_count() ? &entries_[size_t(i - 1)] : nullptr; }

// The present price of the linked dish or beverage comes off the total, so this has to run while
// that object still exists.
void FoodMenuSection::remove_entry(i32 i) {
  const FoodMenuEntry* e = get(i);
  if (!e) return;
  if (e->dish)
    total -= e->dish->price();
  else if (e->beverage)
    total -= e->beverage->price();
  entries_.erase(entries_.begin() + (i - 1));
}

// Overwrites total with the sum of the present prices, so a set price that differed from that sum
// is lost. An entry without a linked object adds nothing.
void FoodMenuSection::recompute_total() {
  total = 0;
  for (const FoodMenuEntry& e : entries_) total += e.dish ? e.dish->price() : e.beverage ? e.beverage->price() : 0;
}

// Costs are looked up by id rather than through the pointers, so entries that are not linked yet
// are counted as well.
float FoodMenuSection::ingredient_cost_total() const {
  float sum = 0;
  for (const FoodMenuEntry& e : entries_)
    if (e.is_beverage())
      sum += beverage_res.has_id(e.id) ? beverage_res[e.id].cost : 0;
    else if (const Recipe* r = recipe_array[e.id])
      sum += r->ingredient_cost();
  return sum;
}

// Gives the sum recompute_total would store but leaves total alone, so the two can be compared.
float FoodMenuSection::price_sum() const {
  float sum = 0;
  for (const FoodMenuEntry& e : entries_) sum += e.dish ? e.dish->price() : e.beverage ? e.beverage->price() : 0;
  return sum;
}

// Beverages do not take part. A dish rated 0 this month does: ratings of 80 and 0 average to 40. A
// section without dishes gives 0.
float FoodMenuSection::average_current_rating() const {
  i32 sum = 0, dishes = 0;
  for (const FoodMenuEntry& e : entries_)
    if (!e.is_beverage() && e.dish) {
      sum += e.dish->rating[kThisMenuMonth];
      ++dishes;
    }
  return dishes ? float(sum) / float(dishes) : 0;
}

void FoodMenuSection::next_month() {
  drop_oldest_menu_month(customers);
  drop_oldest_menu_month(rating);
  drop_oldest_menu_month(amount);
}

// The monthly figures for customers, rating and amount are kept; only the entries and the total
// go.
void FoodMenuSection::clear() {
  entries_.clear();
  total = 0;
}

void FoodMenuSection::write(ByteWriter& w) const {
  FoodMenuSectionHead::write(w);
  w.put_i16(i16(entry_count()));
  for (const FoodMenuEntry& e : entries_) e.write(w);
}

bool FoodMenuSection::read(ByteReader& r) {
  if (!FoodMenuSectionHead::read(r)) return false;
  const i16 count = r.take_i16();
  // The size is checked before the vector is made, so a damaged count cannot ask for more entries
  // than the section has bytes for.
  if (!r.ok() || count < 0 || !r.has(size_t(count) * FoodMenuEntry::kSize)) return false;
  // Entries go into a local vector and replace the old ones only when all have passed. The head
  // fields are already overwritten by then.
  std::vector<FoodMenuEntry> entries(static_cast<size_t>(count));
  for (FoodMenuEntry& e : entries)
    if (!e.read(r) || e.type < 1 || e.type > kEntryTypes) return false;
  entries_ = std::move(entries);
  return true;
}

// ---- the menu ----

void FoodMenu::init(u16 firm_record, i32 theme) {
  firm = firm_record;
  // Background 1 stays when no record admits the firm type; otherwise the lowest id that does is
  // taken.
  background = 1;
  for (i32 id = 1; id <= food_menu_bg_res.count(); ++id)
    if (food_menu_bg_res.allows_firm_type(id, theme)) {
      background = u16(id);
      break;
    }
}

Firm* FoodMenu::get_firm() const {
  Occupier* o = occupier_array[firm];
  return o ? o->as_firm() : nullptr;
}

FoodMenuDish* FoodMenu::get_dish(i32 i) const {
  return i >= 1 && i <= dish_count() ? dishes_[size_t(i - 1)].get() : nullptr;
}

// The 0 for a missing dish can go straight into get_dish, which answers it with null; add_dish and
// link_section_entries rely on this.
i32 FoodMenu::find_dish(u16 recipe) const {
  for (i32 i = dish_count(); i >= 1; --i)
    if (dishes_[size_t(i - 1)]->recipe == recipe) return i;
  return 0;
}

// Compares the catalogue id behind each dish's recipe rather than the recipe record number; a dish
// whose recipe is gone is passed over.
i32 FoodMenu::find_dish_by_recipe_res(u16 catalogue_id) const {
  for (i32 i = dish_count(); i >= 1; --i)
    if (const Recipe* r = recipe_array[dishes_[size_t(i - 1)]->recipe]; r && r->catalogue_id == catalogue_id) return i;
  return 0;
}

FoodMenuBeverage* FoodMenu::get_beverage(i32 i) const {
  return i >= 1 && i <= beverage_count() ? beverages_[size_t(i - 1)].get() : nullptr;
}

i32 FoodMenu::find_beverage(u16 id) const {
  for (i32 i = beverage_count(); i >= 1; --i)
    if (beverages_[size_t(i - 1)]->id == id) return i;
  return 0;
}

bool FoodMenu::is_empty() const {
  return dishes_.empty() && beverages_.empty() && lunch_.entry_count() == 0 && dinner_.entry_count() == 0;
}

// Numbers other than kLunch and kDinner give null, so a number from outside must be checked as
// add_to_section does.
FoodMenuSection* FoodMenu::section(i32 number) {
  return number == kLunch ? &lunch_ : number == kDinner ? &dinner_ : nullptr;
}

i32 FoodMenu::count_dishes_with(u32 tag) const {
  return i32(std::count_if(dishes_.begin(), dishes_.end(), [tag](const auto& d) {
    const Recipe* r = recipe_array[d->recipe];
    return r && r->tag == tag;
  }));
}

i32 FoodMenu::count_dishes_of_type(i32 type) const {
  const Firm* f = get_firm();
  return i32(std::count_if(dishes_.begin(), dishes_.end(), [f, type](const auto& d) {
    const Recipe* r = recipe_array[d->recipe];
    return r && recipe_type_for_firm(recipe_res[r->catalogue_id], f) == type;
  }));
}

// The restaurant's food rating takes the recipe's rating without counting
// it as a sample; its exclusivity and price level follow the menu.
i32 FoodMenu::add_dish(u16 recipe, float price, u8 origin, u8 mark, u16 unit) {
  price = std::max(price, 0.0f);
  i32 i = find_dish(recipe);
  FoodMenuDish* d = get_dish(i);
  // A recipe already on the menu keeps its dish object, position, rank and sales, and so the
  // entries pointing at it stay good. Only the values set below are replaced.
  if (!d) {
    dishes_.push_back(std::make_unique<FoodMenuDish>());
    d = dishes_.back().get();
    d->recipe = recipe;
    d->menu = record;
    // A new dish starts last: the fourth on the menu gets rank 4 until rank_dishes next runs.
    d->rank = u16(dish_count());
    i = dish_count();
  }
  d->origin = origin;
  d->base_price = price;
  d->mark = mark;
  d->unit = unit;
  d->stock.clear();
  if (Firm* f = get_firm()) {
    const Recipe* r = recipe_array[recipe];
    f->add_food_rating(float(r ? r->food_rating(0, 0, 1) : 0), true);
    f->calc_exclusivity();
    f->calc_price_level();
  }
  return i;
}

void FoodMenu::remove_dish(i32 i, bool no_spread) {
  const FoodMenuDish* d = get_dish(i);
  if (!d) return;
  // The number is copied out because the dish object is destroyed further down, while the
  // franchise loop still needs it.
  const u16 recipe = d->recipe;
  // This must come before the erase: entries hold a plain pointer to the dish, and remove_entry
  // reads its price to correct the total.
  for (FoodMenuSection* s : {&lunch_, &dinner_})
    for (i32 j = s->entry_count(); j >= 1; --j)
      if (const FoodMenuEntry* e = s->get(j); !e->is_beverage() && e->id == recipe) {
        s->remove_entry(j);
        break;
      }
  // Passing true on keeps each member from spreading the removal in its turn, which would have the
  // menus calling one another without end.
  if (!no_spread)
    for (FoodMenu* m : franchise_menus())
      if (const i32 there = m->find_dish(recipe)) m->remove_dish(there, true);
  dishes_.erase(dishes_.begin() + (i - 1));
  // Taking a dish out can leave a gap in the ranks, so they are worked out again from the sales.
  rank_dishes();
  if (Firm* f = get_firm()) f->calc_price_level();
}

// A beverage that is already listed only gets the new price. The price is stored as given, without
// the limits of FoodMenuBeverage::set_price.
i32 FoodMenu::add_beverage(u16 id, float price) {
  if (const i32 i = find_beverage(id)) {
    beverages_[size_t(i - 1)]->base_price = price;
    return i;
  }
  auto b = std::make_unique<FoodMenuBeverage>();
  b->id = id;
  b->menu = record;
  b->base_price = price;
  beverages_.push_back(std::move(b));
  return beverage_count();
}

// Follows the order of remove_dish: section entries first, then the franchise members, then the
// object itself.
void FoodMenu::remove_beverage(i32 i, bool no_spread) {
  const FoodMenuBeverage* b = get_beverage(i);
  if (!b) return;
  const u16 id = b->id;
  for (FoodMenuSection* s : {&lunch_, &dinner_})
    for (i32 j = s->entry_count(); j >= 1; --j)
      if (const FoodMenuEntry* e = s->get(j); e->is_beverage() && e->id == id) {
        s->remove_entry(j);
        break;
      }
  if (!no_spread)
    for (FoodMenu* m : franchise_menus())
      if (const i32 there = m->find_beverage(id)) m->remove_beverage(there, true);
  beverages_.erase(beverages_.begin() + (i - 1));
}

i32 FoodMenu::add_to_section(i32 number, u16 id, bool is_recipe) {
  FoodMenuSection* s = section(number);
  if (!s || !s->add(id, is_recipe, get_firm())) return 0;
  FoodMenuEntry* e = nullptr;
  // The sort in add may have moved the new entry, so it is searched for. The stable sort puts it
  // behind an older one with the same id and type, and a search from the end meets it first.
  for (i32 j = s->entry_count(); j >= 1 && !e; --j) {
    FoodMenuEntry* at = s->get(j);
    if (at->id == id && at->is_beverage() != is_recipe) e = at;
  }
  if (!is_recipe) {
    i32 k = find_beverage(id);
    // Something offered in a set must also be on the menu itself, so a missing beverage is added
    // at its table price and, below, a missing dish at its recipe's price.
    if (!k) k = add_beverage(id, beverage_res[id].price);
    e->dish = nullptr;
    e->beverage = get_beverage(k);
    // The total grows by the discounted price, the same figure remove_entry takes off again.
    s->total += e->beverage->price();
  } else {
    i32 k = find_dish(id);
    if (!k) k = add_dish(id, recipe_array[id]->price, 2, 0, 0);
    e->beverage = nullptr;
    e->dish = get_dish(k);
    s->total += e->dish->price();
  }
  return 1;
}

// Only the section entry goes; the dish or beverage stays on the menu. Members are told with
// no_spread set, so the removal does not come back.
void FoodMenu::remove_from_section(i32 number, u16 id, u16 type, bool no_spread) {
  FoodMenuSection* s = section(number);
  const i32 j = s ? s->find(id, type) : 0;
  if (!j) return;
  if (!no_spread)
    for (FoodMenu* m : franchise_menus()) m->remove_from_section(number, id, type, true);
  s->remove_entry(j);
}

// From a copy of the source taken first: removing this menu's dishes
// spreads to the franchise and would empty a source that is a member.
void FoodMenu::copy_from(i32 menu_record) {
  const FoodMenu* source = food_menu_array[menu_record];
  if (!source || source == this) return;
  // The cook's unit, the stock, and the sales figures are not copied, so the copied dishes start
  // without them.
  struct DishCopy {
    u16 recipe;
    float price;
    u8 origin, mark;
  };
  struct EntryCopy {
    u16 id;
    bool is_recipe;
  };
  std::vector<DishCopy> dishes;
  for (const auto& d : source->dishes_) dishes.push_back({d->recipe, d->base_price, d->origin, d->mark});
  std::vector<std::pair<u16, float>> beverages;
  for (const auto& b : source->beverages_) beverages.emplace_back(b->id, b->base_price);
  std::vector<EntryCopy> entries[2];
  // Totals are kept apart because a section's total may differ from the sum of its prices.
  float totals[2] = {source->lunch_.total, source->dinner_.total};
  for (i32 n : {kLunch, kDinner}) {
    const FoodMenuSection& s = *source->section(n);
    for (i32 j = 1; j <= s.entry_count(); ++j) entries[n - 1].push_back({s.get(j)->id, !s.get(j)->is_beverage()});
  }
  const u16 source_background = source->background, source_setting1 = source->setting1;
  const u16 source_setting2 = source->setting2;

  while (dish_count()) remove_dish(dish_count(), false);
  // Unlike the dishes above, beverages are dropped here without spreading to the franchise. The
  // sections are emptied right after, since their entries may still point at the destroyed
  // objects.
  beverages_.clear();
  lunch_.clear();
  dinner_.clear();
  background = source_background;
  setting1 = source_setting1;
  setting2 = source_setting2;
  for (const DishCopy& d : dishes)
    if (recipe_array[d.recipe]) add_dish(d.recipe, d.price, d.origin, d.mark, 0);
  // Dishes and beverages return before the sections are filled, so add_to_section finds them with
  // their copied prices instead of adding them at list price.
  for (const auto& [id, price] : beverages) add_beverage(id, price);
  for (i32 n : {kLunch, kDinner}) {
    for (const EntryCopy& e : entries[n - 1]) add_to_section(n, e.id, e.is_recipe);
    // add_to_section has been summing prices. If they come to 24 while the source sold the set at
    // 20, this puts the 20 back.
    section(n)->total = totals[n - 1];
  }
}

// Members from the last, each list from its last entry; the owner's own
// menu is priced again too.
void FoodMenu::spread_to_franchise() {
  // Spreading only adds and reprices: dishes, beverages and entries that a member has beyond this
  // menu's stay where they are.
  const std::vector<FoodMenu*> members = franchise_menus();
  if (members.empty()) return;
  for (auto it = members.rbegin(); it != members.rend(); ++it) {
    FoodMenu* m = *it;
    m->background = background;
    m->discount = discount;
    m->setting1 = setting1;
    m->setting2 = setting2;
    for (auto d = dishes_.rbegin(); d != dishes_.rend(); ++d)
      if (FoodMenuDish* there = m->get_dish(m->find_dish((*d)->recipe))) {
        there->base_price = (*d)->base_price;
        there->mark = (*d)->mark;
      } else {
        // The dish arrives with no unit, since a unit of this restaurant does not cook for the
        // member.
        m->add_dish((*d)->recipe, (*d)->base_price, (*d)->origin, (*d)->mark, 0);
      }
    for (auto b = beverages_.rbegin(); b != beverages_.rend(); ++b) m->add_beverage((*b)->id, (*b)->base_price);
    for (i32 n : {kLunch, kDinner}) {
      FoodMenuSection& mine = *section(n);
      FoodMenuSection& theirs = *m->section(n);
      for (i32 j = mine.entry_count(); j >= 1; --j) {
        const FoodMenuEntry& e = *mine.get(j);
        if (!theirs.find(e.id, e.type)) m->add_to_section(n, e.id, !e.is_beverage());
      }
      // Set after the entries, because add_to_section changes the member's total with each one it
      // adds.
      theirs.total = mine.total;
    }
    // Copied prices and discount move the member's price level.
    if (Firm* member = m->get_firm()) member->calc_price_level();
  }
  if (Firm* owner = get_firm()) owner->calc_price_level();
}

// A dish's rank is one more than the number of dishes that sold better, so ties share a rank:
// sales of 9, 5, 5, 2 give ranks 1, 2, 2, 4.
void FoodMenu::rank_dishes() {
  for (const auto& d : dishes_)
    d->rank = u16(
        1 + std::count_if(dishes_.begin(), dishes_.end(), [&d](const auto& other) { return other->sales > d->sales; }));
}

void FoodMenu::next_month() {
  for (const auto& d : dishes_) d->next_month();
  for (const auto& b : beverages_) b->next_month();
  lunch_.next_month();
  dinner_.next_month();
}

// Works in plain floats without rounding to cents, so it can differ slightly from price(): 9.99 at
// 25 % gives about 7.4925 here and 7.49 there.
float FoodMenu::apply_discount(float price) const { return discount ? price * float(100 - discount) / 100 : price; }

void FoodMenu::record_dish_sale(i32 i, i32 rating, float price, bool counted, bool rank) {
  FoodMenuDish* d = get_dish(i);
  if (!d) return;
  // A negative rating asks for the recipe's own, and a negative price further down asks for the
  // dish's present one; 0 is a real value for both.
  if (rating < 0) {
    const Recipe* r = recipe_array[d->recipe];
    rating = r ? r->food_rating(0, 0, 1) : 0;
  }
  if (price < 0) price = d->price();
  // The total that rank_dishes compares rises with each sale, even one that is not counted in the
  // monthly figures.
  ++d->sales;
  if (counted) {
    // A running average in which n includes this sale: a rating of 80 after three sales and a new
    // one of 60 give (3 * 80 + 60) / 4 = 75. Once sold passes the cap n stops growing, so each
    // further sale keeps a fixed weight and the average goes on following recent ones.
    const i32 n = menu_sale_weight(++d->sold[kThisMenuMonth]);
    d->rating[kThisMenuMonth] = u8(std::clamp(((n - 1) * i32(d->rating[kThisMenuMonth]) + rating) / n, 0, 100));
    d->average_price[kThisMenuMonth] = (float(n - 1) * d->average_price[kThisMenuMonth] + price) / float(n);
  }
  if (rank) rank_dishes();
}

void FoodMenu::record_beverage_sale(i32 i, float price, bool counted) {
  FoodMenuBeverage* b = get_beverage(i);
  // An uncounted beverage sale leaves no trace, whereas a dish still adds to its sales total.
  if (!b || !counted) return;
  if (price < 0) price = b->price();
  const i32 n = menu_sale_weight(++b->sold[kThisMenuMonth]);
  b->average_price[kThisMenuMonth] = (float(n - 1) * b->average_price[kThisMenuMonth] + price) / float(n);
}

// This menu itself is left out, and a restaurant without a franchise gets an empty list, so
// callers can loop over the result without a check.
std::vector<FoodMenu*> FoodMenu::franchise_menus() const {
  std::vector<FoodMenu*> out;
  const Firm* f = get_firm();
  const Franchise* chain = f ? f->franchise() : nullptr;
  if (!chain) return out;
  for (i32 i = 1; i <= chain->firm_count(); ++i)
    if (const Firm* member = chain->get_firm(i))
      if (FoodMenu* m = food_menu_array[member->food_menu_recno]; m && m != this) out.push_back(m);
  return out;
}

// Both counts come before the records, and the sections come last; read takes them in this same
// order.
void FoodMenu::write(ByteWriter& w) const {
  FoodMenuHead::write(w);
  w.put_i16(i16(dish_count()));
  w.put_i16(i16(beverage_count()));
  for (const auto& d : dishes_) d->write(w);
  for (const auto& b : beverages_) b->write(w);
  lunch_.write(w);
  dinner_.write(w);
}

bool FoodMenu::read(ByteReader& r) {
  if (!FoodMenuHead::read(r)) return false;
  const i16 dishes = r.take_i16();
  const i16 beverages = r.take_i16();
  if (!r.ok() || dishes < 0 || beverages < 0 ||
      !r.has(size_t(dishes) * FoodMenuDish::kSize + size_t(beverages) * FoodMenuBeverage::kSize))
    return false;
  // Dishes are appended to what the menu holds, so read is meant for a newly made menu, as
  // FoodMenuArray::read provides.
  for (i32 i = 0; i < dishes; ++i) {
    auto d = std::make_unique<FoodMenuDish>();
    if (!d->read(r)) return false;
    dishes_.push_back(std::move(d));
  }
  for (i32 i = 0; i < beverages; ++i) {
    auto b = std::make_unique<FoodMenuBeverage>();
    if (!b->read(r) || !beverage_res.has_id(b->id)) return false;
    beverages_.push_back(std::move(b));
  }
  if (!lunch_.read(r) || !dinner_.read(r)) return false;
  // Linking comes last because it needs the dishes, the beverages and both sections in place.
  link_section_entries();
  return true;
}

void FoodMenu::link_section_entries() {
  for (FoodMenuSection* s : {&lunch_, &dinner_})
    for (i32 j = s->entry_count(); j >= 1; --j) {
      FoodMenuEntry& e = *s->get(j);
      // An entry whose dish is not on the menu gets a null pointer, which the price sums count as
      // 0.
      e.dish = e.is_beverage() ? nullptr : get_dish(find_dish(e.id));
      e.beverage = e.is_beverage() ? get_beverage(find_beverage(e.id)) : nullptr;
    }
}

// ---- the array ----

i32 FoodMenuArray::add(u16 firm_record, i32 theme) {
  auto* menu = new FoodMenu;
  menu->init(firm_record, theme);
  const i32 record = slots_.add(menu);
  // Dishes and beverages copy this number to find their discount, so it must be set before the
  // first of them is added.
  menu->record = u16(record);
  return record;
}

void FoodMenuArray::del(i32 record) {
  FoodMenu* menu = slots_.get(record);
  if (!menu) return;
  // The slot is emptied first, so the array does not hand out a menu that is being destroyed.
  slots_.remove(record);
  delete menu;
}

void FoodMenuArray::next_month() {
  slots_.for_each([](i32, FoodMenu& m) { m.next_month(); });
}

void FoodMenuArray::deinit() {
  for (i32 record = 1; record <= slots_.size(); ++record) del(record);
  slots_.slots().clear(1);
}

namespace {
constexpr SlotFrame kMenuFrame{2};
}  // namespace

bool FoodMenuArray::write(ByteWriter& w) const {
  return slots_.write_frame(w, kMenuFrame, [&](const FoodMenu& menu) { menu.write(w); });
}

bool FoodMenuArray::read(ByteReader& r) {
  // The old menus go before anything is read, so they are lost even when the section is then
  // refused.
  deinit();
  return slots_.read_frame_or_release(
      r, kMenuFrame,
      [&](i32, u16) -> FoodMenu* {
        auto menu = std::make_unique<FoodMenu>();
        // On success the slot array takes over the menu; on failure the unique_ptr destroys the
        // partly read one, and the null returned reports the refusal.
        return menu->read(r) ? menu.release() : nullptr;
      },
      [](const FoodMenu& menu) { return i32(menu.record); }, [](FoodMenu* menu) { delete menu; });
}
