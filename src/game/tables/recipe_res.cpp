/*
 * Builds the recipe catalogue from its tables or from a binary cache, and hands out recipe models
 * loaded on demand. init tries the cache first; if that is out of date or fails its checks,
 * load_tables reads classes, types and recipes, then the links between them, then the grades.
 * Recipes are sorted by code and numbered before anything links to them, as links store those
 * numbers. Both routes look up ingredients, so that table must be loaded before.
 */
#include "game/tables/recipe_res.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/err.h"
#include "core/frame_timer.h"
#include "core/record_layout.h"
#include "game/game.h"
#include "game/tables/game_play_res.h"
#include "game/tables/ingred_res.h"
#include "game/tables/table_cache.h"
#include "game/tables/table_model.h"

RecipeRes recipe_res;

// The step blocks as the cache stores them: a u16 count, then five steps
// of (order, tool, time).
namespace le {
// One block is 2 + 5 * 6 = 32 bytes, the distance between main_steps at 178 and steps at 210; step
// 4 starts at 26 and its time ends the block.
inline void put(u8* p, const RecipeSteps& s) {
  put(p, s.count);
  for (int k = 0; k < RecipeSteps::kSlots; ++k) {
    put(p + 2 + 6 * k, s.steps[k].order);
    put(p + 4 + 6 * k, s.steps[k].tool);
    put(p + 6 + 6 * k, s.steps[k].duration);
  }
}
inline void get(const u8* p, RecipeSteps& s) {
  get(p, s.count);
  for (int k = 0; k < RecipeSteps::kSlots; ++k) {
    get(p + 2 + 6 * k, s.steps[k].order);
    get(p + 4 + 6 * k, s.steps[k].tool);
    get(p + 6 + 6 * k, s.steps[k].duration);
  }
}
inline void put(u8* p, const EatingMethod& m) { put(p, m.code), put(p + 2, m.amount); }
inline void get(const u8* p, EatingMethod& m) { get(p, m.code), get(p + 2, m.amount); }
}  // namespace le

#define KV_RECIPE_CLASS_LAYOUT(F, Z) \
  F(0, id)                           \
  F(2, code)                         \
  F(5, name)                         \
  F(26, adjective_a)                 \
  F(49, adjective_b)
// read_cache repeats the sizes 71, 59 and 20 as plain numbers in its count checks, so a layout
// change here must be made there as well.
KV_RECORD_DEFINE(RecipeClassInfo, 71, KV_RECIPE_CLASS_LAYOUT)

#define KV_RECIPE_TYPE_LAYOUT(F, Z) \
  F(0, id)                          \
  F(2, code)                        \
  F(11, name)                       \
  F(32, short_name)                 \
  F(53, min_dishes)                 \
  F(55, max_dishes)                 \
  F(57, menu_max)
KV_RECORD_DEFINE(RecipeTypeInfo, 59, KV_RECIPE_TYPE_LAYOUT)

#define KV_RECIPE_INGRED_LAYOUT(F, Z) \
  F(0, position)                      \
  F(2, recipe)                        \
  F(4, ingredient)                    \
  F(6, amount)                        \
  F(10, importance)                   \
  F(14, cached_importance)            \
  F(18, optional)
KV_RECORD_DEFINE(RecipeIngredEntry, 20, KV_RECIPE_INGRED_LAYOUT)

// The record's own fields; the three list slots (reference and count)
// follow it in the cache.
#define KV_RECIPE_LAYOUT(F, Z) \
  F(0, id)                     \
  F(2, code)                   \
  F(11, name)                  \
  F(72, display_name)          \
  Z(133, 1)                    \
  F(134, base_value)           \
  F(136, price)                \
  F(140, known_at_start)       \
  F(141, on_plate)             \
  Z(142, 36)                   \
  F(178, main_steps)           \
  F(210, steps)                \
  F(242, eating)               \
  F(246, grade)                \
  F(248, grade_from_table)
KV_RECORD_DEFINE(RecipeInfo, RecipeInfo::kImageSize, KV_RECIPE_LAYOUT)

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
// No entry has order 0, which is what lets read_steps take order 0 as an empty step.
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

