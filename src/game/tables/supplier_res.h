#pragma once
// Tables SUPPLIER and SUPPINGR (global `supplier_res`): the ingredient
// suppliers and the price and quality each asks for its ingredients. The
// supplier "ZZSUPER" holds the super-quality ingredients. Suppliers are
// kept in the byte order of their codes.
#include "core/heap_array.h"
#include "game/tables/table_records.h"

struct SupplierIngredient {
  i16 position;  // its place in its supplier's list
  i16 supplier_id;
  i16 ingredient;
  float price;
  i16 quality;  // percent
  char name[25];
};

struct SupplierInfo {
  // Entry i, 1-based; no range check.
  const SupplierIngredient& get_ingredient(i32 i) const { return ingredients[i - 1]; }
  // The position of the last entry for the ingredient; 0 when none.
  i32 find_ingredient(i32 ingredient) const;

  i16 id;
  char code[9];
  char name[41];
  u8 t_flag;
  HeapArray<SupplierIngredient> ingredients{8, "SupplierRes"};
};

class SupplierRes : public TableRecords<SupplierInfo> {
 public:
  static constexpr const char* kTable = "SUPPLIER";
  static constexpr const char* kIngredientTable = "SUPPINGR";
  static constexpr const char* kSuperSupplier = "ZZSUPER";

  SupplierRes() : TableRecords("SupplierRes") {}
  ~SupplierRes() { deinit(); }

  // Needs the ingredient table.
  void init();
  void deinit();
  // Binary search by code: the id, -1 when none.
  i16 search(const char* code) const;
  // The name the super supplier gives an ingredient of exactly quality
  // 100; null otherwise.
  const char* find_super_ingredient(i32 ingredient, float quality) const;

 private:
  void load_ingredients();
};

extern SupplierRes supplier_res;
