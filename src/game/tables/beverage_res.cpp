/*
 * Builds each drink from its row, turning codes into ids of the recipe and ingredient tables, then
 * sorts the drinks for binary search. get_item goes the other way, from a drink's code to the item
 * that displays it.
 */
#include "game/tables/beverage_res.h"

#include <cstdio>

#include "game/tables/ingred_res.h"
#include "game/tables/item_res.h"
#include "game/tables/recipe_res.h"

BeverageRes beverage_res;

i16 BeverageInfo::get_item(i32 serving_kind) const {
  static constexpr const char* kSuffix[] = {"", "_HA", "_GL", "_PL"};
  // Room for 8 code characters, a 3-character suffix and the terminating zero, 12 bytes in all.
  char name[sizeof code + 3];
  std::snprintf(name, sizeof name, "%s%s", code, serving_kind >= 1 && serving_kind <= 3 ? kSuffix[serving_kind] : "");
  return item_res.search_item(name);
}

void BeverageRes::init() {
  deinit();
  load_rows(kTable, 149, [&](BeverageInfo& r, const TableRow& row, i16) {
    r.recipe_type = recipe_res.search_type(row.key(68, 8));
    r.serving = serving_of(row.key(111, 16));
    row.text(r.code, 0, 8);
    row.display_text(r.name, 48, 20);
    r.cost = float(row.real(76, 5));
    // The column holds a factor on the cost, so cost must be set first: cost 2.5 and factor 3 give
    // 7.5.
    r.price = float(row.real(81, 5)) * r.cost;
    r.flag = row.letter(86) == 'Y' ? 1 : 0;
    for (int i = 0; i < 3; ++i) r.ingredients[i] = ingred_res.search(row.key(87 + 8 * i, 8));
    r.steps.count = 1;
    RecipeStep& step = r.steps.steps[0];
    step.duration = i16(row.number(135, 3));
    RecipeRes::cook_method_code(row.key(127, 8), step);
    // The default replaces the whole step, including the duration just read.
    if (step.order == 0) step = kDefaultStep;
    r.eating_method.amount = i16(row.number(146, 3));
    RecipeRes::tableware_code(row.key(138, 8), r.eating_method, false);
    if (r.eating_method.code == 0) r.eating_method = kDefaultEating;
  });
  sort_by_code(records_, &BeverageInfo::code);
  // Ids are given after sorting, so that they match the order that the binary search works on.
  for (i32 id = 1; id <= count(); ++id) (*this)[id].id = i16(id);
}

void BeverageRes::deinit() { clear_records(); }

i16 BeverageRes::search(const char* code) const { return i16(binary_find(records_, &BeverageInfo::code, code)); }

i16 BeverageRes::serving_of(const char* word) {
  if (equal_nocase(word, "NORMAL")) return BeverageInfo::kNormal;
  if (equal_nocase(word, "BOTTLE")) return BeverageInfo::kBottle;
  if (equal_nocase(word, "CUP")) return BeverageInfo::kCup;
  return 0;
}
