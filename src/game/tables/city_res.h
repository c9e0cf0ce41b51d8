#pragma once
// Table CITY (global `city_res`): the cities of the world with their
// population, demand and market figures and the scene map their 3D scene
// archive is named after.
#include "game/tables/table_records.h"

struct CityInfo {
  static constexpr int kNumbers = 13;
  static constexpr int kLocalShares = 7;
  static constexpr int kTouristShares = 4;

  // The shares of the three restaurant customer groups (g = 0..2), and the
  // percentage of the base population that counts.
  u8 group_share(int g) const { return numbers[9 + g]; }
  u8 counted_percent() const { return numbers[12]; }

  i16 id;
  i16 country_id;
  char name[25];
  char display[25];
  u8 numbers[kNumbers];
  i32 population;
  i32 price_level;  // also the city's money unit
  i16 number;
  float real;
  u8 market_demand;  // percent of the population
  u8 restaurant_demand;
  u8 local_shares[kLocalShares];  // income classes of the locals, summing to 100
  u8 tourist_shares[kTouristShares];
  u8 walker_share;
  u8 rows7[3][7];
  u8 rows4[3][4];
  char scene_map[9];
};

class CityRes : public TableRecords<CityInfo> {
 public:
  static constexpr const char* kTable = "CITY";

  CityRes() : TableRecords("CityRes") {}
  ~CityRes() { deinit(); }

  // Reloads when called again; needs `country_res`.
  void init();
  void deinit();
  // By name, exactly; 0 when none.
  i16 search(const char* name) const;
  // The first city whose name begins `text`; 0 when none.
  i16 search_prefix(const char* text) const;
};

extern CityRes city_res;