namespace {

// The five method columns; an empty first step boils for 5, and the main
// step is the first of the longest.
void read_steps(const TableRow& row, RecipeInfo& r) {
  r.steps = {};
  for (int k = 0; k < RecipeSteps::kSlots; ++k) {
    RecipeStep& step = r.steps.steps[k];
    // Set first, since cook_method_code may replace or clear it.
    step.duration = i16(row.number(267 + 11 * k, 3));
    RecipeRes::cook_method_code(row.key(259 + 11 * k, 8), step);
    if (step.order) ++r.steps.count;
  }
  if (r.steps.steps[0].order == 0) {
    r.steps.steps[0] = {27, 20, 5};
    ++r.steps.count;
  }
  int longest = 0;
  // The strict test keeps the earliest on a tie: times 5, 8, 8 choose slot 1.
  for (int k = 1; k < RecipeSteps::kSlots; ++k)
    if (r.steps.steps[k].duration > r.steps.steps[longest].duration) longest = k;
  r.main_steps = {};
  r.main_steps.count = 1;
  r.main_steps.steps[0] = r.steps.steps[longest];
}

}  // namespace

// An unknown or empty word clears the whole step, time included, so total_step_time does not count
// it. A known word keeps the caller's time unless it is 0.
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

// The caller sets the amount beforehand. A known word replaces just the code, while an unknown or
// empty one replaces both. With strict the amount is then raised to at least 5: fork with 3
// becomes code 15, amount 5.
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

// Gives the type itself, not its position. With class 5 (group 2) and types 3, 7, 9 the scan from
// the end answers 9.
i32 RecipeInfo::type_for_class(i32 recipe_class) const {
  for (i32 i = types.size(); i >= 1; --i)
    if (RecipeRes::type_in_class(recipe_class, types[i - 1])) return types[i - 1];
  return 0;
}

i32 RecipeInfo::total_step_time() const {
  i32 total = 0;
  // All slots are added rather than the first count, because filled steps may follow an empty one;
  // empty ones hold 0.
  for (const RecipeStep& s : steps.steps) total += s.duration;
  return total;
}

namespace {

// The IMPORTAN constants, read on first use and forgotten with the catalogue.
// Without them (tables loaded without the gameplay file) the method is 0:
// the importance the tables give.
struct ImportanceConstants {
  bool read = false;
  i32 method = 0;
  float essential_max = 0, optional_max = 0;
};
// One copy serves every RecipeRes, so the temporary catalogue in verify_cache resets it too; the
// next importance() call reads the values again.
ImportanceConstants importance_constants;

const ImportanceConstants& importance() {
  ImportanceConstants& c = importance_constants;
  if (!c.read) {
    const auto value = [](const char* key) {
      const char* text = game_play_res.find_value("IMPORTAN", key);
      return text ? text : "0";
    };
    c.method = gameplay_int(value("CAMETHOD"));
    c.essential_max = float(gameplay_real(value("ESSMAXI")));
    c.optional_max = float(gameplay_real(value("OPTMAXI")));
    c.read = true;
  }
  return c;
}

bool counts_for_importance(i32 ingredient) {
  return ingred_res.has_id(ingredient) && ingred_res[ingredient].counts_for_importance;
}

constexpr const char* kModelSuffix[4] = {"-H", "-L1", "-L2", "-L3"};

}  // namespace

// position is 1-based and not checked. With a method other than 0, the result is the ingredient's
// share of the cost (portion price times amount) within its own group, essential or optional,
// scaled to that group's maximum: essential costs 2 and 6 under a maximum of 80 give 20 and 60.
// The value is kept in the entry, so later price changes do not reach it.
float RecipeInfo::ingredient_importance(i32 position) {
  RecipeIngredEntry& e = ingredients[position - 1];
  const ImportanceConstants& c = importance();
  if (c.method == 0) return float(e.importance);
  // Negative stands for not worked out yet, so a stored 0 is a valid answer.
  if (e.cached_importance >= 0) return e.cached_importance;
  if (!counts_for_importance(e.ingredient)) return 0;
  const auto weight = [](const RecipeIngredEntry& x) { return ingred_res[x.ingredient].portion_price * x.amount; };
  float essential = 0, optional_sum = 0;
  for (const RecipeIngredEntry& x : ingredients)
    if (counts_for_importance(x.ingredient)) (x.optional ? optional_sum : essential) += weight(x);
  const float sum = e.optional ? optional_sum : essential;
  if (sum != 0) e.cached_importance = weight(e) / sum * (e.optional ? c.optional_max : c.essential_max);
  return e.cached_importance;
}

