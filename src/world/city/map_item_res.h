#pragma once
// The map item types (global `map_item_res`): everything a city's scene
// script can place, read once at start from the property texts of every
// "*_pro.res" archive under ITEM\OBJECT\, with a kind text per type from
// one archive per kind under RESOURCE\. Types are numbered from 1 in the
// order read. It lives with the city rather than the tables because the
// road types write their number into the traffic folder's road models.
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/types.h"

class FileTxt;
class ActorDef;
class ResLx;
class RoadLaneModel;

enum MapItemKind : u8 {
  kMapNone = 0,
  kMapTerrainObject = 1,
  kMapFirm = 2,
  kMapBuilding = 3,
  kMapEmptySpace = 4,
  kMapPlaceBuilding = 5,
  kMapRoad = 6,
  kMapStreetLight = 7,
};

class MapItemFirmInfo;
class MapItemBuildingInfo;
class MapItemEmptySpaceInfo;
class MapItemPlaceInfo;
class MapItemRoadInfo;
class MapItemStreetLightInfo;

class MapItemInfo {
 public:
  MapItemInfo() = default;
  virtual ~MapItemInfo() = default;
  MapItemInfo(const MapItemInfo&) = default;
  MapItemInfo& operator=(const MapItemInfo&) = default;

  virtual void parse_kind_text(FileTxt&) {}
  virtual void parse_kind_name(const char*) {}
  virtual MapItemFirmInfo* as_firm() { return nullptr; }
  virtual MapItemBuildingInfo* as_building() { return nullptr; }
  virtual MapItemEmptySpaceInfo* as_empty_space() { return nullptr; }
  virtual MapItemPlaceInfo* as_place_building() { return nullptr; }
  virtual MapItemRoadInfo* as_road() { return nullptr; }
  virtual MapItemStreetLightInfo* as_street_light() { return nullptr; }

  u32 kind = 0;
  u32 number = 0;
  char name[65] = {};        // upper case; may hold a folder part before a backslash
  char model_name[65] = {};  // the model file's name without folder and extension
  u8 model_not_smo = 0;
  float emitter_values[4] = {};
  u32 emitter_number = 0;
  char emitter_name[21] = {};
  u8 enlarge_scene_sector = 0;
  u32 shadow_casting_level = 0;
  u32 shadow_receiving_level = 0;
  u32 load_levels = 0;  // bits: 1-8 levels 2-5, 0x100 S, 0x200 V
};

// The enumerations of the kind texts.
enum MapBuildType : u8 { kBuildScenario = 0, kBuildSandbox = 1, kBuildBoth = 2 };
enum MapSaleState : u8 { kSaleNotAvailable = 1, kForLease = 2, kForSale = 3 };

class MapItemFirmInfo final : public MapItemInfo {
 public:
  void parse_kind_text(FileTxt& txt) override;
  MapItemFirmInfo* as_firm() override { return this; }

  u8 owner_group = 0;  // 1 player, 2 computer
  u8 building_type = 0;
  u8 firm_type = 0;
  u8 recipe_class = 0;
  u8 restaurant_name = 0;
  u8 street_name = 0;
  u8 build_type = 0;
  i16 number_1 = 0, number_2 = 0;
  u8 level = 0;  // 0 high, 1 medium, 2 low
  char text[261] = {};
  char word[17] = {};
};

class MapItemBuildingInfo final : public MapItemInfo {
 public:
  void parse_kind_text(FileTxt& txt) override;
  MapItemBuildingInfo* as_building() override { return this; }

  u8 building_type = 0;
  u8 street_name = 0;
  u8 sale_state = 0;
  i16 number_1 = 0, number_2 = 0;
  float value = 0;
};

class MapItemEmptySpaceInfo final : public MapItemInfo {
 public:
  void parse_kind_text(FileTxt& txt) override;
  MapItemEmptySpaceInfo* as_empty_space() override { return this; }

  u8 street_name = 0;
  i16 number_1 = 0, number_2 = 0;
  u8 sale_state = 0;
  i16 number_3 = 0;
};

class MapItemPlaceInfo final : public MapItemInfo {
 public:
  void parse_kind_text(FileTxt& txt) override;
  MapItemPlaceInfo* as_place_building() override { return this; }

  u8 place_code = 0;
  u8 place_name_code = 0;
  u8 build_type = 0;
  char script_file[261] = {};
};

class MapItemRoadInfo final : public MapItemInfo {
 public:
  void parse_kind_name(const char* base_name) override;
  MapItemRoadInfo* as_road() override { return this; }

  u32 road_model = 0;
};

class MapItemStreetLightInfo final : public MapItemInfo {
 public:
  void parse_kind_name(const char* base_name) override;
  MapItemStreetLightInfo* as_street_light() override { return this; }

  u32 street_light_type = 0;
};

class MapItemRes {
 public:
  static constexpr const char* kFolder = "ITEM\\OBJECT\\";
  static constexpr i32 kKinds = 8;
  static constexpr i32 kMaxDepth = 16;

  MapItemRes() = default;
  ~MapItemRes() { deinit(); }
  MapItemRes(const MapItemRes&) = delete;
  MapItemRes& operator=(const MapItemRes&) = delete;

  void init() { init(kFolder); }
  // From another folder (tests and tools); an earlier load is dropped first.
  void init(const char* folder);
  void deinit();

  // 1-based; null outside 1..count.
  MapItemInfo* operator[](i32 number) const;
  // From the last type, without regard to case; 0 when absent.
  i32 find(const char* name) const;
  // Kinds 7 down to 1 by their names, without regard to case; 0 when none.
  static u8 kind_by_name(const char* kind_name);
  static const char* kind_name(u8 kind);

  // One property text into a description of its kind (numbered `number`);
  // its kind text is looked up in `kind_archives` (entries may be null).
  static MapItemInfo* read_property(FileTxt& txt, u32 number, ResLx* const* kind_archives);

  i32 count() const { return count_; }
  i32 capacity() const { return capacity_; }
  bool loaded() const { return loaded_ != 0; }

 private:
  void scan(const char* folder, int depth);
  void read_archive(const char* path);

  std::vector<MapItemInfo*> list_;
  // Folded name to the last type of that name: every scene object asks.
  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, i32, NameHash, std::equal_to<>> by_name_;
  i32 count_ = 0;
  i32 capacity_ = 0;
  u8 loaded_ = 0;
  ResLx* kind_archives_[kKinds] = {};
};

extern MapItemRes map_item_res;

// The road model's 3D definition, from the map item type that names it: its
// folder under ITEM\ and its model file. Null when no type names the model.
ActorDef* acquire_road_actor(RoadLaneModel& model);
