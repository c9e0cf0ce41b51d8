#pragma once
// Several scene maps under 1-based numbers, one of them current: only the
// current map has a scene, with its lights and sky. Each city holds its own
// map, so the game itself keeps none of these.
#include "core/object_array.h"
#include "platform/types.h"

class CityMap;

class CityMapArray {
 public:
  static constexpr i32 kGrowth = 30;

  CityMapArray() = default;
  ~CityMapArray() { deinit(); }
  CityMapArray(const CityMapArray&) = delete;
  CityMapArray& operator=(const CityMapArray&) = delete;

  void init();
  // No current map, then every map destroyed from the highest number down.
  void deinit();

  // A new, empty map whose id is its number.
  i32 add();
  // Fatal for an empty slot; the current map is made not current first.
  void remove(i32 i);
  bool is_deleted(i32 i) const { return maps_.is_deleted(i); }
  CityMap* operator[](i32 i) const { return maps_.get(i); }
  i32 size() const { return maps_.size(); }
  // The highest number whose map name matches (any case); 0 for none.
  i32 find(const char* name) const;

  // Makes map i current (0: none): the old map's lights and scene go, the
  // new map gets its scene, lights and sky.
  void set_current(i32 i);
  i32 current_number() const { return i32(current); }
  CityMap* current_map() const { return current_map_; }

  u32 initialised = 0;
  u32 current = 0;

 private:
  ObjectArray<CityMap> maps_{kGrowth};
  CityMap* current_map_ = nullptr;
};