// variant must be 0..3; variants 1 to 3 share one fallback model. The stamp is set even when the
// model is already held, which keeps release_idle_model away from it. The record keeps ownership,
// so callers must not release the result.
ActorDef* RecipeInfo::get_model(i32 variant) {
  touch_model(variant);
  if (!models[variant]) {
    const std::string stem = std::string(code) + kModelSuffix[variant];
    models[variant] =
        table_model::load_or_fallback(RecipeRes::kModelFolder, stem.c_str(), variant ? "ALMONDWA-L1" : "ALMONDWA-H");
  }
  return models[variant];
}

void RecipeInfo::touch_model(i32 variant) { model_used[variant] = frame_timer.last_time(); }

void RecipeInfo::release_model(i32 variant) {
  table_model::release(models[variant]);
  models[variant] = nullptr;
}

bool RecipeInfo::release_idle_model(i32 variant) {
  // Stamp 0 means nothing to release. Used at 10000, a model stays at 14999 and goes at 15000;
  // clearing the stamp stops a second release.
  if (model_used[variant] == 0 || frame_timer.last_time() - model_used[variant] < 5000) return false;
  model_used[variant] = 0;
  release_model(variant);
  return true;
}

void RecipeRes::init() {
  deinit();
  if (table_cache::is_current(kCacheFile)) {
    std::vector<u8> bytes;
    if (table_cache::read(kCacheFile, bytes)) {
      ByteReader in(bytes.data(), bytes.size());
      if (read_cache(in)) return;
    }
    // A damaged cache counts as out of date.
  }
  load_tables();
  table_cache::write_if_asked(kCacheFile, cache_image());
}

// The order matters: links search classes, types and recipes by code, and read_grades needs the
// ingredient lists for recipes without a grade of their own.
void RecipeRes::load_tables() {
  deinit();
  read_classes();
  read_types();
  read_recipes();
  read_class_links();
  read_type_links();
  read_ingredient_links();
  read_grades();
  loaded_ = 1;
}

void RecipeRes::deinit() {
  for (RecipeInfo& r : records_)
    for (i32 v = 0; v < 4; ++v) r.release_model(v);
  clear_records();
  classes_.release();
  types_.release();
  model_cursor_ = 0;
  importance_constants = {};
}

i32 RecipeRes::class_group(i32 recipe_class) {
  if (recipe_class >= 1 && recipe_class <= 4) return 1;
  if (recipe_class == 5) return 2;
  if (recipe_class == 6) return 3;
  return 0;
}

// Five types to a group: 1..5 give 1, 6..10 give 2, 11..15 give 3, anything else 0.
i32 RecipeRes::type_group(i32 type) { return type >= 1 && type <= 15 ? (type - 1) / 5 + 1 : 0; }

i32 RecipeRes::type_in_class(i32 recipe_class, i32 type) {
  const i32 group = class_group(recipe_class);
  // The test of group itself keeps an unknown class and an unknown type, both 0, from counting as
  // a match.
  return group && group == type_group(type) ? group : 0;
}

i32 RecipeRes::class_group_count() { return game.campaign == 1 ? 1 : 3; }
i32 RecipeRes::class_count() { return game.campaign == 1 ? 3 : 6; }
i32 RecipeRes::type_count() { return game.campaign == 1 ? 5 : 15; }

// The cursor runs from 1 to count and wraps: with 50 records, 45 moves to (44 + 20) % 50 + 1 = 15.
// A value out of range, which a cache may bring, goes back to 1 first.
void RecipeRes::process_models() {
  const i32 n = count();
  if (model_cursor_ < 1 || model_cursor_ > n) model_cursor_ = 1;
  // The visit itself changes nothing: models stay until released, so the
  // cursor moves 20 records in one step.
  if (n > 0) model_cursor_ = (model_cursor_ - 1 + std::min(20, n)) % n + 1;
}

void RecipeRes::read_classes() {
  read_records(classes_, kClassTable, 62, [](RecipeClassInfo& r, const TableRow& row, i16 id) {
    r.id = id;
    row.text(r.code, 0, 2);
    row.display_text(r.name, 42, 20);
    // The class's name before a dish, first letter lower-cased ("a seafood
    // soup"): the names are English, whose adjectives take no ending.
    std::snprintf(r.adjective_a, sizeof r.adjective_a, "%s", r.name);
    std::snprintf(r.adjective_b, sizeof r.adjective_b, "%s", r.name);
    // The cast matters: tolower is undefined for a negative char other than EOF.
    r.adjective_a[0] = char(std::tolower(static_cast<unsigned char>(r.adjective_a[0])));
    r.adjective_b[0] = char(std::tolower(static_cast<unsigned char>(r.adjective_b[0])));
  });
}

