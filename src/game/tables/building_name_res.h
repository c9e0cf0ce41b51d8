#pragma once
// Building names (global `building_name_res`): no table feeds it, so it
// stays empty and its lookup finds nothing.
#include "game/tables/table_records.h"

struct BuildingName {
  i16 id;
  char name[57];
};

class BuildingNameRes : public TableRecords<BuildingName> {
 public:
  BuildingNameRes() : TableRecords("BuildingNameRes") {}
  ~BuildingNameRes() { deinit(); }

  // Opens no table: the object stays empty and counts as loaded.
  void init();
  void deinit();
  // By name, exactly; 0 when none (always, as nothing is loaded).
  i16 search(const char* name) const;
};

extern BuildingNameRes building_name_res;
