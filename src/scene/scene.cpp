#include "scene/scene.h"

#include <cstring>

#include "core/mem.h"

Scene::~Scene() {
  if (occluders) MEM_DEL(occluders);
  occluders = nullptr;
  occluder_count = occluder_capacity = active_occluders = 0;
}

i32 Scene::add_occluder() {
  if (occluder_count == occluder_capacity) {
    occluder_capacity += kOccluderGrowth;
    occluders = static_cast<Occluder*>(MEM_RESIZE(occluders, u32(occluder_capacity * sizeof(Occluder))));
  }
  std::memset(&occluders[occluder_count], 0, sizeof(Occluder));
  return occluder_count++;
}

Occluder* Scene::get_occluder(i32 i) { return i >= 0 && i < occluder_count ? &occluders[i] : nullptr; }

void Scene::remove_occluder(i32 i) {
  if (i < 0 || i >= occluder_count) return;
  std::memmove(&occluders[i], &occluders[i + 1], size_t(occluder_count - i - 1) * sizeof(Occluder));
  --occluder_count;
  if (i < active_occluders) --active_occluders;
}
