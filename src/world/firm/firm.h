#pragma once
// A restaurant: a building of the city map that a company owns and runs,
// with its 14,919-byte state block, its nine lists of record numbers, its
// set-up and tear-down orders and its saved image. The occupier array
// makes and removes it; firm_array lists it.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/dyn_array.h"
#include "core/record_layout.h"
#include "game/message.h"
#include "world/city/building.h"
#include "world/firm/account_book.h"
#include "world/firm/firm_finance.h"
#include "world/firm/firm_staff.h"
#include "world/firm/firm_types.h"
#include "world/firm/floor.h"
#include "world/food/food_types.h"

// The state block, laid out field by field as it is saved.
struct FirmState : MonthlySeries {
  static constexpr u32 kSize = 14919;
  static constexpr u32 kNameSize = 65;
  static constexpr u32 kHistorySize = 13320;  // rating_history to category_history
  static constexpr u32 kAccountSize = 1264;   // revenue_history to reserved_14825

  FirmMessages messages;  // its `changed` flag is the block's new_message
  u16 group_recno = 0;
  u16 franchise_recno = 0;
  u16 firm_storeys = 0;
  u32 door_item = 0;
  u8 reserved_11[8] = {};
  u32 street_entry_node = 0;
  u32 street_exit_node = 0;
  char name[kNameSize] = {};
  u16 name_id = 0;
  u8 cuisine_class = 0;
  u8 market = 0;
  u8 alcohol_licence = 0;
  u8 firm_kind = 0;  // the FIRM record (0-based)
  float open_time = 0, close_time = 0, actual_close_time = 0, last_admission_time = 0;
  float planned_open_time = 0, planned_close_time = 0, planned_last_admission = 0;
  u32 founded_day = 0;
  u8 reserved_130 = 0;
  i16 perfect_visits = 0;
  i8 overall_rating = 0;
  u32 visitors_today = 0;
  i32 demand_general = 0, demand_kind = 0;
  float visitor_fraction = 0;
  i8 food_rating_samples = 0;
  float food_rating = 0;
  u8 reserved_155 = 0;
  float service_rating = 0;
  i8 comfort_rating = 0, decoration_rating = 0, entertainment_rating = 0, view_rating = 0;
  i8 performance_rating = 0, environment_rating = 0;
  i16 price_level = 0;
  float complaints = 0;
  i8 satisfaction_samples = 0;
  float satisfaction = 0;
  i16 level_visits = 0;
  i16 satisfaction_level = 0;
  float appeal_bonus = 0, demand_bonus = 0;
  i8 exclusivity_rating = 0;
  i16 dirty_tableware = 0;
  i8 share_tables = 0;
  i8 interior_shown = 0;
  float interior_left_time = 0;
  i8 sim_mode = 0;
  i16 unit_cursor = 0;
  u8 reserved_201[12] = {};
  i16 units_per_tick = 0;
  u8 reserved_215[2] = {};
  float revenue_counter = 0;
  i32 occupancy_samples = 0;
  float occupancy_time = 0;
  i16 meal_counter = 0;
  // ---- the history block: MonthlySeries, then these ----
  float market_share_history[kHistoryMonths] = {};
  float category_history[kFinanceCategories][kHistoryMonths] = {};
  i8 in_business = 0;
  u8 lighting_dirty = 0;
  float ambient = 0, ambient_open = 0, ambient_closed = 0;
  // ---- the account block ----
  float revenue_history[kHistoryMonths] = {};  // everything add_income booked
  float expense_history[kHistoryMonths] = {};  // everything add_expense booked
  float month_totals[kFinanceCategories] = {};
  float year_totals[kFinanceCategories] = {};
  float last_month_totals[kFinanceCategories] = {};
  float last_year_totals[kFinanceCategories] = {};
  float asset_values[kAssetKinds] = {};
  float recurring_today[kFinanceCategories] = {};  // today's recurring bookings, replayed by the day closing
  float recurring_assets_today[kAssetKinds] = {};
  u8 reserved_14825[4] = {};
  u16 food_menu_recno = 0;
  float appeal_time = 0, demand_time = 0;
  i8 appeal = 0;
  float advertising_appeal = 0, chef_appeal = 0, chef_appeal_target = 0;
  float satisfaction_appeal = 0, satisfaction_appeal_target = 0;
  float advertising_budget = 0;
  u8 setting_a = 0;
  float appeal_change_rate = 0;
  float training_budget = 0;
  u8 setting_b = 0;      // the percentage setting
  u16 uniforms[8] = {};  // four (staff unit type, UNIFORM record) pairs
  float placement_pos[3] = {};
  u8 placement_width = 0, placement_height = 0;
  i32 open_state = 0;
  u16 alt_floor_recno = 0;
  u32 ai_script = 0;  // saved as 1 when the script's name follows the lists
  u8 ai_script_applied = 0;
  u16 performing_group = 0;
  u8 reserved_14917[2] = {};

