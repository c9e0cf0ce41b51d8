#pragma once
// The recipes the player's company knows (global `recipe_array`): each a
// catalogue recipe with the company's own ingredient instances, price,
// rating and a short history. One catalogue recipe may be known several
// times, as numbered versions.
#include <string>
#include <unordered_map>
#include <vector>

#include "core/object_array.h"
#include "platform/bytes.h"
#include "platform/types.h"

struct FoodMenuDish;
struct Ingredient;
class UnitChef;

class Recipe {
 public:
  static constexpr i32 kNameLength = 60;
  static constexpr i32 kHistoryCount = 10;
  // Of the ingredients a recipe is given without a supplier's product.
  static constexpr i32 kStartQuality = 60;

  Recipe() = default;
  ~Recipe();
  Recipe(const Recipe&) = delete;
  Recipe& operator=(const Recipe&) = delete;

  // Version, name, the catalogue's ingredients when asked (quality 60,
  // in use, no supplier), and the price rounded down to a multiple of 0.2.
  void init(u16 catalogue_id, bool with_ingredients, u32 tag);

  // Clamped to 0..100; a ranked recipe marks the ranking for a re-sort.
  void add_rating(float delta);
  // Newest first; the eleventh text drops the oldest.
  void add_history(const char* text);
  // Text i, 1-based; null outside 1..history_count.
  const char* get_history(i32 i) const;
  i32 history_count() const { return i32(history_.size()); }

  // True when a new instance was made; an ingredient the recipe already
  // holds has its figures replaced.
  bool add_ingredient(u16 ingredient, i32 quality, float amount, u8 in_use, u16 supplier);
  // Entry i, 1-based: its instance leaves the ingredient array too.
  void remove_ingredient(i32 i);
  // Frees every instance.
  void remove_all_ingredients();
  i32 ingredient_count() const { return i32(ingredients_.size()); }
  // Entry i, 1-based: its instance record number.
  u32 ingredient_record(i32 i) const { return ingredients_[size_t(i - 1)]; }
  Ingredient* get_ingredient(i32 i) const;
  // The position of the ingredient, searched from the last entry; 0 when
  // absent.
  i32 find_ingredient(u16 ingredient) const;

  // Any ingredient with the table's "T" flag.
  bool has_flagged_ingredient() const;
  // The last optional catalogue ingredient the recipe lacks; 0 when none.
  u16 missing_optional_ingredient() const;
  // Appends the names of the optional catalogue ingredients the recipe
  // lacks, up to `limit`, as "_name_" joined by ", ", the last join made
  // with the MISC word; the number of names.
  i32 list_missing_optional_ingredients(std::string& text, i32 limit) const;
  // Negated: each held ingredient the other catalogue recipe does not
  // list; plain: each of its essential ones not held. No difference makes
  // that catalogue recipe this one's.
  i32 match_catalogue(u16 catalogue_id, std::vector<i32>& out);
  // Over the instances in use.
  float ingredient_amount_total() const;
  float ingredient_cost() const;

  // The importance-weighted quality of the catalogue ingredients held and
  // in use. The chef assigned to this recipe's dish on its restaurant's
  // menu cooks with the stock set aside for it, when its holder still has
  // enough of it.
  float ingredient_quality(u16 chef) const;
  // The same with the stock of the place the place view shows.
  float place_ingredient_quality(u16 chef) const;
  // Stars (half steps) of the food rating, or of the mean of the base value
  // and the ingredient quality.
  float quality_stars(u16 chef, bool by_food_rating, bool from_place) const;
  // The mean of base value, ingredient quality and the chef's skill (the
  // FOODRATI NOSKILL constant without a chef); 0 for a from_place other
  // than 0 and 1.
  i32 food_rating(u16 chef, i32 from_place, i32 skill_mode) const;
  // food_rating (the cook's record, 0, 1) of a chef known to work in the
  // restaurant (occupier record `firm`), with the dish of this recipe on its
  // menu already looked up (null when none): for a pass that rates many
  // dishes of a few recipes.
  i32 cook_food_rating(UnitChef& cook, u16 firm, const FoodMenuDish* dish) const;
  // The whole part of the rating.
  i8 rating_whole() const { return i8(rating); }

