#pragma once
// The furniture suppliers (FSUPPL, global `furni_supplier_res`) and the
// goods each offers (FSUPPITM): a good is a record of its furniture
// category's table, which lists the supplier in turn. Loaded after the
// categories and their tables.
#include "game/tables/table_records.h"

struct FurniGood {
  u16 category;
  u16 record;  // in the category's table
};

struct FurniSupplierInfo {
  i32 category_count() const { return categories.size(); }
  i16 get_category(i32 i) const { return categories[i - 1]; }
  // Appends a category not listed yet; returns it.
  i16 add_category(i16 category);
  // Lists the category too.
  void add_good(i16 category, u16 record);
  const FurniGood& get_good(i32 i) const { return goods[i - 1]; }

  i16 id;
  char code[9];
  char name[33];  // converted
  HeapArray<i16> categories{5, "FurniSupplierRes"};
  HeapArray<FurniGood> goods{5, "FurniSupplierRes"};
};

class FurniSupplierRes : public TableRecords<FurniSupplierInfo> {
 public:
  static constexpr const char* kTable = "FSUPPL";
  static constexpr const char* kGoodsTable = "FSUPPITM";

  FurniSupplierRes() : TableRecords("FurniSupplierRes") {}
  ~FurniSupplierRes() { deinit(); }

  // Needs the furniture categories and the goods' tables. Rows naming an
  // unknown supplier, category or good are skipped.
  void init();
  void deinit();
  // Without regard to case, from the last record; 0 when none.
  i16 search(const char* code) const;
};

extern FurniSupplierRes furni_supplier_res;
