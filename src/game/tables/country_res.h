#pragma once
// Table COUNTRY (global `country_res`): the countries of the world, which
// cities and people's names belong to.
#include "game/tables/table_records.h"

struct CountryInfo {
  i16 id;
  char code[9];
  char name[21];
};

class CountryRes : public TableRecords<CountryInfo> {
 public:
  static constexpr const char* kTable = "COUNTRY";

  CountryRes() : TableRecords("CountryRes") {}
  ~CountryRes() { deinit(); }

  // Reloads when called again.
  void init();
  void deinit();
  // By code, without regard to case; 0 when none.
  i16 search(const char* code) const;
};

extern CountryRes country_res;
