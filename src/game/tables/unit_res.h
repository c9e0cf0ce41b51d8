#pragma once
// Table UNIT (global `unit_res`): the kinds of people in a restaurant
// (customer, chef, captain, waiter ...), each with a code, a display name
// and the three staffing limits a restaurant's hiring compares with, one
// per size class of its building.
#include "game/tables/table_records.h"

struct UnitInfo {
  i16 id;  // the unit kind
  char code[9];
  char name[21];  // converted
  i16 limits[3];
};

class UnitRes : public TableRecords<UnitInfo> {
 public:
  static constexpr const char* kTable = "UNIT";

  UnitRes() : TableRecords("UnitRes") {}
  ~UnitRes() { deinit(); }

  // Reloads when called again.
  void init();
  void deinit();
  // The first kind whose code equals the text without regard to case; 0.
  i16 search(const char* code) const;
  const char* get_name(i32 id) const { return (*this)[id].name; }
  // The name form or gender some callers pass: the table holds one name.
  const char* get_name(i32 id, i32) const { return get_name(id); }
};

extern UnitRes unit_res;
