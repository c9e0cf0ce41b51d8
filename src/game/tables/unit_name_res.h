#pragma once
// Table NAME (global `unit_name_res`): first and family names of people.
// Other subsystems look a full name up by its two halves and draw random
// names from the unreserved ones of class 'S'.
#include "game/tables/table_records.h"

struct UnitName {
  i16 id;
  i16 country_id;
  char key[16];
  char display[16];
  u8 first_name;  // 'Y' or 'y' for a first name, 0 for a family name
  u8 gender;      // 1 male, 2 female, 0 not given
  u8 class_letter;
  u8 reserved;  // never drawn at random
};

class UnitNameRes : public TableRecords<UnitName> {
 public:
  static constexpr const char* kTable = "NAME";

  UnitNameRes() : TableRecords("UnitNameRes") {}
  ~UnitNameRes() { deinit(); }

  // Reloads when called again; needs `country_res`.
  void init();
  void deinit();
  // By key name, exactly; the first match, 0 when none.
  i16 search(const char* key) const;
};

extern UnitNameRes unit_name_res;
