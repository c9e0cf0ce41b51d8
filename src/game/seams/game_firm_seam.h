#pragma once
// What the game object and its clock ask of the restaurants and
// companies: its tables, settings and in-game arrays, the day, month and
// year hooks of restaurants, franchises and companies, and the opening
// hours of the player's restaurants.
#include "api/game_step_seam.h"
#include "gfx/color_rgba.h"
#include "game/seams/upgrade_selectors.h"

class FirmMessages;

struct ItemAnimFields {
  i16 first = 0;
  i16 second = 0;
};

// The player's restaurants as the skipping of closed hours sees them.
struct PlayerHours {
  float earliest_open = 0;  // RESTATT EOPEN in minutes: where a business day starts
  bool any_restaurant = false;
  bool any_player = false;  // a restaurant that belongs to no computer rival
  bool all_closed = false;  // every player restaurant is closed for the day (state 2)
  float first_open = 1440;  // the smallest opening minute of the player's restaurants
  float last_close = 0;     // the largest closing minute
};

// The daily histories (120 days) of restaurants and companies.
enum class DailyKind : u8 {
  satisfaction,
  customers,
  spending,
  occupancy,
  margin,
  market_share,
  on_time,
  profit_per_customer
};

// The finance series the goals read. A restaurant's and a company's of
// the same kind: revenue (Firm::get_month_value_b, Group::get_value_c),
// the current month's categories (Firm::get_category_month_total,
// Group::get_value_b) and the monthly series (Firm::get_month_value_a,
// Group::get_month_value).
enum class FinanceSeries : u8 { revenue, current_month, monthly };

struct FirmRatings {
  float food = 0;
  float service = 0;
  i8 environment = 0;
};

class GameFirmSeam : public GameStepSeam {
 public:
  // FirmArray::load_constants: the restaurant constants, read right after
  // GAMEPLAY.RES.
  virtual void load_constants() = 0;
  // The hooks run with the number of days one roll-over covers.
  virtual void firm_next_day(i32 days) = 0;
  virtual void franchise_next_day(i32 days) = 0;
  virtual void group_next_day(i32 days) = 0;
  virtual void firm_next_month() = 0;
  virtual void franchise_next_month() = 0;
  virtual void group_next_month() = 0;
  virtual void firm_next_year() = 0;
  virtual void franchise_next_year() = 0;
  virtual void group_next_year() = 0;
  virtual PlayerHours player_hours() = 0;

  // For the animation names of items: the first two 16-bit fields of the
  // item record behind `owner` (the placed item of a unit of kind 1, the
  // item a unit of kind 21 holds), and the clip name the placed item keeps
  // for itself (null when none).
  virtual ItemAnimFields item_anim_fields(i32 unit_kind, const void* owner) = 0;
  virtual const char* placed_item_clip(const void* owner) = 0;

  // ---- news messages ----
  // Restaurants are named by their occupier record number. The message list
  // of a restaurant; null when the occupier is no restaurant.
  virtual FirmMessages* firm_messages(i32 occupier) = 0;
  // Firm::add_message: the new message's number, 0 when no restaurant.
  virtual i32 add_message(i32 occupier, i32 type, const char* text) = 0;
  // Firm::remove_message: entry i (1-based) of the restaurant's list.
  virtual void remove_message(i32 occupier, i32 i) = 0;
  // The restaurant's name; empty when none.
  virtual const char* firm_name(i32 occupier) = 0;

  // ---- new games, world set-up and goals ----
  // GroupArray::add: the record number of a new company (type 1 the
  // player's, 3 a computer rival).
  virtual i32 add_group(i32 type, const char* name, const char* second_name, ColorRGBA colour) = 0;
  // The player's company (group 1): clears its economy word and takes the
  // economy index.
  virtual void set_player_economy(float index) = 0;
  // The restaurant byte the title world sets to 100.
  virtual void set_title_byte(i32 firm, u8 value) = 0;
  // The restaurant's type byte and the answers of the two operations that
  // the upgrade items' selector fields are compared with.
  virtual UpgradeSelectors firm_selectors(i32 firm) = 0;
  // firm_file_array: the last layout file whose file part equals the name
  // without regard to case, 0 when none; Firm::load_layout_file.
  virtual i32 find_firm_file(const char* file_part) = 0;
  virtual void load_layout_file(i32 firm, i32 file) = 0;
  virtual void reset_satisfied_count(i32 firm) = 0;
  // FirmArray: its slots (firm_at gives 0 for an empty one) and whether a
  // restaurant exists and belongs to no computer rival. Restaurants are
  // named by the same record number in every operation of this seam.
  virtual i32 firm_array_size() = 0;
  virtual i32 firm_at(i32 position) = 0;
  virtual bool firm_is_player(i32 firm) = 0;
  // The last restaurant with that restaurant-name number, 0 when none.
  virtual i32 find_firm_by_name_id(i32 name_id) = 0;
  // A company's restaurants (1-based).
  virtual i32 group_firm_count(i32 group) = 0;
  virtual i32 group_firm(i32 group, i32 i) = 0;
  // The goal measures. `day` indexes the 120-day histories (119 the latest).
  virtual float firm_daily(i32 firm, DailyKind kind, i32 day) = 0;
  virtual float group_daily(i32 group, DailyKind kind, i32 day) = 0;
  virtual i8 firm_rating_of_day(i32 firm, i32 day) = 0;
  virtual FirmRatings firm_ratings(i32 firm) = 0;
  // Firm::get_star_rating with the day flag.
  virtual float firm_star_rating(i32 firm, i32 day_flag) = 0;
  // Entry i of a finance series (the revenue series also answers i = -1).
  virtual float firm_series(i32 firm, FinanceSeries series, i32 i) = 0;
  virtual float group_series(i32 group, FinanceSeries series, i32 i) = 0;
  // Units whose type is not 1 (customers).
  virtual i32 firm_staff_count(i32 firm) = 0;
  // Firm::count_items_of_type (3, 0).
  virtual i32 firm_seat_count(i32 firm) = 0;
  virtual i32 firm_opinion_count(i32 firm) = 0;
  virtual u16 firm_satisfied_count(i32 firm) = 0;
  // Chefs whose staff record has no unique model and whose popularity
  // position is 1 to 30.
  virtual i32 firm_star_chef_count(i32 firm) = 0;

  // ---- hiring candidates ----
  // The restaurant's recipe class, whether a computer rival runs it, its
  // city, and the UNIFORM record it bought for a staff unit type (0 none);
  // 0 or false for no restaurant.
  virtual i32 firm_cuisine_class(i32 firm) = 0;
  virtual bool firm_is_rival(i32 firm) = 0;
  virtual i32 firm_city(i32 firm) = 0;
  virtual i32 firm_uniform(i32 firm, i32 unit_type) = 0;
};

GameFirmSeam& game_firm_seam();
void install_game_firm_seam(GameFirmSeam& seam);
