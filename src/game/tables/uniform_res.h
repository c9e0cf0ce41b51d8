#pragma once
// Tables UNIFORM, UNIFTCLS and UNIFTMDL (global `uniform_res`): the staff
// uniforms, the unit kind each is for, the recipe classes it suits and the
// body models that wear it.
#include "core/heap_array.h"
#include "game/tables/table_records.h"

struct UniformInfo {
  // The position of a class in the list (from the last), 0 when absent.
  i32 has_class(i32 recipe_class) const;
  // The last model whose class has that gender (1 or 2); 0 when none.
  i16 find_model_for_gender(i32 gender) const;

  char name[21];
  i16 id;
  i16 unit_kind;
  HeapArray<i16> classes{30, "UniformRes"};
  HeapArray<i16> models{30, "UniformRes"};
};

class UniformRes : public TableRecords<UniformInfo> {
 public:
  static constexpr const char* kTable = "UNIFORM";
  static constexpr const char* kClassTable = "UNIFTCLS";
  static constexpr const char* kModelTable = "UNIFTMDL";

  UniformRes() : TableRecords("UniformRes") {}
  ~UniformRes() { deinit(); }

  // Reloads when called again; needs the unit kinds, recipe classes and
  // body models.
  void init();
  void deinit();
  // From the last, by name without regard to case; 0 when none.
  i16 search(const char* name) const;
  // Appends, from the last uniform to the first, the id of each whose unit
  // kind is the one given (0: any) and whose classes hold the one given
  // (0: any).
  void collect(HeapArray<i16>& list, i32 unit_kind, i32 recipe_class) const;
};

extern UniformRes uniform_res;