  KV_RECORD_MEMBERS
};

class AiRestScript;
struct RecipeStat;
class FlicPlayer;
class ItemDoor;
class ItemStairs;
struct BuildingInfo;

class Firm final : public Building, public FirmState, public AccountBook<Firm> {
 public:
  static constexpr u32 kMaxScriptName = 16;
  // Element steps of the lists, in their saved order.
  static constexpr i32 kStoreyStep = 2, kUnitStep = 31, kRoomStep = 20, kFoodOrderStep = 40, kDoneOrderStep = 20;
  static constexpr i32 kOpinionStep = 32, kFoodLiftStep = 1, kMessageStep = 20, kPerformGroupStep = 1;

  Firm();
  ~Firm() override;

  void init(u16 city, const Vector3& position, float angle, u16 building_type, u16 building_storeys, u16 firm_storeys,
            u16 group, u8 cuisine_class, u8 market, u8 kind, const char* name, u16 franchise, u16 layout,
            u16 view_value);
  // Releases what the restaurant owns; a second run finds nothing left.
  void deinit() override;
  Firm* as_firm() override { return this; }
  // The building's image, the block, the nine lists, then the rival
  // script's name when there is one.
  void write_image(ByteWriter& w) const override;
  // False for a short or damaged image (a script name of length 0 or
  // above 17 or without its terminator among them); the caller then drops
  // the half-read restaurant.
  bool read_image(ByteReader& r) override;

  FirmFacts firm_facts() const override;
  bool has_flagged_staff() const override;
  bool rebuild_in_place(const FirmRebuild& to) override;

  // ---- names ----
  const char* get_name() const { return name; }
  void set_name(const char* text);
  void set_name_id(u16 id);
  const char* get_street_name() const;
  // Name, one blank, the street's name; one buffer that the next call
  // overwrites.
  const char* get_full_name() const;

  // ---- storeys, units, rooms ----
  i32 get_floor_count() const { return storey_list.size(); }
  u16 get_floor_recno(i32 i) const { return list_at(storey_list, i); }
  i32 get_main_floor_index() const { return storeys - firm_storeys + 1; }
  // ---- storeys (firm_floors.cpp) ----
  Floor* get_floor(i32 i) const;
  // The extra storey where staff wait while the restaurant is closed,
  // built first when there is none; null when no plan gives it.
  Floor* get_alt_floor();
  // The same without building it.
  Floor* find_alt_floor() const;
  void load_alt_floor();
  void free_alt_floor();
  // Floor plan names under FLX\ (B the building's name).
  static std::string floor_anim_name(const char* building, i32 storeys, bool rival);
  static std::string floor_bitmap_name(const char* building, i32 storeys, bool rival, i32 n);
  static std::string alt_floor_anim_name(const char* building);
  static std::string alt_floor_bitmap_name(const char* building);
  // The cells of a storey bitmap of width x height, rows back to back;
  // false, with the message, for any other bitmap.
  static bool read_floor_bitmap(const u8* data, size_t size, const char* path, const char* building, i32 width,
                                i32 height, std::vector<u8>& cells);
  // Why read_floor_bitmap would refuse the bitmap; empty when it takes it.
  static std::string floor_bitmap_problem(const u8* data, size_t size, const char* path, const char* building,
                                          i32 width, i32 height);
  // Why a restaurant of the building with these storeys could not lay out
  // its storeys (a player's also its waiting storey): the message their
  // loading would give; empty when every plan it reads would load. Asked
  // before anything is paid or pulled down for a new restaurant.
  static std::string floor_plans_problem(i32 building_type, i32 storeys, bool rival);
  // Whether the animation's frames cover the interior; false, with the
  // message, when they do not.
  static bool floor_anim_fits(const FlicPlayer& player, const char* path, const char* building, i32 width, i32 height);
  // The top-left width x height cells of the current frame.
  static std::vector<u8> floor_anim_cells(const FlicPlayer& player, i32 width, i32 height);
  i32 unit_count() const { return unit_list.size(); }
  u16 get_unit(i32 i) const { return list_at(unit_list, i); }
  void add_unit(u16 unit);
  void del_unit(u16 unit);
  i32 get_room_count() const { return room_list.size(); }
  u16 get_room(i32 i) const { return list_at(room_list, i); }
  i32 add_room(u16 room);
  void remove_room(i32 i) { room_list.remove(i); }

