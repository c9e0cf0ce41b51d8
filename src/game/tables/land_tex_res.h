#pragma once
// Table LAND_T (global `land_tex_res`): the ground textures a city file's
// palette names, each with four texture numbers.
#include "game/tables/table_records.h"

struct LandTexInfo {
  u8 id;
  char name[33];
  u16 number1, number2;
  u16 tex[4];
  u16 number7, number8;
};

class LandTexRes : public TableRecords<LandTexInfo> {
 public:
  static constexpr const char* kTable = "LAND_T";
  // Palette positions are bytes, and a city file's palette size too.
  static constexpr i32 kMaxRows = 254;

  LandTexRes() : TableRecords("LandTexRes") {}
  ~LandTexRes() { deinit(); }

  // Reloads when called again; more than kMaxRows rows is fatal.
  void init();
  void deinit();
  // The first record named so without regard to case; 0 when none.
  i32 find_by_name(const char* name) const;
  // The record of the name with exactly these texture numbers; else, unless
  // `exact_only`, the first record of the name nearest them (sum of the
  // four differences); 0 when the name is not in the table.
  i32 find_best(const char* name, u16 t1, u16 t2, u16 t3, u16 t4, bool exact_only) const;
};

extern LandTexRes land_tex_res;
