#pragma once
// A customer: the unit that stands for one city visitor inside a
// restaurant. It carries the visitor's wishes, the courses it orders from
// the menu, its bill, its opinions and its personal event script, and runs
// the eight customer tasks.
#include <string>
#include <vector>

#include "world/unit/unit.h"

class Visitor;
class ScriptStatementCompile;
class DialogTextRes;
struct FoodOrder;
struct FoodMenuDish;
class FoodMenu;
struct Opinion;

// One ordered course (14 bytes stored).
struct Course {
  static constexpr u32 kSize = 14;
  enum State : u32 { kToOrder = 0, kOrdered = 1, kEaten = 2, kDropped = 3 };

  u16 item = 0;  // company recipe for a dish, beverage id for a drink
  i8 type = 0;   // 1..15 a dish type in the restaurant, 16/17 a drink
  float price = 0;
  u16 food_order = 0;
  u32 state = kToOrder;
  i8 rating = -1;  // 0..100 as served

  bool is_active() const { return type != 16 && type != 17; }
  KV_RECORD_MEMBERS
};

// The customer's stored fields before the courses (+1139..+1231).
struct CustomerHead {
  static constexpr u32 kSize = 93;
  static constexpr i32 kStamps = 11;
  static constexpr i32 kStages = 6;

  u32 script_slot = 0;  // running script and its texts: never kept
  u32 texts_slot = 0;
  u16 first_name = 0, last_name = 0;
  u8 meal_status = 0;
  float arrival_time = 0;
  float stamps[kStamps] = {};
  float stage_allowance[kStages] = {};
  u32 resume_state = 0;
  u8 unnamed_1228[4] = {};
  KV_RECORD_MEMBERS
};

// The stored fields after the two course lists (+1708..+1759).
struct CustomerTail {
  static constexpr u32 kSize = 52;

  i16 course_count = 0;
  i16 saved_course_count = 0;
  u16 offered_recipe = 0;
  float offered_price = 0;
  u32 party_slot = 0;  // 1 when a party buffer existed
  u16 party_count = 0;
  u8 meal_flags1 = 0;
  u8 meal_flags2 = 0;
  float task_start = 0;
  u32 visitor = 0;
  u32 entry_road_piece = 0;
  float bill = 0;
  u16 current_food_order = 0;
  u8 unnamed_1744[16] = {};
  KV_RECORD_MEMBERS
};

class UnitCustomer : public Unit {
 public:
  static constexpr i32 kMaxCourses = 17;
  static constexpr i32 kMaxParty = 4;
  static constexpr i32 kTaskCount = 8;
  static constexpr i32 kOpinionGrowth = 20;
  // Meal status values.
  static constexpr u8 kStarting = 0, kWaiting = 1, kEating = 2, kEaten = 4, kLeaving = 8;
  // Meal stamps by index.
  enum Stamp : i32 {
    kWaitPlace = 0,
    kSeated,
    kOrderTaken,
    kOrderPlaced,
    kCourseServed,
    kChefTook,
    kAllEaten,
    kBillBrought,
    kStage5,
    kLeavingBegun,
    kStoodUp
  };
  // Meal flags 1.
  static constexpr u8 kSetMenuBits = 0x03, kGaveUp = 0x04, kNothingSuitable = 0x08, kBillShown = 0x20;
  static constexpr u8 kAttitudeShift = 6;
  static constexpr u8 kMayAccept = 1, kRefuses = 2;
  // Tasks.
  static constexpr u32 kTaskHaveMeal = 1, kTaskLeave = 4;

  UnitCustomer();
  ~UnitCustomer() override;

  // ---- class slots ----
  void init_class(u32, u32 visitor, u32) override;
  void process_class() override;
  // A customer with a serious complaint (seriousness 4 or more) shows it with
  // a carried prop of this type unless it carries one of the complaint kinds.
  static constexpr i32 kComplaintPropType = 89;
  void show_complaint_prop();
  // A new game draws the complaint item afresh.
  static void forget_complaint_item();
  // The item drawn for the game (0 none yet), kept by a saved game.
  static i32 complaint_item_of_game();
  static void set_complaint_item_of_game(i32 item);
  UnitCustomer* as_customer() override { return this; }
  i16 task_count() override { return kTaskCount; }
  void choose_task() override;
  void task_begin() override;
  void task_end() override;
  void task_process() override;
  void order_done(i16 success) override;
  void post_process() override;
  void write_parts(ByteWriter& w) const override;
  bool read_parts(ByteReader& r) override;
  i32 get_list_count() override { return i32(opinions.size()); }
  static const UnitTaskTable& task_table();

