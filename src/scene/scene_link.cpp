#include "scene/scene_link.h"

#include "scene/emitter_man.h"

SceneLink scene_link;

void SceneLink::clear_emitters() { emitter_man.reset_parked(); }
