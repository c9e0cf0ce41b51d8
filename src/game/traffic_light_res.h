#pragma once
// Table TLIGHT (global `traffic_light_res`): the traffic light models,
// addressed by id.
#include "game/table_records.h"

struct TrafficLightInfo {
  char name[33];
  i16 id;
};

class TrafficLightRes : public TableRecords<TrafficLightInfo> {
 public:
  static constexpr const char* kTable = "TLIGHT";
  static constexpr const char* kModelFolder = "MODEL\\EXTERIOR\\TLIGHT\\";
  static constexpr const char* kTexture = "Ttrafficlight01";
  // The effect word every textured material of the models gets.
  static constexpr u32 kMaterialFlags = 0x20010;

  TrafficLightRes() : TableRecords("TrafficLightRes") {}
  ~TrafficLightRes() { deinit(); }

  void init();
  void deinit();
};

extern TrafficLightRes traffic_light_res;