  // ---- orders, opinions, messages, lifts, groups ----
  i32 get_food_order_count() const { return food_order_list.size(); }
  u16 get_food_order(i32 i) const { return list_at(food_order_list, i); }
  // A copy of the order filed in the order array and listed; its record,
  // 0 when none was filed.
  i32 add_food_order(const FoodOrder& order);
  // Deleting an entry deletes its order too.
  void del_food_order(i32 i);
  i32 get_done_order_count() const { return done_order_list.size(); }
  u16 get_done_order(i32 i) const { return list_at(done_order_list, i); }
  // The same for a served order, filed as this restaurant's.
  i32 add_done_order(const FoodOrder& order);
  void del_done_order(i32 i);
  i32 get_opinion_count() const { return opinion_list.size(); }
  i32 get_message_count() const { return messages.count(); }
  i32 add_message(i32 type, const char* text) { return messages.add(record_no, type, text); }
  // Deletes the entry's message with the game event it keys.
  void del_message(i32 i);
  i32 food_lift_count() const { return food_lift_list.size(); }
  u16 get_food_lift(i32 i) const { return list_at(food_lift_list, i); }
  void add_food_lift(u16 lift) { food_lift_list.add(&lift); }
  void remove_food_lift(i32 i) { food_lift_list.remove(i); }
  // The entrance door; null when the restaurant has none.
  ItemDoor* get_door() const;
  i32 perform_group_count() const { return perform_group_list.size(); }
  u16 get_perform_group(i32 i) const { return list_at(perform_group_list, i); }
  // The group's fee booked, the group deleted, the performance capped again.
  void del_perform_group(i32 i);

  // ---- franchise, budgets, state ----
  u16 get_franchise() const { return franchise_recno; }
  // Null without a franchise.
  Franchise* franchise() const;
  // The player's company that owns the restaurant, null for a rival's.
  Group* player_group() const;
  // Joins the franchise's member list.
  void set_franchise(u16 franchise);
  // Leaves the member list; a franchise left empty is deleted and one left
  // with a single member loses that one too.
  void leave_franchise();
  // A member reads the franchise's copies of the setting and budgets.
  u8 get_percent_setting() const;
  float get_training_budget() const;
  // The restaurant's own budget; a franchise gives each member its own.
  void set_training_budget(float v) { training_budget = v; }
  void set_advertising_budget(float v) { advertising_budget = v; }
  bool is_open() const { return open_state == kFirmOpen || open_state == kFirmClosing; }
  bool is_closed() const { return !is_open(); }
  i32 get_open_state() const { return open_state; }
  // The rival company that owns the restaurant, null for the player's.
  AiGroup* get_ai_group() const;
  bool in_franchise() const { return franchise_recno != 0; }

  // ---- links (firm_links.cpp) ----
  // Opinion record numbers the customers formed here.
  void add_opinion(u32 opinion);
  void del_opinion(i32 i);
  u32 get_opinion_recno(i32 i) const;
  // Deletes the restaurant's opinions from the most recent to the oldest.
  void delete_opinions();
  // The rival statistics script NAME.TXT, replacing any earlier one, and
  // applied when asked.
  void set_ai_script(const char* name, bool apply);
  void apply_ai_script();
  const AiRestScript* get_ai_script() const { return script_.get(); }
  // The walker node of the street nearest the door, kept here and in the
  // city's road pieces; unchanged when none lies near.
  void link_door_to_street();

  // ---- books (account_book.h; the rest in firm_books.cpp) ----
  // Each booking writes this block alone: a caller booking for a
  // restaurant books the same into its player company and its franchise.
  // Summed in this order in single precision: 30 days of food and drink
  // cost, wages, training, performers, advertising, maintenance,
  // write-offs, fees.
  float estimated_month_expenses();

