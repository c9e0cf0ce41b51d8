// The interior's brightness: brighter while open, applied to the lights of
// the shown interior once after each change.
#include "api/view_api.h"
#include "core/view_focus.h"
#include "scene/light3d.h"
#include "scene/scene_sector.h"
#include "world/firm/firm.h"

namespace {

void light_sector(SceneSector* sector, float ambient) {
  if (!sector) return;
  for (i32 i = 0; i < sector->get_light_count(); ++i) {
    Light3D* light = sector->get_light(i);
    // Spot and point lights keep their own intensity.
    if (!light || (light->type != Light3D::kAmbient && light->type != Light3D::kDirectional)) continue;
    light->intensity = ambient;
    light->set_enabled(1);
    light->invalidate();
  }
}

}  // namespace

bool Firm::interior_is_shown() const { return record_no != 0 && view_focus().restaurant == record_no; }

void Firm::set_ambient(float value) {
  ambient = value;
  if (interior_is_shown()) lighting_dirty = 1;
}

void Firm::process_lighting() {
  if (!interior_is_shown()) {
    lighting_dirty = 0;
    return;
  }
  if (!lighting_dirty) return;
  for (i32 i = get_floor_count(); i >= 1; --i)
    if (Floor* f = get_floor(i))
      for (void* sector : f->light_sectors) light_sector(static_cast<SceneSector*>(sector), ambient);
  for (i32 i = get_room_count(); i >= 1; --i) light_sector(view_api().room_light_sector(get_room(i)), ambient);
  lighting_dirty = 0;
  view_api().refresh_city_view();
}
