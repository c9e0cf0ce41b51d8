// The scene sectors the city view makes for its actors and the refresh that
// drops cached view data.
#include <algorithm>

#include "gfx/transform_node.h"
#include "mesh/actor.h"
#include "mesh/plane.h"
#include "scene/scene.h"
#include "scene/scene_sector.h"
#include "view/city_view.h"
#include "world/city/city.h"
#include "world/firm/floor.h"
#include "world/firm/floor_array.h"
#include "world/firm/room.h"

namespace {

constexpr i32 kDropMeshes = 1;
constexpr i32 kReleaseInterior = 8;
constexpr i32 kReleaseCitySectors = 128;

SceneSector* storey_sector(const Floor& f) { return static_cast<SceneSector*>(f.light_sectors[0]); }
SceneSector* item_sector(const Floor& f) { return static_cast<SceneSector*>(f.light_sectors[1]); }

void drop_plane(SceneSector* s) {
  if (!s || !s->main_plane) return;
  const float none[4] = {0, 0, 0, 0};
  s->set_plane(nullptr, none);
}

}  // namespace

SceneSector* CityView::get_room_sector(i32 room_record) {
  if (room_record > 0 && room_array[room_record]) {
    auto it = room_sectors.find(room_record);
    if (it != room_sectors.end()) return it->second;
  }
  Floor* f = get_floor();
  return f ? storey_sector(*f) : nullptr;
}

void CityView::refresh(i32 bits) {
  if (!get_city()) return;
  if (bits & kDropMeshes) drop_floor_meshes();
  if (bits & kReleaseInterior) release_interior_sectors();
  // Bit 16 is for cities without a terrain archive, which never draw.
  if (bits & kReleaseCitySectors) release_city_sectors();
}

void CityView::drop_floor_meshes() {
  for (i32 i = 1; i <= floor_array.size(); ++i) {
    Floor* f = floor_array[i];
    if (!f) continue;
    f->storey_texture = nullptr;
    drop_plane(storey_sector(*f));
  }
  for (auto& [record, sector] : room_sectors) drop_plane(sector);
}

void CityView::release_sector(SceneSector* sector, bool remove_from_scene) {
  if (!sector) return;
  for (Actor* a = sector->get_first_actor(); a; a = a->get_prev_in_sector())
    if (TransformNode* node = a->get_node(); node && node->parent) node->set_parent(nullptr);
  while (Actor* a = sector->get_last_actor()) {
    if (a->list_slot > 0 && view_actor_list[a->list_slot] == a)
      release_actor(a->list_slot);
    else
      sector->remove_actor(a);
  }
  if (remove_from_scene && sector->scene) sector->scene->remove_sector(sector);
}

void CityView::release_interior_sectors() {
  for (i32 i = floor_array.size(); i >= 1; --i)
    if (Floor* f = floor_array[i]) {
      release_sector(storey_sector(*f), true);
      f->light_sectors[0] = nullptr;
    }
  // Only rooms with walls have a sector of their own; last record first.
  std::vector<std::pair<i32, SceneSector*>> rooms(room_sectors.begin(), room_sectors.end());
  std::sort(rooms.begin(), rooms.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (auto& [record, sector] : rooms) release_sector(sector, true);
  room_sectors.clear();
  for (i32 i = floor_array.size(); i >= 1; --i)
    if (Floor* f = floor_array[i]) {
      release_sector(item_sector(*f), true);
      f->light_sectors[1] = nullptr;
    }
}

void CityView::release_city_sectors() {
  auto it = object_sectors.find(city);
  if (it == object_sectors.end()) return;
  for (SceneSector* s : it->second) release_sector(s, false);
  object_sectors.erase(it);
}
