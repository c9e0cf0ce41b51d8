#pragma once
// Table ADVTUNIT (global `advent_unit_res`): the named people of the
// adventure list, by two keys, with the ids of their first and family
// names in `unit_name_res`.
#include "game/tables/table_records.h"

struct AdventUnit {
  char key1[33];
  char key2[33];
  i16 first_name;
  i16 family_name;
};

class AdventUnitRes : public TableRecords<AdventUnit> {
 public:
  static constexpr const char* kTable = "ADVTUNIT";

  AdventUnitRes() : TableRecords("AdventUnitRes") {}
  ~AdventUnitRes() { deinit(); }

  // Needs `unit_name_res`.
  void init();
  void deinit();
  // The first record whose two keys are exactly these; 0 when none.
  i16 search(const char* key1, const char* key2) const;
};

extern AdventUnitRes advent_unit_res;
