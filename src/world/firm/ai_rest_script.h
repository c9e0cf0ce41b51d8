#pragma once
// A rival restaurant's statistics script: a section file of FSCRIPT.RES
// whose "[KEYWORD] value" lines give the restaurant's ratings, monthly
// figures, opening hours and upgrades. Rivals are not simulated; applying
// the script sets those figures once.
#include <vector>

#include "game/section_file_parser.h"
#include "platform/types.h"

class Firm;

struct RivalKeyword {
  u16 id;
  char keyword[9];
};

class AiRestScript final : public SectionFileParser {
 public:
  enum Key : u16 {
    kFirmRat = 1,
    kFoodRat,
    kServRat,
    kPriceRat,
    kEnvRat,
    kComfRat,
    kDecorRat,
    kMusicRat,
    kViewRat,
    kAppeal,
    kComplaints,
    kSatisRat,
    kSeatCount,
    kSatis,
    kStaffCount,
    kRevenue,
    kExpense,
    kCustCount,
    kRecipeCount,
    kDrinkCount,
    kAvgSeatOcc,
    kPercour,
    kAvgSpend,
    kAvgProfit,
    kUpgrade,
    kOpenTime,
    kCloseTime,
    kKeyCount = kCloseTime
  };
  static const RivalKeyword kKeywords[kKeyCount];
  static constexpr u32 kNameSize = 17;

  ~AiRestScript() override { free_upgrades(); }
  // Keeps names of up to 16 characters; a longer one leaves it empty.
  void set_name(const char* name) override;
  i32 handle_section(const char* keyword, const char* text, i32 length) override;
  // The keyword's id (case-insensitive, first match); 0 when unknown.
  static u16 find_keyword(const char* keyword);

  // Sets the restaurant's figures, books the revenue and expense on it,
  // its franchise and its rival company, and recomputes their month.
  void apply(Firm& firm) const;
  void free_upgrades() { upgrades.clear(); }
  // Swaps the building's class upgrades for the listed ones that fit its
  // kind and size, unless the script was applied before.
  void install_upgrades(Firm& firm) const;

  char name[kNameSize] = {};
  i8 firm_rating = 0, food_rating = 0, service_rating = 0;
  i16 price_rating = 0;
  i8 environment_rating = 0, comfort_rating = 0, decoration_rating = 0, music_rating = 0, view_rating = 0;
  i8 appeal = 0, complaints = 0, satisfaction_rating = 0;
  i16 seat_count = 0;
  float satisfaction = 0;
  i16 staff_count = 0;
  float revenue = 0, expense = 0;
  i16 customer_count = 0, recipe_count = 0, drink_count = 0;
  float seat_occupancy = 0, percour = 0, average_spend = 0, hourly_profit = 0;
  std::vector<u16> upgrades;            // firm_upgrade_item_res ids in script order
  float open_time = 0, close_time = 0;  // minutes of the day
};
