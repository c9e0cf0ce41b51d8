#pragma once
// Map items (global `map_item_array`): the objects a scene node's script
// placed on a city map, each an instance of a map item type, with the
// record number of the decor or occupier the city made of it. Deleted
// slots are reused.
#include "core/object_array.h"
#include "game/world_object.h"

class CityMap;
class CityMapNode;
class MapItem;

// A scene node's list of its items, newest first; the node owns it and the
// items link themselves in and out.
struct MapItemChain {
  MapItem* newest = nullptr;
  i32 count = 0;

  void attach(MapItem& item, CityMapNode* node);
  void detach(MapItem& item);
};

class MapItem : public WorldObject {
 public:
  MapItem() = default;
  ~MapItem() override;
  MapItem(const MapItem&) = delete;
  MapItem& operator=(const MapItem&) = delete;

  // A different map first takes the item out of its node's list.
  void set_city_map(CityMap* map);

  u8 kind = 0;
  u32 type_number = 0;
  u32 record_number = 0;
  u32 decor_number = 0;   // kind 1
  u32 object_number = 0;  // kinds 2-7: occupier, road piece or street light
  CityMap* city_map = nullptr;
  CityMapNode* node = nullptr;
  MapItemChain* chain = nullptr;  // the node's list holding it
  MapItem* newer = nullptr;
  MapItem* older = nullptr;
};

class MapItemArray {
 public:
  static constexpr i32 kGrowth = 100;

  MapItemArray() : items_(kGrowth) {}
  ~MapItemArray() { deinit(); }
  MapItemArray(const MapItemArray&) = delete;
  MapItemArray& operator=(const MapItemArray&) = delete;

  // A map item of the type's kind (0 for a number no type has).
  u32 add(u32 type_number);
  void remove(u32 record);
  MapItem* operator[](u32 record) const { return items_.get(i32(record)); }
  bool is_deleted(u32 record) const { return items_.is_deleted(i32(record)); }
  // Removes every item from the last record to the first.
  void deinit();
  i32 size() const { return items_.size(); }

 private:
  ObjectArray<MapItem> items_;
};

extern MapItemArray map_item_array;
