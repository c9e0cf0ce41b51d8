#pragma once
// Table SDATE (global `s_date_res`): special dates, handed on as they are.
#include "game/tables/table_records.h"

struct SDate {
  char name[33];
  i32 year;
  i32 month;
  i32 day;
  i32 kind;
  i16 id;
};

class SDateRes : public TableRecords<SDate> {
 public:
  static constexpr const char* kTable = "SDATE";

  SDateRes() : TableRecords("SDateRes") {}
  ~SDateRes() { deinit(); }

  // Loads only when nothing is loaded.
  void init();
  void deinit();
};

extern SDateRes s_date_res;
