#pragma once
// Table RESTNAME (global `restaurant_name_res`): the names restaurants are
// given, with a description each.
#include "game/tables/table_records.h"

struct RestaurantName {
  i16 id;
  char name[33];
  char description[65];
};

class RestaurantNameRes : public TableRecords<RestaurantName> {
 public:
  static constexpr const char* kTable = "RESTNAME";

  RestaurantNameRes() : TableRecords("RestaurantNameRes") {}
  ~RestaurantNameRes() { deinit(); }

  // Reloads when called again.
  void init();
  void deinit();
  // By name, exactly; 0 when none.
  i16 search(const char* name) const;
};

extern RestaurantNameRes restaurant_name_res;