void RecipeRes::read_types() {
  read_records(types_, kTypeTable, 80, [](RecipeTypeInfo& r, const TableRow& row, i16 id) {
    r.id = id;
    row.text(r.code, 0, 8);
    row.display_text(r.name, 48, 20);
    std::memcpy(r.short_name, r.name, sizeof r.name);
    const size_t n = std::strlen(r.short_name);
    // A name ending in "en" loses its n, as Speisen becomes Speise. The length test keeps n - 2
    // from wrapping on shorter names.
    if (n >= 2 && std::strcmp(r.short_name + n - 2, "en") == 0) r.short_name[n - 1] = 0;
    r.min_dishes = u16(row.number(68, 4));
    r.max_dishes = u16(row.number(72, 4));
    r.menu_max = u16(row.number(76, 4));
  });
}

void RecipeRes::read_recipes() {
  for (const char* table : kRecipeTables) {
    TableReader reader(table, 325);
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
      read_steps(row, r);
      r.eating.amount = i16(row.number(322, 3));
      tableware_code(row.key(314, 8), r.eating, true);
      if (r.eating.code == 0 || r.eating.amount == 0) r.eating = {14, 5};
    }
  }
  if (count() > TableReader::kMaxRecords) err.fatal("Too many records in %s", kRecipeTables[3]);
  // search relies on this order for its binary search, and ids are positions in it; sorting again
  // after the links are read would break them.
  sort_by_code(records_, &RecipeInfo::code);
  for (i32 id = 1; id <= count(); ++id) (*this)[id].id = i16(id);
}

void RecipeRes::read_grades() {
  TableReader reader(kGradeTable, 9);
  for (i32 n = 1; n <= reader.count(); ++n) {
    const TableRow row = reader.row(n);
    if (const i16 recipe = search(row.key(0, 8))) {
      (*this)[recipe].grade = u16(row.number(8, 1));
      (*this)[recipe].grade_from_table = 1;
    }
  }
  // The other recipes are graded by the mean of base value and 60 times the summed importance:
  // base 50 with importances 0.5 and 0.5 gives (50 + 60) / 2 = 55, grade 3. Upper bounds are
  // inclusive, so 60 is still 3.
  for (RecipeInfo& r : records_) {
    if (r.grade_from_table) continue;
    float sum = 0;
    for (i32 i = 1; i <= r.ingredients.size(); ++i)
      if (const float importance = r.ingredient_importance(i); importance != 0) sum += importance * 60;
    const float a = (float(r.base_value) + sum) / 2;
    r.grade = a <= 40 ? 1 : a <= 50 ? 2 : a <= 60 ? 3 : a <= 70 ? 4 : 5;
  }
}

