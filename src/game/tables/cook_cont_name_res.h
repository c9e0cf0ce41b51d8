#pragma once
// Table CCNAME (global `cook_cont_name_res`): the names of the cooking
// contests and their kinds.
#include "game/tables/table_records.h"

struct CookContName {
  i16 id;
  char code[9];
  char name[101];
  i32 kind;  // 1 'M', 2 'P', 3 'T' (either case), else 0
};

class CookContNameRes : public TableRecords<CookContName> {
 public:
  static constexpr const char* kTable = "CCNAME";

  CookContNameRes() : TableRecords("CookContNameRes") {}
  ~CookContNameRes() { deinit(); }

  // Reloads when called again.
  void init();
  void deinit();
  // By code and by name, exactly; 0 when none.
  i16 search(const char* code) const;
  i16 search_name(const char* name) const;
};

extern CookContNameRes cook_cont_name_res;