  // ---- cost figures and payments (firm_books.cpp) ----
  float pending_wages() const;
  float perform_group_fees() const;
  // The building, its installed upgrades and its furnishings, for a day.
  float daily_maintenance();
  // A master chef is never paid here; otherwise the unit's pending wage
  // is settled.
  void pay_staff_wage(u16 unit);
  // Settled when the group's performance value is not 0.
  void pay_perform_group(u16 group);
  // A pending wage (category 3) or performer fee (category 5) booked here,
  // in the player's company and in the franchise, then cleared; nothing
  // for 0.
  void settle_wage(float& pending_wage) { settle(FIN_WAGES, pending_wage); }
  void settle_perform_fee(float& pending_fee) { settle(FIN_PERFORMERS, pending_fee); }

  // ---- statistics of the month (firm_stats.cpp) ----
  // Each ratio is 0 when its divisor is 0.
  void update_average_spend();
  void update_customers_per_seat();
  void update_percour();
  // The share of the city's restaurant demand; 0, storing nothing, when
  // the city's total is 0.
  float update_market_share();
  // Summed wide: a saved pair may hold any two values.
  i32 demand_total() const { return i32(std::clamp<i64>(i64(demand_general) + demand_kind, INT32_MIN, INT32_MAX)); }
  float get_advertising_budget() const;

  // Each also recomputes its franchise's and its player company's figure.
  i8 calc_rating();
  double calc_appeal();
  // This month's satisfaction, and the franchise's and company's means.
  void share_satisfaction();
  // The share of seats in use, 0 without seats.
  double get_occupancy() const;
  float add_advertising(float spend, i32 bonus);
  i8 calc_environment_rating();
  float calc_service_rating();

  // ---- fittings and staff places (firm_fittings.cpp) ----
  // The fixed fittings from the storeys' cells: the entrance door on the
  // lobby door cells of storey 1, a staircase on every storey, windows
  // along the window cells.
  void place_door();
  void place_stairs();
  void place_windows();
  // The staircase of storey i; null when it has none.
  ItemStairs* get_floor_stairs(i32 i) const;
  // Where guests wait in front of the door; false without a door or for a
  // door facing none of 0, 2, 4, 6.
  bool get_door_waiting_area(i32& x1, i32& y1, i32& x2, i32& y2) const;
  // The start cell of a new staff unit of the type, the storey's record
  // and the room it starts in; false when no storey has room.
  bool find_staff_start_spot(i32 unit_type, i32& x, i32& y, u16& floor_recno, i32& room) const;
  // Items of the class and type on every storey, 0 matching any.
  i32 count_items_of_type(i16 item_class, i16 type) const;
  // False when the staff limit of the unit type for the building's size
  // is reached; buildings of other sizes have none.
  bool can_hire_staff(i32 unit_type);
  // The noise 0..100 at a customer's place from the other parties' guests
  // near it, less what partitions between them keep off.
  float calc_noise(u16 customer) const;
  // ---- menu conditions the guests' opinions test ----
  // Dishes whose recipe is not of the restaurant's cuisine class.
  i32 count_foreign_dishes() const;
  bool menu_matches_cuisine() const { return count_foreign_dishes() == 0; }
  // The mean discounted dish price; 0 without dishes.
  float average_dish_price() const;
  // The drinks the restaurant's kind must sell are on the menu.
  bool has_kind_beverages() const;
  // Enough dishes of what the restaurant's kind promises.
  bool menu_meets_kind() const;
  // Every recipe type of the cuisine has its least number of dishes.
  bool menu_types_balanced() const;
  // The default door and window items of the restaurant's kind.
  i16 default_door_item() const;
  i16 default_window_item() const;

  // ---- opening hours (firm_hours.cpp) ----
  bool in_opening_period() const;
  bool in_last_admission_period() const;
  bool is_admitting() const;
  // Whether walkers may come in as customers now.
  bool accepts_walk_ins() const;
  float get_open_hours() const;
  void process_open_hours();
  void open();
  bool reopen();
  // Both answer whether the restaurant closed at once.
  bool begin_closing();
  bool check_closing();
  void close();
  // Walkers heading here go home; visitors heading here forget it. With
  // `remove_all` the walkers waiting at the door go too.
  void release_walkers(bool remove_all);

  // ---- lighting (firm_lighting.cpp) ----
  void set_ambient(float value);
  float get_ambient() const { return ambient; }
  void process_lighting();