void RecipeRes::read_class_links() {
  struct Link {
    i16 recipe, recipe_class;
    i32 priority;
  };
  // Gathered from all the tables before sorting, since a recipe's classes may be spread over them.
  // The stable sort keeps table order between equal priorities.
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

// Types have no priority and keep the order of the rows. Rows naming an unknown recipe or type are
// skipped without a report; a repeated pair is fatal.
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
  // Numbered at the end, once each list is complete. These 1-based positions are the ones
  // ingredient_importance takes.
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

// Writes a 20-byte header (12 zero bytes, three counts, the model cursor), then classes, types and
// recipes. Each recipe is its fixed record, three slots of a zero word and a u16 count, then the
// three lists in slot order. read_cache must follow any change made here.
void RecipeRes::write_cache(ByteWriter& out) const {
  out.put_u32(0);
  out.put_u32(0);
  out.put_u32(0);
  out.put_i16(i16(count()));
  out.put_i16(i16(classes_.size()));
  out.put_i16(i16(types_.size()));
  out.put_i16(model_cursor_);
  for (const RecipeClassInfo& c : classes_) c.write(out);
  for (const RecipeTypeInfo& t : types_) t.write(out);
  for (const RecipeInfo& r : records_) {
    r.write(out);
    out.put_u32(0);
    out.put_u16(u16(r.ingredients.size()));
    out.put_u32(0);
    out.put_u16(u16(r.classes.size()));
    out.put_u32(0);
    out.put_u16(u16(r.types.size()));
    for (const RecipeIngredEntry& e : r.ingredients) e.write(out);
    for (i16 c : r.classes) out.put_i16(c);
    for (i16 t : r.types) out.put_i16(t);
  }
}

std::vector<u8> RecipeRes::cache_image() const {
  ByteWriter w;
  write_cache(w);
  return w.bytes();
}

namespace {

// Texts read from a file end inside their fields.
template <size_t N>
void end_text(char (&text)[N]) {
  text[N - 1] = 0;
}

// The least a recipe takes in the cache: its record and three slots of 4 + 2 bytes, with empty
// lists.
constexpr size_t kRecipeSlots = RecipeInfo::kImageSize + 18;

}  // namespace

// Fills the catalogue in place; when a check fails it empties it and answers false. A cache naming
// an ingredient that ingred_res does not hold is refused.
bool RecipeRes::read_cache(ByteReader& in) {
  deinit();
  in.skip(12);
  const i16 n = in.take_i16(), classes = in.take_i16(), types = in.take_i16(), cursor = in.take_i16();
  const bool counts_fit = in.check_count(classes, 71, TableReader::kMaxRecords) &&
                          in.check_count(types, 59, TableReader::kMaxRecords) &&
                          in.check_count(n, kRecipeSlots, TableReader::kMaxRecords);
  bool ok = counts_fit;
  if (ok) {
    classes_.resize(classes);
    types_.resize(types);
    for (RecipeClassInfo& c : classes_) {
      c.read(in);
      end_text(c.code), end_text(c.name), end_text(c.adjective_a), end_text(c.adjective_b);
    }
    for (RecipeTypeInfo& t : types_) {
      t.read(in);
      end_text(t.code), end_text(t.name), end_text(t.short_name);
    }
    records_.resize(n);
  }
  for (i32 i = 0; ok && i < n; ++i) {
    RecipeInfo& r = records_[i];
    r.read(in);
    end_text(r.code), end_text(r.name), end_text(r.display_name);
    in.skip(4);
    const u16 ingredients = in.take_u16();
    in.skip(4);
    const u16 class_ids = in.take_u16();
    in.skip(4);
    const u16 type_ids = in.take_u16();
    // The id must equal the position, because records are found by index, and the list counts must
    // fit before the lists are resized.
    ok = in.ok() && r.id == i + 1 && in.check_count(ingredients, 20, 0xFFFF) && in.check_count(class_ids, 2, 0xFFFF) &&
         in.check_count(type_ids, 2, 0xFFFF) && r.steps.count >= 0 && r.steps.count <= RecipeSteps::kSlots &&
         r.main_steps.count >= 0 && r.main_steps.count <= RecipeSteps::kSlots;
    if (!ok) break;
    r.ingredients.resize(ingredients);
    for (RecipeIngredEntry& e : r.ingredients) {
      e.read(in);
      ok = ok && e.recipe == r.id && ingred_res.has_id(e.ingredient);
    }
    r.classes.resize(class_ids);
    for (i16& c : r.classes) {
      c = in.take_i16();
      // Class and type numbers index the arrays read above, so one outside them fails the cache.
      ok = ok && c >= 1 && c <= classes;
    }
    r.types.resize(type_ids);
    for (i16& t : r.types) {
      t = in.take_i16();
      ok = ok && t >= 1 && t <= types;
    }
  }
  if (!ok || !in.ok()) {
    deinit();
    return false;
  }
  model_cursor_ = cursor;
  loaded_ = 1;
  return true;
}

bool RecipeRes::verify_cache(const char* path) const {
  std::vector<u8> bytes;
  if (!table_cache::read(path, bytes)) return false;
  // The records compare as their cache images; a second catalogue holds the
  // file's, the way the game would read it.
  RecipeRes other;
  ByteReader in(bytes.data(), bytes.size());
  if (!other.read_cache(in)) return false;
  // The header's model cursor is the only state that is not compared.
  const std::vector<u8> mine = cache_image(), theirs = other.cache_image();
  // The counts are compared on their own because the images are compared from byte 20, past the
  // header that holds them.
  return other.count() == count() && other.classes_.size() == classes_.size() && other.types_.size() == types_.size() &&
         std::equal(mine.begin() + 20, mine.end(), theirs.begin() + 20, theirs.end());
}
