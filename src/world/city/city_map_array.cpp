/*
 * Keeps numbered maps and gives a scene to the current one only. Switching goes through
 * set_current, which strips the old map of lights and scene before the new one gets its own;
 * remove and deinit use it too, so current_map_ does not outlive its map.
 */
#include "world/city/city_map_array.h"

#include "core/err.h"
#include "platform/ascii_text.h"
#include "scene/light_sys.h"
#include "world/city/city_map.h"

void CityMapArray::init() {
  initialised = 1;
  current = 0;
  current_map_ = nullptr;
}

// Does nothing unless init has run, so a second call, such as the destructor's, is harmless.
void CityMapArray::deinit() {
  if (!initialised) return;
  set_current(0);
  for (i32 i = maps_.size(); i >= 1; --i) {
    CityMap* map = maps_.get(i);
    if (!map) continue;
    maps_.remove(i);
    delete map;
  }
  initialised = 0;
}

i32 CityMapArray::add() {
  auto* map = new CityMap;
  const i32 i = maps_.add(map);
  map->id = u32(i);
  return i;
}

void CityMapArray::remove(i32 i) {
  CityMap* map = maps_.get(i);
  if (!map) err.fatal("CityMapArray[]");
  if (u32(i) == current) set_current(0);
  maps_.remove(i);
  delete map;
}

i32 CityMapArray::find(const char* name) const {
  for (i32 i = maps_.size(); i >= 1; --i)
    if (const CityMap* map = maps_.get(i); map && equal_nocase(map->map_name, name)) return i;
  return 0;
}

void CityMapArray::set_current(i32 i) {
  if (u32(i) == current) return;
  if (current_map_) {
    // Lights are cleared while their scene still exists; release_scene deletes it.
    light_sys.clear(current_map_->scene);
    if (current_map_->scene) current_map_->set_sky(light_sys.sky_model_name, current_map_->scene);
    current_map_->release_scene();
  }
  current = u32(i);
  current_map_ = maps_.get(i);
  if (current_map_) {
    current_map_->create_scene();
    light_sys.load(current_map_->map_name, current_map_->scene, nullptr);
    current_map_->set_sky(light_sys.sky_model_name, current_map_->scene);
  }
}
