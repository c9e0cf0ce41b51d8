#pragma once
// The recipe catalogue (global `recipe_res`): the cuisine classes
// (RECIPCLS), the dish types (RECIPTYP) and the recipes, merged from
// RECIPEDS, RECIPECF, RECIPEGE and RECIPE and kept in the byte order of
// their codes, with each recipe's classes (RECTOC*), types (RECTOT*) and
// ingredients (INGREC*), each link kind again read from four tables.
// Loaded after the ingredients, which the ingredient links name.
#include "game/tables/recipe_step.h"
#include "game/tables/table_records.h"

struct RecipeClassInfo {
  i16 id;
  char code[3];
  char name[21];  // converted
};

struct RecipeTypeInfo {
  i16 id;
  char code[9];
  char name[21];        // converted
  char short_name[21];  // the name less the "n" of an ending "en"
  u16 min_dishes;       // a complete food menu holds at least these of the type
  u16 max_dishes;       // the most one set menu takes
  u16 menu_max;         // the most one food menu takes
};

struct RecipeIngredEntry {
  u16 position;  // 1-based in the recipe's list
  u16 recipe;
  u16 ingredient;  // `ingred_res` id
  float amount;
  i32 importance;  // as the table gives it
  u16 optional;    // 1 optional, 0 essential
};

struct RecipeInfo {
  // Positions in the lists, searched from the last entry; 0 when absent.
  i32 find_ingredient(i32 ingredient) const;
  const RecipeIngredEntry& get_ingredient(i32 i) const { return ingredients[i - 1]; }
  i32 find_class(i32 recipe_class) const;
  i32 find_type(i32 type) const;
  // The first class listed (the lowest priority digit); 0 when none.
  i16 main_class() const { return classes.empty() ? 0 : classes[0]; }

  i16 id;
  char code[9];           // also the stem of the model files
  char name[61];          // converted
  char display_name[61];  // converted
  i16 base_value;
  float price;
  u8 known_at_start;
  u8 on_plate;
  HeapArray<RecipeIngredEntry> ingredients{4, "RecipeRes"};
  HeapArray<i16> classes{4, "RecipeRes"};
  HeapArray<i16> types{4, "RecipeRes"};
};

class RecipeRes : public TableRecords<RecipeInfo> {
 public:
  static constexpr const char* kClassTable = "RECIPCLS";
  static constexpr const char* kTypeTable = "RECIPTYP";
  // Each in its reading order.
  static constexpr const char* kRecipeTables[] = {"RECIPEDS", "RECIPECF", "RECIPEGE", "RECIPE"};
  static constexpr const char* kClassLinkTables[] = {"RECTOCDS", "RECTOCCF", "RECTOCGE", "RECTOCLS"};
  static constexpr const char* kTypeLinkTables[] = {"RECTOTDS", "RECTOTCF", "RECTOTGE", "RECTOTYP"};
  static constexpr const char* kIngredLinkTables[] = {"INGRECDS", "INGRECCF", "INGRECGE", "INGRECIP"};

  RecipeRes() : TableRecords("RecipeRes"), classes_(16, "RecipeRes"), types_(16, "RecipeRes") {}
  ~RecipeRes() { deinit(); }

  // Reloads when called again; needs the ingredients. A recipe that lists
  // a class or a type twice is fatal.
  void init();
  void deinit();
  // By code, exactly (binary search over the sorted codes); 0 when none.
  i16 search(const char* code) const;
  // Linear from the first, exactly; 0 when none.
  i16 search_class(const char* code) const;
  i16 search_type(const char* code) const;
  const RecipeClassInfo& get_class(i32 id) const { return classes_[id - 1]; }
  const RecipeTypeInfo& get_type(i32 id) const { return types_[id - 1]; }
  // The cooking words (without regard to case) as a step's order and
  // kitchen tool; a known word's time of 0 becomes 5. Any other word
  // clears the step, and a non-empty one is reported.
  static void cook_method_code(const char* word, RecipeStep& step);
  // The eating words as an eating order. Any other word gives 14 for 5
  // in strict mode (recipes) and 17 for 2 otherwise, and a non-empty one
  // is reported; strict mode eats for 5 at least.
  static void tableware_code(const char* word, EatingMethod& method, bool strict);
  // The records of the class and type tables.
  i32 class_table_count() const { return classes_.size(); }
  i32 type_table_count() const { return types_.size(); }

 private:
  void read_classes();
  void read_types();
  void read_recipes();
  void read_class_links();
  void read_type_links();
  void read_ingredient_links();

  HeapArray<RecipeClassInfo> classes_;
  HeapArray<RecipeTypeInfo> types_;
};

extern RecipeRes recipe_res;
