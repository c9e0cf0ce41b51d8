#pragma once
// Table TLIGHT (global `traffic_light_res`): the traffic light models,
// addressed by id.
#include "game/tables/table_records.h"

class ActorDef;

struct TrafficLightInfo {
  char name[33];
  i16 id;
  ActorDef* model = nullptr;  // owned; null when it could not be loaded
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

  // Reloads when called again. Each record's model is loaded from
  // kModelFolder with the traffic-light texture held, and every textured
  // material of its mesh gets kMaterialFlags.
  void init();
  // Deletes the models, then the records.
  void deinit();

 private:
  static ActorDef* load_model(const char* name);
};

extern TrafficLightRes traffic_light_res;
