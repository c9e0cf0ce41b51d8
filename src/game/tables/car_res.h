#pragma once
// Table CAR (global `car_res`): the car models of the traffic, with their
// weights for the random choice. For each texture group "CAR_GROUPED2",
// "CAR_GROUPED3", ... the texture manager knows, every car is repeated once
// more with an equal share of the weight.
#include "game/tables/table_records.h"

class ActorDef;

struct CarInfo {
  static constexpr int kRows = 3;
  static constexpr int kColumns = 9;

  i16 id;
  char model_name[33];
  char names[3][33];
  i32 cumulative_weight;  // the weights of the records up to this one
  i16 numbers[kRows][kColumns];
  ActorDef* model = nullptr;  // loaded by the traffic on demand; owned

  // The model from ITEM\OBJECT\CAR\, loaded once. A type with a parent
  // (names[0]) shares the parent's mesh and swaps the textures that match
  // the parent's (names[1], names[2]); a cycle of parents is fatal.
  ActorDef* get_model();
  void release_model();
};

class CarRes : public TableRecords<CarInfo> {
 public:
  static constexpr const char* kTable = "CAR";
  static constexpr const char* kGroupTexture = "CAR_GROUPED";
  static constexpr int kFirstGroup = 2;
  static constexpr int kLastGroup = 9;

  CarRes() : TableRecords("CarRes") {}
  ~CarRes() { deinit(); }

  void init();
  // Deletes the models the traffic loaded, then the records.
  void deinit();
  i16 row_count() const { return row_count_; }
  // The first record of that model name, exactly; null when none.
  const CarInfo* search(const char* model_name) const;

 private:
  void add_variants();

  i16 row_count_ = 0;
};

extern CarRes car_res;
