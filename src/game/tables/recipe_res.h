#pragma once
// The recipe catalogue (global `recipe_res`): the cuisine classes
// (RECIPCLS), the dish types (RECIPTYP) and the recipes, merged from
// RECIPEDS, RECIPECF, RECIPEGE and RECIPE and kept in the byte order of
// their codes, with each recipe's classes (RECTOC*), types (RECTOT*) and
// ingredients (INGREC*), each link kind again read from four tables.
// Loaded after the ingredients, which the ingredient links name. Building
// it is slow, so the finished catalogue can be kept in RESOURCE\RECIPE.BIN.
#include <vector>

#include "core/record_layout.h"
#include "game/tables/recipe_step.h"
#include "game/tables/table_records.h"

class ActorDef;
class ByteReader;
class ByteWriter;

struct RecipeClassInfo {
  i16 id;
  char code[3];
  char name[21];         // converted
  char adjective_a[23];  // the name and "es", its first letter in lower case
  char adjective_b[22];  // the name and "e", likewise

  KV_RECORD_MEMBERS
};

struct RecipeTypeInfo {
  i16 id;
  char code[9];
  char name[21];        // converted
  char short_name[21];  // the name less the "n" of an ending "en"
  u16 min_dishes;       // a complete food menu holds at least these of the type
  u16 max_dishes;       // the most one set menu takes
  u16 menu_max;         // the most one food menu takes

  KV_RECORD_MEMBERS
};

struct RecipeIngredEntry {
  u16 position;  // 1-based in the recipe's list
  u16 recipe;
  u16 ingredient;  // `ingred_res` id
  float amount;
  i32 importance;                   // as the table gives it
  float cached_importance = -1.0f;  // the weighed importance, -1 until computed
  u16 optional;                     // 1 optional, 0 essential

  KV_RECORD_MEMBERS
};

struct RecipeInfo {
  // The record's fields in the cache, before its three list slots.
  static constexpr u32 kImageSize = 249;

  // Positions in the lists, searched from the last entry; 0 when absent.
  i32 find_ingredient(i32 ingredient) const;
  const RecipeIngredEntry& get_ingredient(i32 i) const { return ingredients[i - 1]; }
  i16 get_class(i32 i) const { return classes[i - 1]; }
  i16 get_type(i32 i) const { return types[i - 1]; }
  i32 find_class(i32 recipe_class) const;
  i32 find_type(i32 type) const;
  // The first class listed (the lowest priority digit); 0 when none.
  i16 main_class() const { return classes.empty() ? 0 : classes[0]; }
  // The last listed type that belongs to the class; 0 when none.
  i32 type_for_class(i32 recipe_class) const;
  i32 default_type() const { return type_for_class(main_class()); }
  i32 total_step_time() const;
  // The importance of ingredient `position` within the recipe (see the
  // IMPORTAN gameplay constants); the weighed form is computed once.
  float ingredient_importance(i32 position);

  // Variants 0-3 are the model files "-H", "-L1", "-L2", "-L3"; a missing
  // file falls back to ALMONDWA. Each use stamps the variant.
  ActorDef* get_model(i32 variant);
  void touch_model(i32 variant);
  void release_model(i32 variant);
  // Frees a variant last used 5,000 ms or more ago.
  bool release_idle_model(i32 variant);

  i16 id;
  char code[9];           // also the stem of the model files
  char name[61];          // converted
  char display_name[61];  // converted
  i16 base_value;
  float price;
  u8 known_at_start;
  u8 on_plate;
  RecipeSteps main_steps;  // the step of the longest time, alone
  RecipeSteps steps;       // count: the steps with an order
  EatingMethod eating;
  u16 grade;
  u8 grade_from_table;
  ActorDef* models[4] = {};
  u32 model_used[4] = {};
  HeapArray<RecipeIngredEntry> ingredients{4, "RecipeRes"};
  HeapArray<i16> classes{4, "RecipeRes"};
  HeapArray<i16> types{4, "RecipeRes"};

  KV_RECORD_MEMBERS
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

  static constexpr const char* kGradeTable = "RECIPGRD";
  static constexpr const char* kCacheFile = "RESOURCE\\RECIPE.BIN";
  static constexpr const char* kModelFolder = "MODEL\\INTERIOR\\RECIPE\\";

  // Reloads when called again; needs the ingredients. Reads the cache when
  // it is current and whole, else the tables (then writes the cache when
  // "GENBIN.SYS" exists). A recipe that lists a class or a type twice is
  // fatal.
  void init();
  // Frees the models too.
  void deinit();
  // From the tables, whatever the cache holds.
  void load_tables();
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

  // Groups: classes 1-4 are group 1, class 5 group 2, class 6 group 3;
  // types 1-5, 6-10 and 11-15 groups 1, 2, 3; anything else 0.
  static i32 class_group(i32 recipe_class);
  static i32 type_group(i32 type);
  // The shared group of a class and a type, 0 when they differ.
  static i32 type_in_class(i32 recipe_class, i32 type);
  // What the campaign offers: 1 group, 3 classes, 5 types in campaign 1,
  // else 3, 6 and 15.
  static i32 class_group_count();
  static i32 class_count();
  static i32 type_count();
  static bool is_valid_class(i32 recipe_class) { return recipe_class >= 1 && recipe_class <= class_count(); }
  static bool is_valid_type(i32 type) { return type >= 1 && type <= type_count(); }
  static bool is_valid_class_group(i32 group) { return group >= 1 && group <= class_group_count(); }

  // Visits up to 20 records from a rotating cursor; releases nothing.
  void process_models();
  i16 model_cursor() const { return model_cursor_; }

  // The cache image: header, classes, types, each recipe with its lists.
  void write_cache(ByteWriter& out) const;
  // False (the catalogue emptied) when the image is damaged: counts
  // negative or beyond the bytes, ids outside the tables it names.
  bool read_cache(ByteReader& in);
  // The cache file holds exactly this catalogue.
  bool verify_cache(const char* path) const;

 private:
  void read_classes();
  void read_types();
  void read_recipes();
  void read_class_links();
  void read_type_links();
  void read_ingredient_links();
  void read_grades();
  void number_records();
  std::vector<u8> cache_image() const;

  HeapArray<RecipeClassInfo> classes_;
  HeapArray<RecipeTypeInfo> types_;
  i16 model_cursor_ = 0;
};

extern RecipeRes recipe_res;
