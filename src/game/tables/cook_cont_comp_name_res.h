#pragma once
// Table CCCOMNAM (global `cook_cont_comp_name_res`): the competitors of the
// cooking contests, each with the unique model that shows them.
#include "game/tables/table_records.h"

struct CookContCompName {
  i16 id;
  i16 model;  // unique model of the staff tables, 0 when unknown
  char code[9];
  char name[101];
};

class CookContCompNameRes : public TableRecords<CookContCompName> {
 public:
  static constexpr const char* kTable = "CCCOMNAM";

  CookContCompNameRes() : TableRecords("CookContCompNameRes") {}
  ~CookContCompNameRes() { deinit(); }

  // Reloads when called again; needs the staff subsystem's models.
  void init();
  void deinit();
  // By code, exactly; 0 when none.
  i16 search(const char* code) const;
};

extern CookContCompNameRes cook_cont_comp_name_res;