  // ---- tick steps (firm_tick.cpp) ----
  void set_interior_viewed(i8 shown);
  void set_sim_mode(i8 mode) { sim_mode = mode; }
  void check_sim_mode();
  void process_food_orders();
  void process_floors();
  void process_units();
  // One pass of the unit step over the frame's time as sys holds it.
  void process_units_slice();
  // A leaving unit out of the restaurant; true when it became a walker.
  bool remove_leaving_unit(u16 unit);
  // Whether one of the restaurant's chefs bears the name (a special guest
  // played by a chef stays inside).
  bool has_chef_named(const char* name) const;
  void process_occupancy();
  void process_margin();
  // Today's open hours so far.
  float hours_open_today() const;
  // This month's sales less food and drink cost.
  float month_margin() const;

  // ---- steps ----
  void process();
  void count_visitor() { ++visitors_today; }
  void close_day(i32 days);
  void close_month();
  void close_year();

  // ---- ratings and stars (firm_ratings.cpp) ----
  // Each returns the new value; a rival restaurant's stays as stored.
  // Stars 0..5 in half steps of the month `months_ago` back (0..119).
  float get_star_rating(i16 months_ago) const;
  float add_food_rating(float score, bool keep_count);
  // The front staff's skills 0..100 by class.
  struct FrontStaffSkills {
    std::vector<float> waiters, captains, receptionists;
  };
  float calc_service_rating(const FrontStaffSkills& skills);
  FrontStaffSkills front_staff_skills() const;
  i16 calc_price_level();
  i32 add_complaint(i8 seriousness);
  i8 calc_exclusivity();
  float add_visit_score(float score);
  // Dish i of the restaurant's menu: a negative rating or price is the
  // recipe's own rating or the dish's menu price.
  void record_served_dish(i32 dish, i16 rating, float price, bool keep_count, bool rank_dishes);
  // The city's statistics of the recipe's catalogue entry; null when none.
  RecipeStat* city_recipe_stat(const Recipe* recipe) const;
  // record_served_dish's bookings with the rating, price and statistics
  // worked out.
  void book_served_dish(FoodMenu& menu, i32 dish, i16 rating, float price, RecipeStat* stat, bool keep_count,
                        bool rank_dishes);
  void record_served_beverage(i32 beverage, float price, bool keep_count);

  // ---- environment (firm_environment.cpp) ----
  i8 calc_comfort();
  i8 calc_decoration();
  i8 calc_music();
  i8 calc_view();
  // Raised by a show of the group type; 0 only reads.
  i8 add_performance(i16 group_type);
  // The hired groups' combined quality; the performance rating stays below it.
  double cap_performance();
  static i8 default_rating_value() { return 50; }

  // ---- appeal and satisfaction levels (firm_appeal.cpp) ----
  // The franchise's mean appeal for a member.
  i8 get_appeal() const;
  void process_appeal();
  float calc_chef_appeal_target();
  // The rule over the three highest chef popularity values, highest first.
  float calc_chef_appeal_target(const u8 (&fame)[3]);
  float calc_satisfaction_appeal_target();
  // The three highest of the chefs' popularity values, highest first;
  // entries beyond the chefs stay as they were.
  static void top_chef_fame(const std::vector<u8>& popularity, u8 (&out)[3]);
  // The popularity bytes of the restaurant's chefs.
  std::vector<u8> chef_popularities() const;
  bool at_max_satisfaction_level() const { return satisfaction_level > 9; }
  u16 next_level_target() const;
  static u16 satisfaction_level_target(i16 level);
  i16 get_satisfied_visits() const { return level_visits; }
  bool can_raise_satisfaction_level() const;
  void raise_satisfaction_level();
  i16 calc_popularity_score();

  // ---- customer demand (firm_demand.cpp) ----
  i32 demand_capacity();
  i32 min_demand();
  i32 get_demand();
  // The city pool of the restaurant's kind.
  static i32 demand_segment(i32 kind);
  void process_demand();
  void lose_demand();
  void draw_city_demand();
  void win_rival_demand();
  void release_demand();
  bool demand_exceeds_visitors() const { return demand_total() > i32(visitors_today); }

  // ---- hired performance groups (firm_perform.cpp) ----
  // The new group's record, 0 when none was hired.
  i16 hire_perform_group(u16 group_type);
  void process_perform_groups();
  // The hired group with music whose stage is nearest the camera, 0 none.
  u16 nearest_music_group() const;

