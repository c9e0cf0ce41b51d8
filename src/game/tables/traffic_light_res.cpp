#include "game/tables/traffic_light_res.h"

#include "game/tables/table_model.h"
#include "gfx/texture_manager.h"
#include "mesh/plane.h"

TrafficLightRes traffic_light_res;

void TrafficLightRes::init() {
  deinit();
  load_rows(kTable, 32, [](TrafficLightInfo& r, const TableRow& row, i16 id) {
    row.text(r.name, 0, 32);
    r.id = id;
    r.model = load_model(r.name);
  });
}

ActorDef* TrafficLightRes::load_model(const char* name) {
  // The model's materials name the shared texture: held across the load so
  // that they share the one copy, read before the model asks for it.
  Texture* shared = texture_manager.get_texture(kTexture, TextureManager::kKind2D, 1, 0);
  texture_manager.wait_all_reads();
  texture_manager.finish_reads(1);
  ActorDef* def = table_model::load(kModelFolder, name);
  if (Plane* mesh = table_model::mesh(def)) {
    for (i32 m = mesh->material_count - 1; m >= 0; --m)
      for (Texture* t : mesh->materials[m].textures)
        if (t) {
          mesh->materials[m].flags = kMaterialFlags;
          break;
        }
    mesh->invalidate(Plane::kChangedAll);
    mesh->group_triangles_by_material(true);
  }
  if (shared) texture_manager.release_texture(shared);
  return def;
}

void TrafficLightRes::deinit() {
  for (TrafficLightInfo& r : records_) {
    table_model::release(r.model);
    r.model = nullptr;
  }
  clear_records();
}
