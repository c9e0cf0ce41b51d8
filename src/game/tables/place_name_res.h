#pragma once
// Table PLACNAME (global `place_name_res`): the names and descriptions of
// the places (arenas, stages) and three numbers handed on with them.
#include "game/tables/table_records.h"

struct PlaceName {
  i16 id;
  char name[33];
  char description[65];
  i16 number1;
  i16 number2;
  u8 number3;
};

class PlaceNameRes : public TableRecords<PlaceName> {
 public:
  static constexpr const char* kTable = "PLACNAME";

  PlaceNameRes() : TableRecords("PlaceNameRes") {}
  ~PlaceNameRes() { deinit(); }

  // Reloads when called again.
  void init();
  void deinit();
  // By name, exactly; 0 when none.
  i16 search(const char* name) const;
};

extern PlaceNameRes place_name_res;
