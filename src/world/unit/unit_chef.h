#pragma once
// A chef: the staff unit that cooks. It keeps a skill per recipe it knows
// (sorted by recipe name), the best skill it reached per recipe class and
// type, apprentices when it is a main character, a celebrity rating and a
// history of texts, newest first.
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/record_layout.h"
#include "world/staff/unit_staff.h"

class Firm;
struct FoodOrder;
class Recipe;
struct RecipeInfo;
struct RecipeSteps;

// One recipe the chef knows.
struct ChefSpecialty {
  u16 recipe_id = 0;  // catalogue recipe
  float skill = 0;    // 0..100
};

// The chef's stored block after the staff block (+1178..+1639).
struct ChefFields {
  static constexpr u32 kSize = 462;
  static constexpr i32 kClasses = 6, kTypes = 15;
  static constexpr i32 kApprentices = 3, kTexts = 10, kTools = 5;

  float order_minute = 0;  // with `order`, identifies the food order cooked
  u16 order = 0;           // food order record, 0 none
  u8 main_character = 0;
  u16 history_count = 0;  // 0..10
  u8 apprentice_flag = 0;
  u32 apprentices[kApprentices] = {};
  u32 apprentice_count = 0;
  i32 celebrity = 0;  // 0..100
  u32 tool_memory[kTools] = {};
  float type_skills[kClasses * kTypes] = {};  // best reached, class-major
  KV_RECORD_MEMBERS
};

class UnitChef : public UnitStaff {
 public:
  static constexpr i32 kTaskCount = 2;
  static constexpr u32 kTaskCook = 9, kTaskPrepareFood = 10;
  // COOK's states, then PREPARE_FOOD's.
  static constexpr i32 kStateChoose = 32, kStateWander = 33, kStatePrepare = 34, kStateRelease = 35, kStateQuit = 36;
  static constexpr i32 kStateStep = 37, kStateWait = 38, kStateFinish = 39, kStateLeave = 40;
  // Message kinds: a step's tool missing from the kitchen; a poor dish.
  static constexpr i32 kMessageNoTool = 10, kMessageLowRating = 11;
  // Message kinds of the celebrity events and of losing an apprentice.
  static constexpr i32 kMessageLoseApprentice = 26;

  UnitChef() = default;
  ~UnitChef() override;

  // ---- the class slots ----
  void init_class(u32 staff_id, u32, u32) override;
  UnitChef* as_chef() override { return this; }
  i16 task_count() override { return kTaskCount; }
  void choose_task() override { choose_idle_task(); }
  void task_begin() override;
  void task_process() override;
  void order_done(i16 result) override;
  void task_end() override;
  void post_process() override;
  bool is_manageable() override { return true; }
  void write_parts(ByteWriter& w) const override;
  // Refuses more than ten texts, a text length of 0 or beyond the data, a
  // specialty outside the recipe table or listed twice, and figures out of
  // range; the chef keeps what it had.
  bool read_parts(ByteReader& r) override;

  // ---- specialties (positions 1-based) ----
  i32 skill_entry_count() const { return i32(specialties_.size()); }
  // Null outside 1..count.
  const ChefSpecialty* get_skill_entry(i32 position) const;
  // Searched from the last entry; 0 when absent.
  i32 find_skill_entry(i32 recipe_id) const;
  // 0 when the recipe is listed already; else the new entry's position.
  i32 add_skill(i32 recipe_id, float skill);
  void remove_skill(i32 position);
  bool is_skill_entry_listed(i32) const { return true; }
  void add_recipe_skill(i32 recipe_id, float amount);
  i32 train_class(i32 recipe_class, float amount);

  // ---- skill queries ----
  // The remembered skill of the class and type, raised to today's figure.
  void get_type_skill(i32 recipe_class, i32 type, float& out);
  void get_order_type_skill(i32 recipe_id, float& out);
  // The skill for a company recipe; the skill mode scales it by morale.
  void get_recipe_skill(i32 recipe, bool skill_mode, i32& out);
  // While one lives, a chef's recipe skill finds the specialties of each of
  // the recipe's kinds and the company's count of that kind once for every
  // chef and recipe, and again after the chef's list of specialties grows
  // or shrinks, and learning finds a restaurant's chefs and their rooms
  // once: for a pass (the day's settlement) that asks for every dish while
  // only the skill figures move, no unit moves or joins and no company
  // recipe comes or goes.
  class SkillLookupScope {
   public:
    SkillLookupScope();
    ~SkillLookupScope();
    SkillLookupScope(const SkillLookupScope&) = delete;
    SkillLookupScope& operator=(const SkillLookupScope&) = delete;
  };
  struct SkillPlan;
  void learn_recipe(i32 recipe);
  float remembered_type_skill(i32 recipe_class, i32 type) const;