  // ---- the visitor's wishes; a visitor that is gone gives the zero answers ----
  Visitor* get_visitor() const;
  i8 get_preferred_class() const;
  i8 get_min_quality() const;
  i16 get_spending_level() const;
  i16 get_visitor_class() const;  // the favourite catalogue recipe
  void set_favourite_recipe(i16 recipe_id);
  float get_budget() const;
  u8 is_special() const;
  bool is_special_customer() const { return is_special() != 0; }
  bool is_scripted() const;
  i16 get_rand_cust() const;
  UnitCustomer* get_party_leader() const;
  Visitor* get_leader_visitor() const;
  bool is_party_leader() const;
  bool is_party_member() const { return !is_party_leader(); }
  i32 get_party_genders(u8* out) const;
  // The restaurant's cuisine class group, 0 without a restaurant.
  i32 firm_class_group() const;
  FoodMenu* firm_menu() const;

  // ---- courses ----
  i16 course_count() const { return tail.course_count; }
  bool course_is_active(i32 i) const { return course(i).is_active(); }
  u16 get_course_recipe(i32 i) const { return course(i).item; }
  u16 get_course_state(i32 i) const { return u16(course(i).state); }
  i16 course_rating(i32 i) const { return course(i).rating; }
  void set_course_quality(i32 i, u8 rating) { course(i).rating = i8(rating); }
  Course& course(i32 i) { return courses[size_t(i - 1)]; }
  const Course& course(i32 i) const { return courses[size_t(i - 1)]; }
  // The first course in that state, 0 when none.
  i32 find_course(u32 state) const;

  // ---- opinions (record numbers of the staff peer's opinion array) ----
  // Positions are 1-based; outside the list: 0, nothing removed.
  i32 opinion_count() const { return i32(opinions.size()); }
  u16 opinion_at(i32 i) const { return i >= 1 && i <= opinion_count() ? opinions[size_t(i - 1)] : 0; }
  void add_opinion(u16 opinion) { opinions.push_back(opinion); }
  void remove_opinion(i32 i) {
    if (i >= 1 && i <= opinion_count()) opinions.erase(opinions.begin() + (i - 1));
  }
  // The recorded opinion of entry i; null outside the list or for a record
  // that is gone.
  const Opinion* get_opinion(i32 i) const;

  // ---- food orders ----
  FoodOrder* current_food_order() const;
  float current_order_price() const;
  FoodOrder* get_food_order(i32 i) const;

  bool is_outside_door() const;
  float get_light_level() const;
  const char* get_name() const;

  // ---- queries of the event scripts and the panels ----
  bool has_eaten_food() const;
  bool has_ordered_favourite() const;
  i16 get_favourite_rating() const;
  i32 get_average_rating(bool count_drinks) const;
  u16 best_rated_dish() const;
  u16 dish_missing_optional_ingredient() const;

  // ---- meal choice (customer_meal_choice.cpp) ----
  // -1 a set menu, 0 courses chosen, 1 nothing wanted, 2 too poor, 3 nothing suitable.
  i32 choose_meal(bool count);
  i32 choose_set_menu(bool count);
  i32 choose_dishes_group1(bool count);
  i32 choose_dishes_group2(bool count);
  i32 choose_dishes_group3(bool count);
  i32 add_course(i32 index, bool is_dish, bool count);
  void remove_course(i32 i);
  void clear_courses();
  i16 choose_favourite_recipe();
  // The dish's appeal to this customer; `chefs` are the restaurant's
  // chefs, `apply_class` applies the outside-class factor.
  float dish_appeal(const FoodMenuDish& dish, const std::vector<u16>& chefs, bool apply_class) const;
  // The restaurant's chefs, from the last unit of its list.
  std::vector<u16> firm_chefs_for_choice() const;

  // ---- ordering and offers (customer_order.cpp) ----
  i32 place_order(i32 i, u8 sequence);
  i32 course_available(i32 i) const;
  i32 next_course(u32 state);
  i32 can_be_offered_dish(bool want_recipe) const;
  i32 offer_dish(u16 recipe, float price, u16 chef);
  u8 offer_attitude() const { return u8(tail.meal_flags1 >> kAttitudeShift); }
  u8 set_menu_choice() const { return tail.meal_flags1 & kSetMenuBits; }

  // ---- the bill (customer_bill.cpp) ----
  void pay_bill();
  float calc_visit_score() const;
  // Sum of the seriousness of the opinions formed, 0..100.
  i16 opinion_seriousness() const;
  // What the floating bill shows `e` game minutes after standing up: the
  // alpha of the three "$" signs, the amount's alpha and colour.
  struct BillSigns {
    u8 sign_alpha[3] = {};
    bool show_text = false;
    u8 text_alpha = 0;
    bool text_good = false;  // green above a score of 50, else orange
    bool over = false;
  };
  static BillSigns bill_signs(float e, float score);
  // The view's overlay step: the first frame after standing up only marks
  // the display as running; later frames work out the signs.
  BillSigns draw_bill();

