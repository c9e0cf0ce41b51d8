#include "scene/scene_link.h"

#include "scene/emitter_man.h"
#include "scene/light_sys.h"
#include "scene/water_sys.h"

SceneLink scene_link;

void SceneLink::init_water() { water_sys.reset_reflections(); }

void SceneLink::deinit_water() { water_sys.clear(); }

void SceneLink::process_water() { water_sys.update(); }

void SceneLink::update_city_lights() { light_sys.update(); }

void SceneLink::clear_emitters() { emitter_man.reset_parked(); }
