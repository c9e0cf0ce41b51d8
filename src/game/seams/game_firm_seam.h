#pragma once
// What the game object and its clock ask of the restaurants and
// companies: its tables, settings and in-game arrays, the day, month and
// year hooks of restaurants, franchises and companies, and the opening
// hours of the player's restaurants.
#include "game/seams/game_step_seam.h"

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

  // The item tables (ItemRes): 1-based ids, 0 when none. Items are found by
  // name and types by code, both without regard to case.
  virtual i16 search_item(const char* name) = 0;
  virtual i16 search_item_type(const char* code) = 0;
  virtual float item_price(i32 item) = 0;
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
  // The restaurant exists and belongs to the player (no rival group).
  virtual bool player_firm(i32 occupier) = 0;
  virtual i32 opinion_count(i32 occupier) = 0;
  // The restaurant's name; empty when none.
  virtual const char* firm_name(i32 occupier) = 0;
};

// Until the subsystem exists: no restaurant, so no hours are skipped.
class NullGameFirmSeam : public NullGameSteps<GameFirmSeam> {
 public:
  void load_constants() override {}
  void firm_next_day(i32) override {}
  void franchise_next_day(i32) override {}
  void group_next_day(i32) override {}
  void firm_next_month() override {}
  void franchise_next_month() override {}
  void group_next_month() override {}
  void firm_next_year() override {}
  void franchise_next_year() override {}
  void group_next_year() override {}
  PlayerHours player_hours() override { return {}; }
  i16 search_item(const char*) override { return 0; }
  i16 search_item_type(const char*) override { return 0; }
  float item_price(i32) override { return 0; }
  ItemAnimFields item_anim_fields(i32, const void*) override { return {}; }
  const char* placed_item_clip(const void*) override { return nullptr; }

  // ---- news messages ----
  FirmMessages* firm_messages(i32) override { return nullptr; }
  i32 add_message(i32, i32, const char*) override { return 0; }
  void remove_message(i32, i32) override {}
  bool player_firm(i32) override { return false; }
  i32 opinion_count(i32) override { return 0; }
  const char* firm_name(i32) override { return ""; }
};

GameFirmSeam& game_firm_seam();
void install_game_firm_seam(GameFirmSeam& seam);