  // The 128-byte image, the ingredient list image, then each history text
  // as its length with the terminator and its bytes.
  void write(ByteWriter& w) const;
  // Refuses a catalogue id outside the table, more than 10 texts, a text
  // length of 0 or beyond the data and an ingredient that is no live
  // instance or is listed twice.
  bool read(ByteReader& r);

  char name[kNameLength + 1] = {};
  u16 record = 0;
  float price = 0;
  u16 catalogue_id = 0;
  u16 version = 1;
  u32 tag = 0;
  u8 viewed = 0;
  float rating = 0;

 private:
  // The supplier's product name when bought from one, else the table's.
  static const char* display_name(const Ingredient& in);
  // Q with the stock found for the chef by `stock_quality` (entry, ingredient
  // id, needed purchase amount; -1 when none applies).
  // `firm` is the chef's restaurant (occupier record), 0 for none.
  template <typename StockQuality>
  float weighed_quality(u16 chef, u16 firm, StockQuality&& stock_quality) const;
  float ingredient_quality_at(u16 chef, u16 firm) const;
  // The same with the menu's dish of this recipe looked up (null none).
  float ingredient_quality_with(u16 chef, u16 firm, const FoodMenuDish* dish) const;
  i32 rating_of(i32 skill, float quality) const;
  friend class RecipeArray;
  void sort_ingredients();

  std::vector<std::string> history_;
  // `ingredient_array` record numbers, by display name.
  std::vector<u32> ingredients_;
};

class RecipeArray {
 public:
  RecipeArray() : slots_(100) {}
  ~RecipeArray() { deinit(); }
  RecipeArray(const RecipeArray&) = delete;
  RecipeArray& operator=(const RecipeArray&) = delete;

  // The record number of a new recipe. Instances of ingredients the
  // player's company does not know yet are left out.
  i32 add(u16 catalogue_id, bool with_ingredients, u32 tag);
  // A number outside the array or of a deleted recipe does nothing.
  void del(i32 record);
  // The live recipe of that catalogue id with the highest record number;
  // 0 when none.
  i32 find_by_res_id(u16 catalogue_id) const;
  // A newly learned ingredient joins every recipe whose catalogue recipe
  // lists it and that lacks it (quality 60, the catalogue amount, in use).
  void add_learned_ingredient(u16 ingredient);
  Recipe* operator[](i32 record) const { return slots_.get(record); }
  bool is_deleted(i32 record) const { return slots_.is_deleted(record); }
  i32 size() const { return slots_.size(); }
  void deinit();

  // The live recipes of version 1 whose catalogue recipe has this main
  // class and default type.
  i32 count_of_kind(i32 recipe_class, i32 type) const;
  // While one lives, count_of_kind answers from a single count of the
  // whole array, taken at its first call and taken again after a recipe is
  // added or deleted: for a pass (the day's closing) that asks it for every
  // dish.
  class KindCountScope {
   public:
    KindCountScope() { ++recipe_array_scopes(); }
    ~KindCountScope();
    KindCountScope(const KindCountScope&) = delete;
    KindCountScope& operator=(const KindCountScope&) = delete;
  };
  // While one lives, a recipe's ingredient quality without a cook's stock
  // (its own ingredients weighed) is worked out once, and again after a
  // recipe is added or deleted: for a settlement, which changes no
  // ingredient and rates a few recipes many times.
  class OwnQualityScope {
   public:
    OwnQualityScope() { ++quality_scopes(); }
    ~OwnQualityScope();
    OwnQualityScope(const OwnQualityScope&) = delete;
    OwnQualityScope& operator=(const OwnQualityScope&) = delete;
  };

  // The slot frame (i16 count) over the recipes; false when they do not
  // fit the count.
  bool write(ByteWriter& w) const;
  // All or nothing: a refused section leaves the array empty and the
  // ingredient instances as they were.
  bool read(ByteReader& r);

 private:
  static i32& recipe_array_scopes();
  static i32& quality_scopes();
  i32 count_kind_plainly(i32 recipe_class, i32 type) const;
  // The recipe's kept quality slot (NaN until worked out); none outside a
  // scope or for a recipe this array does not hold.
  float* own_quality_slot(const Recipe& recipe) const;
  friend class Recipe;

  ObjectArray<Recipe> slots_;
  mutable bool kinds_counted_ = false;
  mutable std::unordered_map<i64, i32> kind_counts_;
  mutable std::vector<float> own_qualities_;  // by record
};

extern RecipeArray recipe_array;
