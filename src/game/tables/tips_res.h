#pragma once
// Tables TIPSTYPE and TIPS (global `tips_res`): the hints the tips panel
// shows, each of a tip type.
#include "core/heap_array.h"
#include "game/tables/table_records.h"

struct TipType {
  i16 id;
  char code[9];
  char name[65];
};

struct Tip {
  i16 id;
  i16 type_id;
  i16 number;
  char text[201];
};

class TipsRes : public TableRecords<Tip> {
 public:
  static constexpr const char* kTypeTable = "TIPSTYPE";
  static constexpr const char* kTable = "TIPS";

  TipsRes() : TableRecords("TipsRes") {}
  ~TipsRes() { deinit(); }

  // Loads only when nothing is loaded: the types, then the tips.
  void init();
  void deinit();
  i32 type_count() const { return types_.size(); }
  // By 1-based id; no range check.
  const TipType& get_type(i32 id) const { return types_[id - 1]; }
  // By code, exactly; 0 when none.
  i16 search_type(const char* code) const;

 private:
  HeapArray<TipType> types_{8, "TipsRes"};
};

extern TipsRes tips_res;