  // ---- food orders ----
  // Whether the chef may cook the order: it still exists and validates
  // (with `relink`, a missing dish or drink is first looked up again in the
  // menu and only a dish or drink still missing refuses it) and no other
  // living chef holds it.
  bool can_take_food_order(i32 order, bool relink);
  // The order the chef cooks; null when its record is gone or was used
  // again (another order minute), or, with `validate`, no longer valid.
  FoodOrder* get_current_order(bool validate) const;
  // The order ready: its ready minute and kitchen room, the customer's
  // stamp, and for a dish the chef's practice and the course's quality.
  void finish_cooking(i32 order);
  // After a dish: the chef learns, then the stock is used (the place
  // view's contest stock with `from_place`, else the dish's own).
  void on_recipe_cooked(i32 recipe, bool from_place);
  void use_dish_ingredients(i32 recipe);
  void use_place_ingredients(i32 recipe);

  // The waiting order the chef should cook: the lowest course kind, left
  // to a better idle chef; drinks met on the way are made at once. 0 none.
  i32 choose_food_order();
  // The steps of the order's dish (its main step) or drink; null when the
  // recipe or drink is gone.
  static const RecipeSteps* get_order_steps(const FoodOrder& order);
  // The item showing the order's dish at the variant; 0 for a drink.
  static i32 get_dish_item_type(const FoodOrder& order, i32 variant);
  // The item showing the order's drink; 0 for a dish.
  static i32 get_beverage_item_type(const FoodOrder& order);

  // ---- tasks: COOK (9) picks an order, PREPARE_FOOD (10) cooks it ----
  void choose_idle_task();
  // Records COOK as the task without beginning it.
  void note_idle_task();
  static const UnitTaskTable& task_table();
  void cook_begin();
  void cook_process();
  void cook_order_done(i16 result);
  void cook_end();
  void prepare_food_begin();
  void prepare_food_process();
  void prepare_food_order_done(i16 result);
  void prepare_food_end();
  // An item of the type placed two cells beyond the chef's use position
  // of the place along its use direction, shifted by (a, b) turned with
  // that direction; its record number, 0 when none was placed.
  i32 place_food_item(const ItemPlace& place, i32 item_type, i32 a, i32 b, i32 flag);

  // The tool-memory slot (1..5) of a tool item type.
  static i32 tool_slot(i32 tool_item_type);
  // Clears the slot holding the item; with 0, or when none holds it, all.
  void clear_tool_memory(u32 item);

  // ---- roles ----
  bool has_staff_flag() const;
  bool can_be_apprentice() const;
  i32 can_take_apprentice(i32 unit) const;
  i32 add_apprentice(i32 unit);
  i32 remove_apprentice(i32 unit);
  // A leaving apprentice is released by the first teaching chef of the
  // unit array; 0 when none teaches.
  static i32 release_apprentice(i32 unit);

  // ---- celebrity, prizes, history ----
  i32 celebrity() const { return c.celebrity; }
  // The size of the change made; a kind of 0 or more posts that message.
  i32 modify_celebrity_rating(i32 delta, i32 message_kind);
  i32 modify_celebrity_by_event(i32 delta, const char* event_name);
  void apply_contest_training(i32 byte_delta, float amount);
  void add_history_text(const char* text);
  // 1-based; null outside 1..count.
  const char* get_history_text(i32 i) const;
  void contest_prize_hook(i32, i32, i32) {}

  // The first item of class 14 whose name starts with the first nine
  // letters of the code; 0 when none.
  static i32 find_model_accessory(const char* model_code);
  // The CHEFSKIL learning rule is read on first use and kept; tests forget it.
  static void reset_constants();

  ChefFields c;
  // The task state when the last order finished.
  i32 prev_state = 0;

 private:
  float& type_skill_slot(i32 recipe_class, i32 type) {
    return c.type_skills[(recipe_class - 1) * ChefFields::kTypes + type - 1];
  }
  // The restaurant's chefs (last unit first) with their rooms, kept while a
  // skill lookup scope lives; null outside one.
  static const std::vector<std::pair<UnitChef*, u16>>* kept_colleagues(const Firm& firm);
  // The kept lookups of the recipe while a skill lookup scope lives; null
  // outside one.
  const SkillPlan* skill_plan(const Recipe& company, const RecipeInfo& r);
  // The type skill from the kind's specialty skills and the company's
  // count of its recipes; the remembered best raised to it.
  float raise_type_skill(i32 recipe_class, i32 type, std::span<const float> skills, i32 known, float catsfcc,
                         float catsasc);
  void sort_specialties();
  // The step's work item chosen (and remembered) or reused; false when
  // none could be had.
  bool take_tool(FoodOrder& order, i32 order_no, i32 tool_type);
  void place_step_prop(i32 order_no);
  void signal(i16 result) { order_done(result); }

  std::vector<ChefSpecialty> specialties_;
  std::vector<std::string> texts_;  // newest first
};

void register_chef_class();
// The time of a cooking step of the order from its base time, by the
// cooking method's multiplier; tea and coffee take none.
void cook_step_time(i32 order, float base, float& out);
// The PREPARET multiplier of every step's base time.
float cook_prepare_factor();
// The COOKMETH multipliers are read on first use and kept; tests forget them.
void reset_cook_methods();
// The ten best skills kept in descending order as met: their sum over the
// count plus one, or over ten once ten are held; 0 for none.
float top_skill_mean(std::span<const float> skills);
