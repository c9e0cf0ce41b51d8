#pragma once
// What the light tables ask of the model definitions (ActorDef): loading a
// model from a folder, its mesh, and deleting it. The definitions belong to
// the mesh code; until they are built, NullGameModelSeam loads nothing and
// the records keep no model.
#include "platform/types.h"

class ActorDef;
class Plane;

class GameModelSeam {
 public:
  virtual ~GameModelSeam() = default;
  // A new model definition read from `folder` under `name` (waiting for
  // background reads); null when none can be made. A missing model file
  // behaves as the definition's own load does.
  virtual ActorDef* load_model(const char* folder, const char* name) = 0;
  // Deinitialises and frees the definition.
  virtual void delete_model(ActorDef* def) = 0;
  // The definition's mesh, null when it has none.
  virtual Plane* model_mesh(ActorDef* def) = 0;
};

// Until the definitions exist.
class NullGameModelSeam : public GameModelSeam {
 public:
  ActorDef* load_model(const char*, const char*) override { return nullptr; }
  void delete_model(ActorDef*) override {}
  Plane* model_mesh(ActorDef*) override { return nullptr; }
};

GameModelSeam& game_model_seam();
void install_game_model_seam(GameModelSeam& seam);
