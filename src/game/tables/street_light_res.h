#pragma once
// Table SLIGHT (global `street_light_res`): the street light models, each
// with the glow billboard it shows when lit.
#include "game/tables/table_records.h"

class ActorDef;

struct StreetLightInfo {
  // How the glow billboard turns toward the camera.
  static constexpr i32 kFacing = 0;  // "xyz": fully
  static constexpr i32 kAboutZ = 1;  // "xyOnZ"
  static constexpr i32 kYzOnZ = 2;   // "yzOnZ"

  i16 id;
  char model_name[33];
  char glow_texture[33];
  u8 lit;
  float glow_x, glow_y;  // from the lamp, turned by its heading
  float glow_z;          // height of the glow
  float glow_width, glow_height;
  i32 billboard_mode;
  ActorDef* model = nullptr;  // owned; null when it could not be loaded
};

class StreetLightRes : public TableRecords<StreetLightInfo> {
 public:
  static constexpr const char* kTable = "SLIGHT";
  static constexpr const char* kModelFolder = "MODEL\\EXTERIOR\\SLIGHT\\";

  StreetLightRes() : TableRecords("StreetLightRes") {}
  ~StreetLightRes() { deinit(); }

  // Loads only when nothing is loaded; each record's model is loaded from
  // kModelFolder under its model name.
  void init();
  // Deletes the models, then the records.
  void deinit();
  // By model name without regard to case; 0 when none.
  i16 search(const char* model_name) const;
  // "xyz" 0, "xyOnZ" 1, "yzOnZ" 2 (any case); anything else 0.
  static i32 billboard_mode_of(const char* word);
};

extern StreetLightRes street_light_res;
