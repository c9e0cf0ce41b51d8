#pragma once
// Table PLACE (global `place_res`): the kinds of place that stand on the
// city map as place buildings, each with its footprint in city tiles and,
// when its flag is "Y", an exterior model under MODEL\EXTERIOR\PLACE\ named
// after the kind, loaded on first use and kept to the end of the run.
#include "game/tables/table_records.h"
#include "game/world_object.h"

class ActorDef;

class PlaceInfo : public WorldObject {
 public:
  static constexpr i32 kNameSize = 33;

  void init() override {}
  void deinit() override { unload_model(); }

  // Stamps the use, loads the model when there is none and answers it.
  ActorDef* get_model();
  void unload_model();

  i16 id = 0;
  char name[kNameSize] = {};
  u8 width = 0, depth = 0;
  u8 has_model = 0;
  ActorDef* model = nullptr;  // owned
  u32 load_time = 0;
  u32 use_time = 0;
  u32 tex_effect = 0;  // the texture effect named like the kind, 0 none
};

class PlaceRes : public TableRecords<PlaceInfo> {
 public:
  static constexpr const char* kTable = "PLACE";
  static constexpr const char* kModelFolder = "MODEL\\EXTERIOR\\PLACE\\";
  // The flag of a material animated by a texture effect.
  static constexpr u32 kTexEffectFlag = 0x100;

  PlaceRes() : TableRecords("PlaceRes") {}
  ~PlaceRes() { deinit(); }

  // Reloads when called again. A row whose width or depth is not above 0
  // is fatal, naming the row.
  void init();
  // Every record's model goes, from the last record to the first.
  void deinit();
  // The last record, searching down, whose name equals the text without
  // regard to case; 0 when none.
  i16 search(const char* name) const;
  // The frame's step: models stay loaded, so there is nothing to do.
  void process() {}
};

extern PlaceRes place_res;
