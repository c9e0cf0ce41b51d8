#pragma once
// Table FIRMNAME (global `firm_name_res`): names for firms of each type.
#include "game/tables/table_records.h"

struct FirmName {
  i16 id;
  i16 firm_type;  // -1 for an unknown firm code
  char code[9];
  char name[49];
};

class FirmNameRes : public TableRecords<FirmName> {
 public:
  static constexpr const char* kTable = "FIRMNAME";

  FirmNameRes() : TableRecords("FirmNameRes") {}
  ~FirmNameRes() { deinit(); }

  // Reloads when called again; needs the firm codes.
  void init();
  void deinit();
  // By code, exactly; 0 when none.
  i16 search(const char* code) const;
};

extern FirmNameRes firm_name_res;
