#include "game/tables/recipe_res.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/err.h"
#include "game/tables/ingred_res.h"

RecipeRes recipe_res;

namespace {

template <class List, class Value>
i32 position_from_last(const List& list, Value value) {
  for (i32 i = list.size(); i >= 1; --i)
    if (list[i - 1] == value) return i;
  return 0;
}

struct CookWord {
  const char* word;
  i16 order, tool;
};
constexpr CookWord kCookWords[] = {
    {"boil", 27, 20},      {"bake", 38, 20},      {"fry", 26, 20},     {"mix", 36, 14},      {"blender", 36, 14},
    {"chop", 25, 20},      {"sprinkle", 30, 20},  {"pour", 29, 20},    {"heat", 34, 17},     {"grill", 31, 16},
    {"icecream", 99, 143}, {"blend_n", 100, 149}, {"make_t", 101, 12}, {"make_i", 102, 155}, {"make_c", 103, 151},
    {"sandwich", 104, 12}, {"deco_cf", 105, 180}, {"mold", 106, 12},   {"knead", 107, 20},   {"mix_cake", 108, 20},
    {"mix_d", 109, 20},    {"freeze_p", 110, 15}, {"bake_c", 111, 20}, {"bake_d", 113, 20},
};

struct EatWord {
  const char* word;
  i16 order;
};
constexpr EatWord kEatWords[] = {
    {"kniffork", 14}, {"fork", 15},   {"soup", 16},   {"spoon", 16},  {"d_hot_1", 115}, {"d_hot_2", 116},
    {"d_ice", 117},   {"d_lat", 118}, {"d_mug", 119}, {"d_spz", 120}, {"d_str", 121},
};

}  // namespace

void RecipeRes::cook_method_code(const char* word, RecipeStep& step) {
  for (const CookWord& w : kCookWords)
    if (equal_nocase(word, w.word)) {
      step.order = w.order;
      step.tool = w.tool;
      if (step.duration == 0) step.duration = 5;
      return;
    }
  step = {};
  if (*word) err.message("Invalid Cooking Method: \"%s\"", word);
}

void RecipeRes::tableware_code(const char* word, EatingMethod& method, bool strict) {
  bool known = false;
  for (const EatWord& w : kEatWords)
    if (equal_nocase(word, w.word)) {
      method.code = w.order;
      known = true;
      break;
    }
  if (!known) {
    method = strict ? EatingMethod{14, 5} : EatingMethod{17, 2};
    if (*word) err.message("Invalid Eating Method: \"%s\"", word);
  }
  if (strict && method.amount < 5) method.amount = 5;
}

i32 RecipeInfo::find_ingredient(i32 ingredient) const {
  for (i32 i = ingredients.size(); i >= 1; --i)
    if (ingredients[i - 1].ingredient == ingredient) return i;
  return 0;
}

i32 RecipeInfo::find_class(i32 recipe_class) const { return position_from_last(classes, recipe_class); }

i32 RecipeInfo::find_type(i32 type) const { return position_from_last(types, type); }

void RecipeRes::init() {
  deinit();
  read_classes();
  read_types();
  read_recipes();
  read_class_links();
  read_type_links();
  read_ingredient_links();
  loaded_ = 1;
}

void RecipeRes::deinit() {
  clear_records();
  classes_.release();
  types_.release();
}

void RecipeRes::read_classes() {
  read_records(classes_, kClassTable, 62, [](RecipeClassInfo& r, const TableRow& row, i16 id) {
    r.id = id;
    row.text(r.code, 0, 2);
    row.display_text(r.name, 42, 20);
  });
}

void RecipeRes::read_types() {
  read_records(types_, kTypeTable, 80, [](RecipeTypeInfo& r, const TableRow& row, i16 id) {
    r.id = id;
    row.text(r.code, 0, 8);
    row.display_text(r.name, 48, 20);
    std::memcpy(r.short_name, r.name, sizeof r.name);
    const size_t n = std::strlen(r.short_name);
    if (n >= 2 && std::strcmp(r.short_name + n - 2, "en") == 0) r.short_name[n - 1] = 0;
    r.min_dishes = u16(row.number(68, 4));
    r.max_dishes = u16(row.number(72, 4));
    r.menu_max = u16(row.number(76, 4));
  });
}

