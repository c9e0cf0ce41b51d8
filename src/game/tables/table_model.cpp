/*
 * Creates, frees and queries the model definitions that table records own. The caller gets a raw
 * pointer from loading and must hand it back for release.
 */
#include "game/tables/table_model.h"

#include <string>

#include "core/err.h"
#include "core/misc.h"
#include "mesh/actor_def.h"
#include "mesh/model_set.h"

namespace table_model {

ActorDef* load(const char* folder, const char* name) {
  auto* def = new ActorDef;
  def->load(folder, static_model_base(name).c_str(), 0, nullptr, nullptr, 0);
  return def;
}

void release(ActorDef* def) { delete def; }

ActorDef* load_or_fallback(const char* folder, const char* stem, const char* fallback) {
  const std::string wanted = std::string(folder) + stem + ".smo";
  // The file is tested beforehand because a plain load of a missing one yields an empty
  // definition, not an error.
  if (Misc::file_exists(wanted.c_str())) return load(folder, stem);
  const std::string other = std::string(folder) + fallback + ".smo";
  if (!Misc::file_exists(other.c_str())) err.fatal("Missing model %s", other.c_str());
  return load(folder, fallback);
}

Plane* mesh(const ActorDef* def) { return def && def->model ? def->model->main : nullptr; }

}  // namespace table_model
