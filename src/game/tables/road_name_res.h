#pragma once
// Table ROADNAME (global `road_name_res`): the names of the cities' roads.
#include "game/tables/table_records.h"

struct RoadName {
  i16 id;
  char code[9];
  char name[65];
};

class RoadNameRes : public TableRecords<RoadName> {
 public:
  static constexpr const char* kTable = "ROADNAME";

  RoadNameRes() : TableRecords("RoadNameRes") {}
  ~RoadNameRes() { deinit(); }

  // Reloads when called again.
  void init();
  void deinit();
  // By code, exactly; 0 when none.
  i16 search(const char* code) const;
};

extern RoadNameRes road_name_res;