  // ---- the personal script (customer_script.cpp) ----
  static constexpr i32 kScriptContext = 2;
  void start_script();
  void end_script();
  void process_script();
  // 0 for a name that is none of the five, without regard to case.
  static u8 meal_state_by_name(const char* name);
  // "SCRIPT\EXTRACTED\" + the name's last part without its extension +
  // "_extracted.res"; empty for a name holding ".." or a drive letter.
  static std::string script_texts_path(const char* script_name);
  ScriptStatementCompile* script = nullptr;
  DialogTextRes* script_texts = nullptr;
  // The script did not compile: not tried again until the visitor's changes.
  bool script_failed = false;

  // ---- what the restaurants, the food orders and the walkers ask ----
  // The customer of a unit record, null for any other unit.
  static UnitCustomer* of(u16 unit);
  // The customer's visitor record, 0 for other units.
  static u32 visitor_of(u16 unit);
  // The meal status byte, -1 when the unit is gone or no customer.
  static i32 meal_state_of(u16 unit);
  // Sent out at closing: the visitor's script emptied, marked as removed
  // so that the restaurant takes it out.
  void send_out();

  // ---- the small tasks (customer_tasks.cpp) ----
  // A free toilet of the visitor's restroom kind on this storey, else on
  // the ground or first upper storey; its record number, 0 when none.
  i32 find_restroom_item();

  // ---- patience and table pastimes (customer_patience.cpp) ----
  // Stage k's allowance (index k) from the UCUSTOM row of the visitor's
  // kind and income row; all six for -1.
  void set_stage_allowances(i32 k);
  void spread_overrun(i32 k);
  // 0 on time, 1 late, 2 very late; 0 for a stage outside 1..5.
  i32 stage_verdict(i32 k) const;
  // The stamp that starts stage k (1..5), -1 outside.
  static i32 stage_stamp(i32 k);
  // A partner's record number, linked both ways; 0 when none.
  i32 find_talk_partner(bool same_party);
  i32 find_toast_partner(bool same_party);
  void start_sit_talk();
  void start_drink();
  void start_toast();
  void start_impatience();
  void start_notebook(i32 lo, i32 hi);
  void start_pda(i32 lo, i32 hi);
  void start_phone(i32 lo, i32 hi);
  void start_celebrate();
  void pick_up_drink();
  void put_down_drink();
  bool has_drink_on_table() const;
  bool is_impatient_for_food() const;
  bool can_use_notebook() const;
  bool can_celebrate(bool same_party) const;
  bool is_model_class_not_1_or_6() const { return !is_model_class_1_or_6(); }
  // The meal task's pastime draw while waiting in state 8, 10, 12 or 14, by
  // the weights of the restaurant type's FIRMUACT row: the pastime drawn
  // (1 talk, 3 drink, 7 toast, 8 notebook, 9 PDA, 10 phone, 20 celebration)
  // is started when possible; 0 when none was drawn.
  i32 draw_pastime(i32 state);

  // ---- the meal task (customer_meal_task.cpp) ----
  void have_meal_begin();
  void have_meal_process();
  void have_meal_order_done(i16 result);
  void have_meal_end();
  // The party's members present, from the last member to the first; the
  // customer alone without a party.
  void collect_party();
  // A table for the whole party: its item record number and the chairs,
  // one per member; 0 when none.
  i32 find_table(std::vector<u32>& chairs);
  // When the restaurant stopped taking guests: the meal goes on from
  // leaving the table (seated) or the door, and true.
  bool leave_if_closed();
  bool has_eaten_much(const FoodOrder& o) const;
  bool can_react_to_dish(const FoodOrder& o) const;

  u32 entry_road_piece() const { return tail.entry_road_piece; }
  void set_entry_road_piece(u32 piece) { tail.entry_road_piece = piece; }
  u32 visitor_recno() const { return tail.visitor; }

  CustomerHead head;
  Course courses[kMaxCourses];
  Course saved_courses[kMaxCourses];
  CustomerTail tail;
  std::vector<UnitCustomer*> party;  // the party members present, at most four
  bool has_party_buffer = false;
  std::vector<u16> opinions;

 private:
  void set_preferred_class();
  void pick_random_name();
  void count_ordered(bool dish);
  void append_course(u16 item, i8 type, float price);
  bool offered_recipe_live() const;
  std::vector<u16> firm_chefs() const;
  i32 choose_group(i32 group, bool count);
};

// Registers the class for unit type 1 with the factory.
void register_customer_class();
