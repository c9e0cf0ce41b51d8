#pragma once
// Table ROOM (global `room_res`): the kinds of rooms inside restaurants.
// Placement codes of the set and texture tables name them by code.
#include "game/tables/table_records.h"

struct RoomInfo {
  i16 id;
  char code[9];
  char name[26];
  i32 price;  // what the interior build panel asks for the room kind
  i32 number1;
  i32 number2;
  i16 number3;
};

class RoomRes : public TableRecords<RoomInfo> {
 public:
  static constexpr const char* kTable = "ROOM";

  RoomRes() : TableRecords("RoomRes") {}
  ~RoomRes() { deinit(); }

  // Reloads when called again.
  void init();
  void deinit();
  // By code, exactly; 0 when none.
  i16 search(const char* code) const;
};

extern RoomRes room_res;
