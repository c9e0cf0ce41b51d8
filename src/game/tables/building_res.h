#pragma once
// Table BUILDING (global `building_res`): the kinds of buildings of the
// cities, each for a firm type (-1: any) and a footprint in city tiles.
#include "game/tables/table_records.h"

struct BuildingInfo {
  char name[33];
  u8 class_digit;  // picks the entry of the buildings' cost tables
  i16 number1;
  i16 number2;
  u8 width;  // footprint in city tiles
  u8 height;
  i16 id;
  i16 firm_type;  // 0-based FIRM record, -1 for none
  u8 unused[6];
  i32 tex_effect;  // the texture effect named like the building, 0 when none
};

class BuildingRes : public TableRecords<BuildingInfo> {
 public:
  static constexpr const char* kTable = "BUILDING";

  BuildingRes() : TableRecords("BuildingRes") {}
  ~BuildingRes() { deinit(); }

  // Needs the firm codes (`firm_res.init_code`) and the texture effects.
  void init();
  void deinit();
  // From the last record down: the first with that firm type and
  // footprint; 0 when none.
  i16 search(i32 firm_type, i32 width, i32 height) const;
  // From the last record down, by name without regard to case; 0 when none.
  i16 search_by_name(const char* name) const;
};

extern BuildingRes building_res;