  DynArray storey_list{2, kStoreyStep};
  DynArray unit_list{2, kUnitStep};
  DynArray room_list{2, kRoomStep};
  DynArray food_order_list{2, kFoodOrderStep};
  DynArray done_order_list{2, kDoneOrderStep};
  DynArray opinion_list{2, kOpinionStep};
  DynArray food_lift_list{2, kFoodLiftStep};
  DynArray perform_group_list{2, kPerformGroupStep};
  // The rival statistics script's name, kept while `ai_script` is set.
  char ai_script_name[kMaxScriptName + 1] = {};

  // ---- closings (firm_closing.cpp) ----
  // The closings over the staff the roster lists; the plain forms close
  // over the staff gathered from the units.
  void close_day(i32 days, StaffRoster& staff);
  void close_month(StaffRoster& staff);
  // The day's served orders booked again for the days - 1 further days of
  // a multi-day step (bill payment booked them once); the menu sections'
  // customer counters times days.
  void settle_done_orders(i32 days);
  // While held, the food ratings the settled dishes add leave the overall
  // ratings and the means to its end.
  struct SettlingRatings {
    explicit SettlingRatings(Firm& f);
    ~SettlingRatings();
    SettlingRatings(const SettlingRatings&) = delete;
    SettlingRatings& operator=(const SettlingRatings&) = delete;
    Firm& firm;
    bool owner = false;
  };

  // ---- uniforms, training, licence (firm_staff.cpp) ----
  static constexpr i32 kUniformSlots = 4;
  void init_uniforms();
  // False when all four slots hold other types.
  bool set_uniform(i16 unit_type, u16 uniform);
  // 0 when the type has none.
  u16 get_uniform(i16 unit_type) const;
  void change_uniform(u16 unit_type, u16 uniform);
  void spend_on_training(float spend);
  void spend_on_training(float spend, StaffRoster& staff);
  void buy_alcohol_licence();

  // ---- layout files (firm_file.cpp) ----
  // A scenario's or script's layout record for the restaurant, as a new
  // player restaurant gets it.
  void load_layout_file(u16 layout);

 private:
  std::unique_ptr<AiRestScript> script_;
  void free_ai_script();
  static u16 list_at(const DynArray& list, i32 i);
  void settle(i16 category, float& pending);
  void set_placement(const Vector3& position, i32 width, i32 height);
  bool close_when_empty();

  // A computer rival's restaurant raises the building's rival flag.
  void mark_rival() {
    if (get_ai_group()) rival_flag = 255;
  }
  // Storey 1 first; a missing plan ends the list with its message.
  void load_floors();
  void free_floors();  // deletes the storeys, last first, then clears three lists
  u16 build_floor(i16 storey, const u8* image, Floor::ImageKind kind);
  u16 build_floor_from_bitmap(const std::string& path, const char* building, i16 storey);
  bool open_floor_anim(FlicPlayer& player, const std::string& path, const BuildingInfo& b);
  // A player restaurant only; record 0 gives none.
  void apply_layout_file(u16 layout);
  // A time of one business day: before EOPEN it belongs to the day before.
  float business_time(float t) const;
  bool has_customers() const;
  // The unit's own kitchen when it is one, else a kitchen drawn at random.
  u16 pick_kitchen(u16 own_room) const;
  bool interior_is_shown() const;
  // A menu of its own, a copy of another member's in a franchise.
  void init_food_menu();
  void free_food_menu();
  // The same expense to the player's company, then to the franchise.
  void mirror_expense(i16 category, float amount);

  // ---- closing steps (firm_closing.cpp) ----
  // The same income to the player's company, then to the franchise.
  void mirror_income(i16 category, float amount);
  // The staff units as a roster, and the roster's outcome back to them.
  StaffRoster gather_staff() const;
  void apply_staff(const StaffRoster& staff);
  // What one settlement looks up once: each recipe's cost, statistics and
  // menu dish, each order's cook and menu entry.
  struct Settlement;
  struct SettledOrder;
  void settle_order(const FoodOrder& order, FoodMenu* menu, Settlement& settled, SettledOrder& plan);
  void settle_dish(FoodMenu& menu, i32 dish, UnitChef& cook, float price, Settlement& settled);
  void settle_beverage(FoodMenu& menu, i32 beverage, float price);
  void staff_month_steps(StaffRoster& staff);
};
