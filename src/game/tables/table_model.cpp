#include "game/tables/table_model.h"

#include "mesh/actor_def.h"
#include "mesh/model_set.h"

namespace table_model {

ActorDef* load(const char* folder, const char* name) {
  auto* def = new ActorDef;
  def->load(folder, static_model_base(name).c_str(), 0, nullptr, nullptr, 0);
  return def;
}

void release(ActorDef* def) { delete def; }

Plane* mesh(const ActorDef* def) { return def && def->model ? def->model->main : nullptr; }

}  // namespace table_model