void RecipeRes::read_recipes() {
  for (const char* table : kRecipeTables) {
    TableReader reader(table, 259);
    for (i32 n = 1; n <= reader.count(); ++n) {
      const TableRow row = reader.row(n);
      RecipeInfo& r = records_.emplace_back();
      row.text(r.code, 0, 8);
      row.display_text(r.name, 8, 60);
      row.display_text(r.display_name, 188, 60);
      r.base_value = i16(row.real(248, 3));
      r.price = float(row.real(251, 6));
      r.known_at_start = row.flag(257);
      r.on_plate = row.flag(258);
    }
  }
  sort_by_code(records_, &RecipeInfo::code);
  for (i32 id = 1; id <= count(); ++id) (*this)[id].id = i16(id);
}

void RecipeRes::read_class_links() {
  struct Link {
    i16 recipe, recipe_class;
    i32 priority;
  };
  std::vector<Link> links;
  for (const char* table : kClassLinkTables) {
    TableReader reader(table, 11);
    for (i32 n = 1; n <= reader.count(); ++n) {
      const TableRow row = reader.row(n);
      const Link link{search(row.key(0, 8)), search_class(row.key(8, 2)), row.number(10, 1)};
      if (link.recipe && link.recipe_class) links.push_back(link);
    }
  }
  // The main class is the one of the lowest priority digit.
  std::stable_sort(links.begin(), links.end(), [](const Link& a, const Link& b) { return a.priority < b.priority; });
  for (const Link& link : links) {
    RecipeInfo& r = (*this)[link.recipe];
    if (r.find_class(link.recipe_class)) err.fatal("Dupicated cuisine class found in recipe : %s.", r.code);
    r.classes.push_back(link.recipe_class);
  }
}

void RecipeRes::read_type_links() {
  for (const char* table : kTypeLinkTables) {
    TableReader reader(table, 16);
    for (i32 n = 1; n <= reader.count(); ++n) {
      const TableRow row = reader.row(n);
      const i16 recipe = search(row.key(0, 8)), type = search_type(row.key(8, 8));
      if (!recipe || !type) continue;
      RecipeInfo& r = (*this)[recipe];
      if (r.find_type(type)) err.fatal("Dupicated cuisine type found in recipe : %s.", r.code);
      r.types.push_back(type);
    }
  }
}

void RecipeRes::read_ingredient_links() {
  for (const char* table : kIngredLinkTables) {
    TableReader reader(table, 31);
    for (i32 n = 1; n <= reader.count(); ++n) {
      const TableRow row = reader.row(n);
      const i16 recipe = search(row.key(0, 8)), ingredient = ingred_res.search(row.key(8, 8));
      if (!recipe || !ingredient) continue;
      RecipeIngredEntry& e = (*this)[recipe].ingredients.emplace_back();
      e.recipe = u16(recipe);
      e.ingredient = u16(ingredient);
      e.amount = float(std::fabs(row.real(16, 9)));
      e.importance = row.number(25, 5);
      e.optional = u16(row.number(30, 1));
    }
  }
  for (RecipeInfo& r : records_)
    for (i32 i = 0; i < r.ingredients.size(); ++i) r.ingredients[i].position = u16(i + 1);
}

i16 RecipeRes::search(const char* code) const {
  const i32 id = binary_find(records_, &RecipeInfo::code, code);
  return id < 0 ? 0 : i16(id);
}

i16 RecipeRes::search_class(const char* code) const {
  return i16(::first_exact(classes_, &RecipeClassInfo::code, code));
}

i16 RecipeRes::search_type(const char* code) const { return i16(::first_exact(types_, &RecipeTypeInfo::code, code)); }
